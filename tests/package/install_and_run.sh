#!/usr/bin/env bash
# Installs the Debian package on this machine, starts the installed program
# under an X server of its own until its window shows, and removes the
# package again, whatever happens on the way. The program is never asked to
# open its port, and runs where it could not reach the real one anyway: in a
# private mount namespace with /dev/null over /dev/ttyS0 and a tmpfs over
# /run/lock.
#   install_and_run.sh DEB
set -euo pipefail
deb=$1
say() { echo "install_and_run: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  say "installing a package needs root; skipped"
  exit 77
fi
installed() { dpkg-query -W -f='${db:Status-Status}' qm47 2>/dev/null | grep -qx installed; }
if installed; then
  say "qm47 is already installed on this machine; not touching it, skipped"
  exit 77
fi

work=$(mktemp -d)
program_pid='' xvfb_pid=''
cleanup() {
  local status=$?
  [ -z "$program_pid" ] || { kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; }
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  if dpkg-query -W qm47 >/dev/null 2>&1; then
    say "removing the package"
    dpkg --purge qm47 >/dev/null || status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

export DEBIAN_FRONTEND=noninteractive
say "dpkg -i $deb"
if ! dpkg -i "$deb"; then
  say "completing its dependencies with apt-get -f install"
  apt-get -f install -y -qq
fi
installed || { say "FAIL: qm47 is not installed after dpkg -i"; exit 1; }
[ -x /usr/bin/qm47 ] || { say "FAIL: no /usr/bin/qm47"; exit 1; }
missing=$(ldd /usr/bin/qm47 | grep 'not found' || true)
[ -z "$missing" ] || { say "FAIL: libraries the installed program cannot find:"$'\n'"$missing"; exit 1; }

# -displayfd: the server picks a free display and names it once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 20 display <"$work/display" || { say "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$display

mkdir -m 700 "$work/runtime"
unshare --mount --propagation private -- sh -c '
  mount -t tmpfs -o mode=1777,size=1m qm47-lock /run/lock
  if [ -e /dev/ttyS0 ]; then mount --bind /dev/null /dev/ttyS0; fi
  exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$1" /usr/bin/qm47' qm47 "$work/runtime" \
  >"$work/qm47.log" 2>&1 &
program_pid=$!  # unshare and sh exec, so this is the program itself

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QM47f1$' | head -n 1) || true
if [ -z "$window" ]; then
  say "FAIL: no visible window named QM47f1 within 20 s"
  cat "$work/qm47.log"
  exit 1
fi
owner=$(xdotool getwindowpid "$window" 2>/dev/null || echo unknown)
[ "$owner" = "$program_pid" ] || { say "FAIL: window $window belongs to process $owner, not to /usr/bin/qm47 ($program_pid)"; exit 1; }
[ "$(readlink "/proc/$program_pid/exe")" = /usr/bin/qm47 ] ||
  { say "FAIL: process $program_pid is $(readlink "/proc/$program_pid/exe"), not /usr/bin/qm47"; exit 1; }
say "the installed /usr/bin/qm47 shows its window QM47f1 ($window)"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=''

say "dpkg --purge qm47"
dpkg --purge qm47 >/dev/null
if dpkg-query -W qm47 >/dev/null 2>&1 || [ -e /usr/bin/qm47 ]; then
  say "FAIL: qm47 is still there after dpkg --purge"
  exit 1
fi
say "installed, started and removed"
