#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in a fresh directory and runs each for a bounded time on a
# scratch copy of its seed corpus. Any finding fails the run; its input is
# printed in hex and kept under the scratch directory.
#
#   FUZZ_SECONDS   time per target (default 60)
set -u

seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(fuzz_reference_codec fuzz_utf8_form fuzz_utf8_byte_path fuzz_cp932_byte_path fuzz_text_reader fuzz_command_line fuzz_profile_file)

# --- tools: clang, its sanitizer and libFuzzer runtimes, cmake, ninja ---
missing=()
command -v clang++ >/dev/null || missing+=(clang)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
if command -v clang++ >/dev/null; then
  # libFuzzer's runtime comes with the compiler-rt package of clang's version.
  if [ ! -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ]; then
    missing+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
  fi
else
  missing+=(libclang-rt-dev)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "fuzz: could not install ${missing[*]}"; echo "0 passed, ${#targets[@]} failed"; exit 1; }
fi

# --- build ---
scratch=$(mktemp -d "${TMPDIR:-/tmp}/refkanji-fuzz.XXXXXX")
build="$scratch/build"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DREFKANJI_FUZZ=ON \
       -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/configure.log" 2>&1 ||
   ! cmake --build "$build" --target fuzzers >"$scratch/build.log" 2>&1; then
  cat "$scratch/configure.log" "$scratch/build.log" 2>/dev/null | tail -n 40
  echo "fuzz: build failed (logs in $scratch)"
  echo "0 passed, ${#targets[@]} failed"
  exit 1
fi

# --- run ---
passed=0
failed=0
for target in "${targets[@]}"; do
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -R "$root/fuzz/corpus/$target/." "$work/corpus/"  # the repo's seeds stay untouched
  options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$work/artifacts/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  # The outer limit only guards against a run that never ends by itself.
  timeout --kill-after=30 $((seconds + 300)) \
    "$build/fuzz/$target" "${options[@]}" "$work/corpus" >"$work/log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  corpus=$(find "$work/corpus" -type f | wc -l)
  artifacts=$(find "$work/artifacts" -type f | wc -l)
  if [ "$rc" -eq 0 ] && [ "$artifacts" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $target: ${runs:-?} runs in ${seconds}s, corpus $corpus inputs"
  else
    failed=$((failed + 1))
    echo "FAIL $target: exit $rc after ${runs:-?} runs, $artifacts finding(s) in $work/artifacts"
    grep -E -m 5 -A 3 'property violated|ERROR: |runtime error|deadly signal|timeout' "$work/log" | head -n 30
    for artifact in "$work/artifacts"/*; do
      [ -f "$artifact" ] || continue
      echo "  $(basename "$artifact") ($(wc -c <"$artifact") bytes), first 256 in hex:"
      head -c 256 "$artifact" | od -An -tx1 -v | sed 's/^/   /'
    done
  fi
done

if [ "$failed" -eq 0 ]; then rm -rf "$scratch"; else echo "fuzz: logs and inputs kept in $scratch"; fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
