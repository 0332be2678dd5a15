#!/usr/bin/env bash
# Makes the zip for Windows users from a Windows build with CPack and
# checks what a user unpacks: refkanji.exe (a PE32 program), the sample
# refkanji.ini (CP932, CR LF, an [Editor] section) and the Japanese
# read-me (UTF-8 with a byte-order mark, CR LF).
#
#   bash .ci/check-windows-zip.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$1 output=$(realpath -m "$2")
mkdir -p "$output"
(cd "$build" && cpack -G ZIP -B "$output" >/dev/null)
zip=$(ls "$output"/refkanji-*-win*.zip)
python3 - "$zip" <<'PY'
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    names = {name.split("/", 1)[1]: name for name in z.namelist() if not name.endswith("/")}
    expected = {"refkanji.exe", "refkanji.ini", "readme.txt"}
    if set(names) != expected:
        sys.exit(f"{path} holds {sorted(names)}, not {sorted(expected)}")
    exe = z.read(names["refkanji.exe"])
    pe = int.from_bytes(exe[0x3C:0x40], "little")
    if exe[:2] != b"MZ" or exe[pe:pe + 4] != b"PE\0\0" or exe[pe + 24:pe + 26] != b"\x0b\x01":
        sys.exit("refkanji.exe is not a PE32 program")
    ini = z.read(names["refkanji.ini"]).decode("cp932")
    if "[Editor]\r\nProgram=" not in ini or "\n" in ini.replace("\r\n", ""):
        sys.exit("refkanji.ini: no [Editor] Program= in CR LF lines")
    readme = z.read(names["readme.txt"])
    if not readme.startswith(b"\xef\xbb\xbf") or "refkanji.exe" not in readme.decode("utf-8"):
        sys.exit("readme.txt: not UTF-8 with a byte-order mark")
    if b"\n" in readme.replace(b"\r\n", b""):
        sys.exit("readme.txt: lines not ended by CR LF")
    for info in z.infolist():
        print(f"  {info.file_size:8d}  {info.filename}")
print(f"{path}: the program, the sample settings and the read-me")
PY
