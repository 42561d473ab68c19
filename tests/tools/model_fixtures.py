#!/usr/bin/env python3
"""Builds the donor-modelling end-to-end cases tests/data/e2e/model-*.

Every fixture is placed by hand from internal coordinates (bond, angle,
torsion), so the records it must produce follow from its construction: an
acceptor put on the line from a donor through the hydrogen of torsion T at
distance r is met best at T, at r - bond, with an angle of 180 degrees.

    model_fixtures.py BIN     writes the cases and their expected files

The expected files come from running BIN, but only after every record of
the run has been checked against two independent sources:
  * the claims written next to each fixture below (which records exist,
    their torsions, and distances and angles that follow from the geometry);
  * a double-precision model of the scans, written here from the program's
    rules, which must give the same records in the same order, every
    distance within 0.0015 A, every angle within 0.02 degrees (0.1 near 180,
    where the single-precision arc-cosine is coarse) and the same torsions.
The last printed digit of distances and angles, and the hydrogen
coordinates, cannot be derived by hand; for those the program's output is
accepted once the checks above hold.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "data", "e2e")


# --- vectors -----------------------------------------------------------------

def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def norm(a): return math.sqrt(dot(a, a))
def unit(a): return mul(a, 1.0 / norm(a))
def dist(a, b): return norm(sub(a, b))
def rounded(p): return tuple(round(v, 3) for v in p)


# The program turns degrees into radians with 0.01745328, a little short of
# pi/180: 180 of its 2-degree steps fall 0.00026 degrees short of a full
# turn. The model scans with that factor too.
PROGRAM_DEGREE = 0.01745328


def place(a, b, c, angle, torsion, bond, degree=math.pi / 180.0):
    """Atom d bonded to c with angle b-c-d and torsion a-b-c-d (IUPAC sign)."""
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    th, ph = math.pi - (180.0 - angle) * degree, torsion * degree
    d2 = (-bond * math.cos(th), bond * math.sin(th) * math.cos(ph), bond * math.sin(th) * math.sin(ph))
    return add(c, add(mul(bc, d2[0]), add(mul(m, d2[1]), mul(n, d2[2]))))


def torsion(p1, p2, p3, p4):
    b1, b2, b3 = sub(p2, p1), sub(p3, p2), sub(p4, p3)
    n1, n2 = cross(b1, b2), cross(b2, b3)
    x = dot(n1, n2)
    y = dot(cross(n1, n2), unit(b2))
    return math.degrees(math.atan2(y, x))


def angle_at(a, b, c):
    u, v = sub(a, b), sub(c, b)
    return math.degrees(math.acos(max(-1.0, min(1.0, dot(u, v) / (norm(u) * norm(v))))))


def on_line(donor, h, r):
    """The point r from the donor on the line through the hydrogen."""
    return add(donor, mul(unit(sub(h, donor)), r))


# --- structures --------------------------------------------------------------

class Atom:
    def __init__(self, kind, name, res, chain, resno, pos, altloc=" "):
        self.kind, self.name, self.res, self.chain, self.resno = kind, name, res, chain, resno
        self.altloc = altloc
        self.pos = rounded(pos)


class Fixture:
    def __init__(self):
        self.atoms = []

    def protein(self, name, res, chain, resno, pos, altloc=" "):
        self.atoms.append(Atom("P", name, res, chain, resno, pos, altloc))
        return self.atoms[-1].pos

    def nucleic(self, name, res, chain, resno, pos, altloc=" "):
        self.atoms.append(Atom("N", name, res, chain, resno, pos, altloc))
        return self.atoms[-1].pos

    def pdb(self):
        lines = []
        for k, a in enumerate(self.atoms, 1):
            resfield = a.res if a.kind == "P" else (" " + a.res.strip()).rjust(3)
            x, y, z = a.pos
            lines.append("ATOM  %5d  %-3s%s%3s %s%4d    %8.3f%8.3f%8.3f  1.00 20.00" %
                         (k, a.name, a.altloc, resfield, a.chain, a.resno, x, y, z))
        return "\n".join(lines) + "\nEND\n"


def backbone(f, res, chain, resno, n, ca, c, psi=120.0, prev_c=None, phi=None):
    """Backbone atoms; with phi, C is placed from the previous C."""
    f.protein("N  ", res, chain, resno, n)
    f.protein("CA ", res, chain, resno, ca)
    if phi is not None:
        c = place(prev_c, n, ca, 111.0, phi, 1.52)
    c = f.protein("C  ", res, chain, resno, c)
    o = f.protein("O  ", res, chain, resno, place(n, ca, c, 121.0, psi + 180.0, 1.23))
    return c, o


# --- the model: the program's rules, in double precision ---------------------

PROTEIN_GROUPS = {
    # (residue, atom): (bonded, third, extra, bond, angle, steps, hydrogens)
    # hydrogens: (name, start, planar) relative to the measured base torsion
    ("ASN", "ND2"): ("CG ", "CB ", None, 1.0, 120.0, 31, [("HD21", -30, 0), ("HD22", 150, 180)]),
    ("GLN", "NE2"): ("CD ", "CG ", None, 1.0, 120.0, 31, [("HE21", -30, 0), ("HE22", 150, 180)]),
    ("ARG", "NH1"): ("CZ ", "NE ", None, 1.0, 120.0, 31, [("HH11", -30, 0), ("HH12", 150, 180)]),
    ("ARG", "NH2"): ("CZ ", "NE ", None, 1.0, 120.0, 31, [("HH21", -30, 0), ("HH22", 150, 180)]),
    ("SER", "OG "): ("CB ", "CA ", None, 0.96, 106.0, 181, [(" HG1", 0, None)]),
    ("THR", "OG1"): ("CB ", "CA ", None, 0.96, 106.0, 181, [(" HG1", 0, None)]),
    ("TYR", "OH "): ("CZ ", "CE1", None, 0.96, 106.0, 181, [(" HH ", 0, None)]),
    ("CYS", "SG "): ("CB ", "CA ", None, 1.325, 95.0, 181, [(" HG1", 0, None)]),
    ("LYS", "NZ "): ("CE ", "CD ", None, 1.0, 120.0, 181, [(" HZ1", 0, None)]),
    ("ARG", "NE "): ("CD ", "CG ", ("CZ ", 0), 1.0, 120.0, 31, [(" HE ", -30, 0)]),
    ("HIS", "ND1"): ("CG ", "CB ", None, 1.0, 126.0, 11, [(" HD1", -10, 0)]),
    ("HIS", "NE2"): ("CD2", "CG ", None, 1.0, 120.0, 11, [(" HE2", 170, 180)]),
    ("TRP", "NE1"): ("CD1", "CG ", None, 0.976, 126.0, 31, [(" HE1", 150, 180)]),
}
BACKBONE = ("CA ", "C  ", ("C  ", -1), 0.997, 117.0, 31, [(" HN ", -30, 0)])
# --all-donors: a backbone N without the C of residue r-1 in its window is
# an amine whose hydrogen turns a full circle.
TERMINAL_AMINE = ("CA ", "C  ", None, 1.0, 120.0, 181, [(" H1 ", 0, None)])
# Reference atoms are looked for this many table positions either side of
# the donor; of several matches the last counts.
SIDE_CHAIN_WINDOW, BACKBONE_WINDOW, NUCLEIC_WINDOW = 20, 40, 30
HAND_OFFS = {("ASN", "OD1"), ("GLN", "OE1"), ("ASP", "OD1"), ("ASP", "OD2"), ("GLU", "OE1"), ("GLU", "OE2")}
NUCLEIC_GROUPS = {
    # donor: (residues, A, B, bond, angle, hydrogens (name, start, planar))
    "N2 ": (("DG ", " G "), "N3 ", "C2 ", 1.0, 121.5, [(" H21", -30, 0), (" H22", 150, 180)]),
    "N1 ": (("DG ", " G "), "N3 ", "C2 ", 1.01, 117.0, [(" H1 ", 150, 180)]),
    "N3 ": (("DT ", " T ", " U "), "N1 ", "C2 ", 1.01, 115.4, [(" H3 ", 150, 180)]),
    "N4 ": (("DC ", " C "), "N3 ", "C4 ", 1.0, 121.5, [(" H41", -30, 0), (" H42", 150, 180)]),
    "N6 ": (("DA ", " A "), "C5 ", "C6 ", 1.0, 121.5, [(" H61", -30, 0), (" H62", 150, 180)]),
}
# --all-donors: sugar hydroxyls of any nucleotide. donor: (third, bonded,
# hydrogen, residue offset of the P that makes the oxygen an ester, None for
# never).
HYDROXYLS = {
    "O2'": ("C1'", "C2'", "HO2'", None),
    "O5'": ("C4'", "C5'", "HO5'", 0),
    "O3'": ("C4'", "C3'", "HO3'", 1),
}
# Report sections: planar and nonplanar amino groups of protein and of the
# nucleic acid, rotatable groups of protein, and (--all-donors) rotatable
# hydroxyls of the nucleic acid.
SECTIONS = ["pp", "pn", "np", "nn", "rot", "rotn"]


def can_accept(a):
    """The acceptor rule for protein atoms."""
    return a.name[0] in "OS" or a.name == "ND1" or (a.name == "NE2" and a.res == "HIS")


class Record:
    def __init__(self, **kw):
        self.__dict__.update(kw)


# N9 of a purine, N1 of a pyrimidine: bonded to the sugar, they accept nothing.
GLYCOSIDIC = {("N9 ", r) for r in ("DA ", " A ", "DG ", " G ")} | \
    {("N1 ", r) for r in ("DC ", " C ", "DT ", " T ", " U ")}


def model(f, max_h_acceptor=3.0, min_angle=90.0, max_donor_acceptor=3.5, protein_protein=False,
          all_donors=False, compat=False):
    """The records of fixture f; `compat` for the rules of version 1.0
    (--compat 1.0)."""
    prot = [a for a in f.atoms if a.kind == "P"]
    nuc = [a for a in f.atoms if a.kind == "N"]
    chain_count = 0
    previous_chain = " "
    for a in prot:
        if a.chain != previous_chain:
            chain_count, previous_chain = chain_count + 1, a.chain
    lists = {k: [] for k in SECTIONS}

    def refs(table, i, window, wanted):
        found = [None] * len(wanted)
        for k in range(max(0, i - window), min(len(table), i + window + 1)):
            for r, (name, off) in enumerate(wanted):
                if table[k].name == name and table[k].resno == table[i].resno + off:
                    found[r] = k
        return None if None in found else found

    def scan(third, bonded, donor, ang, bond, start, steps, planar_step, acceptors):
        best = [None] * len(acceptors)   # (angle, dist, torsion, h)
        ties = [set() for _ in acceptors]
        planar = [None] * len(acceptors)
        for n in range(steps):
            tor = start + 2.0 * n
            h = place(third, bonded, donor, ang, tor, bond, PROGRAM_DEGREE)
            for k, acc in enumerate(acceptors):
                d = dist(acc, h)
                a = angle_at(donor, h, acc)
                if n + 1 == planar_step:
                    planar[k] = (d, a)
                if d >= 1.6:
                    if best[k] is None or a > best[k][0] + 1e-6:
                        best[k] = (a, d, tor, h)
                        ties[k] = {tor}
                    elif abs(a - best[k][0]) <= 1e-6:
                        ties[k].add(tor)
        return best, ties, planar

    def emit(best, ties, planar, candidates, h_name, donor_idx, planar_tor, plist, blist):
        for k, (donor_acceptor, j, tab) in enumerate(candidates):
            if planar_tor is not None and planar[k] is not None:
                d, a = planar[k]
                if 1.6 <= d <= max_h_acceptor and a > min_angle:
                    lists[plist].append(Record(dist=donor_acceptor, hdist=d, angle=a, tors={planar_tor}, name=h_name,
                                               donor=donor_idx, acc=j, acctab=tab, h=None))
        for k, (donor_acceptor, j, tab) in enumerate(candidates):
            if best[k] is not None and best[k][1] <= max_h_acceptor and best[k][0] > min_angle:
                lists[blist].append(Record(dist=donor_acceptor, hdist=best[k][1], angle=best[k][0], tors=ties[k],
                                           name=h_name, donor=donor_idx, acc=j, acctab=tab, h=best[k][3]))

    def find_partners(i):
        candidates = []
        for j, a in enumerate(nuc):
            if a.name[0] in "CH" or a.name == "P  ":
                continue
            if not compat and (a.name, a.res) in GLYCOSIDIC:
                continue
            d = dist(prot[i].pos, a.pos)
            assert abs(d - max_donor_acceptor) > 0.01, "fixture too near the cut-off"
            if d > max_donor_acceptor:
                continue
            g = NUCLEIC_GROUPS.get(a.name)
            if g and a.res in g[0]:
                found = refs(nuc, j, NUCLEIC_WINDOW, [(g[1], 0), (g[2], 0)])
                # The bases donate only to protein atoms that can accept.
                if found and (compat or can_accept(prot[i])):
                    for h_name, start, planar_tor in g[5]:
                        best, ties, planar = scan(nuc[found[0]].pos, nuc[found[1]].pos, a.pos, g[4], g[3],
                                                  start, 31, 16, [prot[i].pos])
                        emit(best, ties, planar, [(d, i, "P")], h_name, j, planar_tor, "pn", "nn")
                continue
            hydroxyl = HYDROXYLS.get(a.name)
            if all_donors and hydroxyl and can_accept(prot[i]):
                third, bonded, h_name, ester = hydroxyl
                esterified = ester is not None and any(
                    nuc[k].name == "P  " and nuc[k].chain == a.chain and nuc[k].resno == a.resno + ester
                    for k in range(max(0, j - NUCLEIC_WINDOW), min(len(nuc), j + NUCLEIC_WINDOW + 1)))
                found = refs(nuc, j, NUCLEIC_WINDOW, [(bonded, 0), (third, 0)])
                if found and not esterified:
                    best, ties, planar = scan(nuc[found[1]].pos, nuc[found[0]].pos, a.pos, 106.0, 0.96,
                                              0.0, 181, 0, [prot[i].pos])
                    emit(best, ties, planar, [(d, i, "P")], h_name, j, None, None, "rotn")
            candidates.append((d, j, "N"))
        if protein_protein and chain_count > 1:
            for k, a in enumerate(prot):
                if a.chain == prot[i].chain:
                    continue
                if not can_accept(a):
                    continue
                d = dist(prot[i].pos, a.pos)
                if d <= max_donor_acceptor:
                    candidates.append((d, k, "P"))
        assert len(candidates) <= 10
        for k in range(1, len(candidates)):
            if candidates[k][0] < candidates[0][0]:
                candidates[0], candidates[k] = candidates[k], candidates[0]
        return candidates

    def donor(i, g, window):
        candidates = find_partners(i)
        if not candidates:
            return
        bonded, third, extra, bond, ang, steps, hyd = g
        wanted = [(bonded, 0), (third, 0)] + ([extra] if extra else [])
        found = refs(prot, i, window, wanted)
        if not found:
            return
        b, c = prot[found[0]].pos, prot[found[1]].pos
        base = 0.0
        if extra:
            base = torsion(prot[found[2]].pos, prot[i].pos, b, c) + 180.0
        accs = [(prot if tab == "P" else nuc)[j].pos for _, j, tab in candidates]
        for h_name, start, planar in hyd:
            best, ties, pl = scan(c, b, prot[i].pos, ang, bond, base + start, steps, (steps + 1) // 2 if planar is not None else 0, accs)
            ties = [{t - base + round(base, 1) for t in s} for s in ties]  # printed to one decimal
            emit(best, ties, pl, candidates, h_name, i, None if planar is None else round(base, 1) + planar,
                 "pp", "np" if planar is not None else "rot")

    for i, a in enumerate(prot):
        key = (a.res, a.name)
        if key in PROTEIN_GROUPS:
            donor(i, PROTEIN_GROUPS[key], SIDE_CHAIN_WINDOW)
        elif key in HAND_OFFS and not (compat and protein_protein):
            find_partners(i)
        if a.name == "N  " and a.res != "PRO":
            chain_start = all_donors and refs(prot, i, BACKBONE_WINDOW, [BACKBONE[2]]) is None
            donor(i, TERMINAL_AMINE if chain_start else BACKBONE, BACKBONE_WINDOW)
        if not (compat and protein_protein) and a.name == "O  ":
            find_partners(i)
    return prot, nuc, lists, chain_count


# --- comparing a run with the model -----------------------------------------


def parse_report(text):
    out, cur = {}, None
    heads = {"Hydrogen bonds with planar amino groups of protein": "pp",
             "Hydrogen bonds with planar amino groups of DNA": "pn",
             "Hydrogen bonds with nonplanar amino groups of protein": "np",
             "Hydrogen bonds with nonplanar amino groups of DNA": "nn",
             "Hydrogen bonds with rotatable OH or NH3(+) groups of protein": "rot",
             "Hydrogen bonds with rotatable OH groups of nucleic acid": "rotn"}
    for line in text.splitlines():
        if line.strip() in heads:
            cur = heads[line.strip()]
            out[cur] = []
        elif cur and len(line) == 77:
            out[cur].append(line)
    return out


def check_run(name, f, report, coords, claims, **cut):
    prot, nuc, lists, _ = model(f, **cut)
    got = parse_report(report)
    errors = []

    def atom_fields(a):
        return "%4s %3s %s %4d" % (a.name, a.res, a.chain, a.resno)

    for sec in SECTIONS:
        want = lists[sec]
        have = got.get(sec, [])
        if len(want) != len(have):
            errors.append("%s: %d records, model has %d" % (sec, len(have), len(want)))
            continue
        for r, line in zip(want, have):
            donors = nuc if sec in ("pn", "nn", "rotn") else prot
            acceptors = prot if r.acctab == "P" else nuc
            ids = "%4s %s  %s" % (r.name, atom_fields(donors[r.donor]), atom_fields(acceptors[r.acc]))
            if line[11:48] != ids:
                errors.append("%s: %r is not %r" % (sec, line[11:48], ids))
            near180 = r.angle > 179.5
            checks = [(float(line[0:8]), r.dist, 0.0011), (float(line[50:58]), r.hdist, 0.0015),
                      (float(line[60:70]), r.angle, 0.1 if near180 else 0.02)]
            for v, w, tol in checks:
                if abs(v - w) > tol:
                    errors.append("%s: %s value %.3f, model %.4f" % (sec, line[11:15], v, w))
            if line[72:77] not in {"%5.1f" % t for t in r.tors}:
                errors.append("%s: %s torsion %s, model %s" % (sec, line[11:15], line[72:77], sorted(r.tors)))
    # Coordinate file: every atom once, hydrogens of best positions in front.
    expect = []
    for tab, lst in ((prot, ("np", "rot")), (nuc, ("nn", "rotn"))):
        for i, a in enumerate(tab):
            for sec in lst:
                for r in lists[sec]:
                    if r.donor == i:
                        expect.append(("HETATM", r.name, a, r.h))
            expect.append(("ATOM", " " + a.name, a, a.pos))
    lines = coords.splitlines()
    if len(lines) != len(expect):
        errors.append("coordinate file has %d lines, model %d" % (len(lines), len(expect)))
    else:
        for line, (kind, nm, a, pos) in zip(lines, expect):
            if not line.startswith(kind) or line[12:16] != nm or line[17:26] != "%3s %s%4d" % (a.res, a.chain, a.resno):
                errors.append("coordinate line %r, model %s %s" % (line, kind, nm))
            elif any(abs(float(line[30 + 8 * k:38 + 8 * k]) - pos[k]) > 0.002 for k in range(3)):
                errors.append("coordinate line %r, model %s" % (line, rounded(pos)))
    for claim in claims:
        msg = claim(got)
        if msg:
            errors.append("claim: " + msg)
    if errors:
        sys.exit("%s:\n  %s" % (name, "\n  ".join(errors)))


def record(sec, h_name, donor_res, acc_name, tors=None, hdist=None, angle_min=None, hdist_min=None):
    """A claim: a record of `h_name` of residue `donor_res` to `acc_name` exists."""
    def check(g):
        for line in g.get(sec, []):
            if line[11:15] == h_name and line[21:31].strip().endswith(donor_res) and line[33:37] == acc_name:
                if tors is not None and line[72:77] not in tors:
                    return "%s %s torsion %s not in %s" % (sec, h_name, line[72:77], tors)
                if hdist is not None and abs(float(line[50:58]) - hdist) > 0.0015:
                    return "%s %s distance %s, not %.3f" % (sec, h_name, line[50:58], hdist)
                if hdist_min is not None and float(line[50:58]) < hdist_min:
                    return "%s %s distance %s below %.3f" % (sec, h_name, line[50:58], hdist_min)
                if angle_min is not None and float(line[60:70]) < angle_min:
                    return "%s %s angle %s below %.1f" % (sec, h_name, line[60:70], angle_min)
                return None
        return "no %s record of %s %s to %s" % (sec, h_name, donor_res, acc_name)
    return check


def absent(sec, h_name):
    return lambda g: ("%s record of %s present" % (sec, h_name)) if any(
        l[11:15] == h_name for l in g.get(sec, [])) else None


def absent_record(sec, h_name, donor_res):
    """A claim: no record of `h_name` of residue `donor_res` in `sec`."""
    return lambda g: ("%s record of %s %s present" % (sec, h_name, donor_res)) if any(
        l[11:15] == h_name and l[21:31].strip().endswith(" " + donor_res) for l in g.get(sec, [])) else None


def count(sec, n):
    return lambda g: None if len(g.get(sec, [])) == n else "%s has %d records, not %d" % (
        sec, len(g.get(sec, [])), n)


# --- the fixtures ------------------------------------------------------------

def asparagine_side(f, resno, origin, chain="A"):
    """An asparagine with its atoms placed from standard internal coordinates."""
    n = add(origin, (0.0, 0.0, 0.0))
    ca = add(origin, (1.458, 0.0, 0.0))
    c = place((0.0, 1.0, 0.0), n, ca, 111.0, -60.0, 1.52)
    c, o = backbone(f, "ASN", chain, resno, n, ca, c)
    cb = f.protein("CB ", "ASN", chain, resno, place(c, n, ca, 110.5, -122.5, 1.53))
    cg = f.protein("CG ", "ASN", chain, resno, place(n, ca, cb, 113.0, -65.0, 1.52))
    f.protein("OD1", "ASN", chain, resno, place(ca, cb, cg, 121.0, -50.0, 1.23))
    nd2 = f.protein("ND2", "ASN", chain, resno, place(ca, cb, cg, 116.0, 130.0, 1.33))
    return cb, cg, nd2


def fixture_asparagine():
    # ASN 10: acceptor on the line through the planar "HD21" (torsion 0), 2.9
    # from ND2: planar and nonplanar records alike, 1.900, 180, torsion 0.0.
    # ASN 20: the same at 2.5: the planar hydrogen is 1.5 from the acceptor,
    # no planar record; positions within +-22 degrees stay below 1.6
    # (|H-A|^2 = 7.25 - 5 (0.25 + 0.75 cos t) >= 2.56 needs |t| >= 23.5), so
    # the best is torsion -24 or +24 at about 1.604 (the acceptor is rounded to
    # 0.001 A), the two being mirror images.
    f = Fixture()
    out = []
    for resno, origin, r in ((10, (5.0, 3.0, 1.0), 2.9), (20, (25.0, 3.0, 1.0), 2.5)):
        cb, cg, nd2 = asparagine_side(f, resno, origin)
        h = place(cb, cg, nd2, 120.0, 0.0, 1.0)
        out.append(on_line(nd2, h, r))
    f.nucleic("O2 ", "DC ", "B", 3, out[0])
    f.nucleic("O2 ", "DC ", "B", 4, out[1])
    claims = [
        record("pp", "HD21", "10", " O2 ", tors={"  0.0"}, hdist=1.9, angle_min=179.9),
        record("np", "HD21", "10", " O2 ", tors={"  0.0"}, hdist=1.9, angle_min=179.9),
        absent("pp", "HD22"), absent("np", "HD22"), count("pp", 1),
        record("np", "HD21", "20", " O2 ", tors={"-24.0", " 24.0"}, hdist_min=1.6),
        count("np", 2),
    ]
    return f, claims


def fixture_arginine():
    # ARG 30: NH2 with one acceptor on the line of "HH22" at torsion 196
    # (2.9 A) and one on the line of "HH21" at -6 (3.0 A): best torsions
    # 196.0, not -164.0, and -6.0. The planar "HH22" is 16 degrees off the
    # first line (cos = 0.25 + 0.75 cos 16), 1.944 from it at 159 degrees,
    # so it gives a planar record too, with torsion 180.0.
    # ARG 40: NE with CG-CD-NE-CZ = 170, so T0 = 350 and the scan runs 320 to
    # 380; the acceptor lies on the line of the hydrogen at 364 (2.9 A):
    # planar record at 350.0, nonplanar at 364.0.
    f = Fixture()
    for resno, origin in ((30, (0.0, 0.0, 0.0)), (40, (30.0, 0.0, 0.0))):
        cd = f.protein("CD ", "ARG", "A", resno, add(origin, (0.0, 0.0, 0.0)))
        cg = f.protein("CG ", "ARG", "A", resno, add(origin, (-0.9, 1.2, 0.3)))
        ne = f.protein("NE ", "ARG", "A", resno, place(add(origin, (-1.2, 2.5, 0.0)), cg, cd, 112.0, 175.0, 1.46))
        cz = f.protein("CZ ", "ARG", "A", resno, place(cg, cd, ne, 124.0, 170.0, 1.33))
        nh1 = f.protein("NH1", "ARG", "A", resno, place(cd, ne, cz, 120.0, 0.0, 1.33))
        nh2 = f.protein("NH2", "ARG", "A", resno, place(cd, ne, cz, 120.0, 180.0, 1.33))
        if resno == 30:
            a22 = on_line(nh2, place(ne, cz, nh2, 120.0, 196.0, 1.0), 2.9)
            a21 = on_line(nh2, place(ne, cz, nh2, 120.0, -6.0, 1.0), 3.0)
        else:
            t0 = torsion(cz, ne, cd, cg) + 180.0
            assert abs(t0 - 350.0) < 0.05, t0
            a_ne = on_line(ne, place(cg, cd, ne, 120.0, 364.0, 1.0), 2.9)
    f.nucleic("OP1", "DA ", "B", 5, a22)
    f.nucleic("OP2", "DA ", "B", 6, a21)
    f.nucleic("O6 ", "DG ", "B", 7, a_ne)
    claims = [
        record("np", "HH22", "30", " OP1", tors={"196.0"}, hdist=1.9, angle_min=179.9),
        record("pp", "HH22", "30", " OP1", tors={"180.0"}),
        record("np", "HH21", "30", " OP2", tors={" -6.0"}, hdist=2.0, angle_min=179.9),
        record("pp", " HE ", "40", " O6 ", tors={"350.0"}),
        record("np", " HE ", "40", " O6 ", tors={"364.0"}, hdist=1.9, angle_min=179.9),
    ]
    return f, claims


def base_ring(f, res, resno, origin, names, exo):
    """A planar six-membered ring (names in order round the ring) with
    exocyclic atoms exo = {ring atom: name}; returns positions by name."""
    pos = {}
    ex, ey = unit((1.0, 0.2, 0.1)), None
    ey = unit(cross(unit((0.1, 0.3, 1.0)), ex))
    for k, nm in enumerate(names):
        a = math.radians(60.0 * k)
        pos[nm] = add(origin, add(mul(ex, 1.39 * math.cos(a)), mul(ey, 1.39 * math.sin(a))))
        for ring_atom, (exo_name, length) in exo.items():
            if ring_atom == nm:
                pos[exo_name] = add(origin, add(mul(ex, (1.39 + length) * math.cos(a)),
                                                mul(ey, (1.39 + length) * math.sin(a))))
    out = {}
    for nm in names:
        out[nm] = f.nucleic(nm, res, "B", resno, pos[nm])
        for ring_atom, (exo_name, _) in exo.items():
            if ring_atom == nm:
                out[exo_name] = f.nucleic(exo_name, res, "B", resno, pos[exo_name])
    return out


def fixture_guanine():
    # A guanine whose N1 and N2 face an aspartate oxygen (handed off as an
    # acceptor): the oxygen lies on the line of " H1 " at its planar torsion
    # 180, 2.95 from N1, so " H1 " gives 180.0 records at 1.940 and 180
    # degrees. N2 is beyond 3.5 A of that oxygen; a glutamate oxygen on the
    # line of " H21" at torsion 10 (2.9 A, the minor-groove side, cis to N3)
    # gives " H21" a nonplanar record at 10.0 (1.900, 180) and a planar one at
    # 0.0: at bond angle 121.5 the two positions are gamma apart with
    # cos gamma = cos^2 58.5 + sin^2 58.5 cos 10 = 0.98896, which puts the
    # planar one sqrt(1 + 2.9^2 - 5.8 cos gamma) = 1.917 from the oxygen. Records follow the
    # nucleic-acid atom order: N1 before N2.
    f = Fixture()
    g = base_ring(f, "DG ", 8, (4.0, 2.0, -1.0), ["N1 ", "C2 ", "N3 ", "C4 ", "C5 ", "C6 "],
                  {"C2 ": ("N2 ", 1.34), "C6 ": ("O6 ", 1.23)})
    od1 = on_line(g["N1 "], place(g["N3 "], g["C2 "], g["N1 "], 117.0, 180.0, 1.01), 2.95)
    cg = add(od1, mul(unit(sub(od1, g["N1 "])), 1.25))
    f.protein("CG ", "ASP", "A", 50, cg)
    f.protein("OD1", "ASP", "A", 50, od1)
    f.protein("OD2", "ASP", "A", 50, add(cg, (0.6, 1.0, 0.2)))
    oe1 = on_line(g["N2 "], place(g["N3 "], g["C2 "], g["N2 "], 121.5, 10.0, 1.0), 2.9)
    f.protein("CD ", "GLU", "A", 51, add(oe1, mul(unit(sub(oe1, g["N2 "])), 1.25)))
    f.protein("OE1", "GLU", "A", 51, oe1)
    claims = [
        record("pn", " H21", "8", " OE1", tors={"  0.0"}, hdist=1.917),
        record("nn", " H21", "8", " OE1", tors={" 10.0"}, hdist=1.9, angle_min=179.9),
        record("pn", " H1 ", "8", " OD1", tors={"180.0"}, hdist=1.94, angle_min=179.9),
        record("nn", " H1 ", "8", " OD1", tors={"180.0"}, hdist=1.94, angle_min=179.9),
        count("pn", 2), count("nn", 2),
    ]
    return f, claims


def fixture_thymine_lysine():
    # A thymine N3 with a lysine NZ on the line of its planar " H3 " (2.9 A):
    # the lysine nitrogen holds hydrogens and no lone pair, so the base makes
    # no bond to it; version 1.0 took it as acceptor (1.890, 180). The
    # lysine's own " HZ1" turns a full circle towards a phosphate oxygen put
    # on the line of its position at torsion 100 (2.8 A; the base oxygens O2
    # and O4 stay beyond 3.5 A), and is written in front of NZ in the
    # coordinate file, as " H3 " is in front of N3.
    f = Fixture()
    t = base_ring(f, "DT ", 3, (0.0, 0.0, 0.0), ["N1 ", "C2 ", "N3 ", "C4 ", "C5 ", "C6 "],
                  {"C2 ": ("O2 ", 1.23), "C4 ": ("O4 ", 1.23)})
    nz = on_line(t["N3 "], place(t["N1 "], t["C2 "], t["N3 "], 115.4, 180.0, 1.01), 2.9)
    out = unit(sub(nz, t["N3 "]))
    side = unit(cross(out, (0.0, 0.0, 1.0)))
    ce = add(nz, add(mul(out, 0.9), mul(side, 1.2)))
    cd = add(ce, add(mul(out, 1.3), mul(side, -0.6)))
    cd = f.protein("CD ", "LYS", "A", 60, cd)
    ce = f.protein("CE ", "LYS", "A", 60, ce)
    nz = f.protein("NZ ", "LYS", "A", 60, nz)
    f.nucleic("OP1", "DA ", "B", 9, on_line(nz, place(cd, ce, nz, 120.0, 100.0, 1.0), 2.8))
    lysine = [record("rot", " HZ1", "60", " OP1", tors={"100.0"}, hdist=1.8, angle_min=179.9), count("rot", 1)]
    claims = lysine + [count("pn", 0), count("nn", 0)]
    claims_compat = lysine + [
        record("pn", " H3 ", "3", " NZ ", tors={"180.0"}, hdist=1.89, angle_min=179.9),
        record("nn", " H3 ", "3", " NZ ", tors={"180.0"}, hdist=1.89, angle_min=179.9),
    ]
    return f, claims, claims_compat


def fixture_serine():
    # A serine OG with a phosphate oxygen on the line of " HG1" at torsion
    # 250 (2.7 A): one rotatable record, 1.740 at 180 degrees, torsion 250.0.
    f = Fixture()
    n, ca = (1.0, 1.0, 1.0), (2.458, 1.0, 1.0)
    c = place((1.0, 2.0, 1.0), n, ca, 111.0, -60.0, 1.52)
    c, o = backbone(f, "SER", "A", 70, n, ca, c)
    cb = f.protein("CB ", "SER", "A", 70, place(c, n, ca, 110.5, -122.5, 1.53))
    ca = f.atoms[1].pos
    og = f.protein("OG ", "SER", "A", 70, place(n, ca, cb, 111.0, 60.0, 1.42))
    f.nucleic("OP1", "DA ", "B", 9, on_line(og, place(ca, cb, og, 106.0, 250.0, 0.96), 2.7))
    claims = [record("rot", " HG1", "70", " OP1", tors={"250.0"}, hdist=1.74, angle_min=179.9)]
    return f, claims


def fixture_histidine():
    # A histidine with an acceptor near each ring nitrogen: on the line of
    # " HD1" at torsion 4 (2.85 A; scan -10 to 10, planar 0) and of " HE2"
    # at its planar torsion 180 (2.8 A; scan 170 to 190). Both hydrogens are
    # recorded in one run: " HD1" planar 0.0 and best 4.0, " HE2" 180.0 twice.
    f = Fixture()
    cb = f.protein("CB ", "HIS", "A", 80, (0.0, 0.0, 0.0))
    cg = f.protein("CG ", "HIS", "A", 80, (1.5, 0.0, 0.0))
    ring = {}
    ex, ey = (1.0, 0.0, 0.0), unit((0.0, 1.0, 0.3))
    centre = add(cg, mul(ex, 1.12))
    for k, nm in enumerate(["CG ", "ND1", "CE1", "NE2", "CD2"]):
        a = math.radians(180.0 - 72.0 * k)
        ring[nm] = add(centre, add(mul(ex, 1.12 * math.cos(a)), mul(ey, 1.12 * math.sin(a))))
    nd1 = f.protein("ND1", "HIS", "A", 80, ring["ND1"])
    f.protein("CE1", "HIS", "A", 80, ring["CE1"])
    ne2 = f.protein("NE2", "HIS", "A", 80, ring["NE2"])
    cd2 = f.protein("CD2", "HIS", "A", 80, ring["CD2"])
    f.nucleic("O4'", "DT ", "B", 2, on_line(nd1, place(cb, cg, nd1, 126.0, 4.0, 1.0), 2.85))
    f.nucleic("N7 ", "DA ", "B", 3, on_line(ne2, place(cg, cd2, ne2, 120.0, 180.0, 1.0), 2.8))
    claims = [
        record("pp", " HD1", "80", " O4'", tors={"  0.0"}),
        record("np", " HD1", "80", " O4'", tors={"  4.0"}, hdist=1.85, angle_min=179.9),
        record("pp", " HE2", "80", " N7 ", tors={"180.0"}, hdist=1.8, angle_min=179.9),
        record("np", " HE2", "80", " N7 ", tors={"180.0"}, hdist=1.8, angle_min=179.9),
    ]
    return f, claims


def fixture_backbone_proline():
    # GLY 1 - ALA 2 - PRO 3. ALA 2 has phi = -60, so T0 = 120 and the scan
    # runs 90 to 150; a DNA oxygen on the line of " HN " at 130 (2.9 A) gives
    # a planar record at 120.0 and a nonplanar one at 130.0 (1.903, 180).
    # GLY 1 has no C of residue 0: its N has a candidate but no hydrogen.
    # PRO 3's N has a candidate too but never a hydrogen; its O is handed
    # off, and an adenine N6 whose " H61" points at it (planar, 2.9 A) gets
    # nucleic-acid records. -PP only adds acceptors: with one chain it
    # changes nothing. Version 1.0 handed off no O with -PP, and lost the
    # adenine records there.
    f = Fixture()
    n1, ca1 = (0.0, 0.0, 0.0), (1.458, 0.0, 0.0)
    c1 = place((0.0, 1.0, 0.0), n1, ca1, 111.0, -60.0, 1.52)
    c1, o1 = backbone(f, "GLY", "A", 1, n1, ca1, c1)
    n2 = place(n1, ca1, c1, 116.2, 180.0, 1.33)
    ca2 = place(ca1, c1, n2, 121.7, 180.0, 1.458)
    c2, o2 = backbone(f, "ALA", "A", 2, n2, ca2, None, psi=130.0, prev_c=c1, phi=-60.0)
    n2, ca2 = f.atoms[4].pos, f.atoms[5].pos
    f.protein("CB ", "ALA", "A", 2, place(c2, n2, ca2, 110.5, -122.5, 1.53))
    n3 = place(n2, ca2, c2, 116.2, 130.0, 1.33)
    ca3 = place(ca2, c2, n3, 121.7, 180.0, 1.458)
    c3, o3 = backbone(f, "PRO", "A", 3, n3, ca3, None, psi=150.0, prev_c=c2, phi=-65.0)
    n3 = f.atoms[-4].pos
    assert abs(torsion(c1, n2, ca2, c2) + 60.0) < 0.05
    hn = place(c2, ca2, n2, 117.0, 130.0, 0.997)
    f.nucleic("O2 ", "DT ", "B", 4, on_line(n2, hn, 2.9))
    f.nucleic("O3'", "DT ", "B", 4, add(n1, mul(unit(sub(n1, ca1)), 3.0)))
    f.nucleic("OP1", "DT ", "B", 5, add(n3, mul(unit(sub(n3, ca3)), 3.0)))
    # Adenine C5, C6, N6 with " H61" pointing at PRO O.
    away = unit(sub(o3, c3))
    n6 = add(o3, mul(away, 2.9))
    perp = unit(cross(away, (0.3, 0.2, 1.0)))
    c6 = add(n6, add(mul(away, 1.34 * 0.5225), mul(perp, 1.34 * 0.8526)))
    c5 = add(c6, mul(away, -1.4))  # cis to " H61" across C6-N6
    f.nucleic("C5 ", "DA ", "B", 6, c5)
    f.nucleic("C6 ", "DA ", "B", 6, c6)
    f.nucleic("N6 ", "DA ", "B", 6, n6)
    claims = [
        record("pp", " HN ", "2", " O2 ", tors={"120.0"}),
        record("np", " HN ", "2", " O2 ", tors={"130.0"}, hdist=1.903, angle_min=179.9),
        count("pp", 1), count("np", 1),
        record("pn", " H61", "6", " O  ", tors={"  0.0"}),
        record("nn", " H61", "6", " O  "),
    ]
    claims_pp_compat = claims[:4] + [count("pn", 0), count("nn", 0)]
    return f, claims, claims_pp_compat


def fixture_pp_chains():
    # -PP with two protein chains and DNA: ASN 10 of chain A points "HD21" at
    # a DNA oxygen and "HD22" at a serine OG of chain B, both on line at
    # 2.9 A, so both pairs read 1.900 at 180 whichever table they come from.
    # The serine of chain B is a donor itself; its candidates are ASN atoms
    # of chain A. No oxygen is handed off.
    f = Fixture()
    cb, cg, nd2 = asparagine_side(f, 10, (5.0, 3.0, 1.0))
    og = on_line(nd2, place(cb, cg, nd2, 120.0, 180.0, 1.0), 2.9)
    out = unit(sub(og, nd2))
    side = unit(cross(out, (0.2, 1.0, 0.1)))
    cbs = add(og, add(mul(out, 0.8), mul(side, 1.2)))
    cas = add(cbs, add(mul(out, 1.2), mul(side, -0.7)))
    f.protein("CA ", "SER", "B", 3, cas)
    f.protein("CB ", "SER", "B", 3, cbs)
    f.protein("OG ", "SER", "B", 3, og)
    f.nucleic("O2 ", "DC ", "C", 3, on_line(nd2, place(cb, cg, nd2, 120.0, 0.0, 1.0), 2.9))
    claims = [
        record("pp", "HD21", "10", " O2 ", tors={"  0.0"}, hdist=1.9, angle_min=179.9),
        record("pp", "HD22", "10", " OG ", tors={"180.0"}, hdist=1.9, angle_min=179.9),
    ]
    return f, claims


# --- every donor group, hand-off and residue name ----------------------------

def acceptor_at(third, bonded, donor, torsion, tilt, r):
    """The point r from the donor in the half-plane of `torsion` about the
    bonded-donor axis, `tilt` degrees off that axis: on the line of a hydrogen
    of bond angle A when tilt = 180 - A."""
    return place(third, bonded, donor, 180.0 - tilt, torsion, r)


def on_hydrogen_line(third, bonded, donor, angle, torsion, r):
    return acceptor_at(third, bonded, donor, torsion, 180.0 - angle, r)


def grid_origin(k):
    """The k-th point of a lattice 13 A apart around the origin: residues
    apart from each other, and coordinates small enough that a float holds
    them to about 1e-6 A (far from the origin a position rounds coarsely,
    which shows in angles near 180 degrees)."""
    return (13.0 * (k % 3 - 1), 13.0 * (k // 3 % 3 - 1), 13.0 * (k // 9 - 1))


def three_atoms(f, res, resno, origin, names):
    """Third, bonded and donor atom of a group (names in that order), in a
    zig-zag of ordinary bond lengths, written in that order."""
    third = f.protein(names[0], res, "A", resno, origin)
    bonded = f.protein(names[1], res, "A", resno, add(origin, (1.5, 0.1, -0.2)))
    donor = f.protein(names[2], res, "A", resno, place(add(origin, (-0.5, 1.3, 0.2)), third, bonded, 112.0, 175.0, 1.43))
    return third, bonded, donor


def fixture_side_chains():
    # One residue of each side-chain donor group the other fixtures leave
    # out, each with acceptors on the lines of its hydrogens at the first
    # or the last position of their scans, so that a start, a step count,
    # a bond length or a bond angle that changes moves a record. Residues
    # lie 15 A apart; each acceptor is a lone phosphate oxygen.
    f = Fixture()
    claims = []
    acc_no = [0]

    def acceptor(pos):
        acc_no[0] += 1
        f.nucleic("OP1", "DA ", "B", acc_no[0], pos)
        return str(acc_no[0])

    # Amide and guanidinium groups: 31 positions from -30 and from 150.
    rows = [("ASN", 10, ("CB ", "CG ", "ND2"), ("HD21", "HD22")),
            ("GLN", 20, ("CG ", "CD ", "NE2"), ("HE21", "HE22")),
            ("ARG", 30, ("NE ", "CZ ", "NH1"), ("HH11", "HH12"))]
    for k, (res, resno, names, (first, second)) in enumerate(rows):
        third, bonded, donor = three_atoms(f, res, resno, grid_origin(k), names)
        # The first hydrogen's last position (+30), the second's first (150).
        acceptor(on_hydrogen_line(third, bonded, donor, 120.0, 30.0, 2.9))
        acceptor(on_hydrogen_line(third, bonded, donor, 120.0, 150.0, 3.0))
        claims += [record("np", first, str(resno), " OP1", tors={" 30.0"}, hdist=1.9, angle_min=179.9),
                   record("np", second, str(resno), " OP1", tors={"150.0"}, hdist=2.0, angle_min=179.9),
                   record("pp", first, str(resno), " OP1", tors={"  0.0"}),
                   record("pp", second, str(resno), " OP1", tors={"180.0"})]
    # Tryptophan NE1: bond 0.976, angle 126, 31 positions from 150.
    third, bonded, donor = three_atoms(f, "TRP", 40, grid_origin(3), ("CG ", "CD1", "NE1"))
    acceptor(on_hydrogen_line(third, bonded, donor, 126.0, 210.0, 2.9))
    claims += [record("np", " HE1", "40", " OP1", tors={"210.0"}, hdist=1.924, angle_min=179.9),
               record("pp", " HE1", "40", " OP1", tors={"180.0"})]
    # Histidine: 11 positions, ND1 from -10 (met at its last, +10), NE2 from
    # 170 (met at its first).
    cb = f.protein("CB ", "HIS", "A", 50, grid_origin(4))
    cg = f.protein("CG ", "HIS", "A", 50, add(grid_origin(4), (1.5, 0.0, 0.0)))
    ex, ey = (1.0, 0.0, 0.0), unit((0.0, 1.0, 0.3))
    centre = add(cg, mul(ex, 1.12))
    ring = {}
    for k, nm in enumerate(["CG ", "ND1", "CE1", "NE2", "CD2"]):
        a = math.radians(180.0 - 72.0 * k)
        ring[nm] = add(centre, add(mul(ex, 1.12 * math.cos(a)), mul(ey, 1.12 * math.sin(a))))
    nd1 = f.protein("ND1", "HIS", "A", 50, ring["ND1"])
    f.protein("CE1", "HIS", "A", 50, ring["CE1"])
    ne2 = f.protein("NE2", "HIS", "A", 50, ring["NE2"])
    cd2 = f.protein("CD2", "HIS", "A", 50, ring["CD2"])
    acceptor(on_hydrogen_line(cb, cg, nd1, 126.0, 10.0, 2.9))
    acceptor(on_hydrogen_line(cg, cd2, ne2, 120.0, 170.0, 2.9))
    claims += [record("np", " HD1", "50", " OP1", tors={" 10.0"}, hdist=1.9, angle_min=179.9),
               record("np", " HE2", "50", " OP1", tors={"170.0"}, hdist=1.9, angle_min=179.9)]
    # Rotatable groups: a full turn of 181 positions from 0 to 360.
    # Threonine at 300 (the end of the turn has a case of its own).
    third, bonded, donor = three_atoms(f, "THR", 60, grid_origin(5), ("CA ", "CB ", "OG1"))
    acceptor(on_hydrogen_line(third, bonded, donor, 106.0, 300.0, 2.7))
    claims += [record("rot", " HG1", "60", " OP1", tors={"300.0"}, hdist=1.74, angle_min=179.9)]
    # Tyrosine: the torsion counts from CE1; CE2 lies across the ring, so a
    # scan turned from CE2 would put the best position 180 degrees away.
    cz_at = grid_origin(6)
    ce1 = f.protein("CE1", "TYR", "A", 70, add(cz_at, (-0.7, 1.2, 0.0)))
    ce2 = f.protein("CE2", "TYR", "A", 70, add(cz_at, (-0.7, -1.2, 0.0)))
    cz = f.protein("CZ ", "TYR", "A", 70, cz_at)
    oh = f.protein("OH ", "TYR", "A", 70, add(cz_at, (1.36, 0.0, 0.05)))
    acceptor(on_hydrogen_line(ce1, cz, oh, 106.0, 100.0, 2.7))
    claims += [record("rot", " HH ", "70", " OP1", tors={"100.0"}, hdist=1.74, angle_min=179.9)]
    # Cysteine: bond 1.325, angle 95.
    third, bonded, donor = three_atoms(f, "CYS", 80, grid_origin(7), ("CA ", "CB ", "SG "))
    acceptor(on_hydrogen_line(third, bonded, donor, 95.0, 200.0, 3.2))
    claims += [record("rot", " HG1", "80", " OP1", tors={"200.0"}, hdist=1.875, angle_min=179.9)]
    # Serine at the start of its turn.
    third, bonded, donor = three_atoms(f, "SER", 90, grid_origin(8), ("CA ", "CB ", "OG "))
    acceptor(on_hydrogen_line(third, bonded, donor, 106.0, 2.0, 2.8))
    claims += [record("rot", " HG1", "90", " OP1", tors={"  2.0"}, hdist=1.84, angle_min=179.9)]
    return f, claims


# Bases as six-membered rings: ring atoms and exocyclic atoms on ring atoms.
RING = ["N1 ", "C2 ", "N3 ", "C4 ", "C5 ", "C6 "]
BASES = {
    "G": {"C2 ": ("N2 ", 1.34), "C6 ": ("O6 ", 1.23)},
    "T": {"C2 ": ("O2 ", 1.23), "C4 ": ("O4 ", 1.23)},
    "C": {"C2 ": ("O2 ", 1.23), "C4 ": ("N4 ", 1.34)},
    "A": {"C6 ": ("N6 ", 1.34)},
}


def fixture_bases():
    # Every nucleic-acid donor group under every residue name it has, DNA
    # and RNA, each bonded to a protein atom that can accept and calls the
    # partner search without a scan of its own: the six hand-off atoms, a
    # backbone O, and lone donor atoms whose reference atoms are missing
    # (hydroxyls, the thiol, the histidine ring nitrogens). Each protein atom
    # lies on the line of one hydrogen at the first or last position of its
    # scan (2.9 A from the donor; 2.91 for 1.01-A bonds).
    f = Fixture()
    claims = []
    # (residue, base, donor, hydrogen, torsion, partner (atom, residue))
    pairs = [
        ("DG ", "G", "N1 ", " H1 ", 210.0, ("OD1", "ASN")),
        ("DG ", "G", "N2 ", " H22", 150.0, ("OE1", "GLN")),
        (" G ", "G", "N2 ", " H21", 30.0, ("OD2", "ASP")),
        (" G ", "G", "N1 ", " H1 ", 150.0, ("OE2", "GLU")),
        ("DT ", "T", "N3 ", " H3 ", 210.0, ("OD1", "ASP")),
        (" T ", "T", "N3 ", " H3 ", 150.0, ("OE1", "GLU")),
        (" U ", "T", "N3 ", " H3 ", 180.0, ("O  ", "GLY")),
        ("DC ", "C", "N4 ", " H41", -30.0, ("ND1", "HIS")),
        ("DC ", "C", "N4 ", " H42", 210.0, ("OG ", "SER")),
        (" C ", "C", "N4 ", " H41", 30.0, ("OG1", "THR")),
        (" C ", "C", "N4 ", " H42", 150.0, ("OH ", "TYR")),
        ("DA ", "A", "N6 ", " H61", -30.0, ("SG ", "CYS")),
        ("DA ", "A", "N6 ", " H62", 210.0, ("NE2", "HIS")),
        (" A ", "A", "N6 ", " H61", 30.0, ("OD2", "ASP")),
        (" A ", "A", "N6 ", " H62", 150.0, ("OE1", "GLN")),
    ]
    bases = {}
    protein_no = 100
    for res, base, donor_name, h_name, tors, (p_atom, p_res) in pairs:
        if res not in bases:
            resno = len(bases) + 1
            bases[res] = (resno, base_ring(f, res, resno, grid_origin(len(bases)), RING, BASES[base]))
        resno, pos = bases[res]
        grp = NUCLEIC_GROUPS[donor_name]
        third, bonded = pos[grp[1]], pos[grp[2]]
        r = 2.9 + (grp[3] - 1.0)
        f.protein(p_atom, p_res, "A", protein_no,
                  on_hydrogen_line(third, bonded, pos[donor_name], grp[4], tors, r))
        claims.append(record("nn", h_name, str(resno), " " + p_atom, tors={"%5.1f" % tors},
                             hdist=1.9, angle_min=179.9))
        protein_no += 1
    return f, claims


def fillers(f, kind, res, chain, resno, n, origin):
    """n atoms that take table positions and nothing else: carbons named
    C00, C01, .. (element C by their name; not hydrogens, which the program
    skips) are neither acceptors nor donors nor reference atoms."""
    add_atom = f.protein if kind == "P" else f.nucleic
    for k in range(n):
        add_atom("C%02d" % k, res, chain, resno,
                 add(origin, (0.3 * (k % 5), 0.3 * (k // 5), 8.0)))


def fixture_windows():
    # Reference atoms at the edge of the search window, both sides: side
    # chains 20 table positions, the backbone's previous C 40, bases 30.
    # At the edge the donor gets its records; one position further it gets
    # none. A second copy of each reference atom (an alternate location)
    # shows that the last match counts: the acceptors lie on lines placed
    # from the second copy.
    f = Fixture()
    claims = []
    made = [0]

    def next_origin():
        made[0] += 1
        return grid_origin(made[0] - 1)

    # Asparagine, CB at the edge before the donor, after it, and one beyond.
    for resno, reach, before in ((10, 20, True), (11, 20, False), (12, 21, True), (13, 21, False)):
        o = next_origin()
        cb_pos, cg_pos = o, add(o, (1.5, 0.1, -0.2))
        nd2_pos = place(add(o, (-0.5, 1.3, 0.2)), cb_pos, cg_pos, 116.0, 175.0, 1.33)
        if before:
            f.protein("CB ", "ASN", "A", resno, cb_pos)
            f.protein("CG ", "ASN", "A", resno, cg_pos)
            fillers(f, "P", "ASN", "A", resno, reach - 2, o)
            nd2 = f.protein("ND2", "ASN", "A", resno, nd2_pos)
        else:
            nd2 = f.protein("ND2", "ASN", "A", resno, nd2_pos)
            fillers(f, "P", "ASN", "A", resno, reach - 2, o)
            f.protein("CG ", "ASN", "A", resno, cg_pos)
            f.protein("CB ", "ASN", "A", resno, cb_pos)
        f.nucleic("OP1", "DA ", "B", resno, on_hydrogen_line(cb_pos, cg_pos, nd2, 120.0, 0.0, 2.9))
        if reach == 20:
            claims.append(record("pp", "HD21", str(resno), " OP1", tors={"  0.0"}, hdist=1.9, angle_min=179.9))
    # The last of two CB: the first one turned 60 degrees about CG-ND2.
    o = next_origin()
    cb_b, cg_pos = o, add(o, (1.5, 0.1, -0.2))
    nd2_pos = place(add(o, (-0.5, 1.3, 0.2)), cb_b, cg_pos, 116.0, 175.0, 1.33)
    cb_a = place(add(o, (-0.5, 1.3, 0.2)), nd2_pos, cg_pos, 121.0, 60.0, 1.53)
    f.protein("CB ", "ASN", "A", 14, cb_a, altloc="A")
    f.protein("CB ", "ASN", "A", 14, cb_b, altloc="B")
    f.protein("CG ", "ASN", "A", 14, cg_pos)
    nd2 = f.protein("ND2", "ASN", "A", 14, nd2_pos)
    f.nucleic("OP1", "DA ", "B", 14, on_hydrogen_line(cb_b, cg_pos, nd2, 120.0, 20.0, 2.9))
    claims.append(record("np", "HD21", "14", " OP1", tors={" 20.0"}, hdist=1.9, angle_min=179.9))

    # Backbone: C of the previous residue 40 and 41 positions away, before
    # and after N; then two previous C, the last one counting.
    for resno, reach, before in ((21, 40, True), (23, 40, False), (25, 41, True), (27, 41, False), (29, 0, True)):
        o = next_origin()
        n, ca = o, add(o, (1.458, 0.0, 0.0))
        prev_c = add(o, place((0.0, 1.0, 0.0), (1.458, 0.0, 0.0), (0.0, 0.0, 0.0), 121.7, 180.0, 1.33))
        c = place(prev_c, n, ca, 111.0, -60.0, 1.52)
        decoy = add(prev_c, (0.0, 0.9, 0.8))
        if before:
            if reach == 0:
                f.protein("C  ", "ALA", "A", resno - 1, decoy, altloc="A")
                f.protein("C  ", "ALA", "A", resno - 1, prev_c, altloc="B")
            else:
                f.protein("C  ", "ALA", "A", resno - 1, prev_c)
                fillers(f, "P", "ALA", "A", resno - 1, reach - 1, o)
            f.protein("N  ", "ALA", "A", resno, n)
            f.protein("CA ", "ALA", "A", resno, ca)
            f.protein("C  ", "ALA", "A", resno, c)
        else:
            f.protein("N  ", "ALA", "A", resno, n)
            f.protein("CA ", "ALA", "A", resno, ca)
            f.protein("C  ", "ALA", "A", resno, c)
            fillers(f, "P", "ALA", "A", resno, reach - 3, o)
            f.protein("C  ", "ALA", "A", resno - 1, prev_c)
        t0 = torsion(prev_c, n, ca, c) + 180.0
        f.nucleic("O4'", "DT ", "B", resno, on_hydrogen_line(c, ca, n, 117.0, t0 + 10.0, 2.9))
        if reach != 41:
            claims.append(record("np", " HN ", str(resno), " O4'", tors={"%5.1f" % (round(t0, 1) + 10.0)},
                                 hdist=1.903, angle_min=179.9))

    # Adenine N6: C5 30 and 31 positions away, before and after; then two C5.
    for resno, reach, before in ((41, 30, True), (42, 30, False), (43, 31, True), (44, 31, False), (45, 0, True)):
        o = next_origin()
        pos = {}
        ex, ey = unit((1.0, 0.2, 0.1)), unit(cross(unit((0.1, 0.3, 1.0)), unit((1.0, 0.2, 0.1))))
        for k, nm in enumerate(RING):
            a = math.radians(60.0 * k)
            pos[nm] = add(o, add(mul(ex, 1.39 * math.cos(a)), mul(ey, 1.39 * math.sin(a))))
        a = math.radians(300.0)
        pos["N6 "] = add(o, add(mul(ex, 2.73 * math.cos(a)), mul(ey, 2.73 * math.sin(a))))
        decoy = add(pos["C5 "], (0.0, 0.0, 0.9))
        if before:
            if reach == 0:
                f.nucleic("C5 ", "DA ", "B", resno, decoy, altloc="A")
                f.nucleic("C5 ", "DA ", "B", resno, pos["C5 "], altloc="B")
            else:
                f.nucleic("C5 ", "DA ", "B", resno, pos["C5 "])
                fillers(f, "N", "DA ", "B", resno, reach - 2, o)
            f.nucleic("C6 ", "DA ", "B", resno, pos["C6 "])
            n6 = f.nucleic("N6 ", "DA ", "B", resno, pos["N6 "])
        else:
            n6 = f.nucleic("N6 ", "DA ", "B", resno, pos["N6 "])
            f.nucleic("C6 ", "DA ", "B", resno, pos["C6 "])
            fillers(f, "N", "DA ", "B", resno, reach - 2, o)
            f.nucleic("C5 ", "DA ", "B", resno, pos["C5 "])
        f.protein("OD1", "ASP", "A", 200 + resno,
                  on_hydrogen_line(pos["C5 "], pos["C6 "], pos["N6 "], 121.5, 10.0, 2.9))
        if reach != 31:
            claims.append(record("nn", " H61", str(resno), " OD1", tors={" 10.0"}, hdist=1.9, angle_min=179.9))
    return f, claims


def fixture_group_windows():
    # Every side-chain group row has a window of its own: for each, the
    # third reference atom 20 table positions before the donor (found: the
    # first hydrogen's acceptor, on its line at 2.9 A, gives records) and 21
    # positions before (not found: no records). Arginine NE's extra atom CZ
    # follows the donor.
    f = Fixture()
    claims = []
    k = 0
    for (res, donor_name), (bonded_name, third_name, extra, bond, angle, steps, hydrogens) in PROTEIN_GROUPS.items():
        for reach in (20, 21):
            resno = 10 * (k // 2 + 1) + (reach - 20)
            o = grid_origin(k)
            third = f.protein(third_name, res, "A", resno, o)
            fillers(f, "P", res, "A", resno, reach - 2, o)
            bonded = f.protein(bonded_name, res, "A", resno, add(o, (1.5, 0.1, -0.2)))
            donor = f.protein(donor_name, res, "A", resno,
                              place(add(o, (-0.5, 1.3, 0.2)), third, bonded, 112.0, 175.0, 1.43))
            base = 0.0
            if extra:
                cz = f.protein(extra[0], res, "A", resno, place(third, bonded, donor, 124.0, 170.0, 1.33))
                base = torsion(cz, donor, bonded, third) + 180.0
            h_name, start, planar = hydrogens[0]
            aim = base + (planar if planar is not None else 100.0)
            f.nucleic("OP1", "DA ", "B", resno, on_hydrogen_line(third, bonded, donor, angle, aim, 2.9 + bond - 1.0))
            section = "rot" if planar is None else "np"
            if reach == 20:
                claims.append(record(section, h_name, str(resno), " OP1", hdist=1.9, angle_min=179.9))
            else:
                claims.append(absent_record(section, h_name, str(resno)))
            k += 1
    return f, claims


def fixture_cutoffs():
    # One structure for the three cut-offs, run with each changed:
    # ASN 10: on the line of "HD21" at torsion 10, 3.3 A: best 2.300 at 180,
    #   planar (torsion 0) a little longer; -HB 2.2 drops both.
    # ASN 20: on the line of "HD21" at 0, 3.8 A from ND2: beyond the default
    #   donor-acceptor cut-off, found with -NH 4.0 (2.800 at 180).
    # SER 30: an acceptor 50 degrees off the axis of the O-H bond, 2.6 A from
    #   OG: the widest angle any position reaches is about 143 degrees;
    #   -HA 150 drops it.
    # ASN 40: on the line at 2.9 A (1.900 at 180): kept by every run.
    f = Fixture()
    for resno, origin, r, tors in ((10, grid_origin(0), 3.3, 10.0), (20, grid_origin(1), 3.8, 0.0),
                                   (40, grid_origin(3), 2.9, 0.0)):
        cb, cg, nd2 = asparagine_side(f, resno, origin)
        f.nucleic("O2 ", "DC ", "B", resno, on_hydrogen_line(cb, cg, nd2, 120.0, tors, r))
    third, bonded, donor = three_atoms(f, "SER", 30, grid_origin(2), ("CA ", "CB ", "OG "))
    f.nucleic("OP1", "DA ", "B", 30, acceptor_at(third, bonded, donor, 90.0, 50.0, 2.6))
    common = [record("pp", "HD21", "40", " O2 ", tors={"  0.0"}, hdist=1.9, angle_min=179.9)]
    ser = record("rot", " HG1", "30", " OP1", angle_min=135.0)
    asn10 = record("np", "HD21", "10", " O2 ", tors={" 10.0"}, hdist=2.3, angle_min=179.9)
    asn20 = record("np", "HD21", "20", " O2 ", tors={"  0.0"}, hdist=2.8, angle_min=179.9)
    runs = {
        "default": ([], {}, common + [ser, asn10, absent_record("np", "HD21", "20")]),
        "nh": (["-NH", "4.0"], {"max_donor_acceptor": 4.0}, common + [ser, asn10, asn20]),
        "hb": (["-HB", "2.2"], {"max_h_acceptor": 2.2},
               common + [ser, absent_record("np", "HD21", "10"), absent_record("pp", "HD21", "10")]),
        "ha": (["-HA", "150"], {"min_angle": 150.0}, common + [asn10, count("rot", 0)]),
    }
    return f, runs


def fixture_full_turn(shift):
    # A threonine whose acceptor lies on the line of its hydrogen at 359
    # degrees. In exact arithmetic 358 and 0 (= 360) are as near, and 360 a
    # hair nearer (see PROGRAM_DEGREE); in single precision the rounding of
    # the positions outweighs that hair, so which of the three is best is
    # not known beforehand. The case keeps a structure that gives 360.0,
    # which only a turn that reaches 360 can give.
    f = Fixture()
    third, bonded, donor = three_atoms(f, "THR", 60, (shift, 0.0, 0.0), ("CA ", "CB ", "OG1"))
    f.nucleic("OP1", "DA ", "B", 1, on_hydrogen_line(third, bonded, donor, 106.0, 359.0, 2.7))
    claims = [record("rot", " HG1", "60", " OP1", tors={"358.0", "  0.0", "360.0"}, hdist_min=1.73,
                     angle_min=178.0), count("rot", 1)]
    return f, claims


def fixture_cos_warning(shift):
    # Asparagines near coordinate 9000 (each a little shifted), where a float holds a coordinate to
    # about 0.001 A: the placed hydrogen's distance from its donor is off by
    # that much, so for an acceptor on the line of the hydrogen the cosine
    # of the angle comes out beyond -1 by more than the tolerance, and the
    # console says so once for each such position.
    f = Fixture()
    for k in range(4):
        cb, cg, nd2 = asparagine_side(f, 10 + k, (9000.0 + shift + 15.0 * k, 9000.0 + 0.37 * k + 2.1 * shift,
                                                  9000.0 + 0.23 * k + 0.7 * shift))
        f.nucleic("O2 ", "DC ", "B", 10 + k, on_hydrogen_line(cb, cg, nd2, 120.0, 10.0, 2.9))
    claims = [count("np", 4)] + [record("np", "HD21", str(10 + k), " O2 ", angle_min=179.0) for k in range(4)]
    return f, claims


def fixture_rna_hydroxyl():
    # An RNA adenosine (residue 5) whose O2' faces an aspartate: OD1 lies on
    # the line of "HO2'" at torsion C1'-C2'-O2'-H = 140 (2.7 A), so the
    # hydroxyl gives one record, 1.740 at 180 degrees, torsion 140.0; OD2
    # stays beyond 3.5 A. A lysine NZ 2.9 A from O2' on the line of its own
    # " HZ1" at torsion 60: NZ cannot accept, so the hydroxyl gives it no
    # record, while O2' remains the lysine's acceptor (1.900, 180, 60.0).
    # Without --all-donors only the lysine record is left.
    f = Fixture()
    c1 = f.nucleic("C1'", " A ", "B", 5, (2.0, 1.0, 0.5))
    c2 = f.nucleic("C2'", " A ", "B", 5, (3.2, 1.8, 0.9))
    o2 = f.nucleic("O2'", " A ", "B", 5, place((1.6, -0.3, 1.4), c1, c2, 110.0, 80.0, 1.42))
    od1 = on_line(o2, place(c1, c2, o2, 106.0, 140.0, 0.96), 2.7)
    out = unit(sub(od1, o2))
    side = unit(cross(out, (0.2, 0.4, 1.0)))
    cg = add(od1, add(mul(out, 0.7), mul(side, 1.05)))
    f.protein("CG ", "ASP", "A", 12, cg)
    f.protein("OD1", "ASP", "A", 12, od1)
    od2 = f.protein("OD2", "ASP", "A", 12, add(cg, add(mul(out, 1.2), mul(side, 0.35))))
    assert dist(od2, o2) > 3.6
    # The lysine built in a frame of its own, then moved so that the line of
    # its hydrogen at 60 reaches O2' at 2.9.
    cd, ce, nz = (0.0, 0.0, 0.0), (1.3, 0.7, 0.1), (2.5, -0.1, 0.3)
    shift = sub(o2, on_line(nz, place(cd, ce, nz, 120.0, 60.0, 1.0), 2.9))
    f.protein("CD ", "LYS", "A", 20, add(cd, shift))
    f.protein("CE ", "LYS", "A", 20, add(ce, shift))
    nz = f.protein("NZ ", "LYS", "A", 20, add(nz, shift))
    assert dist(nz, od1) > 3.6
    claims = [
        record("rotn", "HO2'", "5", " OD1", tors={"140.0"}, hdist=1.74, angle_min=179.9),
        count("rotn", 1),
        record("rot", " HZ1", "20", " O2'", tors={" 60.0"}, hdist=1.9, angle_min=179.9),
        count("rot", 1),
    ]
    core = [count("rot", 1), record("rot", " HZ1", "20", " O2'", tors={" 60.0"})]
    return f, claims, core


def sugar_phosphate_chain(f, chain, residues):
    """Backbone atoms of consecutive nucleotides, placed along an extended
    chain (every torsion 180); the first residue has no P. Returns the
    positions by (name, residue number)."""
    names = []
    for k, resno in enumerate(residues):
        if k > 0:
            names.append(("P  ", resno))
        names += [("O5'", resno), ("C5'", resno), ("C4'", resno), ("C3'", resno), ("O3'", resno)]
    bond = {"P  ": 1.60, "O5'": 1.59, "C5'": 1.44, "C4'": 1.51, "C3'": 1.52, "O3'": 1.42}
    pos = [(0.0, 0.0, 0.0), (1.44, 0.0, 0.0)]
    pos.append(place((0.0, 1.0, 0.0), pos[0], pos[1], 112.0, 180.0, 1.51))
    for name, _ in names[3:]:
        pos.append(place(pos[-3], pos[-2], pos[-1], 112.0, 180.0, bond[name]))
    out = {}
    for (name, resno), p in zip(names, pos):
        out[(name, resno)] = f.nucleic(name, "DT ", chain, resno, p)
    return out


def fixture_terminal_hydroxyls():
    # A dinucleotide, DT 1 - DT 2 of chain B, with an acceptor on the line of
    # the hydrogen of each of its four 5'/3' oxygens at 2.8 A (2.75 for the
    # first), so that any of them that donated would give a record of 1.8
    # (1.79) at 180 degrees:
    #   O5' of DT 1, the 5' end (no P in residue 1): GLU 30 OE1 at torsion
    #     C4'-C5'-O5'-H = 200: record "HO5'" 200.0;
    #   O3' of DT 1, esterified by the P of DT 2: GLY 31 O at 70, no record;
    #   O5' of DT 2, esterified by its own P: ASP 32 OD2 at 290, no record;
    #   O3' of DT 2, the 3' end (no residue 3): GLU 33 OE2 at torsion
    #     C4'-C3'-O3'-H = 320: record "HO3'" 320.0.
    # A P of residue 3 in another chain (C) does not make the 3' end an ester.
    f = Fixture()
    at = sugar_phosphate_chain(f, "B", [1, 2])
    f.nucleic("P  ", "DT ", "C", 3, (40.0, 40.0, 40.0))
    targets = [
        ("O5'", 1, "C5'", "C4'", 200.0, 2.75, ("GLU", 30, "OE1")),
        ("O3'", 1, "C3'", "C4'", 70.0, 2.8, ("GLY", 31, "O  ")),
        ("O5'", 2, "C5'", "C4'", 290.0, 2.8, ("ASP", 32, "OD2")),
        ("O3'", 2, "C3'", "C4'", 320.0, 2.8, ("GLU", 33, "OE2")),
    ]
    for oxygen, resno, bonded, third, tor, r, (res, pres, name) in targets:
        o = at[(oxygen, resno)]
        acc = on_line(o, place(at[(third, resno)], at[(bonded, resno)], o, 106.0, tor, 0.96), r)
        f.protein(name, res, "A", pres, acc)
        for other, oresno, *_ in targets:
            if (other, oresno) != (oxygen, resno):
                assert dist(acc, at[(other, oresno)]) > 3.6, (name, other, oresno)
    claims = [
        record("rotn", "HO5'", "1", " OE1", tors={"200.0"}, hdist=1.79, angle_min=179.9),
        record("rotn", "HO3'", "2", " OE2", tors={"320.0"}, hdist=1.84, angle_min=179.9),
        count("rotn", 2),
    ]
    return f, claims


def fixture_chain_start():
    # GLY 1 starts chain A, and GLY 4 follows a gap (no residue 3): neither
    # N has a C of the residue before it, so with --all-donors each is an
    # amine whose " H1 " turns a full circle (torsion C-CA-N-H). A phosphate
    # oxygen lies on the line of GLY 1's " H1 " at 100 (2.9 A) and another
    # on that of GLY 4's at 250 (3.0 A): records 1.900 and 2.000 at 180
    # degrees, torsions 100.0 and 250.0, each " H1 " written in front of its
    # N. ALA 2 follows GLY 1 and keeps its backbone amide (no acceptor near).
    # Without --all-donors there is no record at all.
    f = Fixture()
    n1, ca1 = (0.0, 0.0, 0.0), (1.458, 0.0, 0.0)
    c1 = place((0.0, 1.0, 0.0), n1, ca1, 111.0, -60.0, 1.52)
    c1, o1 = backbone(f, "GLY", "A", 1, n1, ca1, c1)
    n2 = place(n1, ca1, c1, 116.2, 180.0, 1.33)
    ca2 = place(ca1, c1, n2, 121.7, 180.0, 1.458)
    backbone(f, "ALA", "A", 2, n2, ca2, None, prev_c=c1, phi=-60.0)
    n1, ca1 = f.atoms[0].pos, f.atoms[1].pos
    n4, ca4 = (20.0, 5.0, 1.0), (21.458, 5.0, 1.0)
    c4 = place((20.0, 6.0, 1.0), n4, ca4, 111.0, -60.0, 1.52)
    c4, _ = backbone(f, "GLY", "A", 4, n4, ca4, c4)
    n4, ca4 = f.atoms[-4].pos, f.atoms[-3].pos
    f.nucleic("P  ", "DT ", "B", 7, (-3.0, -2.0, 2.0))
    op1 = f.nucleic("OP1", "DT ", "B", 7, on_line(n1, place(c1, ca1, n1, 120.0, 100.0, 1.0), 2.9))
    f.nucleic("OP2", "DT ", "B", 8, on_line(n4, place(c4, ca4, n4, 120.0, 250.0, 1.0), 3.0))
    assert dist(op1, f.atoms[4].pos) > 3.6  # ALA 2 N
    claims = [
        record("rot", " H1 ", "1", " OP1", tors={"100.0"}, hdist=1.9, angle_min=179.9),
        record("rot", " H1 ", "4", " OP2", tors={"250.0"}, hdist=2.0, angle_min=179.9),
        count("rot", 2), count("pp", 0), count("np", 0),
    ]
    core = [count("rot", 0), count("pp", 0), count("np", 0)]
    return f, claims, core


# --- writing the cases -------------------------------------------------------

def run(binary, f, args, stem):
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, stem + ".pdb"), "w") as h:
            h.write(f.pdb())
        p = subprocess.run([binary] + args, cwd=work, capture_output=True, text=True)
        assert p.returncode == 0 and not p.stderr, (p.returncode, p.stderr)
        outs = {}
        for ext in ("_HB.out", "_HB.pdb", "_HB.tsv", "_HB.json", "_HB.pml"):
            path = os.path.join(work, stem + ext)
            if ext in ("_HB.out", "_HB.pdb") or os.path.exists(path):
                with open(path) as h:
                    outs[ext] = h.read()
        return p.stdout, outs
    finally:
        shutil.rmtree(work)


def mask(report):
    lines = report.split("\n")
    lines[1] = " by user: <user> on Computer: <host>"
    lines[2] = "<date>"
    return "\n".join(lines)


def write_case(binary, name, f, claims, flags=(), cut=None, model_check=True, console=None):
    """Runs the fixture, checks it, and writes the case. `console`, when
    given, is a line the standard output must hold."""
    stem = name.replace("model-", "")
    args = list(flags) + [stem + ".pdb"]
    stdout, outs = run(binary, f, args, stem)
    if console is not None and console not in stdout.splitlines():
        sys.exit("%s: no line %r on standard output" % (name, console))
    if model_check:
        check_run(name, f, outs["_HB.out"], outs["_HB.pdb"], claims, **(cut or {}))
    else:
        # A cut-off set to a value the model cannot know to the bit: only the
        # claims are checked.
        got = parse_report(outs["_HB.out"])
        errors = [m for m in (c(got) for c in claims) if m]
        if errors:
            sys.exit("%s:\n  %s" % (name, "\n  ".join(errors)))
    d = os.path.join(E2E, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(os.path.join(d, "expect"))
    with open(os.path.join(d, stem + ".pdb"), "w") as h:
        h.write(f.pdb())
    with open(os.path.join(d, "args"), "w") as h:
        h.write("\n".join(args) + "\n")
    with open(os.path.join(d, "expect", "stdout"), "w") as h:
        h.write(stdout)
    with open(os.path.join(d, "expect", stem + "_HB.out"), "w") as h:
        h.write(mask(outs["_HB.out"]))
    for ext, text in outs.items():
        if ext != "_HB.out":
            with open(os.path.join(d, "expect", stem + ext), "w") as h:
                h.write(text)
    return outs


def float_text(bits):
    return "%.9g" % struct.unpack("<f", struct.pack("<I", bits))[0]


def angle_cutoff_cases(binary):
    """An angle exactly at -HA is not recorded; one float below, it is.

    The angle of the ASN 20 nonplanar record is a single-precision value that
    only the program knows to the last bit. It is found by bisection over the
    float bit patterns with the program as judge (the record is kept exactly
    while -HA is below the angle), and written with the 9 digits that name
    that float."""
    f, _ = fixture_asparagine()

    def kept(bits):
        _, outs = run(binary, f, ["-HA", float_text(bits), "probe.pdb"], "probe")
        return len(parse_report(outs["_HB.out"])["np"]) == 2

    lo = struct.unpack("<I", struct.pack("<f", 120.0))[0]   # kept
    hi = struct.unpack("<I", struct.pack("<f", 170.0))[0]   # dropped
    assert kept(lo) and not kept(hi)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if kept(mid):
            lo = mid
        else:
            hi = mid
    at = [count("np", 1), count("pp", 1), absent("np", "HD22"),
          record("np", "HD21", "10", " O2 ", tors={"  0.0"})]
    below = [count("np", 2), record("np", "HD21", "20", " O2 ", tors={"-24.0", " 24.0"})]
    write_case(binary, "model-angle-at-cutoff", f, at, flags=["-HA", float_text(hi)], model_check=False)
    write_case(binary, "model-angle-below-cutoff", f, below, flags=["-HA", float_text(lo)], model_check=False)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    f, claims = fixture_asparagine()
    write_case(binary, "model-asparagine", f, claims)
    f, claims = fixture_arginine()
    write_case(binary, "model-arginine", f, claims)
    f, claims = fixture_guanine()
    write_case(binary, "model-guanine", f, claims)
    f, claims, claims_compat = fixture_thymine_lysine()
    write_case(binary, "model-thymine-lysine", f, claims)
    write_case(binary, "model-thymine-lysine-compat", f, claims_compat, flags=["--compat", "1.0"],
               cut={"compat": True})
    f, claims = fixture_serine()
    write_case(binary, "model-serine", f, claims)
    f, claims = fixture_histidine()
    write_case(binary, "model-histidine", f, claims)
    f, claims, claims_pp_compat = fixture_backbone_proline()
    write_case(binary, "model-backbone-proline", f, claims)
    write_case(binary, "model-backbone-proline-pp", f, claims, flags=["-PP", "1"], cut={"protein_protein": True})
    write_case(binary, "model-backbone-proline-pp-compat", f, claims_pp_compat, flags=["--compat", "1.0", "-PP", "1"],
               cut={"protein_protein": True, "compat": True})
    f, claims = fixture_pp_chains()
    write_case(binary, "model-pp-chains", f, claims, flags=["-PP", "1"], cut={"protein_protein": True})
    angle_cutoff_cases(binary)
    f, claims = fixture_side_chains()
    write_case(binary, "model-side-chains", f, claims)
    f, claims = fixture_bases()
    write_case(binary, "model-bases", f, claims)
    f, claims = fixture_windows()
    write_case(binary, "model-windows", f, claims)
    f, claims = fixture_group_windows()
    write_case(binary, "model-group-windows", f, claims)
    f, runs = fixture_cutoffs()
    for label, (flags, cut, claims) in runs.items():
        write_case(binary, "model-cutoffs-" + label, f, claims, flags=flags, cut=cut)
    full_turn_case(binary)
    cos_warning_case(binary)
    every = {"all_donors": True}
    f, claims, core = fixture_rna_hydroxyl()
    write_case(binary, "model-rna-hydroxyl", f, claims, flags=["--all-donors", "--tsv", "--json", "--pymol"],
               cut=every)
    write_case(binary, "model-rna-hydroxyl-core", f, core)
    f, claims = fixture_terminal_hydroxyls()
    write_case(binary, "model-terminal-hydroxyls", f, claims, flags=["--all-donors"], cut=every)
    f, claims, core = fixture_chain_start()
    write_case(binary, "model-chain-start", f, claims, flags=["--all-donors"], cut=every)
    write_case(binary, "model-chain-start-core", f, core)


def full_turn_case(binary):
    for step in range(40):
        f, claims = fixture_full_turn(0.1 * step)
        _, outs = run(binary, f, ["probe.pdb"], "probe")
        if any(l[72:77] == "360.0" for l in parse_report(outs["_HB.out"])["rot"]):
            write_case(binary, "model-full-turn", f, claims + [
                record("rot", " HG1", "60", " OP1", tors={"360.0"})])
            return
    sys.exit("model-full-turn: no shift gives 360.0")


def cos_warning_case(binary):
    """Whether a rounded hydrogen lies a little too far from its donor or a
    little too near depends on the coordinates; the first shift of the
    structure, in steps of 0.1 A, that gives the warning is kept."""
    for step in range(20):
        f, claims = fixture_cos_warning(0.1 * step)
        stdout, _ = run(binary, f, ["probe.pdb"], "probe")
        if COS_WARNING in stdout.splitlines():
            write_case(binary, "model-cos-warning", f, claims, model_check=False, console=COS_WARNING)
            return
    sys.exit("model-cos-warning: no shift gives the warning")


COS_WARNING = "  Cos (Theta) is greater than 1 !"


if __name__ == "__main__":
    main()
