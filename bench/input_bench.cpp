// Speed and memory of reading mmCIF: varnelix's streaming reader (plain and
// gzip) against the gemmi library's document parse, on an mmCIF made by
// gemmi from a real complex repeated with new chain names; and, for scale,
// the PDB reader on the capacity input made from the same complex. Figures
// only, no verdict.
//
//   input_bench <complex.pdb> [copies (10)] [runs (5)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gemmi/cif.hpp>

#include "capacity_input.hpp"
#include "input/byte_source.hpp"
#include "input/cif_atom_site.hpp"
#include "input/read_structure.hpp"
#include "library/pipeline.hpp"
#include "text/error.hpp"

// Makes three files in a temporary directory (an mmCIF of repeated copies, its gzip form and a
// capacity PDB file), then times four reads of them and measures the peak memory of the three
// mmCIF reads. The mmCIF readers must first agree on the number of atoms, or the run stops before
// any figure is taken. Times come from this process, in rounds over all readers. Memory comes from
// forked children, because the peak resident size of a process never goes down and one reader
// would hide the next. The PDB reads share one Pipeline, so each round fills the same structure.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    // The stream buffers, so a failed write may show only at the flush. Checking it here stops the
    // run before a short file is measured.
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

std::string gzip(const std::string& text) {
    z_stream z{};
    // Window bits of 15 ask for zlib's largest window; the added 16 selects a gzip header and
    // trailer in place of the zlib wrapper.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // Asked for after deflateInit2, since the bound depends on the level and wrapper set there.
    // With this much room, one Z_FINISH call can complete the stream.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END alone says that all input was taken and the trailer written; Z_OK would mean
    // that output space ran out.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    // Cuts the buffer from the bound to the bytes written, or the file would end in a run of zero
    // bytes.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Takes the arguments by value because posix_spawn wants writable char pointers, which point into
// these strings until the child has ended. args[0] must be a path, as PATH is not searched, and
// the error message needs args[1] to exist.
void run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    // The tests run in this order for a reason: pid is set only when posix_spawn returns 0, and
    // status only when waitpid succeeds.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args[0] + " " + args[1]);
}

// Counts atoms and touches their coordinates, so nothing is optimised away.
class CountingSink : public varnelix::CifAtomSink {
public:
    bool onAtom(const varnelix::CifAtom& a) override {
        ++atoms;
        // Adds up the lengths of the text fields. No number is parsed here, so the time stays that
        // of the reader.
        bytes += a.x.size() + a.y.size() + a.z.size() + a.atomName.size();
        return true;
    }
    long atoms = 0;
    std::size_t bytes = 0;
};

long readWithVarnelix(const std::string& path) {
    // The same call serves the plain and the gzip file; nothing in this function tells them apart.
    varnelix::OpenedInput in = varnelix::openInputFile(path);
    if (!in.source) throw std::runtime_error("cannot open " + path);
    CountingSink sink;
    varnelix::readCifAtoms(*in.source, sink);
    return sink.atoms;
}

long readWithGemmi(const std::string& path) {
    gemmi::cif::Document doc = gemmi::cif::read_file(path);
    gemmi::cif::Table table = doc.blocks.at(0).find_mmcif_category("_atom_site.");
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < table.length(); ++r) bytes += table[static_cast<int>(r)][0].size();
    // Using the sum keeps the loop alive. A first column with any text makes the comparison 0, so
    // 5,000 rows return 5000.
    return static_cast<long>(table.length()) + static_cast<long>(bytes == 0);
}

long readPdb(const std::string& path, varnelix::Pipeline& pipeline) {
    varnelix::readStructureFile(path, pipeline.result.structure);
    return pipeline.result.structure.protein.count + pipeline.result.structure.nucleic.count;
}

