// One structure, one result, whichever file is read: PDB or mmCIF, plain or
// gzip, the archive's mmCIF or one written by another program; and models
// kept apart, so that an ensemble gives what its models give one by one.
// Whole runs, in-process; inputs are made in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capacity_input.hpp"
#include "input/read_structure.hpp"
#include "output/visual.hpp"
#include "library/notes.hpp"
#include "library/write.hpp"
#include "output/protonated.hpp"
#include "support.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

using test::complexes;
using test::linesOf;
using test::RunOutputs;
using test::runCaptured;
using test::TempDir;
using test::slurp;
using test::withoutLines;
using test::writeFile;
using test::writeGzip;

namespace fs = std::filesystem;

// Standard error with the input name in its lines replaced. The note on
// modified residues that were not read is left out: gemmi's conversion does
// not carry the file's declarations of them.
std::string errorsOf(const RunOutputs& r) {
    std::string text;
    for (const std::string& line : linesOf(r.errors))
        if (line.find("modified residues declared by the file") == std::string::npos) text += line + "\n";
    for (std::size_t at = 0; !r.input.empty() && (at = text.find(r.input, at)) != std::string::npos;)
        text.replace(at, r.input.size(), "<input>");
    return text;
}

// What must agree between two runs of one structure: standard output but
// its first line (the input name), the report but its lines 1 and 3 (input
// name and date), the coordinate file whole, and the notes.
void expectSameResult(const RunOutputs& a, const RunOutputs& b, const std::string& what) {
    EXPECT_EQ(b.status, a.status) << what;
    EXPECT_EQ(errorsOf(b), errorsOf(a)) << what;
    EXPECT_TRUE(withoutLines(b.console, {1}) == withoutLines(a.console, {1})) << what << ": standard output differs";
    EXPECT_TRUE(withoutLines(b.report, {1, 3}) == withoutLines(a.report, {1, 3})) << what << ": report differs";
    EXPECT_TRUE(b.coordinates == a.coordinates) << what << ": coordinate file differs";
}

// The five section counts of the console, then the chain count.
std::vector<int> consoleCounts(const std::string& console) {
    std::vector<int> counts;
    for (const std::string& l : linesOf(console))
        if (l.rfind(" No of", 0) == 0) counts.push_back(std::stoi(l.substr(l.find_last_of(' ') + 1)));
    return counts;
}

// The record lines of each of the five report sections.
std::vector<std::vector<std::string>> reportSections(const std::string& report) {
    std::vector<std::vector<std::string>> sections;
    bool inSection = false;
    for (const std::string& l : linesOf(report)) {
        if (l.rfind(" Hydrogen bonds with", 0) == 0) {
            sections.emplace_back();
            inSection = true;
        } else if (l.rfind(" No of HB", 0) == 0) {
            inSection = false;
        } else if (inSection && l.find_first_not_of(' ') != std::string::npos) {
            sections.back().push_back(l);
        }
    }
    return sections;
}

