"""Protein-nucleic-acid hydrogen bonds with pyramidal amino groups.

varnelix reads a structure holding a protein and a nucleic acid, models the
hydrogens of the donor groups and finds every hydrogen bond between them;
amino hydrogens are swung out of the plane of their group, so that each bond
is given at the planar position and at the best one. This package runs the
same core as the command-line program:

    >>> import varnelix
    >>> result = varnelix.analyse("3CRO.pdb")
    >>> bonds = result.to_pandas()["bonds"]
    >>> bonds[bonds.groove == "major"]

See docs/reference.md of varnelix for what every column means.
"""
import concurrent.futures
import inspect
import os
import warnings as _warnings
from typing import Dict, Iterable, Iterator, List, Optional, Tuple, Union

from . import _varnelix
# Made by the native part, which raises them: Error, InputError (also a
# ValueError) and FileError (also an OSError); and Warning (a UserWarning),
# the category of a run's notes.
from ._varnelix import Error, FileError, InputError, Warning

__version__ = _varnelix.__version__
__all__ = ["analyse", "analyse_many", "Result", "Error", "InputError", "FileError", "Warning"]

Source = Union[str, bytes, bytearray, memoryview, "os.PathLike[str]"]
Columns = Dict[str, object]

# The files Result.write can make; the report and the coordinate file are
# always made, as by the command line. The protonated structure only on
# request (write(protonated=True)) and of a result analysed for it.
OUTPUTS = frozenset(_varnelix.OUTPUTS)
_WRITTEN_BY_DEFAULT = tuple(name for name in _varnelix.OUTPUTS if name != "protonated")
# The tables of a Result, by name, and what each holds.
TABLES: Dict[str, str] = dict(_varnelix.TABLES)
_TABLE_NAMES = tuple(TABLES)


class Result:
    """The hydrogen bonds of one structure, and what they are read as.

    Every table is column-oriented: a dict from column name to a NumPy array
    (int64, or float64 with NaN where a value is missing) or a list of str
    (None for an empty cell; a column of empty cells only is float64 NaN),
    with the columns of the command line's TSV files, typed as
    pandas.read_csv types them.
    """

    def __init__(self, native: "_varnelix.Analysed") -> None:
        self._native = native

    # The tables, one for each of the command line's TSV files (TABLES: their
    # names and what they hold, from the program's catalogue of outputs).
    def __getattr__(self, name: str) -> Columns:
        if name in _TABLE_NAMES:
            return self._native.table(name)
        raise AttributeError("%r object has no attribute %r" % (type(self).__name__, name))

    def __dir__(self) -> List[str]:
        return sorted(set(super().__dir__()) | set(_TABLE_NAMES))

    @property
    def summary(self) -> Dict[str, int]:
        """The counts of the report's sections, the number of bonds and of
        water bridges (the counts of a batch summary's row, by the same names),
        and the protein chain count of one model."""
        return self._native.summary

    @property
    def structure(self) -> Dict[str, object]:
        """What was read: the input, its format, atoms per table, models, chains."""
        return self._native.structure

    @property
    def warnings(self) -> List[str]:
        """The notes and warnings of the run, as the command line prints them;
        analyse() also gives each to warnings.warn (category varnelix.Warning)."""
        return self._native.warnings

    def _warn(self, stacklevel: int) -> None:
        for note in self._native.warnings:
            _warnings.warn(note, Warning, stacklevel=stacklevel + 1)

    def to_pandas(self) -> Dict[str, "object"]:
        """Every table as a pandas DataFrame, keyed by its name (TABLES), with
        the columns of the TSV files and their types as pandas.read_csv gives
        them (see docs/reference.md)."""
        import pandas

        def frame(columns: Columns) -> object:
            table = pandas.DataFrame(columns)
            # A table without rows has columns of objects, as read_csv's.
            return table if len(table) else table.astype(object)

        return {name: frame(self._native.table(name)) for name in _TABLE_NAMES}

    def write(self, folder: Union[str, "os.PathLike[str]"], outputs: Iterable[str] = _WRITTEN_BY_DEFAULT,
              protonated: bool = False) -> None:
        """Writes into `folder` exactly the files the command line writes with
        the matching options: the report and the coordinate file always,
        "tsv", "json", "pymol", "html", "svg" on request. With protonated=True
        (or "protonated" among the outputs) also the protonated structure,
        <stem>_HB_protonated.cif and, when the structure fits the PDB format,
        <stem>_HB_protonated.pdb, as --protonated: of a result of
        analyse(..., protonated=True). A structure read from bytes is named
        "structure"."""
        wanted = set(outputs) if not isinstance(outputs, (str, bytes)) and isinstance(outputs, Iterable) else None
        if wanted is None or not all(isinstance(name, str) for name in wanted):
            raise InputError("varnelix: outputs %r is not a collection of names of outputs" % (outputs,))
        if not isinstance(protonated, bool):
            raise InputError("varnelix: protonated %r is not True or False" % (protonated,))
        if protonated:
            wanted.add("protonated")
        unknown = wanted - OUTPUTS
        if unknown:
            raise InputError("varnelix: outputs not known: %s (known: %s)"
                             % (", ".join(sorted(unknown)), ", ".join(sorted(OUTPUTS))))
        self._native.write(os.fspath(folder), sorted(wanted))

    def __repr__(self) -> str:
        return "<varnelix.Result %s: %d bonds>" % (self.structure["input"], self.summary["bonds"])


