"""What the builds' compile databases say of the project's files, for
scripts/analyze. FILES are named from the top of the checkout, TOP, as
git ls-files gives them; a database names each file by its full path.

  compile_commands.py built-by TOP TREE FILE...
      those of FILES that TREE's compile commands build, one a line
  compile_commands.py by-tree TOP NAME=TREE... -- FILE...
      FILES grouped by the first TREE that builds each: a line "NAME:FILE ..."
      for each tree in the order given, then "outside:" with the rest
  compile_commands.py subset TOP DATABASE OUT FILE...
      writes to OUT the first entry of DATABASE for each of FILES
"""
import json
import os
import sys


def built_by(tree):
    """The full paths of the files that TREE's compile commands build."""
    with open(os.path.join(tree, "compile_commands.json"), encoding="utf-8") as database:
        return {entry["file"] for entry in json.load(database)}


def by_tree(top, trees, files):
    """NAME -> those of FILES that the first tree to build them is; "outside" -> the rest."""
    built = {name: built_by(tree) for name, tree in trees}
    groups = {name: [] for name, _ in trees}
    groups["outside"] = []
    for f in files:
        groups[next((name for name, _ in trees if os.path.join(top, f) in built[name]), "outside")].append(f)
    return groups


def subset(top, database, out, files):
    wanted = {os.path.join(top, f) for f in files}
    entries, seen = [], set()
    with open(database, encoding="utf-8") as source:
        for entry in json.load(source):
            if entry["file"] in wanted and entry["file"] not in seen:
                seen.add(entry["file"])
                entries.append(entry)
    with open(out, "w", encoding="utf-8") as target:
        json.dump(entries, target)


def main(command, top, *arguments):
    if command == "built-by":
        tree, *files = arguments
        print("\n".join(by_tree(top, [("tree", tree)], files)["tree"]))
    elif command == "by-tree":
        split = arguments.index("--")
        trees = [tuple(pair.split("=", 1)) for pair in arguments[:split]]
        for name, found in by_tree(top, trees, arguments[split + 1:]).items():
            print(name + ":" + " ".join(found))
    elif command == "subset":
        database, out, *files = arguments
        subset(top, database, out, files)
    else:
        sys.exit(f"compile_commands.py: no command {command}")


if __name__ == "__main__":
    main(*sys.argv[1:])
