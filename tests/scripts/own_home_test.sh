#!/usr/bin/env bash
# What `make test` starts leaves the user's home, /tmp and /run/lock as it
# found them: each kind of program the suites run, started here as a test
# starts it, with a HOME that must stay as it was, the namespace's /tmp for
# TMPDIR, and no XDG folder named. Every test program makes a home and a runtime folder of its
# own and removes them as it ends (tests/support/own_home.cpp); Wine's runs
# have theirs beside the prefix (scripts/wine-run). The kinds:
#   - the Qt tests offscreen (Qt would make its runtime folder under TMPDIR);
#   - the real program on Xvfb, with fontconfig and a session bus;
#   - the real program natively on a headless sway;
#   - a Wine prefix made from nothing (wineboot's menus and fontconfig).
# All of it runs in a mount namespace of its own whose /tmp and /run/lock are
# empty (but for /tmp/.X11-unix, as on any desktop), so that what lands
# there is seen whoever else writes to the real ones meanwhile.
#   own_home_test.sh WORK QT_TESTS E2E_TESTS WINE_RUN
set -uo pipefail
work=$1 qt_tests=$2 e2e_tests=$3 wine_run=$4

# The namespace: as root a mount namespace; as a user one inside a user
# namespace of the same user (no root anywhere), whose capabilities serve
# only to mount the two folders and are then dropped.
case "${QM47_OWN_HOME_STEP:-}" in
  "")
    if [ "$(id -u)" -eq 0 ]; then
      enter=(unshare --mount --propagation private)
    else
      enter=(unshare --user --map-current-user --mount --propagation private --keep-caps)
    fi
    if ! refusal=$("${enter[@]}" true 2>&1); then
      echo "SKIPPED: no mount namespace here: $refusal"
      exit 77
    fi
    exec "${enter[@]}" env QM47_OWN_HOME_STEP=mount "$0" "$@"
    ;;
  mount)
    # A checkout in /tmp (a mktemp -d clone) is bound back into the new one:
    # each top folder of /tmp that holds this script or what it runs.
    tops=()
    for path in "$0" "$@"; do
      path=$(realpath -m "$path")
      case $path in /tmp/?*) tops+=("$(echo "$path" | cut -d/ -f3)") ;; esac
    done
    exec 3</tmp
    mount -t tmpfs -o mode=1777 own-tmp /tmp || exit 1
    for top in $(printf '%s\n' "${tops[@]}" | sort -u); do
      mkdir "/tmp/$top" && mount --no-canonicalize --bind "/proc/self/fd/3/$top" "/tmp/$top" || exit 1
    done
    exec 3<&-
    mount -t tmpfs -o mode=1777 own-run-lock /run/lock || exit 1
    mkdir -m 1777 /tmp/.X11-unix || exit 1
    if [ "$(id -u)" -ne 0 ]; then
      exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all \
        env QM47_OWN_HOME_STEP=run "$0" "$@"
    fi
    export QM47_OWN_HOME_STEP=run
    ;;
esac

rm -rf "${work:?}"
mkdir -p "$work/home/.config"
trap 'rm -rf "$work"' EXIT
failures=0

# Each line of `find` below a folder, sorted, not into the folders bound in.
entries() { (cd "$1" && find . -mindepth 1 -xdev | sort); }
# /tmp as it is to stay: .X11-unix, and the folders bound in.
tmp_as_found=$(entries /tmp)

# HOME, /tmp and /run/lock as they were after the run NAME; then
# made so again, so that the next run is judged on what it leaves.
check() {
  local name=$1 left=0 home new_in_tmp run_lock
  home=$(entries "$work/home")
  new_in_tmp=$(comm -13 <(echo "$tmp_as_found") <(entries /tmp))
  run_lock=$(entries /run/lock)
  [ "$home" = "./.config" ] || { echo "FAILED: $name left in HOME:"; echo "$home"; left=1; }
  [ -z "$new_in_tmp" ] || { echo "FAILED: $name left in /tmp:"; echo "$new_in_tmp"; left=1; }
  [ -z "$run_lock" ] || { echo "FAILED: $name left in /run/lock:"; echo "$run_lock"; left=1; }
  if [ "$left" -eq 0 ]; then
    echo "$name: HOME, /tmp and /run/lock as they were"
  else
    failures=$((failures + 1))
    rm -rf "${work:?}/home"
    echo "$new_in_tmp" | sed 's|^\.|/tmp|' | xargs -r -d '\n' rm -rf
    find /run/lock -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    mkdir -p "$work/home/.config"
  fi
}

run() {  # run NAME COMMAND...
  local name=$1 status=0
  shift
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR \
    -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY -u QM47_WINEPREFIX \
    HOME="$work/home" TMPDIR=/tmp "$@" >"$work/$name.out" 2>&1 || status=$?
  # 77: the end-to-end tests can make no private namespace here; what ran up to there still counts.
  if [ "$status" -eq 77 ]; then
    echo "$name: its cases skipped: $(grep -m1 -i 'skip' "$work/$name.out")"
  elif [ "$status" -ne 0 ]; then
    echo "FAILED: $name ended with $status:"; tail -n 20 "$work/$name.out"; failures=$((failures + 1))
  fi
  rm -f "$work/$name.out"
  check "$name"
}

run qt env QT_QPA_PLATFORM=offscreen "$qt_tests" --gtest_filter='MainWindowTest.*'
run x "$e2e_tests" --gtest_filter='Port.OpenHoldsThePortAndCloseReleasesIt'
run wayland "$e2e_tests" --gtest_filter='Wayland/Sending.EachClickSendsItsOneByte/*'
# A prefix of its own, made here, then its server stopped; it is removed
# with the work folder (it is no part of the home).
# shellcheck disable=SC2016 # the inner shell expands its own arguments
run wine sh -c '"$1" --prefix "$2" hostname && "$1" --prefix "$2" --stop' wine "$wine_run" "$work/prefix"
[ "$failures" -eq 0 ]
