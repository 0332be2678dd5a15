#!/usr/bin/env bash
# Every test: the native build with its unit and end-to-end tests, run
# again with each kernel tier the processor has forced; the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, and under
# ThreadSanitizer; the fuzz targets for a bounded time; the .deb installed
# and run; the arm64 build under qemu (with its .deb); and the Windows
# build under Wine (with the zip for Windows users).
# Set SKIP_PACKAGES=1, SKIP_FUZZ=1, SKIP_ARM64=1 or SKIP_WINDOWS=1 to leave
# those parts out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh g++ cmake ninja-build libgtest-dev libc6-dev

jobs=$(nproc)
run_suite() {  # name, build dir, extra cmake arguments...
  local name=$1 dir=$2
  shift 2
  echo "=== $name ==="
  rm -rf "$dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ${RUN_PREFIX:-} ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

# The kernel tiers this processor has, by the names REFKANJI_KERNELS
# takes. AVX-512 counts only with every extension the kernels use
# (/proc/cpuinfo spells VBMI2 avx512_vbmi2).
kernel_tiers() {
  local flags f
  flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
  echo plain
  if [[ $flags == *" avx2 "* ]]; then echo avx2; fi
  for f in avx512f avx512bw avx512vl avx512vbmi avx512_vbmi2; do
    [[ $flags == *" $f "* ]] || return 0
  done
  echo avx512
}

run_suite "native tests" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The same build again with each tier forced, so that a tier the best one
# hides on this machine is tested too.
for tier in $(kernel_tiers); do
  echo "=== native tests, REFKANJI_KERNELS=$tier ==="
  REFKANJI_KERNELS=$tier ctest --test-dir build-test -j "$jobs" --output-on-failure
done
run_suite "sanitizer tests" build-asan -DCMAKE_BUILD_TYPE=Debug -DREFKANJI_SANITIZE=ON
# GCC 12's ThreadSanitizer stops at start ("unexpected memory mapping")
# on kernels that randomise more address bits than it knows; without
# randomisation it runs on any.
RUN_PREFIX="setarch $(uname -m) -R" run_suite "thread sanitizer tests" build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFKANJI_SANITIZE=thread

if [ "${SKIP_PACKAGES:-0}" != 1 ] && [ -f .ci/packages.sh ]; then
  echo "=== the .deb, installed and run ==="
  bash .ci/packages.sh
fi
if [ "${SKIP_FUZZ:-0}" != 1 ] && [ -f .ci/fuzz.sh ]; then
  echo "=== fuzzing ==="
  bash .ci/fuzz.sh
fi
if [ "${SKIP_ARM64:-0}" != 1 ] && [ -f .ci/arm64.sh ]; then
  echo "=== arm64 build under qemu ==="
  bash .ci/arm64.sh
fi
if [ "${SKIP_WINDOWS:-0}" != 1 ] && [ -f .ci/windows.sh ]; then
  echo "=== Windows build under Wine ==="
  bash .ci/windows.sh
fi
