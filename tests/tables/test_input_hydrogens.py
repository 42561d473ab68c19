"""--hydrogens input: the records of a file that carries its hydrogens are
exactly the bonds those hydrogens make, enumerated here independently of the
program from the file's own coordinates; deuterium and the names of
simulation packages give the same bonds; each model of an ensemble bonds
through its own hydrogens.

    /usr/bin/python3 tests/tables/test_input_hydrogens.py VARNELIX [unittest arguments]
"""

import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree

import csv
import math
import os
import unittest

from tables_support import COMPLEXES, ROOT, TempDirTest, check_tables_agree, read_json, read_report, run

BINARY = None
FIXTURES = os.path.join(ROOT, "tests", "data", "input-hydrogens")

AMINO_ACIDS = {"GLY", "ALA", "VAL", "LEU", "ILE", "MET", "PRO", "PHE", "TRP", "SER", "THR", "ASN", "GLN", "TYR",
               "LYS", "CYS", "ARG", "HIS", "ASP", "GLU"}
NUCLEOTIDES = {"DA", "DC", "DG", "DT", "A", "C", "G", "U"}
# Donor atoms and whether their group turns (its records in the rotatable
# section); the backbone N of every residue but proline, when the residue
# before it is there.
PROTEIN_DONORS = {("ASN", "ND2"): False, ("GLN", "NE2"): False, ("ARG", "NE"): False, ("ARG", "NH1"): False,
                  ("ARG", "NH2"): False, ("HIS", "ND1"): False, ("HIS", "NE2"): False, ("TRP", "NE1"): False,
                  ("LYS", "NZ"): True, ("SER", "OG"): True, ("THR", "OG1"): True, ("TYR", "OH"): True,
                  ("CYS", "SG"): True}
NUCLEIC_DONORS = {("DG", "N2"), ("G", "N2"), ("DG", "N1"), ("G", "N1"), ("DT", "N3"), ("U", "N3"), ("DC", "N4"),
                  ("C", "N4"), ("DA", "N6"), ("A", "N6")}
# The atoms a donor's hydrogen torsion is measured from: the atom bonded to
# the donor and the third atom beyond it (docs/guide.md, Torsions).
TORSION_ATOMS = {("ASN", "ND2"): ("CG", "CB"), ("GLN", "NE2"): ("CD", "CG"), ("ARG", "NE"): ("CD", "CG"),
                 ("ARG", "NH1"): ("CZ", "NE"), ("ARG", "NH2"): ("CZ", "NE"), ("HIS", "ND1"): ("CG", "CB"),
                 ("HIS", "NE2"): ("CD2", "CG"), ("TRP", "NE1"): ("CD1", "CG"), ("LYS", "NZ"): ("CE", "CD"),
                 ("SER", "OG"): ("CB", "CA"), ("THR", "OG1"): ("CB", "CA"), ("TYR", "OH"): ("CZ", "CE1"),
                 ("CYS", "SG"): ("CB", "CA"), ("DG", "N2"): ("C2", "N3"), ("G", "N2"): ("C2", "N3"),
                 ("DG", "N1"): ("C2", "N3"), ("G", "N1"): ("C2", "N3"), ("DT", "N3"): ("C2", "N1"),
                 ("U", "N3"): ("C2", "N1"), ("DC", "N4"): ("C4", "N3"), ("C", "N4"): ("C4", "N3"),
                 ("DA", "N6"): ("C6", "C5"), ("A", "N6"): ("C6", "C5")}
GLYCOSIDIC = {"DA": "N9", "A": "N9", "DG": "N9", "G": "N9", "DC": "N1", "C": "N1", "DT": "N1", "U": "N1"}
HB, HA, NH, MIN_H = 3.0, 90.0, 3.5, 1.6


