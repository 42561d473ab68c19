#!/usr/bin/python3
"""The man page and --help name the same options: every flag and long option
of the help text stands in the man page's OPTIONS, and every option there in
the help text, so that the two cannot drift.

    man_matches_help.py VARNELIX MAN_PAGE
"""
import re
import subprocess
import sys


def main():
    binary, page = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    in_help = set(re.findall(r"^ (-[A-Z]{2}|--[a-z][a-z-]*)", help_text, re.M))
    with open(page, encoding="utf-8") as f:
        roff = f.read()
    options = roff.split(".SH OPTIONS", 1)[1].split("\n.SH ", 1)[0]
    # Option names at the start of each .TP item, in roff's escapes (\-).
    in_man = set()
    for item in re.findall(r"^\.TP\n(.*)$", options, re.M):
        for name in re.findall(r"\\-\\-[a-z](?:[a-z]|\\-)*|\\-[A-Z]{2}", item):
            in_man.add(name.replace("\\-", "-"))
    in_man.discard("-h")
    if in_help != in_man:
        print("only in --help:", sorted(in_help - in_man))
        print("only in the man page:", sorted(in_man - in_help))
        sys.exit(1)
    print("%d options in both" % len(in_help))


if __name__ == "__main__":
    main()
