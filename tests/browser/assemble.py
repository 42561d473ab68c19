#!/usr/bin/python3
"""Builds a report or index page from a template the way varnelix writes it.

    assemble.py TEMPLATE DATA_JSON OUT_HTML

The template's marker comments are replaced whole: web/common.css verbatim at
VARNELIX-COMMON-CSS, the 3Dmol.js licence and the licences of what its build
bundles (with "&" and "<" escaped) at VARNELIX-3DMOL-LICENSE, the 3Dmol.js
build verbatim at VARNELIX-3DMOL, the data element at VARNELIX-DATA and
web/common.js verbatim at VARNELIX-COMMON-JS.
The files are those the program embeds, found through its list of them
(src/output/web_assets.def); a template without the 3Dmol markers (the index
page) needs no 3Dmol.js.
"""
import argparse
import json
import os
import re
import sys

STYLE_MARKER = "<!--VARNELIX-COMMON-CSS-->"
LICENSE_MARKER = "<!--VARNELIX-3DMOL-LICENSE-->"
LIBRARY_MARKER = "<!--VARNELIX-3DMOL-->"
DATA_MARKER = "<!--VARNELIX-DATA-->"
SCRIPT_MARKER = "<!--VARNELIX-COMMON-JS-->"
MARKERS = (STYLE_MARKER, LICENSE_MARKER, LIBRARY_MARKER, DATA_MARKER, SCRIPT_MARKER)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
WEB = os.path.join(ROOT, "web")
ASSET_LIST = os.path.join(ROOT, "src", "output", "web_assets.def")


def asset_paths():
    """The program's embedded web files by the name it gives each."""
    with open(ASSET_LIST, encoding="utf-8") as f:
        found = re.findall(r'^VARNELIX_WEB_ASSET\((\w+), "([^"]+)"\)$', f.read(), re.M)
    return {name: os.path.join(WEB, path) for name, path in found}


# The files a marker needs, by their names in the list.
NEEDS = {STYLE_MARKER: ("commonStyle",), LICENSE_MARKER: ("viewerLicence", "bundledLicences"),
         LIBRARY_MARKER: ("viewer",), SCRIPT_MARKER: ("commonScript",)}


def data_element(data):
    """The JSON data element; nothing in the JSON can end the element."""
    text = json.dumps(data, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
    for raw, escaped in (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026"),
                         ("\u2028", "\\u2028"), ("\u2029", "\\u2029")):
        text = text.replace(raw, escaped)
    return '<script type="application/json" id="varnelix-data">' + text + "</script>"


def license_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;")


def check_inlined(name, text, bad_parts):
    # Inside its element these would end it or change how it is parsed.
    lowered = text.lower()
    for bad in bad_parts:
        if bad in lowered:
            raise ValueError("%s contains %r and cannot be inlined" % (name, bad))


def needed_files(template):
    """The names of the files the template's markers need."""
    return [name for marker in MARKERS if marker in template for name in NEEDS.get(marker, ())]


def assemble(template, data, files):
    """The page as the writer streams it: template pieces and inserts in
    order. `files` maps the names of needed_files(template) to their text."""
    markers = [m for m in MARKERS if m in template]
    for marker in markers:
        if template.count(marker) != 1:
            raise ValueError("marker %s stands %d times in the template" % (marker, template.count(marker)))
    if DATA_MARKER not in markers:
        raise ValueError("the template has no data marker")
    places = [template.index(m) for m in markers]
    if places != sorted(places):
        raise ValueError("markers out of order")
    for name, bad_parts in (("viewer", ("</script", "<!--")), ("commonScript", ("</script", "<!--")),
                            ("commonStyle", ("</style",))):
        if name in files:
            check_inlined(name, files[name], bad_parts)
    inserts = {STYLE_MARKER: lambda: files["commonStyle"],
               LICENSE_MARKER: lambda: license_text(files["viewerLicence"]) + "\n" +
               license_text(files["bundledLicences"]),
               LIBRARY_MARKER: lambda: files["viewer"],
               DATA_MARKER: lambda: data_element(data),
               SCRIPT_MARKER: lambda: files["commonScript"]}
    pieces = []
    rest = template
    for marker in markers:
        before, rest = rest.split(marker, 1)
        pieces.append(before)
        pieces.append(inserts[marker]())
    pieces.append(rest)
    return "".join(pieces)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("template")
    parser.add_argument("data")
    parser.add_argument("output")
    args = parser.parse_args()
    template = read(args.template)
    with open(args.data, encoding="utf-8") as f:
        data = json.load(f)
    paths = asset_paths()
    try:
        page = assemble(template, data, {name: read(paths[name]) for name in needed_files(template)})
    except (ValueError, OSError) as error:
        print("assemble.py: %s: %s" % (args.template, error), file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
