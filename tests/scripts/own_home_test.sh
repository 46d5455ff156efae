#!/usr/bin/env bash
# A test program, and what it starts, write into a HOME, XDG folders and a
# runtime folder of its own, removed as it ends (tests/support/own_home.cpp):
# the Qt tests offscreen (Qt's runtime folder, which it would make under
# TMPDIR and leave) and the end-to-end tests (the real program on Xvfb, with fontconfig
# and a session bus), each run here with a HOME and a TMPDIR that must stay
# as they were, with no XDG folder named.
#   own_home_test.sh QT_TESTS E2E_TESTS
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config" "$work/tmp"
failures=0
run() {  # run NAME PROGRAM FILTER
  local status=0
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR \
    HOME="$work/home" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen "$2" --gtest_filter="$3" >"$work/$1.out" 2>&1 || status=$?
  # 77: the end-to-end tests can make no private namespace here; what ran up to there still counts.
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    echo "FAILED: $1 ended with $status:"; tail -n 20 "$work/$1.out"; failures=$((failures + 1))
  fi
  local home tmp
  home=$(cd "$work/home" && find . -mindepth 1 | sort)
  tmp=$(cd "$work/tmp" && find . -mindepth 1 | sort)
  [ "$home" = "./.config" ] || { echo "FAILED: $1 left in HOME:"; echo "$home"; failures=$((failures + 1)); }
  [ -z "$tmp" ] || { echo "FAILED: $1 left in TMPDIR:"; echo "$tmp"; failures=$((failures + 1)); }
  echo "$1: HOME and TMPDIR as they were"
}
run qt "$1" 'MainWindowTest.*'
run e2e "$2" 'Port.OpenHoldsThePortAndCloseReleasesIt'
[ "$failures" -eq 0 ]