std::string quoted(const fs::path& p) {
    std::string q = "'";
    for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

constexpr const char* kPython = "/usr/bin/python3";

bool pythonHasGemmi() {
    const std::string probe = std::string(kPython) + " -c 'import gemmi' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// ---------------------------------------------------------------------------

// The archive's two files of one entry, each also gzipped, and the mmCIF
// under names that say nothing or the wrong thing: the format is told by
// the content alone.
TEST(OneResult, ArchiveEntryAsPdbMmcifAndGzip) {
    TempDir dir;
    const std::string pdb = slurp(fs::path(VARNELIX_COMPLEXES) / "5UGO.pdb");
    const std::string cif = slurp(fs::path(VARNELIX_COMPLEXES) / "5UGO.cif");
    writeFile(dir / "pdb/5UGO.pdb", pdb);
    writeFile(dir / "cif/5UGO.cif", cif);
    writeGzip(dir / "pdbgz/5UGO.pdb.gz", pdb);
    writeGzip(dir / "cifgz/5UGO.cif.gz", cif);
    writeGzip(dir / "entgz/pdb5ugo.ent.gz", pdb);
    writeFile(dir / "misnamed/5UGO.pdb", cif);
    writeFile(dir / "bare/entry", cif);

    const RunOutputs base = runCaptured({(dir / "pdb/5UGO.pdb").string()}, dir.path());
    ASSERT_EQ(base.status, 0);
    const std::string note = "varnelix: note: " + (dir / "pdb/5UGO.pdb").string();
    EXPECT_EQ(base.errors, note + ": histidines: 9 HIE, 0 HID, 0 HIP\n" + note + ": flip candidates: HIS 34 A\n" + note +
                               ": bonds: 27 in the hydrogen network, of 28\n");
    const std::vector<int> counts = consoleCounts(base.console);
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_GT(counts[0] + counts[1], 0) << "a result worth comparing";

    for (const char* input : {"cif/5UGO.cif", "pdbgz/5UGO.pdb.gz", "cifgz/5UGO.cif.gz", "entgz/pdb5ugo.ent.gz",
                              "misnamed/5UGO.pdb", "bare/entry"}) {
        const RunOutputs other = runCaptured({(dir / input).string()}, dir.path());
        expectSameResult(base, other, input);
    }
    // dir/5UGO.cif.gz writes dir/5UGO_HB.out and dir/5UGO_HB.pdb.
    EXPECT_TRUE(fs::exists(dir / "cifgz/5UGO_HB.out"));
    EXPECT_TRUE(fs::exists(dir / "cifgz/5UGO_HB.pdb"));
}

// Every complex written as mmCIF by gemmi (a shorter column set than the
// archive's: label columns where the author ones would repeat them, so the
// fall-back is exercised) gives what its PDB file gives, -PP runs included.
TEST(OneResult, EveryComplexWrittenAsMmcifByGemmi) {
    if (!pythonHasGemmi()) GTEST_SKIP() << kPython << " has no gemmi module (Debian package python3-gemmi)";
    TempDir dir;
    const std::vector<fs::path> files = complexes();
    ASSERT_GE(files.size(), 8u);
    std::string command = std::string(kPython) + " " + quoted(fs::path(VARNELIX_TEST_TOOLS) / "to_mmcif.py");
    for (const fs::path& f : files) {
        fs::create_directories(dir / f.stem().string());
        command += " " + quoted(f) + " " + quoted(dir / (f.stem().string() + "/" + f.stem().string() + ".cif"));
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    bool labelFallback = false;
    for (const fs::path& f : files) {
        const std::string name = f.stem().string();
        const fs::path cif = dir / (name + "/" + name + ".cif");
        const std::string cifText = slurp(cif);
        labelFallback |= cifText.find("_atom_site.auth_atom_id") == std::string::npos;
        writeFile(dir / (name + "/pdb/" + name + ".pdb"), slurp(f));
        for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"-PP", "1"}}) {
            std::vector<std::string> pdbArgs = flags, cifArgs = flags;
            pdbArgs.push_back((dir / (name + "/pdb/" + name + ".pdb")).string());
            cifArgs.push_back(cif.string());
            const RunOutputs a = runCaptured(pdbArgs, dir.path());
            const RunOutputs b = runCaptured(cifArgs, dir.path());
            ASSERT_EQ(a.status, 0) << name;
            expectSameResult(a, b, name + (flags.empty() ? "" : " -PP"));
        }
    }
    EXPECT_TRUE(labelFallback) << "no converted file left the author atom names out";
}

// The `gemmi convert` command of Debian's gemmi 0.5.7 writes no group_PDB
// column (tests/data/formats/README.md). Without it every row counts, so
// the free tryptophan of 1TRO (HETATM records of chains B, D, F and H in
// the PDB file) is read as protein: four more protein chains, and the bonds
// of its NE1 to the DNA. Everything else is the PDB file's result.
TEST(OneResult, WithoutGroupPdbTheFreeTryptophanCountsAsProtein) {
    TempDir dir;
    writeFile(dir / "pdb/1TRO.pdb", slurp(fs::path(VARNELIX_COMPLEXES) / "1TRO.pdb"));
    writeFile(dir / "cif/1TRO.cif.gz", slurp(fs::path(VARNELIX_TEST_DATA) / "formats/1TRO-gemmi-convert.cif.gz"));
    const RunOutputs pdb = runCaptured({(dir / "pdb/1TRO.pdb").string()}, dir.path());
    const RunOutputs cif = runCaptured({(dir / "cif/1TRO.cif.gz").string()}, dir.path());
    ASSERT_EQ(pdb.status, 0);
    ASSERT_EQ(cif.status, 0);
    const std::string note = "varnelix: note: " + (dir / "cif/1TRO.cif.gz").string();
    EXPECT_EQ(cif.errors, note + ": histidines: 8 HIE, 0 HID, 0 HIP\n" + note +
                              ": no hydrogen placed on ARG 54 G NE: its reference atoms lie on a line\n" + note +
                              ": flip candidates: ASN 87 A, ASN 87 C, ASN 87 E, ASN 87 G\n" + note +
                              ": 2 clashes (atoms too close to be bonded): 2 donor-acceptor under 2.5 A, 0 heavy-atom "
                              "under 2.2 A\n" +
                              note + ": bonds: 57 in the hydrogen network, of 61\n");

    const std::vector<int> a = consoleCounts(pdb.console), b = consoleCounts(cif.console);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b, (std::vector<int>{a[0] + 4, a[1], a[2] + 4, a[3], a[4], a[5] + 4}));

    // The records of the ligand chains, and the rest equal to the PDB file's.
    auto ligand = [](char chain) { return chain == 'B' || chain == 'D' || chain == 'F' || chain == 'H'; };
    const auto pdbSections = reportSections(pdb.report), cifSections = reportSections(cif.report);
    ASSERT_EQ(cifSections.size(), 5u);
    int ligandRecords = 0;
    for (std::size_t n = 0; n < 5; ++n) {
        std::vector<std::string> rest;
        for (const std::string& l : cifSections[n]) {
            if (ligand(l.at(25))) {
                ++ligandRecords;
                EXPECT_EQ(l.substr(11, 14), " HE1  NE1 TRP ") << l;
                EXPECT_EQ(l.substr(26, 5), "    1") << l;
            } else {
                rest.push_back(l);
            }
        }
        EXPECT_EQ(rest, pdbSections[n]) << "section " << n + 1;
    }
    EXPECT_EQ(ligandRecords, 8);

    // The coordinate file gains the ligand atoms and hydrogens, numbered in.
    auto others = [&](const std::string& text) {
        std::vector<std::string> kept;
        for (std::string l : linesOf(text)) {
            if (ligand(l.at(21))) continue;
            l.replace(6, 5, "     ");
            kept.push_back(l);
        }
        return kept;
    };
    EXPECT_EQ(others(cif.coordinates), others(pdb.coordinates));
    EXPECT_GT(linesOf(cif.coordinates).size(), linesOf(pdb.coordinates).size());
}

