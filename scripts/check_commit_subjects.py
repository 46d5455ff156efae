"""Holds every commit since the rule was written (docs/internals.md,
"Commits") to a subject of at most 72 characters: a first line alone in its
paragraph, since git shows the whole first paragraph as the subject, on one
line. The history before the rule stays as it is.

  check_commit_subjects.py [--base COMMIT] [REVISION]
      the commits of REVISION (default HEAD) that COMMIT (default the last
      commit before the rule) does not hold

A clone that lacks the base commit and is shallow, as CI's may be, holds
only commits made after it (main's history is a line, landed by fast-forward
alone): every commit in it is held to the rule. A whole history without it
is another history (an export, a rewrite): that is said, and nothing checked.
"""
import subprocess
import sys

RULE_BASE = "49f8eeaa174d1887640cf404576c0d1de229574d"
LIMIT = 72


def git(*arguments):
    return subprocess.run(["git", *arguments], capture_output=True, encoding="utf-8", errors="replace", check=False)


def main(arguments):
    base = RULE_BASE
    if arguments[:1] == ["--base"]:
        base, arguments = arguments[1], arguments[2:]
    revision = arguments[0] if arguments else "HEAD"

    if git("cat-file", "-e", base + "^{commit}").returncode == 0:
        commits, which = f"{base}..{revision}", f"since {base[:7]}"
    elif git("rev-parse", "--is-shallow-repository").stdout.strip() == "true":
        commits, which = revision, f"of this shallow clone, which lacks {base[:7]}"
    else:
        print(f"commit subjects: not checked, this history lacks {base[:7]}, where the rule starts")
        return 0

    log = git("log", "--format=%h %s", commits)
    if log.returncode != 0:
        print(f"commit subjects: git log {commits}: {log.stderr.strip()}", file=sys.stderr)
        return 2
    subjects = [line.split(" ", 1) for line in log.stdout.splitlines()]
    long = [(commit, subject) for commit, subject in subjects if len(subject) > LIMIT]
    print(f"commit subjects: {len(subjects)} {which}")
    for commit, subject in long:
        print(f"  {commit}: {len(subject)} characters: {subject}", file=sys.stderr)
    if long:
        print(f"commit subjects: {len(long)} longer than {LIMIT} characters (docs/internals.md, \"Commits\")",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
