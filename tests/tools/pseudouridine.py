#!/usr/bin/python3
"""Builds the pseudouridine.pdb of tests/data/e2e/modified-pseudouridine (and
of its -compat twin): a uracil-adenine pair of
tests/data/rna/rna-protein.pdb (U131 with A192 of chain R) with the uracil
made pseudouridine (PSU, declared by MODRES): its ring is uracil's turned over
about N3-C6, so the same coordinates take the names a pseudouridine gives
them (uracil's N1, bonded to C1', becomes C5; C2 and O2 become C4 and O4; C4
and O4 become C2 and O2; C5 becomes N1). Beside it, two small pieces of
protein: ALA 9 - GLY 10 of chain P, the glycine's N 2.95 A from the
pseudouridine's O4 with its N-H pointing at it, and ASP 20's OD1 2.9 A from
its N1, outwards in the plane of the base.

    cd tests/tools && for c in modified-pseudouridine modified-pseudouridine-compat; do
        ./pseudouridine.py > ../data/e2e/$c/pseudouridine.pdb; done
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "data", "rna", "rna-protein.pdb")
PSEUDOURIDINE, PARTNER = 131, 192
# Uracil's names to those of pseudouridine at the same place.
TURNED = {" N1 ": " C5 ", " C2 ": " C4 ", " O2 ": " O4 ", " C4 ": " C2 ", " O4 ": " O2 ", " C5 ": " N1 "}


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def add(a, b, scale=1.0):
    return [x + scale * y for x, y in zip(a, b)]


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def cross(u, v):
    return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]


def xyz(line):
    return [float(line[30 + 8 * a:38 + 8 * a]) for a in range(3)]


def atom(serial, name, residue, chain, number, at):
    return "ATOM  %5d %-4s %3s %s%4d    %8.3f%8.3f%8.3f  1.00 20.00           %s" % (
        serial, name, residue, chain, number, at[0], at[1], at[2], name.strip()[0])


def main():
    lines = [l.rstrip("\n") for l in open(SOURCE) if l.startswith(("ATOM", "HETATM"))]
    base = [l for l in lines if l[21] == "R" and int(l[22:26]) == PSEUDOURIDINE]
    partner = [l for l in lines if l[21] == "R" and int(l[22:26]) == PARTNER]
    out = ["REMARK   1 U131 AND A192 OF 1GID, THE URACIL MADE PSEUDOURIDINE BY ITS NAMES; A GLYCINE N-H",
           "REMARK   1 TO ITS O4 (MINOR-GROOVE SIDE), AN ASPARTATE OD1 AT ITS N1 (MAJOR GROOVE)",
           "MODRES FIXT PSU R  %3d    U  PSEUDOURIDINE" % PSEUDOURIDINE]
    named = {}
    for l in base:
        name = TURNED.get(l[12:16], l[12:16])
        named[name.strip()] = xyz(l)
        out.append("HETATM" + l[6:12] + name + l[16:17] + "PSU" + l[20:])
    out += partner
    plane = unit(cross(sub(named["C2"], named["N3"]), sub(named["C4"], named["N3"])))
    # The glycine: its N outwards from C4-O4, the N-H along it, C before and
    # CA after it in a plane through that line.
    out_o4 = unit(sub(named["O4"], named["C4"]))
    n = add(named["O4"], out_o4, 2.95)
    side = unit(cross(out_o4, plane))
    c_prev = add(add(n, out_o4, 1.33 * math.cos(math.radians(61))), side, 1.33 * math.sin(math.radians(61)))
    ca = add(add(n, out_o4, 1.46 * math.cos(math.radians(59))), side, -1.46 * math.sin(math.radians(59)))
    c = add(ca, unit(add(out_o4, plane)), 1.52)
    o = add(c, unit(sub(c, ca)), 1.23)
    ca_prev = add(c_prev, unit(add(out_o4, plane, -1.0)), 1.52)
    o_prev = add(c_prev, side, 1.23)
    protein = [("CA", "ALA", 9, ca_prev), ("C", "ALA", 9, c_prev), ("O", "ALA", 9, o_prev),
               ("N", "GLY", 10, n), ("CA", "GLY", 10, ca), ("C", "GLY", 10, c), ("O", "GLY", 10, o)]
    # The aspartate: OD1 outwards from N1, bisecting C2-N1-C6, CG beyond it.
    out_n1 = unit(add(unit(sub(named["N1"], named["C2"])), unit(sub(named["N1"], named["C6"]))))
    od1 = add(named["N1"], out_n1, 2.9)
    cg = add(od1, unit(add(out_n1, plane, 0.5)), 1.25)
    od2 = add(cg, unit(add(out_n1, plane, -1.0)), 1.25)
    cb = add(cg, unit(add(out_n1, plane, 1.5)), 1.52)
    protein += [("CB", "ASP", 20, cb), ("CG", "ASP", 20, cg), ("OD1", "ASP", 20, od1), ("OD2", "ASP", 20, od2)]
    for k, (name, residue, number, at) in enumerate(protein):
        out.append(atom(9001 + k, " %-3s" % name, residue, "P", number, at))
    out.append("END")
    print("\n".join(out))


if __name__ == "__main__":
    main()
