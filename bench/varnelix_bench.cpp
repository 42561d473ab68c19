// Speed and memory of varnelix at capacity, against the literal algorithm and
// against a run that only reads and writes (-NH 0.001: no pair is that close).
//
//   varnelix_bench <varnelix binary> <directory of complexes> [runs]
//   varnelix_bench --capacity-input <complex.pdb> <output.pdb> [lines]
//   varnelix_bench --tables <varnelix binary> <directory of complexes> [runs]
//
// Whole runs are separate processes: the real binary for the grid search,
// this program re-executed with --literal for the literal algorithm (the run
// driver with the literal search and the list-scanning coordinate writer).
// Stage times are taken in-process through the library. Each figure is the
// median of its repetitions.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capacity_input.hpp"
#include "library/pipeline.hpp"
#include "library/write.hpp"
#include "input/read_structure.hpp"
#include "reference.hpp"
#include "text/error.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Works on its own copy, so the caller's list keeps its order. The list must not be empty, which
// Repeat ensures by allowing at least one run. An even count takes the mean of the two middle
// values: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A repetition budget: at least one run, at most `runs`, and no more once
// the runs so far have taken `budget` seconds.
struct Repeat {
    int runs;
    double budget;
    int done = 0;
    double spent = 0.0;
    // The budget is checked only between runs, so the last one may overshoot it. With 5 runs, 30 s
    // and 12 s a run, the third starts at 24 s, ends at 36 s and is the last. The first run is
    // unconditional, so the medians have a value.
    bool again() const { return done < 1 || (done < runs && spent < budget); }
    void add(double s) { ++done; spent += s; }
};

// The cost of one child, or, as returned by measureProcess, the median times and the largest peak
// of several.
struct Process {
    double wall = 0.0;
    double cpu = 0.0;  // user and system: less disturbed by other load than the wall time
    long peakKiB = 0;
};

// Runs argv in `dir` with standard output discarded; wall time and peak
// resident size from the kernel's accounting of the child.
Process runProcess(const std::vector<std::string>& argv, const std::string& dir) {
    // The pointers borrow the strings of argv, which outlive the call. execv takes non-const
    // pointers but does not write through them. The list is built before the fork, so the child
    // has little left to do but make system calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Read before the fork, so the wall time includes starting the process as well as its work and
    // exit.
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        // Only descriptor 1 goes to /dev/null, so error messages still appear. After the chdir a
        // relative program path would no longer resolve, which is why callers pass absolute ones.
        if (devnull < 0 || dup2(devnull, 1) < 0 || chdir(dir.c_str()) != 0) _exit(127);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, as their text would otherwise be printed twice.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this child alone, so an earlier and larger process cannot raise
    // its peak.
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
    Process p;
    p.wall = seconds(start);
    // Whole seconds and microseconds are added separately: 1 s 250,000 us of user time and 0 s
    // 500,000 us of system time make 1.75 s.
    p.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    p.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The number is the raw wait status and not the exit code: on Linux an exit code of 1
        // reads as 256.
        throw std::runtime_error(argv[0] + std::string(" failed with status ") + std::to_string(status));
    }
    return p;
}

// Repeats the run while `rep` allows. `rep` is a copy, so each measurement starts with a full
// budget, which is charged in wall time.
Process measureProcess(const std::vector<std::string>& argv, const std::string& dir, Repeat rep) {
    std::vector<double> walls, cpus;
    long peak = 0;
    while (rep.again()) {
        const Process p = runProcess(argv, dir);
        walls.push_back(p.wall);
        cpus.push_back(p.cpu);
        peak = std::max(peak, p.peakKiB);
        rep.add(p.wall);
    }
    // Times are medians, to set aside disturbed runs; memory is the largest peak seen in any run.
    return {median(walls), median(cpus), peak};
}

// The run's stages through the library, on storage allocated once.
struct Stages {
    // Seconds for each stage; `sweep` is the time of analyse().
    double read = 0, sweep = 0, report = 0, coordinates = 0;
    double total() const { return read + sweep + report + coordinates; }
};

// Keeps one Pipeline across repetitions. The engine passed in decides between the grid and the
// literal search, and both go through the same run().
struct StagedRun {
    StagedRun(const varnelix::Settings& set, const varnelix::Engine& engine) : pipeline(set, engine) {}
    varnelix::Pipeline pipeline;

