"""Result.to_pandas() against pandas.read_csv of the command line's TSV files
(the reference's recipe): equal DataFrames, dtypes and missing values included;
and the module's numbers unchanged by a comma-decimal locale.

    VARNELIX=build/varnelix PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python
"""
import csv
import os
import pickle
import subprocess
import sys

import pytest

varnelix = pytest.importorskip("varnelix")
pandas = pytest.importorskip("pandas")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPLEXES = os.path.join(ROOT, "tests", "data", "complexes")
BINARY = os.environ.get("VARNELIX", os.path.join(ROOT, "build", "varnelix"))
NAMES = sorted(n for n in os.listdir(COMPLEXES) if n.endswith((".pdb", ".cif")))
SUFFIXES = {"records": "_HB.tsv", "bonds": "_HB_bonds.tsv", "residues": "_HB_residues.tsv",
            "water_bridges": "_HB_water.tsv", "persistence": "_HB_persistence.tsv", "flips": "_HB_flips.tsv",
            "pairs": "_HB_pairs.tsv"}


def read_csv(path):
    """The reference's recipe for reading a table."""
    return pandas.read_csv(path, sep="\t", quoting=csv.QUOTE_NONE, keep_default_na=False, na_values=[""])


def ensemble(tmp_path):
    """3CRO as three models, the protein moved a little in each: a persistence table."""
    path = tmp_path / "ensemble.pdb"
    with open(path, "wb") as f:
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "visual", "many_copies.py"),
                        os.path.join(COMPLEXES, "3CRO.pdb"), "3", "--models"], stdout=f, check=True)
    return str(path)


@pytest.mark.parametrize("name", NAMES + ["ensemble"])
def test_to_pandas_equals_read_csv_of_the_command_line(tmp_path, name):
    path = ensemble(tmp_path) if name == "ensemble" else os.path.join(COMPLEXES, name)
    for flags, settings in (((), {}), (("--water", "--all-donors"), {"water": True, "all_donors": True})):
        out = tmp_path / "-".join(("cli",) + flags)
        r = subprocess.run([BINARY, *flags, "--tsv", "--out-dir", str(out), path], capture_output=True)
        assert r.returncode == 0, r.stderr
        stem = os.path.basename(path).split(".")[0]
        frames = varnelix.analyse(path, **settings).to_pandas()
        for table, suffix in SUFFIXES.items():
            tsv = out / (stem + suffix)
            if not tsv.exists():  # persistence of one model, water without --water
                assert len(frames[table]) == 0, table
                continue
            expected = read_csv(tsv)
            # read_csv gives a table without rows an index of object type.
            pandas.testing.assert_frame_equal(frames[table], expected, check_index_type=len(expected) > 0,
                                              obj="%s %s %s" % (name, flags, table))


# Run in a child, whose locale the test may change: every table's columns
# pickled, and the TSV files that Result.write makes.
CHILD = r"""
import locale, pickle, sys
import varnelix
if sys.argv[1] != "C":
    try:
        locale.setlocale(locale.LC_ALL, sys.argv[1])
    except locale.Error:
        sys.exit(77)
tables = {}
for path in sys.argv[3:]:
    result = varnelix.analyse(path, water=True)
    result.write(sys.argv[2], outputs=("tsv",))
    tables[path] = {t: {k: list(v) for k, v in getattr(result, t).items()}
                    for t in ("records", "bonds", "residues", "water_bridges", "persistence", "flips", "pairs")}
sys.stdout.buffer.write(pickle.dumps(tables))
"""


def test_a_comma_decimal_locale_changes_no_number(tmp_path):
    paths = [os.path.join(COMPLEXES, n) for n in ("3CRO.pdb", "1A74.pdb")] + [ensemble(tmp_path)]
    outcome = {}
    for name in ("C", "de_DE.UTF-8"):
        out = tmp_path / name
        r = subprocess.run([sys.executable, "-c", CHILD, name, str(out)] + paths, capture_output=True)
        if r.returncode == 77:
            pytest.skip("the locale de_DE.UTF-8 cannot be set (scripts/install-deps generates it)")
        assert r.returncode == 0, r.stderr
        outcome[name] = (pickle.loads(r.stdout), {f: (out / f).read_bytes() for f in sorted(os.listdir(out))})
    (c_tables, c_files), (de_tables, de_files) = outcome["C"], outcome["de_DE.UTF-8"]
    assert any(f.endswith("_persistence.tsv") for f in c_files)
    for path, tables in c_tables.items():
        for table, columns in tables.items():
            for column, values in columns.items():
                # repr: NaN equal to NaN, 2.437 not equal to 2.0
                assert repr(de_tables[path][table][column]) == repr(values), (path, table, column)
    assert de_files.keys() == c_files.keys()
    for f, data in c_files.items():
        if f.endswith(".tsv"):
            assert de_files[f] == data, f
