// The Python module's native part (varnelix._varnelix): one structure read,
// analysed and written by the same core as the command line; the Python
// package (python/varnelix/__init__.py) wraps it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "input/byte_source.hpp"
#include "library/summary.hpp"
#include "library/write.hpp"
#include "output/catalogue.hpp"
#include "output/json.hpp"
#include "output/tables.hpp"
#include "text/error.hpp"
#include "varnelix_version.hpp"

namespace py = pybind11;
using namespace varnelix;

namespace {

// An Error leaves the module as the Python exception of its kind: a file
// that cannot be opened, read or written is a FileError (an OSError); what
// cannot be run, read or held in memory an InputError (a ValueError).
bool isFileError(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::kFile: return true;
        case ErrorKind::kUsage:
        case ErrorKind::kInput:
        case ErrorKind::kResources:
        case ErrorKind::kStopped: return false;
    }
    return false;
}

// Made in PYBIND11_MODULE and kept for the life of the process.
PyObject* inputErrorType = nullptr;
PyObject* fileErrorType = nullptr;

// A new exception type of the package (whose module is the package, which
// exports it), put in `m`.
PyObject* exceptionType(py::module_& m, const char* name, const char* doc, PyObject* bases) {
    PyObject* type = PyErr_NewExceptionWithDoc((std::string("varnelix.") + name).c_str(), doc, bases, nullptr);
    if (!type) throw py::error_already_set();
    m.attr(name) = py::handle(type);
    return type;
}

void raiseAsItsKind(std::exception_ptr thrown) {
    if (!thrown) return;
    try {
        std::rethrow_exception(thrown);
    } catch (const Error& e) {
        PyErr_SetString(isFileError(e.kind()) ? fileErrorType : inputErrorType, e.printed().c_str());
    }
}

std::string reprOf(const py::handle& value) { return py::repr(value).cast<std::string>(); }

// A setting of the wrong type is bad input like one out of range.
float numberSetting(const char* name, const py::handle& value) {
    if (!PyBool_Check(value.ptr())) {
        const double v = PyFloat_AsDouble(value.ptr());
        if (!(v == -1.0 && PyErr_Occurred())) return static_cast<float>(v);
        PyErr_Clear();
    }
    throw Error(std::string(name) + " " + reprOf(value) + " is not a number", ErrorKind::kUsage);
}

bool switchSetting(const char* name, const py::handle& value) {
    py::detail::make_caster<bool> flag;  // without conversion: True, False and NumPy's bool only
    if (flag.load(value, false)) return static_cast<bool>(flag);
    throw Error(std::string(name) + " " + reprOf(value) + " is not True or False", ErrorKind::kUsage);
}

// The index of `value` among `names`.
std::size_t choiceSetting(const char* name, const py::handle& value, std::initializer_list<const char*> names) {
    std::string known;
    for (const char* n : names) known += std::string(known.empty() ? "'" : " or '") + n + "'";
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        std::size_t k = 0;
        for (const char* n : names) {
            if (text == n) return k;
            ++k;
        }
    }
    throw Error(std::string(name) + " " + reprOf(value) + " is not " + known, ErrorKind::kUsage);
}

// The settings of analyse() that are the command line's; their defaults
// are the core's (Settings), given to Python as DEFAULTS. The library checks
// them (settingsProblem), before the input is opened.
Settings settingsOf(const py::handle& hb, const py::handle& ha, const py::handle& nh, const py::handle& proteinProtein,
                    const py::handle& modified, const py::handle& allDonors, const py::handle& water,
                    const py::handle& hydrogens, const py::handle& flips) {
    Settings s;
    s.maxHydrogenAcceptor = numberSetting("hb", hb);
    s.minAngle = numberSetting("ha", ha);
    s.maxDonorAcceptor = numberSetting("nh", nh);
    s.proteinProtein = switchSetting("protein_protein", proteinProtein);
    s.readModified = switchSetting("modified", modified);
    s.allDonors = switchSetting("all_donors", allDonors);
    s.water = switchSetting("water", water);
    s.inputHydrogens = choiceSetting("hydrogens", hydrogens, {"model", "input"}) == 1;
    s.applyFlips = choiceSetting("flips", flips, {"report", "apply"}) == 1;
    if (const std::string problem = settingsProblem(s, kPythonNames); !problem.empty())
        throw Error(problem, ErrorKind::kUsage);
    return s;
}

