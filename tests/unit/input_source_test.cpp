// Byte sources: plain files, gzip streams and memory read back byte for
// byte, gzip failures named, the format told by content, and a bounded
// memory whatever a gzip stream inflates to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/byte_source.hpp"
#include "input/cif_reader.hpp"
#include "input_support.hpp"
#include "text/error.hpp"

namespace varnelix {
namespace {

using test::fileText;
using test::gzip;

const std::string kComplex = std::string(VARNELIX_TEST_DATA) + "/complexes/5UGO.cif";

std::string readAllOf(const OpenedInput& opened, std::size_t block) {
    EXPECT_NE(opened.source, nullptr);
    return opened.source ? test::readAll(*opened.source, block) : std::string();
}

// The message of the Error raised by f, or "" when none is.
template <typename F>
std::string errorOf(F f) {
    try {
        f();
    } catch (const Error& e) {
        return e.printed();
    }
    return "";
}

TEST(InputSource, PlainGzipAndMemoryReadBackTheSameBytes) {
    const std::string text = fileText(kComplex);
    const std::string packed = gzip(text);
    test::TempDir dir;
    test::writeFile(dir.path() / "plain.cif", text);
    test::writeFile(dir.path() / "packed.cif.gz", packed);
    // Read sizes below, at and above the block read ahead for sniffing.
    for (std::size_t block : {std::size_t{1}, std::size_t{4093}, kSniffBytes, 3 * kSniffBytes + 5}) {
        SCOPED_TRACE(block);
        OpenedInput plain = openInputFile((dir.path() / "plain.cif").string());
        EXPECT_FALSE(plain.compressed);
        EXPECT_EQ(readAllOf(plain, block), text);
        OpenedInput file = openInputFile((dir.path() / "packed.cif.gz").string());
        EXPECT_TRUE(file.compressed);
        EXPECT_EQ(file.format, InputFormat::kMmcif);
        EXPECT_EQ(readAllOf(file, block), text);
        OpenedInput memory = openInputMemory(packed.data(), packed.size(), "packed");
        EXPECT_TRUE(memory.compressed);
        EXPECT_EQ(readAllOf(memory, block), text);
    }
}

TEST(InputSource, ConcatenatedMembersAndZeroPaddingReadOn) {
    const std::string a = "data_first\n", b = std::string(100000, 'x') + "\n", c = "end\n";
    const std::string joined = gzip(a) + gzip(b, 1) + gzip(c) + std::string(512, '\0');
    OpenedInput in = openInputMemory(joined.data(), joined.size(), "joined.gz");
    EXPECT_EQ(readAllOf(in, 777), a + b + c);
}

TEST(InputSource, BrokenGzipStreamsRaiseErrorsNamingTheFile) {
    const std::string packed = gzip(fileText(kComplex));
    const std::size_t n = packed.size();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::string flipped = packed;
    flipped[n / 2] = static_cast<char>(flipped[n / 2] ^ 0x55);
    std::string badCheck = packed;
    badCheck[n - 6] = static_cast<char>(badCheck[n - 6] ^ 1);  // in the CRC-32
    const std::vector<Case> cases = {
        {"cut in the header", packed.substr(0, 5), "corrupt or truncated gzip stream"},
        {"cut in the data", packed.substr(0, n / 2), "corrupt or truncated gzip stream"},
        {"cut in the trailer", packed.substr(0, n - 3), "corrupt or truncated gzip stream"},
        {"a flipped data byte", flipped, "corrupt or truncated gzip stream"},
        {"a wrong check sum", badCheck, "corrupt or truncated gzip stream"},
        {"data after the stream", packed + "HEADER", "data after the end of the gzip stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = errorOf([&] {
            OpenedInput in = openInputMemory(c.bytes.data(), c.bytes.size(), "broken.cif.gz");
            test::readAll(*in.source);
        });
        EXPECT_EQ(message.rfind("varnelix: broken.cif.gz: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(InputSource, MissingFilesAndDirectoriesGiveNoSource) {
    test::TempDir dir;
    EXPECT_EQ(openInputFile((dir.path() / "absent.pdb").string()).source, nullptr);
    EXPECT_EQ(openInputFile(dir.path().string()).source, nullptr);
}

TEST(InputSource, FormatIsToldByContent) {
    static const char kBinaryCif[] = "\x83\xa7" "encoder\xa8" "molstar\xaa" "dataBlocks\x91";
    static const char kOtherMap[] = "\x82\xa1" "a\x01\xa1" "b\x02";
    const std::string binaryCif(kBinaryCif, sizeof kBinaryCif - 1);
    struct Case {
        const char* what;
        std::string text;
        InputFormat format;
    };
    const std::vector<Case> cases = {
        {"data_ first", "data_5UGO\n#\n", InputFormat::kMmcif},
        {"blank lines and comments first", "\n\r\n  # a comment\n#\n\t DATA_x\n", InputFormat::kMmcif},
        {"bare data_", "data_", InputFormat::kMmcif},
        {"PDB records", "HEADER    DNA BINDING PROTEIN\nATOM      1  N   MET A   1\n", InputFormat::kPdb},
        {"a comment without its line end", "# data_x", InputFormat::kPdb},
        {"another CIF word first", "loop_\n_a.b\n", InputFormat::kPdb},
        {"data_ cut short", "data", InputFormat::kPdb},
        {"empty", "", InputFormat::kPdb},
        {"BinaryCIF", binaryCif, InputFormat::kBinaryCif},
        {"a map without the keys", std::string(kOtherMap, sizeof kOtherMap - 1), InputFormat::kPdb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedInput plain = openInputMemory(c.text.data(), c.text.size(), "plain");
        EXPECT_EQ(plain.format, c.format);
        EXPECT_FALSE(plain.compressed);
        EXPECT_EQ(readAllOf(plain, 3), c.text);  // the sniffed bytes are handed out again
        const std::string packed = gzip(c.text);
        OpenedInput compressed = openInputMemory(packed.data(), packed.size(), "packed");
        EXPECT_EQ(compressed.format, c.format);
        EXPECT_TRUE(compressed.compressed);
        EXPECT_EQ(readAllOf(compressed, 3), c.text);
    }
}

// A visitor that counts rows and keeps nothing.
class RowCounter : public CifVisitor {
public:
    bool beginTable(std::string_view, const std::vector<std::string>&, CifTableKind) override { return true; }
    bool row(const CifValue*, long) override {
        ++rows;
        return true;
    }
    long rows = 0;
};

// 256 MiB of CIF rows from a 1 MiB gzip member repeated: read through, the
// process grows by far less than one member's worth of text.
TEST(InputSource, GzipBombReadsInBoundedMemory) {
    constexpr int kMembers = 256;
    const std::string rows = [] {
        std::string s;
        while (s.size() < (1u << 20)) s += "ATOM 1.250 -3.5 'O5''' ;x\n";
        return s;
    }();
    const std::string member = gzip(rows, 9);
    std::string bomb = gzip("data_bomb\nloop_\n_t.group _t.x _t.y _t.name _t.z\n");
    for (int i = 0; i < kMembers; ++i) bomb += member;

    const long before = test::peakMemoryBytes();
    OpenedInput in = openInputMemory(bomb.data(), bomb.size(), "bomb.cif.gz");
    ASSERT_EQ(in.format, InputFormat::kMmcif);
    RowCounter counter;
    readCif(*in.source, counter);
    const long grown = test::peakMemoryBytes() - before;
    EXPECT_EQ(counter.rows, kMembers * static_cast<long>(rows.size() / 26));
    EXPECT_LT(grown, 16L << 20) << "the reader grew by " << grown << " bytes";
}

// One line four times the row limit, with no end: the reader gives up at
// the limit, with an error, instead of taking memory for all of it. (The
// bound leaves room for the buffer's last doubling and for a sanitizer's
// quarantine of the smaller buffers before it.)
TEST(InputSource, EndlessLineStopsAtTheRowLimit) {
    const std::string chunk(1u << 20, 'a');
    const std::string member = gzip(chunk, 9);
    std::string bomb = gzip("data_x\n_a.b ");
    for (std::size_t i = 0; i < 4 * kMaxCifRowBytes / chunk.size(); ++i) bomb += member;
    const long before = test::peakMemoryBytes();
    const std::string message = errorOf([&] {
        OpenedInput in = openInputMemory(bomb.data(), bomb.size(), "long.cif.gz");
        RowCounter counter;
        readCif(*in.source, counter);
    });
    EXPECT_EQ(message, "varnelix: long.cif.gz, line 2: a line or row longer than 64 MiB");
    EXPECT_LT(test::peakMemoryBytes() - before, 3 * static_cast<long>(kMaxCifRowBytes));
}

}  // namespace
}  // namespace varnelix
