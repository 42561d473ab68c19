// Whole runs on inputs too large to keep in the repository, on a named pipe,
// on a folder that refuses writes and out of memory. Inputs are made in a
// temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run/run.hpp"
#include "support.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

using test::linesOf;
using test::slurp;

namespace fs = std::filesystem;

// One ATOM record; residue names as they stand in columns 18-20.
std::string atom(const char* name, const char* residue, char chain, int res, float x, float y, float z) {
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s %c%4d    %8.3f%8.3f%8.3f\n", 1, name, residue, chain,
                  res, x, y, z);
    return line;
}

class WholeRun : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // The program on `input`, its standard output and error caught (standard
    // output written to `standardOutput` instead, when given).
    void run(const fs::path& input, std::vector<std::string> flags = {}, const char* standardOutput = nullptr) {
        flags.push_back(input.string());
        const test::RunOutputs r = test::runWithOutputsCaught(flags, dir_, {}, standardOutput);
        status_ = r.status;
        stdout_ = r.console;
        stderr_ = r.errors;
        const std::string stem = (input.parent_path() / input.stem()).string();
        report_ = stem + "_HB.out";
        coordinates_ = stem + "_HB.pdb";
    }

    // The five counts the console printed, then the chain count.
    std::vector<int> consoleCounts() const {
        std::vector<int> counts;
        for (const std::string& l : linesOf(stdout_))
            if (l.rfind(" No of", 0) == 0) counts.push_back(std::stoi(l.substr(l.find_last_of(' ') + 1)));
        return counts;
    }

    test::TempDir temp_;
    const fs::path& dir_ = temp_.path();
    int status_ = -1;
    std::string stdout_, stderr_;
    fs::path report_, coordinates_;
};

// Counts that cannot reach standard output fail the run before its files
// are put in place: those of an earlier run stay, and no temporary file.
TEST_F(WholeRun, StandardOutputThatCannotBeWrittenLeavesTheEarlierOutputs) {
    const fs::path input = dir_ / "asparagine.pdb";
    fs::copy_file(fs::path(VARNELIX_TEST_DATA) / "e2e" / "model-asparagine" / "asparagine.pdb", input);
    write("asparagine_HB.out", "an earlier report\n");
    write("asparagine_HB.pdb", "an earlier coordinate file\n");
    run(input, {"--tsv"}, "/dev/full");
    EXPECT_EQ(status_, 1);
    // After the notes of the analysis (the asparagine's bond at the clash
    // distance is none of the network's).
    const std::string error = "varnelix: cannot write 'standard output': No space left on device\n";
    ASSERT_GE(stderr_.size(), error.size());
    EXPECT_EQ(stderr_.substr(stderr_.size() - error.size()), error);
    for (const std::string& line : linesOf(stderr_.substr(0, stderr_.size() - error.size())))
        EXPECT_EQ(line.rfind("varnelix: note: ", 0), 0u) << line;
    EXPECT_EQ(slurp(dir_ / "asparagine_HB.out"), "an earlier report\n");
    EXPECT_EQ(slurp(dir_ / "asparagine_HB.pdb"), "an earlier coordinate file\n");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{".stderr", "asparagine.pdb", "asparagine_HB.out",
                                                "asparagine_HB.pdb"}));
}

TEST_F(WholeRun, LineAfterTheOldLimitIsRead) {
    std::string text;
    for (int k = 1; k < 100000; ++k) text += "REMARK   1 a line that only fills the file\n";
    text += atom("N", "GLY", 'A', 1, 1.0f, 2.0f, 3.0f);
    text += atom("CA", "GLY", 'A', 1, 2.0f, 2.0f, 3.0f);  // line 100001
    const fs::path input = write("long.pdb", text);
    run(input);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(stderr_, "varnelix: note: " + input.string() + ": no nucleic-acid atom was read; there are no bonds to find\n");
    EXPECT_EQ(slurp(coordinates_), "ATOM      1  N   GLY A   1       1.000   2.000   3.000\n"
                                   "ATOM      2  CA  GLY A   1       2.000   2.000   3.000\n");
    EXPECT_EQ(consoleCounts(), (std::vector<int>{0, 0, 0, 0, 0, 1}));
}

