#!/usr/bin/python3
"""Every console example of README.md and docs/*.md (a line `$ varnelix ...`
or `$ build/varnelix ...` in a fenced block, with the output shown under it)
runs from the top of the repository with the built program, and the shown
lines must stand in what it printed, in order; a `...` line skips any number
of lines. Lines that begin `varnelix: ` (the notes, warnings and errors of
standard error) are looked for in standard error, the others in standard
output, so that an example shows them as a terminal does.

    console_examples.py VARNELIX SOURCE_DIR
"""
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
import doc_examples  # noqa: E402


def main():
    binary, root = sys.argv[1], sys.argv[2]
    failures, ran = 0, 0
    for path in doc_examples.documents(root):
        for line, command, shown in doc_examples.console_examples(path):
            where = "%s:%d" % (path.relative_to(root), line)
            words = shlex.split(command)
            # Plain commands only: what a document shows never reaches a shell.
            if any(w in ("|", ">", "<", "&&", ";", "2>&1") for w in words):
                print("%s: `%s`: a console example is one command, without a shell" % (where, command))
                failures += 1
                continue
            run = subprocess.run([binary] + words[1:], cwd=root, capture_output=True, text=True, timeout=300)
            ran += 1
            printed = run.stdout.splitlines() + run.stderr.splitlines()
            missing = doc_examples.missing_in_streams(shown, run.stdout, run.stderr)
            # The same lines with one digit changed must not pass: the
            # comparison is not one that any output satisfies.
            changed = doc_examples.with_a_digit_changed(shown)
            if missing is None and changed and doc_examples.missing_in_streams(changed, run.stdout, run.stderr) is None:
                failures += 1
                print("%s: `%s`: its output with a digit changed passes too" % (where, command))
            if missing is not None:
                failures += 1
                print("%s: `%s` (exit status %d) did not print, in order:" % (where, command, run.returncode))
                print("\n".join("    " + l for l in missing))
                print("  it printed:")
                print("\n".join("    " + l for l in printed))
    if ran == 0:
        print("no console example found: the documents or this test have changed")
        failures += 1
    print("%d console examples run, %d failed" % (ran, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
