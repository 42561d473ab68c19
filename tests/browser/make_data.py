#!/usr/bin/python3
"""Makes report-page data files for the browser checks.

    make_data.py from-run REPORT_OUT COORDINATES_PDB INPUT_NAME > data.json
        data of a real run, read back from its report and coordinate file
    make_data.py hostile DATA_JSON > hostile.json
        the same bonds under names that are markup and script
    make_data.py empty DATA_JSON > empty.json
        the same structure with no bonds
    make_data.py big DATA_JSON COUNT > big.json
        COUNT bonds: the structure copied side by side with its bonds, until
        COUNT are reached (the capacity case of the page)
    make_data.py index DATA_JSON... > index.json
        batch index data over the given report data files, and one failed run
    make_data.py hostile-index DATA_JSON... > index.json
        the same with runs whose names and errors are markup and script
"""
import json
import math
import sys

SECTION_TITLES = [
    ("planar_protein", "Hydrogen bonds with planar amino groups of protein"),
    ("planar_nucleic", "Hydrogen bonds with planar amino groups of DNA"),
    ("nonplanar_protein", "Hydrogen bonds with nonplanar amino groups of protein"),
    ("nonplanar_nucleic", "Hydrogen bonds with nonplanar amino groups of DNA"),
    ("rotatable_protein", "Hydrogen bonds with rotatable OH or NH3(+) groups of protein"),
]
MODELLED = {"nonplanar_protein", "nonplanar_nucleic", "rotatable_protein"}
# The sections as the program's data carry them, in colours of their own:
# a page that drew its own colours, or took them by position, would not show
# these.
SECTIONS = [
    {"key": "planar_protein", "title": "Planar amino groups of protein", "color": "#1f77b4", "donors": "protein"},
    {"key": "planar_nucleic", "title": "Planar amino groups of nucleic acid", "color": "#8c564b", "donors": "nucleic"},
    {"key": "nonplanar_protein", "title": "Nonplanar amino groups of protein", "color": "#2ca02c",
     "donors": "protein"},
    {"key": "nonplanar_nucleic", "title": "Nonplanar amino groups of nucleic acid", "color": "#9467bd",
     "donors": "nucleic"},
    {"key": "rotatable_protein", "title": "Rotatable OH or NH3(+) groups of protein", "color": "#7f7f7f",
     "donors": "protein"},
]
for _s in SECTIONS:
    _s["modelled"] = _s["key"] in MODELLED
NONPLANAR = {"nonplanar_protein", "nonplanar_nucleic"}
NUCLEIC = {"DA", "DT", "DG", "DC", "A", "T", "G", "C", "U"}


def atom_line(line):
    return {
        "record": line[0:6], "serial": line[6:11], "name": line[12:16].strip(), "altloc": line[16:17].strip(),
        "residue": line[17:20].strip(), "chain": line[21:22], "number": int(line[22:26]),
        "xyz": (float(line[30:38]), float(line[38:46]), float(line[46:54])),
    }


def distance(a, b):
    return math.sqrt(sum((p - q) ** 2 for p, q in zip(a, b)))


def read_report(path):
    sections = {}
    current = None
    titles = dict((title, key) for key, title in SECTION_TITLES)
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line in titles:
                current = titles[line]
                sections[current] = []
            elif line.startswith("No of HB") or line.startswith("="):
                current = None
            elif current and line:
                fields = line.split()
                sections[current].append({
                    "donor_acceptor": float(fields[0]), "hydrogen": fields[1], "donor_atom": fields[2],
                    "donor_residue": fields[3], "donor_chain": fields[4], "donor_number": int(fields[5]),
                    "acceptor_atom": fields[6], "acceptor_residue": fields[7], "acceptor_chain": fields[8],
                    "acceptor_number": int(fields[9]), "hydrogen_acceptor": float(fields[10]),
                    "angle": float(fields[11]), "torsion": float(fields[12]),
                })
    return sections


