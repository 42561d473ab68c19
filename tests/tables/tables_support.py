"""What the table and batch tests share: running the built binary, reading
the report, the coordinate file, the TSV and JSON tables, and checking that
they agree.

Run with /usr/bin/python3 (Debian's python3-jsonschema)."""

import collections
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import jsonschema

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPLEXES = os.path.join(ROOT, "tests", "data", "complexes")
SCHEMA_PATH = os.path.join(ROOT, "docs", "varnelix.schema.json")

SECTIONS = ["planar_protein", "planar_nucleic", "nonplanar_protein", "nonplanar_nucleic", "rotatable_protein"]
RECORD_OWN_COLUMNS = [
    "section", "model",
    "donor_chain", "donor_residue", "donor_number", "donor_altloc", "donor_atom",
    "hydrogen",
    "acceptor_chain", "acceptor_residue", "acceptor_number", "acceptor_altloc", "acceptor_atom",
    "donor_acceptor", "hydrogen_acceptor", "angle", "torsion", "planar_torsion", "deviation",
    "h_x", "h_y", "h_z", "donor_modified", "acceptor_modified", "donor_insertion", "acceptor_insertion",
    "donor_side", "nucleic_moiety", "groove", "protein_part"]
TEXT_COLUMNS = {"donor_chain", "donor_residue", "donor_altloc", "donor_atom", "hydrogen",
                "acceptor_chain", "acceptor_residue", "acceptor_altloc", "acceptor_atom",
                "donor_modified", "acceptor_modified", "donor_insertion", "acceptor_insertion",
                "donor_side", "nucleic_moiety", "groove", "protein_part"}
BOND_OWN_COLUMNS = [
    "model", "donor_chain", "donor_residue", "donor_number", "donor_insertion", "donor_altloc", "donor_atom",
    "hydrogen", "acceptor_chain", "acceptor_residue", "acceptor_number", "acceptor_insertion", "acceptor_altloc",
    "acceptor_atom", "donor_acceptor", "planar_hydrogen_acceptor", "planar_angle", "best_hydrogen_acceptor",
    "best_angle", "best_torsion", "deviation", "donor_side", "nucleic_moiety", "groove", "protein_part", "sections"]
NETWORK_COLUMNS = ["network", "network_hydrogen_acceptor", "network_angle", "network_energy", "network_h_x",
                   "network_h_y", "network_h_z"]
# The current version's tables end with the strengths (after hydrogen_source,
# with --hydrogens input); --compat 1.2 and earlier have none, nor the network.
COLUMNS = RECORD_OWN_COLUMNS + ["energy"]
BOND_COLUMNS = BOND_OWN_COLUMNS + NETWORK_COLUMNS + ["planar_energy", "best_energy"]
# The bonds table of the versions before the hydrogen network.
EARLIER_BOND_COLUMNS = BOND_OWN_COLUMNS
CLASH_COLUMNS = ["model"] + [side + "_" + c for side in ("a", "b")
                             for c in ("chain", "residue", "number", "insertion", "altloc", "atom")] + [
    "distance", "kind"]


def record_columns(input_hydrogens=False, strengths=True):
    return (RECORD_OWN_COLUMNS + (["hydrogen_source"] if input_hydrogens else [])
            + (["energy"] if strengths else []))


def bond_columns(input_hydrogens=False, current=True):
    """Under the current rules with the network's columns and the strengths."""
    return (BOND_OWN_COLUMNS + (NETWORK_COLUMNS if current else []) + (["hydrogen_source"] if input_hydrogens else [])
            + (["planar_energy", "best_energy"] if current else []))


RESIDUE_COLUMNS = [
    "model", "kind", "chain", "residue", "number", "insertion", "bonds", "network_bonds", "phosphate", "sugar", "major", "minor",
    "pairing_edge", "main_chain", "side_chain", "water_bridges", "partners", "partner_fractions", "histidine_state"]
