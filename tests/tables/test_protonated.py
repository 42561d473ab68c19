"""--protonated: the protonated structure, read back by gemmi (and the PDB
file by PyMOL): every atom of the input is there as read, every donor of
the dictionary has its polar hydrogens, alternate locations and models are
kept, and names that do not fit the PDB format's columns leave only the
mmCIF file, read back unharmed.

    /usr/bin/python3 tests/tables/test_protonated.py VARNELIX [unittest arguments]
"""

import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree

import collections
import os
import re
import shutil
import subprocess
import unittest

from tables_support import COMPLEXES, ROOT, TempDirTest, binary_from_argv, complexes

try:
    import gemmi
except ImportError:
    gemmi = None

BINARY = None

# Polar hydrogens per donor atom, by residue and atom; of the ammonium any
# one count for all of them (one or three modelled, by the version).
DONOR_HYDROGENS = {("ASN", "ND2"): {2}, ("GLN", "NE2"): {2}, ("ARG", "NE"): {1}, ("ARG", "NH1"): {2},
                   ("ARG", "NH2"): {2}, ("TRP", "NE1"): {1}, ("LYS", "NZ"): {1, 3}, ("SER", "OG"): {1},
                   ("THR", "OG1"): {1}, ("TYR", "OH"): {1}, ("CYS", "SG"): {0, 1}}
BASE_HYDROGENS = {("G", "N2"): 2, ("G", "N1"): 1, ("U", "N3"): 1, ("T", "N3"): 1, ("C", "N4"): 2, ("A", "N6"): 2}
AMINO_ACIDS = {"GLY", "ALA", "VAL", "LEU", "ILE", "MET", "PHE", "TRP", "SER", "THR", "ASN", "GLN", "TYR",
               "LYS", "CYS", "ARG", "HIS", "ASP", "GLU"}  # proline's N carries none
NOTE_KINDS = re.compile(r"protonated structure: (\d+) polar hydrogens placed(?: \(([^)]*)\))?")


def is_hydrogen(atom):
    return atom.element.name in ("H", "D")


def altloc(atom):
    return "" if atom.altloc == "\0" else atom.altloc


def residues_of(model):
    return [residue for chain in model for residue in chain]


def atoms_of(structure):
    """Every atom by (model index, chain, number, insertion, residue, name,
    alternate location): its position, occupancy, B-factor and element."""
    out = {}
    for m, model in enumerate(structure):
        for chain in model:
            for residue in chain:
                for atom in residue:
                    key = (m, chain.name, residue.seqid.num, residue.seqid.icode, residue.name, atom.name,
                           altloc(atom))
                    out[key] = atom
    return out


def polymer_residues(structure):
    """The keys (as atoms_of's first five) of the residues on ATOM records."""
    return {(m, chain.name, r.seqid.num, r.seqid.icode, r.name)
            for m, model in enumerate(structure) for chain in model for r in chain if r.het_flag == "A"}


def run_protonated(tmp, source, *flags):
    """Runs --protonated on `source` into tmp; the stem, stderr."""
    r = subprocess.run([BINARY, "--protonated", "--out-dir", tmp, *flags, source], capture_output=True, timeout=300)
    if r.returncode != 0:
        raise AssertionError("varnelix failed on %s: %s" % (source, r.stderr.decode(errors="replace")))
    stem = os.path.join(tmp, os.path.basename(source).split(".")[0])
    return stem, r.stderr.decode(errors="replace")


def note_counts(stderr):
    m = NOTE_KINDS.search(stderr)
    assert m, stderr
    kinds = {}
    for part in (m.group(2) or "").split(", "):
        if part:
            n, kind = part.split(" ", 1)
            kinds[kind] = int(n)
    return int(m.group(1)), kinds


def base_letter(name):
    return name[-1] if name in ("DA", "DC", "DG", "DT", "A", "C", "G", "U") else None


