#!/usr/bin/env bash
# Debian's own checkers on the package: desktop-file-validate on the desktop
# entry (not a word from it), lintian on the whole (no error).
#   check_deb_lint.sh DEB
set -euo pipefail
deb=$1
status=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"

entry=$work/usr/share/applications/qm47.desktop
echo "desktop-file-validate usr/share/applications/qm47.desktop:"
if ! validation=$(desktop-file-validate "$entry" 2>&1) || [ -n "$validation" ]; then
  echo "$validation"
  echo "FAIL: desktop-file-validate does not pass the desktop entry"
  status=1
else
  echo "  (nothing to report)"
fi

# Exit status 1 is lintian's word that it found errors; anything else
# but 0 means it did not get as far as saying.
echo "lintian $(basename "$deb"):"
lintian_status=0
# lintian leaves its cache of ELF facts (mldbm-elf-*) in TMPDIR: in ours.
mkdir "$work/tmp"
report=$(TMPDIR=$work/tmp lintian --fail-on error --display-info --pedantic "$deb" 2>&1) || lintian_status=$?
echo "${report:-  (nothing to report)}"
if [ "$lintian_status" -ne 0 ] || grep -q '^E: ' <<<"$report"; then
  echo "FAIL: lintian reports errors, or did not run (exit status $lintian_status)"
  status=1
fi
exit "$status"
