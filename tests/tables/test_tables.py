"""The TSV and JSON tables of single runs: they agree with the report and the
coordinate file on every real complex, the JSON is valid against
docs/varnelix.schema.json, and names that hold tabs, line breaks, quotes,
backslashes or bytes that are not UTF-8 neither break a row nor the JSON.

    /usr/bin/python3 tests/tables/test_tables.py VARNELIX [unittest arguments]
"""

import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree

import os
import shutil
import subprocess
import unittest

from tables_support import (BOND_COLUMNS, COLUMNS, COMPLEXES, PERSISTENCE_COLUMNS, RESIDUE_COLUMNS, ROOT,
                            SUMMARY_COLUMNS, WATER_COLUMNS, TempDirTest,
                            check_tables_agree, complexes, read_json, read_tsv, run, unescape_tsv, validate)

BINARY = None
HOSTILE = os.path.join(ROOT, "tests", "data", "e2e", "tables-hostile-names", "hostile.cif")


class ComplexTables(TempDirTest):
    def test_tables_agree_with_the_report_on_every_complex(self):
        for flags in ([], ["-PP", "1"]):
            for name in complexes():
                with self.subTest(complex=name, flags=flags):
                    out = self.path("out" + "".join(flags), name.replace(".", "-"))
                    r = run(BINARY, flags + ["--tsv", "--json", "--out-dir", out, os.path.join(COMPLEXES, name)],
                            self.tmp)
                    self.assertEqual(r.status, 0, r.stderr)
                    rows, doc = check_tables_agree(self, out, name.split(".")[0])
                    self.assertTrue(rows, "every complex has bonds")
                    self.assertEqual(doc["run"]["settings"]["protein_protein"], bool(flags))
                    self.assertEqual(doc["run"]["format"], "mmCIF" if name.endswith(".cif") else "PDB")


