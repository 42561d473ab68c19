// The Python module's native part (varnelix._varnelix): one structure read,
// analysed and written by the same core as the command line; the Python
// package (python/varnelix/__init__.py) wraps it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/byte_source.hpp"
#include "output/tables.hpp"
#include "run/batch.hpp"
#include "run/cli.hpp"
#include "run/pipeline.hpp"
#include "run/structure_run.hpp"
#include "text/error.hpp"
#include "varnelix_version.hpp"

namespace py = pybind11;
using namespace varnelix;

namespace {

// The Python exception classes for bad input and for files, set by the
// package when it is imported.
py::object inputError, fileError;

[[noreturn]] void raise(const py::object& type, const std::string& message) {
    PyErr_SetString(type.ptr(), message.c_str());
    throw py::error_already_set();
}

// One structure, read and analysed: everything the results are made of. It
// holds its own tables, so it outlives the input it was read from.
struct Analysed {
    std::unique_ptr<Pipeline> pipeline;
    std::string name;
    InputFormat format = InputFormat::kPdb;
    bool compressed = false;
    std::vector<std::string> notes;
};

Settings settingsOf(float hb, float ha, float nh, bool proteinProtein, bool modified, bool allDonors, bool water,
                    const std::string& hydrogens, const std::string& flips) {
    Settings s;
    s.maxHydrogenAcceptor = hb;
    s.minAngle = ha;
    s.maxDonorAcceptor = nh;
    s.proteinProtein = proteinProtein;
    s.readModified = modified;
    s.allDonors = allDonors;
    s.water = water;
    if (hydrogens != "model" && hydrogens != "input")
        raise(inputError, "varnelix: hydrogens '" + hydrogens + "' is not 'model' or 'input'");
    s.inputHydrogens = hydrogens == "input";
    if (flips != "report" && flips != "apply") raise(inputError, "varnelix: flips '" + flips + "' is not one of 'report', 'apply'");
    s.applyFlips = flips == "apply";
    if (!(hb > 0.0f) || !(nh > 0.0f)) raise(inputError, "varnelix: the distance cut-offs must be greater than 0");
    if (!(ha >= 0.0f && ha < 180.0f)) raise(inputError, "varnelix: the angle cut-off must be at least 0 and below 180");
    return s;
}

InputFormat formatNamed(const py::object& format, InputFormat sniffed) {
    if (format.is_none()) return sniffed;
    const std::string f = py::str(format);
    if (f == "pdb" || f == "PDB") return InputFormat::kPdb;
    if (f == "mmcif" || f == "mmCIF" || f == "cif") return InputFormat::kMmcif;
    raise(inputError, "varnelix: format '" + f + "' is not one of 'pdb', 'mmcif'");
}

// Analyses a file (a str or path) or the bytes of one, the GIL released
// while the core works.
std::shared_ptr<Analysed> analyse(const py::object& source, float hb, float ha, float nh, bool proteinProtein,
                                  bool modified, bool allDonors, bool water, const std::string& hydrogens,
                                  const std::string& flips, const py::object& format) {
    auto a = std::make_shared<Analysed>();
    const Settings settings = settingsOf(hb, ha, nh, proteinProtein, modified, allDonors, water, hydrogens, flips);
    std::string bytes;  // copied: the result never refers to the caller's buffer
    std::string path;
    if (py::isinstance<py::bytes>(source)) {
        bytes = std::string(py::bytes(source));
        a->name = "<bytes>";
    } else {
        path = py::str(py::module_::import("os").attr("fspath")(source));
        a->name = path;
    }
    const py::object wanted = format;
    InputFormat forced = InputFormat::kPdb;
    bool forcing = !wanted.is_none();
    if (forcing) forced = formatNamed(wanted, InputFormat::kPdb);
    std::string failure;
    bool openFailed = false;
    {
        py::gil_scoped_release released;
        try {
            a->pipeline = std::make_unique<Pipeline>(settings);
            auto open = [&]() {
                OpenedInput in = path.empty() ? openInputMemory(bytes.data(), bytes.size(), a->name)
                                              : openInputFile(path);
                if (in.source && forcing) in.format = forced;
                return in;
            };
            const OpenedInput in = open();
            if (!in.source) {
                openFailed = true;
                failure = "varnelix: cannot open '" + path + "': " + in.whyNot;
            } else {
                a->format = in.format;
                a->compressed = in.compressed;
                analyseStructure(*a->pipeline, in, a->name, false,
                                 [&a](const std::string& note) { a->notes.push_back(note); }, open);
                for (std::int64_t k = 0; k < a->pipeline->warnings.cosTheta; ++k) a->notes.emplace_back(kCosWarning);
            }
        } catch (const Error& e) {
            failure = e.what();
        } catch (const std::bad_alloc&) {
            failure = "varnelix: " + a->name + ": not enough memory for the structure";
        }
    }
    if (openFailed) raise(fileError, failure);
    if (!failure.empty()) raise(inputError, failure);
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

py::dict summary(const Analysed& a) {
    py::dict counts;
    const auto all = a.pipeline->lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) counts[py::str(std::string(kSectionRows[n].name))] = all[n]->count();
    counts["protein_chains"] = a.pipeline->structure.chainCount;
    counts["bonds"] = a.pipeline->views.bonds.size();
    counts["water_bridges"] = a.pipeline->views.waterBridges.size();
    return counts;
}

py::dict structure(const Analysed& a) {
    const Structure& s = a.pipeline->structure;
    py::list chains;
    for (const Chain& c : s.chains) {
        py::dict d;
        d["name"] = decoded(c.name == " " ? std::string() : c.name);
        d["short"] = decoded(std::string(1, c.shortName));
        chains.append(d);
    }
    py::dict d;
    d["input"] = decoded(a.name);
    d["format"] = formatName(a.format);
    d["compressed"] = a.compressed;
    d["protein_atoms"] = s.summary.proteinAtoms;
    d["nucleic_atoms"] = s.summary.nucleicAtoms;
    d["water_atoms"] = s.summary.waterAtoms;
    d["models"] = s.models;
    d["chains"] = chains;
    d["hydrogens_skipped"] = s.summary.hydrogens;
    if (a.pipeline->settings.inputHydrogens) d["hydrogens_read"] = s.summary.hydrogensKept;
    return d;
}

// Writes the files the command line would, into `folder`.
void writeOutputs(Analysed& a, const std::string& folder, bool tsv, bool json, bool pymol, bool html, bool svg) {
    Pipeline& p = *a.pipeline;
    const std::string input = a.name == "<bytes>" ? std::string("structure") : a.name;
    StructureJob job{input, outputNames(input, folder), {tsv, json, pymol, html, svg}, false};
    std::string failure;
    {
        py::gil_scoped_release released;
        try {
            if (!folder.empty()) makeOutputFolder(folder);
            StructureOutputs outputs(job, p.settings);
            Writer console = Writer::discard();
            outputs.write(p, a.format, a.compressed, currentIdentity(), console);
        } catch (const Error& e) {
            failure = e.what();
        }
    }
    if (!failure.empty()) raise(fileError, failure);
}

}  // namespace

