"""The Python module (import varnelix) against the command line: the same
tables field by field on every complex of the repository, the same files from
Result.write, errors as the right exceptions, analyse_many as single runs,
the interpreter free while the core works, results that outlive their input.

    VARNELIX=build/varnelix PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python
"""
import csv
import gc
import json
import pickle
import math
import os
import re
import subprocess
import sys
import threading
import time
import warnings

import pytest

varnelix = pytest.importorskip("varnelix")
# The notes every run gives are checked where they are the point.
pytestmark = pytest.mark.filterwarnings("ignore::varnelix.Warning")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPLEXES = os.path.join(ROOT, "tests", "data", "complexes")
BINARY = os.environ.get("VARNELIX", os.path.join(ROOT, "build", "varnelix"))
NAMES = sorted(n for n in os.listdir(COMPLEXES) if n.endswith((".pdb", ".cif")))
TABLES = {"records": "_HB.tsv", "bonds": "_HB_bonds.tsv", "residues": "_HB_residues.tsv", "flips": "_HB_flips.tsv",
          "pairs": "_HB_pairs.tsv"}


def unescape(cell):
    """The text a TSV cell stands for (the escapes of docs/reference.md)."""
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
            elif value is None:
                assert cell == "", (column, cell)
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


def ensemble_of(tmp_path, complex_name, models):
    """A file of `models` models of a complex, the protein of each moved a little."""
    copies = os.path.join(ROOT, "tests", "visual", "many_copies.py")
    ensemble = tmp_path / ("ensemble%d.pdb" % models)
    with open(ensemble, "wb") as f:
        subprocess.run([sys.executable, copies, os.path.join(COMPLEXES, complex_name), str(models), "--models"],
                       stdout=f, check=True)
    return ensemble


