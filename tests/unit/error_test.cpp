// The kind of each failure, which decides the exit status and the Python
// exception, and the program's name put before a message once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/byte_source.hpp"
#include "input/read_structure.hpp"
#include "structure/atoms.hpp"
#include "support.hpp"
#include "temp_dir.hpp"
#include "text/error.hpp"
#include "text/writer.hpp"

namespace varnelix {
namespace {

namespace fs = std::filesystem;

// Checks errors at three levels: an Error built by hand, errors thrown by the reading and writing
// calls, and whole command-line runs. Each test walks a table of cases in one loop, so a new
// failure is added as a row. The message itself stays bare while it travels as an exception; the
// program's name is joined to it only in the printed form, which the last test compares with the
// captured error text.
TEST(ErrorKind, UsageEndsWithTwoAndEveryOtherKindWithOne) {
    const struct {
        ErrorKind kind;
        int status;
    } cases[] = {{ErrorKind::kUsage, 2}, {ErrorKind::kInput, 1}, {ErrorKind::kFile, 1},
                 {ErrorKind::kResources, 1}, {ErrorKind::kStopped, 1}};
    for (const auto& c : cases) {
        const Error e("x.pdb: what went wrong", c.kind);
        EXPECT_EQ(e.status(), c.status) << static_cast<int>(c.kind);
        EXPECT_STREQ(e.what(), "x.pdb: what went wrong");
        EXPECT_EQ(e.printed(), "varnelix: x.pdb: what went wrong");
    }
}

// The structure is thrown away, since callers only want the exception that reading the text
// raises.
void readPdb(const std::string& text) {
    Structure s;
    readStructure(openInputMemory(text.data(), text.size(), "t.pdb"), s);
}

// What Python tells apart: a file that cannot be opened, read or written
// (FileError) and what cannot be read as a structure (InputError).
TEST(ErrorKind, EachFailureRaisesItsKind) {
    test::TempDir dir;
    const std::string folder = dir.path().string();
    const struct {
        const char* what;
        std::function<void()> fail;
        ErrorKind kind;
    } cases[] = {
        {"a coordinate that is no number",
         [] { readPdb("ATOM      1  N   ALA A   1      1x.104   6.134  -6.504\n"); }, ErrorKind::kInput},
        {"a corrupt gzip stream", [] { readPdb(std::string("\x1f\x8b\x08\x00garbage", 12)); }, ErrorKind::kInput},
        {"an mmCIF file without atoms",
         [] {
             // A data block with a cell length but no atom rows: well-formed mmCIF, so the failure
             // comes from the lack of atoms and not from the syntax.
             const std::string text = "data_x\n_cell.length_a 1\n";
             Structure s;
             OpenedInput in = openInputMemory(text.data(), text.size(), "t.cif");
             readStructure(in, s);
         },
         ErrorKind::kInput},
        {"an input that is not there",
         [&] {
             Structure s;
             readStructureFile(folder + "/missing.pdb", s);
         },
         ErrorKind::kFile},
        {"a folder where a file would be made", [&] { Writer::create(folder); }, ErrorKind::kFile},
        {"a full disk",
         [] {
             Writer w = Writer::create("/dev/full");
             // On Linux every write to /dev/full fails for lack of space. These 131072 bytes, and
             // the close after them, give the writer two chances to meet that failure, whether or
             // not it buffers.
             w.text(std::string(1 << 17, 'x'));
             w.close();
         },
         ErrorKind::kFile},
        {"a staged file onto a folder",
         [&] {
             StagedFiles files;
             files.open(folder);
         },
         ErrorKind::kFile},
    };
    for (const auto& c : cases) {
        try {
            c.fail();
            // Reached only when the call returned normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
            // Searching backwards from position 0 can match only at the very start, so a path that
            // holds the name further on does not fail the check.
            EXPECT_EQ(std::string(e.what()).rfind("varnelix", 0), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// The command line prints the program's name once, before the message of
// any kind, and ends with the kind's status.
TEST(ErrorKind, TheCommandLinePrintsTheNameOnceAndEndsWithTheKindsStatus) {
    test::TempDir dir;
    // The empty file serves twice: as a batch list that names nothing, and as an --out-dir that
    // cannot be made because a plain file is there.
    const fs::path empty = dir.path() / "none.txt", bad = dir.path() / "bad.pdb";
    test::writeFile(empty, "");
    test::writeFile(bad, "ATOM      1  N   ALA A   1      1x.104   6.134  -6.504\n");
    const std::string missing = (dir.path() / "missing.pdb").string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errors;
    } cases[] = {
        {{"--tsvx", "x.pdb"}, 2, "varnelix: unknown option '--tsvx'\n"},
        {{"--batch", "--from", empty.string()}, 2, "varnelix: the batch names no structure\n"},
        {{missing}, 1, "varnelix: cannot open '" + missing + "': No such file or directory\n"},
        {{bad.string()}, 1, "varnelix: " + bad.string() + ", line 1, columns 31-38: '  1x.104' is not a number\n"},
        {{"--out-dir", empty.string(), bad.string()}, 1,
         "varnelix: --out-dir: cannot make '" + empty.string() + "': Not a directory\n"},
    };
    for (const auto& c : cases) {
        const test::RunOutputs r = test::runCaptured(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.args.front();
        // Whole-text equality also catches a name printed twice or an extra line.
        EXPECT_EQ(r.errors, c.errors);
    }
}

}  // namespace
}  // namespace varnelix
