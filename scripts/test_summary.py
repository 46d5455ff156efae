"""The closing summary of scripts/run-tests: every failed test of every
suite, every skipped test with its reason, and "N passed, N failed, N
skipped"; exits with 1 when anything failed.

  test_summary.py RESULTS SUITE...

RESULTS is the run's folder of results: outcomes.tsv (the steps that are no
test of ctest's, a line each: SUITE, NAME, passed or failed, DETAIL), and for
each suite ctest's JUnit file SUITE.xml and its output SUITE.log, with
SUITE.PART.xml and .log for each part of it that ran apart.
"""
import collections, glob, os, re, sys
import xml.etree.ElementTree as ET

results, suites = sys.argv[1], sys.argv[2:]
passed, failed, skipped = [], [], []  # (suite, name, detail)

for line in open(os.path.join(results, "outcomes.tsv"), encoding="utf-8"):
    suite, name, outcome, detail = line.rstrip("\n").split("\t")
    (passed if outcome == "passed" else failed).append((suite, name, detail))

def skip_reason(output):
    lines = [l.strip() for l in output.splitlines()]
    # GoogleTest: "file:line: Skipped", the message, then "[  SKIPPED ] Name".
    for i, l in enumerate(lines):
        if l.endswith(": Skipped"):
            message = []
            for m in lines[i + 1:]:
                if m.startswith("[  SKIPPED ]"):
                    break
                if m:
                    message.append(m)
            return " ".join(message) or "(no reason given)"
    said = [l for l in lines if l and not l.startswith("[")]
    return said[-1] if said else "(no reason given)"

def ctest_failures(log):
    """Name -> how it failed, from ctest's closing list."""
    kinds, listing = {}, False
    for line in open(log, encoding="utf-8", errors="replace"):
        if line.startswith("The following tests FAILED:"):
            listing = True
            continue
        if listing:
            m = re.match(r"\s+\d+ - (.*) \(([^()]*)\)\s*$", line)
            if not m:
                break
            kinds[m.group(1)] = m.group(2)
    return kinds

for suite in suites:
    # A suite's results: its own file, and one for each part that ran apart.
    for junit in [os.path.join(results, suite + ".xml")] + sorted(glob.glob(os.path.join(results, suite + ".*.xml"))):
        if not os.path.exists(junit):
            continue
        kinds = ctest_failures(junit[:-len(".xml")] + ".log")
        for case in ET.parse(junit).getroot().iter("testcase"):
            name, status = case.get("name"), case.get("status")
            output = case.findtext("system-out") or ""
            skip = case.find("skipped")
            if status == "run":
                passed.append((suite, name, ""))
            elif status == "disabled":
                skipped.append((suite, name, "disabled in its CMakeLists.txt"))
            elif status == "notrun" and skip is not None and skip.get("message", "").startswith("SKIP_"):
                skipped.append((suite, name, skip_reason(output)))
            else:
                # ctest counts a test that could not start (a fixture that failed,
                # a missing program) as failed, and so does this summary.
                why = kinds.get(name) or (skip.get("message") if skip is not None else "Failed")
                failed.append((suite, name, why))

width = max([len(s) for s in suites] + [1])
if failed:
    print(f"Failed ({len(failed)}):")
    for suite, name, why in failed:
        print(f"  {suite:<{width}}  {name}" + (f"  ({why})" if why else ""))
else:
    print("Failed: none")
if skipped:
    print(f"Skipped ({len(skipped)}), by reason:")
    by_reason = collections.defaultdict(list)
    for suite, name, why in skipped:
        by_reason[why].append((suite, name))
    for why, tests in by_reason.items():
        print(f"  {why}")
        for suite, name in tests:
            print(f"    {suite:<{width}}  {name}")
else:
    print("Skipped: none")
print(f"{len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped")
sys.exit(1 if failed else 0)