def from_run(report_path, coordinates_path, input_name):
    with open(coordinates_path, encoding="utf-8") as f:
        coordinates = f.read()
    atoms = [atom_line(l) for l in coordinates.splitlines() if l.startswith(("ATOM  ", "HETATM"))]
    serial_of = {}
    for i, a in enumerate(atoms):
        if a["record"] == "ATOM  ":
            serial_of.setdefault((a["chain"], a["number"], a["name"]), i + 1)
    sections = read_report(report_path)
    planar = {}
    for key in ("planar_protein", "planar_nucleic"):
        for r in sections.get(key, []):
            planar[(r["donor_chain"], r["donor_number"], r["hydrogen"], r["acceptor_chain"],
                    r["acceptor_number"], r["acceptor_atom"])] = r["torsion"]
    records = []
    for key, _ in SECTION_TITLES:
        for r in sections.get(key, []):
            donor = serial_of[(r["donor_chain"], r["donor_number"], r["donor_atom"])]
            acceptor = serial_of[(r["acceptor_chain"], r["acceptor_number"], r["acceptor_atom"])]
            record = {"section": key, "model": 1}
            for side in ("donor", "acceptor"):
                for field in ("chain", "residue", "number"):
                    record[side + "_" + field] = r[side + "_" + field]
                record[side + "_altloc"] = ""
                record[side + "_atom"] = r[side + "_atom"]
                if side == "donor":
                    record["hydrogen"] = r["hydrogen"]
            for field in ("donor_acceptor", "hydrogen_acceptor", "angle", "torsion"):
                record[field] = r[field]
            record["planar_torsion"] = None
            record["deviation"] = None
            record["h_x"] = record["h_y"] = record["h_z"] = None
            hydrogen = None
            if key in MODELLED:
                # The modelled hydrogens stand right in front of their donor.
                i = donor - 2
                while i >= 0 and atoms[i]["record"] == "HETATM":
                    a = atoms[i]
                    if a["name"] == r["hydrogen"] and abs(distance(a["xyz"], atoms[acceptor - 1]["xyz"]) - r["hydrogen_acceptor"]) < 0.003:
                        hydrogen = i + 1
                        record["h_x"], record["h_y"], record["h_z"] = a["xyz"]
                        break
                    i -= 1
                if hydrogen is None:
                    raise ValueError("no modelled hydrogen for %r" % (r,))
            if key in NONPLANAR:
                planar_torsion = planar.get((r["donor_chain"], r["donor_number"], r["hydrogen"], r["acceptor_chain"],
                                             r["acceptor_number"], r["acceptor_atom"]))
                if planar_torsion is None:
                    planar_torsion = 180.0 if r["hydrogen"].endswith("2") else 0.0
                record["planar_torsion"] = planar_torsion
                record["deviation"] = round(r["torsion"] - planar_torsion, 1)
            record["donor_serial"] = donor
            record["acceptor_serial"] = acceptor
            record["hydrogen_serial"] = hydrogen
            records.append(record)
    chains = []
    for a in atoms:
        kind = "nucleic" if a["residue"] in NUCLEIC else "protein"
        if not any(c["name"] == a["chain"] for c in chains):
            chains.append({"name": a["chain"], "short": a["chain"], "kind": kind})
    heavy = [a for a in atoms if a["record"] == "ATOM  "]
    counts = dict((key, len(sections.get(key, []))) for key, _ in SECTION_TITLES)
    return {
        "run": {"program": "varnelix", "version": "1.0", "input": input_name, "format": "PDB", "compressed": False,
                "settings": {"max_hydrogen_acceptor": 3.0, "min_angle": 90.0, "max_donor_acceptor": 3.5,
                             "protein_protein": False}},
        "structure": {"protein_atoms": sum(1 for a in heavy if a["residue"] not in NUCLEIC),
                      "nucleic_atoms": sum(1 for a in heavy if a["residue"] in NUCLEIC), "models": 1,
                      "chains": chains, "protein_chain_count": sum(1 for c in chains if c["kind"] == "protein"),
                      "hydrogens_skipped": 0},
        "counts": counts,
        "sections": SECTIONS,
        "records": records,
        "coordinates": coordinates,
    }


# Each name runs as script or markup if the page ever inserts it as HTML.
HOSTILE = [
    "</script><script>window.__pwned=1</script>",
    "\"><img src=x onerror=\"window.__pwned=2\">",
    "<svg onload=window.__pwned=3>",
    "'><iframe srcdoc=\"<script>parent.__pwned=4</script>\">",
    "\u2028</script>\t\n<b>x</b>&amp;",
    "javascript:window.__pwned=5",
]


def hostile(data):
    data = json.loads(json.dumps(data))
    data["run"]["input"] = "dir/" + HOSTILE[0] + HOSTILE[1] + ".pdb"
    renamed = {}
    for i, chain in enumerate(data["structure"]["chains"]):
        renamed[chain["name"]] = HOSTILE[i % len(HOSTILE)] + chain["name"]
        chain["name"] = renamed[chain["name"]]
    for i, r in enumerate(data["records"]):
        for side in ("donor", "acceptor"):
            r[side + "_chain"] = renamed.get(r[side + "_chain"], r[side + "_chain"])
            r[side + "_residue"] = HOSTILE[(i + 1) % len(HOSTILE)]
            r[side + "_atom"] = HOSTILE[(i + 2) % len(HOSTILE)]
            r[side + "_altloc"] = HOSTILE[(i + 3) % len(HOSTILE)]
        r["hydrogen"] = HOSTILE[(i + 4) % len(HOSTILE)]
    data["run"]["format"] = HOSTILE[2]
    return data


def empty(data):
    data = json.loads(json.dumps(data))
    data["records"] = []
    data["counts"] = dict((key, 0) for key, _ in SECTION_TITLES)
    data["coordinates"] = "".join(l + "\n" for l in data["coordinates"].splitlines() if l.startswith("ATOM  "))
    return data


