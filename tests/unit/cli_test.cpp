#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "run/cli.hpp"
#include "text/error.hpp"

namespace varnelix {
namespace {

using Action = CommandLine::Action;

CommandLine parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"varnelix"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct Case {
    std::initializer_list<const char*> args;
    Action action;
    int status;
    float maxHydrogenAcceptor, minAngle, maxDonorAcceptor;
    bool proteinProtein;
    const char* file;
};

TEST(CommandLine, ArgumentListsGiveSettingsNamesAndStatuses) {
    const Case cases[] = {
        {{}, Action::kUsage, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-h"}, Action::kUsage, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        {{"--help"}, Action::kUsage, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        {{"--version", "complex.pdb"}, Action::kVersion, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        {{"complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "complex.pdb"},
        {{"-hB", "2.5", "complex.pdb"}, Action::kRun, 0, 2.5f, 90.0f, 3.5f, false, "complex.pdb"},
        {{"complex.pdb", "-HB", "2.5"}, Action::kRun, 0, 2.5f, 90.0f, 3.5f, false, "complex.pdb"},
        {{"-Ha", "120", "-nH", "4.5E0", "x.pdb"}, Action::kRun, 0, 3.0f, 120.0f, 4.5f, false, "x.pdb"},
        {{"-HB", "4", "-HB", "2", "x.pdb"}, Action::kRun, 0, 2.0f, 90.0f, 3.5f, false, "x.pdb"},
        {{"-HB", ",4", "x.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "x.pdb"},
        // The argument after -PP is its value, never the file name.
        {{"-PP", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, true, ""},
        {{"complex.pdb", "-PP"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, true, "complex.pdb"},
        {{"-pP", "1", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, true, "complex.pdb"},
        {{"a.pdb", "b.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "b.pdb"},
        {{"-HB                      X", "2", "a.pdb"}, Action::kRun, 0, 2.0f, 90.0f, 3.5f, false, "a.pdb"},
        {{"-XY", "complex.pdb"}, Action::kUsage, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-HBX", "2", "complex.pdb"}, Action::kUsage, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-hb2", "complex.pdb"}, Action::kUsage, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-H B", "complex.pdb"}, Action::kUsage, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        // -1 is read as the value of -HB, then scanned as an unknown flag.
        {{"-HB", "-1", "complex.pdb"}, Action::kUsage, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-HB", "abc", "complex.pdb"}, Action::kError, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"complex.pdb", "-NH"}, Action::kError, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        // Only ten arguments count.
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "-XY"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "j"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const CommandLine cmd = parse(c.args);
        EXPECT_EQ(cmd.action, c.action) << label;
        EXPECT_EQ(cmd.status, c.status) << label;
        if (cmd.action != Action::kRun) continue;
        EXPECT_EQ(cmd.settings.maxHydrogenAcceptor, c.maxHydrogenAcceptor) << label;
        EXPECT_EQ(cmd.settings.minAngle, c.minAngle) << label;
        EXPECT_EQ(cmd.settings.maxDonorAcceptor, c.maxDonorAcceptor) << label;
        EXPECT_EQ(cmd.settings.proteinProtein, c.proteinProtein) << label;
        EXPECT_EQ(cmd.fileName, c.file) << label;
    }
}

TEST(CommandLine, DiagnosticsNameTheFlagAndTheText) {
    EXPECT_EQ(parse({"-HB", "abc", "x.pdb"}).diagnostic, "varnelix: -HB: 'abc' is not a number");
    EXPECT_EQ(parse({"x.pdb", "-nh"}).diagnostic, "varnelix: -nh needs a number after it");
}

TEST(OutputNames, StemIsCutAtTheFirstDotOfTheFileName) {
    const struct {
        const char* input;
        const char* report;
        const char* coordinates;
    } cases[] = {
        {"complex.pdb", "complex_HB.out", "complex_HB.pdb"},
        {"data/complex.pdb", "data/complex_HB.out", "data/complex_HB.pdb"},
        {"./complex.pdb", "./complex_HB.out", "./complex_HB.pdb"},
        {"run.1/complex.pdb", "run.1/complex_HB.out", "run.1/complex_HB.pdb"},
        {"complex", "complex_HB.out", "complex_HB.pdb"},
        {"a.b.c", "a_HB.out", "a_HB.pdb"},
        {"my file.pdb", "my file_HB.out", "my file_HB.pdb"},
    };
    for (const auto& c : cases) {
        const OutputNames n = outputNames(c.input);
        EXPECT_EQ(n.report, c.report) << c.input;
        EXPECT_EQ(n.coordinates, c.coordinates) << c.input;
    }
    const std::string longName = std::string(70, 'x') + ".pdb";
    EXPECT_EQ(outputNames(longName).report, std::string(70, 'x') + "_HB.out");
}

}  // namespace
}  // namespace varnelix
