# Run by PyMOL after a varnelix script (pymol -cq X_HB.pml pymol_check.py):
# one distance object per best-position record, in its section's group,
# from the modelled hydrogen (its coordinates) to the acceptor (its names).
# VARNELIX_TSV names the run's table. Exits 1 with a message on a fault.
import csv
import os
import re
import sys

from pymol import cmd

GROUPS = ("nonplanar_protein", "nonplanar_nucleic", "rotatable_protein", "rotatable_nucleic")


# Flushed before each quit: PyMOL's quit ends the process without flushing a
# piped standard output (unless PYTHONUNBUFFERED is set), and the caller
# reads the verdict from it.
def fail(message):
    print("pymol_check: " + message, flush=True)
    cmd.quit(1)
    sys.exit(1)


table = os.environ["VARNELIX_TSV"]
script = table[: -len(".tsv")] + ".pml"
with open(table, newline="", encoding="utf-8") as f:
    rows = [r for r in csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE) if r["section"] in GROUPS]
# Each distance: its two selections and its state (1 for a single model).
pairs = {}
ATOM = r"(varnelix and rank \d+(?: and state \d+)?)"
for line in open(script, encoding="utf-8"):
    m = re.match(r"distance (\w+), " + ATOM + ", " + ATOM + r"(?:, state=(\d+))?$", line.strip())
    if m:
        pairs[m.group(1)] = (m.group(2), m.group(3), int(m.group(4) or 1))
models = {r["model"] for r in rows}
if len(models) > 1 and cmd.count_states("varnelix") != len(models):
    fail("%d states for %d models" % (cmd.count_states("varnelix"), len(models)))
names = set(cmd.get_names("all"))
seen = 0
for group in GROUPS:
    records = [r for r in rows if r["section"] == group]
    if records and group not in names:
        fail("no group " + group)
    for k, r in enumerate(records, 1):
        obj = "%s_%d" % (group, k)
        if obj not in names or obj not in pairs:
            fail("no distance object " + obj)
        if cmd.get_type(obj) != "object:measurement":
            fail(obj + " is not a distance object")
        first, second, state = pairs[obj]
        hydrogen, acceptor = (cmd.get_model(sel, state=state).atom for sel in (first, second))
        if len(hydrogen) != 1 or len(acceptor) != 1:
            fail(obj + ": its atoms are not one each")
        h, a = hydrogen[0], acceptor[0]
        want = (float(r["h_x"]), float(r["h_y"]), float(r["h_z"]))
        if any(abs(x - y) > 0.0015 for x, y in zip(h.coord, want)) or h.name != r["hydrogen"]:
            fail("%s: hydrogen %s at %s, the table has %s at %s" % (obj, h.name, h.coord, r["hydrogen"], want))
        if (a.name, a.resn, a.resi) != (r["acceptor_atom"], r["acceptor_residue"],
                                        r["acceptor_number"] + r["acceptor_insertion"]):
            fail("%s: acceptor %s %s %s, the table has %s" % (obj, a.name, a.resn, a.resi, r))
        d = cmd.get_distance(first, second, state=state)
        if abs(d - float(r["hydrogen_acceptor"])) > 0.003:
            fail("%s: %.3f apart, the table says %s" % (obj, d, r["hydrogen_acceptor"]))
        seen += 1
# Each water bridge: two distances through the water's pseudoatom, as long
# as the table says.
water_table = table[: -len(".tsv")] + "_water.tsv"
if os.path.exists(water_table):
    with open(water_table, newline="", encoding="utf-8") as f:
        bridges = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    if bridges and "water_bridges" not in names:
        fail("no group water_bridges")
    ends = {}
    for line in open(script, encoding="utf-8"):
        m = re.match(r"distance (water_bridge_\d+_\w+), ([^,]+), ([^,]+)(?:, state=(\d+))?$", line.strip())
        if m:
            ends[m.group(1)] = (m.group(2), m.group(3), int(m.group(4) or 1))
    for k, b in enumerate(bridges, 1):
        for part, column in (("protein", "protein_water"), ("nucleic", "water_nucleic")):
            obj = "water_bridge_%d_%s" % (k, part)
            if obj not in names or obj not in ends or cmd.get_type(obj) != "object:measurement":
                fail("no distance object " + obj)
            a, w, state = ends[obj]
            if cmd.count_atoms(a, state=state) != 1 or cmd.count_atoms(w, state=state) != 1:
                fail(obj + ": its ends are not one atom each")
            d = cmd.get_distance(a, w, state=state)
            if abs(d - float(b[column])) > 0.003:
                fail("%s: %.3f apart, the table says %s" % (obj, d, b[column]))
            seen += 1
print("pymol_check: %d distance objects checked" % seen, flush=True)
cmd.quit(0)
