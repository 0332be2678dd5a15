#!/bin/bash
# A message box of refkanji.exe checked as a user meets it, on a real
# (virtual) display: found by its caption with xdotool, read from inside
# Wine by box_text.exe, photographed, and dismissed with the Return key.
#
#   error_box_test.sh CASE PROGRAM BOX_TEXT EDITOR OUTDIR
#     CASE: missing_source  the error box for a source file that is not there
#           no_editor       the message for an editor that cannot start
#           hand_off        the question after an editor that returned at
#                           once with the file untouched; Return continues
#           utf8_source     the error box for a UTF-8 file opened without -u
#           name_outside_the_code_page
#                           a line the code page does not define, in a file
#                           whose name the code page lacks (U+9DD7, U+20BB7):
#                           the message names it as it is
#
# Needs the Wine session of wine_session.sh (WINEPREFIX, DISPLAY, a running
# wineserver); exits 77 (skipped) without a display.
set -u
case=$1 program=$2 boxText=$3 editor=$4 out=$5

[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
: "${WINEPREFIX:?needs the Wine session}"

wine() { env LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all /usr/lib/wine/wine64 "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
program_pid=
fail() {
  echo "FAIL: $*"
  # Leave no box behind: answer any that is left, let the program end.
  if [ -n "$program_pid" ]; then
    wine start /wait /b /unix "$boxText" --answer "$title" </dev/null >/dev/null 2>&1
    for _ in $(seq 20); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.5; done
    kill "$program_pid" 2>/dev/null
  fi
  exit 1
}

# The title and texts in UTF-8, as bytes so that no locale is needed.
title=$'\xe3\x81\x8b\xe3\x81\xaa\xe3\x82\x81\xe3\x81\x8f\xe3\x82\x8a'  # かなめくり
not_found=$'\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x81\x8c\xe8\xa6\x8b\xe3\x81\xa4\xe3\x81\x8b\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93.'  # ファイルが見つかりません.
cannot_run=$'\xe5\xae\x9f\xe8\xa1\x8c\xe3\x81\xa7\xe3\x81\x8d\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93 (2)'  # 実行できません (2)
editor_prefix=$'\xe3\x82\xa8\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xbf\xe3\x80\x8c'  # エディタ「
unchanged=$'\xe5\xa4\x89\xe6\x9b\xb4\xe3\x81\x95\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93'  # 変更されていません
cancel=$'\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab'  # キャンセル
# UTF-8 のファイルのようです。-u を付けて開いてください.
looks_utf8=$'UTF-8 \xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x81\xae\xe3\x82\x88\xe3\x81\x86\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82-u \xe3\x82\x92\xe4\xbb\x98\xe3\x81\x91\xe3\x81\xa6\xe9\x96\x8b\xe3\x81\x84\xe3\x81\xa6\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84.'
# " の 2 行目にこのコードページにないバイト列があります."
bad_line_2=$' \xe3\x81\xae 2 \xe8\xa1\x8c\xe7\x9b\xae\xe3\x81\xab\xe3\x81\x93\xe3\x81\xae\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x89\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8\xe3\x81\xab\xe3\x81\xaa\xe3\x81\x84\xe3\x83\x90\xe3\x82\xa4\xe3\x83\x88\xe5\x88\x97\xe3\x81\x8c\xe3\x81\x82\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x99.'

rm -rf "$out"
mkdir -p "$out"
settings=$WINEPREFIX/drive_c/windows/refkanji.ini
trap 'rm -f "$settings"' EXIT

source=$out/source.txt
case $case in
  missing_source)
    # The editor must never run; if it did, it would leave a trace.
    printf '[Editor]\r\nProgram="%s" --copy %s\r\n' "$(windows_path "$editor")" \
      "$(windows_path "$out/editor-ran.bin")" > "$settings"
    expected_text=$not_found expected_icon=yes expected_source=absent
    ;;
  no_editor)
    printf 'a' > "$source"
    printf '[Editor]\r\nProgram="%s"\r\n' "$(windows_path "$out/no-such-editor.exe")" > "$settings"
    expected_text=$cannot_run expected_icon=no expected_source=a
    ;;
  hand_off)
    printf 'a' > "$source"
    printf '[Editor]\r\nProgram="%s"\r\n' "$(windows_path "$editor")" > "$settings"
    # The message names the editor and says the file is unchanged.
    expected_text="${editor_prefix}*${unchanged}*" expected_icon=yes expected_source=$'a\r'
    expected_buttons="OK,$cancel" expected_status=0
    ;;
  utf8_source)
    # 日本 in UTF-8, dropped on the program without -u.
    printf '\xe6\x97\xa5\xe6\x9c\xac\r\n' > "$source"
    printf '[Editor]\r\nProgram="%s" --copy %s\r\n' "$(windows_path "$editor")" \
      "$(windows_path "$out/editor-ran.bin")" > "$settings"
    expected_text=$looks_utf8 expected_icon=yes expected_source=$'\xe6\x97\xa5\xe6\x9c\xac\r'
    ;;
  name_outside_the_code_page)
    source=$out/$'\xe6\xa3\xae\xe9\xb7\x97\xe5\xa4\x96\xf0\xa0\xae\xb7.txt'  # 森鷗外𠮷.txt
    printf 'a\r\n\x85\x40\r\n' > "$source"
    cp "$source" "$out/original.bin"
    printf '[Editor]\r\nProgram="%s" --copy %s\r\n' "$(windows_path "$editor")" \
      "$(windows_path "$out/editor-ran.bin")" > "$settings"
    expected_text="*${source##*/}${bad_line_2}" expected_icon=yes expected_source=unchanged
    ;;
  *) fail "unknown case $case" ;;
