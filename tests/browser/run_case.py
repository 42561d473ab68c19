#!/usr/bin/python3
"""Assembles one page from the templates in web/ and checks it in Chromium.

    run_case.py CASE [--screenshot PNG] [--timeout S]

CASE is one of the names in CASES below. The page is built in a temporary
folder, removed afterwards, from the data files beside this script and the
3Dmol.js build in web/node_modules (scripts/install-deps puts it there).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
import assemble  # noqa: E402
import make_data  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.normpath(os.path.join(HERE, "..", "..", "web"))
SAMPLE = os.path.join(HERE, "sample_data.json")
HOSTILE = os.path.join(HERE, "hostile_data.json")


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


# name: (template, data maker, arguments of check_report.py)
CASES = {
    "report": ("report.html", lambda: make_data.with_sections(load(SAMPLE)), ["--records", "57"]),
    "report-hostile": ("report.html", lambda: make_data.with_sections(load(HOSTILE)), ["--records", "57", "--hostile"]),
    "report-empty": ("report.html", lambda: make_data.with_sections(make_data.empty(load(SAMPLE))), ["--records", "0"]),
    "index": ("index.html", lambda: make_data.index([SAMPLE]), ["--index", "--structures", "4"]),
    "index-hostile": ("index.html", lambda: make_data.index([SAMPLE, HOSTILE], hostile_names=True),
                      ["--index", "--structures", "11", "--hostile"]),
}


SKIPPED = 77  # CTest's SKIP_RETURN_CODE of the browser cases


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--screenshot")
    parser.add_argument("--timeout", default="120")
    args = parser.parse_args()
    template_name, make, check_args = CASES[args.case]
    with open(os.path.join(WEB, template_name), encoding="utf-8") as f:
        template = f.read()
    paths = assemble.asset_paths()
    files = {}
    for name in assemble.needed_files(template):
        if not os.path.isfile(paths[name]):
            # A test-only dependency: the case is skipped, not failed.
            print("skipped: %s is missing (scripts/install-deps installs it)" % paths[name])
            return SKIPPED
        files[name] = assemble.read(paths[name])
    work = tempfile.mkdtemp(prefix="varnelix-page-")
    try:
        page = os.path.join(work, args.case + ".html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(assemble.assemble(template, make(), files))
        command = [sys.executable, os.path.join(HERE, "check_report.py"), page, "--timeout", args.timeout] + check_args
        if args.screenshot:
            command += ["--screenshot", args.screenshot]
        return subprocess.call(command)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
