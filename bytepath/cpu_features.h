// Which kernels of the byte path the processor runs.
//
// The AVX2 kernels are built for x86-64 with GCC or clang, each function
// marked for AVX2 on its own (REFKANJI_AVX2), so that the rest of the
// program keeps the x86-64 baseline and runs anywhere; they are taken
// only where the processor has AVX2, decided once. The AVX-512 kernels
// are built and taken the same way (REFKANJI_AVX512, HasAvx512Kernels),
// before the AVX2 ones. Both are left out of 32-bit builds, and of builds
// that define REFKANJI_NO_AVX2_KERNELS (the Windows ones: see
// CMakeLists.txt).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(REFKANJI_NO_AVX2_KERNELS)
#define REFKANJI_AVX2_KERNELS 1
#define REFKANJI_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define REFKANJI_AVX512 \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,lzcnt")))
#else
#define REFKANJI_AVX2_KERNELS 0
#endif

namespace refkanji {

inline bool HasAvx2Kernels() {
#if REFKANJI_AVX2_KERNELS
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
#else
  return false;
#endif
}

// AVX-512 with byte operations, byte permutes and packing (BW, VL, VBMI,
// VBMI2), as in Ice Lake and Zen 4 and later, beside the AVX2 set (every
// such processor also counts leading zeros, LZCNT).
inline bool HasAvx512Kernels() {
#if REFKANJI_AVX2_KERNELS
  static const bool has = [] {
    __builtin_cpu_init();
    return HasAvx2Kernels() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace refkanji