// The coordinate file, written by the analysis (of a structure of several
// models, model by model as they are read, so that a trajectory takes the
// memory of one model), kept in an unnamed temporary file until write()
// copies it out.
class SpooledFile {
public:
    SpooledFile() = default;
    SpooledFile(const SpooledFile&) = delete;
    SpooledFile& operator=(const SpooledFile&) = delete;
    ~SpooledFile() { release(); }

    // A writer into a new temporary file; raises Error when none can be made.
    Writer open() {
        std::error_code failed;
        std::string name = (std::filesystem::temp_directory_path(failed) / "varnelix-XXXXXX").string();
        if (!failed) fd_ = ::mkstemp(name.data());
        if (failed || fd_ < 0)
            throw Error("cannot make a temporary file for the coordinates: " +
                            (failed ? failed.message() : std::string(std::strerror(errno))),
                        ErrorKind::kFile);
        try {
            Writer out = Writer::create(name);
            ::unlink(name.c_str());  // gone with the last descriptor
            return out;
        } catch (const Error&) {
            ::unlink(name.c_str());
            release();
            throw;
        }
    }

    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Copies the whole file to `to`; raises Error.
    void copyTo(Writer& to) const {
        std::vector<char> block(std::size_t{1} << 16);
        off_t at = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, block.data(), block.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw Error("cannot read the coordinates back: " + std::string(std::strerror(errno)), ErrorKind::kFile);
            if (n == 0) return;
            to.text(std::string_view(block.data(), static_cast<std::size_t>(n)));
            at += n;
        }
    }

private:
    int fd_ = -1;
};

// Every view, so that any property and any output can be had of the result.
constexpr Views kEveryView = View::kResidues | View::kPairs | View::kMap;

// One structure, read and analysed: everything the results are made of. It
// holds its own tables, so it outlives the input it was read from.
struct Analysed {
    std::unique_ptr<Analyser> analyser;  // holds the result
    const Result* result = nullptr;
    std::string name;
    std::vector<std::string> notes;
    SpooledFile coordinates;  // written by the analysis
};

