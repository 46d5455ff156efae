#!/usr/bin/env bash
# What the Debian package holds: its control fields, exactly the files a
# user should get with Debian's modes, a stripped program, icons of the sizes their folders
# claim, and a manual page and changelog that carry the project's version.
#   check_deb_contents.sh DEB VERSION
set -euo pipefail
deb=$1 version=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qm47 ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
# Versioned library dependencies are what dpkg-shlibdeps writes from the
# libraries' symbols; a hand-written list would hardly carry them. Debian 13
# renamed Qt's core library for the 64-bit time_t, and a package built there
# depends on libqt6core6t64 (which also provides libqt6core6).
depends=$(field Depends)
for library in libc6 'libstdc\+\+6' 'libqt6core6(t64)?' libqt6gui6 libqt6widgets6; do
  sed 's/, /\n/g' <<<"$depends" | grep -Eq "^$library \(>= [^)]*\)$" ||
    fail "Depends lacks a versioned $library: $depends"
done
# The display plugins Qt loads at run time, which no linked library names:
# xcb comes with libqt6gui6, wayland is recommended; nothing else is needed.
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', not qt6-wayland"
sed 's/, /\n/g' <<<"$depends" | grep -q '^qt6-qpa-plugins' &&
  fail "Depends names qt6-qpa-plugins, whose plugins the program never loads: $depends"

expected_files="./usr/bin/qm47
./usr/share/applications/qm47.desktop
./usr/share/doc/qm47/changelog.gz
./usr/share/doc/qm47/copyright
./usr/share/icons/hicolor/256x256/apps/qm47.png
./usr/share/icons/hicolor/32x32/apps/qm47.png
./usr/share/man/man1/qm47.1.gz"
actual_files=$(cd "$work/root" && find . ! -type d | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] ||
  fail "the package's files differ from the expected ones:"$'\n'"$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"

# Modes as Debian's policy has them, whatever the umask of the build: folders
# and the program 0755, every other file 0644 (in the archive itself, which
# dpkg-deb -x would not show as it is under another umask).
modes=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{ print $1, $6 }' |
  grep -Ev '^(drwxr-xr-x \S+/|-rwxr-xr-x \./usr/bin/qm47|-rw-r--r-- \S+[^/])$' || true)
[ -z "$modes" ] || fail "entries of other modes than Debian's:"$'\n'"$modes"

program=$work/root/usr/bin/qm47
[ -x "$program" ] || fail "/usr/bin/qm47 is not executable"
sections=$(readelf -S -W "$program")
grep -q ' \.text ' <<<"$sections" || fail "/usr/bin/qm47 is not an ELF program with code"
if grep -Eq ' \.(symtab|debug_[a-z]+) ' <<<"$sections"; then fail "/usr/bin/qm47 is not stripped"; fi

for size in 32 256; do
  png=$work/root/usr/share/icons/hicolor/${size}x${size}/apps/qm47.png
  [ -f "$png" ] || continue
  # The PNG signature, then IHDR's width and height, big-endian.
  header=$(od -A n -t x1 -N 24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  width=$((16#${header:32:8})) height=$((16#${header:40:8}))
  [ "$width x $height" = "$size x $size" ] || fail "the icon in ${size}x${size} is $width x $height"
done

manual=$work/root/usr/share/man/man1/qm47.1.gz
if gzip -t "$manual"; then
  zcat "$manual" | head -n 1 | grep -q "\"QM47 $version\"" || fail "the manual page's header does not name version $version"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
  for text in /dev/ttyS0 dialout LCK..ttyS0 flock TIOCEXCL "Unable to open COM1" "Unable to send" \
              "DEVICE MAP" /etc/qm47/dosdevices/ .config/qm47/dosdevices/ LCK..ttyUSB0 Ports DIAGNOSTICS; do
    zcat "$manual" | grep -qF -- "$text" || fail "the manual page does not mention $text"
  done
else
  fail "the manual page is not gzip data"
fi

changelog=$work/root/usr/share/doc/qm47/changelog.gz
zcat "$changelog" | head -n 1 | grep -qx "qm47 ($version) unstable; urgency=medium" ||
  fail "the changelog does not start with version $version"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed for $deb"; exit 1; }
echo "$deb: control fields, files, stripped program, icons, manual page and changelog as expected"