    // The stages must run in this order, since each works on what the earlier ones left in
    // p.result. The two output files in `dir` have fixed names, so each repetition writes to the
    // same paths.
    Stages run(const std::string& input, const std::string& dir) {
        varnelix::Pipeline& p = pipeline;
        Stages t;
        Clock::time_point start = Clock::now();
        varnelix::readStructureFile(input, p.result.structure);
        t.read = seconds(start);

        start = Clock::now();
        p.analyse();
        t.sweep = seconds(start);

        start = Clock::now();
        {
            // The writers live in an inner scope and are closed there, so that finishing the files
            // counts towards the stage.
            varnelix::Writer report = varnelix::Writer::create(dir + "/stage_HB.out");
            // The console text is still produced, and its cost counted, but no terminal slows it
            // down.
            varnelix::Writer console = varnelix::Writer::create("/dev/null");
            varnelix::writeHeader(report, {input, "bench", "bench", "Thu Jan  1 00:00:00 1970"});
            varnelix::writeSections(report, console, p.result);
            report.close();
            console.close();
        }
        t.report = seconds(start);

        start = Clock::now();
        {
            varnelix::Writer out = varnelix::Writer::create(dir + "/stage_HB.pdb");
            // Numbering comes before the writing and counts as part of the coordinate stage.
            p.numberCoordinates();
            p.writeCoordinateFile(out);
            out.close();
        }
        t.coordinates = seconds(start);
        return t;
    }
};

// Each stage gets its own median, so total() of the result is a sum of medians and not the median
// of the totals. With reads of 1, 2, 3 and sweeps of 5, 1, 1 it gives 2 + 1 = 3, while the totals
// 6, 3, 4 have the median 4.
Stages measureStages(StagedRun& p, const std::string& input, const std::string& dir, Repeat rep) {
    std::vector<double> read, sweep, report, coords;
    while (rep.again()) {
        const Stages s = p.run(input, dir);
        read.push_back(s.read);
        sweep.push_back(s.sweep);
        report.push_back(s.report);
        coords.push_back(s.coordinates);
        rep.add(s.total());
    }
    return {median(read), median(sweep), median(report), median(coords)};
}

// Seconds in, milliseconds out, padded to 13 characters like mib(), to fit the %13s columns of the
// tables.
std::string ms(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.1f ms", s * 1000.0);
    return buf;
}

std::string ratio(double a, double b) {
    char buf[32];
    // 80 ms against 2 ms prints 40.0x. A zero divisor prints a dash of the same width, so the
    // column stays aligned.
    if (b > 0.0) std::snprintf(buf, sizeof buf, "%9.1fx", a / b);
    else std::snprintf(buf, sizeof buf, "%10s", "-");
    return buf;
}

std::string mib(long kib) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%9.1f MiB", kib / 1024.0);
    return buf;
}

struct Case {
    std::string title;
    std::string input;  // path, in its own directory
};

struct Figures {
    Process full, literal, quiet;
};