def read_atoms(path):
    """Every atom of the file's standard residues, per model: dicts with the
    residue, the name, whether it is a hydrogen, and the coordinates as text
    and as numbers."""
    models, model = [], None
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("MODEL"):
                model = []
                models.append(model)
            if not line.startswith("ATOM"):
                continue
            if model is None:
                model = []
                models.append(model)
            line = line.rstrip("\n").ljust(80)
            residue = line[17:21].strip()
            residue = {"DG5": "DG"}.get(residue, residue)
            name = line[12:16].strip()
            element = line[76:78].strip() or name.lstrip("0123456789")[0]
            text = tuple(line[30 + 8 * a:38 + 8 * a].strip() for a in range(3))
            model.append({"chain": line[21], "residue": residue, "number": int(line[22:26]), "insertion": line[26],
                          "name": name, "hydrogen": element in ("H", "D"), "text": text,
                          "xyz": tuple(float(v) for v in text)})
    return models


def dist(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def angle(a, b, c):
    u = [x - y for x, y in zip(a, b)]
    v = [x - y for x, y in zip(c, b)]
    cos = sum(x * y for x, y in zip(u, v)) / (dist(a, b) * dist(c, b))
    return math.degrees(math.acos(max(-1.0, min(1.0, cos))))


def torsion(a, b, c, d):
    """The dihedral angle a-b-c-d in degrees, IUPAC sign."""
    sub = lambda u, v: [x - y for x, y in zip(u, v)]
    cross = lambda u, v: [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    dot = lambda u, v: sum(x * y for x, y in zip(u, v))
    b1, b2, b3 = sub(b, a), sub(c, b), sub(d, c)
    return math.degrees(math.atan2(math.sqrt(dot(b2, b2)) * dot(b1, cross(b2, b3)), dot(cross(b1, b2), cross(b2, b3))))


def key(atom):
    return (atom["chain"], atom["residue"], str(atom["number"]), atom["name"])


def expected_bonds(atoms):
    """(donor, hydrogen, acceptor, rotatable, hydrogen text) of every file
    hydrogen of a protein or nucleic-acid donor against every atom of the
    other side that can accept, within the cut-offs; and the pairs too close
    to a cut-off to be told by another rounding."""
    heavy = [a for a in atoms if not a["hydrogen"]]
    residue = lambda a: (a["chain"], a["number"], a["insertion"], a["residue"])
    by_residue = {}
    for a in heavy:
        by_residue.setdefault(residue(a), []).append(a)
    carbonyls = {(a["chain"], a["number"]) for a in heavy if a["residue"] in AMINO_ACIDS and a["name"] == "C"}
    protein_acceptors = [a for a in heavy if a["residue"] in AMINO_ACIDS and
                         (a["name"][0] in "OS" or (a["residue"] == "HIS" and a["name"] in ("ND1", "NE2")))]
    nucleic_acceptors = [a for a in heavy if a["residue"] in NUCLEOTIDES and a["name"][0] in "NO" and
                         GLYCOSIDIC[a["residue"]] != a["name"]]
    bonds, borderline = set(), set()
    for h in atoms:
        if not h["hydrogen"]:
            continue
        near = [a for a in by_residue.get(residue(h), []) if dist(a["xyz"], h["xyz"]) <= 1.3]
        if not near:
            continue
        donor = min(near, key=lambda a: dist(a["xyz"], h["xyz"]))
        name = (donor["residue"], donor["name"])
        if donor["residue"] in AMINO_ACIDS:
            backbone = donor["name"] == "N" and donor["residue"] != "PRO" and \
                (donor["chain"], donor["number"] - 1) in carbonyls
            if name not in PROTEIN_DONORS and not backbone:
                continue
            rotatable, acceptors = PROTEIN_DONORS.get(name, False), nucleic_acceptors
        elif name in NUCLEIC_DONORS:
            rotatable, acceptors = False, protein_acceptors
        else:
            continue
        for a in acceptors:
            da, ha = dist(donor["xyz"], a["xyz"]), dist(h["xyz"], a["xyz"])
            theta = angle(donor["xyz"], h["xyz"], a["xyz"])
            record = (key(donor), h["name"], key(a), rotatable, h["text"])
            def within(d, a):  # the cut-offs, narrowed by d and a (widened when negative)
                return da <= NH - d and MIN_H + d <= ha <= HB - d and theta > HA + a
            if within(0.002, 0.01):
                bonds.add(record)
            elif within(-0.002, -0.01):
                borderline.add(record)
    return bonds, borderline


def reported(rows):
    return {((r["donor_chain"], r["donor_residue"], r["donor_number"], r["donor_atom"]), r["hydrogen"],
             (r["acceptor_chain"], r["acceptor_residue"], r["acceptor_number"], r["acceptor_atom"]),
             r["section"].startswith("rotatable"), (r["h_x"], r["h_y"], r["h_z"])) for r in rows}


class InputHydrogens(TempDirTest):
    def analyse(self, path, stem, flags=(), out=None):
        out = out or self.path("out-" + stem)
        r = run(BINARY, list(flags) + ["--hydrogens", "input", "--tsv", "--json", "--out-dir", out, path], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        rows, doc = check_tables_agree(self, out, stem, input_hydrogens=True, network="--compat" not in flags)
        self.assertEqual(doc["run"]["settings"]["hydrogens"], "input")
        return rows, doc

    def test_every_bond_of_the_files_hydrogens_and_no_other(self):
        # 1AZP carries the hydrogens of its polar groups: every donor bonds
        # through its own, at the file's coordinates to the printed digit.
        name = os.path.join(COMPLEXES, "1AZP.pdb")
        rows, doc = self.analyse(name, "1AZP")
        self.assertTrue(rows)
        self.assertEqual({r["hydrogen_source"] for r in rows}, {"input"})
        self.assertEqual(doc["structure"]["hydrogens_read"], 180)
        self.assertFalse([r for r in rows if r["section"].startswith("nonplanar")])
        bonds, borderline = expected_bonds(read_atoms(name)[0])
        self.assertEqual(reported(rows) - borderline, bonds)

    def test_each_torsion_is_that_of_the_files_hydrogen(self):
        # The torsion of every record, recomputed from the file: the third
        # atom, the bonded atom, the donor and the hydrogen at the record's
        # own coordinates. The same direction whichever turn it is written
        # in; printed to a tenth of a degree.
        name = os.path.join(COMPLEXES, "1AZP.pdb")
        rows, _ = self.analyse(name, "1AZP")
        atoms = {(a["chain"], a["residue"], str(a["number"]), a["name"]): a["xyz"]
                 for a in read_atoms(name)[0] if not a["hydrogen"]}
        donors = set()
        for r in rows:
            residue = (r["donor_chain"], r["donor_residue"], r["donor_number"])
            if r["donor_atom"] == "N":
                bonded, third = "CA", "C"
            else:
                bonded, third = TORSION_ATOMS[(r["donor_residue"], r["donor_atom"])]
            hydrogen = tuple(float(r[c]) for c in ("h_x", "h_y", "h_z"))
            want = torsion(atoms[residue + (third,)], atoms[residue + (bonded,)], atoms[residue + (r["donor_atom"],)],
                           hydrogen)
            turns = (float(r["torsion"]) - want) / 360.0
            self.assertAlmostEqual(360.0 * (turns - round(turns)), 0.0, delta=0.06, msg=(r, want))
            donors.add((r["donor_residue"], r["donor_atom"]))
        self.assertEqual(donors, {("LYS", "N"), ("TRP", "NE1"), ("ARG", "NH1"), ("DG", "N2"), ("LYS", "NZ"),
                                  ("SER", "OG")})

    def test_torsions_of_the_files_hydrogens_fit_the_reports_field(self):
        # Written from 0 to 360 as the full-turn scans write theirs, so that
        # the report's five columns hold every one (a lysine N-H measures
        # -122.1); version 1.2 wrote them signed, and --compat 1.2 still does.
        name = os.path.join(COMPLEXES, "1AZP.pdb")
        rows, _ = self.analyse(name, "1AZP")
        torsions = [float(r["torsion"]) for r in rows]
        self.assertTrue(all(0.0 <= t <= 360.0 for t in torsions), torsions)
        sections, _ = read_report(self.path("out-1AZP", "1AZP_HB.out"))
        self.assertFalse([rec for sec in sections for rec in sec if "*" in rec["torsion"]])
        old, _ = self.analyse(name, "1AZP", ["--compat", "1.2"], self.path("out-compat"))
        self.assertEqual(len(old), len(rows))
        self.assertTrue(any(float(r["torsion"]) < 0.0 for r in old))
        for now, then in zip(rows, old):
            self.assertAlmostEqual(float(now["torsion"]) - float(then["torsion"]),
                                   360.0 if float(then["torsion"]) < 0.0 else 0.0, delta=0.001, msg=(now, then))

    def test_a_histidine_whose_hydrogens_leave_its_ring_bare_is_none(self):
        # 1ZME's two His 41 with the file's hydrogen on the backbone N only:
        # the file says neither ring nitrogen carries one, so the state is
        # none, no ring nitrogen donates, and ND1 beside the guanines' O6
        # and N7 makes like-atom contacts (acceptor to acceptor). Version 1.2
        # counted such a ring HIE.
        with open(os.path.join(COMPLEXES, "1ZME.pdb"), encoding="latin-1") as f:
            lines = f.read().splitlines()
        atoms = {(l[21], l[22:26].strip(), l[12:16].strip()): [float(l[30 + 8 * a:38 + 8 * a]) for a in range(3)]
                 for l in lines if l.startswith("ATOM")}
        out = []
        for line in lines:
            out.append(line)
            if line.startswith("ATOM") and line[17:20] == "HIS" and line[12:16] == " N  ":
                chain, number = line[21], line[22:26].strip()
                n, ca, c = atoms[(chain, number, "N")], atoms[(chain, number, "CA")], \
                    atoms[(chain, str(int(number) - 1), "C")]
                unit = lambda v: [x / math.sqrt(sum(y * y for y in v)) for x in v]
                away = unit([a + b for a, b in zip(unit([p - q for p, q in zip(n, ca)]),
                                                    unit([p - q for p, q in zip(n, c)]))])
                h = [p + 1.01 * d for p, d in zip(n, away)]
                out.append("ATOM  %5d  H   HIS %s%4s    %8.3f%8.3f%8.3f  1.00 20.00           H" %
                           (0, chain, number, h[0], h[1], h[2]))
        path = self.path("his_bare.pdb")
        with open(path, "w", encoding="latin-1") as f:
            f.write("\n".join(out) + "\n")

        def outcome(flags):
            stem = "his_bare"
            out_dir = self.path("out-" + stem + ("-compat" if flags else ""))
            r = run(BINARY, flags + ["--hydrogens", "input", "--tsv", "--out-dir", out_dir, path], self.tmp)
            self.assertEqual(r.status, 0, r.stderr)
            tables = {}
            for table in ("", "_residues", "_flips"):
                with open(os.path.join(out_dir, stem + "_HB" + table + ".tsv"), encoding="utf-8") as f:
                    tables[table] = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
            states = {row["chain"]: row["histidine_state"] for row in tables["_residues"]
                      if row["residue"] == "HIS"}
            ring_donors = [row for row in tables[""] if row["donor_residue"] == "HIS" and
                           row["donor_atom"] in ("ND1", "NE2")]
            like = {row["chain"]: int(row["like_contacts_deposited"]) for row in tables["_flips"] if row["residue"] == "HIS"}
            return states, ring_donors, like, r.stderr.decode()

        states, ring_donors, like, stderr = outcome([])
        self.assertEqual(states, {"C": "none", "D": "none"})
        self.assertEqual(ring_donors, [])
        self.assertTrue(like["C"] > 0 and like["D"] > 0, like)
        self.assertIn("histidines: 0 HIE, 0 HID, 0 HIP, 2 none", stderr)
        states, _, like, stderr = outcome(["--compat", "1.2"])
        self.assertEqual(states, {"C": "HIE", "D": "HIE"})
        self.assertIn("histidines: 2 HIE, 0 HID, 0 HIP\n", stderr)

    def test_mmcif_gives_the_records_of_pdb(self):
        try:
            import gemmi  # noqa: F401 (Debian python3-gemmi)
        except ImportError:
            self.skipTest("python3-gemmi is needed to write the mmCIF")
        cif = self.path("1AZP.cif")
        convert = os.path.join(ROOT, "tests", "unit", "input_to_mmcif.py")
        r = run(sys.executable, [convert, os.path.join(COMPLEXES, "1AZP.pdb"), cif], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        pdb_rows, _ = self.analyse(os.path.join(COMPLEXES, "1AZP.pdb"), "1AZP")
        cif_rows, _ = self.analyse(cif, "1AZP")
        self.assertEqual(cif_rows, pdb_rows)

    def test_deuterium_and_simulation_names_give_the_bonds_of_the_deposited_names(self):
        # Two contacts cut from 1AZP: Trp 24 NE1 to a guanine N3 and a
        # guanine N2 to Val 26 O; its hydrogens written as deuterium, and as
        # a simulation package writes them (after their heavy atoms, digits
        # first, no element, DG5).
        whole = {(d[0][1:3], d[2][1:3], d[4]) for d in reported(self.analyse(os.path.join(COMPLEXES, "1AZP.pdb"),
                                                                            "1AZP")[0])}
        expected = {d for d in whole if d[0] in (("TRP", "24"), ("DG", "115"))}
        self.assertEqual(len(expected), 2)
        for stem, names in (("pair_deuterium", {"DE1", "D22"}), ("pair_amber", {"HE1", "2H2"})):
            with self.subTest(fixture=stem):
                path = os.path.join(FIXTURES, stem + ".pdb")
                rows, _ = self.analyse(path, stem)
                self.assertEqual({r["hydrogen"] for r in rows}, names)
                self.assertEqual({(d[0][1:3], d[2][1:3], d[4]) for d in reported(rows)}, expected)
                bonds, borderline = expected_bonds(read_atoms(path)[0])
                self.assertEqual(reported(rows) - borderline, bonds)

    def test_each_model_bonds_through_its_own_hydrogens(self):
        # Model 2 turns Trp 24's DE1 away from the guanine: its bond is gone
        # there, the guanine's bond to Val 26 stays, each at its model's
        # coordinates.
        with open(os.path.join(FIXTURES, "pair_deuterium.pdb"), encoding="latin-1") as f:
            atoms = [l for l in f.read().splitlines() if l.startswith("ATOM")]
        ne1 = next(l for l in atoms if l[12:16] == " NE1")
        de1 = next(l for l in atoms if l[12:16] == " DE1")
        turned = [2 * float(ne1[30 + 8 * a:38 + 8 * a]) - float(de1[30 + 8 * a:38 + 8 * a]) for a in range(3)]
        second = [l if l is not de1 else l[:30] + "".join("%8.3f" % v for v in turned) + l[54:] for l in atoms]
        text = "MODEL        1\n" + "\n".join(atoms) + "\nENDMDL\nMODEL        2\n" + "\n".join(second) + "\nENDMDL\nEND\n"
        path = self.path("ensemble.pdb")
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        rows, _ = self.analyse(path, "ensemble")
        got = sorted((r["model"], r["donor_residue"], r["hydrogen"], r["acceptor_residue"]) for r in rows)
        self.assertEqual(got, [("1", "DG", "D22", "VAL"), ("1", "TRP", "DE1", "DG"), ("2", "DG", "D22", "VAL")])
        for model, atoms_of_model in enumerate(read_atoms(path), 1):
            bonds, borderline = expected_bonds(atoms_of_model)
            self.assertEqual(reported(r for r in rows if r["model"] == str(model)) - borderline, bonds)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main()