def test_an_ensemble_read_model_by_model_equals_the_command_line(tmp_path):
    # Read model by model, from a file and from bytes alike: every table and
    # every file written, the coordinate file kept aside for write().
    ensemble = ensemble_of(tmp_path, "3CRO.pdb", 3)
    r = subprocess.run([BINARY, "--tsv", "--json", "--pymol", "--out-dir", str(tmp_path / "cli"), str(ensemble)],
                       capture_output=True)
    assert r.returncode == 0, r.stderr
    for result in (varnelix.analyse(ensemble), varnelix.analyse(ensemble.read_bytes())):
        assert result.structure["models"] == [1, 2, 3]
        for table, suffix in dict(TABLES, persistence="_HB_persistence.tsv").items():
            assert_table_equals_tsv(getattr(result, table), tmp_path / "cli" / ("ensemble3" + suffix))
        assert len(result.to_pandas()["persistence"]) > 0
    result = varnelix.analyse(ensemble)
    for _ in range(2):  # the kept coordinates serve every write
        result.write(tmp_path / "py", outputs={"report", "coordinates", "tsv", "json", "pymol"})
        assert sorted(os.listdir(tmp_path / "py")) == sorted(os.listdir(tmp_path / "cli"))
        for f in os.listdir(tmp_path / "cli"):
            a, b = (tmp_path / "py" / f).read_bytes(), (tmp_path / "cli" / f).read_bytes()
            if f.endswith(".out"):  # the date line
                a, b = a.split(b"\n", 3)[3], b.split(b"\n", 3)[3]
            if f.endswith(".json"):  # the input's name
                a, b = json.loads(a), json.loads(b)
                a["run"]["input"] = b["run"]["input"]
            assert a == b, f
    assert len(varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb")).persistence["models"]) == 0


PEAK_MEMORY = """
import resource, sys, varnelix
result = varnelix.analyse(sys.argv[1])
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss  # before the tables become Python's
print(peak, len(result.structure["models"]), result._native._atoms_held, len(result.records["donor_atom"]),
      len(result.clashes["model"]))
"""


def test_a_trajectory_is_read_model_by_model(tmp_path):
    # 4 and 40 models of a complex, each analysed in a fresh interpreter:
    # the tables keep the atoms the records point at and the first model's
    # nucleic acid, not the models read, whose records are all there.
    model_atoms = sum(1 for l in open(os.path.join(COMPLEXES, "1Z9C.pdb"), encoding="latin-1")
                      if l.startswith("ATOM  "))
    seen = {}
    for models in (4, 40):
        ensemble = ensemble_of(tmp_path, "1Z9C.pdb", models)
        out = subprocess.run([sys.executable, "-c", PEAK_MEMORY, str(ensemble)], capture_output=True, text=True)
        assert out.returncode == 0, out.stderr
        peak_kib, read, held, records, clashes = map(int, out.stdout.split())
        assert read == models
        # The protein, moved further into the nucleic acid each model, clashes
        # more and more: the atoms of its clashes are kept, as those of its
        # records are.
        assert held < 2 * model_atoms + 2 * clashes, (models, held, model_atoms, clashes)
        seen[models] = records
        # Measured, not judged: the resident peak also counts the core's
        # storage, reserved for the file's size in large pages.
        print("%d models of %d atoms (%d KiB): peak resident %d KiB, %d atoms held, %d records"
              % (models, model_atoms, os.path.getsize(ensemble) // 1024, peak_kib, held, records), file=sys.stderr)
    assert seen[40] > seen[4]


def test_flips_applied_equal_the_command_line(tmp_path):
    amide = os.path.join(ROOT, "tests", "data", "e2e", "flips-amide-apply", "amide.pdb")
    r = subprocess.run([BINARY, "--flips", "apply", "--tsv", "--out-dir", str(tmp_path), amide], capture_output=True)
    assert r.returncode == 0, r.stderr
    result = varnelix.analyse(amide, flips="apply")
    assert result.flips["verdict"] == ["flip"] and result.flips["analysed"] == ["turned"]
    for table, suffix in TABLES.items():
        assert_table_equals_tsv(getattr(result, table), tmp_path / ("amide" + suffix))
    # The note names the setting as Python does.
    assert result.warnings == [r.stderr.decode().strip().replace("(--flips apply)", '(flips="apply")')]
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


def test_write_protonated_makes_the_files_of_the_command_line(tmp_path):
    name = "1ZME.pdb"
    out, stem = command_line(tmp_path, name, flags=("--protonated",))
    result = varnelix.analyse(os.path.join(COMPLEXES, name), protonated=True)
    result.write(tmp_path / "py", outputs={"report", "coordinates", "tsv", "json", "pymol"}, protonated=True)
    made = sorted(os.listdir(tmp_path / "py"))
    assert made == sorted(os.listdir(out))
    for suffix in ("_HB_protonated.cif", "_HB_protonated.pdb"):
        assert (tmp_path / "py" / (stem + suffix)).read_bytes() == (out / (stem + suffix)).read_bytes(), suffix
    assert any("protonated structure:" in note for note in result.warnings)
    # A result analysed without every atom record cannot write it, and says so.
    with pytest.raises(varnelix.InputError, match="protonated=True"):
        varnelix.analyse(os.path.join(COMPLEXES, name)).write(tmp_path / "none", protonated=True)
    assert not os.path.exists(tmp_path / "none")


def test_errors_are_the_right_exceptions(tmp_path):
    example = os.path.join(COMPLEXES, "3CRO.pdb")
    cases = [
        (lambda: varnelix.analyse(tmp_path / "missing.pdb"), varnelix.FileError, OSError, "No such file"),
        (lambda: varnelix.analyse(tmp_path), varnelix.FileError, OSError, "it is a folder"),
        (lambda: varnelix.analyse(b"ATOM      1  N   ALA A   1      1x.104   6.134  -6.504\n"),
         varnelix.InputError, ValueError, "columns 31-38"),
        (lambda: varnelix.analyse(b"data_x\nloop_\n_atom_site.id\n1\n", format="mmcif"),
         varnelix.InputError, ValueError, "varnelix:"),
        (lambda: varnelix.analyse(example, hb=-1), varnelix.InputError, ValueError, "greater than 0"),
        (lambda: varnelix.analyse(example, ha=180), varnelix.InputError, ValueError, "ha is out of range"),
        (lambda: varnelix.analyse(example, hb=1.5), varnelix.InputError, ValueError,
         "hb is out of range: no hydrogen-acceptor distance below 1.6"),
        (lambda: varnelix.analyse(example, format="xyz"), varnelix.InputError, ValueError, "format 'xyz'"),
        (lambda: varnelix.analyse(example, flips="turn"), varnelix.InputError, ValueError, "flips 'turn'"),
        (lambda: varnelix.analyse(example, hydrogens="file"), varnelix.InputError, ValueError, "hydrogens 'file'"),
        # A setting of the wrong type, each kind of setting.
        (lambda: varnelix.analyse(example, hb="x"), varnelix.InputError, ValueError, "hb 'x' is not a number"),
        (lambda: varnelix.analyse(example, ha="90"), varnelix.InputError, ValueError, "ha '90' is not a number"),
        (lambda: varnelix.analyse(example, nh=None), varnelix.InputError, ValueError, "nh None is not a number"),
        (lambda: varnelix.analyse(example, hb=True), varnelix.InputError, ValueError, "hb True is not a number"),
        (lambda: varnelix.analyse(example, protein_protein="no"), varnelix.InputError, ValueError,
         "protein_protein 'no' is not True or False"),
        (lambda: varnelix.analyse(example, water=1), varnelix.InputError, ValueError, "water 1 is not True or False"),
        (lambda: varnelix.analyse(example, modified=None), varnelix.InputError, ValueError, "modified None"),
        (lambda: varnelix.analyse(example, all_donors=[]), varnelix.InputError, ValueError, "all_donors []"),
        (lambda: varnelix.analyse(example, hydrogens=1), varnelix.InputError, ValueError, "hydrogens 1"),
        (lambda: varnelix.analyse(example, flips=None), varnelix.InputError, ValueError, "flips None"),
        (lambda: varnelix.analyse(example, format=b"pdb"), varnelix.InputError, ValueError, "format b'pdb'"),
        (lambda: varnelix.analyse(3), varnelix.InputError, ValueError, "source 3 is not"),
        (lambda: list(varnelix.analyse_many([example], jobs=0)), varnelix.InputError, ValueError, "jobs 0"),
        (lambda: list(varnelix.analyse_many([example], jobs="2")), varnelix.InputError, ValueError, "jobs '2'"),
        (lambda: varnelix.analyse(example).write(tmp_path, outputs="tsv"), varnelix.InputError, ValueError,
         "outputs 'tsv'"),
        (lambda: varnelix.analyse(example).write(tmp_path, outputs=3), varnelix.InputError, ValueError,
         "outputs 3"),
    ]
    for call, kind, base, text in cases:
        with pytest.raises(kind) as caught:
            call()
        assert isinstance(caught.value, base) and isinstance(caught.value, varnelix.Error)
        assert text in str(caught.value)
    (tmp_path / "taken").write_text("a file where the folder would go")
    with pytest.raises(varnelix.FileError) as caught:
        varnelix.analyse(example).write(tmp_path / "taken")
    # Python's argument, not the command line's option.
    assert str(caught.value).startswith("varnelix: folder: cannot make '%s'" % (tmp_path / "taken"))
    for call in (lambda: varnelix.analyse(example, hb=0), lambda: varnelix.analyse(example, nh=0)):
        with pytest.raises(varnelix.InputError) as caught:
            call()
        assert "-HB" not in str(caught.value) and "-NH" not in str(caught.value)


def test_notes_reach_python_warnings(tmp_path):
    assert issubclass(varnelix.Warning, UserWarning) and varnelix.Warning.__module__ == "varnelix"
    hydrogens = os.path.join(COMPLEXES, "1AZP.pdb")  # its hydrogens are not read: a note
    with pytest.warns(varnelix.Warning) as caught:
        result = varnelix.analyse(hydrogens)
    assert [str(w.message) for w in caught] == result.warnings and result.warnings
    assert all(w.category is varnelix.Warning and w.filename == __file__ for w in caught)
    # A note that names a setting names Python's argument.
    declared = os.path.join(ROOT, "tests", "data", "e2e", "modified-bad-declarations", "declared.pdb")
    with pytest.warns(varnelix.Warning, match="modified=True reads them") as caught:
        varnelix.analyse(declared)
    assert not any("--modified" in str(w.message) for w in caught)
    # analyse_many gives each result's notes as it yields it, on this thread.
    with pytest.warns(varnelix.Warning) as caught:
        outcomes = list(varnelix.analyse_many([hydrogens, hydrogens], jobs=2))
    assert [str(w.message) for w in caught] == outcomes[0][1].warnings * 2
    assert all(w.filename == __file__ for w in caught)
    with pytest.raises(TypeError):
        list(varnelix.analyse_many([hydrogens], cutoff=3))
    # A run with nothing to note warns nothing: 1EA4 without the residues
    # whose atoms clash with the DNA, or whose bonds its hydrogen network
    # cannot all keep.
    clashing = {("A", 29), ("D", 29), ("G", 28), ("H", 29), ("K", 8), ("K", 28), ("K", 29), ("L", 4),
                ("B", 8), ("E", 8), ("E", 22)}
    with open(os.path.join(COMPLEXES, "1EA4.pdb"), encoding="latin-1") as f:
        quiet = [l for l in f if not (l.startswith(("ATOM", "HETATM")) and (l[21], int(l[22:26])) in clashing)]
    (tmp_path / "quiet.pdb").write_text("".join(quiet), encoding="latin-1")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert varnelix.analyse(str(tmp_path / "quiet.pdb")).warnings == []


def test_the_exceptions_are_the_packages():
    assert varnelix.Error.__bases__ == (Exception,)
    assert varnelix.InputError.__bases__ == (varnelix.Error, ValueError)
    assert varnelix.FileError.__bases__ == (varnelix.Error, OSError)
    for kind in (varnelix.Error, varnelix.InputError, varnelix.FileError):
        assert (kind.__module__, kind.__qualname__) == ("varnelix", kind.__name__)
        assert kind.__doc__
        again = pickle.loads(pickle.dumps(kind("varnelix: a message")))
        assert type(again) is kind and str(again) == "varnelix: a message"


def test_settings_are_keywords_and_take_numpy_values():
    example = os.path.join(COMPLEXES, "3CRO.pdb")
    with pytest.raises(TypeError):
        varnelix.analyse(example, 3.0)  # type: ignore[misc]
    with pytest.raises(TypeError):
        varnelix._varnelix.analyse(example, 3.0)
    # NumPy's numbers and bools are numbers and bools.
    numpy = pytest.importorskip("numpy")
    given = varnelix.analyse(example, hb=numpy.float32(3.0), ha=numpy.int64(90), protein_protein=numpy.bool_(False))
    assert given.summary == varnelix.analyse(example).summary


def test_the_stubs_match_the_module(tmp_path):
    # mypy's stubtest: the types of python/varnelix (the package's own and
    # _varnelix.pyi) against the built module. pandas, optional, has no types.
    pytest.importorskip("mypy.stubtest")
    config = tmp_path / "mypy.ini"
    config.write_text("[mypy]\ncache_dir = %s\n[mypy-pandas.*]\nignore_missing_imports = True\n" % (tmp_path / "cache"))
    allowlist = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stubtest_allowlist.txt")
    out = subprocess.run([sys.executable, "-m", "mypy.stubtest", "--mypy-config-file", str(config), "--allowlist",
                          allowlist, "varnelix"], capture_output=True, text=True, cwd=tmp_path)
    assert out.returncode == 0, out.stdout + out.stderr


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
    # The core reads a named pipe that this thread writes only once the core
    # has opened it: a core that held the interpreter's lock while it waits
    # for the data would never see them (the two would wait for each other,
    # until the test's time bound ends the run).
    pipe = tmp_path / "3CRO.pdb"
    os.mkfifo(pipe)
    outcome = {}
    worker = threading.Thread(target=lambda: outcome.setdefault("result", varnelix.analyse(str(pipe))))
    worker.start()
    with open(pipe, "wb") as f:  # returns once the core has opened the pipe
        with open(os.path.join(COMPLEXES, "3CRO.pdb"), "rb") as complex_file:
            f.write(complex_file.read())
    worker.join()
    assert outcome["result"].summary == varnelix.analyse(os.path.join(COMPLEXES, "3CRO.pdb")).summary
