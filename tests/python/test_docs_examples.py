"""Every Python block of README.md and docs/*.md runs, against the built
module, in a folder holding the bundled example and the outputs of
`varnelix --tsv` on it (the files the blocks read); where an output block
follows it, the lines shown there must stand in what it printed, in order
(`...` skips).

    VARNELIX=build/varnelix PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python
"""
import os
import shutil
import subprocess
import sys

import pytest

pytest.importorskip("varnelix")
pytest.importorskip("pandas")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "docs"))
sys.dont_write_bytecode = True  # keep the source tree clean
import doc_examples  # noqa: E402

BINARY = os.path.abspath(os.environ.get("VARNELIX", os.path.join(ROOT, "build", "varnelix")))
EXAMPLES = [(os.path.relpath(path, ROOT), line, code, shown)
            for path in doc_examples.documents(ROOT) for line, code, shown in doc_examples.python_examples(path)]


def test_the_documents_have_python_examples():
    assert len(EXAMPLES) >= 2


@pytest.fixture(scope="module")
def example_folder(tmp_path_factory):
    folder = tmp_path_factory.mktemp("docs")
    (folder / "examples").mkdir()
    shutil.copy(os.path.join(ROOT, "examples", "3CRO.pdb"), folder / "examples")
    subprocess.run([BINARY, "--tsv", "examples/3CRO.pdb"], cwd=folder, check=True, capture_output=True)
    return folder


@pytest.mark.parametrize("where,line,code,shown", EXAMPLES, ids=["%s:%d" % (e[0], e[1]) for e in EXAMPLES])
def test_python_example(example_folder, where, line, code, shown):
    if "matplotlib" in code or ".plot" in code:
        pytest.importorskip("matplotlib")
    env = dict(os.environ, MPLBACKEND="Agg")
    run = subprocess.run([sys.executable, "-c", code], cwd=example_folder, env=env, capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, "%s:%d failed:\n%s" % (where, line, run.stderr)
    if shown is not None:
        missing = doc_examples.missing_lines(shown, run.stdout.splitlines())
        assert missing is None, "%s:%d did not print %r; it printed:\n%s" % (where, line, missing, run.stdout)
