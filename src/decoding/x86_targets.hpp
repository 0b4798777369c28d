#pragma once

// The instruction sets of the x86-64 kernels, each named on the functions
// compiled for it, whatever the build's flags; a function runs only where
// runs_here() says its kernel does.
#include "kernels.hpp"

#if NELDEC_X86_KERNELS
// GCC 12's AVX-512 intrinsics start from an undefined register, which it
// then warns may be used uninitialized wherever they are inlined: the
// warning is off for the intrinsics' own code alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#define NELDEC_AVX2 __attribute__((target("avx2,fma")))
#define NELDEC_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline))
#define NELDEC_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define NELDEC_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi"), always_inline))
#endif
