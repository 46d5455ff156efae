#!/usr/bin/python3
"""atspi_tree.py NAME: prints on stderr what AT-SPI knows of the application
named NAME, one line per object, depth first from the application itself:
"depth<TAB>role<TAB>name<TAB>state,state,...", the role as AT-SPI's number
(AtspiRole: 23 a frame, 43 a push button), which stays, where its name
changes between releases ("push button" in 2.46, "button" in 2.56), and
the states as AT-SPI names them ("enabled", "focused"). Waits up to ten
seconds for the application to show a window; exits 1 when it never does.

Run with Debian's own Python, whose packages hold pyatspi."""

import sys
import time

import pyatspi

WAIT_SECONDS = 10


def application(name):
    for candidate in pyatspi.Registry.getDesktop(0):
        if candidate is not None and candidate.name == name and candidate.childCount > 0:
            return candidate
    return None


def show(accessible, depth):
    states = sorted(state.value_nick for state in accessible.getState().getStates())
    print(f"{depth}\t{int(accessible.getRole())}\t{accessible.name}\t{','.join(states)}", file=sys.stderr)
    for child in accessible:
        show(child, depth + 1)


def main(argv):
    if len(argv) != 2:
        print("usage: atspi_tree.py NAME", file=sys.stderr)
        return 2
    deadline = time.monotonic() + WAIT_SECONDS
    found = application(argv[1])
    while found is None and time.monotonic() < deadline:
        time.sleep(0.1)
        found = application(argv[1])
    if found is None:
        return 1
    show(found, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