FLIP_COLUMNS = [
    "model", "chain", "residue", "number", "insertion", "bonds_deposited", "like_contacts_deposited", "bonds_turned",
    "like_contacts_turned", "verdict", "analysed", "strength_deposited", "strength_turned"]
PAIR_COLUMNS = ["model", "a", "b", "a_residue", "b_residue", "kind", "bonds", "tertiary"]
PERSISTENCE_COLUMNS = [
    "donor_chain", "donor_residue", "donor_number", "donor_insertion", "donor_atom", "hydrogens", "acceptor_chain",
    "acceptor_residue", "acceptor_number", "acceptor_insertion", "acceptor_atom", "models", "fraction",
    "mean_hydrogen_acceptor", "min_hydrogen_acceptor", "max_hydrogen_acceptor", "mean_angle", "min_angle",
    "max_angle", "donor_side", "nucleic_moiety", "groove", "protein_part"]
WATER_COLUMNS = [
    "model", "protein_chain", "protein_residue", "protein_number", "protein_insertion", "protein_altloc",
    "protein_atom", "water_chain", "water_number", "water_insertion", "water_altloc", "nucleic_chain",
    "nucleic_residue", "nucleic_number", "nucleic_insertion", "nucleic_altloc", "nucleic_atom", "protein_water",
    "water_nucleic", "angle", "protein_part", "nucleic_moiety", "groove", "direct_bond"]
INTEGER_COLUMNS = {"model", "donor_number", "acceptor_number"}
SUMMARY_COLUMNS = ["file", "format", "atoms", "chains", "models"] + SECTIONS + [
    "bonds", "network_bonds", "hydrogens_skipped", "modified_residues", "seconds", "status", "error"]
# Of --compat 1.2 and earlier: no bonds, no network.
SUMMARY_COLUMNS_12 = [c for c in SUMMARY_COLUMNS if c not in ("bonds", "network_bonds")]

# Seconds any one run of the binary may take (a ThreadSanitizer build is slow).
RUN_TIMEOUT = 120


def binary_from_argv():
    """The binary is the first argument; the rest goes to unittest."""
    if len(sys.argv) < 2:
        sys.exit("usage: %s VARNELIX [unittest arguments]" % sys.argv[0])
    binary = os.path.abspath(sys.argv.pop(1))
    return binary


def complexes():
    """Every input of tests/data/complexes, by name."""
    return sorted(f for f in os.listdir(COMPLEXES) if f.endswith((".pdb", ".cif")))


class Run:
    def __init__(self, status, stdout, stderr):
        self.status, self.stdout, self.stderr = status, stdout, stderr


def run(binary, args, cwd, stdin=None):
    """Runs the binary; no sanitizer report is ever acceptable."""
    p = subprocess.run([binary] + list(args), cwd=cwd, input=stdin, capture_output=True,
                       timeout=RUN_TIMEOUT, stdin=None if stdin is not None else subprocess.DEVNULL)
    if b"Sanitizer" in p.stderr:
        raise AssertionError("sanitizer report:\n" + p.stderr.decode("utf-8", "replace"))
    return Run(p.returncode, p.stdout, p.stderr)


