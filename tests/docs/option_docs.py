#!/usr/bin/python3
"""The man page's OPTIONS, the bash completion and the option table of
docs/reference.md are what varnelix-option-docs makes of the program's one
option table, and the output table of docs/reference.md what it makes of the
catalogue of outputs: with --write they are rewritten (scripts/update-docs),
else a difference fails.

    option_docs.py GENERATOR SOURCE_DIR [--write]
"""
import difflib
import pathlib
import subprocess
import sys

BEGIN = "<!-- options: made by scripts/update-docs from the option table -->\n"
END = "<!-- end of options -->\n"
OUTPUTS_BEGIN = "<!-- outputs: made by scripts/update-docs from the catalogue of outputs -->\n"
OUTPUTS_END = "<!-- end of outputs -->\n"


def generated(generator, what):
    return subprocess.run([generator, what], capture_output=True, text=True, check=True).stdout


def between(text, begin, end, path):
    if begin not in text or end not in text.split(begin, 1)[1]:
        sys.exit("%s: the marks %r and %r are missing" % (path, begin.strip(), end.strip()))
    head, rest = text.split(begin, 1)
    body, tail = rest.split(end, 1)
    return head + begin, body, end + tail


def main():
    generator, source = sys.argv[1], pathlib.Path(sys.argv[2])
    write = "--write" in sys.argv[3:]
    failed = False
    for path, what, begin, end in [
        (source / "completions/varnelix.bash", "completion", None, None),
        (source / "docs/varnelix.1", "man", ".SH OPTIONS\n", "\n.SH "),
        (source / "docs/reference.md", "reference", BEGIN, END),
        (source / "docs/reference.md", "outputs", OUTPUTS_BEGIN, OUTPUTS_END),
    ]:
        made = generated(generator, what)
        text = path.read_text(encoding="utf-8")
        if begin is None:
            head, body, tail = "", text, ""
        else:
            head, body, tail = between(text, begin, end, path)
            if end == "\n.SH ":
                # The newline before the next section belongs to the body.
                body += "\n"
                tail = tail[1:]
        if body == made:
            continue
        if write:
            path.write_text(head + made + tail, encoding="utf-8")
            print("rewritten:", path)
            continue
        failed = True
        print("%s differs from `%s %s` (scripts/update-docs rewrites it):" % (path, generator, what))
        sys.stdout.writelines(difflib.unified_diff(body.splitlines(True), made.splitlines(True), "committed", "made"))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
