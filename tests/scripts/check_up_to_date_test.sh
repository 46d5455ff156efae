#!/usr/bin/env bash
# scripts/check-up-to-date on a small tree of its own: quiet on a tree that is
# up to date, quiet again (after saying why) when a system header package
# changed and every object was rightly rebuilt, and failing, with the first
# command named, on a tree with a rule that runs at every build, even when a
# package changed as well. dpkg and dpkg-query are stand-ins that report one
# package, whose version the test sets.
#   check_up_to_date_test.sh CHECK_UP_TO_DATE SYSTEM_HEADERS_MODULE
set -uo pipefail
check=$1
module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

mkdir -p "$work/bin" "$work/src"
cat >"$work/bin/dpkg" <<'SH'
#!/bin/sh
shift  # -S
for folder; do echo "stand-in-headers: $folder"; done
SH
cat >"$work/bin/dpkg-query" <<SH
#!/bin/sh
echo "stand-in-headers:amd64=\$(cat '$work/version')"
SH
chmod +x "$work/bin/dpkg" "$work/bin/dpkg-query"
cat >"$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(UpToDate CXX)
include($module)
add_library(one STATIC one.cpp)
if(ALWAYS)
  add_custom_target(always ALL COMMAND \${CMAKE_COMMAND} -E echo "the rule that always runs"
                               COMMAND \${CMAKE_COMMAND} -E echo "and its second command")
endif()
CMAKE
echo 'int One() { return 1; }' >"$work/src/one.cpp"

# The tree's build, as scripts/build does it: configured each time, quietly.
cat >"$work/build" <<SH
#!/bin/sh
cmake -S '$work/src' -B '$work/tree' -DQM47_DPKG='$work/bin/dpkg' -DQM47_DPKG_QUERY='$work/bin/dpkg-query' \\
  -DALWAYS=\$(cat '$work/always') >/dev/null || exit 1
exec cmake --build '$work/tree'
SH
chmod +x "$work/build"
echo OFF >"$work/always"
run_check() {  # run_check CASE: sets status and output
  output=$("$check" "$work/tree" -- "$work/build" 2>&1)
  status=$?
  printf -- '--- %s: exit %s\n%s\n' "$1" "$status" "$output"
}

echo 1.0 >"$work/version"
"$work/build" >/dev/null || { echo "the small tree does not build"; exit 1; }

run_check "an up-to-date tree"
[ "$status" -eq 0 ] || fail "an up-to-date tree fails the check"
[ -z "$output" ] || fail "an up-to-date tree's check says something"

echo 1.1 >"$work/version"
run_check "a header package changed"
[ "$status" -eq 0 ] || fail "a rebuild after a package changed fails the check"
grep -q 'changed since the first build (now: stand-in-headers:amd64 1.1)' <<<"$output" ||
  fail "the check does not name the package that changed"

echo ON >"$work/always"
"$work/build" >/dev/null
run_check "a rule that always runs"
[ "$status" -eq 1 ] || fail "a rule that always runs passes the check"
[ "$(tail -n 1 <<<"$output")" = "ran: the rule that always runs" ] || fail "the check does not name the command that ran"

echo 1.2 >"$work/version"
run_check "a package changed, and a rule that always runs"
[ "$status" -eq 1 ] || fail "a package changing hides a rule that always runs"
[ "$(tail -n 1 <<<"$output")" = "ran: the rule that always runs" ] || fail "the check does not name the command that ran"

[ "$failures" -eq 0 ] || exit 1
echo "all cases passed"
