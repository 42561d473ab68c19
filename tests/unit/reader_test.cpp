#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "structure/atoms.hpp"
#include "text/error.hpp"

namespace varnelix {
namespace {

struct Read {
    std::unique_ptr<Structure> s = std::make_unique<Structure>();
    ReadResult result;
};

Read readText(const std::string& text) {
    Read r;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (text.empty()) f = std::fopen("/dev/null", "r");
    EXPECT_NE(f, nullptr);
    try {
        r.result = readPdb(f, "test.pdb", *r.s);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return r;
}

const std::string kAla = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504";

std::string with(std::string line, std::size_t column, const std::string& text) {
    line.replace(column - 1, text.size(), text);
    return line;
}

TEST(PdbReader, ReadsAProteinAtomByItsColumns) {
    Read r = readText(kAla + "\n");
    const AtomTable& p = r.s->protein;
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(r.s->nucleic.count, 0);
    EXPECT_EQ(p.atom[0], Name3("N  "));
    EXPECT_EQ(p.resName[0], Name3("ALA"));
    EXPECT_EQ(p.chain[0], 'A');
    EXPECT_EQ(p.res[0], 1);
    EXPECT_EQ(p.pos[0].x, 11.104f);
    EXPECT_EQ(p.pos[0].y, 6.134f);
    EXPECT_EQ(p.pos[0].z, -6.504f);
    EXPECT_EQ(r.s->chainCount, 1);
}

TEST(PdbReader, IgnoresWhatIsNotAnAcceptedAtomRecord) {
    const std::string ignored[] = {
        "HETATM    1  N   ALA A   1      11.104   6.134  -6.504",
        with(kAla, 18, "ala"),
        with(kAla, 27, "A"),        // insertion code
        with(kAla, 18, "UNK"),
        "ATOM      1  N    DU B   1      11.104   6.134  -6.504",
        "ATOM      1  N   ADE B   1      11.104   6.134  -6.504",
    };
    for (const std::string& line : ignored) {
        Read r = readText(line + "\n");
        EXPECT_EQ(r.s->protein.count + r.s->nucleic.count, 0) << line;
    }
}

TEST(PdbReader, NucleotideNamesAreTakenFromColumns19To21) {
    Read r = readText(
        "ATOM      1  N7   DG B1234      1.000   2.000   3.000\n"
        "ATOM      2  N7    G C   5      1.000   2.000   3.000\n"
        "ATOM      3 C1'   DC B   6      1.000   2.000   3.000\n");
    const AtomTable& n = r.s->nucleic;
    ASSERT_EQ(n.count, 3);
    EXPECT_EQ(n.resName[0], Name3("DG "));
    EXPECT_EQ(n.chain[0], 'B');
    EXPECT_EQ(n.res[0], 1234);
    EXPECT_EQ(n.resName[1], Name3(" G "));
    EXPECT_EQ(n.atom[2], Name3("1' "));  // a name from column 13 loses its first character
    EXPECT_EQ(r.s->chainCount, 0);           // nucleic-acid atoms do not count chains
}

TEST(PdbReader, CountsChangesOfChainAlongTheProteinAtoms) {
    auto chains = [](const std::string& ids) {
        std::string text;
        for (char c : ids) text += with(kAla, 22, std::string(1, c)) + "\n";
        return readText(text).s->chainCount;
    };
    EXPECT_EQ(chains("AABB"), 2);
    EXPECT_EQ(chains("ABA"), 3);
    EXPECT_EQ(chains("  "), 0);
}

TEST(PdbReader, KeepsAlternateLocationsAsSeparateAtoms) {
    Read r = readText(with(kAla, 17, "A") + "\n" + with(kAla, 17, "B") + "\n");
    EXPECT_EQ(r.s->protein.count, 2);
}

TEST(PdbReader, ShortLinesCrLfEndsAndLongLines) {
    Read r = readText("ATOM      1  N   ALA A   7      11.104\r\n" + kAla + std::string(10000, 'x') + "\r\n" +
                      kAla + "\r\n");
    const AtomTable& p = r.s->protein;
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.res[0], 7);
    EXPECT_EQ(p.pos[0].x, 11.104f);
    EXPECT_EQ(p.pos[0].y, 0.0f);  // missing fields read as blank
    EXPECT_EQ(p.pos[1].z, -6.504f);
    EXPECT_EQ(p.pos[2].z, -6.504f);
}

TEST(PdbReader, LinesSplitAcrossReadBlocksReadAsWhole) {
    // The reader takes its input in blocks of 64 KiB: put a short CRLF line,
    // a full line and an overlong one across the first block end at every
    // split point, the CR and the LF included.
    const std::string shortLine = "ATOM      1  N   ALA A   7      11.104\r\n";
    const std::string fullLine = with(kAla, 1, "ATOM  ") + std::string(80 - kAla.size(), ' ') + "\r\n";
    const std::string longLine = with(kAla, 23, "   9") + std::string(100, 'y') + "\r\n";
    for (const std::string* probe : {&shortLine, &fullLine, &longLine}) {
        for (std::size_t split = 0; split <= probe->size(); ++split) {
            std::string text;
            const std::size_t block = 65536;
            while (text.size() + 82 < block - split) text += "REMARK" + std::string(74, '.') + "\n";
            text += std::string(block - split - text.size() - 1, 'r') + "\n";
            ASSERT_EQ(text.size() + split, block);
            text += *probe + kAla;  // the last line without an LF
            Read r = readText(text);
            const AtomTable& p = r.s->protein;
            ASSERT_EQ(p.count, 2) << "split " << split;
            EXPECT_EQ(p.res[0], probe == &shortLine ? 7 : probe == &longLine ? 9 : 1) << "split " << split;
            EXPECT_EQ(p.pos[0].x, 11.104f) << "split " << split;
            EXPECT_EQ(p.pos[0].y, probe == &shortLine ? 0.0f : 6.134f) << "split " << split;
            EXPECT_EQ(p.pos[1].z, -6.504f) << "split " << split;
        }
    }
}

TEST(PdbReader, BadNumberNamesTheLineAndTheColumns) {
    try {
        readText("HEADER\n" + with(kAla, 39, "   6.a34") + "\n");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "varnelix: test.pdb, line 2, columns 39-46: '   6.a34' is not a number");
        EXPECT_EQ(e.status(), kExitFailure);
    }
    // The same field in an ignored line is never looked at.
    EXPECT_EQ(readText("HETATM" + with(kAla, 39, "   6.a34").substr(6) + "\n").s->protein.count, 0);
}

TEST(PdbReader, StopsAfterTheLineLimitAndSaysSo) {
    std::string text;
    text.reserve(82L * (kMaxInputLines + 1));
    for (int k = 0; k < kMaxInputLines; ++k) text += "REMARK\n";
    Read exact = readText(text);
    EXPECT_FALSE(exact.result.truncated);
    text += kAla + "\n";
    Read cut = readText(text);
    EXPECT_TRUE(cut.result.truncated);
    EXPECT_EQ(cut.s->protein.count, 0);
}

TEST(ZeroedStorage, TablesComeZeroedAgainAfterAFullRun) {
    for (int round = 0; round < 3; ++round) {
        auto s = std::make_unique<Structure>();
        for (int i : {0, 1, 4095, 4096, kMaxAtoms / 2, kMaxAtoms - 1}) {
            EXPECT_EQ(s->protein.res[i], 0) << "round " << round << ", atom " << i;
            EXPECT_EQ(s->nucleic.pos[i].z, 0.0f) << "round " << round << ", atom " << i;
            EXPECT_EQ(s->nucleic.chain[i], '\0') << "round " << round << ", atom " << i;
        }
        for (int i = 0; i < kMaxAtoms; ++i) {
            s->protein.res[i] = i + 1;
            s->nucleic.pos[i] = {1.0f, 2.0f, 3.0f};
            s->nucleic.chain[i] = 'Z';
        }
    }
}

TEST(ZeroedStorage, BlocksBeyondTheRegionStillComeZeroedAndApart) {
    // Far more than the shared region holds, all alive at once.
    std::vector<ZeroedArray<char>> blocks;
    const std::size_t size = std::size_t{3} << 20;
    for (int k = 0; k < 120; ++k) {
        blocks.push_back(zeroedArray<char>(size));
        char* b = blocks.back().get();
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b[0], 0);
        ASSERT_EQ(b[size - 1], 0);
        b[0] = b[size - 1] = static_cast<char>(k + 1);
    }
    for (int k = 0; k < 120; ++k) {
        EXPECT_EQ(blocks[k][0], static_cast<char>(k + 1));
        EXPECT_EQ(blocks[k][size - 1], static_cast<char>(k + 1));
    }
}

TEST(PdbReader, EmptyInput) {
    Read r = readText("");
    EXPECT_EQ(r.s->protein.count, 0);
    EXPECT_EQ(r.s->nucleic.count, 0);
    EXPECT_FALSE(r.result.truncated);
}

}  // namespace
}  // namespace varnelix
