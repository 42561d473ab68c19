#!/usr/bin/env python3
"""Writes COPIES copies of an RNA of one mmCIF file (its first model, heavy
atoms of ATOM rows, read by the columns its _atom_site loop names) as one
PDB file: each copy a chain of its own (A, B, ...), 120 A further along x.
A stand-in for a large RNA (19 copies of 1GID: 3,002 nucleotides) for the
map benchmark.

    rna_copies.py INPUT.cif COPIES > OUTPUT.pdb
"""
import shlex
import sys

CHAINS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def atoms(path):
    names, rows = [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("_atom_site."):
                names.append(line.split(".", 1)[1].strip())
            elif names and line.startswith(("ATOM", "HETATM")):
                rows.append(dict(zip(names, shlex.split(line))))
    first = rows[0].get("pdbx_PDB_model_num") if rows else None
    return [r for r in rows if r["group_PDB"] == "ATOM" and r.get("pdbx_PDB_model_num") == first
            and r["type_symbol"] not in ("H", "D")]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = atoms(sys.argv[1])
    serial = 0
    for copy in range(int(sys.argv[2])):
        for r in rows:
            serial += 1
            name = r["auth_atom_id"]
            field = name if len(name) == 4 else " " + name
            sys.stdout.write("ATOM  %5d %-4s %3s %s%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" % (
                serial % 100000, field, r["auth_comp_id"], CHAINS[copy % len(CHAINS)], int(r["auth_seq_id"]),
                float(r["Cartn_x"]) + 120 * copy, float(r["Cartn_y"]), float(r["Cartn_z"]), r["type_symbol"]))
    sys.stdout.write("END\n")


if __name__ == "__main__":
    main()
