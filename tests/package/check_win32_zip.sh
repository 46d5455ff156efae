#!/usr/bin/env bash
# Builds the Windows zip and checks what a user unpacks: QM47.exe, the very
# file the cross build made, and README.txt with Windows line endings, the
# project's version and the program's messages. Nothing else.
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
[ "$entries" = $'QM47.exe\nREADME.txt' ] || fail "the zip holds:"$'\n'"$entries"
(cd "$work" && cmake -E tar xf "$zip")

cmp -s "$program" "$work/QM47.exe" || fail "QM47.exe in the zip is not $program"

readme=$work/README.txt
if [ -f "$readme" ]; then
  # Every line ends in CR LF, the last one too.
  lines=$(wc -l <"$readme")
  crlf_lines=$(grep -c $'\r$' "$readme" || true)
  [ "$lines" -gt 0 ] && [ "$crlf_lines" -eq "$lines" ] || fail "README.txt has $crlf_lines CR LF endings in $lines lines"
  [ "$(tail -c 2 "$readme" | od -A n -t x1 | tr -d ' \n')" = 0d0a ] || fail "README.txt's last line does not end in CR LF"
  grep -q "^QM47 $version " "$readme" || fail "README.txt does not name version $version"
  for text in COM1 "Unable to open COM1" "Unable to send"; do
    grep -qF -- "$text" "$readme" || fail "README.txt does not mention $text"
  done
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed for $zip"; exit 1; }
echo "$zip: QM47.exe and README.txt as expected"
