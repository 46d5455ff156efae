#!/usr/bin/env bash
# Two plain builds of the checked-out commit, in two different folders and
# some seconds apart, give byte-identical QM47.exe, Debian package and
# Windows zip, and their dates are the commit's:
#   check_reproducible.sh SOURCE_DIR JOBS
# Each build is a fresh clone of SOURCE_DIR's HEAD, configured with the
# project's presets (tests and bench left out, which do not ship). No
# SOURCE_DATE_EPOCH is given: the build must find the date itself.
# Exits 77 (skipped) where SOURCE_DIR is no Git checkout.
set -euo pipefail
source_dir=$1
jobs=${2:-4}

commit=$(git -C "$source_dir" rev-parse --verify HEAD 2>/dev/null) || {
  echo "check_reproducible: $source_dir is no Git checkout; skipped" >&2
  exit 77
}
commit_time=$(git -C "$source_dir" log -1 --format=%ct "$commit")
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
  echo "check_reproducible: note: uncommitted changes are not part of what is built here" >&2
fi
unset SOURCE_DATE_EPOCH
export TZ=UTC  # for the dates objdump and tar print

work=$(mktemp -d "${TMPDIR:-/tmp}/qm47-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The two folders differ in name and depth.
folders=("$work/first/qm47" "$work/second/elsewhere/QM47-src")
build() {
  local folder=$1 zone=$2
  # --shared: the clone borrows the objects, so even a commit that no branch
  # holds can be checked out.
  git clone --quiet --shared --no-checkout "$source_dir" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  (
    cd "$folder"
    export TZ=$zone
    cmake --preset win32 -DBUILD_TESTING=OFF >/dev/null
    cmake --build --preset win32 -j "$jobs" >/dev/null
    cmake --preset linux -DBUILD_TESTING=OFF -DQM47_BUILD_BENCH=OFF >/dev/null
    cmake --build --preset linux -j "$jobs" --target package qm47_win32_zip >/dev/null
  )
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# In two time zones, so that a date written in local time would differ too.
build "${folders[0]}" UTC
sleep 3  # so that a date taken from the clock would differ
build "${folders[1]}" JST-9

exe=build/win32/QM47.exe
deb=$(cd "${folders[0]}" && ls build/linux/package/qm47_*.deb)
zip=$(cd "${folders[0]}" && ls build/linux/package/QM47-*-win32.zip)
for file in "$exe" "$deb" "$zip" build/linux/package/SHA256SUMS; do
  if cmp -s "${folders[0]}/$file" "${folders[1]}/$file"; then
    echo "same: $file ($(stat -c %s "${folders[0]}/$file") bytes)"
  else
    fail "$file differs between the two builds"
    cmp -l "${folders[0]}/$file" "${folders[1]}/$file" | head -5 >&2 || true
  fi
done

# The dates are the commit's, not the clock's.
pe_time=$(i686-w64-mingw32-objdump -p "${folders[0]}/$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
pe_epoch=$(date -d "$pe_time" +%s)
[ "$pe_epoch" = "$commit_time" ] || fail "QM47.exe's PE timestamp is $pe_time ($pe_epoch), not the commit's $commit_time"
other_dates=$(dpkg-deb --fsys-tarfile "${folders[0]}/$deb" | tar -tv --full-time | awk '{print $4 " " $5}' | sort -u |
  while read -r stamp; do [ "$(date -d "$stamp" +%s)" = "$commit_time" ] || echo "$stamp"; done)
[ -z "$other_dates" ] || fail "files in the package are dated $other_dates, not at the commit's $commit_time"
# A zip entry holds its time in two-second steps, with no zone: UTC here.
zip_problems=$(python3 - "${folders[0]}/$zip" "$commit_time" <<'PYTHON'
import sys, time, zipfile
path, commit_time = sys.argv[1], int(sys.argv[2])
wanted = time.gmtime(commit_time - commit_time % 2)[:6]
for info in zipfile.ZipFile(path).infolist():
    if info.date_time != wanted:
        print(f"{info.filename} is dated {info.date_time}, not {wanted}")
    if info.extra:
        print(f"{info.filename} has extra fields ({len(info.extra)} bytes)")
PYTHON
)
[ -z "$zip_problems" ] || fail "in the zip: $zip_problems"

[ "$failures" -eq 0 ] || exit 1
echo "reproducible: commit $commit, dated $(date -u -d "@$commit_time" '+%F %T') UTC"
