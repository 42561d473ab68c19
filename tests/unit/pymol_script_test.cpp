// The PyMOL script read as text, without PyMOL: the file it loads is the
// coordinate file beside it, and each distance object joins the atoms of its
// record, found by their rank in the coordinate file (in their model's block
// for an ensemble, a model a state), at the record's hydrogen-acceptor
// distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

// The fields are kept as trimmed text, the residue number too, so they compare directly with the
// strings of the record table; just the coordinates become numbers.
struct CoordinateAtom {
    std::string atom, residue, chain, number;
    double x, y, z;
};

// The atom records of a coordinate file, by model block (one block when it has none).
std::vector<std::vector<CoordinateAtom>> atomBlocks(const std::string& text) {
    // Starting with one block lets a file without ENDMDL land in it whole. Each ENDMDL opens
    // another, so two closed models leave a third, empty block that the loop before the return
    // drops.
    std::vector<std::vector<CoordinateAtom>> blocks(1);
    for (std::string line : test::linesOf(text)) {
        if (line.rfind("ENDMDL", 0) == 0) blocks.emplace_back();
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        // Padding to 80 columns keeps every fixed-column substr below inside the line; on a
        // shorter one substr would throw out_of_range.
        line.resize(80, ' ');
        // The offset counts from 0, so field(12, 4) is columns 13-16. An all-blank field becomes
        // empty: the first erase clears it and the second then starts at npos + 1, which is 0.
        auto field = [&line](std::size_t at, std::size_t n) {
            std::string f = line.substr(at, n);
            f.erase(0, f.find_first_not_of(' '));
            f.erase(f.find_last_not_of(' ') + 1);
            return f;
        };
        // An atom's index in its block is the rank the test looks up, so atoms must be appended in
        // file order with none skipped.
        blocks.back().push_back({field(12, 4), field(17, 3), field(21, 1), field(22, 4),
                                 std::atof(line.substr(30, 8).c_str()), std::atof(line.substr(38, 8).c_str()),
                                 std::atof(line.substr(46, 8).c_str())});
    }
    while (blocks.size() > 1 && blocks.back().empty()) blocks.pop_back();
    return blocks;
}

// Takes two digits a byte, so "5f4842" gives "_HB". An odd last digit is dropped, and stoi throws
// on a pair that does not start with a hex digit.
std::string hexDecoded(const std::string& hex) {
    std::string out;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    return out;
}

class PymolScript : public testing::TestWithParam<int> {};

TEST_P(PymolScript, DistancesJoinTheAtomsOfTheirRecords) {
    const int models = GetParam();
    test::TempDir dir;
    const std::string complex = std::string(VARNELIX_COMPLEXES) + "/3CRO.pdb";
    const std::string input = models > 1 ? (dir / "ensemble.pdb").string() : complex;
    if (models > 1) test::writeFile(input, test::ensembleOf(test::slurp(complex), models));
    // The outputs are looked up by the input's file name without its extension, so this must
    // follow the choice of input above.
    const std::string stem = models > 1 ? "ensemble" : "3CRO";
    const test::RunOutputs run =
        test::runCaptured({"--pymol", "--tsv", "--out-dir", dir.path().string(), input}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string script = test::slurp(dir / (stem + "_HB.pml"));
    const auto blocks = atomBlocks(test::slurp(dir / (stem + "_HB.pdb")));
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(models));

    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, std::regex("cmd\\.load\\([^\\n]*bytes\\.fromhex\\(\"([0-9a-f]*)\"\\)")));
    EXPECT_EQ(hexDecoded(m[1]), stem + "_HB.pdb");

    // Rows keep their file order within a section, because the number in a distance object's name
    // is a position in that list.
    std::map<std::string, std::vector<std::map<std::string, std::string>>> sections;
    for (auto& row : test::tsvRows(test::slurp(dir / (stem + "_HB.tsv")))) sections[row["section"]].push_back(row);
    // Groups: 1 section, 2 number in it, 3 and 4 the hydrogen's rank and state, 5 and 6 the
    // acceptor's, 8 the state of the object itself.
    const std::regex distance(
        "distance ([a-z_]+)_([0-9]+), varnelix and rank ([0-9]+)(?: and state ([0-9]+))?, varnelix and rank ([0-9]+)"
        "(?: and state ([0-9]+))?(, state=([0-9]+))?\\n");
    int seen = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), distance); it != std::sregex_iterator(); ++it) {
        const std::smatch& d = *it;
        SCOPED_TRACE(d.str());
        // A section the table lacks gives an empty list here, which the bounds check below turns
        // into a failure.
        const auto& rows = sections[d[1]];
        // Object numbers count from 1: a name ending in _3 stands for rows[2].
        const std::size_t k = std::stoul(d[2]) - 1;
        ASSERT_LT(k, rows.size());
        const auto& record = rows[k];
        // A selection without a state clause means state 1, the single-model form.
        const std::size_t state = d[4].matched ? std::stoul(d[4]) : 1;
        EXPECT_EQ(state, d[6].matched ? std::stoul(d[6]) : 1);
        EXPECT_EQ(std::to_string(state), record.at("model"));
        ASSERT_LE(state, blocks.size());
        const auto& block = blocks[state - 1];
        const std::size_t h = std::stoul(d[3]), a = std::stoul(d[5]);
        ASSERT_LT(h, block.size());
        ASSERT_LT(a, block.size());
        EXPECT_EQ(block[h].atom, record.at("hydrogen"));
        EXPECT_EQ(block[h].chain + "/" + block[h].residue + "/" + block[h].number,
                  record.at("donor_chain") + "/" + record.at("donor_residue") + "/" + record.at("donor_number"));
        EXPECT_EQ(block[a].chain + "/" + block[a].residue + "/" + block[a].number + "/" + block[a].atom,
                  record.at("acceptor_chain") + "/" + record.at("acceptor_residue") + "/" +
                      record.at("acceptor_number") + "/" + record.at("acceptor_atom"));
        const double dist = std::sqrt(std::pow(block[h].x - block[a].x, 2) + std::pow(block[h].y - block[a].y, 2) +
                                      std::pow(block[h].z - block[a].z, 2));
        // Three-decimal coordinates are each off by up to 0.0005, which can shift a distance by
        // about 0.0017, so equality would be too strict.
        EXPECT_NEAR(dist, std::atof(record.at("hydrogen_acceptor").c_str()), 0.003);
        ++seen;
    }
    // Without this, a script whose lines the pattern does not match would pass with nothing
    // compared.
    EXPECT_GT(seen, 0);
}

INSTANTIATE_TEST_SUITE_P(OneModelAndAnEnsemble, PymolScript, testing::Values(1, 2));

}  // namespace
}  // namespace varnelix
