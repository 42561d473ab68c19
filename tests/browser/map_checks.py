"""Checks of the interface map in Chromium, shared by the page check
(check_report.py) and the check of the standalone SVG (check_svg.py).

What the map must show follows from the bonds table: one box per protein
residue that bonds to the nucleic acid (directly or through a water), one
line per protein–nucleic-acid bond, starting on its residue's box and ending
on the mark of its class. Geometry is measured by the browser (getBBox), and
each label must fit its box in the font the browser found.
"""

# Runs in the page; arguments[0] is the map's svg element.
GEOMETRY_JS = """
const svg = arguments[0];
const slack = 0.6;
const problems = [];
const boxes = {};
const residues = [];
for (const g of svg.querySelectorAll('.residue')) {
  const rect = g.querySelector('rect').getBBox();
  const text = g.querySelector('text');
  boxes[g.getAttribute('data-box')] = rect;
  residues.push({label: g.getAttribute('data-residue'), box: g.getAttribute('data-box'), x: rect.x, y: rect.y,
                 width: rect.width, height: rect.height});
  if (text.getComputedTextLength() > rect.width + 1)
    problems.push('label ' + g.getAttribute('data-residue') + ' is wider than its box');
  if (g.querySelector('title').textContent !== g.getAttribute('data-residue'))
    problems.push('box ' + g.getAttribute('data-residue') + ' is titled otherwise');
}
const within = (x, y, r) => x >= r.x - slack && x <= r.x + r.width + slack && y >= r.y - slack && y <= r.y + r.height + slack;
const lines = [];
for (const e of svg.querySelectorAll('.bond, .water-bridge')) {
  // A line's route: a polyline from its box to its mark; a bridge's holds
  // its water on one of its legs.
  const route = e.localName === 'polyline' ? e : e.querySelector('polyline');
  const points = route.getAttribute('points').split(' ').map(p => p.split(',').map(Number));
  const [x1, y1] = points[0], [x2, y2] = points[points.length - 1];
  let bend = 0;
  if (e.localName !== 'polyline') {
    // How far the water lies off the leg it stands on (from the point
    // before it to the one after).
    const water = e.querySelector('circle.water');
    const wx = Number(water.getAttribute('cx')), wy = Number(water.getAttribute('cy'));
    const at = points.findIndex(p => p[0] === wx && p[1] === wy);
    if (at <= 0 || at >= points.length - 1) problems.push('bridge ' + e.getAttribute('data-bridge') + ': its water is not on its route');
    else {
      const [ax, ay] = points[at - 1], [bx, by] = points[at + 1], length = Math.hypot(bx - ax, by - ay);
      bend = length > 0 ? Math.abs((bx - ax) * (ay - wy) - (ax - wx) * (by - ay)) / length : 0;
    }
  }
  const box = boxes[e.getAttribute('data-box')];
  const cls = e.getAttribute('data-class');
  const mark = svg.querySelector('.nucleotide[data-index="' + e.getAttribute('data-nucleotide') + '"] .' + cls);
  const name = (e.getAttribute('data-donor') || e.getAttribute('data-protein')) + ' - ' +
               (e.getAttribute('data-acceptor') || e.getAttribute('data-nucleic'));
  if (!box) problems.push(name + ': no box ' + e.getAttribute('data-box'));
  else if (!within(x1, y1, box) || !(Math.abs(x1 - box.x) < slack || Math.abs(x1 - box.x - box.width) < slack))
    problems.push(name + ': does not start on the edge of its box');
  if (!mark) problems.push(name + ': no ' + cls + ' mark on nucleotide ' + e.getAttribute('data-nucleotide'));
  else if (!within(x2, y2, mark.getBBox())) problems.push(name + ': does not end on its ' + cls + ' mark');
  lines.push({kind: e.classList.contains('bond') ? 'bond' : 'bridge', bond: e.getAttribute('data-bond'),
              bridge: e.getAttribute('data-bridge'), donor: e.getAttribute('data-donor'),
              acceptor: e.getAttribute('data-acceptor'), cls: cls, box: e.getAttribute('data-box'),
              model: e.getAttribute('data-model'), dashed: e.hasAttribute('stroke-dasharray'),
              protein: e.getAttribute('data-protein'), nucleic: e.getAttribute('data-nucleic'),
              direct: e.getAttribute('data-direct-bond'), bend: bend});
}
return {residues: residues, lines: lines, problems: problems,
        nucleotides: svg.querySelectorAll('.nucleotide').length};
"""


