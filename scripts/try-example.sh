#!/usr/bin/env bash
# The README's first command: installs what the build needs, builds the
# program, and edits a copy of an example that ships in examples/, with
# your editor (nano when none is configured, installed if missing). The
# example itself stays as it is.
#
#   bash scripts/try-example.sh          the UTF-8 example (refkanji -u)
#   bash scripts/try-example.sh cp932    the CP932 one (refkanji -s)
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-utf8} in
  utf8) example=examples/sample-utf8.txt option=-u ;;
  cp932) example=examples/sample-cp932.txt option=-s ;;
  *) echo "usage: bash scripts/try-example.sh [utf8 | cp932]" >&2; exit 2 ;;
esac

packages=(g++ make cmake)
# The editor, by the program's rules: refkanji.ini, then $VISUAL, then
# $EDITOR. With none of them, nano rather than vi: it shows its keys.
settings=${XDG_CONFIG_HOME:-$HOME/.config}/refkanji.ini
editor=""
if [ -f "$settings" ] && grep -qi '^[[:space:]]*program[[:space:]]*=[[:space:]]*[^[:space:]]' "$settings"; then
  editor="(as $settings says)"
else
  for variable in VISUAL EDITOR; do
    command=${!variable:-}
    [ -n "$command" ] || continue
    if command -v "${command%% *}" >/dev/null; then
      editor=$command
    else
      echo "\$$variable names '$command', which is not installed: using nano for this try." >&2
    fi
    break
  done
  if [ -z "$editor" ]; then
    editor=nano
    packages+=(nano)
  fi
  export VISUAL=$editor
fi

bash scripts/install-deps.sh "${packages[@]}"
cmake -S . -B build >/dev/null
cmake --build build --target refkanji --parallel "$(nproc)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/refkanji-example.XXXXXX")
copy=$scratch/$(basename "$example")
cp "$example" "$copy"
echo
echo "Editing a copy of $example in $editor: $copy"
echo "The references are characters now; add a line (try é or ①), save, and close the editor."
status=0
./build/refkanji "$option" "$copy" || status=$?
echo
if [ "$status" -eq 0 ]; then
  echo "Written back to $copy:"
  if [ "$option" = -s ]; then iconv -f CP932 -t UTF-8 "$copy"; else cat "$copy"; fi
  echo
  echo "Run it on your own file: ./build/refkanji -u FILE (UTF-8) or ./build/refkanji FILE (CP932)."
fi
exit "$status"
