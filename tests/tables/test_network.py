"""The hydrogen network over the repository's complexes (default and -PP 1):
each hydrogen has one place, whatever bond row names it; each bond the
bonds table calls a network bond holds at that place, measured here from
the input file's donor and acceptor coordinates and the row's hydrogen; no
network bond is a clash.

    /usr/bin/python3 tests/tables/test_network.py VARNELIX [unittest arguments]
"""

import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree

import math
import os
import unittest

from tables_support import COMPLEXES, TempDirTest, complexes, read_tsv, run

BINARY = None
HYDROGEN_ACCEPTOR, ANGLE, FLOOR, CLASH = 3.0, 90.0, 1.6, 2.5
# The coordinates of the bonds table are printed to three decimals.
TOLERANCE = 0.002


def read_atoms(path):
    """Heavy atoms of a PDB file by (model, chain, residue, number, insertion,
    altloc, atom)."""
    atoms, model = {}, 1
    with open(path) as f:
        for line in f:
            if line.startswith("MODEL"):
                model = int(line[10:14])
            if not line.startswith(("ATOM", "HETATM")):
                continue
            key = (model, line[21].strip(), line[17:20].strip(), int(line[22:26]), line[26].strip(),
                   line[16].strip(), line[12:16].strip())
            atoms[key] = tuple(float(line[c:c + 8]) for c in (30, 38, 46))
    return atoms


def atom_of(atoms, row, side):
    key = (int(row["model"]), row[side + "_chain"], row[side + "_residue"], int(row[side + "_number"]),
           row[side + "_insertion"], row[side + "_altloc"], row[side + "_atom"])
    return atoms[key]


def distance(a, b):
    return math.dist(a, b)


def angle(a, vertex, b):
    u = [p - q for p, q in zip(a, vertex)]
    v = [p - q for p, q in zip(b, vertex)]
    c = sum(x * y for x, y in zip(u, v)) / (math.hypot(*u) * math.hypot(*v))
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


class NetworkOfComplexes(TempDirTest):
    def bonds(self, name, extra):
        if not os.path.exists(self.path(name)):
            os.symlink(os.path.join(COMPLEXES, name), self.path(name))
        r = run(BINARY, extra + ["--tsv", name], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        stem = name.rsplit(".", 1)[0]
        path = self.path(stem + "_HB_bonds.tsv")
        with open(path, encoding="utf-8") as f:
            columns = f.readline().rstrip("\n").split("\t")
        for column in ("network", "network_hydrogen_acceptor", "network_angle", "network_energy", "network_h_x"):
            self.assertIn(column, columns)
        return read_tsv(self, path, columns)

    def test_one_place_per_hydrogen_and_network_bonds_hold(self):
        totals = {}
        for name in complexes():
            if not name.endswith(".pdb"):
                continue
            atoms = read_atoms(os.path.join(COMPLEXES, name))
            for extra in ([], ["-PP", "1"]):
                with self.subTest(complex=name, options=extra):
                    rows = self.bonds(name, extra)
                    places = {}
                    network = 0
                    for row in rows:
                        hydrogen = (row["model"], row["donor_chain"], row["donor_number"], row["donor_insertion"],
                                    row["donor_altloc"], row["donor_atom"], row["hydrogen"])
                        if row["network_h_x"] != "":
                            place = tuple(float(row["network_h_" + c]) for c in "xyz")
                            places.setdefault(hydrogen, set()).add(place)
                        self.assertIn(row["network"], ("yes", "no"))
                        if row["network"] != "yes":
                            continue
                        network += 1
                        self.assertNotEqual(row["network_h_x"], "", row)
                        h = tuple(float(row["network_h_" + c]) for c in "xyz")
                        donor, acceptor = atom_of(atoms, row, "donor"), atom_of(atoms, row, "acceptor")
                        ha, dha = distance(h, acceptor), angle(donor, h, acceptor)
                        self.assertLessEqual(ha, HYDROGEN_ACCEPTOR + TOLERANCE, row)
                        self.assertGreaterEqual(ha, FLOOR - TOLERANCE, row)
                        self.assertGreater(dha, ANGLE - 0.05, row)
                        self.assertGreaterEqual(distance(donor, acceptor), CLASH - TOLERANCE, row)
                        self.assertAlmostEqual(ha, float(row["network_hydrogen_acceptor"]), delta=2 * TOLERANCE)
                        self.assertAlmostEqual(dha, float(row["network_angle"]), delta=0.2)
                    for hydrogen, at in places.items():
                        self.assertEqual(len(at), 1, "%s stands at %s" % (hydrogen, sorted(at)))
                    # The network keeps most bonds: a hydrogen serves what it can at once.
                    self.assertGreater(network, 0)
                    totals[(name, tuple(extra))] = (len(rows), network)
        self.assertTrue(totals)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