class WaterBridges(TempDirTest):
    def test_bridges_of_a_real_complex_agree_with_its_coordinates(self):
        # 3CRO holds 25 waters. Every bridge: the water within the cut-off of
        # both atoms and from 2.5 A, at an angle from 75 to 140 degrees, as
        # the input's coordinates give it, each atom one that can bond; a
        # direct bond said when the bonds table has one between the two
        # atoms; the residues count them.
        name = os.path.join(COMPLEXES, "3CRO.pdb")
        r = run(BINARY, ["--tsv", "--json", "--water", "--out-dir", "out", name], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        check_tables_agree(self, self.path("out"), "3CRO")
        xyz = {}
        with open(name, encoding="latin-1") as f:
            for line in f:
                if line.startswith(("ATOM", "HETATM")):
                    key = (line[21], line[17:20].strip(), line[22:26].strip(), line[12:16].strip())
                    xyz[key] = tuple(float(line[30 + 8 * a:38 + 8 * a]) for a in range(3))
        bridges = read_tsv(self, self.path("out", "3CRO_HB_water.tsv"), WATER_COLUMNS)
        self.assertGreater(len(bridges), 0)
        doc = read_json(self.path("out", "3CRO_HB.json"))
        self.assertEqual(len(doc["water_bridges"]), len(bridges))
        self.assertEqual(doc["structure"]["water_atoms"], 25)

        def dist(a, b):
            return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5

        def atom(row, side):
            return tuple(row[side + "_" + c] for c in ("chain", "number", "insertion", "altloc", "atom"))
        direct = set()
        for bond in read_tsv(self, self.path("out", "3CRO_HB_bonds.tsv"), BOND_COLUMNS):
            direct |= {(atom(bond, "donor"), atom(bond, "acceptor")), (atom(bond, "acceptor"), atom(bond, "donor"))}
        for b in bridges:
            water = xyz[(b["water_chain"] or " ", "HOH", b["water_number"], "O")]
            protein = xyz[(b["protein_chain"], b["protein_residue"], b["protein_number"], b["protein_atom"])]
            nucleic = xyz[(b["nucleic_chain"], b["nucleic_residue"], b["nucleic_number"], b["nucleic_atom"])]
            self.assertAlmostEqual(dist(protein, water), float(b["protein_water"]), delta=0.0015)
            self.assertAlmostEqual(dist(water, nucleic), float(b["water_nucleic"]), delta=0.0015)
            for contact in ("protein_water", "water_nucleic"):
                self.assertTrue(2.5 <= float(b[contact]) <= 3.5, b)
            self.assertTrue(75 <= float(b["angle"]) <= 140, b)
            self.assertEqual(b["direct_bond"], "yes" if (atom(b, "protein"), atom(b, "nucleic")) in direct else "no")
            self.assertIn(b["protein_atom"][0], "NOS")
            self.assertIn(b["nucleic_atom"][0], "NO")
            self.assertNotIn(b["nucleic_atom"], ("N9", "N1") if b["nucleic_residue"] in ("DA", "DG") else ("N1",))
        residues = read_tsv(self, self.path("out", "3CRO_HB_residues.tsv"), RESIDUE_COLUMNS)
        self.assertEqual(sum(int(r["water_bridges"]) for r in residues), 2 * len(bridges))


class Persistence(TempDirTest):
    def test_persistence_of_an_ensemble_agrees_with_its_models_bonds(self):
        # Three models of 3CRO, the protein moved a little in each: bonds in
        # every model, in two of three, in one.
        source = os.path.join(ROOT, "tests", "visual", "many_copies.py")
        with open(self.path("ensemble.pdb"), "wb") as f:
            subprocess.run([sys.executable, source, os.path.join(COMPLEXES, "3CRO.pdb"), "3", "--models"], stdout=f,
                           check=True)
        r = run(BINARY, ["--tsv", "--json", "--out-dir", "out", "ensemble.pdb"], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        check_tables_agree(self, self.path("out"), "ensemble")
        lines = r.stdout.decode().splitlines()
        persistence = read_tsv(self, self.path("out", "ensemble_HB_persistence.tsv"), PERSISTENCE_COLUMNS)
        bonds = read_tsv(self, self.path("out", "ensemble_HB_bonds.tsv"), BOND_COLUMNS)
        names = ("chain", "residue", "number", "insertion", "atom")
        def key(row):  # a contact, whichever hydrogen carried it
            return tuple(row["donor_" + n] for n in names) + tuple(row["acceptor_" + n] for n in names)
        seen = {}
        hydrogens = {}
        for b in bonds:
            d = b["best_hydrogen_acceptor"] or b["planar_hydrogen_acceptor"]
            seen.setdefault(key(b), []).append((b["model"], float(d)))
            hydrogens.setdefault(key(b), [])
            if b["hydrogen"] not in hydrogens[key(b)]:
                hydrogens[key(b)].append(b["hydrogen"])
        self.assertEqual(len(persistence), len(seen))
        for p in persistence:
            self.assertEqual(p["hydrogens"], ",".join(hydrogens[key(p)]))
            models = {m for m, _ in seen[key(p)]}
            distances = [d for _, d in seen[key(p)]]
            self.assertEqual(int(p["models"]), len(models))
            self.assertAlmostEqual(float(p["fraction"]), len(models) / 3, places=3)
            self.assertAlmostEqual(float(p["mean_hydrogen_acceptor"]), sum(distances) / len(distances), delta=0.0011)
            self.assertAlmostEqual(float(p["min_hydrogen_acceptor"]), min(distances), delta=0.0006)
        fractions = [int(p["models"]) for p in persistence]
        self.assertEqual(fractions, sorted(fractions, reverse=True))
        self.assertEqual(sorted(set(fractions)), [1, 2, 3])
        half = sum(1 for f in fractions if 2 * f >= 3)
        self.assertIn(" Models in the file           3  HB present in at least half of them%12d" % half, lines)
        self.assertEqual(len(read_json(self.path("out", "ensemble_HB.json"))["persistence"]), len(persistence))

        # Each residue's partners: the share of models in which the two
        # residues bond, from the bonds of every model.
        def residue(row, side):
            return " ".join(x for x in (row[side + "_residue"], row[side + "_number"] + row[side + "_insertion"],
                                        row[side + "_chain"]) if x)
        pair_models = {}
        for b in bonds:
            pair = frozenset((residue(b, "donor"), residue(b, "acceptor")))
            pair_models.setdefault(pair, set()).add(b["model"])
        residues = read_tsv(self, self.path("out", "ensemble_HB_residues.tsv"), RESIDUE_COLUMNS)
        shares = set()
        for r in residues:
            me = " ".join(x for x in (r["residue"], r["number"] + r["insertion"], r["chain"]) if x)
            partners, fractions = r["partners"].split(", "), r["partner_fractions"].split(", ")
            self.assertEqual(len(partners), len(fractions), r)
            for partner, fraction in zip(partners, fractions):
                self.assertEqual(fraction, "%.3f" % (len(pair_models[frozenset((me, partner))]) / 3), (me, partner))
                shares.add(fraction)
        self.assertEqual(shares, {"0.333", "0.667", "1.000"})


class HostileNames(TempDirTest):
    """Chains and atoms named with a tab, a line break, a double quote, a
    backslash, an escape character and the bytes 0xff 0xfe, in mmCIF."""

    # Every record of the fixture names these, as bytes.
    DONOR_CHAIN = b'a\t"b\\'
    ACCEPTORS = {  # acceptor chain: (residue, altloc, atom)
        b"n\xff\xfe\xc3\xa9": (b"DC", b"\x1b", b'O"\\'),
        b"x\ny": (b"SER", b"\t", b"O\t\xfe"),
    }

    def check_rows(self, rows):
        self.assertEqual([r["section"] for r in rows], ["planar_protein"] * 2 + ["nonplanar_protein"] * 2)
        for row in rows:
            self.assertEqual(row["model"], "3")
            self.assertEqual(unescape_tsv(row["donor_chain"]), self.DONOR_CHAIN)
            chain = unescape_tsv(row["acceptor_chain"])
            self.assertIn(chain, self.ACCEPTORS)
            self.assertEqual(tuple(unescape_tsv(row["acceptor_" + c]) for c in ("residue", "altloc", "atom")),
                             self.ACCEPTORS[chain])
            for cell in row.values():  # nothing unescaped that a reader could trip on
                self.assertFalse(any(ord(c) < 0x20 or ord(c) == 0x7f for c in cell), repr(cell))
        # The escapes as docs/reference.md documents them.
        self.assertEqual(rows[0]["donor_chain"], 'a\\t"b\\\\')
        self.assertEqual({r["acceptor_chain"] for r in rows}, {"n\\xff\\xfe\u00e9", "x\\ny"})
        self.assertEqual({r["acceptor_atom"] for r in rows}, {'O"\\\\', "O\\t\\xfe"})
        self.assertEqual({r["acceptor_altloc"] for r in rows}, {"\\x1b", "\\t"})

    def test_tables_keep_one_row_per_record_and_valid_json(self):
        shutil.copy(HOSTILE, self.tmp)
        r = run(BINARY, ["-PP", "1", "--tsv", "--json", "hostile.cif"], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        rows = read_tsv(self, self.path("hostile_HB.tsv"), COLUMNS)
        self.check_rows(rows)
        doc = read_json(self.path("hostile_HB.json"))
        validate(doc)
        self.assertEqual(doc["structure"]["models"], [3])
        self.assertEqual([c["name"] for c in doc["structure"]["chains"]],
                         ['a\t"b\\', "x\ny", "n\ufffd\ufffd\u00e9"])
        # Each JSON string is the cell's bytes with what is not UTF-8 replaced.
        for row, rec in zip(rows, doc["records"]):
            for col in ("donor_chain", "acceptor_chain", "acceptor_altloc", "acceptor_atom"):
                self.assertEqual(rec[col], unescape_tsv(row[col]).decode("utf-8", "replace"))

    def test_batch_tables_escape_names_too(self):
        # A file name with a tab: the summary, the bonds table and the
        # standard output line stay one line, one cell.
        name = "host\tile.cif"
        shutil.copy(HOSTILE, self.path(name))
        r = run(BINARY, ["-PP", "1", "--tsv", "--batch", name], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        self.assertEqual(r.stdout, b"host\\tile.cif  HB 2 0 2 0 0  chains 2\n")
        summary = read_tsv(self, self.path("varnelix-summary.tsv"), SUMMARY_COLUMNS)
        self.assertEqual([s["file"] for s in summary], ["host\\tile.cif"])
        bonds = read_tsv(self, self.path("varnelix-records.tsv"), ["structure"] + COLUMNS)
        self.assertEqual({b["structure"] for b in bonds}, {"host\\tile.cif"})
        self.check_rows([{c: b[c] for c in COLUMNS} for b in bonds])


if __name__ == "__main__":
    from tables_support import binary_from_argv
    BINARY = binary_from_argv()
    unittest.main(argv=sys.argv)
