"""The strength of each bond and the clashes, against the input's own
coordinates: every energy of the records and bonds tables is DREIDING's
hydrogen-bond term evaluated here from the donor, hydrogen and acceptor of
its row, and the clashes of each complex are those an enumeration of every
atom pair finds. Neither reads the program's numbers but the hydrogen's
place.

    /usr/bin/python3 tests/tables/test_strengths.py VARNELIX [unittest arguments]
"""

import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree

import itertools
import math
import os
import unittest

from tables_support import (CLASH_COLUMNS, COLUMNS, COMPLEXES, TempDirTest, check_tables_agree, complexes,
                            read_json, read_tsv, run)

BINARY = None

# DREIDING (Mayo, Olafson & Goddard 1990): D = 9.5 kcal/mol, R0 = 2.75 A,
# R the donor-acceptor distance, theta the donor-hydrogen-acceptor angle.
WELL_DEPTH, WELL_DISTANCE = 9.5, 2.75


def dreiding(r, theta_degrees):
    if theta_degrees <= 90:
        return 0.0
    x = WELL_DISTANCE / r
    return WELL_DEPTH * (5 * x ** 12 - 6 * x ** 10) * math.cos(math.radians(theta_degrees)) ** 4


def angle(a, b, c):
    """At b, in degrees."""
    u = [p - q for p, q in zip(a, b)]
    v = [p - q for p, q in zip(c, b)]
    cos = sum(p * q for p, q in zip(u, v)) / (math.hypot(*u) * math.hypot(*v))
    return math.degrees(math.acos(max(-1.0, min(1.0, cos))))


NUCLEOTIDES = {"A", "C", "G", "U", "T", "DA", "DC", "DG", "DT", "DU", "I", "DI"}
AMINO_ACIDS = set("ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL".split())

# Which heavy atoms donate and accept, as a chemist lists them.
PROTEIN_DONORS = {"ARG": {"NE", "NH1", "NH2"}, "ASN": {"ND2"}, "GLN": {"NE2"}, "HIS": {"ND1", "NE2"}, "LYS": {"NZ"},
                  "SER": {"OG"}, "THR": {"OG1"}, "TYR": {"OH"}, "TRP": {"NE1"}, "CYS": {"SG"}}
PROTEIN_ACCEPTORS = {"ASP": {"OD1", "OD2"}, "GLU": {"OE1", "OE2"}, "ASN": {"OD1"}, "GLN": {"OE1"},
                     "HIS": {"ND1", "NE2"}, "SER": {"OG"}, "THR": {"OG1"}, "TYR": {"OH"}, "MET": {"SD"},
                     "CYS": {"SG"}}
BASE_DONORS = {"A": {"N6"}, "C": {"N4"}, "G": {"N1", "N2"}, "T": {"N3"}, "U": {"N3"}, "I": {"N1"}}
BASE_ACCEPTORS = {"A": {"N1", "N3", "N7"}, "G": {"N3", "N7", "O6"}, "C": {"N3", "O2"}, "T": {"O2", "O4"},
                  "U": {"O2", "O4"}, "I": {"N3", "N7", "O6"}}
BACKBONE_ACCEPTORS = {"OP1", "OP2", "O1P", "O2P", "O5'", "O3'", "O4'", "O2'"}


def donates(kind, residue, atom):
    if kind == "protein":
        return (atom == "N" and residue != "PRO") or atom in PROTEIN_DONORS.get(residue, ())
    return atom in BASE_DONORS.get(residue[-1], ()) or atom == "O2'"


def accepts(kind, residue, atom):
    if kind == "protein":
        return atom in ("O", "OXT") or atom in PROTEIN_ACCEPTORS.get(residue, ())
    return atom in BACKBONE_ACCEPTORS or atom in BASE_ACCEPTORS.get(residue[-1], ())


def read_atoms(path):
    """The protein and nucleic-acid heavy atoms of a PDB file: (model, chain,
    residue, number, insertion, altloc, atom, kind, xyz)."""
    atoms, model = [], 1
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("MODEL"):
                model = int(line[10:14])
            if not line.startswith(("ATOM", "HETATM")) or line[76:78].strip() == "H":
                continue
            residue = line[17:20].strip()
            kind = "protein" if residue in AMINO_ACIDS else "nucleic" if residue in NUCLEOTIDES else None
            if kind:
                atoms.append((str(model), line[21].strip(), residue, line[22:26].strip(), line[26].strip(),
                              line[16].strip(), line[12:16].strip(), kind,
                              tuple(float(line[30 + 8 * a:38 + 8 * a]) for a in range(3))))
    return atoms


