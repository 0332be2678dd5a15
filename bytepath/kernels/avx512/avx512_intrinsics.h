// The intrinsics of the AVX-512 kernels, for their .cpp files only.
#pragma once

#include <immintrin.h>

// GCC 12's AVX-512 headers hand an undefined vector to the builtins as the
// unused source of a mask, and then warn of it where they are inlined
// ("may be" or "is" used uninitialized, by where the inlining ends).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
