#!/usr/bin/env bash
# `make demo` (scripts/demo) as a user who may make no namespace at all.
#
# Run as root, it makes a user namespace that maps the machine's users as
# they are and a mount namespace owned by it, puts a private tmpfs over
# /run/lock there, and sets that namespace's user.max_user_namespaces to 0,
# so that no namespace can be made inside it; then it drops to nobody, the
# player. Run as a user, where the machine lets users make user namespaces,
# it plays that user itself: a user namespace where it is root (its own uid
# as 0) and a mount namespace owned by it hold the private /run/lock, and a
# second user namespace inside maps the user as themselves, gets the limit
# of 0 and is left with no capability at all. As the player: the
# old way of the demo (unshare --user, qm47-private-port) is shown
# to fail, then the demo is run on its own Xvfb: the window comes up, the
# clicks' bytes reach the demo's device and not the one the user's own map
# names, the program gets the user's own configuration beside the demo's
# map, and nothing is left behind. Last, each of its parts is broken in turn
# and the demo must fail, saying why.
#
#   demo_test.sh BUILD_DIR
#
# Every run of the demo is bounded (timeout), so that a demo that waits
# where it should have failed fails the test instead of hanging it.
#
# The player gets copies of what it runs (this script, scripts/demo and the
# three programs) in a temporary folder of the test's own that everyone may
# read: the checkout may lie in a folder that nobody may not enter (a clone
# under mktemp -d, a home of mode 0750).
set -euo pipefail

self=$(realpath "$0")
root=$(cd "$(dirname "$self")/../.." && pwd)
nobody=65534