class TempDirTest(unittest.TestCase):
    """A fresh folder per test, removed however the test ends."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="varnelix-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)


# ---- reading the outputs

def unescape_tsv(cell):
    """The bytes a TSV cell stands for (the escapes of docs/reference.md)."""
    out = bytearray()
    raw = cell.encode("utf-8")
    k = 0
    while k < len(raw):
        c = raw[k:k + 1]
        if c != b"\\":
            out += c
            k += 1
            continue
        e = raw[k + 1:k + 2]
        if e in (b"\\", b"t", b"n", b"r"):
            out += {b"\\": b"\\", b"t": b"\t", b"n": b"\n", b"r": b"\r"}[e]
            k += 2
        elif e == b"x" and re.fullmatch(rb"[0-9a-f]{2}", raw[k + 2:k + 4]):
            out.append(int(raw[k + 2:k + 4], 16))
            k += 4
        else:
            raise AssertionError("bad escape in TSV cell %r" % cell)
    return bytes(out)


def read_tsv(test, path, columns):
    """The rows of a TSV table as dicts, after checking that the file is
    UTF-8, that the header is `columns` and that every row has as many cells."""
    with open(path, encoding="utf-8", newline="") as f:  # strict: the table is always UTF-8
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE, strict=True))
    test.assertTrue(rows, path)
    test.assertEqual(rows[0], columns, path)
    for n, row in enumerate(rows[1:], 2):
        test.assertEqual(len(row), len(columns), "%s, row %d: %r" % (path, n, row))
    return [dict(zip(columns, row)) for row in rows[1:]]


def read_report(path):
    """The records of a report by section: lists of fixed-column fields."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    headings = [l for l in lines if l.startswith(" Hydrogen bonds with ")]
    assert len(headings) == 5, path
    sections, counts, current = [[] for _ in SECTIONS], [], -1
    for line in lines:
        if line.startswith(" Hydrogen bonds with "):
            current += 1
        elif line.startswith(" No of HB with "):
            counts.append(int(line.split()[-1]))
        elif current >= 0 and len(counts) == current and line.strip():
            sections[current].append({
                "donor_acceptor": line[0:8], "hydrogen": line[11:15],
                "donor_atom": line[16:20], "donor_residue": line[21:24], "donor_chain": line[25],
                "donor_number": line[27:31], "donor_insertion": line[31],
                "acceptor_atom": line[33:37], "acceptor_residue": line[38:41], "acceptor_chain": line[42],
                "acceptor_number": line[44:48], "acceptor_insertion": line[48],
                "hydrogen_acceptor": line[50:58], "angle": line[60:70], "torsion": line[72:77]})
            assert len(line) == 77, "record line of %d columns: %r" % (len(line), line)
    return sections, counts


def read_hetatm(path):
    """The modelled hydrogens of a coordinate file: (name, residue, chain,
    number, x, y, z), and how many ATOM records it has."""
    hydrogens, atoms = [], 0
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("HETATM"):
                hydrogens.append((line[12:16].strip(), line[17:20].strip(), line[21], line[22:26].strip(),
                                  line[30:38].strip(), line[38:46].strip(), line[46:54].strip()))
            elif line.startswith("ATOM"):
                atoms += 1
    return hydrogens, atoms


def read_json(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))  # strict: the document is UTF-8


_validator = None


def validate(document):
    global _validator
    if _validator is None:
        with open(SCHEMA_PATH, encoding="utf-8") as f:
            schema = json.load(f)
        cls = jsonschema.validators.validator_for(schema)
        cls.check_schema(schema)
        _validator = cls(schema)
    _validator.validate(document)


def fixed_field_holds(field, text):
    """A fixed-column field shows `text`, or asterisks when it does not fit."""
    if field.strip() and set(field) == {"*"}:
        return len(text) > len(field)
    return field.strip() == text


# ---- agreement of the outputs of one run