// ---------------------------------------------------------------------------
// Models.

std::string pdbAtom(const char* name, const char* residue, char chain, int number, float x, float y, float z) {
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s %c%4d    %8.3f%8.3f%8.3f\n", 1, name, residue, chain, number,
                  x, y, z);
    return line;
}

std::string modelRecord(int number) {
    char line[32];
    std::snprintf(line, sizeof line, "MODEL     %4d\n", number);
    return line;
}

std::string cifAtom(int model, const char* name, const char* residue, char chain, int number, float x, float y,
                    float z) {
    char line[128];
    std::snprintf(line, sizeof line, "ATOM %s %s %c %d %.3f %.3f %.3f %d\n", name, residue, chain, number, x, y, z,
                  model);
    return line;
}

// A glutamine oxygen and an adenine amino group that bond (the adenine's
// hydrogen lands on the oxygen), as model 1; model 2 holds the same adenine
// in the same place and the glutamine 20 A away, so that read as one model
// the second adenine would bond to the first model's oxygen.
struct TwoModels {
    struct Atom {
        const char* name;
        const char* residue;
        char chain;
        int number;
        float x, y, z;
    };
    static std::vector<Atom> model(int m) {
        const float shift = m == 1 ? 0.0f : 20.0f;
        return {{"OE1", "GLN", 'R', 28, -29.074f + shift, -10.007f, 63.938f},
                {"C5", "DA", 'A', 5, -32.564f, -9.834f, 66.855f},
                {"C6", "DA", 'A', 5, -32.016f, -8.538f, 66.824f},
                {"N6", "DA", 'A', 5, -30.929f, -8.209f, 66.126f}};
    }
    static std::string pdb(bool modelRecords, std::initializer_list<int> models) {
        std::string text;
        for (int m : models) {
            if (modelRecords) text += modelRecord(m);
            for (const Atom& a : model(m)) {
                const std::string residue = std::string(3 - std::string(a.residue).size(), ' ') + a.residue;
                text += pdbAtom(a.name, residue.c_str(), a.chain, a.number, a.x, a.y, a.z);
            }
            if (modelRecords) text += "ENDMDL\n";
        }
        return text;
    }
    static std::string cif() {
        std::string text =
            "data_MODELS\nloop_\n_atom_site.group_PDB\n_atom_site.auth_atom_id\n_atom_site.auth_comp_id\n"
            "_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
            "_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n";
        for (int m : {1, 2})
            for (const Atom& a : model(m)) text += cifAtom(m, a.name, a.residue, a.chain, a.number, a.x, a.y, a.z);
        return text;
    }
};