Result.__doc__ = (Result.__doc__ or "") + "\n    Its tables:\n\n" + "".join(
    "    %s: %s\n" % (name, what) for name, what in TABLES.items())


# The settings' defaults are the command line's, given by the core.
_DEFAULT = _varnelix.DEFAULTS


def analyse(source: Source, *, hb: float = _DEFAULT.hb, ha: float = _DEFAULT.ha, nh: float = _DEFAULT.nh,
            protein_protein: bool = _DEFAULT.protein_protein, modified: bool = _DEFAULT.modified,
            all_donors: bool = _DEFAULT.all_donors, water: bool = _DEFAULT.water,
            hydrogens: str = _DEFAULT.hydrogens, flips: str = _DEFAULT.flips,
            format: Optional[str] = None, protonated: bool = False) -> Result:
    """Reads and analyses one structure; a structure of several models (an
    ensemble, a trajectory) is analysed model by model as it is read, in the
    memory of one model, as by the command line.

    source: a file name or path (PDB or mmCIF, plain or gzip, told by content),
        or the bytes of such a file.
    hb, ha, nh: the cut-offs of -HB, -HA and -NH.
    protein_protein, modified, all_donors, water: -PP, --modified,
        --all-donors, --water.
    hydrogens: "model" (every donor's hydrogens modelled) or "input" (donors
        whose hydrogens the file gives bond through them), as --hydrogens;
        with "input" the records and bonds have the column hydrogen_source.
    flips: "report" names the amides and histidine rings the bonds favour
        turned (Result.flips); "apply" analyses those turned (--flips).
    format: "pdb" or "mmcif" to read the input as that format; None tells it
        by content.
    protonated: keep every atom record of the input and place every polar
        hydrogen, so that Result.write(folder, protonated=True) can write the
        protonated structure (--protonated); it holds the whole file's atom
        records, not one model's.

    Raises InputError (a ValueError) for input that cannot be read and for a
    setting out of range or of the wrong type, and FileError (an OSError) for
    a file that cannot be opened or read. The notes and warnings of the run
    (what was not read, the histidine states, the flip candidates) go to
    warnings.warn with the category varnelix.Warning, and stay in
    Result.warnings.
    """
    result = _analysed(source, hb=hb, ha=ha, nh=nh, protein_protein=protein_protein, modified=modified,
                       all_donors=all_donors, water=water, hydrogens=hydrogens, flips=flips, format=format,
                       protonated=protonated)
    result._warn(stacklevel=2)
    return result


def _analysed(source: Source, **settings) -> Result:
    """analyse() without the warnings, which the caller gives."""
    return Result(_varnelix.analyse(source, **settings))


def analyse_many(sources: Iterable[Source], *, jobs: Optional[int] = None,
                 **settings) -> Iterator[Tuple[Source, Union[Result, Error]]]:
    """Analyses many structures, `jobs` at a time (default: the number of
    cores), on threads that run while the interpreter does other work. Yields
    (source, Result) or (source, the Error it raised) in input order; the
    settings are those of analyse(). Each result's notes go to warnings.warn
    as it is yielded, on the caller's thread."""
    sources = list(sources)
    workers = jobs if jobs is not None else (os.cpu_count() or 1)
    if isinstance(workers, bool) or not isinstance(workers, int) or workers < 1:
        raise InputError("varnelix: jobs %r is not a number of at least 1" % (workers,))

    # Every setting, the defaults filled in, as analyse() takes them.
    bound = inspect.signature(analyse).bind(None, **settings)
    bound.apply_defaults()
    settings = {name: value for name, value in bound.arguments.items() if name != "source"}

    def one(source: Source) -> Union[Result, Error]:
        try:
            return _analysed(source, **settings)
        except Error as e:
            return e

    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for source, outcome in zip(sources, pool.map(one, sources)):
            if isinstance(outcome, Result):
                outcome._warn(stacklevel=2)
            yield source, outcome