def residue_label(row, side):
    label = "%s %s%s" % (row[side + "_residue"], row[side + "_number"], row[side + "_insertion"] or "")
    return label + (" " + str(row[side + "_chain"]) if row[side + "_chain"] else "")


def atom_address(row, side):
    return "%s %s%s %s" % (row[side + "_chain"] or "", row[side + "_number"], row[side + "_insertion"] or "",
                           row[side + "_atom"])


def map_class(row):
    if row["nucleic_moiety"] in ("phosphate", "sugar"):
        return row["nucleic_moiety"]
    return row["groove"] if row["groove"] in ("major", "minor") else "base"


def expected_map(bonds, bridges):
    """(residue labels, {bond row: (donor, acceptor, class)}) the map must show."""
    residues = set()
    lines = {}
    for k, b in enumerate(bonds):
        if b["donor_side"] == "protein" and b["nucleic_moiety"] == "":
            continue  # between protein chains (-PP)
        protein = "donor" if b["donor_side"] == "protein" else "acceptor"
        residues.add(residue_label(b, protein))
        lines[k] = (atom_address(b, "donor"), atom_address(b, "acceptor"), map_class(b))
    for w in bridges:
        residues.add(residue_label(w, "protein"))
    return residues, lines


def check_map_geometry(driver, svg_element, bonds, bridges, require):
    """The map's boxes and lines against the bonds and bridges; returns the
    browser's measurements."""
    found = driver.execute_script(GEOMETRY_JS, svg_element)
    require(not found["problems"], "map: " + "; ".join(found["problems"][:8]))
    residues, lines = expected_map(bonds, bridges)
    labels = [r["label"] for r in found["residues"]]
    require(len(labels) == len(set(labels)), "map: a residue has two boxes")
    require(set(labels) == residues, "map: boxes %r, bonding residues %r" % (
        sorted(set(labels) - residues)[:5], sorted(residues - set(labels))[:5]))
    drawn = [l for l in found["lines"] if l["kind"] == "bond"]
    require(len(drawn) == len(lines), "map: %d lines for %d bonds" % (len(drawn), len(lines)))
    for line in drawn:
        k = int(line["bond"])
        require(k in lines, "map: line of bond %d, which is not a protein–nucleic-acid bond" % k)
        require((line["donor"], line["acceptor"], line["cls"]) == lines.pop(k),
                "map: line of bond %d names %r" % (k, (line["donor"], line["acceptor"], line["cls"])))
    drawn_bridges = [l for l in found["lines"] if l["kind"] == "bridge"]
    require(len(drawn_bridges) == len(bridges), "map: not one line per water bridge")
    # A bridge beside a direct bond (its row says so; none without the
    # column, --compat) is bent off the line of that bond, the others straight.
    bonded = {frozenset((l["donor"], l["acceptor"])) for l in drawn}
    for line in drawn_bridges:
        row = bridges[int(line["bridge"])]
        require(line["direct"] == row.get("direct_bond"),
                "map: bridge %s marked %r, its row %r" % (line["bridge"], line["direct"], row.get("direct_bond")))
        if line["direct"] == "yes":
            require(line["bend"] > 4 and frozenset((line["protein"], line["nucleic"])) in bonded,
                    "map: bridge %s beside a direct bond is not drawn beside its bond" % line["bridge"])
        else:
            require(line["bend"] < 0.1, "map: bridge %s is bent" % line["bridge"])
    boxes = sorted(found["residues"], key=lambda r: r["x"])
    for a, first in enumerate(boxes):
        for second in boxes[a + 1:]:
            if second["x"] >= first["x"] + first["width"]:
                break
            require(second["y"] >= first["y"] + first["height"] or first["y"] >= second["y"] + second["height"],
                    "map: boxes %s and %s overlap" % (first["label"], second["label"]))
    return found
