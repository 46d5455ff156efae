#!/usr/bin/env bash
# Builds the Windows zip and checks what a user unpacks: QM47.exe, the very
# file the cross build made, executable for Unix's unzip too; README.txt and
# LICENSE.txt with Windows line endings, the README with the project's
# version, the program's messages and what it tells an administrator; and
# nothing else. Beside the zip, SHA256SUMS checks the zip and QM47.exe.
#   check_win32_zip.sh BUILD_DIR ZIP QM47_EXE VERSION
set -euo pipefail
build=$1 zip=$(realpath -m -- "$2") program=$3 version=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ ! -f "$program" ]; then
  echo "no $program: build the Windows executable first (make build-win32); skipped"
  exit 77
fi
cmake --build "$build" --target qm47_win32_zip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
entries=$(cmake -E tar tf "$zip" | LC_ALL=C sort)
[ "$entries" = $'LICENSE.txt\nQM47.exe\nREADME.txt' ] || fail "the zip holds:"$'\n'"$entries"
(cd "$work" && cmake -E tar xf "$zip")

cmp -s "$program" "$work/QM47.exe" || fail "QM47.exe in the zip is not $program"

# The modes as Unix's unzip sets them: a program, and two documents.
modes=$(python3 - "$zip" <<'PYTHON'
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print(f"{info.filename} {info.create_system} {info.external_attr >> 16:o}")
PYTHON
)
[ "$modes" = $'QM47.exe 3 100755\nREADME.txt 3 100644\nLICENSE.txt 3 100644' ] ||
  fail "the entries' systems and modes are:"$'\n'"$modes"

# The checksums as a user checks them: the zip, SHA256SUMS and what was
# unpacked from the zip in one folder.
sums=$(dirname "$zip")/SHA256SUMS
if [ -f "$sums" ]; then
  [ "$(cut -d ' ' -f 3 "$sums")" = "QM47.exe"$'\n'"$(basename "$zip")" ] ||
    fail "SHA256SUMS names:"$'\n'"$(cut -d ' ' -f 3 "$sums")"
  cp "$zip" "$sums" "$work/"
  (cd "$work" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not check"
else
  fail "no SHA256SUMS beside $zip"
fi

# Every line ends in CR LF, the last one too.
windows_lines() {
  local lines crlf_lines
  lines=$(wc -l <"$1")
  crlf_lines=$(grep -c $'\r$' "$1" || true)
  [ "$lines" -gt 0 ] && [ "$crlf_lines" -eq "$lines" ] || fail "$(basename "$1") has $crlf_lines CR LF endings in $lines lines"
  [ "$(tail -c 2 "$1" | od -A n -t x1 | tr -d ' \n')" = 0d0a ] || fail "$(basename "$1")'s last line does not end in CR LF"
}

readme=$work/README.txt
if [ -f "$readme" ]; then
  windows_lines "$readme"
  grep -q "^QM47 $version " "$readme" || fail "README.txt does not name version $version"
  for text in COM1 "Unable to open COM1" "Unable to send" LICENSE.txt "MIT" SHA256SUMS Get-FileHash \
              "sha256sum -c" Unblock-File SmartScreen Properties; do
    grep -qF -- "$text" "$readme" || fail "README.txt does not mention $text"
  done
fi

licence=$work/LICENSE.txt
if [ -f "$licence" ]; then
  windows_lines "$licence"
  for text in "MIT License" "Copyright (C) 2026 QM47 developers" "Permission is hereby granted" \
              'THE SOFTWARE IS PROVIDED "AS IS"'; do
    grep -qF -- "$text" "$licence" || fail "LICENSE.txt does not say $text"
  done
  # The Debian file's paragraph marks are empty lines here.
  grep -q $'^ *[.]\r$' "$licence" && fail "LICENSE.txt keeps Debian's paragraph dots"
  grep -q $'^ ' "$licence" && fail "LICENSE.txt keeps Debian's indentation"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed for $zip"; exit 1; }
echo "$zip: QM47.exe, README.txt and LICENSE.txt as expected, SHA256SUMS checks"
