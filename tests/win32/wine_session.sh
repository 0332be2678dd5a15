# One Wine session for the Windows tests: a private prefix, a persistent
# wineserver and an Xvfb display, started once and reused by every test.
#
#   . tests/win32/wine_session.sh
#   wine_session_start /path/to/prefix   # exports WINEPREFIX, DISPLAY, ...
#   ...                                  # run tests
#   wine_session_stop                    # always, e.g. from a trap
#
# Wine's first start in a prefix takes a quarter of a minute, so the
# prefix is made once per run and never per test.

WINE64_LOADER=/usr/lib/wine/wine64
WINESERVER_BIN=/usr/lib/wine/wineserver64

# 32-bit Wine is a 32-bit Linux program; where the kernel cannot run those
# natively it runs through qemu-user, registered here for i386 ELF files.
wine_session_binfmt() {
  local dir=/proc/sys/fs/binfmt_misc
  [ -e "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir" || return 1
  [ -e "$dir/qemu-i386" ] && return 0
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    > "$dir/register"
}

wine_session_start() {
  local prefix=$1
  mkdir -p "$prefix" || return 1
  export WINEPREFIX=$(cd "$prefix" && pwd)
  export WINEDEBUG=-all
  # No Mono or Gecko installers: they are not needed and a failed one
  # leaves a dialog open on the display.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine takes its ANSI code page from the locale: ja_JP gives 932. The
  # locale must exist (localedef), as Unix file names go through its
  # character set.
  export LC_ALL=ja_JP.UTF-8

  if ! /usr/lib/wine/wine --version >/dev/null 2>&1 && ! wine_session_binfmt; then
    echo "wine_session: cannot register qemu-i386; 32-bit programs will not run" >&2
  fi

  # Xvfb picks a free display number and writes it to fd 3.
  local displayFile=$WINEPREFIX/.display
  rm -f "$displayFile"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayFile" >/dev/null 2>&1 &
  WINE_SESSION_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$displayFile" ] && break
    sleep 0.1
  done
  if [ ! -s "$displayFile" ]; then
    echo "wine_session: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=:$(head -n1 "$displayFile")

  # A persistent server, its output away from any test's pipes: services
  # started later inherit it and would hold a test's output open.
  "$WINESERVER_BIN" -p </dev/null >/dev/null 2>&1
  "$WINE64_LOADER" wineboot --init </dev/null >/dev/null 2>&1 || return 1
  # A crash fails at once instead of waiting in a dialog; message boxes
  # get a title bar even without a window manager.
  "$WINE64_LOADER" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >/dev/null 2>&1 || return 1
  "$WINE64_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
    </dev/null >/dev/null 2>&1 || return 1
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    "$WINESERVER_BIN" -k >/dev/null 2>&1 || true
  fi
  if [ -n "${WINE_SESSION_XVFB_PID:-}" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    WINE_SESSION_XVFB_PID=
  fi
}
