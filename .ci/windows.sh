#!/usr/bin/env bash
# The Windows part of CI: builds the shipped 32-bit refkanji.exe and a
# 64-bit build of the same sources for the tests, then runs under Wine the
# unit tests, the Win32 platform tests and refkanji.exe end to end (the
# 64-bit program for most cases, the shipped 32-bit one for a few).
# Installs what it needs when it is missing. Wine and Xvfb are stopped
# and the Wine prefix removed whatever happens.
#
#   bash .ci/windows.sh        (as root on Debian 12, amd64)
# Output: build-windows/i686/refkanji.exe, and the zip for Windows users
# and the message-box screenshots in build-windows/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

echo "--- packages"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
bash scripts/install-deps.sh \
  cmake ninja-build python3 googletest locales \
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
  wine wine64 wine32:i386 wine32-preloader:i386 qemu-user \
  fonts-wine fonts-ipafont-gothic xvfb xauth xdotool imagemagick
# Wine takes the ANSI code page (932) from ja_JP, and the charset of file
# names from the same locale, which must exist for non-ASCII names.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

echo "--- build: the shipped 32-bit program"
out=$root/build-windows
rm -rf "$out"
mkdir -p "$out/artifacts"
cmake -S . -B "$out/i686" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out/i686"
shipped=$out/i686/refkanji.exe

echo "--- package: the zip for Windows users"
bash .ci/check-windows-zip.sh "$out/i686" "$out/artifacts"

echo "--- build: the 64-bit test build"
cmake -S . -B "$out/x86_64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DREFKANJI_SHIPPED_EXE="$shipped" >/dev/null
cmake --build "$out/x86_64"

echo "--- Wine session"
. tests/win32/wine_session.sh
prefix=$(mktemp -d /tmp/refkanji-wine.XXXXXX)
cleanup() {
  wine_session_stop
  rm -rf "$prefix"
}
trap cleanup EXIT
wine_session_start "$prefix"
echo "$(/usr/lib/wine/wine64 --version), prefix ready after $(( $(date +%s) - started )) s"
# The first emulated 32-bit process of a session is now and then killed
# after its work; let it be one that does not matter.
env LC_ALL=ja_JP.UTF-8 /usr/lib/wine/wine64 start /wait /b /unix \
  "$WINEPREFIX/drive_c/windows/syswow64/hostname.exe" </dev/null >/dev/null 2>&1 || true

echo "--- tests"
status=0
# Wine now and then fails a process start of its own accord (CreateProcess
# gives ERROR_INTERNAL_ERROR, 1359, in a run that passes the next time): a
# test that fails is run again, up to twice, before it counts as failed.
ctest --test-dir "$out/x86_64" -j "$(nproc)" --output-on-failure --timeout 900 \
  --repeat until-pass:3 || status=$?
find "$out/x86_64/tests/win32/boxes" -name box.png | while read -r shot; do
  name=$(basename "$(dirname "$shot")")
  cp "$shot" "$out/artifacts/$name.png"
  echo "screenshot: $out/artifacts/$name.png"
done

echo "refkanji.exe: $(stat -c %s "$shipped") bytes; imports:" \
  $(i686-w64-mingw32-objdump -p "$shipped" | sed -n 's/.*DLL Name: //p')
echo "Windows part: $(( $(date +%s) - started )) s"
exit "$status"