TEST_F(WholeRun, HundredThousandProteinAtomsWithoutNucleicAcid) {
    std::string text;
    const char* names[4] = {"N", "CA", "C", "O"};
    for (int k = 0; k < 100000; ++k) {
        const int r = k / 4;
        // Each residue's CA off the line of its N, C and O: atoms on one line
        // place no hydrogen.
        text += atom(names[k % 4], "GLY", r < 12500 ? 'A' : 'B', r % 10000, 1.5f * (r % 50) + 0.5f * (k % 4 == 1),
                     1.5f * (r / 50 % 50), 1.0f * (k % 4) + 5.0f * (r / 2500));
    }
    const fs::path input = write("protein.pdb", text);
    run(input, {"-PP", "1"});
    EXPECT_EQ(status_, 0);
    // The last layer of chain A lies 2 A under the first of chain B: its O
    // under their N, a clash a column.
    EXPECT_EQ(stderr_, "varnelix: note: " + input.string() + ": no nucleic-acid atom was read\n" +
                           "varnelix: note: " + input.string() +
                           ": 2500 clashes (atoms too close to be bonded): 2500 donor-acceptor under 2.5 A, 0 "
                           "heavy-atom under 2.2 A\n" + "varnelix: note: " + input.string() +
                           ": bonds: 11955 in the hydrogen network, of 16708\n");
    const std::vector<std::string> lines = linesOf(slurp(coordinates_));
    std::size_t atoms = 0;
    for (const std::string& l : lines) atoms += l.rfind("ATOM", 0) == 0;
    EXPECT_EQ(atoms, 100000u);
    // Serial numbers past the five digits of their field go on in
    // hybrid-36: 100000 is A0000.
    ASSERT_GT(lines.size(), 100001u);
    EXPECT_EQ(lines[99998].substr(6, 6), "99999 ");
    EXPECT_EQ(lines[99999].substr(6, 6), "A0000 ");
    EXPECT_EQ(lines[100000].substr(6, 6), "A0001 ");
    const std::vector<int> counts = consoleCounts();
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts[1] + counts[3], 0) << "no nucleic acid, no nucleic-acid records";
    EXPECT_GT(counts[0], 0) << "the chains touch: protein-protein records";
    EXPECT_EQ(counts[5], 2);
}

// A protein atom and 100000 nucleic-acid atoms make 100001 lines, past the
// 100000 a fixed capacity once held: read whole in either order.
TEST_F(WholeRun, HundredThousandNucleicAcidAtomsAndOneProteinAtom) {
    std::string nucleic;
    const char* names[3] = {"C5", "C6", "N6"};
    for (int k = 0; k < 100000; ++k) {
        const int r = k / 3;
        // C6 off the line of C5 and N6, which would place no hydrogen.
        nucleic += atom(names[k % 3], " DA", 'B', r % 10000, 2.0f * (r % 40) + 0.5f * (k % 3 == 1),
                        2.0f * (r / 40 % 40), 0.5f * (k % 3) + 3.0f * (r / 1600));
    }
    const std::string protein = atom("OD1", "ASP", 'A', 1, 20.0f, 20.0f, 6.0f);

    // The aspartate lies inside the grid of bases, closer to some atoms than a bond allows.
    const auto clashes = [this](const char* name) {
        return "varnelix: note: " + (dir_ / name).string() +
               ": 15 clashes (atoms too close to be bonded): 6 donor-acceptor under 2.5 A, 9 heavy-atom under 2.2 A\n" +
               "varnelix: note: " + (dir_ / name).string() + ": bonds: 11 in the hydrogen network, of 15\n";
    };
    run(write("first.pdb", protein + nucleic));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(stderr_, clashes("first.pdb"));
    const std::string firstCoordinates = slurp(coordinates_);
    const std::vector<int> firstCounts = consoleCounts();
    std::vector<std::string> lines = linesOf(firstCoordinates);
    size_t atoms = 0;
    for (const std::string& l : lines) atoms += l.rfind("ATOM", 0) == 0;
    EXPECT_EQ(atoms, 100001u);
    EXPECT_EQ(lines.front().substr(12, 8), " OD1 ASP");

    run(write("last.pdb", nucleic + protein));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(stderr_, clashes("last.pdb"));
    EXPECT_TRUE(slurp(coordinates_) == firstCoordinates) << "the tables do not depend on the order of the file";
    EXPECT_EQ(consoleCounts(), firstCounts);
}

// 6000 copies of one adenine amino group at a glutamine oxygen: each copy
// bonds, and every record is kept, past the 5000 a list once held.
TEST_F(WholeRun, ListsKeepEveryRecord) {
    const std::string oxygen = atom("OE1", "GLN", 'R', 28, -29.074f, -10.007f, 63.938f);
    auto adenine = [](int r) {
        return atom("C5", " DA", 'A', r, -32.564f, -9.834f, 66.855f) +
               atom("C6", " DA", 'A', r, -32.016f, -8.538f, 66.824f) +
               atom("N6", " DA", 'A', r, -30.929f, -8.209f, 66.126f);
    };
    run(write("one.pdb", oxygen + adenine(1)));
    ASSERT_EQ(status_, 0);
    const std::vector<int> one = consoleCounts();
    ASSERT_EQ(one.size(), 6u);
    ASSERT_GE(one[1], 1);
    ASSERT_GE(one[3], 1);

    std::string text = oxygen;
    for (int r = 1; r <= 6000; ++r) text += adenine(r);
    run(write("many.pdb", text));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(stderr_, "");
    EXPECT_EQ(consoleCounts(), (std::vector<int>{0, 6000 * one[1], 0, 6000 * one[3], 0, 1}));

    int recordLines = 0;
    for (const std::string& l : linesOf(slurp(report_))) recordLines += l.size() == 77;
    EXPECT_EQ(recordLines, 6000 * (one[1] + one[3]));
    int hydrogens = 0;
    for (const std::string& l : linesOf(slurp(coordinates_))) hydrogens += l.rfind("HETATM", 0) == 0;
    EXPECT_EQ(hydrogens, 6000 * one[3]);
}

