#!/usr/bin/env python3
"""The private desktop's pidfd calls link against any glibc 2.36.

Debian 12's first glibc 2.36 (2.36-9+deb12u14 and before) ships a
<sys/pidfd.h> without C++ guards; its later updates add them. Each source of
the tree that makes a pidfd call is compiled again, with its own command from
compile_commands.json, against a copy of this machine's header from which the
guards are taken out, and must still ask the linker for the C functions. A
first check shows that the copy brings the fault back: a plain C++ include of
it asks for C++ functions, which no library defines.

    old_pidfd_header_test.py COMPILE_COMMANDS WORK_FOLDER
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

database, work_parent = sys.argv[1:]
failures = []


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


def pidfd_symbols(object_file):
    """The pidfd calls an object asks the linker for, demangled where they are C++ names."""
    undefined = run(["nm", "--undefined-only", "--format=just-symbols", object_file])
    if undefined.returncode != 0:
        sys.exit(f"nm failed on {object_file}: {undefined.stderr}")
    return [name for name in undefined.stdout.split() if "pidfd_" in name]


def is_c_name(symbol):
    return re.fullmatch(r"pidfd_[a-z_]+", symbol) is not None


entries = json.load(open(database))
compiler = shlex.split(entries[0]["command"])[0]

with tempfile.TemporaryDirectory(dir=work_parent) as work:
    # This machine's header, found the way the compiler finds it.
    found = subprocess.run([compiler, "-x", "c++", "-M", "-"], input="#include <sys/pidfd.h>\n",
                           capture_output=True, text=True)
    headers = [path for path in found.stdout.replace("\\\n", " ").split() if path.endswith("/sys/pidfd.h")]
    if found.returncode != 0 or not headers:
        sys.exit(f"cannot find <sys/pidfd.h>: {found.stderr}")
    text = open(headers[0]).read()
    unguarded = re.sub(r"^__(BEGIN|END)_DECLS\n", "", text, flags=re.MULTILINE)
    old_includes = os.path.join(work, "include")
    os.makedirs(os.path.join(old_includes, "sys"))
    with open(os.path.join(old_includes, "sys", "pidfd.h"), "w") as copy:
        copy.write(unguarded)

    # The copy is the old header: a plain include of it gives C++ names.
    probe = os.path.join(work, "probe.cpp")
    with open(probe, "w") as source:
        source.write("#include <sys/pidfd.h>\nint probe(int pid) { return pidfd_open(pid, 0); }\n")
    probe_object = os.path.join(work, "probe.o")
    built = run([compiler, "-isystem", old_includes, "-c", probe, "-o", probe_object])
    if built.returncode != 0:
        sys.exit(f"the probe did not compile: {built.stderr}")
    if any(is_c_name(symbol) for symbol in pidfd_symbols(probe_object)):
        sys.exit(f"the copy of {headers[0]} without its guards still gives C names: the check would show nothing")

    # Each of the tree's sources that makes a pidfd call, against the copy.
    checked = 0
    for entry in entries:
        if not re.search(r"\bpidfd_[a-z_]+\s*\(", open(entry["file"], errors="replace").read()):
            continue
        command = shlex.split(entry["command"])
        output = command.index("-o")
        object_file = os.path.join(work, f"{checked}.o")
        command[output + 1] = object_file
        command[1:1] = ["-isystem", old_includes]
        built = run(command, cwd=entry["directory"])
        checked += 1
        if built.returncode != 0:
            failures.append(f"{entry['file']} does not compile against the unguarded header:\n{built.stderr}")
            continue
        symbols = pidfd_symbols(object_file)
        cxx_names = [symbol for symbol in symbols if not is_c_name(symbol)]
        if cxx_names or not symbols:
            failures.append(f"{entry['file']} asks the linker for {symbols or 'no pidfd call at all'}, "
                            f"not glibc's C functions")
    if checked == 0:
        sys.exit("no source of the tree makes a pidfd call: nothing was checked")

for failure in failures:
    print(failure)
print(f"{checked} source(s) checked against {headers[0]} without its C++ guards: "
      + ("ok" if not failures else f"{len(failures)} failed"))
sys.exit(1 if failures else 0)
