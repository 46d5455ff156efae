#!/usr/bin/env python3
"""The product stands on its own: nothing under platform/ reaches into tools/
or tests/, neither by an include nor by a CMake link (docs/internals.md,
"The layers"). Names each place that does and exits 1.

  platform_stands_alone.py COMPILE_COMMANDS...

Three ways in, each looked for:
- an `#include "..."` that names tools/ or tests/, or a header found only
  there (none of that name under platform/);
- a CMakeLists.txt under platform/ that links a target made under tools/
  or tests/;
- a compile command of a file under platform/ whose include folders lie
  under tools/ or tests/ (what any link to such a target brings).
"""
import json
import os
import re
import shlex
import subprocess
import sys

OUTSIDE = ("tools/", "tests/")
top = os.getcwd()
files = subprocess.run(["git", "ls-files"], check=True, capture_output=True, text=True).stdout.split()
platform = [f for f in files if f.startswith("platform/")]
outside = [f for f in files if f.startswith(OUTSIDE)]
findings = []


def named_by(include, candidates):
    return [f for f in candidates if f == include or f.endswith("/" + include)]


for source in platform:
    if not source.endswith((".h", ".cpp", ".rc")):
        continue
    with open(source, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            match = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if not match:
                continue
            include = os.path.normpath(match.group(1))
            beside = os.path.normpath(os.path.join(os.path.dirname(source), include))
            if beside.startswith(OUTSIDE) or include.startswith(OUTSIDE) or "/tools/" in include or "/tests/" in include:
                findings.append(f"{source}:{number}: includes {match.group(1)}, outside platform/")
            elif beside not in platform and not named_by(include, platform) and named_by(include, outside):
                found = ", ".join(named_by(include, outside))
                findings.append(f"{source}:{number}: includes {match.group(1)}, found only in {found}")

outside_targets = set()
for lists in (f for f in outside if f.endswith("CMakeLists.txt")):
    with open(lists, encoding="utf-8") as text:
        outside_targets.update(re.findall(r"\b(?:add_library|add_executable|qm47_add_gtest)\(\s*([\w.-]+)", text.read()))
for lists in (f for f in platform if f.endswith("CMakeLists.txt")):
    with open(lists, encoding="utf-8") as text:
        content = text.read()
    for call in re.finditer(r"target_link_libraries\(([^)]*)\)", content):
        for target in sorted(set(call.group(1).split()[1:]) & outside_targets):
            number = content.count("\n", 0, call.start()) + 1
            findings.append(f"{lists}:{number}: links {target}, a target of tools/ or tests/")

for database in sys.argv[1:]:
    with open(database, encoding="utf-8") as text:
        entries = json.load(text)
    tree = os.path.dirname(os.path.abspath(database))
    for entry in entries:
        # Only platform/'s own targets: the tests compile some of its
        # sources into theirs (the recording class library), with their
        # folders, which is the direction allowed.
        source = os.path.relpath(entry["file"], top)
        if not os.path.relpath(entry["directory"], tree).startswith("platform"):
            continue
        words = entry.get("arguments") or shlex.split(entry["command"])
        folders = []
        for index, word in enumerate(words):
            for flag in ("-I", "-isystem", "-iquote"):
                if word == flag and index + 1 < len(words):
                    folders.append(words[index + 1])
                elif word.startswith(flag) and len(word) > len(flag):
                    folders.append(word[len(flag):])
        for folder in folders:
            folder = os.path.relpath(os.path.join(entry["directory"], folder), top)
            if folder.startswith(OUTSIDE):
                findings.append(f"{source}: compiled with {folder} on its include path ({database})")
                break

for finding in findings:
    print(finding, file=sys.stderr)
sys.exit(1 if findings else 0)