// Measures one input in three kinds of whole run and then stage by stage with both engines, prints
// the table and returns the whole-run figures. The input path must contain a slash: it is split
// there into the directory the children run in and the bare name they are given.
Figures benchCase(const Case& c, const std::string& binary, const std::string& self, bool pp, int runs) {
    const std::string dir = c.input.substr(0, c.input.rfind('/'));
    const std::string name = c.input.substr(c.input.rfind('/') + 1);
    std::vector<std::string> full{binary, name};
    if (pp) full.push_back("-PP");
    std::vector<std::string> literal{self, "--literal", name};
    if (pp) literal.push_back("-PP");
    // Copied after -PP was added, so this run differs from the full one only in its cut-off.
    std::vector<std::string> quiet = full;
    quiet.push_back("-NH");
    quiet.push_back("0.001");

    // The braces make a Repeat, so each of the measurements has 30 s of its own and a slow literal
    // run takes nothing from the others.
    const Process g = measureProcess(full, dir, {runs, 30.0});
    const Process l = measureProcess(literal, dir, {runs, 30.0});
    const Process z = measureProcess(quiet, dir, {runs, 30.0});

    varnelix::Settings set;
    // Mirrors -PP, so the stage times belong to the same kind of run as the whole-run times.
    set.proteinProtein = pp;
    // Kept until the end of the function because the atom and chain counts below are read from its
    // structure. The literal one is needed only for its times and goes at the end of its
    // statement.
    auto staged = std::make_unique<StagedRun>(set, varnelix::Engine{});
    const Stages sg = measureStages(*staged, c.input, dir, {runs, 30.0});
    const Stages sl = measureStages(*std::make_unique<StagedRun>(set, varnelix::literalEngine()), c.input, dir,
                                    {runs, 30.0});
    const varnelix::Structure& s = staged->pipeline.result.structure;

    std::printf("\n%s%s: %d protein atoms, %d nucleic-acid atoms, %d chains\n", c.title.c_str(),
                pp ? ", -PP" : "", s.protein.count, s.nucleic.count, s.chainCount);
    std::printf("  %-22s %13s %13s %10s\n", "", "grid", "literal", "lit/grid");
    std::printf("  %-22s %13s %13s %s\n", "whole run, wall", ms(g.wall).c_str(), ms(l.wall).c_str(),
                ratio(l.wall, g.wall).c_str());
    std::printf("  %-22s %13s %13s %s\n", "whole run, cpu", ms(g.cpu).c_str(), ms(l.cpu).c_str(),
                ratio(l.cpu, g.cpu).c_str());
    std::printf("  %-22s %13s %13s\n", "whole run, peak memory", mib(g.peakKiB).c_str(), mib(l.peakKiB).c_str());
    // Each row pairs a label with a pointer to a member of Stages, so one loop prints the same
    // stage from both sets of figures.
    const struct { const char* label; double Stages::*field; } rows[] = {
        {"stage read", &Stages::read},
        {"stage sweep", &Stages::sweep},
        {"stage report", &Stages::report},
        {"stage coordinate file", &Stages::coordinates},
    };
    for (const auto& r : rows) {
        std::printf("  %-22s %13s %13s %s\n", r.label, ms(sg.*r.field).c_str(), ms(sl.*r.field).c_str(),
                    ratio(sl.*r.field, sg.*r.field).c_str());
    }
    std::printf("  %-22s %13s %13s %s\n", "stages, sum", ms(sg.total()).c_str(), ms(sl.total()).c_str(),
                ratio(sl.total(), sg.total()).c_str());
    // The quiet run reads and writes but finds no pairs, so the ratio shows how much the search
    // and its results add: 1.20 means a fifth on top.
    std::printf("  %-22s %13s  (peak %s); full run / -NH 0.001 = %.2f\n", "-NH 0.001 run, wall", ms(z.wall).c_str(),
                mib(z.peakKiB).c_str(), z.wall > 0.0 ? g.wall / z.wall : 0.0);
    std::printf("  %-22s %13s  full run / -NH 0.001 = %.2f\n", "-NH 0.001 run, cpu", ms(z.cpu).c_str(),
                z.cpu > 0.0 ? g.cpu / z.cpu : 0.0);
    // Shows a finished case at once, even when the output goes to a file or a pipe.
    std::fflush(stdout);
    return {g, l, z};
}

// Compares one case with the three targets. A literal run of 20 s against 0.4 s is 50x and meets
// 40x; 0.4 s against a quiet run of 0.3 s is 1.33 and meets 1.5. Memory is the larger peak of the
// full and quiet runs, and the literal one is left out.
void targets(const char* label, const Figures& f) {
    const double speedup = f.literal.wall / f.full.wall, overQuiet = f.full.wall / f.quiet.wall;
    const double mem = std::max(f.full.peakKiB, f.quiet.peakKiB) / 1024.0;
    std::printf("  %-8s %5.1fx faster than literal (target 40x: %s), %4.2f of the -NH 0.001 run (target 1.5: %s), "
                "peak %.1f MiB (target < 32: %s)\n",
                label, speedup, speedup >= 40.0 ? "met" : "missed", overQuiet, overQuiet <= 1.5 ? "met" : "missed",
                mem, mem < 32.0 ? "met" : "missed");
}