def key(row, side):
    return (row["model"],) + tuple(row[side + "_" + c] for c in ("chain", "residue", "number", "insertion", "altloc",
                                                                    "atom"))


class Energies(TempDirTest):
    def test_every_energy_is_the_dreiding_term_of_its_rows_atoms(self):
        # The donor and acceptor from the input, the hydrogen from the row
        # (h_x, h_y, h_z). A planar row has no position: its hydrogen lies
        # at the donor's bond length (that of a placed hydrogen of the same
        # name on the same donor) and the row's hydrogen-acceptor distance,
        # which fix its angle to within what their printed digits allow.
        worst = 0.0
        for flags in ([], ["-PP", "1"]):
            for name in complexes():
                if not name.endswith(".pdb"):
                    continue
                with self.subTest(complex=name, flags=flags):
                    out = self.path("out" + "".join(flags), name)
                    r = run(BINARY, flags + ["--tsv", "--json", "--out-dir", out, os.path.join(COMPLEXES, name)],
                            self.tmp)
                    self.assertEqual(r.status, 0, r.stderr)
                    rows, _ = check_tables_agree(self, out, name.split(".")[0])
                    xyz = {a[:7]: a[8] for a in read_atoms(os.path.join(COMPLEXES, name))}
                    bond_length = {}
                    for row in rows:
                        if row["h_x"]:
                            h = tuple(float(row[c]) for c in ("h_x", "h_y", "h_z"))
                            bond_length[key(row, "donor") + (row["hydrogen"],)] = math.dist(xyz[key(row, "donor")], h)
                    by_triangle = 0
                    for row in rows:
                        donor, acceptor = xyz[key(row, "donor")], xyz[key(row, "acceptor")]
                        r_da = math.dist(donor, acceptor)
                        energy = float(row["energy"])
                        if row["h_x"]:
                            h = tuple(float(row[c]) for c in ("h_x", "h_y", "h_z"))
                            expected = dreiding(r_da, angle(donor, h, acceptor))
                            worst = max(worst, abs(energy - expected))
                            # The hydrogen anywhere its printed digits allow.
                            corners = [dreiding(r_da, angle(donor, tuple(v + 0.0005 * s for v, s in zip(h, signs)),
                                                            acceptor))
                                       for signs in itertools.product((-1, 1), repeat=3)]
                            self.assertTrue(min(corners) - 0.0006 <= energy <= max(corners) + 0.0006,
                                            (expected, row))
                            continue
                        dh = bond_length.get(key(row, "donor") + (row["hydrogen"],))
                        if dh is None:
                            continue
                        ha = float(row["hydrogen_acceptor"])

                        def at(dh, ha):
                            cos = (dh * dh + ha * ha - r_da * r_da) / (2 * dh * ha)
                            return dreiding(r_da, math.degrees(math.acos(max(-1.0, min(1.0, cos)))))
                        # A hydrogen's coordinates within 0.0005 each, the
                        # distance within 0.0005.
                        corners = [at(dh + a, ha + b) for a in (-0.0009, 0.0009) for b in (-0.0005, 0.0005)]
                        self.assertTrue(min(corners) - 0.0006 <= energy <= max(corners) + 0.0006, (corners, row))
                        by_triangle += 1
                    self.assertTrue(by_triangle > 0 or not any(r["section"].startswith("planar") for r in rows))
        # Mostly within the printed digit: the rounding of the hydrogen's
        # place moves a short bond's energy by a few hundredths at most.
        self.assertLess(worst, 0.05)

    def test_older_versions_write_no_energy(self):
        name = os.path.join(COMPLEXES, "3CRO.pdb")
        r = run(BINARY, ["--compat", "1.2", "--tsv", "--json", "--out-dir", "out", name], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        check_tables_agree(self, self.path("out"), "3CRO", network=False)
        self.assertNotIn("clashes", read_json(self.path("out", "3CRO_HB.json")))
        self.assertFalse(os.path.exists(self.path("out", "3CRO_HB_clashes.tsv")))


def enumerated_clashes(atoms, protein_chains):
    """Every pair, tried one against another."""
    found = {}
    protein = [a for a in atoms if a[7] == "protein"]
    nucleic = [a for a in atoms if a[7] == "nucleic"]
    for n, p in enumerate(protein):
        others = nucleic + ([q for q in protein[n + 1:] if q[1] != p[1]] if protein_chains else [])
        for q in others:
            if p[0] != q[0] or (p[5] and q[5] and p[5] != q[5]):
                continue
            d = math.dist(p[8], q[8])
            da = (donates(p[7], p[2], p[6]) and accepts(q[7], q[2], q[6])) or \
                 (accepts(p[7], p[2], p[6]) and donates(q[7], q[2], q[6]))
            if d < 2.5 and da:
                found[(p[:7], q[:7])] = (d, "donor-acceptor")
            elif d < 2.2 and q[7] == "nucleic":
                found[(p[:7], q[:7])] = (d, "heavy-atoms")
    return found


class Clashes(TempDirTest):
    def clashes_of(self, path, flags, stem):
        r = run(BINARY, flags + ["--tsv", "--json", "--out-dir", "out", path], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        rows = read_tsv(self, self.path("out", stem + "_HB_clashes.tsv"), CLASH_COLUMNS)
        doc = read_json(self.path("out", stem + "_HB.json"))
        self.assertEqual([[c[k] for k in CLASH_COLUMNS if k not in ("distance",)] for c in doc["clashes"]],
                         [[int(v) if k in ("model", "a_number", "b_number") else v for k, v in row.items()
                           if k != "distance"] for row in rows])
        got = {(key(row, "a"), key(row, "b")): (float(row["distance"]), row["kind"]) for row in rows}
        self.assertEqual(len(got), len(rows), "each pair once")
        return got, r.stderr.decode()

    def test_the_clashes_of_each_complex_are_those_of_every_pair(self):
        totals = {}
        for flags in ([], ["-PP", "1"]):
            for name in complexes():
                if not name.endswith(".pdb"):
                    continue
                with self.subTest(complex=name, flags=flags):
                    path = os.path.join(COMPLEXES, name)
                    got, stderr = self.clashes_of(path, flags, name.split(".")[0])
                    expected = enumerated_clashes(read_atoms(path), bool(flags))
                    # A pair within the rounding of the float distance of a
                    # limit may fall either way.
                    edge = {k for k, (d, _) in list(expected.items()) + list(got.items())
                            if min(abs(d - 2.5), abs(d - 2.2)) < 1e-4}
                    self.assertEqual({k: v[1] for k, v in got.items() if k not in edge},
                                     {k: v[1] for k, v in expected.items() if k not in edge})
                    for k, (d, _) in got.items():
                        self.assertAlmostEqual(d, expected.get(k, (d,))[0], delta=0.0006)
                    self.assertEqual(("%d clash" % len(got)) in stderr, bool(got))
                    totals[tuple(flags)] = totals.get(tuple(flags), 0) + len(got)
        # Some pairs of the archive's structures are too close.
        self.assertGreater(totals[()], 0)
        self.assertGreater(totals[("-PP", "1")], totals[()])

    def test_a_planted_clash_and_the_pairs_that_are_none(self):
        def atom(serial, name, residue, chain, number, xyz, alt=" "):
            return "ATOM  %5d %-4s%s%3s %s%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n" % (
                serial, name if len(name) == 4 else " " + name, alt, residue, chain, number, *xyz, name[0])
        # The nucleic acid at x = 0; each protein atom placed from it.
        lines = [atom(1, "N7", "DA", "B", 1, (0, 0, 0)), atom(2, "C8", "DA", "B", 1, (0, 10, 0)),
                 atom(3, "OP1", "DA", "B", 1, (0, 20, 0), "A"), atom(4, "C5'", "DA", "B", 1, (0, 30, 0)),
                 atom(5, "NZ", "LYS", "A", 1, (2.4, 0, 0)),             # donor-acceptor at 2.4
                 atom(6, "CD", "LYS", "A", 2, (2.1, 10, 0)),            # heavy atoms at 2.1
                 atom(7, "NZ", "LYS", "A", 3, (2.0, 20, 0), "B"),       # another location: none
                 atom(8, "CE", "LYS", "A", 4, (2.3, 30, 0)),            # 2.3, not a donor-acceptor pair: none
                 atom(9, "NZ", "LYS", "A", 5, (0, 0, 2.6))]             # 2.6: none
        with open(self.path("planted.pdb"), "w") as f:
            f.write("".join(lines) + "END\n")
        got, stderr = self.clashes_of("planted.pdb", [], "planted")
        self.assertEqual(got, {
            (("1", "A", "LYS", "1", "", "", "NZ"), ("1", "B", "DA", "1", "", "", "N7")): (2.4, "donor-acceptor"),
            (("1", "A", "LYS", "2", "", "", "CD"), ("1", "B", "DA", "1", "", "", "C8")): (2.1, "heavy-atoms")})
        self.assertIn("2 clashes (atoms too close to be bonded): 1 donor-acceptor under 2.5 A, 1 heavy-atom under "
                      "2.2 A", stderr)


if __name__ == "__main__":
    from tables_support import binary_from_argv
    BINARY = binary_from_argv()
    unittest.main()
