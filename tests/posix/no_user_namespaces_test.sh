#!/usr/bin/env bash
# Where the kernel lets no user make a user namespace, the tests that need a
# private mount namespace are skipped, each saying why (naming
# user.max_user_namespaces), and none fails for that reason: the POSIX
# cases, the fault cases and the end-to-end programs alike; and
# qm47-private-port --check, which the test run asks once before the
# suites, says the same.
#
# Root makes a user namespace that maps the machine's users as they are and
# sets its user.max_user_namespaces to 0, then drops to nobody, who runs
# copies of the test programs (the checkout may be closed to nobody).
#
#   no_user_namespaces_test.sh POSIX_TESTS FAULT_TESTS E2E_TESTS PRIVATE_PORT
set -euo pipefail

self=$(realpath "$0")
nobody=65534
reason="this kernel lets no unprivileged user make a user namespace (user.max_user_namespaces is 0)"

say() { echo "no_user_namespaces_test: $*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

# Runs a test program; checks its status, that it said why, and that it ran
# no case that needs a namespace.
expect_skipped() {
  local name=$1 expected_status=$2; shift 2
  local status=0
  "$@" >"$HOME/$name.out" 2>&1 || status=$?
  [ "$status" -eq "$expected_status" ] || fail "$name ended with $status, not $expected_status: $(cat "$HOME/$name.out")"
  grep -qF "needs a private mount namespace: $reason" "$HOME/$name.out" || fail "$name did not say why: $(cat "$HOME/$name.out")"
  ! grep -q '^\[       OK \]\|^\[  FAILED  \]' "$HOME/$name.out" || fail "$name ran cases: $(grep '^\[       OK \]\|^\[  FAILED  \]' "$HOME/$name.out")"
  echo "$name: status $status, $(grep -c "needs a private mount namespace: $reason" "$HOME/$name.out") times the reason"
}

as_nobody() {
  local kit=$1
  [ "$(id -u)" -eq "$nobody" ] || fail "not running as nobody"
  export HOME
  HOME=$(mktemp -d)
  trap 'rm -rf -- "$HOME"' EXIT

  # The POSIX and fault cases that need a namespace: skipped one by one.
  expect_skipped posix 0 "$kit/qm47_posix_tests" --gtest_filter='Com1Test.*:MappedPortTest.*:Maps/MappedPortOpenTest.*:Entries/BrokenMapTest.*:Folders/UnusableLockFolderTest.*/ReadOnly*'
  grep -q '^\[  SKIPPED \] [1-9][0-9]* tests, listed below' "$HOME/posix.out" || fail "posix: no skipped cases listed"
  expect_skipped faults 0 "$kit/qm47_fault_tests"
  grep -q '^\[  SKIPPED \] [1-9][0-9]* tests, listed below' "$HOME/faults.out" || fail "faults: no skipped cases listed"
  # The end-to-end programs skip as a whole, with the status ctest counts as skipped.
  expect_skipped e2e 77 "$kit/qm47_e2e_tests" --gtest_filter='Port.*'

  local status=0
  "$kit/qm47-private-port" --check 2>"$HOME/check.err" || status=$?
  [ "$status" -eq 1 ] || fail "qm47-private-port --check ended with $status"
  grep -qF "$reason" "$HOME/check.err" || fail "qm47-private-port --check said: $(cat "$HOME/check.err")"
  echo "qm47-private-port --check: $(cat "$HOME/check.err")"
  echo "all passed"
}

in_namespace() {
  local kit=$1
  until [ -n "$(cat /proc/self/uid_map)" ]; do sleep 0.05; done
  # Opened write-only and not truncated: the shell's > (O_TRUNC) is refused.
  echo 0 | dd of=/proc/sys/user/max_user_namespaces conv=notrunc status=none
  [ "$(cat /proc/sys/user/max_user_namespaces)" = 0 ] || fail "the namespace limit did not take"
  exec setpriv --reuid="$nobody" --regid="$nobody" --clear-groups -- "$self" --as-nobody "$kit"
}

case "${1:-}" in
  --in-namespace) in_namespace "$2" ;;
  --as-nobody) as_nobody "$2"; exit 0 ;;
esac

[ $# -eq 4 ] || { echo "usage: no_user_namespaces_test.sh POSIX_TESTS FAULT_TESTS E2E_TESTS PRIVATE_PORT" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then echo "no_user_namespaces_test: needs root to set the namespace limit and become nobody; skipped"; exit 77; fi

kit=$(mktemp -d /tmp/qm47-no-userns-test.XXXXXX)
namespace=
cleanup() {
  if [ -n "$namespace" ]; then
    kill -KILL "$namespace" 2>/dev/null || true
    wait "$namespace" 2>/dev/null || true
  fi
  rm -rf -- "$kit"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
if findmnt --noheadings --output OPTIONS --target "$kit" | grep -qw noexec; then
  echo "no_user_namespaces_test: /tmp is mounted noexec, so nobody cannot run the copied programs there; skipped"
  exit 77
fi
chmod 0755 "$kit"
cp "$1" "$2" "$3" "$4" "$self" "$kit/"
chmod -R a+rX,go-w "$kit"
self=$kit/$(basename "$self")

unshare --user -- "$self" --in-namespace "$kit" &
namespace=$!
in_its_own_namespace() { [ "$(readlink "/proc/$namespace/ns/user")" != "$(readlink /proc/self/ns/user)" ]; }
until in_its_own_namespace; do
  kill -0 "$namespace" 2>/dev/null || fail "the namespace did not come up"
  sleep 0.05
done
echo "0 0 65536" >"/proc/$namespace/uid_map"
echo "0 0 65536" >"/proc/$namespace/gid_map"
status=0
wait "$namespace" || status=$?
namespace=
exit "$status"