// The tables (--tsv --json) against the default run on an input of a
// million atoms, whose tables and JSON are tens of megabytes: what writing
// them costs in time and in peak memory, side by side.
void tablesFigure(const std::string& binary, const std::string& input, int runs) {
    const std::string dir = input.substr(0, input.rfind('/'));
    const std::string name = input.substr(input.rfind('/') + 1);
    const Process plain = measureProcess({binary, name}, dir, {runs, 60.0});
    const Process tables = measureProcess({binary, name, "--tsv", "--json"}, dir, {runs, 60.0});
    // The cast matters because both peaks are integers: 130 over 100 would otherwise give 1 and
    // not 1.3.
    const double time = tables.wall / plain.wall, memory = static_cast<double>(tables.peakKiB) / plain.peakKiB;
    // The count is fixed text, so callers must pass an input made with 1,000,000 lines, as both
    // do.
    std::printf("\n1,000,000 atoms, the tables written (--tsv --json) against the default run:\n");
    std::printf("  %-22s %13s %13s %10s\n", "", "default", "--tsv --json", "ratio");
    std::printf("  %-22s %13s %13s %s\n", "whole run, wall", ms(plain.wall).c_str(), ms(tables.wall).c_str(),
                ratio(tables.wall, plain.wall).c_str());
    std::printf("  %-22s %13s %13s %s\n", "whole run, cpu", ms(plain.cpu).c_str(), ms(tables.cpu).c_str(),
                ratio(tables.cpu, plain.cpu).c_str());
    std::printf("  %-22s %13s %13s %9.2fx\n", "whole run, peak memory", mib(plain.peakKiB).c_str(),
                mib(tables.peakKiB).c_str(), memory);
    std::printf("  tables: %.2f of the default run's time (target 1.5: %s), %.2f of its peak memory (target 1.3: %s)\n",
                time, time <= 1.5 ? "met" : "missed", memory, memory <= 1.3 ? "met" : "missed");
    std::fflush(stdout);
}

std::string selfPath() {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) throw std::runtime_error("cannot find this program's path");
    return std::string(buf, static_cast<std::size_t>(n));
}