say() { echo "demo_test: $*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# ---- As the player, in the namespace: the test itself. ----
as_player() {
  local build=$1 work=$2 player=$3
  [ "$(id -u)" -eq "$player" ] || fail "not running as $player"
  local name
  name=$(id -un)
  # A player left with a capability could make namespaces the limit forbids.
  grep -q '^CapEff:[[:space:]]*0*$' /proc/self/status || fail "the player has capabilities: $(grep '^Cap' /proc/self/status)"

  export HOME=$work/home TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime
  unset XDG_CONFIG_HOME DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME/.config/fontconfig" "$HOME/.config/qm47/dosdevices" "$TMPDIR" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  echo '<fontconfig></fontconfig>' >"$HOME/.config/fontconfig/fonts.conf"
  printf '[Qt]\nstyle=Fusion\n' >"$HOME/.config/QtProject.conf"

  # Global, since the trap runs after the function has returned.
  started_pids=()
  stop_all() {
    for pid in "${started_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap stop_all EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT

  # The user's own map names another device: the demo must leave it alone.
  # (Its keys never come, nor their end, which would stop it.)
  mkfifo "$work/decoy-keys"
  exec 6<>"$work/decoy-keys"
  "$build/qm47-device" --path-file "$work/decoy-line" <"$work/decoy-keys" >"$work/decoy.out" 2>&1 &
  started_pids+=($!)
  wait_for 5 test -s "$work/decoy-line" || fail "the decoy device did not start: $(cat "$work/decoy.out")"
  ln -s "$(cat "$work/decoy-line")" "$HOME/.config/qm47/dosdevices/com1"
  local home_before
  home_before=$(cd "$HOME" && find . -printf '%p %y %l %s\n' | sort)

  # The demo's old way is closed to this user.
  if unshare --user --map-root-user --mount true 2>"$work/unshare.err"; then
    fail "$name may still make a user namespace here"
  fi
  echo "unshare --user as $name: $(cat "$work/unshare.err")"
  if "$build/qm47-private-port" "$(cat "$work/decoy-line")" -- true 2>"$work/private-port.err"; then
    fail "qm47-private-port worked for $name"
  fi
  grep -q "lets no unprivileged user make a user namespace (user.max_user_namespaces is 0)" "$work/private-port.err" ||
    fail "qm47-private-port failed otherwise: $(cat "$work/private-port.err")"
  echo "qm47-private-port as $name: refused, as it should be"

  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  started_pids+=($!)
  wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  local display_number
  display_number=$(cat "$work/display")
  export DISPLAY=:$display_number

  mkfifo "$work/keys"
  exec 5<>"$work/keys"

  # -- A whole session, ended from the device's side with q.
  local started=${EPOCHREALTIME/./}
  QM47_BUILD=$build timeout 60 "$root/scripts/demo" <"$work/keys" >"$work/demo.out" 2>&1 &
  local demo=$!
  started_pids+=("$demo")
  wait_for 30 grep -q "In the QM47f1 window" "$work/demo.out" ||
    fail "no instructions from the demo: $(cat "$work/demo.out")"
  local window program line
  window=$(xdotool search --onlyvisible --name '^QM47f1$') || fail "instructions before the window was up"
  program=$(xdotool getwindowpid "$window")
  line=$(sed -n 's/^qm47-device: listening on //p' "$work/demo.out")
  echo "window up after $(((${EPOCHREALTIME/./} - started) / 1000)) ms; the demo's device is $line, the program's PID $program"

  local config
  config=$(tr '\0' '\n' <"/proc/$program/environ" | sed -n 's/^XDG_CONFIG_HOME=//p')
  [[ $config == "$TMPDIR"/* ]] || fail "the program's XDG_CONFIG_HOME is $config, not the demo's own"
  [ "$(readlink "$config/qm47/dosdevices/com1")" = "$line" ] || fail "the demo's map does not name its device"
  [ "$(readlink "$config/fontconfig")" = "$HOME/.config/fontconfig" ] || fail "the user's fontconfig is not given"
  [ "$(readlink "$config/QtProject.conf")" = "$HOME/.config/QtProject.conf" ] || fail "the user's Qt settings are not given"
  [ ! -L "$config/qm47" ] || fail "the user's own qm47 folder is given, with its map"

  xdotool mousemove --window "$window" 72 20 click 1   # buOpenConnection
  local lock=/run/lock/LCK..pts_${line#/dev/pts/}
  wait_for 5 test -s "$lock" || fail "no lock file $lock: $(ls /run/lock)"
  [ "$(cat "$lock")" = "$(printf '%10d' "$program")" ] || fail "$lock holds '$(cat "$lock")', not $program"
  xdotool mousemove --window "$window" 45 52 click 1   # buSendX
  xdotool mousemove --window "$window" 45 84 click 1   # buSendY
  wait_for 5 grep -q " Y 0x59" "$work/demo.out" || fail "the bytes did not reach the demo's device: $(cat "$work/demo.out")"
  grep -q " X 0x58" "$work/demo.out" || fail "X did not reach the demo's device"
  ! grep -q "0x5" "$work/decoy.out" || fail "bytes reached the device of the user's own map"

  echo q >&5
  local status=0
  wait "$demo" || status=$?
  [ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/demo.out")"
  [ "$(grep -c "In the QM47f1 window" "$work/demo.out")" -eq 1 ] || fail "the instructions came more than once"
  ! kill -0 "$program" 2>/dev/null || fail "the program outlived the demo"
  [ -z "$(ls -A /run/lock)" ] || fail "left in /run/lock: $(ls -A /run/lock)"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
  [ "$(cd "$HOME" && find . -printf '%p %y %l %s\n' | sort)" = "$home_before" ] || fail "the user's home changed"
  echo "session ended with q: status 0, nothing left"

  # -- Ended from the window's side: buQuit.
  QM47_BUILD=$build timeout 60 "$root/scripts/demo" <"$work/keys" >"$work/demo2.out" 2>&1 &
  demo=$!
  started_pids+=("$demo")
  wait_for 30 grep -q "In the QM47f1 window" "$work/demo2.out" || fail "no second window: $(cat "$work/demo2.out")"
  window=$(xdotool search --onlyvisible --name '^QM47f1$')
  line=$(sed -n 's/^qm47-device: listening on //p' "$work/demo2.out")
  local device
  device=$(pgrep -u "$player" -f -x "$build/qm47-device --path-file $TMPDIR/qm47-demo\.[^ ]*/line") ||
    fail "no device process"
  xdotool mousemove --window "$window" 190 84 click 1   # buQuit
  status=0
  wait "$demo" || status=$?
  [ "$status" -eq 0 ] || fail "the demo ended with status $status after buQuit: $(cat "$work/demo2.out")"
  ! kill -0 "$device" 2>/dev/null || fail "the device outlived the demo"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR after buQuit: $(ls -A "$TMPDIR")"
  echo "session ended with buQuit: status 0, nothing left"

  # -- Each part broken in turn: the demo fails, says why, and leaves nothing.
  broken() {
    local name=$1 expected=$2; shift 2
    local status=0
    env "$@" timeout 60 "$root/scripts/demo" <"$work/keys" >"$work/$name.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "$name: the demo succeeded"
    grep -q -- "$expected" "$work/$name.out" || fail "$name: the demo did not say '$expected': $(cat "$work/$name.out")"
    ! grep -q "In the QM47f1 window" "$work/$name.out" || fail "$name: instructions without a window"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: left in TMPDIR: $(ls -A "$TMPDIR")"
    [ -z "$(ls -A /run/lock)" ] || fail "$name: left in /run/lock: $(ls -A /run/lock)"
    echo "$name: status $status, $(grep '^demo:' "$work/$name.out")"
  }
  fake_build() {
    local folder=$work/$1; mkdir -p "$folder"
    ln -sf "$build/qm47" "$build/qm47-device" "$folder/"
    echo "$folder"
  }

  local no_device
  no_device=$(fake_build no-device)
  rm "$no_device/qm47-device"
  printf '#!/bin/sh\necho "qm47-device: cannot make a pty" >&2\nexit 3\n' >"$no_device/qm47-device"
  chmod +x "$no_device/qm47-device"
  broken device-fails "qm47-device ended (status 3) before it made its line" QM47_BUILD="$no_device"

  # A display that is not there: the real program cannot start.
  broken program-fails "the program ended (status [1-9][0-9]*) before its window came up" \
    QM47_BUILD="$build" DISPLAY=":$((display_number + 100))"

  # Another program's QM47f1 window on the display is not the demo's.
  local no_window other
  no_window=$(fake_build no-window)
  rm "$no_window/qm47"
  printf '#!/bin/sh\necho $$ >"%s/no-window.pid"\nexec sleep 600\n' "$work" >"$no_window/qm47"
  chmod +x "$no_window/qm47"
  XDG_CONFIG_HOME=$work/other-config "$build/qm47" >"$work/other.out" 2>&1 &
  other=$!
  started_pids+=("$other")
  wait_for 20 xdotool search --all --onlyvisible --pid "$other" --name '^QM47f1$' >/dev/null || fail "no window of the other program"
  broken window-fails "the program showed no window within 2 s" QM47_BUILD="$no_window" QM47_DEMO_WINDOW_WAIT=2
  ! kill -0 "$(cat "$work/no-window.pid")" 2>/dev/null || fail "window-fails: the windowless program outlived the demo"
  kill -TERM "$other"
  wait "$other" || true

  # The program dying once its window is up ends the demo, which says so.
  QM47_BUILD=$build timeout 60 "$root/scripts/demo" <"$work/keys" >"$work/crash.out" 2>&1 &
  demo=$!
  started_pids+=("$demo")
  wait_for 30 grep -q "In the QM47f1 window" "$work/crash.out" || fail "no window to crash: $(cat "$work/crash.out")"
  program=$(xdotool getwindowpid "$(xdotool search --onlyvisible --name '^QM47f1$')")
  kill -KILL "$program"
  status=0
  wait "$demo" || status=$?
  [ "$status" -ne 0 ] || fail "the demo ended with status 0 after its program was killed"
  grep -q "^demo: the program ended with status 137" "$work/crash.out" || fail "the demo did not say its program ended: $(cat "$work/crash.out")"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR after the crash: $(ls -A "$TMPDIR")"
  echo "program killed: status $status, $(grep '^demo:' "$work/crash.out")"

  echo "all passed"
}

# Sets this user namespace's limit of user namespaces to 0.
forbid_namespaces() {
  # Opened write-only and not truncated: the shell's > (O_TRUNC) is refused.
  echo 0 | dd of=/proc/sys/user/max_user_namespaces conv=notrunc status=none
  [ "$(cat /proc/sys/user/max_user_namespaces)" = 0 ] || fail "the namespace limit did not take"
}

# ---- Root in the namespace: the private lock folder, the limit, the player. ----
in_namespace() {
  local build=$1 work=$2 player=$3 player_group=$4
  mapped() { [ -n "$(cat /proc/self/uid_map)" ]; }
  wait_for 10 mapped || fail "no uid map was written for the namespace"
  mount -t tmpfs -o mode=1777,size=1m qm47-demo-test-lock /run/lock
  if [ "$player" -eq "$nobody" ]; then
    forbid_namespaces
    exec setpriv --reuid="$nobody" --regid="$nobody" --clear-groups -- "$self" --as-player "$build" "$work" "$nobody"
  fi
  # A user's namespace maps only the user, as 0: the user as themselves
  # takes a namespace inside it, whose capabilities (kept across this exec)
  # set its limit and are then given up.
  exec unshare --user --map-user="$player" --map-group="$player_group" --keep-caps -- \
    "$self" --limited "$build" "$work" "$player"
}

# ---- The user as themselves, in the inner namespace, still capable. ----
limited() {
  local build=$1 work=$2 player=$3
  forbid_namespaces
  exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all -- "$self" --as-player "$build" "$work" "$player"
}

case "${1:-}" in
  --in-namespace) in_namespace "$2" "$3" "$4" "$5" ;;
  --limited) limited "$2" "$3" "$4" ;;
  --as-player) as_player "$2" "$3" "$4"; exit 0 ;;
esac

# ---- On the machine, as root or as a user. ----
[ $# -eq 1 ] || { echo "usage: demo_test.sh BUILD_DIR" >&2; exit 2; }
build=$(realpath "$1")
for tool in Xvfb xdotool setpriv unshare pgrep; do
  command -v "$tool" >/dev/null || { echo "demo_test: no $tool; skipped"; exit 77; }
done
for program in qm47 qm47-device qm47-private-port; do
  [ -x "$build/$program" ] || fail "$build/$program is not built"
done
# As root the player is nobody; as a user, the user themselves, in user
# namespaces of their own, which the machine may refuse them.
player=$nobody player_group=$nobody
if [ "$(id -u)" -ne 0 ]; then
  player=$(id -u) player_group=$(id -g)
  if ! refusal=$("$build/qm47-private-port" --check 2>&1); then
    echo "demo_test: needs a private mount namespace: ${refusal#qm47-private-port: }; skipped"
    exit 77
  fi
  if ! refusal=$(unshare --user --map-root-user --mount -- \
    unshare --user --map-user="$player" --map-group="$player_group" --keep-caps -- true 2>&1); then
    echo "demo_test: playing a user who may make no namespace takes a user namespace inside one of this user's," \
      "which this machine refuses ($refusal); skipped"
    exit 77
  fi
fi

work=$(mktemp -d /tmp/qm47-demo-test.XXXXXX)
chown "$player:$player_group" "$work"
kit=$(mktemp -d /tmp/qm47-demo-kit.XXXXXX)
namespace=
cleanup() {
  # The namespace's first process leads a process group of its own: whatever
  # is left in that group once it has gone (a demo's child the demo failed to
  # stop) goes with it.
  if [ -n "$namespace" ]; then
    kill -KILL -- "-$namespace" 2>/dev/null || true
    wait "$namespace" 2>/dev/null || true
  fi
  rm -rf -- "$work" "$kit"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if findmnt --noheadings --output OPTIONS --target "$kit" | grep -qw noexec; then
  echo "demo_test: /tmp is mounted noexec, so the player cannot run the copied programs there; skipped"
  exit 77
fi
# Read also by the namespace's first process before its users are mapped,
# when it is the player's "other".
chmod 0755 "$kit"
mkdir -p "$kit/scripts" "$kit/tests/demo" "$kit/build"
cp "$root/scripts/demo" "$kit/scripts/"
cp "$self" "$kit/tests/demo/"
for program in qm47 qm47-device qm47-private-port; do
  cp "$build/$program" "$kit/build/"
done
chmod -R a+rX,go-w "$kit"
self=$kit/tests/demo/demo_test.sh
build=$kit/build

if [ "$player" -eq "$nobody" ]; then
  # A user namespace of the test's own, mapping the machine's users as they
  # are (so nobody inside is nobody outside), and a mount namespace it owns.
  setsid unshare --user --mount --propagation private -- \
    "$self" --in-namespace "$build" "$work" "$player" "$player_group" &
  namespace=$!
  in_its_own_namespace() { [ "$(readlink "/proc/$namespace/ns/user")" != "$(readlink /proc/self/ns/user)" ]; }
  wait_for 10 in_its_own_namespace || fail "the namespace did not come up"
  echo "0 0 65536" >"/proc/$namespace/uid_map"
  echo "0 0 65536" >"/proc/$namespace/gid_map"
else
  # Only root may map every user: a user's namespace maps the user alone.
  setsid unshare --user --map-root-user --mount --propagation private -- \
    "$self" --in-namespace "$build" "$work" "$player" "$player_group" &
  namespace=$!
fi
status=0
wait "$namespace" || status=$?
exit "$status"