TEST_F(WholeRun, NamedPipeReadsLikeAFile) {
    const std::string text = atom("OE1", "GLN", 'R', 28, -29.074f, -10.007f, 63.938f) +
                             atom("C5", " DA", 'A', 5, -32.564f, -9.834f, 66.855f) +
                             atom("C6", " DA", 'A', 5, -32.016f, -8.538f, 66.824f) +
                             atom("N6", " DA", 'A', 5, -30.929f, -8.209f, 66.126f);
    const fs::path file = write("file.pdb", text);
    run(file);
    ASSERT_EQ(status_, 0);
    const std::string fromFile = stdout_;
    const std::string coordinatesFromFile = slurp(coordinates_);

    const fs::path pipe = dir_ / "pipe.pdb";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The writer waits for a reader: the run.
    bool delivered = false;
    std::thread writer([&] {
        const int fd = open(pipe.c_str(), O_WRONLY);
        if (fd < 0) return;
        delivered = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
    });
    run(pipe);
    // A run that never opened the pipe left the writer waiting: this reader
    // lets it go, so the test fails on the outputs instead of hanging.
    const int release = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0) close(release);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(stderr_, "");
    EXPECT_EQ(stdout_.substr(stdout_.find('\n')), fromFile.substr(fromFile.find('\n')));
    EXPECT_EQ(slurp(coordinates_), coordinatesFromFile);
}

// Permission bits do not stop root; CI runs as root and covers the refused
// output with a file name that is taken by a folder.
TEST_F(WholeRun, FolderWithoutWritePermission) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes regardless of permission bits";
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const fs::path input = write("locked/complex.pdb", atom("N", "GLY", 'A', 1, 0.0f, 0.0f, 0.0f));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    run(input);
    EXPECT_EQ(status_, 1);
    EXPECT_EQ(stderr_, "varnelix: cannot create '" + coordinates_.string() + "': Permission denied\n");
    EXPECT_FALSE(fs::exists(report_));
}

// An allocation that fails anywhere in a run, here while the coordinate
// file is written, ends it with the diagnostic and status 1.
TEST_F(WholeRun, AllocationFailureIsADiagnostic) {
    const fs::path input = write("complex.pdb", atom("OE1", "GLN", 'R', 28, -29.074f, -10.007f, 63.938f) +
                                                    atom("N6", " DA", 'A', 5, -30.929f, -8.209f, 66.126f));
    Engine engine;
    engine.writeCoordinates = [](Writer&, const Structure&, const ResultLists&, const CoordinateSerials&) {
        throw std::bad_alloc();
    };
    const test::RunOutputs r = test::runCaptured({input.string()}, dir_, engine);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "varnelix: " + input.string() + ": not enough memory for the structure (2 atoms read)\n");
}

// The built program under an address-space limit far below what a
// structure of three million atoms needs (a small gzip file of many
// members): the diagnostic and status 1, never a crash; a small structure
// runs under the same limit. AddressSanitizer reserves more address space
// than any such limit allows.
TEST_F(WholeRun, StructureBeyondTheMemoryLimitEndsWithADiagnostic) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    std::string block;
    for (int k = 0; k < 30000; ++k) block += atom("N", "GLY", 'A', k % 1000, 0.01f * (k % 1000), 1.0f, 2.0f);
    const fs::path member = dir_ / "member.gz";
    test::writeGzip(member, block, 9);
    const std::string compressed = slurp(member);
    std::string stream;
    for (int k = 0; k < 100; ++k) stream += compressed;
    const fs::path large = write("large.pdb.gz", stream);
    const fs::path small = write("small.pdb.gz", compressed);

    struct Limited {
        int status;
        std::string errors;
    };
    auto runLimited = [&](const fs::path& input) -> Limited {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        const pid_t child = fork();
        if (child == 0) {
            const rlimit limit{64L << 20, 64L << 20};
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (setrlimit(RLIMIT_AS, &limit) != 0 || o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(120);
            execl(VARNELIX_PROGRAM, "varnelix", input.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return {-1, "fork or wait failed"};
        if (!WIFEXITED(status)) return {-1, "ended by signal " + std::to_string(WTERMSIG(status))};
        return {WEXITSTATUS(status), slurp(err)};
    };

    const Limited fits = runLimited(small);
    EXPECT_EQ(fits.status, 0) << fits.errors;
    EXPECT_EQ(fits.errors, "varnelix: note: " + small.string() + ": no nucleic-acid atom was read; there are no bonds to find\n");

    const Limited beyond = runLimited(large);
    EXPECT_EQ(beyond.status, 1) << beyond.errors;
    EXPECT_EQ(beyond.errors.rfind("varnelix: " + large.string() + ": not enough memory for the structure (", 0), 0u)
        << beyond.errors;
    EXPECT_EQ(linesOf(beyond.errors).size(), 1u) << beyond.errors;
}

}  // namespace
}  // namespace varnelix