def hybrid36(serial):
    """A 5-column serial: decimal up to 99999, hybrid-36 above."""
    if serial < 100000:
        return "%5d" % serial
    value = serial - 100000 + 10 * 36 ** 4
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    text = ""
    while value:
        text = digits[value % 36] + text
        value //= 36
    return text


def big(data, count, atom_lines=110000):
    """COUNT bonds over copies of the structure 60 Å apart, renumbered (serials
    past 99999 in hybrid-36), as many copies as fit in ATOM_LINES lines; the
    copies' bonds are taken in turn, again from the first copy when all are
    used."""
    lines = [l for l in data["coordinates"].splitlines() if l.startswith(("ATOM  ", "HETATM"))]
    bonds = data["records"]
    if not bonds:
        raise ValueError("the data has no bonds to copy")
    copies = max(1, min(-(-count // len(bonds)), atom_lines // len(lines)))
    side = max(1, int(math.ceil(copies ** (1 / 3))))
    shifts = [(60.0 * (c % side), 60.0 * (c // side % side), 60.0 * (c // (side * side))) for c in range(copies)]
    out_lines = []
    for copy, shift in enumerate(shifts):
        offset = copy * len(lines)
        for i, l in enumerate(lines):
            x, y, z = (float(l[30 + 8 * k:38 + 8 * k]) + shift[k] for k in range(3))
            out_lines.append(l[:6] + hybrid36(offset + i + 1) + l[11:30] + "%8.3f%8.3f%8.3f" % (x, y, z) + l[54:])
    records = []
    while len(records) < count:
        copy = len(records) // len(bonds) % copies
        r = dict(bonds[len(records) % len(bonds)])
        offset, shift = copy * len(lines), shifts[copy]
        for field in ("donor_serial", "acceptor_serial", "hydrogen_serial"):
            if r[field] is not None:
                r[field] += offset
        if r["h_x"] is not None:
            r["h_x"], r["h_y"], r["h_z"] = (round(r[k] + shift[n], 3) for n, k in enumerate(("h_x", "h_y", "h_z")))
        records.append(r)
    data = json.loads(json.dumps(data))
    data["records"] = records
    data["coordinates"] = "".join(l + "\n" for l in out_lines)
    data["counts"] = dict((key, sum(1 for r in records if r["section"] == key)) for key, _ in SECTION_TITLES)
    data["structure"]["protein_atoms"] *= copies
    data["structure"]["nucleic_atoms"] *= copies
    return data


def index(paths, hostile_names=False):
    structures = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        name = data["run"]["input"].rsplit("/", 1)[-1]
        structures.append({
            "name": name, "report": name.split(".", 1)[0] + "_HB.html", "status": "ok", "error": "",
            "counts": data["counts"],
            "deviations": {"protein": [r["deviation"] for r in data["records"] if r["section"] == "nonplanar_protein"],
                           "nucleic": [r["deviation"] for r in data["records"] if r["section"] == "nonplanar_nucleic"]},
        })
    zero = dict((key, 0) for key, _ in SECTION_TITLES)
    structures.append({"name": "broken.pdb", "report": "broken_HB.html", "status": "failed",
                       "error": "broken.pdb, line 12: columns 31-38 are not a number", "counts": zero,
                       "deviations": {"protein": [], "nucleic": []}})
    # A file that read nothing (its report is there), one a batch did not read.
    structures.append({"name": "blob.pdb", "report": "blob_HB.html", "status": "empty", "error": "", "counts": zero,
                       "deviations": {"protein": [], "nucleic": []}})
    structures.append({"name": "entry.bcif", "report": "", "status": "skipped",
                       "error": "BinaryCIF is not read; give varnelix the mmCIF (.cif) file of the entry",
                       "counts": zero, "deviations": {"protein": [], "nucleic": []}})
    if hostile_names:
        for i, name in enumerate(HOSTILE):
            structures.append({"name": name + ".pdb", "report": name + "#?%_HB.html", "status": "ok" if i % 2 else "failed",
                               "error": HOSTILE[(i + 1) % len(HOSTILE)], "counts": zero,
                               "deviations": {"protein": [], "nucleic": []}})
    return {"program": "varnelix", "version": "1.0", "sections": SECTIONS, "structures": structures}


def with_sections(data):
    """Report data with the program's table of the sections, as it writes it."""
    data = json.loads(json.dumps(data))
    data.setdefault("sections", SECTIONS)
    return data


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    mode, args = argv[1], argv[2:]

    def load(path):
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    if mode == "from-run" and len(args) == 3:
        data = from_run(*args)
    elif mode == "hostile" and len(args) == 1:
        data = hostile(load(args[0]))
    elif mode == "empty" and len(args) == 1:
        data = empty(load(args[0]))
    elif mode == "big" and len(args) == 2:
        data = big(load(args[0]), int(args[1]))
    elif mode == "index" and args:
        data = index(args)
    elif mode == "hostile-index" and args:
        data = index(args, hostile_names=True)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    json.dump(data, sys.stdout, ensure_ascii=False, indent=1 if mode != "big" else None)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
