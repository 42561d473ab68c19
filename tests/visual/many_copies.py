#!/usr/bin/env python3
"""Writes COPIES copies of a PDB structure's ATOM records, each moved to its
own place on a grid 150 A apart, one after the other: a structure of any size
from a real one, for the outputs that must hold past 99,999 atoms.

    many_copies.py INPUT COPIES > OUTPUT
"""
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="latin-1") as f:
        atoms = [l.rstrip("\n") for l in f if l.startswith("ATOM  ")]
    out = sys.stdout
    for k in range(int(sys.argv[2])):
        shift = (150.0 * (k % 4), 150.0 * (k // 4 % 4), 150.0 * (k // 16))
        for line in atoms:
            xyz = [float(line[30 + 8 * a:38 + 8 * a]) + shift[a] for a in range(3)]
            out.write("%s%8.3f%8.3f%8.3f%s\n" % (line[:30], xyz[0], xyz[1], xyz[2], line[54:]))
    out.write("END\n")


if __name__ == "__main__":
    main()
