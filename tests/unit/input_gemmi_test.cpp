// Held equal to the gemmi library: every mmCIF file the tests have (the
// archive's 5UGO and gemmi's own mmCIF of each PDB complex, made here by its
// Python module) read by gemmi and by varnelix, every _atom_site row and
// every atom compared value by value; the same for a gzip copy and for a
// generated text that strains quoting, text fields and block boundaries.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input_gemmi_rows.hpp"
#include "input_support.hpp"

namespace varnelix {
namespace {

const test::fs::path kComplexes = test::fs::path(VARNELIX_TEST_DATA) / "complexes";

// The mmCIF text of a complex: the file itself, or gemmi's conversion.
std::string mmcifOf(const std::string& file, const test::TempDir& dir) {
    const test::fs::path source = kComplexes / file;
    if (source.extension() == ".cif") return test::fileText(source);
    const test::fs::path converted = dir.path() / (source.stem().string() + ".cif");
    const int status = test::runProgram({"/usr/bin/python3", VARNELIX_INPUT_TO_MMCIF, source.string(), converted.string()});
    if (status != 0) throw std::runtime_error("the conversion of " + file + " failed");
    return test::fileText(converted);
}

// Compares the two readings, naming the first row that differs.
void expectEqual(const std::optional<test::AtomSiteRead>& ours, const std::optional<test::AtomSiteRead>& theirs) {
    ASSERT_TRUE(theirs.has_value()) << "gemmi refused the text";
    ASSERT_TRUE(ours.has_value()) << "varnelix refused the text";
    EXPECT_EQ(ours->tags, theirs->tags);
    ASSERT_EQ(ours->rows.size(), theirs->rows.size());
    ASSERT_EQ(ours->atoms.size(), theirs->atoms.size());
    for (std::size_t i = 0; i < ours->rows.size(); ++i) {
        ASSERT_TRUE(ours->rows[i] == theirs->rows[i]) << "row " << i + 1 << " differs";
        ASSERT_EQ(ours->atoms[i], theirs->atoms[i]) << "atom " << i + 1 << " differs";
    }
}

class HeldEqualToGemmi : public testing::TestWithParam<const char*> {};

TEST_P(HeldEqualToGemmi, EveryAtomSiteRow) {
    test::TempDir dir;
    const std::string text = mmcifOf(GetParam(), dir);
    const auto theirs = test::gemmi_side::read(text.data(), text.size());
    expectEqual(test::varnelix_side::read(text.data(), text.size()), theirs);
    ASSERT_TRUE(theirs.has_value());
    EXPECT_GT(theirs->rows.size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Complexes, HeldEqualToGemmi,
                         testing::Values("5UGO.cif", "1A74.pdb", "1AZP.pdb", "1EA4.pdb", "1TRO.pdb", "1Z9C.pdb",
                                         "1ZME.pdb", "2IRF.pdb", "3CRO.pdb", "5UGO.pdb"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(HeldEqualToGemmiCompressed, GzipCopyReadsAsThePlainFile) {
    const std::string text = test::fileText(kComplexes / "5UGO.cif");
    const std::string packed = test::gzip(text);
    expectEqual(test::varnelix_side::read(packed.data(), packed.size()),
                test::gemmi_side::read(text.data(), text.size()));
}

// An _atom_site loop whose values take every form CIF allows, spread over
// lines at random, with a value longer than the reader's block.
std::string strainingText() {
    std::mt19937 random(20261213);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<const char*> tags = {"group_PDB", "id", "type_symbol", "label_atom_id", "label_comp_id",
                                           "label_asym_id", "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z",
                                           "auth_asym_id", "auth_seq_id", "details"};
    std::string text = "# generated\ndata_strain\n_entry.id STRAIN\nloop_\n";
    for (const char* tag : tags) text += std::string("_atom_site.") + tag + "\n";
    const std::vector<std::string> separators = {" ", "\t", "\n", "  # remark ' \"\n", "\r\n", " \n\n "};
    for (int row = 0; row < 3000; ++row) {
        for (std::size_t column = 0; column < tags.size(); ++column) {
            if (row == 1500 && column == 12) {
                text += std::string(70000, 'L');
            } else {
                switch (pick(13)) {
                    case 0: text += "?"; break;
                    case 1: text += "."; break;
                    case 2: text += "'O5''"; break;  // O5'
                    case 3: text += "'a'b c'"; break;
                    case 4: text += "\"say \"hi\"there 'x'\""; break;
                    case 5: text += "\n;line one\n  line; two 'q' \"d\" # not a comment\r\n;"; break;
                    case 6: text += " ;semi"; break;
                    case 7: text += "a#b"; break;
                    case 8: text += "\n;\n;"; break;
                    case 9: text += "'?'"; break;
                    case 10: text += "data"; break;
                    default:
                        text += 'v';
                        text += std::to_string(random() % 100000);
                        text += '.';
                        text += std::to_string(pick(1000));
                        break;
                }
            }
            text += separators[static_cast<std::size_t>(pick(static_cast<int>(separators.size())))];
        }
    }
    text += "\n_cell.length_a 1.0\nloop_ _other.a\n1 2 3\ndata_second\n_atom_site.id 9\n";
    return text;
}

TEST(HeldEqualToGemmiGenerated, StrainingTextInAnyChunks) {
    const std::string text = strainingText();
    const auto theirs = test::gemmi_side::read(text.data(), text.size());
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(theirs->rows.size(), 3000u);
    for (std::size_t chunk : {std::size_t{7}, std::size_t{4093}, text.size()}) {
        SCOPED_TRACE(chunk);
        expectEqual(test::varnelix_side::readWith([&] {
                        return std::make_unique<test::ChunkedSource>(text, chunk);
                    }),
                    theirs);
    }
}

}  // namespace
}  // namespace varnelix