def check_tables_agree(test, out_dir, stem, input_hydrogens=False, network=True):
    """The TSV, the JSON, the report and the coordinate file of one run say
    the same: every TSV row a report record and every record a row, in order,
    equal to the printed precision; JSON records equal the rows and the
    document is valid; hydrogen positions equal the HETATM records. With
    `input_hydrogens` (--hydrogens input) the records and bonds have the
    hydrogen_source column, and a planar record of a file's hydrogen its
    position. Without `network` (--compat 1.2 and earlier) the tables have
    neither the network's columns nor the energies."""
    base = os.path.join(out_dir, stem + "_HB")
    columns = record_columns(input_hydrogens, network)
    rows = read_tsv(test, base + ".tsv", columns)
    doc = read_json(base + ".json")
    validate(doc)
    sections, report_counts = read_report(base + ".out")

    # Counts: report, JSON, rows per section.
    per_section = collections.Counter(r["section"] for r in rows)
    test.assertEqual(report_counts, [len(s) for s in sections])
    test.assertEqual([doc["counts"][s] for s in SECTIONS], report_counts)
    test.assertEqual([per_section[s] for s in SECTIONS], report_counts)

    # Rows in report order, field by field.
    names = {c["name"]: c["short"] for c in doc["structure"]["chains"]}

    def short(cell):  # the one-character name of a chain cell
        return names[unescape_tsv(cell).decode("utf-8", "replace")]

    records = [(SECTIONS[n], rec) for n, sec in enumerate(sections) for rec in sec]
    test.assertEqual([r["section"] for r in rows], [s for s, _ in records])
    for k, (row, (_, rec)) in enumerate(zip(rows, records)):
        where = "%s row %d" % (stem, k + 2)
        for side in ("donor", "acceptor"):
            test.assertEqual(short(row[side + "_chain"]), rec[side + "_chain"], where)
            for col in ("_atom", "_residue", "_number"):
                test.assertTrue(fixed_field_holds(rec[side + col], row[side + col]),
                                "%s: %s %r vs report %r" % (where, side + col, row[side + col], rec[side + col]))
            test.assertEqual(row[side + "_insertion"], rec[side + "_insertion"].strip(), where)
        for col in ("hydrogen", "donor_acceptor", "hydrogen_acceptor", "angle", "torsion"):
            test.assertTrue(fixed_field_holds(rec[col], row[col]),
                            "%s: %s %r vs report %r" % (where, col, row[col], rec[col]))
        nonplanar = row["section"].startswith("nonplanar")
        planar = row["section"].startswith("planar")
        test.assertEqual(row["planar_torsion"] != "", nonplanar, where)
        test.assertEqual(row["deviation"] != "", nonplanar, where)
        for axis in ("h_x", "h_y", "h_z"):
            test.assertEqual(row[axis] == "", planar and row.get("hydrogen_source") != "input", where)
        if nonplanar:
            # The deviation is taken before rounding: within a last digit.
            test.assertAlmostEqual(float(row["deviation"]),
                                   float(row["torsion"]) - float(row["planar_torsion"]), delta=0.1001, msg=where)

    # JSON records equal the rows, typed.
    test.assertEqual(len(doc["records"]), len(rows))
    for k, (row, rec) in enumerate(zip(rows, doc["records"])):
        test.assertEqual(list(rec), columns)
        for col in columns:
            cell, value = row[col], rec[col]
            if col in ("section", "hydrogen_source"):
                test.assertEqual(value, cell)
            elif col in TEXT_COLUMNS:
                test.assertEqual(value, unescape_tsv(cell).decode("utf-8", "replace"), "%s %s" % (stem, col))
            elif col in INTEGER_COLUMNS:
                test.assertEqual(value, int(cell))
            elif cell == "":
                test.assertIsNone(value, "%s record %d %s" % (stem, k, col))
            else:
                test.assertEqual(value, float(cell), "%s record %d %s" % (stem, k, col))

    # Best positions: the HETATM records of the coordinate file, as a multiset.
    hydrogens, atoms = read_hetatm(base + ".pdb")
    test.assertEqual(atoms, doc["structure"]["protein_atoms"] + doc["structure"]["nucleic_atoms"])
    best = [(r["hydrogen"], r["donor_residue"], short(r["donor_chain"]), r["donor_number"],
             r["h_x"], r["h_y"], r["h_z"]) for r in rows if r["h_x"] != ""]
    test.assertEqual(collections.Counter(best), collections.Counter(hydrogens), stem)
    check_bonds_agree(test, base, rows, doc, input_hydrogens, network)
    return rows, doc


def atom_key(row, side):
    return tuple(row[side + "_" + c] for c in ("chain", "residue", "number", "insertion", "altloc", "atom"))


