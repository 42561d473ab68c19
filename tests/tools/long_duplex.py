#!/usr/bin/env python3
"""Writes one long duplex with many proteins on it, from COPIES copies of a
complex of one duplex (chains A and B, 5'->3' in the file) and its proteins:
the copies stand 150 A apart on a grid, chain A of each continues
the chain A of the last (numbered on), chain B runs the other way, and the
protein chains of each copy take chain names of their own (residue numbers
moved on by 100 when the names come round again). A stand-in for a
nucleosome (8 copies of 3CRO: 160 base pairs) or, with hundreds of copies,
for the nucleic acid of a ribosome.

    long_duplex.py INPUT COPIES > OUTPUT
"""
import sys

PROTEIN_CHAINS = "CDEFGHIJKLMNOPQRSTUVWXYZ"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="latin-1") as f:
        atoms = [l.rstrip("\n") for l in f if l.startswith("ATOM  ")]
    copies = int(sys.argv[2])
    strand_a = [l for l in atoms if l[21] == "A"]
    strand_b = [l for l in atoms if l[21] == "B"]
    protein = [l for l in atoms if l[21] not in "AB"]
    length = max(int(l[22:26]) for l in strand_a)
    protein_names = sorted(set(l[21] for l in protein))
    out = sys.stdout

    def write(line, k, chain, number):
        shift = (150.0 * (k % 8), 150.0 * (k // 8 % 8), 150.0 * (k // 64))
        xyz = [float(line[30 + 8 * a:38 + 8 * a]) + shift[a] for a in range(3)]
        out.write("%s%s%4d%s%8.3f%8.3f%8.3f%s\n" % (line[:21], chain, number, line[26:30], xyz[0], xyz[1], xyz[2],
                                                     line[54:]))

    for k in range(copies):
        for line in strand_a:
            write(line, k, "A", length * k + int(line[22:26]))
    for k in reversed(range(copies)):
        for line in strand_b:
            write(line, k, "B", length * (copies - 1 - k) + int(line[22:26]))
    per_round = len(PROTEIN_CHAINS) // len(protein_names)
    for k in range(copies):
        for line in protein:
            slot = (k % per_round) * len(protein_names) + protein_names.index(line[21])
            write(line, k, PROTEIN_CHAINS[slot], 100 * (k // per_round) + int(line[22:26]))
    out.write("END\n")


if __name__ == "__main__":
    main()
