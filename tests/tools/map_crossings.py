#!/usr/bin/env python3
"""Counts the bond and water-bridge lines of interface maps (<stem>_HB.svg)
that pass through a residue box or a base box that is not one of their
ends: a figure of how readable the maps are, not a test.

    map_crossings.py SVG...

Prints, per file and in all, the lines, those that cross another box, and
their share. A line's own box (data-box) and own nucleotide (data-nucleotide
index) are its ends; a line is measured along each of its legs.
"""
import sys
from xml.etree import ElementTree

NS = "{http://www.w3.org/2000/svg}"


def rect(e):
    return tuple(float(e.get(k)) for k in ("x", "y", "width", "height"))


def crosses(p, q, r, inset=0.5):
    """Whether segment p-q passes through the inside of rectangle r."""
    x0, y0, w, h = r
    x0, y0, x1, y1 = x0 + inset, y0 + inset, x0 + w - inset, y0 + h - inset
    if x1 <= x0 or y1 <= y0:
        return False
    t0, t1 = 0.0, 1.0
    dx, dy = q[0] - p[0], q[1] - p[1]
    for d, a, lo, hi in ((dx, p[0], x0, x1), (dy, p[1], y0, y1)):
        if d == 0:
            if a <= lo or a >= hi:
                return False
            continue
        u, v = (lo - a) / d, (hi - a) / d
        if u > v:
            u, v = v, u
        t0, t1 = max(t0, u), min(t1, v)
        if t0 >= t1:
            return False
    return True


def legs_of(e):
    """The segments of a line: a <line>, or a <polyline> along its points."""
    if e.tag == NS + "line":
        return [((float(e.get("x1")), float(e.get("y1"))), (float(e.get("x2")), float(e.get("y2"))))]
    pts = [tuple(map(float, p.split(","))) for p in e.get("points").split()]
    return list(zip(pts, pts[1:]))


def measure(path):
    root = ElementTree.parse(path).getroot()
    boxes = {}
    for g in root.iter(NS + "g"):
        if g.get("class") == "residue":
            boxes[("box", g.get("data-box"))] = rect(g.find(NS + "rect"))
        elif (g.get("class") or "").startswith("nucleotide"):
            r = g.find(NS + "rect[@class='base']")
            if r is None:
                r = g.find(NS + "rect[@class='unread']")
            boxes[("nucleotide", g.get("data-index"))] = rect(r)
    lines = crossing = 0
    for e in root.iter():
        cls = e.get("class")
        if cls == "bond":
            legs = legs_of(e)
        elif cls == "water-bridge":
            legs = legs_of(e.find(NS + "polyline"))
        else:
            continue
        ends = (e.get("data-box"), e.get("data-nucleotide"))
        lines += 1
        own = {("box", ends[0]), ("nucleotide", ends[1])}
        if any(key not in own and crosses(p, q, r) for key, r in boxes.items() for p, q in legs):
            crossing += 1
    return lines, crossing


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    total = [0, 0]
    for path in sys.argv[1:]:
        lines, crossing = measure(path)
        total[0] += lines
        total[1] += crossing
        print("%s: %d lines, %d through another box" % (path, lines, crossing))
    share = 100.0 * total[1] / total[0] if total[0] else 0.0
    print("all: %d lines, %d through another box (%.1f%%)" % (total[0], total[1], share))


if __name__ == "__main__":
    main()
