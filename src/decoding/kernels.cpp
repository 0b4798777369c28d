#include "kernels.hpp"

#include <cstddef>

namespace neldec::inline v2::detail {

std::string_view name_of(Kernel kernel) noexcept {
    constexpr std::array<std::string_view, every_kernel.size()> names = {"portable", "avx2", "avx512", "neon",
                                                                         "wasm_simd"};
    const auto index = static_cast<std::size_t>(kernel);
    return index < names.size() ? names[index] : std::string_view{};
}

namespace {

bool asks_processor(Kernel kernel) noexcept {
#if NELDEC_X86_KERNELS
    // The run-time library reads cpuid in a constructor of its own, which
    // another static constructor may come before.
    __builtin_cpu_init();
#endif
    switch (kernel) {
    case Kernel::portable:
        return true;
#if NELDEC_X86_KERNELS
    // The compiler's run-time library reads cpuid once, and counts a
    // feature of the wider registers only when the system saves them.
    case Kernel::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case Kernel::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi");
#endif
#if NELDEC_NEON_KERNELS
    case Kernel::neon:
        return true;
#endif
#if NELDEC_WASM_KERNELS
    // Checked when the module is loaded: an engine without SIMD refuses it.
    case Kernel::wasm_simd:
        return true;
#endif
    default:
        return false;
    }
}

}  // namespace

// Asked of the processor once, at the first call (thread-safe, as every
// function-local static), then read on every block call.
bool runs_here(Kernel kernel) noexcept {
    static const std::array<bool, every_kernel.size()> runs = [] {
        std::array<bool, every_kernel.size()> each{};
        for (const Kernel k : every_kernel) {
            each[static_cast<std::size_t>(k)] = asks_processor(k);
        }
        return each;
    }();
    const auto index = static_cast<std::size_t>(kernel);
    return index < runs.size() && runs[index];
}

Kernel fastest_kernel() noexcept {
    static const Kernel fastest = runs_here(Kernel::avx512)      ? Kernel::avx512
                                  : runs_here(Kernel::avx2)      ? Kernel::avx2
                                  : runs_here(Kernel::neon)      ? Kernel::neon
                                  : runs_here(Kernel::wasm_simd) ? Kernel::wasm_simd
                                                                 : Kernel::portable;
    return fastest;
}

}  // namespace neldec::inline v2::detail