TEST(Models, AtomsOfDifferentModelsNeverPair) {
    TempDir dir;
    writeFile(dir / "first/first.pdb", TwoModels::pdb(false, {1}));
    writeFile(dir / "merged/merged.pdb", TwoModels::pdb(false, {1, 2}));
    writeFile(dir / "pdb/models.pdb", TwoModels::pdb(true, {1, 2}));
    writeFile(dir / "cif/models.cif", TwoModels::cif());
    const RunOutputs first = runCaptured({(dir / "first/first.pdb").string()}, dir.path());
    const std::vector<int> one = consoleCounts(first.console);
    ASSERT_EQ(one.size(), 6u);
    ASSERT_GE(one[1], 1);
    ASSERT_GE(one[3], 1);
    // Read as one model, the second adenine bonds to the first oxygen.
    const std::vector<int> merged = consoleCounts(runCaptured({(dir / "merged/merged.pdb").string()}, dir.path()).console);
    EXPECT_EQ(merged, (std::vector<int>{0, 2 * one[1], 0, 2 * one[3], 0, 1}));

    const RunOutputs pdb = runCaptured({(dir / "pdb/models.pdb").string()}, dir.path());
    const RunOutputs cif = runCaptured({(dir / "cif/models.cif").string()}, dir.path());
    for (const RunOutputs* r : {&pdb, &cif}) {
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->errors, "");
        EXPECT_EQ(consoleCounts(r->console), (std::vector<int>{0, one[1], 0, one[3], 0, 1}));
        EXPECT_EQ(reportSections(r->report), reportSections(first.report));
    }
    EXPECT_EQ(pdb.coordinates, cif.coordinates);
}

// A three-model ensemble made from a real complex, the protein moved a
// little in models 2 and 3: the ensemble's run reports, section by
// section, the records of its models run one by one, in model order, and
// its coordinate file holds theirs, protein of every model first.
// The models of 3CRO, the protein (and with `waters` the waters) moved a
// little in models 2 and 3.
std::vector<std::string> modelsOf3CRO(bool waters = false) {
    std::vector<std::string> atoms;
    for (const std::string& l : linesOf(slurp(fs::path(VARNELIX_COMPLEXES) / "3CRO.pdb")))
        if (l.rfind("ATOM", 0) == 0 || (waters && l.rfind("HETATM", 0) == 0 && l.substr(17, 3) == "HOH"))
            atoms.push_back(l.substr(0, 54));
    const long long shift[3][2] = {{0, 0}, {350, 200}, {-250, -150}};  // thousandths of an angstrom, x and y
    std::vector<std::string> models;
    for (int m = 0; m < 3; ++m) {
        std::string text;
        for (std::string l : atoms) {
            if (isAminoAcid(std::string_view(l).substr(17, 3)) || l.substr(17, 3) == "HOH") {
                for (int a = 0; a < 2; ++a)
                    bench::detail::writeMilli(&l[30 + 8 * a],
                                              bench::detail::readMilli(std::string_view(l).substr(30 + 8 * a, 8)) + shift[m][a]);
            }
            text += l + "\n";
        }
        models.push_back(text);
    }
    return models;
}

// The models a note names: runs as ranges, two apart, a long list cut.
TEST(Models, NotesNameModelsInRuns) {
    const struct {
        std::vector<int> models;
        const char* text;
    } cases[] = {
        {{4}, "model 4"},
        {{1, 2}, "models 1, 2"},
        {{1, 2, 3, 7, 8}, "models 1-3, 7, 8"},
        {{2, 4, 5, 6, 9, 10, 11, 12}, "models 2, 4-6, 9-12"},
        {{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}, "models 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 and 2 more"},
    };
    for (const auto& c : cases) EXPECT_EQ(modelsText(c.models), c.text);
}

