#!/usr/bin/env bash
# The Linux program as a user gets it: builds the .deb with CPack, checks
# it with lintian (no error and no warning), installs it into this
# machine with dpkg, runs the installed refkanji
# once (--version, and one edit cycle with a scripted editor on the
# installed example), renders both manual pages with man -l, and asks the
# bash completion for the options. The package is removed again unless it
# was installed before. (The Windows zip is checked by .ci/windows.sh.)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh g++ cmake ninja-build dpkg-dev man-db groff-base lintian
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

echo "--- build the .deb"
out=build-package
rm -rf "$out"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out" --target refkanji
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/refkanji_*.deb)
echo "$deb: $(stat -c %s "$deb") bytes"
dpkg-deb -c "$deb" | awk '{print "  " $NF}'

echo "--- lintian"
# Its note that running as root is not recommended goes to stderr, and
# is not a finding.
lintian --fail-on error,warning "$deb" || { echo "FAILED: lintian" >&2; exit 1; }
echo "lintian: no error, no warning"

echo "--- install it"
installed_before=$(dpkg-query -W -f='${Status}' refkanji 2>/dev/null | grep -c "install ok installed" || true)
scratch=$(mktemp -d)
cleanup() {
  rm -rf "$scratch"
  [ "$installed_before" = 1 ] || $sudo dpkg -r refkanji >/dev/null 2>&1 || true
}
trap cleanup EXIT
$sudo dpkg -i "$deb" >/dev/null
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "--- run the installed program"
program=/usr/bin/refkanji
version=$(dpkg-query -W -f='${Version}' refkanji)
version=${version%-*}  # without Debian's revision
[ "$("$program" --version)" = "refkanji $version" ] || fail "--version: $("$program" --version)"
echo "refkanji --version: $("$program" --version)"
"$program" --help | grep -q '^Usage: refkanji' || fail "--help"

# One cycle: the editor sees the references as characters and adds a
# line with characters outside JIS X 0208, which come back as references.
example=/usr/share/doc/refkanji/examples/sample-utf8.txt
[ -f "$example" ] || fail "the example is not installed"
mkdir -p "$scratch/config" "$scratch/tmp"
cat > "$scratch/editor.sh" <<'EDITOR'
#!/bin/sh
grep -q "森鷗外" "$1" || exit 3
printf '追加 \303\251 \342\221\240\n' >> "$1"
EDITOR
chmod +x "$scratch/editor.sh"
printf '[Editor]\nProgram=%s\n' "$scratch/editor.sh" > "$scratch/config/refkanji.ini"
cp "$example" "$scratch/notes.txt"
env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch/tmp" \
  "$program" -u "$scratch/notes.txt" </dev/null || fail "the edit cycle"
expected=$(cat "$example"; printf '追加 &#x00E9; &#x2460;\r\n')
[ "$(cat "$scratch/notes.txt")" = "$expected" ] || fail "the file after the cycle: $(cat "$scratch/notes.txt")"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "a work file was left behind"
echo "one edit cycle: the added line came back as 追加 &#x00E9; &#x2460;"

echo "--- manual pages"
for pair in man1/refkanji.1.gz:doc/refkanji.1 ja/man1/refkanji.1.gz:doc/ja/refkanji.1; do
  page=/usr/share/man/${pair%%:*}
  # Minimal images may keep dpkg from installing manual pages; the source
  # is the same file.
  [ -f "$page" ] || page=${pair#*:}
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null) || fail "man -l $page"
  for section in "SYNOPSIS|書式" "EXIT STATUS|終了ステータス" "EXAMPLES|例"; do
    grep -Eq "^($section)\$" <<<"$rendered" || fail "$page has no section $section"
  done
  echo "man -l $page: $(wc -l <<<"$rendered") lines"
done

echo "--- bash completion"
completion=/usr/share/bash-completion/completions/refkanji
offered=$(bash -c '. "$1"; COMP_WORDS=(refkanji -); COMP_CWORD=1; _refkanji; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$offered" = "-u -s --recover --help --version --" ] || fail "completion offers: $offered"
echo "refkanji -<Tab>: $offered"
echo "Package check passed."
