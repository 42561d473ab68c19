"""The Python module (import varnelix) against the command line: the same
tables field by field on every complex of the repository, the same files from
Result.write, errors as the right exceptions, analyse_many as single runs,
the interpreter free while the core works, results that outlive their input.

    VARNELIX=build/varnelix PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python
"""
import csv
import gc
import math
import os
import re
import subprocess
import sys
import threading
import time

import pytest

varnelix = pytest.importorskip("varnelix")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPLEXES = os.path.join(ROOT, "tests", "data", "complexes")
BINARY = os.environ.get("VARNELIX", os.path.join(ROOT, "build", "varnelix"))
NAMES = sorted(n for n in os.listdir(COMPLEXES) if n.endswith((".pdb", ".cif")))
TABLES = {"records": "_HB.tsv", "bonds": "_HB_bonds.tsv", "residues": "_HB_residues.tsv", "flips": "_HB_flips.tsv"}


def unescape(cell):
    """The text a TSV cell stands for (the escapes of the README)."""
    out, k, raw = bytearray(), 0, cell.encode("utf-8")
    while k < len(raw):
        if raw[k:k + 1] != b"\\":
            out += raw[k:k + 1]
            k += 1
        elif raw[k + 1:k + 2] == b"x":
            out.append(int(raw[k + 2:k + 4], 16))
            k += 4
        else:
            out += {b"\\": b"\\", b"t": b"\t", b"n": b"\n", b"r": b"\r"}[raw[k + 1:k + 2]]
            k += 2
    return out.decode("utf-8", "surrogateescape")


def same(a, b):
    """Two columns equal, NaN equal to NaN."""
    a, b = list(a), list(b)
    return len(a) == len(b) and all(x == y or (isinstance(x, float) and math.isnan(x) and math.isnan(y))
                                    for x, y in zip(a, b))


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    return rows[0], rows[1:]


def command_line(tmp_path, name, flags=()):
    out = tmp_path / "cli"
    r = subprocess.run([BINARY, *flags, "--tsv", "--json", "--pymol", "--out-dir", str(out),
                        os.path.join(COMPLEXES, name)], capture_output=True)
    assert r.returncode == 0, r.stderr
    return out, name.split(".")[0]


def assert_table_equals_tsv(table, path):
    header, rows = read_tsv(path)
    assert list(table) == header
    for column, cells in zip(header, zip(*rows) if rows else [[] for _ in header]):
        values = table[column]
        assert len(values) == len(cells), column
        for value, cell in zip(values, cells):
            if isinstance(value, str):
                assert value == unescape(cell), (column, value, cell)
            elif cell == "":
                assert math.isnan(value), (column, value)
            else:
                assert value == float(cell), (column, value, cell)


@pytest.mark.parametrize("name", NAMES)
def test_tables_equal_the_command_line_field_by_field(tmp_path, name):
    for flags in ((), ("-PP", "1")):
        out, stem = command_line(tmp_path, name, flags)
        result = varnelix.analyse(os.path.join(COMPLEXES, name), protein_protein=bool(flags))
        for table, suffix in TABLES.items():
            assert_table_equals_tsv(getattr(result, table), out / (stem + suffix))
        frames = result.to_pandas()
        assert list(frames["bonds"].columns) == read_tsv(out / (stem + "_HB_bonds.tsv"))[0]
        assert len(frames["records"]) == result.summary["planar_protein"] + result.summary["planar_nucleic"] + \
            result.summary["nonplanar_protein"] + result.summary["nonplanar_nucleic"] + \
            result.summary["rotatable_protein"]


def test_input_hydrogens_equal_the_command_line(tmp_path):
    out, stem = command_line(tmp_path, "1AZP.pdb", ("--hydrogens", "input"))
    result = varnelix.analyse(os.path.join(COMPLEXES, "1AZP.pdb"), hydrogens="input")
    for table, suffix in TABLES.items():
        assert_table_equals_tsv(getattr(result, table), out / (stem + suffix))
    assert set(result.records["hydrogen_source"]) == {"input"}
    assert result.structure["hydrogens_read"] == 180
    assert "hydrogen_source" not in varnelix.analyse(os.path.join(COMPLEXES, "1AZP.pdb")).records
    with pytest.raises(varnelix.InputError, match="hydrogens 'file'"):
        varnelix.analyse(os.path.join(COMPLEXES, "1AZP.pdb"), hydrogens="file")