@unittest.skipIf(gemmi is None, "gemmi (python3-gemmi) is not installed")
class Protonated(TempDirTest):
    def check_structure(self, source, stem, stderr, pdb_expected=True, file_hydrogens=False):
        """What every protonated structure holds, read back by gemmi."""
        given = gemmi.read_structure(source)
        given.setup_entities()
        original = atoms_of(given)
        files = [stem + "_HB_protonated.cif"] + ([stem + "_HB_protonated.pdb"] if pdb_expected else [])
        self.assertEqual(os.path.exists(stem + "_HB_protonated.pdb"), pdb_expected, stderr)
        total, kinds = note_counts(stderr)
        self.assertEqual(sum(kinds.values()), total)
        for path in files:
            written = atoms_of(gemmi.read_structure(path))
            self.assertEqual(len(gemmi.read_structure(path)), len(given), path + ": the models")
            # Every heavy atom of the input, as read.
            for key, atom in original.items():
                if is_hydrogen(atom):
                    continue
                self.assertIn(key, written, path)
                w = written[key]
                self.assertLess(atom.pos.dist(w.pos), 0.0006, (path, key))
                self.assertAlmostEqual(atom.occ, w.occ, places=2, msg=(path, key))
                self.assertAlmostEqual(atom.b_iso, w.b_iso, places=2, msg=(path, key))
                self.assertEqual(atom.element.name, w.element.name, (path, key))
            # Without --hydrogens input the file's own of protein and nucleic
            # acid give way to the placed ones.
            added = {k: a for k, a in written.items()
                     if is_hydrogen(a) and (k not in original or not file_hydrogens)}
            self.assertEqual(len(added), total, path)
            kept = sum(1 for a in original.values() if file_hydrogens or not is_hydrogen(a))
            self.assertEqual(len(written), len(added) + kept, path)
            self.assertEqual(sum(kinds.values()), len(added), path)
            carried = {k: a for k, a in written.items() if is_hydrogen(a)} if file_hydrogens else added
            self.check_donors(path, written, carried, polymer_residues(given), not file_hydrogens)

    def check_donors(self, path, written, added, polymer, modelled):
        """Every donor of the dictionary carries its hydrogens, each within a
        bond of it, of its residue and alternate location."""
        residues = collections.defaultdict(list)
        for key, atom in written.items():
            residues[key[:5]].append((key, atom))
        per_kind = collections.Counter()
        ammonium = set()
        for rkey, atoms in residues.items():
            name = rkey[4]
            hydrogens = [(k, a) for k, a in atoms if k in added]
            heavy = [(k, a) for k, a in atoms if not is_hydrogen(a)]
            if hydrogens:
                self.assertIn(rkey, polymer, (path, "hydrogens of a ligand"))
            # Hydrogens per donor: the nearest heavy atom of the hydrogen's
            # location (or of none) carries it, within a bond.
            on = collections.Counter()
            for k, h in hydrogens:
                near = min((ka for ka in heavy if ka[0][6] in (k[6], "")), key=lambda ka: ka[1].pos.dist(h.pos))
                self.assertLess(near[1].pos.dist(h.pos), 1.4, (path, k))
                on[(near[0][5], near[0][6])] += 1
            for k, a in heavy:
                expect = DONOR_HYDROGENS.get((name, a.name))
                if name in AMINO_ACIDS and a.name == "N":
                    expect = {1, 3}  # a chain start's amine: one or three
                letter = base_letter(name)
                if letter and (letter, a.name) in BASE_HYDROGENS:
                    expect = {BASE_HYDROGENS[(letter, a.name)]}
                if expect is None or rkey not in polymer:
                    continue
                n = on[(a.name, k[6])]
                self.assertIn(n, expect, (path, k))
                if name == "LYS" and a.name == "NZ" and modelled:
                    ammonium.add(n)
            if name == "HIS":
                ring = on[("ND1", "")] + on[("NE2", "")]
                if any(k[6] == "" for k, a in heavy if a.name in ("ND1", "NE2")):
                    self.assertIn(ring, (1, 2), (path, rkey, "one state per ring"))
        self.assertLessEqual(len(ammonium), 1, (path, "every ammonium alike"))

    def test_complexes(self):
        for name in complexes():
            with self.subTest(name):
                source = os.path.join(COMPLEXES, name)
                tmp = self.tmp + "/" + name.replace(".", "_")
                os.makedirs(tmp)
                stem, stderr = run_protonated(tmp, source)
                self.check_structure(source, stem, stderr)
                # Waters and ligands are kept, whole.
                given = gemmi.read_structure(source)
                for path in (stem + "_HB_protonated.cif", stem + "_HB_protonated.pdb"):
                    written = gemmi.read_structure(path)
                    for kind in ("HOH", "ligand"):
                        def count(st):
                            return sum(len(r) for r in residues_of(st[0]) if (r.name == "HOH") == (kind == "HOH")
                                       and (kind == "HOH" or r.het_flag == "H"))
                        self.assertEqual(count(written), count(given), (path, kind))
                if name == "3CRO.pdb":
                    # -PP places the hydrogens anew, not the atoms.
                    os.makedirs(tmp + "/pp")
                    pp_stem, pp_stderr = run_protonated(tmp + "/pp", source, "-PP", "1")
                    self.check_structure(source, pp_stem, pp_stderr)

    def test_two_locations_keep_their_letters(self):
        # A lysine and an asparagine of 1AZP in two locations, B a little away.
        with open(os.path.join(COMPLEXES, "1AZP.pdb"), encoding="latin-1") as f:
            lines = f.read().splitlines()
        out = []
        for line in lines:
            if line.startswith("ATOM") and line[17:20] in ("LYS", "ASN") and line[22:26].strip() in ("3", "22") \
                    and line[16] == " " and not line[76:78].strip() in ("H", "D"):
                a = line[:16] + "A" + line[17:54] + "  0.60" + line[60:]
                x = float(line[30:38]) + 0.4
                b = line[:16] + "B" + line[17:30] + "%8.3f" % x + line[38:54] + "  0.40" + line[60:]
                out += [a, b]
            else:
                out.append(line)
        source = os.path.join(self.tmp, "twoloc.pdb")
        with open(source, "w") as f:
            f.write("\n".join(out) + "\n")
        stem, stderr = run_protonated(self.tmp, source)
        self.check_structure(source, stem, stderr)
        for path in (stem + "_HB_protonated.cif", stem + "_HB_protonated.pdb"):
            st = gemmi.read_structure(path)
            for residue in residues_of(st[0]):
                if residue.seqid.num in (3, 22) and residue.name in ("LYS", "ASN"):
                    located = collections.defaultdict(set)
                    for atom in residue:
                        located[altloc(atom)].add(atom.name)
                        if is_hydrogen(atom):
                            self.assertAlmostEqual(atom.occ, 0.6 if altloc(atom) == "A" else 0.4, places=2)
                    self.assertEqual(set(located), {"A", "B"}, path)
                    self.assertEqual(located["A"], located["B"], path)
                    self.assertTrue(any(n.startswith("H") for n in located["B"]), path)

    def test_an_ensemble_keeps_its_models(self):
        with open(os.path.join(COMPLEXES, "3CRO.pdb"), encoding="latin-1") as f:
            body = [line for line in f.read().splitlines() if line.startswith(("ATOM", "HETATM"))]
        text = []
        for m in (1, 2):
            text.append("MODEL     %4d" % m)
            for line in body:
                x = float(line[30:38]) + (m - 1) * 0.25
                text.append(line[:30] + "%8.3f" % x + line[38:])
            text.append("ENDMDL")
        source = os.path.join(self.tmp, "ensemble.pdb")
        with open(source, "w") as f:
            f.write("\n".join(text) + "\nEND\n")
        stem, stderr = run_protonated(self.tmp, source)
        self.check_structure(source, stem, stderr)
        st = gemmi.read_structure(stem + "_HB_protonated.pdb")
        counts = [sum(1 for r in residues_of(model) for a in r if is_hydrogen(a)) for model in st]
        self.assertEqual(len(counts), 2)
        self.assertEqual(counts[0], counts[1])
        self.assertGreater(counts[0], 0)

    def test_hostile_names_stay_safe(self):
        # A chain name with blanks and both quotes, a ligand named with a
        # quote: no PDB file can hold them, the mmCIF gives them back as
        # they were; a control character never reaches the file as one.
        hostile = "it's \"x\" y"
        for chain, residue in ((hostile, None), (None, "A\u0001N")):
            with self.subTest(chain=chain, residue=residue):
                doc = gemmi.cif.read(os.path.join(COMPLEXES, "5UGO.cif"))
                sites = doc.sole_block().find("_atom_site.", ["auth_asym_id", "label_asym_id", "auth_comp_id"])
                first = sites[0][0]
                for row in sites:
                    if row[0] == first:
                        if chain:
                            row[0] = gemmi.cif.quote(chain)
                        if residue and row[2] == "HOH":
                            row[2] = gemmi.cif.quote(residue)
                source = os.path.join(self.tmp, "hostile.cif")
                doc.write_file(source)
                stem, stderr = run_protonated(self.tmp, source)
                self.assertIn("written as mmCIF only", stderr)
                self.assertFalse(os.path.exists(stem + "_HB_protonated.pdb"))
                with open(stem + "_HB_protonated.cif", encoding="latin-1") as f:
                    text = f.read()
                self.assertNotIn("\u0001", text)
                back = gemmi.read_structure(stem + "_HB_protonated.cif")
                if chain:
                    self.check_structure(source, stem, stderr, pdb_expected=False)
                    self.assertIn(chain, [c.name for c in back[0]])

    def test_file_hydrogens_are_kept_with_hydrogens_input(self):
        folder = os.path.join(ROOT, "tests", "data", "input-hydrogens")
        source = os.path.join(folder, sorted(f for f in os.listdir(folder) if f.endswith(".pdb"))[0])
        stem, stderr = run_protonated(self.tmp, source, "--hydrogens", "input")
        self.check_structure(source, stem, stderr, file_hydrogens=True)
        given = atoms_of(gemmi.read_structure(source))
        written = atoms_of(gemmi.read_structure(stem + "_HB_protonated.cif"))
        for key, atom in given.items():
            self.assertIn(key, written)
            self.assertLess(atom.pos.dist(written[key].pos), 0.0006)
        self.assertIn("hydrogens of the input kept as read", stderr)

    def test_flips_applied_are_written_turned(self):
        # The amide as the coordinate file has it turned, its hydrogens on
        # the turned nitrogen.
        amide = os.path.join(ROOT, "tests", "data", "e2e", "flips-amide-apply", "amide.pdb")
        stem, stderr = run_protonated(self.tmp, amide, "--flips", "apply")
        given = atoms_of(gemmi.read_structure(amide))
        turned = atoms_of(gemmi.read_structure(stem + "_HB.pdb"))
        written = atoms_of(gemmi.read_structure(stem + "_HB_protonated.pdb"))
        amide_atoms = [k for k in given if (k[4], k[5]) in (("GLN", "OE1"), ("GLN", "NE2"))]
        self.assertEqual(len(amide_atoms), 2)
        for k in amide_atoms:
            self.assertGreater(given[k].pos.dist(written[k].pos), 1.0, "the amide turned")
            self.assertLess(turned[k].pos.dist(written[k].pos), 0.0006)
        ne2 = [a for k, a in written.items() if k[4] == "GLN" and k[5] == "NE2"][0]
        for name in ("HE21", "HE22"):
            h = [a for k, a in written.items() if k[4] == "GLN" and k[5] == name][0]
            self.assertLess(h.pos.dist(ne2.pos), 1.05, name)

    @unittest.skipIf(not os.path.exists("/usr/bin/python3"), "no /usr/bin/python3")
    def test_pymol_loads_the_pdb_file(self):
        probe = subprocess.run(["/usr/bin/python3", "-c", "import pymol"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("PyMOL's module is not installed")
        source = os.path.join(COMPLEXES, "1ZME.pdb")
        stem, _ = run_protonated(self.tmp, source)
        pdb = stem + "_HB_protonated.pdb"
        script = ("import sys\nfrom pymol import cmd\ncmd.load(sys.argv[1], 'p')\n"
                  "print(cmd.count_atoms('p'), cmd.count_atoms('p and elem H'))\n")
        r = subprocess.run(["/usr/bin/python3", "-c", script, pdb], capture_output=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        atoms, hydrogens = map(int, r.stdout.split()[-2:])
        st = gemmi.read_structure(pdb)
        self.assertEqual(atoms, st[0].count_atom_sites())
        self.assertEqual(hydrogens, sum(1 for r_ in residues_of(st[0]) for a in r_ if is_hydrogen(a)))


if __name__ == "__main__":
    BINARY = binary_from_argv()
    unittest.main()
