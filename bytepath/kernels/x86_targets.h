// Whether this build has the x86 kernels (AVX2 and AVX-512), and how
// their functions are marked.
//
// They are built for x86-64 with GCC or clang, each function marked for
// its instruction set on its own (REFKANJI_AVX2, REFKANJI_AVX512), so
// that the rest of the program keeps the x86-64 baseline and runs
// anywhere; a tier is taken only where the processor has it
// (kernel_choice.h). CMake compiles their files only for x86-64; builds
// that define REFKANJI_NO_AVX2_KERNELS (the Windows ones, see
// CMakeLists.txt) compile them to nothing.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(REFKANJI_NO_AVX2_KERNELS)
#define REFKANJI_X86_KERNELS 1
// `x` where the x86 kernels are built, else a null pointer: an entry of
// a tier table (utf8_kernels.cpp, cp932_kernels.cpp).
#define REFKANJI_X86_ONLY(x) (x)
#define REFKANJI_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define REFKANJI_AVX512                                                       \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl," \
                        "avx512vbmi,avx512vbmi2,lzcnt")))
#else
#define REFKANJI_X86_KERNELS 0
#define REFKANJI_X86_ONLY(x) nullptr
#endif
