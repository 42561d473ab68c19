#!/usr/bin/env python3
"""The folders of src/ include one another only downwards, in the layers that
docs/architecture.md names; python/ and fuzz/ reach the core through the
library and include nothing of the command line (src/run/).

    layers.py <source root>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)
LAYERS_LINE = re.compile(r"^Layers, lowest first: (.+)$", re.M)


def documented_layers(root):
    text = (root / "docs" / "architecture.md").read_text(encoding="utf-8")
    found = LAYERS_LINE.search(text)
    if not found:
        sys.exit("docs/architecture.md: no line 'Layers, lowest first: ...'")
    layers = [re.findall(r"`([a-z_]+)`", part) for part in found.group(1).split("|")]
    return {folder: rank for rank, names in enumerate(layers) for folder in names}


def includes(folder):
    for path in sorted(folder.rglob("*")):
        if path.suffix in (".hpp", ".cpp", ".def", ".in"):
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                yield path, target


def main():
    root = pathlib.Path(sys.argv[1])
    rank = documented_layers(root)
    src = root / "src"
    problems = []
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for name in folders:
        if name not in rank:
            problems.append(f"src/{name}/ is in no layer of docs/architecture.md")
    for name in rank:
        if name not in folders:
            problems.append(f"docs/architecture.md names a layer '{name}' that src/ lacks")
    for name in folders:
        for path, target in includes(src / name):
            if target == name or name not in rank or target not in rank:
                continue
            if rank[target] >= rank[name]:
                problems.append(f"{path.relative_to(root)}: {name}/ includes {target}/, which is not below it")
    for outside in ("python", "fuzz"):
        for path, target in includes(root / outside):
            if target == "run":
                problems.append(f"{path.relative_to(root)}: includes the command line (run/)")
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(folders)} folders in {max(rank.values()) + 1} layers, every include downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
