#include "run/run.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "run/cli.hpp"
#include "run/pipeline.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

std::string loginName() {
    char buf[256];
    if (getlogin_r(buf, sizeof buf) == 0) return buf;
    if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return {};
}

std::string hostName() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string dateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char buf[64];
    if (!localtime_r(&now, &local) || std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &local) == 0) {
        return {};
    }
    return buf;
}

// A directory opens for reading but holds no lines: refuse it like a
// missing file.
std::FILE* openInput(const std::string& name) {
    std::FILE* in = std::fopen(name.c_str(), "r");
    if (!in) return nullptr;
    struct stat st;
    if (fstat(fileno(in), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(in);
        return nullptr;
    }
    return in;
}

struct InputFile {
    std::FILE* file;
    ~InputFile() { if (file) std::fclose(file); }
};

void warn(const std::string& text) { std::fprintf(stderr, "varnelix: warning: %s\n", text.c_str()); }

int runChecked(int argc, const char* const* argv, const Engine& engine) {
    Writer console = Writer::standardOutput();
    const CommandLine cmd = parseCommandLine(argc, argv);
    if (cmd.action == CommandLine::Action::kUsage || cmd.action == CommandLine::Action::kVersion) {
        if (cmd.action == CommandLine::Action::kUsage) printUsage(console);
        else printVersion(console);
        console.close();
        return cmd.status;
    }
    if (cmd.action == CommandLine::Action::kError) throw Error(cmd.diagnostic, cmd.status);

    const Settings& set = cmd.settings;
    Line line;
    console.put(line.clear().x(1).lit("HB dist").f(5, 2, set.maxHydrogenAcceptor).lit(" HB angle").f(7, 2, set.minAngle)
                    .lit(" Heavy Atom Dist").f(5, 2, set.maxDonorAcceptor).lit(" Input File ").field(50, cmd.fileName));

    HeaderData header{cmd.fileName, loginName(), hostName(), dateText()};
    const OutputNames names = outputNames(cmd.fileName);

    InputFile input{cmd.fileName.empty() ? nullptr : openInput(cmd.fileName)};
    if (!input.file) {
        console.put(line.clear().freeText("UNABLE TO OPEN THE DESIRED FILE"));
        console.close();
        return kExitFailure;
    }
    auto pipeline = std::make_unique<Pipeline>(set, engine);
    Writer coordinates = Writer::create(names.coordinates);
    Writer report = Writer::create(names.report);

    writeHeader(report, header);
    const ReadResult read = pipeline->read(input.file, cmd.fileName);
    if (read.truncated) {
        warn(cmd.fileName + ": input cut after line " + std::to_string(kMaxInputLines) +
             "; later lines were not read");
    }

    pipeline->analyse();
    for (std::int64_t k = 0; k < pipeline->warnings.cosTheta; ++k) console.put(line.clear().lit(kCosWarning));
    for (const ResultList* l : std::as_const(pipeline->lists).all()) {
        if (l->dropped() > 0) {
            warn(std::string("the ") + l->label() + " list is full at " + std::to_string(kListCapacity) +
                 " records; " + std::to_string(l->dropped()) + " more were dropped");
        }
    }
    writeSections(report, console, pipeline->structure, pipeline->lists);
    pipeline->writeCoordinateFile(coordinates);
    // Output files that did not reach the disk stop the run before the chain
    // count, which closes a finished run.
    coordinates.close();
    report.close();
    writeChainCount(console, pipeline->structure.chainCount);
    console.close();
    return kExitOk;
}

}  // namespace

int run(int argc, const char* const* argv, const Engine& engine) {
    try {
        return runChecked(argc, argv, engine);
    } catch (const Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return e.status();
    }
}

}  // namespace varnelix