// The bytes of `source` when it has them (bytes, bytearray, memoryview),
// else its path (str or os.PathLike).
bool sourceBytes(const py::handle& source, std::string& bytes, std::string& path) {
    if (PyObject_CheckBuffer(source.ptr()) && !py::isinstance<py::str>(source)) {
        Py_buffer view;
        if (PyObject_GetBuffer(source.ptr(), &view, PyBUF_SIMPLE) == 0) {
            bytes.assign(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
            PyBuffer_Release(&view);
            return true;
        }
        PyErr_Clear();
    }
    PyObject* name = PyOS_FSPath(source.ptr());
    if (!name || !PyUnicode_Check(name)) {
        Py_XDECREF(name);
        PyErr_Clear();
        throw Error("source " + reprOf(source) + " is not a file name, a path or bytes", ErrorKind::kUsage);
    }
    path = py::reinterpret_steal<py::str>(name).cast<std::string>();
    return false;
}

InputFormat formatNamed(const py::handle& format) {
    if (py::isinstance<py::str>(format)) {
        const std::string f = format.cast<std::string>();
        if (f == "pdb" || f == "PDB") return InputFormat::kPdb;
        if (f == "mmcif" || f == "mmCIF" || f == "cif") return InputFormat::kMmcif;
    }
    throw Error("format " + reprOf(format) + " is not 'pdb' or 'mmcif'", ErrorKind::kUsage);
}

// Analyses a file (a str or path) or the bytes of one, the GIL released
// while the core works. A structure of several models is analysed model by
// model as it is read, as by the command line.
std::shared_ptr<Analysed> analyse(const py::handle& source, const py::handle& hb, const py::handle& ha,
                                  const py::handle& nh, const py::handle& proteinProtein, const py::handle& modified,
                                  const py::handle& allDonors, const py::handle& water, const py::handle& hydrogens,
                                  const py::handle& flips, const py::handle& format, bool protonated) {
    auto a = std::make_shared<Analysed>();
    const Settings settings = settingsOf(hb, ha, nh, proteinProtein, modified, allDonors, water, hydrogens, flips);
    std::string bytes;  // copied: the result never refers to the caller's buffer
    std::string path;
    a->name = sourceBytes(source, bytes, path) ? "<bytes>" : path;
    const bool forcing = !format.is_none();
    const InputFormat forced = forcing ? formatNamed(format) : InputFormat::kPdb;
    std::exception_ptr failure;  // raised once the GIL is held again
    {
        py::gil_scoped_release released;
        try {
            auto open = [&]() {
                OpenedInput in = path.empty() ? openInputMemory(bytes.data(), bytes.size(), a->name)
                                              : openInputFile(path);
                if (in.source && forcing) in.format = forced;
                return in;
            };
            const OpenedInput in = open();
            if (!in.source) {
                throw Error("cannot open '" + path + "': " + in.whyNot, ErrorKind::kFile);
            } else {
                Writer coordinates = a->coordinates.open();
                a->analyser = std::make_unique<Analyser>();
                a->result = &a->analyser->analyse({in, a->name, open, &coordinates,
                                                   [&a](const std::string& note) { a->notes.push_back(note); }, false,
                                                   &kPythonNames},
                                                  {settings, protonated ? kEveryView | View::kProtonation : kEveryView});
                coordinates.close();
                for (std::int64_t k = 0; k < a->result->warnings.cosTheta; ++k) a->notes.emplace_back(kCosWarning);
            }
        } catch (const Error&) {
            failure = std::current_exception();
        } catch (const std::bad_alloc&) {
            failure = std::make_exception_ptr(
                Error(a->name + ": not enough memory for the structure", ErrorKind::kResources));
        }
    }
    if (failure) std::rethrow_exception(failure);
    return a;
}

py::str decoded(const std::string& s) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape"));
}

// A table as columns, each typed as pandas.read_csv types the same column
// of the TSV file, so that the two give equal DataFrames: integers as an
// int64 array (float64 with NaN when a value is missing), reals as float64
// with the TSV's digits (NaN for none), text as a list of str with None for
// an empty cell; a column with every cell empty is float64 NaN. A table with
// no rows has empty lists.
py::dict columns(const OutputTable& t) {
    py::dict out;
    const std::size_t rows = t.rows();
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        const Column& column = t.columns[c];
        auto empty = [&t, c](std::size_t r) {
            const Value& v = t.at(r, c);
            return v.kind == Value::Kind::kMissing || (v.kind == Value::Kind::kText && v.text.empty());
        };
        bool allEmpty = true, anyEmpty = false;
        for (std::size_t r = 0; r < rows; ++r) {
            const bool e = empty(r);
            allEmpty = allEmpty && e;
            anyEmpty = anyEmpty || e;
        }
        const py::str key(std::string(column.name));
        if (rows == 0 || (column.type == ColumnType::kText && !allEmpty)) {
            py::list values;
            for (std::size_t r = 0; r < rows; ++r) {
                if (empty(r)) values.append(py::none());
                else values.append(decoded(t.at(r, c).text));
            }
            out[key] = values;
        } else if (column.type == ColumnType::kInteger && !anyEmpty) {
            py::array_t<std::int64_t> values(static_cast<py::ssize_t>(rows));
            auto v = values.mutable_unchecked<1>();
            for (std::size_t r = 0; r < rows; ++r) v(static_cast<py::ssize_t>(r)) = t.at(r, c).integer;
            out[key] = values;
        } else {
            py::array_t<double> values(static_cast<py::ssize_t>(rows));
            auto v = values.mutable_unchecked<1>();
            for (std::size_t r = 0; r < rows; ++r) {
                const Value& value = t.at(r, c);
                v(static_cast<py::ssize_t>(r)) = value.kind == Value::Kind::kInteger ? static_cast<double>(value.integer)
                                                 : value.kind == Value::Kind::kReal
                                                     ? roundedReal(value.real, column.decimals)
                                                     : std::nan("");
            }
            out[key] = values;
        }
    }
    return out;
}

