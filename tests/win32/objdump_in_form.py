#!/usr/bin/env python3
"""objdump as another version of binutils prints a PE file's imports, so that
check_executable.cmake is held to every form on any one machine: runs the
real objdump ($QM47_REAL_OBJDUMP) with the arguments given, and rewrites each
row of an imported DLL's functions into the form $QM47_OBJDUMP_FORM names:

    2.40     "<vma>\\t <hint, decimal>  <name>"                (Debian 12)
    2.44     "<vma>  <none>  <hint, hex>  <name>"              (Debian 13)
    unknown  a form no binutils prints, which the check must refuse

    QM47_REAL_OBJDUMP=i686-w64-mingw32-objdump QM47_OBJDUMP_FORM=2.44 \\
        objdump_in_form.py -p QM47.exe
"""

import os
import re
import subprocess
import sys

ROWS = (
    re.compile(r"^\t(?P<vma>[0-9a-f]+)\t +(?P<hint>[0-9]+) +(?P<name>\S+)$"),
    re.compile(r"^\t(?P<vma>[0-9a-f]+) +<none> +(?P<hint>[0-9a-f]+) +(?P<name>\S+)$"),
)
HINT_BASES = (10, 16)

FORMS = {
    "2.40": lambda vma, hint, name: f"\t{vma:04x}\t {hint:4d}  {name}",
    "2.44": lambda vma, hint, name: f"\t{vma:08x}  <none>  {hint:04x}  {name}",
    "unknown": lambda vma, hint, name: f"\t{vma:08x} | {name} | hint {hint}",
}


def rewritten(line, form):
    for row, base in zip(ROWS, HINT_BASES):
        found = row.match(line)
        if found:
            return form(int(found["vma"], 16), int(found["hint"], base), found["name"])
    return line


def main():
    form = FORMS[os.environ["QM47_OBJDUMP_FORM"]]
    result = subprocess.run([os.environ["QM47_REAL_OBJDUMP"], *sys.argv[1:]],
                            stdout=subprocess.PIPE, text=True, check=False)
    in_imports = False
    for line in result.stdout.splitlines():
        if re.match(r"^\s*DLL Name: ", line):
            in_imports = True
        elif line == "":
            in_imports = False
        elif in_imports:
            line = rewritten(line, form)
        sys.stdout.write(line + "\n")
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