// Times the readers in turn, `runs` rounds, so that a change in the load of
// the machine falls on all of them alike; the fastest run of each counts
// (the noise of a shared machine only adds).
std::vector<double> fastestSeconds(int runs, const std::vector<std::function<void()>>& readers) {
    // Starts far above any real time, so the first round replaces every entry.
    std::vector<double> best(readers.size(), 1e30);
    for (int i = 0; i < runs; ++i) {
        for (std::size_t r = 0; r < readers.size(); ++r) {
            const Clock::time_point start = Clock::now();
            readers[r]();
            best[r] = std::min(best[r], std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    return best;
}

// The peak resident memory of a child that does `work` once, in bytes.
long peakOfChild(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // No exception may leave this block, or the child would unwind into the parent's code and
        // go on as a second benchmark. _exit also skips the exit handlers and stdio buffers copied
        // from the parent.
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // A failed fork is tested first, since wait4 with -1 would wait for any child. The usage is
    // that of this one child, so earlier children do not affect it.
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measuring child failed");
    // Linux gives ru_maxrss in KiB.
    return usage.ru_maxrss * 1024L;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: input_bench <complex.pdb> [copies] [runs]\n");
        return 2;
    }
    const std::string complex = argv[1];
    const int copies = argc > 2 ? std::atoi(argv[2]) : 10;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    try {
        std::string pattern = (fs::temp_directory_path() / "varnelix-input-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the path is taken from the string only
        // after the call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        const fs::path dir = pattern;
        const std::string cif = (dir / "large.cif").string();
        const std::string packed = (dir / "large.cif.gz").string();
        const std::string pdb = (dir / "capacity.pdb").string();
        run({"/usr/bin/python3", VARNELIX_INPUT_TO_MMCIF, complex, cif, std::to_string(copies)});
        const std::string text = fileText(cif);
        writeFile(packed, gzip(text));
        const varnelix::bench::CapacityInput capacity = varnelix::bench::makeCapacityInput(complex);
        varnelix::bench::writeCapacityInput(capacity, pdb);

        const long atoms = readWithVarnelix(cif);
        // Time per atom can be compared only if the three reads deliver the same atoms.
        if (readWithGemmi(cif) != atoms || readWithVarnelix(packed) != atoms)
            throw std::runtime_error("the readers disagree on the number of atoms");
        auto* pipeline = new varnelix::Pipeline(varnelix::Settings{});
        // The capacity file has its own number of atoms, which the PDB row divides by.
        const long pdbAtoms = readPdb(pdb, *pipeline);

        // The order of this list fixes the indices of `best` used below.
        const std::vector<double> best = fastestSeconds(runs, {
            [&] { readWithVarnelix(cif); },
            [&] { readWithVarnelix(packed); },
            [&] { readWithGemmi(cif); },
            [&] { readPdb(pdb, *pipeline); },
        });
        const double ours = best[0], oursPacked = best[1], theirs = best[2], pdbRead = best[3];

        // A forked child starts with the parent's memory, such as `text` and the pipeline. The
        // peak of a child that does nothing measures that share, and subtracting it leaves what a
        // reader adds.
        const long baseline = peakOfChild([] {});
        const long oursPeak = peakOfChild([&] { readWithVarnelix(cif); }) - baseline;
        const long oursPackedPeak = peakOfChild([&] { readWithVarnelix(packed); }) - baseline;
        const long theirsPeak = peakOfChild([&] { readWithGemmi(cif); }) - baseline;

        std::printf("mmCIF made from %s, %d copies: %ld atoms, %.1f MB (%.1f MB gzip); fastest of %d runs\n\n",
                    fs::path(complex).filename().c_str(), copies, atoms, text.size() / 1e6,
                    fs::file_size(packed) / 1e6, runs);
        std::printf("%-34s %9s %10s %9s %14s %10s\n", "reader", "time", "ns/atom", "MB/s", "peak memory", "bytes/atom");
        // MB/s uses the size of the uncompressed text in every row, the gzip one included. For
        // example, 0.5 s for 1,000,000 atoms and 100 MB gives 500 ns/atom and 200 MB/s.
        auto line = [&](const char* what, double seconds, long n, long peak) {
            std::printf("%-34s %7.1f ms %10.1f %9.0f %10.1f MiB %10.1f\n", what, seconds * 1e3, seconds * 1e9 / n,
                        text.size() / seconds / 1e6, peak / 1048576.0, static_cast<double>(peak) / n);
        };
        line("varnelix mmCIF (plain)", ours, atoms, oursPeak);
        line("varnelix mmCIF (gzip)", oursPacked, atoms, oursPackedPeak);
        line("gemmi cif::read_file + _atom_site", theirs, atoms, theirsPeak);
        std::printf("%-34s %7.1f ms %10.1f\n", "varnelix PDB reader (capacity)", pdbRead * 1e3, pdbRead * 1e9 / pdbAtoms);
        std::printf("\npeak memory: above a child that reads nothing. gemmi takes %.1f times the time of the\n"
                    "streaming reader (plain); the PDB reader ran on the %ld-atom capacity input of the complex.\n",
                    theirs / ours, pdbAtoms);
        fs::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "input_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
