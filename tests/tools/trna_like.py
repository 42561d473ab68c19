#!/usr/bin/env python3
"""Writes a protein-tRNA-like fixture: a cloverleaf of 76 nucleotides
(chain R, numbered as a tRNA) cut from an RNA domain's stems, with a
protein chain of a PDB complex beside its stems.

Each of the four stems is two runs of the domain's own nucleotides, paired
as the domain pairs them, moved as one block: acceptor 1-7/66-72, D
10-13/22-25, anticodon 27-31/39-43, T 49-53/61-65 (the stems keep the
domain's bases). Nucleotides 19 and 56 are a copy of one of the domain's
G-C pairs: a tertiary pair across the cloverleaf, as in a tRNA's elbow.
Every other nucleotide is a lone copy of one of the domain's, of yeast
tRNA-Phe's base, bonding to nothing; 54 is named 5MU and 55 PSU, declared
modified (MODRES). A copy of the protein chain stands beside each ANCHOR,
a nucleotide of a stem, its lysine's NZ 2.9 A from the anchor's O2',
outwards from that stem's centre; the copies are named CHAIN and the
letters after it.

    trna_like.py RNA.cif PROTEIN.pdb CHAIN LYSINE ANCHOR... > OUTPUT.pdb

The stems' runs are those of 1GID (see STEMS).
"""
import sys

sys.dont_write_bytecode = True
from rna_copies import atoms  # noqa: E402
from rna_with_protein import beside, protein_lines  # noqa: E402

SEQUENCE = "GCGGAUUUAGCUCAGUUGGGAGAGCGCCAGACUGAAGAUCUGGAGGUCCUGUGUUCGAUCCACAGAAUUCGCACCA"
# (first 5' nucleotide, last 3' nucleotide, pairs, the domain's 5' and 3' runs' first numbers)
STEMS = [(1, 72, 7, 143, 160), (10, 25, 4, 131, 192), (27, 43, 5, 228, 246), (49, 65, 5, 117, 204)]
TERTIARY = (19, 56, 110, 211)  # the tRNA's numbers and the domain's G-C pair
MODIFIED = {54: ("5MU", "5-METHYLURIDINE"), 55: ("PSU", "PSEUDOURIDINE")}


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    rna = atoms(sys.argv[1])
    lysine, anchors = int(sys.argv[4]), [int(a) for a in sys.argv[5:]]
    by_number = {}
    for r in rna:
        by_number.setdefault(int(r["auth_seq_id"]), []).append(r)
    # source[n]: the domain's nucleotide that nucleotide n copies, and the block it moves with
    source, block = {}, {}
    for k, (first, last, pairs, five, three) in enumerate(STEMS):
        for i in range(pairs):
            source[first + i], source[last - i] = five + i, three - i
            block[first + i] = block[last - i] = k
    source[TERTIARY[0]], source[TERTIARY[1]] = TERTIARY[2], TERTIARY[3]
    block[TERTIARY[0]] = block[TERTIARY[1]] = len(STEMS)
    letter_of = {}
    for number, rows in sorted(by_number.items()):
        letter_of.setdefault(rows[0]["auth_comp_id"], number)
    lone = 0
    for n in range(1, 77):
        if n not in source:
            source[n] = letter_of[SEQUENCE[n - 1]]
            block[n] = ("lone", lone)
            lone += 1

    def xyz(r):
        return [float(r["Cartn_x"]), float(r["Cartn_y"]), float(r["Cartn_z"])]

    # Each block's centroid goes to a place of its own: the stems and the
    # tertiary pair 60 A apart along x, the lone nucleotides 20 A apart in a
    # layer 70 A above, out of reach of one another and of the protein.
    members = {}
    for n in range(1, 77):
        members.setdefault(block[n], []).extend(xyz(r) for r in by_number[source[n]])
    shift = {}
    for key, points in members.items():
        centroid = [sum(p[k] for p in points) / len(points) for k in range(3)]
        place = [20.0 * (key[1] % 8), 20.0 * (key[1] // 8) - 50.0, 70.0] if isinstance(key, tuple) else [60.0 * key, 0.0, 0.0]
        shift[key] = [place[k] - centroid[k] for k in range(3)]
    w = sys.stdout.write
    for n, (name, text) in sorted(MODIFIED.items()):
        w("MODRES FIXT %s R %4d    U  %s\n" % (name, n, text))
    serial = 0
    o2 = {}
    for n in range(1, 77):
        residue, record = by_number[source[n]][0]["auth_comp_id"], "ATOM  "
        if n in MODIFIED:
            residue, record = MODIFIED[n][0], "HETATM"
        for r in by_number[source[n]]:
            serial += 1
            c = [v + d for v, d in zip(xyz(r), shift[block[n]])]
            name = r["auth_atom_id"]
            if n in anchors and name == "O2'":
                o2[n] = c
            w("%s%5d %-4s %3s R%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" % (
                record, serial, name if len(name) == 4 else " " + name, residue, n, c[0], c[1], c[2],
                r["type_symbol"]))
    w("TER\n")
    protein = protein_lines(sys.argv[2], sys.argv[3])
    for k, anchor in enumerate(anchors):
        chain = chr(ord(sys.argv[3]) + k)
        stem_centre = [60.0 * block[anchor], 0.0, 0.0]
        for head, moved, tail in beside(protein, lysine, o2[anchor], stem_centre):
            serial += 1
            w("ATOM  %5d%s%s%s%s%s\n" % (serial, head[:10], chain, head[11:], moved, tail))
        w("TER\n")
    w("END\n")


if __name__ == "__main__":
    main()
