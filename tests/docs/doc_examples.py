"""The examples of the documents (README.md and docs/*.md): their fenced
blocks, the console commands in them with the output shown under each, the
Python blocks with the output block after them, and the check that shown
lines appear in what a run printed.
"""
import pathlib
import re

FENCE = re.compile(r"^(```|~~~)\s*([\w+-]*)\s*$")
COMMAND = re.compile(r"^\$ (varnelix|build/varnelix)( |$)")
SKIP = "..."


def documents(root):
    root = pathlib.Path(root)
    return [root / "README.md"] + sorted((root / "docs").glob("*.md"))


def blocks(path):
    """(language, first line number, lines) of every fenced block, in order."""
    found, inside, lang, start, body = [], None, "", 0, []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = FENCE.match(line)
        if inside is None and m:
            inside, lang, start, body = m.group(1), m.group(2), number + 1, []
        elif inside is not None and line.strip() == inside:
            found.append((lang, start, body))
            inside = None
        elif inside is not None:
            body.append(line)
    return found


def console_examples(path):
    """(line number, command, shown lines) of every `$ varnelix` line."""
    examples = []
    for _lang, start, body in blocks(path):
        current = None
        for offset, line in enumerate(body):
            if line.startswith("$ "):
                current = None
                if COMMAND.match(line):
                    current = (start + offset, line[2:], [])
                    examples.append(current)
            elif current is not None:
                current[2].append(line)
    return examples


def python_examples(path):
    """(line number, code, shown lines or None) of every Python block; the
    plain block right after one is its output."""
    found = blocks(path)
    text = path.read_text(encoding="utf-8").splitlines()
    examples = []
    for k, (lang, start, body) in enumerate(found):
        if lang != "python":
            continue
        shown = None
        if k + 1 < len(found) and found[k + 1][0] == "":
            # Only blank lines between the two blocks.
            between = text[start + len(body):found[k + 1][1] - 2]
            if all(not line.strip() for line in between):
                shown = found[k + 1][2]
        examples.append((start, "\n".join(body) + "\n", shown))
    return examples


def missing_lines(shown, printed):
    """What of `shown` is not in `printed`, or None when all of it is: the
    shown lines in order, each run of them between `...` lines on
    consecutive printed lines. Trailing blanks do not count."""
    printed = [line.rstrip() for line in printed]
    chunks, chunk = [], []
    for line in shown:
        if line.strip() == SKIP:
            if chunk:
                chunks.append(chunk)
            chunk = []
        else:
            chunk.append(line.rstrip())
    if chunk:
        chunks.append(chunk)
    at = 0
    for chunk in chunks:
        for start in range(at, len(printed) - len(chunk) + 1):
            if printed[start:start + len(chunk)] == chunk:
                at = start + len(chunk)
                break
        else:
            return chunk
    return None


def with_a_digit_changed(shown):
    """`shown` with the first digit of its lines turned into another, or
    None when it has no digit."""
    for k, line in enumerate(shown):
        m = re.search(r"[0-9]", line)
        if m and line.strip() != SKIP:
            digit = str((int(m.group()) + 1) % 10)
            return shown[:k] + [line[:m.start()] + digit + line[m.end():]] + shown[k + 1:]
    return None


def missing_in_streams(shown, stdout, stderr):
    """missing_lines for a command's two streams: shown lines that begin
    `varnelix: ` in standard error, the others in standard output; a `...`
    skips in both."""
    errors = [line for line in shown if line.startswith("varnelix: ") or line.strip() == SKIP]
    output = [line for line in shown if not line.startswith("varnelix: ")]
    missing = missing_lines(output, stdout.splitlines())
    return missing if missing is not None else missing_lines(errors, stderr.splitlines())