TEST(Models, EnsembleGivesItsModelsRunOneByOne) {
    TempDir dir;
    std::string ensemble, merged;
    std::vector<fs::path> modelFiles;
    const std::vector<std::string> models = modelsOf3CRO();
    for (int m = 0; m < 3; ++m) {
        const std::string& text = models[static_cast<std::size_t>(m)];
        modelFiles.push_back(dir / ("model" + std::to_string(m + 1) + "/model.pdb"));
        writeFile(modelFiles.back(), text);
        ensemble += modelRecord(m + 1) + text + "ENDMDL\n";
        merged += text;
    }
    writeFile(dir / "ensemble/ensemble.pdb", ensemble);
    writeFile(dir / "merged/merged.pdb", merged);

    const RunOutputs all = runCaptured({(dir / "ensemble/ensemble.pdb").string()}, dir.path());
    ASSERT_EQ(all.status, 0);
    // Each model's flips survive the reading model by model; the note names
    // the models.
    const std::string note = "varnelix: note: " + (dir / "ensemble/ensemble.pdb").string();
    EXPECT_EQ(all.errors, note + ": flip candidates: GLN 29 L (models 1, 2)\n" + note +
                              ": 5 clashes (atoms too close to be bonded): 5 donor-acceptor under 2.5 A, 0 heavy-atom "
                              "under 2.2 A\n" +
                              note + ": bonds: 78 in the hydrogen network, of 83\n");
    std::vector<std::vector<std::string>> sections(5);
    std::vector<int> counts(5, 0);
    std::vector<std::string> protein;  // the ensemble's coordinate file, model by model
    std::vector<std::vector<std::string>> perModelSections;
    for (const fs::path& file : modelFiles) {
        const RunOutputs one = runCaptured({file.string()}, dir.path());
        ASSERT_EQ(one.status, 0);
        const auto s = reportSections(one.report);
        ASSERT_EQ(s.size(), 5u);
        for (int n = 0; n < 5; ++n) {
            sections[n].insert(sections[n].end(), s[n].begin(), s[n].end());
            counts[n] += consoleCounts(one.console)[n];
        }
        perModelSections.push_back(s[0]);
        // The coordinate file: each model's as a MODEL block, serials apart.
        protein.push_back("MODEL        " + std::to_string(perModelSections.size()));
        for (std::string l : linesOf(one.coordinates)) {
            l.replace(6, 5, "     ");
            protein.push_back(l);
        }
        protein.push_back("ENDMDL");
    }
    EXPECT_NE(perModelSections[0], perModelSections[1]) << "the models should give different records";
    EXPECT_EQ(reportSections(all.report), sections);
    std::vector<int> allCounts = consoleCounts(all.console);
    allCounts.resize(5);
    EXPECT_EQ(allCounts, counts);
    // The chains of the ensemble are those of one model, not of each model
    // over again.
    const RunOutputs first = runCaptured({modelFiles[0].string()}, dir.path());
    ASSERT_EQ(linesOf(first.console).back(), " No of chains present in the file           2");
    EXPECT_EQ(linesOf(all.console).back(), linesOf(first.console).back());
    std::vector<std::string> coordinates;
    for (std::string l : linesOf(all.coordinates)) {
        if (l.rfind("ATOM", 0) == 0 || l.rfind("HETATM", 0) == 0) l.replace(6, 5, "     ");
        coordinates.push_back(l);
    }
    EXPECT_EQ(coordinates, protein);

    // Read as one model, the copies pair with each other.
    std::vector<int> mergedCounts = consoleCounts(runCaptured({(dir / "merged/merged.pdb").string()}, dir.path()).console);
    mergedCounts.resize(5);
    int mergedTotal = 0, total = 0;
    for (int n = 0; n < 5; ++n) {
        mergedTotal += mergedCounts[n];
        total += counts[n];
    }
    EXPECT_GT(mergedTotal, total);
}

// Every output of `input`, by file name, read whole [0] and model by model
// as the coordinate file is written [1], each in a folder of `folder`.
std::array<std::map<std::string, std::string>, 2> outputsWholeAndStreamed(const fs::path& input, const fs::path& folder,
                                                                          const Settings& settings,
                                                                          InputFormat format = InputFormat::kPdb) {
    std::array<std::map<std::string, std::string>, 2> outputs;
    for (int streamed = 0; streamed < 2; ++streamed) {
        const fs::path into = folder / (streamed ? "streamed" : "whole");
        fs::create_directories(into);
        StructureJob job;
        job.input = input.string();
        job.names = outputNames(job.input, into.string());
        for (const OutputOptionRow& o : kOutputOptions)
            if (o.option != OutputOption::kHtml || htmlAvailable()) job.outputs.ask(o.option);
        job.stopsOnSignal = false;
        Pipeline p(settings);
        Analyser analyser;
        StructureOutputs files(job, settings);
        const Request request = requestFor(settings, job.outputs);
        const Result* r = &p.result;
        if (streamed) {
            const OpenedInput in = openInputFile(job.input);
            r = &analyser.analyse({in, job.input, [&job] { return openInputFile(job.input); }, &files.coordinates(), {}},
                                  request);
        } else {
            ReadOptions options = readOptionsOf(settings);
            options.allRecords = request.views.has(View::kProtonation);
            readStructure(openInputFile(job.input), p.result.structure, options);
            p.protonation = options.allRecords;
            p.analyse();
            p.placeHydrogens();
            p.numberCoordinates();
            p.writeCoordinateFile(files.coordinates());
            p.deriveViews();
            deriveRequestedViews(p.result, request.views);
            if (p.protonation) p.result.structure.records.pdbMisfit = protonatedPdbMisfit(p.result);
            p.result.format = format;
        }
        Writer console = Writer::create((into / "console").string());
        files.write(*r, {"someone", "here", "Mon Dec 14 07:00:00 2026"}, console);
        console.close();
        for (const auto& entry : fs::directory_iterator(into))
            outputs[static_cast<std::size_t>(streamed)][entry.path().filename().string()] = slurp(entry.path());
    }
    return outputs;
}