// A structure's run through the library with the literal references: its
// report and coordinate file beside it; "-PP" after the name as in a run.
int literalRun(int argc, char** argv) {
    // argc and argv start after --literal here, so argv[0] is the name of the structure.
    if (argc < 1) return 2;
    const std::string name = argv[0];
    varnelix::Settings settings;
    settings.proteinProtein = argc > 1 && std::string(argv[1]) == "-PP";
    try {
        const varnelix::OpenedInput input = varnelix::openInputFile(name);
        if (!input.source)
            throw varnelix::Error("cannot open '" + name + "': " + input.whyNot, varnelix::ErrorKind::kFile);
        varnelix::Analyser analyser(varnelix::literalEngine());
        // The name has no directory, since the parent changed into the input's directory before
        // starting this process. The output names are derived from it.
        const varnelix::StructureJob job{name, varnelix::outputNames(name), {}, false};
        varnelix::Writer console = varnelix::Writer::standardOutput();
        varnelix::runStructure(analyser, input, job, settings, varnelix::currentIdentity(), console,
                               [](const std::string&) {});
        console.close();
    } catch (const varnelix::Error& e) {
        std::fprintf(stderr, "varnelix_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

// varnelix_bench --capacity-input <complex.pdb> <output.pdb> [lines]
int capacityInputCommand(int argc, char** argv) {
    // Only the input, for profiling a run by hand.
    try {
        // argc and argv are those of main, not shifted as for literalRun, so the optional line
        // count is argv[4].
        const int lines = argc == 5 ? std::atoi(argv[4]) : varnelix::bench::kCapacityLines;
        varnelix::bench::writeCapacityInput(varnelix::bench::makeCapacityInput(argv[2], lines), argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelix_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

// varnelix_bench --tables <varnelix binary> <directory of complexes> [runs]
int tablesCommand(int argc, char** argv) {
    // The tables' figure alone, of any binary (a build to compare with).
    try {
        char binary[4096];
        // The children change directory before they start the binary, so its path is made absolute
        // here.
        if (!realpath(argv[2], binary)) throw std::runtime_error(std::string("no binary at ") + argv[2]);
        // A local array, because mkdtemp writes the final name over the X characters.
        char tmpl[] = "/tmp/varnelix_bench.XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary directory");
        const std::string input = std::string(tmpl) + "/million.pdb";
        const std::string source = std::string(argv[3]) + "/1Z9C.pdb";
        varnelix::bench::writeCapacityInput(varnelix::bench::makeCapacityInput(source, 1000000), input);
        // A count of zero or one that is not a number is raised to 1, so the printed number of
        // runs is real.
        tablesFigure(binary, input, argc == 5 ? std::max(1, std::atoi(argv[4])) : 5);
        std::error_code ignored;
        // The error_code form does not throw, so a failed clean-up cannot turn a finished
        // measurement into an error.
        std::filesystem::remove_all(tmpl, ignored);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelix_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before the argument counts, because "--literal name" has as many arguments as an
    // ordinary run and would be taken for one.
    if (argc >= 2 && std::string(argv[1]) == "--literal") {
        // The whole run with the literal algorithm, as its own process.
        return literalRun(argc - 2, argv + 2);
    }
    // This form and the next also come before the general check: with four arguments, the option
    // would pass as the path of a binary.
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--capacity-input") return capacityInputCommand(argc, argv);
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--tables") return tablesCommand(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr,
                     "usage: varnelix_bench <varnelix binary> <directory of complexes> [runs]\n"
                     "       varnelix_bench --capacity-input <complex.pdb> <output.pdb> [lines]\n"
                     "       varnelix_bench --tables <varnelix binary> <directory of complexes> [runs]\n");
        return 2;
    }
    try {
        char binary[4096];
        if (!realpath(argv[1], binary)) throw std::runtime_error(std::string("no binary at ") + argv[1]);
        const std::string data = argv[2];
        const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
        // The literal runs start this same program again, from another directory, so they need its
        // full path.
        const std::string self = selfPath();

        char tmpl[] = "/tmp/varnelix_bench.XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary directory");
        const std::string tmp = tmpl;
        const std::string source = data + "/1Z9C.pdb";

        const varnelix::bench::CapacityInput cap = varnelix::bench::makeCapacityInput(source);
        // Each input gets its own directory, because the stage files have the same names in every
        // case.
        mkdir((tmp + "/capacity").c_str(), 0700);
        mkdir((tmp + "/largest").c_str(), 0700);
        const Case capacity{"capacity input (" + std::to_string(cap.lines) + " lines, " +
                                std::to_string(cap.copies) + " copies of 1Z9C.pdb, last one partial)",
                            tmp + "/capacity/capacity.pdb"};
        varnelix::bench::writeCapacityInput(cap, capacity.input);
        const Case largest{"1Z9C.pdb, largest complex", tmp + "/largest/1Z9C.pdb"};
        {
            // The complex is copied so that the results written beside it land in the temporary
            // directory and not among the source data.
            std::FILE* in = std::fopen(source.c_str(), "rb");
            std::FILE* out = std::fopen(largest.input.c_str(), "wb");
            if (!in || !out) throw std::runtime_error("cannot copy " + source);
            char buf[1 << 16];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) std::fwrite(buf, 1, n, out);
            std::fclose(in);
            // fclose writes the last buffered bytes, so a full disk may show only here.
            if (std::fclose(out) != 0) throw std::runtime_error("cannot copy " + source);
        }

        std::printf("varnelix benchmark: median of up to %d runs per figure; binary %s\n", runs, binary);
        // The capacity figures are kept for the targets below; those of the largest complex are
        // only printed.
        const Figures plain = benchCase(capacity, binary, self, false, runs);
        const Figures pp = benchCase(capacity, binary, self, true, runs);
        for (bool withPp : {false, true}) benchCase(largest, binary, self, withPp, runs);
        std::printf("\nTargets at capacity (wall times):\n");
        targets("default", plain);
        targets("-PP", pp);

        // Comes last of the measurements, and its directory is removed as soon as the figures are
        // printed.
        mkdir((tmp + "/million").c_str(), 0700);
        const std::string million = tmp + "/million/million.pdb";
        varnelix::bench::writeCapacityInput(varnelix::bench::makeCapacityInput(source, 1000000), million);
        tablesFigure(binary, million, runs);
        std::error_code ignored;
        std::filesystem::remove_all(tmp + "/million", ignored);

        // The files are removed by name, and rmdir takes only empty directories. An output file
        // added to the runs has to be listed here too, or its directory stays behind.
        for (const char* f : {"/capacity/capacity.pdb", "/capacity/capacity_HB.out", "/capacity/capacity_HB.pdb",
                              "/capacity/stage_HB.out", "/capacity/stage_HB.pdb", "/largest/1Z9C.pdb",
                              "/largest/1Z9C_HB.out", "/largest/1Z9C_HB.pdb", "/largest/stage_HB.out",
                              "/largest/stage_HB.pdb"})
            std::remove((tmp + f).c_str());
        // The inner directories go first, as the outer one must be empty before it can be removed.
        rmdir((tmp + "/capacity").c_str());
        rmdir((tmp + "/largest").c_str());
        rmdir(tmp.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelix_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
