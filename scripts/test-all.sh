#!/usr/bin/env bash
# Every test: the native build with its unit and end-to-end tests, the
# same under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a bounded time, the .deb installed and run, and the
# Windows build under Wine (with the zip for Windows users).
# Set SKIP_PACKAGES=1, SKIP_WINDOWS=1 or SKIP_FUZZ=1 to leave those parts out.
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
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

run_suite "native tests" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "sanitizer tests" build-asan -DCMAKE_BUILD_TYPE=Debug -DREFKANJI_SANITIZE=ON

if [ "${SKIP_PACKAGES:-0}" != 1 ] && [ -f .ci/packages.sh ]; then
  echo "=== the .deb, installed and run ==="
  bash .ci/packages.sh
fi
if [ "${SKIP_FUZZ:-0}" != 1 ] && [ -f .ci/fuzz.sh ]; then
  echo "=== fuzzing ==="
  bash .ci/fuzz.sh
fi
if [ "${SKIP_WINDOWS:-0}" != 1 ] && [ -f .ci/windows.sh ]; then
  echo "=== Windows build under Wine ==="
  bash .ci/windows.sh
fi