// The counts of the batch summary's row, by the same names, and the protein
// chain count.
py::dict summary(const Analysed& a) {
    py::dict counts;
    for (const SummaryCount& c : summaryCounts(a.result->settings, a.result, SummaryOf::kPython)) {
        counts[py::str(std::string(c.name))] = c.value;
    }
    counts["protein_chains"] = a.result->structure.chainCount;
    return counts;
}

py::dict structure(const Analysed& a) {
    const Structure& s = a.result->structure;
    py::list chains;
    for (const Chain& c : s.chains) {
        py::dict d;
        d["name"] = decoded(c.name == " " ? std::string() : c.name);
        d["short"] = decoded(std::string(1, c.shortName));
        chains.append(d);
    }
    py::dict d;
    d["input"] = decoded(a.name);
    d["format"] = formatName(a.result->format);
    d["compressed"] = a.result->compressed;
    d["protein_atoms"] = s.summary.proteinAtoms;
    d["nucleic_atoms"] = s.summary.nucleicAtoms;
    d["water_atoms"] = s.summary.waterAtoms;
    d["models"] = s.models;
    d["chains"] = chains;
    d["hydrogens_skipped"] = s.summary.hydrogens;
    if (a.result->settings.inputHydrogens) d["hydrogens_read"] = s.summary.hydrogensKept;
    return d;
}

