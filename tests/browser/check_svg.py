#!/usr/bin/python3
"""Checks a standalone interface map (<stem>_HB.svg) as XML and in Chromium.

    check_svg.py SVG_FILE BONDS_TSV [WATER_TSV] [--pairs PAIRS_TSV] [--persistence PERSISTENCE_TSV]
                 [--screenshot PNG] [--timeout S]

The file must parse as XML (xmllint when there is one, and Python's parser),
hold no script and nothing that loads another file, and, opened in headless
Chromium: no console error, a picture that is not blank, one box per protein
residue that bonds, one line per protein–nucleic-acid bond from its box to
the mark of its class, no two boxes overlapping, every label within its box.
With --pairs: the drawn base pairs are those of the pairs table, each
secondary pair a rung of a helix joining its two bases, each tertiary pair a
mark of its own, no two helices over each other. With --persistence (an
ensemble): each bond's line as opaque as the share of models that have its contact (at least 0.2).

Exit status 0 on pass, 1 on failure with the reason on stderr, 77 when
Chromium or Selenium is missing.
"""
import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
from xml.etree import ElementTree

sys.dont_write_bytecode = True  # keep the source tree clean
import check_report  # noqa: E402
import map_checks  # noqa: E402
from check_report import Failure, require  # noqa: E402


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    # Names as the SVG writes them: the TSV's escapes undone, where a control
    # character or a byte that is not UTF-8 (\xHH) is U+FFFD in XML.
    escapes = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}
    for row in rows:
        for key, value in row.items():
            row[key] = re.sub(r"\\(x[0-9A-Fa-f]{2}|.)",
                              lambda m: escapes.get(m.group(1), "\ufffd"), value)
    return rows


def check_xml(path):
    if shutil.which("xmllint"):
        result = subprocess.run(["xmllint", "--noout", "--nonet", path], capture_output=True, text=True)
        require(result.returncode == 0, "xmllint: " + result.stderr.strip()[:400])
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        raise Failure("not XML: %s" % error)
    require(root.tag == "{http://www.w3.org/2000/svg}svg", "the root is not an SVG element")
    for e in root.iter():
        tag = e.tag.split("}")[-1]
        require(tag not in ("script", "foreignObject", "image", "use", "a", "style"), "the file holds a %s element" % tag)
        for name in e.attrib:
            require(not name.lower().startswith("on") and "href" not in name, "attribute %s on a %s" % (name, tag))


PAIRS_JS = """
const out = {pairs: [], problems: []};
const boxOf = new Map();
for (const g of document.querySelectorAll('g.nucleotide')) {
  const base = g.querySelector('rect.base, rect.unread');
  const key = g.getAttribute('data-address') || g.getAttribute('data-nucleotide');
  if (base) boxOf.set(g.getAttribute('data-index'), base.getBoundingClientRect());
}
const bases = [...document.querySelectorAll('g.nucleotide')].map(g => g.querySelector('rect.base, rect.unread').getBoundingClientRect());
function touches(x, y) {
  return bases.some(r => x >= r.left - 1 && x <= r.right + 1 && y >= r.top - 1 && y <= r.bottom + 1);
}
for (const l of document.querySelectorAll('.pair')) {
  const tertiary = l.classList.contains('tertiary');
  const helix = l.closest('g.helix');
  const m = l.getScreenCTM();
  const at = (x, y) => { const p = new DOMPoint(x, y).matrixTransform(m); return [p.x, p.y]; };
  const [x1, y1] = at(l.x1.baseVal.value, l.y1.baseVal.value), [x2, y2] = at(l.x2.baseVal.value, l.y2.baseVal.value);
  if (!touches(x1, y1) || !touches(x2, y2)) out.problems.push('pair ' + l.dataset.a + '-' + l.dataset.b + ' does not join two bases');
  if (!tertiary && !helix) out.problems.push('pair ' + l.dataset.a + '-' + l.dataset.b + ' outside a helix');
  out.pairs.push([l.dataset.a, l.dataset.b, tertiary ? 'yes' : 'no']);
}
// No two stems (or duplexes) drawn over each other.
const helices = [...document.querySelectorAll('g.helix')].map(g => g.getBoundingClientRect());
for (let a = 0; a < helices.length; ++a)
  for (let b = a + 1; b < helices.length; ++b) {
    const x = helices[a], y = helices[b];
    if (x.left < y.right - 0.5 && y.left < x.right - 0.5 && x.top < y.bottom - 0.5 && y.top < x.bottom - 0.5)
      out.problems.push('helices ' + a + ' and ' + b + ' overlap');
  }
return out;
"""


