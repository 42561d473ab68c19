#!/usr/bin/env python3
"""Writes a protein-RNA fixture: the RNA domain of an mmCIF file (its first
model's heavy atoms, as chain R) with one nucleotide declared modified
(MODRES, read only with --modified), and the protein chain of a PDB complex
moved so that one of its lysines' NZ stands 2.9 A from the O2' of a nucleotide of
the RNA, outwards from the RNA's centre.

    rna_with_protein.py RNA.cif PROTEIN.pdb CHAIN LYSINE NUMBER MODIFIED > OUTPUT.pdb

NUMBER is the nucleotide whose O2' the lysine bonds; MODIFIED the one
renamed 5MU (a methylated U; it must be a U).
"""
import math
import sys

sys.dont_write_bytecode = True
from rna_copies import atoms  # noqa: E402


def protein_lines(path, chain):
    with open(path, encoding="latin-1") as f:
        return [l.rstrip("\n") for l in f if l.startswith("ATOM  ") and l[21] == chain]


def beside(protein, lysine, o2, centre):
    """The protein's lines moved so that its lysine's NZ stands 2.9 A from
    the point o2, outwards from centre."""
    out = [o2[k] - centre[k] for k in range(3)]
    length = math.sqrt(sum(v * v for v in out))
    target = [o2[k] + 2.9 * out[k] / length for k in range(3)]
    nz = next(l for l in protein if l[12:16] == " NZ " and int(l[22:26]) == lysine)
    shift = [target[k] - float(nz[30 + 8 * k:38 + 8 * k]) for k in range(3)]
    return [(l[11:30], "".join("%8.3f" % (float(l[30 + 8 * k:38 + 8 * k]) + shift[k]) for k in range(3)), l[54:])
            for l in protein]


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    rna = atoms(sys.argv[1])
    chain, lysine, number, modified = sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    xyz = [(float(r["Cartn_x"]), float(r["Cartn_y"]), float(r["Cartn_z"])) for r in rna]
    centre = [sum(c[k] for c in xyz) / len(xyz) for k in range(3)]
    o2 = next(c for r, c in zip(rna, xyz) if int(r["auth_seq_id"]) == number and r["auth_atom_id"] == "O2'")
    w = sys.stdout.write
    w("MODRES FIXT 5MU R %4d    U  5-METHYLURIDINE\n" % modified)
    serial = 0
    for r, c in zip(rna, xyz):
        serial += 1
        name = r["auth_atom_id"]
        residue = r["auth_comp_id"]
        record = "ATOM  "
        if int(r["auth_seq_id"]) == modified:
            if residue != "U":
                sys.exit("residue %d is %s, not U" % (modified, residue))
            residue, record = "5MU", "HETATM"
        w("%s%5d %-4s %3s R%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" % (
            record, serial, name if len(name) == 4 else " " + name, residue, int(r["auth_seq_id"]),
            c[0], c[1], c[2], r["type_symbol"]))
    w("TER\n")
    for head, moved, tail in beside(protein_lines(sys.argv[2], chain), lysine, o2, centre):
        serial += 1
        w("ATOM  %5d%s%s%s\n" % (serial, head, moved, tail))
    w("END\n")


if __name__ == "__main__":
    main()