def test_water_bridges_equal_the_command_line(tmp_path):
    # The bridge fixture: one beside a direct bond, one not, one at 60 degrees
    # left out.
    fixture = os.path.join(ROOT, "tests", "data", "e2e", "water-bridge-geometry", "bridges.pdb")
    r = subprocess.run([BINARY, "--water", "--tsv", "--out-dir", str(tmp_path), fixture], capture_output=True)
    assert r.returncode == 0, r.stderr
    result = varnelix.analyse(fixture, water=True)
    assert_table_equals_tsv(result.water_bridges, tmp_path / "bridges_HB_water.tsv")
    assert list(result.water_bridges["direct_bond"]) == ["yes", "no"]
    assert result.summary["water_bridges"] == 2
    # 3CRO: its bonds outnumber its bridges, so that neither count passes for the other.
    cro = varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb"), water=True)
    assert cro.summary["water_bridges"] == len(cro.water_bridges["angle"])
    assert cro.summary["bonds"] == len(cro.bonds["hydrogen"]) != cro.summary["water_bridges"]


def test_persistence_of_an_ensemble_equals_the_command_line(tmp_path):
    copies = os.path.join(ROOT, "tests", "visual", "many_copies.py")
    ensemble = tmp_path / "ensemble.pdb"
    with open(ensemble, "wb") as f:
        subprocess.run([sys.executable, copies, os.path.join(COMPLEXES, "3CRO.pdb"), "3", "--models"], stdout=f,
                       check=True)
    r = subprocess.run([BINARY, "--tsv", "--out-dir", str(tmp_path / "cli"), str(ensemble)], capture_output=True)
    assert r.returncode == 0, r.stderr
    result = varnelix.analyse(ensemble)
    assert_table_equals_tsv(result.persistence, tmp_path / "cli" / "ensemble_HB_persistence.tsv")
    assert len(result.to_pandas()["persistence"]) > 0
    assert len(varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb")).persistence["models"]) == 0


def test_flips_applied_equal_the_command_line(tmp_path):
    amide = os.path.join(ROOT, "tests", "data", "e2e", "flips-amide-apply", "amide.pdb")
    r = subprocess.run([BINARY, "--flips", "apply", "--tsv", "--out-dir", str(tmp_path), amide], capture_output=True)
    assert r.returncode == 0, r.stderr
    result = varnelix.analyse(amide, flips="apply")
    assert result.flips["verdict"] == ["flip"] and result.flips["analysed"] == ["turned"]
    for table, suffix in TABLES.items():
        assert_table_equals_tsv(getattr(result, table), tmp_path / ("amide" + suffix))
    assert result.warnings == [r.stderr.decode().strip()]
    assert varnelix.analyse(amide).summary["bonds"] == 0


def test_write_makes_the_files_of_the_command_line(tmp_path):
    name = "3CRO.pdb"
    out, stem = command_line(tmp_path, name, flags=("--svg",))
    result = varnelix.analyse(os.path.join(COMPLEXES, name))
    result.write(tmp_path / "py", outputs={"report", "coordinates", "tsv", "json", "pymol", "svg"})
    made = sorted(os.listdir(tmp_path / "py"))
    assert made == sorted(os.listdir(out))
    for f in made:
        a, b = (tmp_path / "py" / f).read_bytes(), (out / f).read_bytes()
        if f.endswith(".out"):  # the date line
            a, b = a.split(b"\n", 3)[3], b.split(b"\n", 3)[3]
        assert a == b, f
    with pytest.raises(varnelix.InputError):
        result.write(tmp_path / "py", outputs={"png"})


def test_errors_are_the_right_exceptions(tmp_path):
    cases = [
        (lambda: varnelix.analyse(tmp_path / "missing.pdb"), varnelix.FileError, OSError, "No such file"),
        (lambda: varnelix.analyse(b"ATOM      1  N   ALA A   1      1x.104   6.134  -6.504\n"),
         varnelix.InputError, ValueError, "columns 31-38"),
        (lambda: varnelix.analyse(b"data_x\nloop_\n_atom_site.id\n1\n", format="mmcif"),
         varnelix.InputError, ValueError, "varnelix:"),
        (lambda: varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb"), hb=-1), varnelix.InputError, ValueError,
         "greater than 0"),
        (lambda: varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb"), format="xyz"), varnelix.InputError,
         ValueError, "format"),
        (lambda: varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb"), flips="turn"), varnelix.InputError,
         ValueError, "flips"),
        (lambda: varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb"), hb="x"), varnelix.InputError, ValueError,
         "hb 'x' is not a number"),
        (lambda: varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb"), nh=None), varnelix.InputError, ValueError,
         "nh None is not a number"),
    ]
    for call, kind, base, text in cases:
        with pytest.raises(kind) as caught:
            call()
        assert isinstance(caught.value, base) and isinstance(caught.value, varnelix.Error)
        assert text in str(caught.value)
    (tmp_path / "taken").write_text("a file where the folder would go")
    with pytest.raises(varnelix.FileError):
        varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb")).write(tmp_path / "taken")


def test_a_result_outlives_its_input_bytes():
    data = bytearray(open(os.path.join(COMPLEXES, "3CRO.pdb"), "rb").read())
    result = varnelix.analyse(data)
    expected = varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb")).records
    data[:] = b"\0" * len(data)
    del data
    gc.collect()
    for column, values in expected.items():
        assert same(result.records[column], values), column
    assert result.structure["input"] == "<bytes>"


def test_analyse_many_gives_the_single_runs_in_input_order():
    paths = [os.path.join(COMPLEXES, n) for n in NAMES] + ["missing.pdb"]
    # Measured, not judged: every complex eight times over, for a figure
    # larger than the start-up of the threads.
    start_wall, start_cpu = time.perf_counter(), time.process_time()
    for _ in varnelix.analyse_many(paths[:-1] * 8, jobs=2):
        pass
    wall, cpu = time.perf_counter() - start_wall, time.process_time() - start_cpu
    print("analyse_many of %d structures, 2 jobs: %.3f s wall, %.3f s CPU (%.2f cores)"
          % (8 * (len(paths) - 1), wall, cpu, cpu / wall if wall else 0.0), file=sys.stderr)
    outcomes = list(varnelix.analyse_many(paths, jobs=2))
    assert [p for p, _ in outcomes] == paths
    for path, outcome in outcomes[:-1]:
        single = varnelix.analyse(path)
        assert outcome.summary == single.summary
        for column, values in single.records.items():
            assert same(outcome.records[column], values), (path, column)
    assert isinstance(outcomes[-1][1], varnelix.FileError)


def test_the_interpreter_runs_while_the_core_works(tmp_path):
    # Copies of a complex make a structure whose analysis takes a while; a
    # thread that held the interpreter's lock throughout would leave the
    # counting loop below no turn until it ended.
    atoms = [l for l in open(os.path.join(COMPLEXES, "1Z9C.pdb"), encoding="latin-1") if l.startswith("ATOM  ")]
    lines = []
    for k in range(12):
        for l in atoms:
            x = float(l[30:38]) + 150.0 * k
            lines.append("%s%8.3f%s" % (l[:30], x, l[38:]))
    data = "".join(lines).encode("latin-1")
    done = threading.Event()
    worker = threading.Thread(target=lambda: (varnelix.analyse(data, water=False), done.set()))
    turns = 0
    worker.start()
    while not done.is_set():
        turns += 1
        time.sleep(0.0005)
    worker.join()
    assert turns > 3, "the interpreter had %d turns while the core worked" % turns