def check_pairs(driver, rows):
    found = driver.execute_script(PAIRS_JS)
    require(not found["problems"], "pairs: " + "; ".join(found["problems"][:6]))
    drawn = sorted(tuple(p) for p in found["pairs"])
    table = sorted((r["a"], r["b"], r["tertiary"]) for r in rows)
    require(drawn == table, "pairs: drawn %r, the table %r" % (sorted(set(drawn) - set(table))[:4],
                                                               sorted(set(table) - set(drawn))[:4]))


def contact(row):
    return tuple(row[side + "_" + k] for side in ("donor", "acceptor")
                 for k in ("chain", "residue", "number", "insertion", "atom"))


def check_shares(driver, bonds, persistence):
    share = {contact(r): float(r["fraction"]) for r in persistence}
    lines = driver.execute_script(
        "return [...document.querySelectorAll('polyline.bond')].map(l => "
        "[l.dataset.bond, l.dataset.share, getComputedStyle(l).strokeOpacity])")
    require(lines, "ensemble: no bond lines")
    shares = set()
    for bond, drawn, opacity in lines:
        want = share[contact(bonds[int(bond)])]
        require(drawn is not None and abs(float(drawn) - want) < 0.006,
                "ensemble: bond %s drawn with share %r, its contact's %.3f" % (bond, drawn, want))
        require(abs(float(opacity) - max(0.2, float(drawn))) < 0.01,
                "ensemble: bond %s opacity %s for share %s" % (bond, opacity, drawn))
        shares.add(drawn)
    require(len(shares) > 1, "ensemble: every contact in every model (%r): the fixture shows nothing" % shares)


def main():
    missing = check_report.browser_missing()
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("svg")
    parser.add_argument("bonds")
    parser.add_argument("water", nargs="?")
    parser.add_argument("--pairs")
    parser.add_argument("--persistence")
    parser.add_argument("--screenshot")
    parser.add_argument("--timeout", type=int, default=120)
    args = parser.parse_args()

    summary = ""
    try:
        with check_report.bounded_session(args.timeout) as session:
            path = os.path.abspath(args.svg)
            check_xml(path)
            if missing:
                print("skipped: %s is missing (scripts/install-deps installs it)" % missing)
                return check_report.SKIPPED
            bonds = read_tsv(args.bonds)
            bridges = read_tsv(args.water) if args.water else []
            session.driver = driver = check_report.start_browser(session.profile)
            url = "file://" + path
            driver.get(url)
            root = driver.execute_script("return document.documentElement")
            require(driver.execute_script("return document.documentElement.localName") == "svg",
                    "Chromium did not read the file as SVG")
            found = map_checks.check_map_geometry(driver, root, bonds, bridges, require)
            if args.pairs:
                check_pairs(driver, read_tsv(args.pairs))
            if args.persistence:
                check_shares(driver, bonds, read_tsv(args.persistence))
            check_report.check_console_and_network(driver, url)
            width, height = driver.execute_script(
                "const r = document.documentElement; return [r.width.baseVal.value, r.height.baseVal.value]")
            driver.set_window_size(int(min(width, 4000)) + 40, int(min(height, 4000)) + 160)
            shot = driver.get_screenshot_as_png()
            share = check_report.differing_share(shot)
            require(share > 0.01, "the picture is blank (%.2f%% of pixels drawn)" % (100 * share))
            if args.screenshot:
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": int(width), "height": int(height), "deviceScaleFactor": 1, "mobile": False})
                import base64
                with open(args.screenshot, "wb") as f:
                    f.write(base64.b64decode(driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]))
            summary = "%d boxes, %d lines, %d nucleotides, %.1f%% of pixels drawn" % (
                len(found["residues"]), len(found["lines"]), found["nucleotides"], 100 * share)
    except Failure as failure:
        print("%s: FAIL: %s" % (args.svg, failure), file=sys.stderr)
        return 1
    print("%s: pass (%s)" % (args.svg, summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
