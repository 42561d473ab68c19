#!/usr/bin/env python3
"""Writes COPIES copies of a PDB structure's ATOM records, each moved to its
own place on a grid 150 A apart, one after the other: a structure of any size
from a real one, for the outputs that must hold past 99,999 atoms. With
--models, the copies are the models of an ensemble instead, each in a MODEL
block, the protein of each moved by a few tenths of an angstrom.

    many_copies.py INPUT COPIES [--models] > OUTPUT
"""
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    models = sys.argv[3:] == ["--models"]
    with open(sys.argv[1], encoding="latin-1") as f:
        atoms = [l.rstrip("\n") for l in f if l.startswith("ATOM  ")]
    out = sys.stdout
    for k in range(int(sys.argv[2])):
        shift = (150.0 * (k % 4), 150.0 * (k // 4 % 4), 150.0 * (k // 16))
        if models:
            out.write("MODEL     %4d\n" % (k + 1))
        for line in atoms:
            protein = line[17:20] not in (" DA", " DT", " DG", " DC", "  A", "  T", "  G", "  C", "  U")
            move = (0.3 * k, -0.2 * k, 0.0) if models and protein else (0.0, 0.0, 0.0) if models else shift
            xyz = [float(line[30 + 8 * a:38 + 8 * a]) + move[a] for a in range(3)]
            out.write("%s%8.3f%8.3f%8.3f%s\n" % (line[:30], xyz[0], xyz[1], xyz[2], line[54:]))
        if models:
            out.write("ENDMDL\n")
    out.write("END\n")


if __name__ == "__main__":
    main()