esac

wine start /wait /b /unix "$program" "$(windows_path "$source")" </dev/null >"$out/program.log" 2>&1 &
program_pid=$!

# The box appears after a few seconds (up to half a minute for the 32-bit
# program under emulation); the bounds only keep a broken run from hanging.
box=
for _ in $(seq 600); do
  box=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1)
  [ -n "$box" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
[ -n "$box" ] || fail "no box captioned $title appeared"

# Its controls, as Wine has them.
for _ in $(seq 20); do
  wine start /wait /b /unix "$boxText" "$title" </dev/null >"$out/box.txt" 2>/dev/null &&
    grep -q '^Button' "$out/box.txt" && break
  sleep 0.5
done
echo "--- the box, as read from inside Wine:"
cat "$out/box.txt"
import -window root "$out/box.png" 2>/dev/null && echo "--- screenshot: $out/box.png"

# Dismissed as a user would: Return, again until the box is gone, because
# the first presses can arrive before the box takes the keyboard.
for _ in $(seq 120); do
  xdotool search --name "^${title}\$" >/dev/null 2>&1 || break
  xdotool windowfocus "$box" 2>/dev/null
  xdotool key Return 2>/dev/null
  sleep 0.5
done
xdotool search --name "^${title}\$" >/dev/null 2>&1 && fail "the box did not go away with Return"

for _ in $(seq 240); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the box"
wait "$program_pid"
status=$?
program_pid=

failures=0
check() {  # check WHAT EXPECTED ACTUAL (EXPECTED may hold * as a wildcard)
  # shellcheck disable=SC2053
  if [[ "$3" == $2 ]]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
check "boxes shown" 1 "$(grep -c $'^#32770\t' "$out/box.txt")"
check "message" "$expected_text" "$(sed -n 's/^Static\t//p' "$out/box.txt" | grep -v '^$' | head -n1)"
check "error icon" "$expected_icon" "$(grep -q '^Static\[icon\]' "$out/box.txt" && echo yes || echo no)"
check "buttons" "${expected_buttons:-OK}" "$(sed -n 's/^Button\t//p' "$out/box.txt" | paste -sd,)"
check "exit code" "${expected_status:-1}" "$status"
if [ -e "$out/original.bin" ]; then  # bytes that are no text
  actual_source=$(cmp -s "$source" "$out/original.bin" && echo unchanged || echo changed)
else
  actual_source=$(cat "$source" 2>/dev/null || echo absent)
fi
check "source file" "$expected_source" "$actual_source"
check "editor ran" no "$([ -e "$out/editor-ran.bin" ] && echo yes || echo no)"

[ "$failures" -eq 0 ]
