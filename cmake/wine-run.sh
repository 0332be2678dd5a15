#!/bin/sh
# Runs a Windows program under Wine and passes on its exit code: the
# emulator that CMake and ctest use for cross-built test programs.
# The caller provides the session (WINEPREFIX, DISPLAY, a running
# wineserver: see tests/win32/wine_session.sh).
exe=$1
shift
case $exe in /*) ;; *) exe=$PWD/$exe ;; esac
# ja_JP makes Wine's ANSI code page 932, the program's home.
exec env LC_ALL=ja_JP.UTF-8 WINEDEBUG=${WINEDEBUG:--all} \
  /usr/lib/wine/wine64 start /wait /b /unix "$exe" "$@"
