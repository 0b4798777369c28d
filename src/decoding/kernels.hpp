#pragma once

// The instruction sets the block decoder and the block encoder have kernels
// for, and which of them this processor runs. Each kernel is compiled for
// its own instruction set with target attributes, whatever the build's
// flags, and the fastest one the processor has is chosen when first needed.
#include <array>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NELDEC_X86_KERNELS 1
#else
#define NELDEC_X86_KERNELS 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(__ARM_BIG_ENDIAN) && \
    (defined(__GNUC__) || defined(__clang__))
#define NELDEC_NEON_KERNELS 1
#else
#define NELDEC_NEON_KERNELS 0
#endif

// WebAssembly SIMD, which a module built with it always runs.
#if defined(__wasm_simd128__)
#define NELDEC_WASM_KERNELS 1
#else
#define NELDEC_WASM_KERNELS 0
#endif

namespace neldec::inline v2::detail {

enum class Kernel : std::uint8_t {
    portable,   // plain C++, on every machine and in either byte order
    avx2,       // x86-64 with AVX2 and FMA (Haswell, Zen and later)
    avx512,     // x86-64 with AVX-512 F, BW, DQ, VL and VBMI (Ice Lake, Zen 4 and later)
    neon,       // little-endian AArch64, whose Advanced SIMD every processor has
    wasm_simd,  // WebAssembly built with SIMD128, which every engine that loads the module runs
};

inline constexpr std::array<Kernel, 5> every_kernel = {Kernel::portable, Kernel::avx2, Kernel::avx512, Kernel::neon,
                                                       Kernel::wasm_simd};

// "portable", "avx2", "avx512", "neon", "wasm_simd".
[[nodiscard]] std::string_view name_of(Kernel kernel) noexcept;

// Whether this build has the kernel and this processor (and its operating
// system, which must save the wider registers) can run it: asked once.
[[nodiscard]] bool runs_here(Kernel kernel) noexcept;

// The fastest kernel that runs here, found once.
[[nodiscard]] Kernel fastest_kernel() noexcept;

}  // namespace neldec::inline v2::detail
