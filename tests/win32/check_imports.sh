#!/bin/bash
# The shipped program is a 32-bit (PE32) GUI program that imports only
# system DLLs: the run-time is linked in, so nothing has to lie beside it.
#   check_imports.sh refkanji.exe
set -u
exe=$1
dump=$(i686-w64-mingw32-objdump -p "$exe") || exit 1
failures=0
expect() {  # expect WHAT PATTERN
  if grep -Eq "$2" <<<"$dump"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
expect "PE32" '^Magic[[:space:]]+010b'
expect "GUI subsystem" '^Subsystem[[:space:]]+00000002'
echo "imports:"
grep 'DLL Name' <<<"$dump"
while read -r dll; do
  case ${dll,,} in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | msvcrt.dll) ;;
    *) echo "FAIL: imports $dll"; failures=$((failures + 1)) ;;
  esac
done < <(sed -n 's/.*DLL Name: //p' <<<"$dump")
[ "$failures" -eq 0 ]