// Read model by model as the coordinate file is written, an ensemble gives
// every output that reading it whole gives, byte for byte: records,
// serials, tables, persistence, script and page.
TEST(Models, ReadModelByModelGivesWhatReadingItWholeGives) {
    TempDir dir;
    std::string pdb;
    const std::vector<std::string> models = modelsOf3CRO(true);
    for (int m = 0; m < 3; ++m) pdb += modelRecord(m + 1) + models[static_cast<std::size_t>(m)] + "ENDMDL\n";
    writeFile(dir / "ensemble.pdb", pdb);
    Settings pp, all, flips;
    pp.proteinProtein = true;
    all.allDonors = all.water = true;
    flips.applyFlips = true;  // the candidates' turned coordinates and records
    const std::pair<const char*, Settings> cases[] = {
        {"default", Settings{}}, {"pp", pp}, {"all-donors-water", all}, {"flips-apply", flips}};
    for (const auto& [name, settings] : cases) {
        auto outputs = outputsWholeAndStreamed(dir / "ensemble.pdb", dir / name, settings);
        ASSERT_EQ(outputs[0].size(), outputs[1].size()) << name;
        EXPECT_TRUE(outputs[0].count("ensemble_HB_persistence.tsv")) << name;
        EXPECT_NE(outputs[0]["ensemble_HB_flips.tsv"].find("\tflip\t"), std::string::npos) << name;
        for (const auto& [file, text] : outputs[0]) EXPECT_TRUE(outputs[1][file] == text) << name << ": " << file;
    }
    // In mmCIF the model number is on every row: the reading stops at the
    // first row of the next model, in the middle of the loop, and goes on
    // from that row.
    std::string cif =
        "data_ENSEMBLE\nloop_\n_atom_site.group_PDB\n_atom_site.auth_atom_id\n_atom_site.auth_comp_id\n"
        "_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
        "_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n";
    for (int m = 0; m < 3; ++m) {
        for (const std::string& line : linesOf(models[static_cast<std::size_t>(m)])) {
            if (line.rfind("ATOM  ", 0) != 0) continue;
            auto trimmed = [&line](std::size_t at, std::size_t n) {
                std::string f = line.substr(at, n);
                f.erase(0, f.find_first_not_of(' '));
                f.erase(f.find_last_not_of(' ') + 1);
                return f;
            };
            cif += cifAtom(m + 1, trimmed(12, 4).c_str(), trimmed(17, 3).c_str(), line[21], std::stoi(line.substr(22, 4)),
                           std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8)));
        }
    }
    writeFile(dir / "cif/ensemble.cif", cif);
    auto outputs = outputsWholeAndStreamed(dir / "cif/ensemble.cif", dir / "cif", Settings{}, InputFormat::kMmcif);
    EXPECT_TRUE(outputs[0].count("ensemble_HB_persistence.tsv"));
    EXPECT_NE(outputs[0]["ensemble_HB.pdb"].find("MODEL        3"), std::string::npos);
    for (const auto& [file, text] : outputs[0]) EXPECT_TRUE(outputs[1][file] == text) << "mmCIF: " << file;
}

