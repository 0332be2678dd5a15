#!/usr/bin/env bash
# The Linux program for 64-bit ARM: cross-built with Debian's
# g++-aarch64-linux-gnu (cmake/aarch64-linux-gnu.cmake), its unit and
# end-to-end tests run under qemu-aarch64, and the arm64 .deb made and
# looked at (not installed). Installs what it needs when it is missing.
#
#   bash .ci/arm64.sh        (as root on Debian 12, amd64)
# Output: build-arm64/refkanji_<version>_arm64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

echo "--- packages"
# The target's own libc, libstdc++ and libgcc, as multiarch packages: the
# tests and the programs they start load them from where an arm64 system
# has them, iconv finds its CP932 module there, and dpkg-shlibdeps reads
# the package's dependencies from them.
dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
bash scripts/install-deps.sh cmake ninja-build googletest dpkg-dev qemu-user \
  g++-aarch64-linux-gnu libc6-dev-arm64-cross libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64

# The end-to-end tests start the arm64 program (and it starts editors) as
# child processes, so the kernel must run arm64 ELF files through qemu
# itself: binfmt_misc, with the F flag so that the interpreter is opened
# now and works for the tests that run as another user.
binfmt=/proc/sys/fs/binfmt_misc
registered_here=0
cleanup() {
  if [ "$registered_here" = 1 ]; then
    echo -1 > "$binfmt/qemu-aarch64" || true
  fi
}
trap cleanup EXIT
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  printf '%s' ':qemu-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-aarch64:F' \
    > "$binfmt/register"
  registered_here=1
fi

echo "--- build"
out=build-arm64
rm -rf "$out"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build "$out" -j "$(nproc)"
built=$(date +%s)

echo "--- tests under $(qemu-aarch64 --version | head -n1)"
# What qemu-user does not do as the kernel does, and these tests see:
# - it runs the vfork of posix_spawn as a fork, so a program that cannot
#   be started shows as a child that exits with 127 rather than as an
#   error of posix_spawn, the case these tests check the messages of;
# - it takes madvise as a hint and does nothing, so MADV_POPULATE_WRITE
#   makes no page present;
# - it keeps the highest real-time signals for itself, so a program under
#   it cannot be sent SIGRTMAX, one row of the signal table.
qemu_limits='^(EditCycleTest\.ReportsAnEditorThatCannotRun|EditCycleTest\.StartsEditorsAsExecvpWould'
qemu_limits+='|MessagesTest\.NameTheirSubjectInWordsOfTheirOwn'
qemu_limits+='|MemoryPrefaultTest\.MakesTheRunsPagesPresentAndKeepsTheirBytes'
qemu_limits+='|MisbehaviourTest\.ThePromiseHoldsWhateverGoesWrong)$'
status=0
ctest --test-dir "$out" -j "$(nproc)" --output-on-failure --timeout 900 -E "$qemu_limits" || status=$?
echo "left out under qemu: $(ctest --test-dir "$out" -N -R "$qemu_limits" | sed -n 's/^Total Tests: //p') tests"
tested=$(date +%s)

echo "--- the arm64 .deb"
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/refkanji_*_arm64.deb)
fail() { echo "FAILED: $*" >&2; exit 1; }
info=$(dpkg-deb --info "$deb")
grep -qx ' Architecture: arm64' <<<"$info" || fail "the package's architecture: $info"
grep -q '^ Depends: .*libc6' <<<"$info" || fail "the package's dependencies: $info"
dpkg-deb --contents "$deb" | awk '{print "  " $NF}'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; cleanup' EXIT
dpkg-deb -x "$deb" "$scratch"
aarch64-linux-gnu-readelf -h "$scratch/usr/bin/refkanji" | grep -q 'Machine: *AArch64' ||
  fail "usr/bin/refkanji is not an arm64 program"
version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}  # without Debian's revision
[ "$("$scratch/usr/bin/refkanji" --version)" = "refkanji $version" ] || fail "the packaged program's --version"
echo "$deb: $(stat -c %s "$deb") bytes, $(sed -n 's/^ Depends: //p' <<<"$info")"

echo "arm64 part: build $(( built - started )) s, tests $(( tested - built )) s, all $(( $(date +%s) - started )) s"
exit "$status"