// Writes the files the command line would with the options named (Python's
// "tsv", "json", ...; the report and the coordinate file always), into
// `folder`.
void writeOutputs(const Analysed& a, const std::string& folder, const std::vector<std::string>& names) {
    const std::string input = a.name == "<bytes>" ? std::string("structure") : a.name;
    OutputRequest asked;
    for (const OutputOptionRow& o : kOutputOptions)
        if (std::find(names.begin(), names.end(), o.name) != names.end()) asked.ask(o.option);
    if (asked.has(OutputOption::kProtonated) && !a.result->derived.has(View::kProtonation))
        throw Error("the protonated structure needs every atom record of the input: analyse it with protonated=True",
                    ErrorKind::kUsage);
    if (asked.has(OutputOption::kProtonated) && !a.result->settings.rules().protonatedStructure)
        throw Error("the protonated structure is not written under the rules of an earlier version", ErrorKind::kUsage);
    const StructureJob job{input, outputNames(input, folder), asked, false};
    std::exception_ptr failure;  // raised once the GIL is held again
    {
        py::gil_scoped_release released;
        try {
            if (!folder.empty()) makeOutputFolder(folder, kPythonNames);
            StructureOutputs outputs(job, a.result->settings);
            a.coordinates.copyTo(outputs.coordinates());
            Writer console = Writer::discard();
            outputs.write(*a.result, currentIdentity(), console);
        } catch (const Error&) {
            failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// The names Result.write takes: the files always written, then the options.
py::list outputNamesOfPython() {
    py::list names;
    for (const OutputRow& row : kOutputCatalogue)
        if (row.option == OutputOption::kAlways) names.append(std::string(row.key));
    for (const OutputOptionRow& o : kOutputOptions) names.append(std::string(o.name));
    return names;
}

// Each table's Python name and what it holds, in catalogue order.
py::list tablesOfPython() {
    py::list tables;
    for (const OutputRow& row : kOutputCatalogue) {
        if (row.pythonName.empty()) continue;
        std::string doc = std::string(row.doc) + ": <stem>" + std::string(row.suffix);
        if (row.presence == Presence::kWater) doc += ", with water=True; empty otherwise";
        if (row.presence == Presence::kEnsemble) doc += ", of an ensemble (several models); empty for one model";
        doc += ".";
        tables.append(py::make_tuple(std::string(row.pythonName), doc));
    }
    return tables;
}

// A table by its Python name, built from the catalogue's definition.
py::dict tableNamed(const Analysed& a, const std::string& name) {
    for (const OutputRow& row : kOutputCatalogue)
        if (!row.pythonName.empty() && row.pythonName == name) return columns(collectTable(*row.table, *a.result));
    throw Error("no table '" + name + "'", ErrorKind::kUsage);
}

}  // namespace

PYBIND11_MODULE(_varnelix, m) {
    m.doc() = "The native part of the varnelix package: use the package itself (import varnelix).";
    m.attr("__version__") = VARNELIX_VERSION;
    // The package's exceptions (their module is the package, which exports
    // them): Error, and InputError and FileError that are also a ValueError
    // and an OSError.
    PyObject* error =
        exceptionType(m, "Error", "Anything varnelix cannot do; the message is the program's own.", PyExc_Exception);
    inputErrorType = exceptionType(m, "InputError",
                                   "Input that cannot be read as a structure, or a setting out of range or of the wrong type.",
                                   py::make_tuple(py::handle(error), py::handle(PyExc_ValueError)).ptr());
    fileErrorType = exceptionType(m, "FileError", "A file that cannot be opened, or an output that cannot be written.",
                                  py::make_tuple(py::handle(error), py::handle(PyExc_OSError)).ptr());
    py::register_local_exception_translator(raiseAsItsKind);
    // The category of the notes and warnings a run gives (Result.warnings),
    // which the package hands to warnings.warn.
    exceptionType(m, "Warning", "A note or warning of a run on what was read or found; also in Result.warnings.",
                  PyExc_UserWarning);

    // The defaults of the settings: the command line's.
    struct Defaults {};
    py::class_<Defaults>(m, "Defaults", "The defaults of analyse()'s settings, those of the command line.")
        .def_property_readonly("hb", [](const Defaults&) { return Settings{}.maxHydrogenAcceptor; })
        .def_property_readonly("ha", [](const Defaults&) { return Settings{}.minAngle; })
        .def_property_readonly("nh", [](const Defaults&) { return Settings{}.maxDonorAcceptor; })
        .def_property_readonly("protein_protein", [](const Defaults&) { return Settings{}.proteinProtein; })
        .def_property_readonly("modified", [](const Defaults&) { return Settings{}.readModified; })
        .def_property_readonly("all_donors", [](const Defaults&) { return Settings{}.allDonors; })
        .def_property_readonly("water", [](const Defaults&) { return Settings{}.water; })
        .def_property_readonly("hydrogens", [](const Defaults&) { return Settings{}.inputHydrogens ? "input" : "model"; })
        .def_property_readonly("flips", [](const Defaults&) { return Settings{}.applyFlips ? "apply" : "report"; });
    m.attr("DEFAULTS") = Defaults{};

    m.attr("TABLES") = tablesOfPython();
    m.attr("OUTPUTS") = outputNamesOfPython();
    py::class_<Analysed, std::shared_ptr<Analysed>>(m, "Analysed")
        .def("table", &tableNamed, py::arg("name"))
        // The atoms the tables still hold: read model by model, only those
        // that the records point at and the first model's nucleic acid.
        .def_property_readonly("_atoms_held", [](const Analysed& a) {
            const Structure& s = a.result->structure;
            return s.protein.count + s.nucleic.count + s.water.count;
        })
        .def_property_readonly("summary", &summary)
        .def_property_readonly("structure", &structure)
        .def_property_readonly("warnings", [](const Analysed& a) {
            py::list notes;
            for (const std::string& n : a.notes) notes.append(decoded(n));
            return notes;
        })
        .def("write", &writeOutputs, py::arg("folder"), py::arg("outputs"));
    // Every setting by name; the package's analyse() gives the defaults.
    m.def("analyse", &analyse, py::arg("source"), py::kw_only(), py::arg("hb"), py::arg("ha"), py::arg("nh"),
          py::arg("protein_protein"), py::arg("modified"), py::arg("all_donors"), py::arg("water"),
          py::arg("hydrogens"), py::arg("flips"), py::arg("format").none(true), py::arg("protonated") = false);
}