// What each model adds beyond its records survives the reading model by
// model: the histidine states of an ensemble of 1ZME, whose HIS 41 of
// chains C and D bond (as HID), and the arc-cosine warnings of an ensemble
// of a fixture that gives one a model.
TEST(Models, ReadModelByModelKeepsWhatEachModelAdds) {
    TempDir dir;
    const struct {
        fs::path source;
        std::string file, expected;  // an output, and what it must hold read whole
    } cases[] = {
        {fs::path(VARNELIX_COMPLEXES) / "1ZME.pdb", "ensemble_HB_residues.tsv", "2\tprotein\tC\tHIS\t41\t"},
        {fs::path(VARNELIX_TEST_DATA) / "e2e/model-cos-warning/cos-warning.pdb", "console",
         std::string(kCosWarning) + "\n" + std::string(kCosWarning) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        const fs::path folder = dir / c.source.stem();
        writeFile(folder / "ensemble.pdb", test::ensembleOf(slurp(c.source), 2));
        auto outputs = outputsWholeAndStreamed(folder / "ensemble.pdb", folder, Settings{});
        EXPECT_NE(outputs[0][c.file].find(c.expected), std::string::npos) << outputs[0][c.file];
        for (const auto& [file, text] : outputs[0]) EXPECT_TRUE(outputs[1][file] == text) << file;
    }
}

// Read model by model, the tables are given one model's room, not the
// file's: a trajectory ten times as long keeps the same columns (room for
// the whole file would spread them over more 2 MiB pages as it grows).
TEST(Models, ATrajectoryKeepsTheRoomOfOneModel) {
    TempDir dir;
    std::string atoms;
    for (const std::string& line : linesOf(slurp(std::string(VARNELIX_TEST_DATA) + "/complexes/1Z9C.pdb")))
        if (line.rfind("ATOM  ", 0) == 0) atoms += line + "\n";
    std::size_t capacity[2][2] = {};  // per length, protein and nucleic acid
    int models[2] = {};
    const int lengths[2] = {3, 12};
    for (int k = 0; k < 2; ++k) {
        std::string pdb;
        for (int m = 1; m <= lengths[k]; ++m) pdb += modelRecord(m) + atoms + "ENDMDL\n";
        const fs::path file = dir / ("frames" + std::to_string(lengths[k]) + ".pdb");
        writeFile(file, pdb);
        Structure s;
        ReadOptions options;
        options.byModel = true;
        const OpenedInput in = openInputFile(file.string());
        StructureReader reader(in, s, options);
        while (reader.next()) {
            ++models[k];
            capacity[k][0] = std::max(capacity[k][0], s.protein.pos.capacity());
            capacity[k][1] = std::max(capacity[k][1], s.nucleic.pos.capacity());
        }
    }
    EXPECT_EQ(models[0], lengths[0]);
    EXPECT_EQ(models[1], lengths[1]);
    EXPECT_EQ(capacity[0][0], capacity[1][0]);
    EXPECT_EQ(capacity[0][1], capacity[1][1]);
    EXPECT_LE(capacity[1][0], kModelAtomsReserved);
    EXPECT_GE(capacity[1][0], 6000u);  // 1Z9C's protein atoms fit
}

// Each line of `text` with the record fields at `fields` (0-based columns of
// a chain, then of a four-column residue number and its insertion code)
// passed through `map`; lines `keep` says no to stay as they are.
template <class Keep, class Map>
std::string mapResidues(const std::string& text, std::initializer_list<std::pair<std::size_t, std::size_t>> fields,
                        Keep keep, Map map) {
    std::string out;
    for (std::string line : linesOf(text)) {
        if (keep(line)) {
            for (const auto& [chain, number] : fields) {
                const auto [n, code] = map(line[chain], std::stoi(line.substr(number, 4)), line[number + 4]);
                char field[6];
                std::snprintf(field, sizeof field, "%4d%c", n, code);
                line.replace(number, 5, field);
            }
        }
        out += line + "\n";
    }
    return out;
}

bool isAtomRecord(const std::string& l) { return l.rfind("ATOM  ", 0) == 0 || l.rfind("HETATM", 0) == 0; }

// A structure numbered with insertion codes, as tRNAs and antibodies are,
// gives the records of the same structure numbered without them: in every
// chain the three residues after its sixth number become that number with
// codes A, B, C, and those after them are numbered three lower. Backbone
// amides, reference atoms and the hydroxyls' phosphates then find the
// residues they found before; the outputs carry the codes.
TEST(OneResult, InsertionCodesGiveTheRecordsOfTheStructureNumberedWithout) {
    const TempDir dir;
    int codedRecords = 0;
    for (const fs::path& input : complexes()) {
        SCOPED_TRACE(input.filename().string());
        const std::string text = slurp(input);
        std::map<char, int> sixth;  // per chain, its sixth residue number
        std::map<char, std::set<int>> seen;
        for (const std::string& l : linesOf(text)) {
            if (!isAtomRecord(l) || l.size() < 27) continue;
            std::set<int>& numbers = seen[l[21]];
            if (numbers.size() < 6) numbers.insert(std::stoi(l.substr(22, 4)));
            if (numbers.size() == 6 && !sixth.count(l[21])) sixth[l[21]] = *numbers.rbegin();
        }
        auto coded = [&](char chain, int n, char code) -> std::pair<int, char> {
            const auto it = sixth.find(chain);
            if (it == sixth.end() || code != ' ' || n <= it->second) return {n, code};
            if (n <= it->second + 3) return {it->second, static_cast<char>('A' + (n - it->second - 1))};
            return {n - 3, ' '};
        };
        const std::string renumbered = mapResidues(text, {{21, 22}}, isAtomRecord, coded);
        ASSERT_NE(renumbered, text);
        writeFile(dir / "plain" / input.filename(), text);
        writeFile(dir / "coded" / input.filename(), renumbered);
        for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"--all-donors"}}) {
            std::vector<std::string> plainArgs = flags, codedArgs = flags;
            plainArgs.push_back((dir / "plain" / input.filename()).string());
            codedArgs.push_back((dir / "coded" / input.filename()).string());
            const RunOutputs plain = runCaptured(plainArgs, dir.path());
            const RunOutputs withCodes = runCaptured(codedArgs, dir.path());
            ASSERT_EQ(plain.status, 0);
            ASSERT_EQ(withCodes.status, 0);
            // The notes of flips and of donors given no hydrogen name residues
            // by their numbers, which the codes change.
            auto withoutFlips = [](const std::string& errors) {
                std::string text;
                for (const std::string& line : linesOf(errors))
                    if (line.find(": flip candidates: ") == std::string::npos &&
                        line.find(": no hydrogen placed on ") == std::string::npos)
                        text += line + "\n";
                return text;
            };
            EXPECT_EQ(withoutFlips(errorsOf(withCodes)), withoutFlips(errorsOf(plain)));
            EXPECT_EQ(withoutLines(withCodes.console, {1}), withoutLines(plain.console, {1}));
            // Record lines: donor chain and number at columns 26 and 28-32,
            // the acceptor's at 43 and 45-49.
            auto isRecord = [](const std::string& l) { return l.size() == 77 && l[4] == '.'; };
            EXPECT_EQ(withoutLines(withCodes.report, {1, 3}),
                      mapResidues(withoutLines(plain.report, {1, 3}), {{25, 27}, {42, 44}}, isRecord, coded));
            EXPECT_EQ(withCodes.coordinates, mapResidues(plain.coordinates, {{21, 22}}, isAtomRecord, coded));
            for (const std::string& l : linesOf(withCodes.report)) codedRecords += isRecord(l) && (l[31] != ' ' || l[48] != ' ');
        }
    }
    // Bonds of coded residues were found and written with their codes.
    EXPECT_GT(codedRecords, 0);
}

