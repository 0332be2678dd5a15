#!/usr/bin/env bash
# Two real Japanese texts for `refkanji_bench --text`: the CSV files of
# Debian's mecab-ipadic dictionary joined, as UTF-8 and as CP932 with
# what code page 932 cannot carry written as &#xHHHH; (by ICU's uconv).
# Nothing is installed: the package is downloaded and unpacked.
#   bash bench/make-real-texts.sh DIR   -> DIR/ipadic-utf8.txt, DIR/ipadic-cp932.txt
set -euo pipefail
out=${1:?usage: make-real-texts.sh DIR}
mkdir -p "$out"
for tool in apt-get dpkg-deb iconv uconv; do
  command -v "$tool" >/dev/null || { echo "make-real-texts.sh: needs $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download mecab-ipadic >/dev/null 2>&1)
dpkg-deb -x "$work"/mecab-ipadic_*.deb "$work/x"
# The dictionary is EUC-JP; sorted names make the text the same each time.
find "$work/x" -name '*.csv' -print0 | sort -z | xargs -0 cat |
  iconv -f EUC-JP -t UTF-8 > "$out/ipadic-utf8.txt"
uconv -f utf-8 -t cp932 --callback escape-xml-hex < "$out/ipadic-utf8.txt" > "$out/ipadic-cp932.txt"
ls -l "$out/ipadic-utf8.txt" "$out/ipadic-cp932.txt"
