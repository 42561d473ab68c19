/*
 * Checks how argument lists become a CommandLine, how settings are judged, and how output names
 * are derived from an input name, all without running an analysis. Most tests walk a table of
 * cases: the arguments go through parse to parseCommandLine, and the action, status, settings,
 * names or diagnostic that come back are compared with the row. Diagnostics are compared as whole
 * texts, so a change of wording in the parser or in the settings check has to be made here as
 * well. The settings check is also called directly, because its messages must suit Python callers
 * as well as the command line.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "library/analyse.hpp"
#include "run/cli.hpp"
#include "run/options.hpp"
#include "text/error.hpp"
#include "varnelix_version.hpp"

namespace varnelix {
namespace {

using Action = CommandLine::Action;

// Puts a program name at index 0, as main receives it, so the given arguments start at index 1. No
// null pointer follows the last argument, so the parser has to stop by the count it is given.
CommandLine parse(const std::vector<const char*>& args) {
    std::vector<const char*> argv{"varnelix"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One row of the table below. The three limits, proteinProtein and the file are compared only when
// the action is kRun; in the other rows they merely fill the fields.
struct Case {
    std::vector<const char*> args;
    Action action;
    int status;
    float maxHydrogenAcceptor, minAngle, maxDonorAcceptor;
    bool proteinProtein;
    const char* file;
};

TEST(CommandLine, ArgumentListsGiveSettingsNamesAndStatuses) {
    // Each row states all the settings, with 3.0, 90.0 and 3.5 where nothing changes them, so a
    // flag that altered the wrong limit would show. For example, -Ha 120 -nH 4.5E0 must set the
    // angle to 120 and the donor-acceptor distance to 4.5 while the hydrogen-acceptor distance
    // stays 3.0. Of two -HB flags the later holds, and a flag followed by blanks and more text is
    // still read as that flag.
    const Case cases[] = {
        {{}, Action::kUsage, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-h"}, Action::kLongUsage, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        {{"--help"}, Action::kLongUsage, kExitOk, 3.0f, 90.0f, 3.5f, false, ""},
        // A long option takes no value unless it needs one: the name after it is the input.
        {{"-PP", "1", "--tsv", "x.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, true, "x.pdb"},
        {{"--json", "x.pdb", "--out-dir", "out"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "x.pdb"},
        {{"--jobs", "0", "--batch", "x.pdb"}, Action::kError, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"--batch", "x.pdb", "--jobs"}, Action::kError, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"--tsvx", "x.pdb"}, Action::kError, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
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
        // An explicit yes or no after -PP is taken.
        {{"-PP", "0", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "complex.pdb"},
        {{"-PP", "no", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "complex.pdb"},
        {{"-PP", "false", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, false, "complex.pdb"},
        {{"-PP", "yes", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, true, "complex.pdb"},
        {{"-PP", "true", "complex.pdb"}, Action::kRun, 0, 3.0f, 90.0f, 3.5f, true, "complex.pdb"},
        // One structure without --batch.
        {{"a.pdb", "b.pdb"}, Action::kError, kExitUsage, 3.0f, 90.0f, 3.5f, false, ""},
        {{"-HB                      X", "2", "a.pdb"}, Action::kRun, 0, 2.0f, 90.0f, 3.5f, false, "a.pdb"},
        // Every argument counts, however many.
        {{"--tsv", "--json", "--pymol", "--html", "--modified", "--all-donors", "-HB", "2.9", "-HA", "100", "-NH",
          "3.4", "x.pdb"},
         Action::kRun, 0, 2.9f, 100.0f, 3.4f, false, "x.pdb"},
        {{"a", "-HB", "2", "c", "d", "e", "f", "g", "h", "i", "j", "-XY"}, Action::kError, kExitUsage, 3.0f, 90.0f,
         3.5f, false, ""},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the joined arguments identify the failing one in the output.
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const CommandLine cmd = parse(c.args);
        EXPECT_EQ(cmd.action, c.action) << label;
        EXPECT_EQ(cmd.status, c.status) << label;
        // After usage, version or an error nothing is run, so the settings and the file name are
        // not compared.
        if (cmd.action != Action::kRun) continue;
        EXPECT_EQ(cmd.settings.maxHydrogenAcceptor, c.maxHydrogenAcceptor) << label;
        EXPECT_EQ(cmd.settings.minAngle, c.minAngle) << label;
        EXPECT_EQ(cmd.settings.maxDonorAcceptor, c.maxDonorAcceptor) << label;
        EXPECT_EQ(cmd.settings.proteinProtein, c.proteinProtein) << label;
        EXPECT_EQ(cmd.fileName, c.file) << label;
    }
    // What -PP took and ignored is kept, for the run to tell a file name in it.
    EXPECT_EQ(parse({"-PP", "complex.pdb"}).ignoredAfterProteinProtein, std::vector<std::string>{"complex.pdb"});
    // The 1 is taken as the value of the first -PP and the second has nothing after it, so neither
    // leaves anything ignored.
    EXPECT_TRUE(parse({"-PP", "1", "complex.pdb", "-PP"}).ignoredAfterProteinProtein.empty());
}

TEST(CommandLine, BatchTakesEveryNameAndTheLongOptions) {
    // Short flags, names and long options are mixed on purpose: the names must be gathered from
    // between the options, and the values 2.5, 3 and out must not be counted as names.
    std::vector<const char*> args = {"--batch", "-HB", "2.5", "a.pdb"};
    for (int k = 0; k < 12; ++k) args.push_back("more.pdb");  // past the ten of a single run
    args.insert(args.end(), {"--jobs", "3", "--out-dir", "out", "--tsv", "--json", "b.cif.gz"});
    const CommandLine c = parse(args);
    ASSERT_EQ(c.action, Action::kRun);
    EXPECT_TRUE(c.batch);
    // The count is a.pdb, twelve times more.pdb and b.cif.gz, 1 + 12 + 1 = 14, so the parser keeps
    // repeated names.
    EXPECT_EQ(c.files.size(), 14u);
    EXPECT_EQ(c.files.front(), "a.pdb");
    EXPECT_EQ(c.files.back(), "b.cif.gz");
    EXPECT_EQ(c.settings.maxHydrogenAcceptor, 2.5f);
    EXPECT_EQ(c.jobs, 3);
    EXPECT_EQ(c.outDir, "out");
    // The whole request is compared, so an output that was not asked for would fail this as well
    // as a missing one.
    EXPECT_EQ(c.outputs, OutputRequest{}.ask(OutputOption::kTsv).ask(OutputOption::kJson));
    // --from switches to batch by itself, without --batch, and a lone dash is accepted as its
    // value instead of being refused as an unknown flag.
    const CommandLine from = parse({"--from", "-"});
    EXPECT_TRUE(from.batch);
    EXPECT_EQ(from.fromList, "-");
    // The given folder replaces data, and the stem ends at the first dot, so both .cif and .gz are
    // dropped from 1abc.cif.gz.
    EXPECT_EQ(outputNames("data/1abc.cif.gz", "out").of("records"), "out/1abc_HB.tsv");
}

// The documents and the completion offer what the option table says: every
// option it names, with every value it lists (or a number, a file, a
// folder), is one the parser runs, and every spelling in another letter case
// of a flag is taken too.
TEST(CommandLine, EveryOptionOfTheTableRunsWithTheValuesItLists) {
    for (const OptionRow& row : kOptions) {
        std::vector<std::string> values;
        switch (row.value) {
            // An empty string stands for no value. It still has to be in the list, or the loop
            // over values would not run for this option; the argument itself is left out further
            // down.
            case OptionValue::kNone: values.push_back(""); break;
            // The number has to be valid for each limit it may reach: 2 is above the 1.6 floor of
            // -HB, and it is also an allowed angle and an allowed -NH distance.
            case OptionValue::kNumber: values.push_back("2"); break;
            case OptionValue::kFile: values.push_back("list.txt"); break;
            case OptionValue::kFolder: values.push_back("out"); break;
            case OptionValue::kWords:
                // Splits the words at single blanks. For "report apply" the first word is 0 to 6;
                // the second starts at 7, finds no further blank and ends at the size, 12. The
                // position then becomes 13, which ends the loop. Two blanks in a row would give an
                // empty word, which counts as no value below.
                for (std::size_t at = 0; at < row.words.size();) {
                    std::size_t end = row.words.find(' ', at);
                    if (end == std::string_view::npos) end = row.words.size();
                    values.emplace_back(row.words.substr(at, end - at));
                    at = end + 1;
                }
                break;
        }
        // Without this, an option that lists no words would run no case at all and the test would
        // pass without having tried it.
        ASSERT_FALSE(values.empty()) << row.name;
        std::vector<std::string> names{std::string(row.name)};
        if (!row.alias.empty()) names.emplace_back(row.alias);
        // Adding 32 turns an ASCII capital into its small letter, so -HB also gives -hB. This
        // relies on a flag being a dash and two characters, the first of them a capital, in the
        // table.
        if (isFlag(row)) names.push_back({'-', char(row.name[1] + 32), row.name[2]});
        for (const std::string& name : names) {
            for (const std::string& value : values) {
                std::vector<const char*> args{name.c_str()};
                if (!value.empty()) args.push_back(value.c_str());
                args.push_back("--batch");
                args.push_back("x.pdb");
                const CommandLine c = parse(args);
                // Help and version keep their own action although a batch and an input name follow
                // them; the other options must leave a command line that runs.
                const Action expected = row.option == Option::kHelp      ? Action::kLongUsage
                                        : row.option == Option::kVersion ? Action::kVersion
                                                                         : Action::kRun;
                EXPECT_EQ(c.action, expected) << name << " " << value << ": " << c.diagnostic;
            }
        }
    }
}

TEST(CommandLine, AllDonorsIsALongOptionWithoutValue) {
    EXPECT_FALSE(parse({"x.pdb"}).settings.allDonors);
    const CommandLine c = parse({"--all-donors", "x.pdb"});
    EXPECT_TRUE(c.settings.allDonors);
    EXPECT_EQ(c.fileName, "x.pdb");
    // After a short flag, a long option is still an option, not the flag's value.
    const CommandLine pp = parse({"-PP", "--all-donors", "x.pdb"});
    EXPECT_TRUE(pp.settings.allDonors && pp.settings.proteinProtein);
    EXPECT_EQ(pp.fileName, "x.pdb");
    // Two names without --batch would be an error, so this also shows that the option is accepted
    // among the arguments of a batch.
    EXPECT_TRUE(parse({"--batch", "--all-donors", "a.pdb", "b.pdb"}).settings.allDonors);
}

// --compat names the version whose rules run; the last one given holds, and
// the current version's number allows what the current rules do.
TEST(CommandLine, CompatNamesTheVersionWhoseRulesRun) {
    // The last case shows that combinations are judged once the line has been read: --flips apply
    // and --hydrogens input are refused with 1.1, but the later --compat has replaced it by then.
    // Using VARNELIX_VERSION keeps that case valid when the version number changes.
    const struct {
        std::vector<const char*> args;
        Compat compat;
    } cases[] = {
        {{"x.pdb"}, Compat::kCurrent},
        {{"--compat", "1.0", "x.pdb"}, Compat::k1_0},
        {{"x.pdb", "--compat", "1.1"}, Compat::k1_1},
        {{"--compat", "1.0", "--compat", "1.1", "x.pdb"}, Compat::k1_1},
        {{"--compat", "1.1", "--compat", VARNELIX_VERSION, "--hydrogens", "input", "--flips", "apply", "x.pdb"},
         Compat::kCurrent},
    };
    for (const auto& c : cases) {
        const CommandLine cmd = parse(c.args);
        EXPECT_EQ(cmd.action, Action::kRun) << cmd.diagnostic;
        EXPECT_EQ(cmd.settings.compat, c.compat) << cmd.diagnostic;
    }
}

// Each argument that cannot be run is named on standard error, with what
// is wrong with it; the usage text follows.
TEST(CommandLine, BadArgumentsAreNamedWithWhatIsWrong) {
    // The diagnostic quotes the flag as it was typed, so -hb and -nh stay in small letters. A
    // number with a minus sign after a flag is read as its value, which is why -HB -1 is reported
    // as out of range and not as an unknown flag. The pairs that exclude each other are given in
    // both orders, since the refusal must not depend on which comes first.
    const struct {
        std::vector<const char*> args;
        const char* diagnostic;
    } cases[] = {
        {{"-HB", "abc", "x.pdb"}, "varnelix: -HB: 'abc' is not a number"},
        {{"-HB", "2,5", "x.pdb"}, "varnelix: -HB: '2,5' is not a number"},
        {{"-NH", "3.0x", "x.pdb"}, "varnelix: -NH: '3.0x' is not a number"},
        {{"-HB", "-1", "x.pdb"}, "varnelix: -HB: '-1' is out of range: a distance must be greater than 0"},
        {{"-NH", "0", "x.pdb"}, "varnelix: -NH: '0' is out of range: a distance must be greater than 0"},
        // No hydrogen can bond nearer than the floor of every scan.
        {{"-HB", "1.5", "x.pdb"},
         "varnelix: -HB: '1.5' is out of range: no hydrogen-acceptor distance below 1.6 Å counts, so no bond could "
         "be found"},
        {{"-hb", "1.59999", "x.pdb"},
         "varnelix: -hb: '1.59999' is out of range: no hydrogen-acceptor distance below 1.6 Å counts, so no bond "
         "could be found"},
        {{"-HA", "180", "x.pdb"}, "varnelix: -HA: '180' is out of range: an angle must be at least 0 and below 180"},
        {{"-HA", "-0.5", "x.pdb"}, "varnelix: -HA: '-0.5' is out of range: an angle must be at least 0 and below 180"},
        {{"x.pdb", "-nh"}, "varnelix: -nh needs a number after it"},
        {{"--frobnicate", "x.pdb"}, "varnelix: unknown option '--frobnicate'"},
        {{"-XY", "x.pdb"}, "varnelix: unknown flag '-XY'"},
        {{"-HBX", "2", "x.pdb"}, "varnelix: unknown flag '-HBX'"},
        {{"--out-dir"}, "varnelix: --out-dir needs a value after it"},
        {{"--compat", "0.9", "x.pdb"},
         "varnelix: --compat: '0.9' is not a version whose records varnelix reproduces (1.0, 1.1, 1.2, or " VARNELIX_VERSION
         " for the current rules)"},
        {{"--hydrogens", "file", "x.pdb"}, "varnelix: --hydrogens: 'file' is not 'model' or 'input'"},
        {{"x.pdb", "--hydrogens"}, "varnelix: --hydrogens needs a value after it"},
        {{"--hydrogens", "input", "--compat", "1.0", "x.pdb"},
         "varnelix: --hydrogens input cannot be given with --compat 1.0: the records of those versions come from "
         "modelled hydrogens only"},
        {{"--compat", "1.1", "--hydrogens", "input", "x.pdb"},
         "varnelix: --hydrogens input cannot be given with --compat 1.1: the records of those versions come from "
         "modelled hydrogens only"},
        {{"--flips", "Apply", "x.pdb"}, "varnelix: --flips: 'Apply' is not one of report, apply"},
        {{"--flips", "apply", "--compat", "1.1", "x.pdb"},
         "varnelix: --flips apply: versions 1.0 and 1.1 (--compat) examine no flip"},
        {{"--compat", "1.0", "--flips", "apply", "x.pdb"},
         "varnelix: --flips apply: versions 1.0 and 1.1 (--compat) examine no flip"},
    };
    for (const auto& c : cases) {
        const CommandLine cmd = parse(c.args);
        EXPECT_EQ(cmd.action, Action::kError) << c.diagnostic;
        EXPECT_EQ(cmd.status, kExitUsage) << c.diagnostic;
        // The expected texts carry the program's name in front, so the stored diagnostic is passed
        // through withProgramName before the comparison.
        EXPECT_EQ(withProgramName(cmd.diagnostic), c.diagnostic);
        EXPECT_TRUE(cmd.usageAfter) << c.diagnostic;
    }
    EXPECT_FALSE(parse({"x.pdb"}).settings.inputHydrogens);
    EXPECT_TRUE(parse({"--hydrogens", "input", "x.pdb"}).settings.inputHydrogens);
    // The later model withdraws input, so nothing is left that conflicts with compat 1.0.
    EXPECT_FALSE(parse({"--hydrogens", "input", "--hydrogens", "model", "--compat", "1.0", "x.pdb"}).settings.inputHydrogens);
    EXPECT_TRUE(parse({"--flips", "apply", "x.pdb"}).settings.applyFlips);
    // Versions without flips refuse apply but not report, which asks for no change.
    EXPECT_FALSE(parse({"--compat", "1.1", "--flips", "report", "x.pdb"}).settings.applyFlips);
    // Values in range, and one that leaves the default.
    EXPECT_EQ(parse({"-HA", "0", "x.pdb"}).settings.minAngle, 0.0f);
    // The upper limit of the angle is excluded: 180 is refused above, while a value just below it
    // is kept as given.
    EXPECT_EQ(parse({"-HA", "179.9", "x.pdb"}).settings.minAngle, 179.9f);
    // The floor itself is allowed; 1.59999 is refused above.
    EXPECT_EQ(parse({"-HB", "1.6", "x.pdb"}).settings.maxHydrogenAcceptor, 1.6f);
    // The floor of 1.6 concerns the hydrogen-acceptor distance, so 1.5 is still a valid
    // donor-acceptor distance.
    EXPECT_EQ(parse({"-NH", "1.5", "x.pdb"}).settings.maxDonorAcceptor, 1.5f);
    // A value that begins with a comma leaves the default of 3.0 and is no error, unlike 2,5,
    // which begins with a digit and is refused.
    EXPECT_EQ(parse({"-HB", ",4", "x.pdb"}).settings.maxHydrogenAcceptor, 3.0f);

    // Parsing goes on after the second name, so c.pdb is listed too, while the 2 belongs to -HB
    // and is not taken for a structure.
    const CommandLine two = parse({"a.pdb", "b.pdb", "-HB", "2", "c.pdb"});
    EXPECT_EQ(withProgramName(two.diagnostic),
              "varnelix: more than one structure named: 'b.pdb', 'c.pdb' after 'a.pdb'; give --batch to run them all");
    // Unlike the errors in the table above, this one is not followed by the usage text.
    EXPECT_FALSE(two.usageAfter);
}

// The one check of the settings names each setting as its caller does: the
// command line's option, Python's argument.
TEST(Settings, ProblemsNameTheSettingAsTheCallerNamesIt) {
    // Starts from default settings and applies one change, so the problem reported can come only
    // from the field that the case sets.
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    // These messages quote no value, unlike those of the parser, which has the typed text at hand.
    // The NaN case matters because any ordered comparison with NaN is false: a check that merely
    // asked for below 0 or at least 180 would let it pass. An empty text means that the settings
    // can be run, as with exactly 1.6.
    const struct {
        Settings settings;
        const char* commandLine;
        const char* python;
    } cases[] = {
        {with([](Settings& s) { s.maxHydrogenAcceptor = 0.0f; }), "-HB is out of range: a distance must be greater than 0",
         "hb is out of range: a distance must be greater than 0"},
        {with([](Settings& s) { s.maxDonorAcceptor = -1.0f; }), "-NH is out of range: a distance must be greater than 0",
         "nh is out of range: a distance must be greater than 0"},
        {with([](Settings& s) { s.maxHydrogenAcceptor = 1.5f; }),
         "-HB is out of range: no hydrogen-acceptor distance below 1.6 Å counts, so no bond could be found",
         "hb is out of range: no hydrogen-acceptor distance below 1.6 Å counts, so no bond could be found"},
        {with([](Settings& s) { s.minAngle = 180.0f; }),
         "-HA is out of range: an angle must be at least 0 and below 180",
         "ha is out of range: an angle must be at least 0 and below 180"},
        {with([](Settings& s) { s.minAngle = std::numeric_limits<float>::quiet_NaN(); }),
         "-HA is out of range: an angle must be at least 0 and below 180",
         "ha is out of range: an angle must be at least 0 and below 180"},
        {with([](Settings& s) { s.maxHydrogenAcceptor = 1.6f; }), "", ""},
    };
    for (const auto& c : cases) {
        // Without a second argument the check uses the command line's names; kPythonNames changes
        // the name in front and leaves the rest of the message the same.
        EXPECT_EQ(settingsProblem(c.settings), c.commandLine);
        EXPECT_EQ(settingsProblem(c.settings, kPythonNames), c.python);
    }
}

TEST(OutputNames, StemIsCutAtTheFirstDotOfTheFileName) {
    // Only dots in the last part of the path count: run.1/complex.pdb keeps its folder whole and
    // gives run.1/complex, whereas a.b.c is cut to a. A name without a dot is used entire, and
    // blanks are kept. With no output folder given, the outputs go beside the input.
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
        EXPECT_EQ(n.of("report"), c.report) << c.input;
        EXPECT_EQ(n.of("coordinates"), c.coordinates) << c.input;
    }
    // A long stem must come through whole: all 70 characters are expected in front of the suffix.
    const std::string longName = std::string(70, 'x') + ".pdb";
    EXPECT_EQ(outputNames(longName).of("report"), std::string(70, 'x') + "_HB.out");
}

}  // namespace
}  // namespace varnelix
