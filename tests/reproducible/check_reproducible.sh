#!/usr/bin/env bash
# Three plain builds of the checked-out commit, in different folders, time
# zones, umasks (022, 002, 077) and locales, and some seconds apart, give
# byte-identical QM47.exe, Debian package and Windows zip, and their dates
# are the commit's:
#   check_reproducible.sh SOURCE_DIR JOBS
# Each build is a fresh clone of SOURCE_DIR's HEAD, built as `make package`
# builds it (scripts/build; tests and bench left out, which do not ship). No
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

# The folders differ in name and depth.
folders=("$work/first/qm47" "$work/second/elsewhere/QM47-src" "$work/third/q")
# Locales of other collations, dates and letter cases than C's, generated
# here from Debian's locales package (LOCPATH), since the machine may have
# none of them.
locales=$work/locales
mkdir -p "$locales"
for locale in de_DE tr_TR; do
  localedef -i "$locale" -c -f UTF-8 "$locales/$locale.UTF-8" ||
    { echo "check_reproducible: cannot make the locale $locale.UTF-8 (is the locales package installed?)" >&2; exit 1; }
done
build() {
  local folder=$1 zone=$2 mask=$3 locale=$4
  # --shared: the clone borrows the objects, so even a commit that no branch
  # holds can be checked out.
  git clone --quiet --shared --no-checkout "$source_dir" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  (
    cd "$folder"
    umask "$mask"
    # This shell's own setlocale cannot see LOCPATH yet and warns; the
    # programs it starts can.
    { export TZ=$zone LOCPATH=$locales LANG=$locale LC_ALL=$locale; } 2>/dev/null
    JOBS=$jobs scripts/build --program-only win32 >/dev/null
    JOBS=$jobs scripts/build --program-only linux package qm47_win32_zip >/dev/null
  )
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# In other time zones, so that a date written in local time would differ too.
build "${folders[0]}" UTC 022 C.UTF-8
sleep 3  # so that a date taken from the clock would differ
build "${folders[1]}" JST-9 077 de_DE.UTF-8
build "${folders[2]}" America/Sao_Paulo 002 tr_TR.UTF-8

exe=build/win32/QM47.exe
deb=$(cd "${folders[0]}" && ls build/linux/package/qm47_*.deb)
zip=$(cd "${folders[0]}" && ls build/linux/package/QM47-*-win32.zip)
for file in "$exe" "$deb" "$zip" build/linux/package/SHA256SUMS; do
  for other in "${folders[@]:1}"; do
    if cmp -s "${folders[0]}/$file" "$other/$file"; then
      echo "same: $file in ${other#"$work"/} ($(stat -c %s "$other/$file") bytes)"
    else
      fail "$file differs between ${folders[0]#"$work"/} and ${other#"$work"/}"
      cmp -l "${folders[0]}/$file" "$other/$file" | head -5 >&2 || true
      if [ "$file" = "$deb" ]; then
        diff <(dpkg-deb -c "${folders[0]}/$file") <(dpkg-deb -c "$other/$file") | head -10 >&2 || true
      fi
    fi
  done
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
