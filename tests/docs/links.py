#!/usr/bin/python3
"""Every relative link of README.md and docs/*.md names a file of the
repository and, with a #fragment into a Markdown file, one of its headings
(as GitHub makes their anchors).

    links.py SOURCE_DIR
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
import doc_examples  # noqa: E402

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def prose(path):
    """The lines outside fenced blocks, with their numbers."""
    inside = None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = doc_examples.FENCE.match(line)
        if inside is None and m:
            inside = m.group(1)
        elif inside is not None and line.strip() == inside:
            inside = None
        elif inside is None:
            yield number, line


def anchors(path):
    seen, found = {}, set()
    for _number, line in prose(path):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        found.add(slug if n == 0 else "%s-%d" % (slug, n))
    return found


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    failures, checked = [], 0
    for path in doc_examples.documents(root):
        # The prose as one text, blocks blanked and code spans dropped, so
        # that a link broken over two lines is found and its line still known.
        lines = path.read_text(encoding="utf-8").splitlines()
        kept = dict(prose(path))
        text = "\n".join(re.sub(r"`[^`\n]*`", "", kept.get(n, "")) for n in range(1, len(lines) + 1))
        for m in LINK.finditer(text):
            target = m.group(1)
            number = text.count("\n", 0, m.start()) + 1
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # http:, mailto: and the like
            checked += 1
            where = "%s:%d: %s" % (path.relative_to(root), number, target)
            name, _, fragment = target.partition("#")
            file = (path.parent / name).resolve() if name else path
            if not file.exists():
                failures.append(where + ": no such file")
                continue
            if fragment and file.suffix == ".md" and fragment not in anchors(file):
                failures.append(where + ": no heading with the anchor #" + fragment)
    print("\n".join(failures))
    print("%d relative links checked, %d broken" % (checked, len(failures)))
    sys.exit(1 if failures or checked == 0 else 0)


if __name__ == "__main__":
    main()
