#!/usr/bin/python3
"""Builds a report or index page from a template the way varnelix writes it.

    assemble.py TEMPLATE DATA_JSON OUT_HTML [--3dmol JS] [--license TEXT]

The template's marker comments are replaced whole: the licence text (with
"&" and "<" escaped) at VARNELIX-3DMOL-LICENSE, the 3Dmol.js build verbatim at
VARNELIX-3DMOL, and the data element at VARNELIX-DATA. A template without the
3Dmol markers (the index page) needs neither file.
"""
import argparse
import json
import os
import sys

LICENSE_MARKER = "<!--VARNELIX-3DMOL-LICENSE-->"
LIBRARY_MARKER = "<!--VARNELIX-3DMOL-->"
DATA_MARKER = "<!--VARNELIX-DATA-->"

HERE = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.join(HERE, "..", "..", "web")
DEFAULT_LIBRARY = os.path.join(WEB, "node_modules", "3dmol", "build", "3Dmol-min.js")
DEFAULT_LICENSE = os.path.join(WEB, "node_modules", "3dmol", "LICENSE")


def data_element(data):
    """The JSON data element; nothing in the JSON can end the element."""
    text = json.dumps(data, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
    for raw, escaped in (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026"),
                         ("\u2028", "\\u2028"), ("\u2029", "\\u2029")):
        text = text.replace(raw, escaped)
    return '<script type="application/json" id="varnelix-data">' + text + "</script>"


def license_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;")


def check_library(script):
    # Inside a script element these would end it or change how it is parsed.
    lowered = script.lower()
    for bad in ("</script", "<!--"):
        if bad in lowered:
            raise ValueError("the 3Dmol.js build contains %r and cannot be inlined" % bad)


def assemble(template, data, library=None, license=None):
    """The page as the writer streams it: template pieces and inserts in order."""
    markers = [m for m in (LICENSE_MARKER, LIBRARY_MARKER, DATA_MARKER) if m in template]
    for marker in markers:
        if template.count(marker) != 1:
            raise ValueError("marker %s stands %d times in the template" % (marker, template.count(marker)))
    if DATA_MARKER not in markers:
        raise ValueError("the template has no data marker")
    places = [template.index(m) for m in markers]
    if places != sorted(places):
        raise ValueError("markers out of order")
    if LIBRARY_MARKER in markers:
        if library is None or license is None:
            raise ValueError("the template needs the 3Dmol.js build and its licence")
        check_library(library)
    inserts = {LICENSE_MARKER: lambda: license_text(license),
               LIBRARY_MARKER: lambda: library,
               DATA_MARKER: lambda: data_element(data)}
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
    parser.add_argument("--3dmol", dest="library", default=DEFAULT_LIBRARY)
    parser.add_argument("--license", default=DEFAULT_LICENSE)
    args = parser.parse_args()
    template = read(args.template)
    with open(args.data, encoding="utf-8") as f:
        data = json.load(f)
    needs_library = LIBRARY_MARKER in template
    try:
        page = assemble(template, data,
                        read(args.library) if needs_library else None,
                        read(args.license) if needs_library else None)
    except (ValueError, OSError) as error:
        print("assemble.py: %s: %s" % (args.template, error), file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
