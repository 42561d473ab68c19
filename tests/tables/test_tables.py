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

from tables_support import (BOND_COLUMNS, COLUMNS, EARLIER_BOND_COLUMNS, COMPLEXES, FLIP_COLUMNS, PERSISTENCE_COLUMNS, RESIDUE_COLUMNS, ROOT,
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
    def ensemble(self, models, flags=()):
        """An ensemble of `models` models of 3CRO, the protein moved a little
        in each, run with `flags`: the standard output's lines, and the
        persistence and bonds tables."""
        source = os.path.join(ROOT, "tests", "visual", "many_copies.py")
        stem = "ensemble%d" % models
        with open(self.path(stem + ".pdb"), "wb") as f:
            subprocess.run([sys.executable, source, os.path.join(COMPLEXES, "3CRO.pdb"), str(models), "--models"],
                           stdout=f, check=True)
        out = self.path("out-%s%s" % (stem, "".join(flags)))
        r = run(BINARY, list(flags) + ["--tsv", "--json", "--out-dir", out, stem + ".pdb"], self.tmp)
        self.assertEqual(r.status, 0, r.stderr)
        network = "--compat" not in flags
        check_tables_agree(self, out, stem, network=network)
        persistence = read_tsv(self, os.path.join(out, stem + "_HB_persistence.tsv"), PERSISTENCE_COLUMNS)
        bonds = read_tsv(self, os.path.join(out, stem + "_HB_bonds.tsv"), BOND_COLUMNS if network else EARLIER_BOND_COLUMNS)
        return r.stdout.decode().splitlines(), persistence, bonds

    def check_persistence(self, models, lines, persistence, bonds, per_hydrogen=False):
        """Each contact's row against the bonds of every model: the models
        that have it, its share, the hydrogens that carried it, the mean and
        range of its distances and angles; the count line of those present
        in at least half of the models. A contact is a donor and an acceptor
        atom, whichever hydrogen carried it (`per_hydrogen`: each hydrogen a
        contact of its own)."""
        names = ("chain", "residue", "number", "insertion", "atom")
        def key(row, hydrogen):
            return tuple(row["donor_" + n] for n in names) + (hydrogen if per_hydrogen else "",) + tuple(
                row["acceptor_" + n] for n in names)
        seen, hydrogens = {}, {}
        for b in bonds:
            best = bool(b["best_hydrogen_acceptor"])
            d = float(b["best_hydrogen_acceptor"] if best else b["planar_hydrogen_acceptor"])
            a = float(b["best_angle"] if best else b["planar_angle"])
            k = key(b, b["hydrogen"])
            seen.setdefault(k, []).append((b["model"], d, a))
            hydrogens.setdefault(k, [])
            if b["hydrogen"] not in hydrogens[k]:
                hydrogens[k].append(b["hydrogen"])
        self.assertEqual(len(persistence), len(seen))
        for p in persistence:
            k = key(p, p["hydrogens"])
            self.assertIn(k, seen, p)
            self.assertEqual(p["hydrogens"], ",".join(hydrogens[k]))
            present = {m for m, _, _ in seen[k]}
            self.assertEqual(int(p["models"]), len(present))
            self.assertAlmostEqual(float(p["fraction"]), len(present) / models, places=3)
            for column, values in (("hydrogen_acceptor", [d for _, d, _ in seen[k]]),
                                   ("angle", [a for _, _, a in seen[k]])):
                # The bonds' values and these are printed to their last
                # digit: the mean within one digit of the printed ones'.
                step = 0.001 if column == "hydrogen_acceptor" else 0.1
                self.assertAlmostEqual(float(p["mean_" + column]), sum(values) / len(values), delta=1.1 * step, msg=p)
                self.assertAlmostEqual(float(p["min_" + column]), min(values), delta=0.6 * step, msg=p)
                self.assertAlmostEqual(float(p["max_" + column]), max(values), delta=0.6 * step, msg=p)
        half = sum(1 for p in persistence if 2 * int(p["models"]) >= models)
        self.assertIn(" Models in the file %11d  HB present in at least half of them%12d" % (models, half), lines)
        return [int(p["models"]) for p in persistence]

    def test_persistence_of_an_ensemble_agrees_with_its_models_bonds(self):
        # Three models of 3CRO, the protein moved a little in each: bonds in
        # every model, in two of three, in one.
        lines, persistence, bonds = self.ensemble(3)
        fractions = self.check_persistence(3, lines, persistence, bonds)
        self.assertEqual(fractions, sorted(fractions, reverse=True))
        self.assertEqual(sorted(set(fractions)), [1, 2, 3])
        self.assertEqual(len(read_json(self.path("out-ensemble3", "ensemble3_HB.json"))["persistence"]),
                         len(persistence))

        # Each residue's partners: the share of models in which the two
        # residues bond, from the bonds of every model.
        def residue(row, side):
            return " ".join(x for x in (row[side + "_residue"], row[side + "_number"] + row[side + "_insertion"],
                                        row[side + "_chain"]) if x)
        pair_models = {}
        for b in bonds:
            pair = frozenset((residue(b, "donor"), residue(b, "acceptor")))
            pair_models.setdefault(pair, set()).add(b["model"])
        residues = read_tsv(self, self.path("out-ensemble3", "ensemble3_HB_residues.tsv"), RESIDUE_COLUMNS)
        shares = set()
        for r in residues:
            me = " ".join(x for x in (r["residue"], r["number"] + r["insertion"], r["chain"]) if x)
            partners, fractions = r["partners"].split(", "), r["partner_fractions"].split(", ")
            self.assertEqual(len(partners), len(fractions), r)
            for partner, fraction in zip(partners, fractions):
                self.assertEqual(fraction, "%.3f" % (len(pair_models[frozenset((me, partner))]) / 3), (me, partner))
                shares.add(fraction)
        self.assertEqual(shares, {"0.333", "0.667", "1.000"})

    def test_a_contact_of_exactly_half_the_models_of_an_even_ensemble_persists(self):
        # Of two models, the contacts of one are half of them; of four, those
        # of two.
        for models in (2, 4):
            with self.subTest(models=models):
                present = self.check_persistence(models, *self.ensemble(models))
                self.assertIn(models // 2, present)
                self.assertEqual(present, sorted(present, reverse=True))

    def test_version_1_1_counts_each_hydrogen_of_a_contact_apart(self):
        # Gln 29 R's amide bonds the same thymine O4 through both of its
        # hydrogens: one contact now, two under --compat 1.1.
        lines, persistence, bonds = self.ensemble(3, ["--compat", "1.1"])
        self.check_persistence(3, lines, persistence, bonds, per_hydrogen=True)
        amide = [p["hydrogens"] for p in persistence
                 if (p["donor_chain"], p["donor_number"], p["donor_atom"], p["acceptor_atom"]) == ("R", "29", "NE2", "O4")]
        self.assertEqual(sorted(amide), ["HE21", "HE22"])
        _, persistence, _ = self.ensemble(3)
        amide = [p["hydrogens"] for p in persistence
                 if (p["donor_chain"], p["donor_number"], p["donor_atom"], p["acceptor_atom"]) == ("R", "29", "NE2", "O4")]
        # In the order the records meet them: HE22, trans to OE1, is scanned first.
        self.assertEqual(amide, ["HE22,HE21"])


class Flips(TempDirTest):
    def test_the_records_are_of_the_turned_orientation_exactly_for_the_candidates(self):
        # A residue is a candidate when turned it bonds more, or has a
        # like-atom contact fewer without a bond fewer; `--flips apply`
        # analyses the candidates turned and no other. The complexes hold
        # residues of both verdicts.
        verdicts = set()
        for name in complexes():
            stem = name.split(".")[0]
            tables = {}
            for mode in ("report", "apply"):
                with self.subTest(complex=name, flips=mode):
                    out = self.path(mode, name.replace(".", "-"))
                    r = run(BINARY, ["--flips", mode, "--tsv", "--out-dir", out, os.path.join(COMPLEXES, name)],
                            self.tmp)
                    self.assertEqual(r.status, 0, r.stderr)
                    rows = read_tsv(self, os.path.join(out, stem + "_HB_flips.tsv"), FLIP_COLUMNS)
                    tables[mode] = rows
                    for f in rows:
                        bonds, like = int(f["bonds_deposited"]), int(f["like_contacts_deposited"])
                        turned_bonds, turned_like = int(f["bonds_turned"]), int(f["like_contacts_turned"])
                        better = turned_bonds > bonds or (turned_like < like and turned_bonds >= bonds)
                        self.assertEqual(f["verdict"], "flip" if better else "keep", f)
                        turned = mode == "apply" and f["verdict"] == "flip"
                        self.assertEqual(f["analysed"], "turned" if turned else "deposited", f)
                        verdicts.add((mode, f["verdict"]))
            # The counts of both orientations do not hang on which the
            # records hold.
            drop = lambda rows: [{c: v for c, v in f.items() if c != "analysed"} for f in rows]
            self.assertEqual(drop(tables["apply"]), drop(tables["report"]), name)
        self.assertEqual(verdicts, {(m, v) for m in ("report", "apply") for v in ("flip", "keep")})


class CharmmHistidines(TempDirTest):
    def test_each_charmm_name_states_the_histidine_of_its_amber_name(self):
        # 1ZME's His 41 of chains C and D, which bond the DNA: renamed HSD,
        # HSE or HSP, each takes the state its name states, as HID, HIE and
        # HIP do; the records, the tables and the report are those of the
        # AMBER name; the two tautomers bond and flip apart.
        with open(os.path.join(COMPLEXES, "1ZME.pdb"), encoding="latin-1") as f:
            lines = f.read().split("\n")
        records = {}
        for charmm, amber in (("HSD", "HID"), ("HSE", "HIE"), ("HSP", "HIP")):
            got = {}
            for name in (charmm, amber):
                with open(self.path(name + ".pdb"), "w", encoding="latin-1") as f:
                    f.write("\n".join(l[:17] + name + l[20:] if l.startswith("ATOM") and l[17:20] == "HIS" else l
                                      for l in lines))
                r = run(BINARY, ["--tsv", "--out-dir", name, name + ".pdb"], self.tmp)
                self.assertEqual(r.status, 0, r.stderr)
                tables = {}
                for table, columns in (("", COLUMNS), ("_bonds", BOND_COLUMNS), ("_residues", RESIDUE_COLUMNS),
                                       ("_flips", FLIP_COLUMNS)):
                    rows = read_tsv(self, self.path(name, name + "_HB" + table + ".tsv"), columns)
                    for row in rows:  # the file's own name of a residue read as a standard one
                        for side in ("donor", "acceptor"):
                            if row.get(side + "_modified") == name:
                                row[side + "_modified"] = "the file's"
                    tables[table] = rows
                with open(self.path(name, name + "_HB.out"), encoding="latin-1") as f:
                    tables["report"] = f.read().split("\n")[3:]
                tables["stdout"] = r.stdout.decode().splitlines()[1:]
                got[name] = tables
                histidines = [row for row in tables["_residues"] if row["residue"] == "HIS"]
                self.assertTrue(histidines)
                for row in histidines:
                    self.assertEqual(row["histidine_state"], amber, (name, row))
                # The nitrogen a state leaves without a hydrogen donates
                # nothing; the one that carries it accepts nothing.
                for row in tables[""]:
                    if row["donor_residue"] == "HIS" and row["donor_atom"] in ("ND1", "NE2"):
                        self.assertNotEqual((amber, row["donor_atom"]), ("HID", "NE2"), row)
                        self.assertNotEqual((amber, row["donor_atom"]), ("HIE", "ND1"), row)
                    if row["acceptor_residue"] == "HIS" and row["acceptor_atom"] in ("ND1", "NE2"):
                        self.assertNotEqual(amber, "HIP", row)
                        self.assertNotEqual((amber, row["acceptor_atom"]), ("HID", "ND1"), row)
                        self.assertNotEqual((amber, row["acceptor_atom"]), ("HIE", "NE2"), row)
            for table in got[amber]:
                with self.subTest(name=charmm, table=table):
                    self.assertEqual(got[charmm][table], got[amber][table])
            records[amber] = (got[amber][""], got[amber]["_flips"])
        self.assertNotEqual(records["HID"], records["HIE"])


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