def check_bonds_agree(test, base, rows, doc, input_hydrogens=False, network=True):
    """One bond row per distinct (model, donor, hydrogen, acceptor) of the
    records, its planar and best geometry those of its records to the
    printed digit, its sections theirs; the JSON bonds equal the rows; the
    residue table counts the distinct donor-acceptor pairs of each residue."""
    bonds = read_tsv(test, base + "_bonds.tsv", bond_columns(input_hydrogens, network))
    test.assertEqual(len(doc["bonds"]), len(bonds))
    records = collections.OrderedDict()
    for r in rows:
        key = (r["model"], atom_key(r, "donor"), r["hydrogen"], atom_key(r, "acceptor"))
        records.setdefault(key, []).append(r)
    test.assertEqual(len(bonds), len(records), base)
    for bond, (key, recs) in zip(bonds, records.items()):
        test.assertEqual((bond["model"], atom_key(bond, "donor"), bond["hydrogen"], atom_key(bond, "acceptor")), key)
        test.assertEqual(bond["sections"], ",".join(r["section"] for r in recs))
        planar = [r for r in recs if r["section"].startswith("planar")]
        best = [r for r in recs if not r["section"].startswith("planar")]
        test.assertLessEqual(len(planar), 1)
        test.assertLessEqual(len(best), 1)
        test.assertEqual(bond["donor_acceptor"], recs[0]["donor_acceptor"])
        test.assertEqual((bond["planar_hydrogen_acceptor"], bond["planar_angle"]),
                         (planar[0]["hydrogen_acceptor"], planar[0]["angle"]) if planar else ("", ""))
        test.assertEqual((bond["best_hydrogen_acceptor"], bond["best_angle"], bond["best_torsion"], bond["deviation"]),
                         (best[0]["hydrogen_acceptor"], best[0]["angle"], best[0]["torsion"], best[0]["deviation"])
                         if best else ("", "", "", ""))
        for c in ("donor_side", "nucleic_moiety", "groove", "protein_part") + (("hydrogen_source",) if input_hydrogens else ()):
            test.assertEqual(bond[c], recs[0][c])
        if network:
            test.assertEqual((bond["planar_energy"], bond["best_energy"]),
                             (planar[0]["energy"] if planar else "", best[0]["energy"] if best else ""))
    for bond, jbond in zip(bonds, doc["bonds"]):
        test.assertEqual(jbond["sections"], bond["sections"])
        test.assertEqual(jbond["best_angle"], float(bond["best_angle"]) if bond["best_angle"] else None)

    # Residues: each distinct donor-acceptor atom pair once on each side.
    residues = read_tsv(test, base + "_residues.tsv",
                        RESIDUE_COLUMNS if network else [c for c in RESIDUE_COLUMNS if c != "network_bonds"])
    test.assertEqual(len(doc["residues"]), len(residues))
    pairs = {}
    for b in bonds:  # a pair holds in the network through any of its hydrogens
        key = (b["model"], atom_key(b, "donor"), atom_key(b, "acceptor"))
        pairs[key] = pairs.get(key, False) or b.get("network") == "yes"
    expected, expected_network = collections.Counter(), collections.Counter()
    for (model, donor, acceptor), holds in pairs.items():
        for atom in (donor, acceptor):
            expected[(model,) + atom[:4]] += 1
            expected_network[(model,) + atom[:4]] += holds
    # Residues with water bridges alone (--water) have no bond.
    def residue(r):
        return (r["model"], r["chain"], r["residue"], r["number"], r["insertion"])
    got = {residue(r): int(r["bonds"]) for r in residues if int(r["bonds"]) > 0}
    test.assertEqual(got, dict(expected), base)
    if network:
        got = {residue(r): int(r["network_bonds"]) for r in residues if int(r["bonds"]) > 0}
        test.assertEqual(got, {k: expected_network[k] for k in expected}, base)
    for r in residues:
        test.assertTrue(int(r["bonds"]) > 0 or (r["water_bridges"] not in ("", "0")), r)


def mask_report_date(data):
    """A report with its date line (line 3) blanked."""
    lines = data.split(b"\n")
    if len(lines) > 2:
        lines[2] = b"<date>"
    return b"\n".join(lines)
