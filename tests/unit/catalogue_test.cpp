// The catalogue of outputs decides what a run writes: the files of a single
// run and of a batch, by the options, the settings and the input.
#include <gtest/gtest.h>

#include <set>

#include "output/catalogue.hpp"
#include "support.hpp"
#include "temp_dir.hpp"

namespace {

using namespace varnelix;
using namespace varnelix::test;

// Gives bare names without the folder, and the set makes a comparison independent of the order in
// which the directory is read. Subfolders are listed by name but not entered. A folder that does
// not exist makes directory_iterator throw, so callers check the run's status first.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Builds the ensemble from the 3CRO structure with a count of 2. The file's stem, ensemble, is
// what the expected output names begin with, so renaming the file means changing those too.
fs::path ensembleInput(const fs::path& folder) {
    const fs::path path = folder / "ensemble.pdb";
    writeFile(path, ensembleOf(slurp(fs::path(VARNELIX_COMPLEXES) / "3CRO.pdb"), 2));
    return path;
}

// Checked at run time: a sanitizer build does not fold the address of a
// table definition defined in another file into a constant.
TEST(OutputCatalogue, EachOutputIsATableOrAFileOfItsOwnWriter) {
    for (const OutputRow& row : kOutputCatalogue) {
        SCOPED_TRACE(std::string(row.key));
        // Only the report and the coordinate file are written by the run itself.
        const bool special = row.option == OutputOption::kAlways;
        // The equality works both ways: a kAlways row must have neither table nor writer, and
        // another row must have at least one. With the next check, which forbids both at once,
        // such a row has exactly one.
        EXPECT_EQ(special, row.table == nullptr && row.writer == nullptr);
        EXPECT_FALSE(row.table != nullptr && row.writer != nullptr);
        // The JSON key, the Python name and the batch file belong to tables, so a row without a
        // table must leave all three empty.
        if (row.table == nullptr) {
            EXPECT_TRUE(row.jsonKey.empty() && row.pythonName.empty() && row.batchFile.empty());
        }
    }
}

TEST(OutputCatalogue, ASingleRunWritesTheFilesItsOptionsSettingsAndInputHave) {
    // Each case lists the complete set of files. With compat 1.1 the flips, pairs and clashes
    // tables drop out while --water adds its own, and the persistence table appears for the
    // ensemble but not for the single structure.
    const struct {
        std::vector<std::string> flags;
        bool ensemble;
        std::set<std::string> files;
    } cases[] = {
        {{}, false, {"3CRO_HB.out", "3CRO_HB.pdb"}},
        {{"--tsv"},
         false,
         {"3CRO_HB.out", "3CRO_HB.pdb", "3CRO_HB.tsv", "3CRO_HB_bonds.tsv", "3CRO_HB_residues.tsv",
          "3CRO_HB_flips.tsv", "3CRO_HB_pairs.tsv", "3CRO_HB_clashes.tsv"}},
        {{"--tsv", "--compat", "1.1", "--water"},
         false,
         {"3CRO_HB.out", "3CRO_HB.pdb", "3CRO_HB.tsv", "3CRO_HB_bonds.tsv", "3CRO_HB_residues.tsv",
          "3CRO_HB_water.tsv"}},
        {{"--tsv", "--json"},
         true,
         {"ensemble_HB.out", "ensemble_HB.pdb", "ensemble_HB.tsv", "ensemble_HB_bonds.tsv",
          "ensemble_HB_residues.tsv", "ensemble_HB_flips.tsv", "ensemble_HB_pairs.tsv",
          "ensemble_HB_persistence.tsv", "ensemble_HB_clashes.tsv", "ensemble_HB.json"}},
        {{"--json", "--pymol", "--svg"}, false, {"3CRO_HB.out", "3CRO_HB.pdb", "3CRO_HB.json", "3CRO_HB.pml", "3CRO_HB.svg"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The output goes to a subfolder, so the ensemble input written to the temporary folder is
        // not counted among the run's files.
        const fs::path out = dir.path() / "out";
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"--out-dir", out.string()});
        args.push_back(c.ensemble ? ensembleInput(dir.path()).string()
                                  : (fs::path(VARNELIX_COMPLEXES) / "3CRO.pdb").string());
        const RunOutputs r = runCaptured(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.errors;
        // Whole sets are compared, so a file too many fails the case just as a missing one does.
        EXPECT_EQ(filesIn(out), c.files) << testing::PrintToString(c.flags);
    }
}

// Each combined table holds the rows of its file of every structure, behind
// the structure's name, under the header of that file.
TEST(OutputCatalogue, ABatchCombinesEveryTableThatHasABatchFile) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    const fs::path ensemble = ensembleInput(dir.path());
    const std::string single = (fs::path(VARNELIX_COMPLEXES) / "3CRO.pdb").string();
    const RunOutputs r = runCaptured({"--batch", "--tsv", "--water", "--jobs", "2", "--out-dir", out.string(), single,
                                      ensemble.string()},
                                     dir.path());
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::set<std::string> made = filesIn(out);
    // One input is an ensemble, which has a persistence table in a single run with --tsv, yet no
    // combined file of it may appear.
    EXPECT_EQ(made.count("varnelix-persistence.tsv"), 0u);
    const std::pair<std::string, std::string> tables[] = {{"varnelix-records.tsv", "_HB.tsv"},
                                                          {"varnelix-bonds.tsv", "_HB_bonds.tsv"},
                                                          {"varnelix-residues.tsv", "_HB_residues.tsv"},
                                                          {"varnelix-water.tsv", "_HB_water.tsv"},
                                                          {"varnelix-flips.tsv", "_HB_flips.tsv"},
                                                          {"varnelix-pairs.tsv", "_HB_pairs.tsv"}};
    for (const auto& [file, suffix] : tables) {
        ASSERT_EQ(made.count(file), 1u) << file;
        std::string expected;
        // The inputs are taken in command-line order, and the combined rows must follow that order
        // even though the run has two jobs.
        for (const auto& [input, stem] : {std::pair{single, std::string("3CRO")}, std::pair{ensemble.string(), std::string("ensemble")}}) {
            const std::vector<std::string> lines = linesOf(slurp(out / (stem + suffix)));
            ASSERT_FALSE(lines.empty()) << stem << suffix;
            if (expected.empty()) expected = "structure\t" + lines[0] + "\n";
            for (std::size_t l = 1; l < lines.size(); ++l) expected += tsvEscape(input) + "\t" + lines[l] + "\n";
        }
        EXPECT_EQ(slurp(out / file), expected) << file;
    }
}

}  // namespace