// Nucleotide names left-justified in columns 18-20 ("DA ", "A  "), as older
// files and some programs write them, are read as the names they stand for.
TEST(OneResult, LeftJustifiedNucleotideNamesGiveTheRecordsOfTheirRightJustifiedRewrite) {
    const TempDir dir;
    for (const fs::path& input : complexes()) {
        SCOPED_TRACE(input.filename().string());
        const std::string text = slurp(input);
        std::string left;
        long moved = 0;
        for (std::string l : linesOf(text)) {
            if (isAtomRecord(l) && l.size() >= 21 && l[17] == ' ' && l[20] == ' ' &&
                isNucleotide(l.substr(18, 3))) {
                // " DA " becomes "DA  ", "  A " becomes "A   ".
                std::string field = l[18] == ' ' ? l.substr(19, 1) : l.substr(18, 2);
                field.resize(4, ' ');
                l.replace(17, 4, field);
                ++moved;
            }
            left += l + "\n";
        }
        if (moved == 0) continue;
        writeFile(dir / "right" / input.filename(), text);
        writeFile(dir / "left" / input.filename(), left);
        const RunOutputs right = runCaptured({(dir / "right" / input.filename()).string()}, dir.path());
        const RunOutputs leftRun = runCaptured({(dir / "left" / input.filename()).string()}, dir.path());
        ASSERT_EQ(leftRun.status, 0);
        EXPECT_EQ(withoutLines(leftRun.console, {1}), withoutLines(right.console, {1}));
        EXPECT_EQ(withoutLines(leftRun.report, {1, 3}), withoutLines(right.report, {1, 3}));
        EXPECT_EQ(leftRun.coordinates, right.coordinates);
        EXPECT_NE(leftRun.errors.find("ATOM records have a nucleotide name left-justified in columns 18-20 (such as "
                                      "'DA ' for ' DA'); they were read as the nucleotides they name"),
                  std::string::npos)
            << leftRun.errors;
    }
}

// Nucleotides named as simulation packages name them (AMBER's DA5, DT3…,
// CHARMM's ADE, THY…) give the records of their standard names.
TEST(OneResult, SimulationNamedNucleotidesGiveTheRecordsOfTheirStandardNames) {
    const TempDir dir;
    const struct {
        const char* label;
        std::map<std::string, std::string> names;  // columns 18-20
    } renamings[] = {
        {"amber", {{" DA", "DA5"}, {" DT", "DT3"}, {" DG", "DGN"}, {" DC", "DC5"}}},
        {"charmm", {{" DA", "ADE"}, {" DT", "THY"}, {" DG", "GUA"}, {" DC", "CYT"}}},
    };
    for (const fs::path& input : complexes()) {
        if (input.filename() != "3CRO.pdb" && input.filename() != "1A74.pdb") continue;
        SCOPED_TRACE(input.filename().string());
        const std::string text = slurp(input);
        writeFile(dir / "standard" / input.filename(), text);
        const RunOutputs standard = runCaptured({(dir / "standard" / input.filename()).string()}, dir.path());
        for (const auto& r : renamings) {
            std::string renamed;
            for (std::string l : linesOf(text)) {
                if (l.rfind("ATOM  ", 0) == 0 && l.size() >= 20) {
                    const auto it = r.names.find(l.substr(17, 3));
                    if (it != r.names.end()) l.replace(17, 3, it->second);
                }
                renamed += l + "\n";
            }
            writeFile(dir / r.label / input.filename(), renamed);
            const RunOutputs run = runCaptured({(dir / r.label / input.filename()).string()}, dir.path());
            ASSERT_EQ(run.status, 0) << r.label;
            EXPECT_EQ(withoutLines(run.console, {1}), withoutLines(standard.console, {1})) << r.label;
            EXPECT_EQ(withoutLines(run.report, {1, 3}), withoutLines(standard.report, {1, 3})) << r.label;
            EXPECT_EQ(run.coordinates, standard.coordinates) << r.label;
            EXPECT_NE(run.errors.find("residues of simulation names read as standard ones"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace varnelix