PYBIND11_MODULE(_varnelix, m) {
    m.doc() = "The native part of the varnelix package: use the package itself (import varnelix).";
    m.attr("__version__") = VARNELIX_VERSION;
    m.def("_set_errors", [](py::object input, py::object file) {
        inputError = std::move(input);
        fileError = std::move(file);
    });
    py::class_<Analysed, std::shared_ptr<Analysed>>(m, "Analysed")
        .def_property_readonly("records", [](const Analysed& a) {
            return columns(recordsTable(a.pipeline->structure, a.pipeline->lists));
        })
        .def_property_readonly("bonds", [](const Analysed& a) {
            return columns(bondsTable(a.pipeline->structure, a.pipeline->lists, a.pipeline->views));
        })
        .def_property_readonly("residues", [](const Analysed& a) {
            return columns(residuesTable(a.pipeline->structure, a.pipeline->views, a.pipeline->settings.water));
        })
        .def_property_readonly("water_bridges", [](const Analysed& a) {
            return columns(waterTable(a.pipeline->structure, a.pipeline->views));
        })
        .def_property_readonly("persistence", [](const Analysed& a) {
            return columns(persistenceTable(a.pipeline->structure, a.pipeline->views));
        })
        .def_property_readonly("flips", [](const Analysed& a) { return columns(flipsTable(a.pipeline->views.flips)); })
        .def_property_readonly("summary", &summary)
        .def_property_readonly("structure", &structure)
        .def_property_readonly("warnings", [](const Analysed& a) {
            py::list notes;
            for (const std::string& n : a.notes) notes.append(decoded(n));
            return notes;
        })
        .def("write", &writeOutputs, py::arg("folder"), py::arg("tsv"), py::arg("json"), py::arg("pymol"), py::arg("html"),
             py::arg("svg"));
    m.def("analyse", &analyse, py::arg("source"), py::arg("hb"), py::arg("ha"), py::arg("nh"),
          py::arg("protein_protein"), py::arg("modified"), py::arg("all_donors"), py::arg("water"),
          py::arg("hydrogens"), py::arg("flips"), py::arg("format"));
}
