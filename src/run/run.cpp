/*
 * Carries one command line from its arguments to an exit status. runChecked parses the arguments,
 * answers the requests that need no structure, hands a batch over to runBatch, and otherwise opens
 * the one input, runs it and reports the number of chains. It signals failure by throwing; run,
 * the entry point, turns whatever is thrown into one message on standard error and a status.
 */
#include "run/run.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <new>

#include "run/cli.hpp"
#include "run/batch.hpp"
#include "output/visual.hpp"
#include "library/signals.hpp"
#include "library/write.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

void printNote(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// What -PP took as its value when that is the name of a file: how -PP is
// written so that the file is read. Empty when it took none.
std::string proteinProteinTookAFile(const CommandLine& cmd) {
    // Only the first argument that is a regular file is reported. The error code overload keeps an
    // unreadable path from throwing; such a path just counts as no file. If -PP took "x.pdb", the
    // advice reads "-PP 1 x.pdb" or "x.pdb -PP".
    for (const std::string& taken : cmd.ignoredAfterProteinProtein) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(taken, ec)) continue;
        return "-PP took '" + taken + "' as its value, not as a structure file; write -PP 1 before the file name (-PP 1 " +
               taken + ") or -PP after it (" + taken + " -PP)";
    }
    return {};
}

int runChecked(int argc, const char* const* argv, const Engine& engine) {
    Writer console = Writer::standardOutput();
    const CommandLine cmd = parseCommandLine(argc, argv);
    switch (cmd.action) {
        case CommandLine::Action::kUsage: printUsage(console); break;
        case CommandLine::Action::kLongUsage: printLongUsage(console); break;
        case CommandLine::Action::kVersion: printVersion(console, cmd.verbose); break;
        case CommandLine::Action::kError:
            // Without usageAfter the error leaves by exception and run prints it; with it the
            // message is printed here, the usage follows on standard output, and cmd.status is
            // returned below.
            if (!cmd.usageAfter) throw Error(cmd.diagnostic, ErrorKind::kUsage);
            std::fprintf(stderr, "%s\n", withProgramName(cmd.diagnostic).c_str());
            printUsage(console);
            break;
        case CommandLine::Action::kRun: break;
    }
    if (cmd.action != CommandLine::Action::kRun) {
        console.close();
        return cmd.status;
    }
    // Refused before any input is read or output opened, so a run that cannot make its page leaves
    // nothing behind.
    if (cmd.outputs.has(OutputOption::kHtml) && !htmlAvailable()) {
        throw Error("--html: this varnelix was built without the HTML report; run scripts/install-deps and build it again",
                    ErrorKind::kUsage);
    }
    const std::string tookAFile = proteinProteinTookAFile(cmd);
    // With no file name and no batch the note is held back, because the same text then becomes
    // part of the "no structure file was named" error below.
    if (!tookAFile.empty() && (cmd.batch || !cmd.fileName.empty())) printNote(withProgramName("note: " + tookAFile));
    if (cmd.batch) return runBatch(cmd, engine);

    const Settings& set = cmd.settings;
    Line line;
    console.put(line.clear().x(1).lit("HB dist").f(5, 2, set.maxHydrogenAcceptor).lit(" HB angle").f(7, 2, set.minAngle)
                    .lit(" Heavy Atom Dist").f(5, 2, set.maxDonorAcceptor).lit(" Input File ").field(50, cmd.fileName));

    const HeaderIdentity who = currentIdentity();
    StructureJob job{cmd.fileName, outputNames(cmd.fileName, cmd.outDir), cmd.outputs, true};

    const OpenedInput input = cmd.fileName.empty() ? OpenedInput{} : openInputFile(cmd.fileName);
    if (!input.source) {
        console.put(line.clear().freeText("UNABLE TO OPEN THE DESIRED FILE"));
        console.close();
        if (cmd.fileName.empty())
            throw Error("no structure file was named" + (tookAFile.empty() ? "" : ": " + tookAFile), ErrorKind::kInput);
        throw Error("cannot open '" + cmd.fileName + "': " + input.whyNot, ErrorKind::kFile);
    }
    Analyser analyser(engine);
    // Made only once the input is open, so a mistyped file name does not leave an empty folder.
    if (!cmd.outDir.empty()) makeOutputFolder(cmd.outDir);
    int chainCount = 0;
    try {
        chainCount = runStructure(analyser, input, job, set, who, console, printNote).structure.chainCount;
    } catch (const Error&) {
        // This handler and the next must stand before the general one, which would turn running
        // out of memory into an input error.
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(cmd.fileName + ": " + e.what(), ErrorKind::kInput);
    }
    writeChainCount(console, chainCount);
    console.close();
    return kExitOk;
}

}  // namespace

int run(int argc, const char* const* argv, const Engine& engine) {
    // Declared outside the try block so that it is still alive in the handlers, where stopSignal()
    // is asked.
    const StopSignals signals;
    try {
        return runChecked(argc, argv, engine);
    } catch (const Error& e) {
        // Flushed first so that text already printed comes before the message when both streams go
        // to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.printed().c_str());
        // A write that failed because a signal came ends as the signal does.
        return stopSignal() != 0 ? stopStatus(stopSignal()) : e.status();
    } catch (const std::bad_alloc&) {
        // An allocation outside the structure's stages, which name the
        // file themselves.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", withProgramName("not enough memory").c_str());
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", withProgramName(e.what()).c_str());
        return kExitFailure;
    }
}

}  // namespace varnelix
