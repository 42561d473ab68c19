/*
 * Turns the argument vector into a CommandLine value and writes the usage and version texts. After
 * a first scan for the batch options, parseCommandLine goes through the arguments from left to
 * right and matches them against the kOptions table: first as a long option, then as a two-letter
 * flag, otherwise as a name. The helpers write into the CommandLine being built or hand back a
 * finished one that ends the parsing, so the first argument that stops it decides the result.
 * Checks that involve several arguments wait until the loop is over, because options may come in
 * any order. Parsing itself prints nothing; a problem travels back as a diagnostic and a status.
 */
#include "run/cli.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "output/web_assets.hpp"
#include "geometry/scan.hpp"
#include "library/analyse.hpp"
#include "run/options.hpp"
#include "text/error.hpp"
#include "text/numbers.hpp"
#include "text/writer.hpp"
#include "varnelix_version.hpp"

namespace varnelix {

namespace {

// Characters 2 to 20 of the argument, trailing blanks dropped.
std::string_view flagWord(std::string_view arg) {
    // The argument must not be empty, or substr throws; the caller has already seen its leading
    // dash. A lone "-" gives an empty word, which findFlag then refuses.
    std::string_view word = arg.substr(1, 19);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    return word;
}

// A flag in any letter case: -HB, -hb, -Hb, -hB.
const OptionRow* findFlag(std::string_view word) {
    // Plain ASCII arithmetic, so the match does not depend on the locale. Just the typed letters
    // are raised, which means the table must spell its flags in capitals, with the dash at index
    // 0.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (word.size() != 2) return nullptr;
    for (const OptionRow& row : kOptions)
        if (isFlag(row) && upper(word[0]) == row.name[1] && upper(word[1]) == row.name[2]) return &row;
    return nullptr;
}

// Gives the address of the setting a numeric flag fills, inside the caller's Settings. Null is how
// parseCommandLine recognises -PP, the flag that holds a yes or no instead of a number.
float* valueOf(Option f, Settings& s) {
    switch (f) {
        case Option::kHB: return &s.maxHydrogenAcceptor;
        case Option::kHA: return &s.minAngle;
        case Option::kNH: return &s.maxDonorAcceptor;
        default: return nullptr;
    }
}

CommandLine stop(CommandLine::Action action, int status, std::string diagnostic = {}) {
    CommandLine c;
    c.action = action;
    c.status = status;
    c.diagnostic = std::move(diagnostic);
    return c;
}

// A command line that cannot be run: one line naming the argument and what
// is wrong, then the usage text.
CommandLine badArgument(const std::string& what) {
    CommandLine c = stop(CommandLine::Action::kError, kExitUsage, what);
    c.usageAfter = true;
    return c;
}

// The names --compat takes: "1.0, 1.1, 1.2, or 1.3.0 for the current rules".
std::string compatNamesText() {
    std::string text;
    // The row of the current rules supplies the closing "or ..." and the others a trailing comma,
    // so the sentence reads properly only while that row stands last in kCompatRows.
    for (const CompatRow& row : kCompatRows) {
        text += row.compat == Compat::kCurrent ? "or " + std::string(row.name) + " for the current rules"
                                               : std::string(row.name) + ", ";
    }
    return text;
}

// 1 for yes, 0 for no, -1 for an argument that is neither.
int switchValue(std::string_view text) {
    // The comparison is exact: "YES" gives -1, and after -PP it would be treated as an ignored
    // value.
    for (std::string_view yes : {"1", "yes", "true"})
        if (text == yes) return 1;
    for (std::string_view no : {"0", "no", "false"})
        if (text == no) return 0;
    return -1;
}

// Reads the value of a flag into `target`; what is wrong with it, or empty.
// A value that begins with "," or "/" leaves the default.
std::string checkValue(Option flag, std::string_view text, float& target) {
    // Work on a copy, so that a refused value leaves the setting as it was.
    float value = target;
    switch (readFreeReal(text.substr(0, 50), value)) {
        case FreeRead::kBad: return "is not a number";
        case FreeRead::kEmpty: return {};
        case FreeRead::kValue: break;
    }
    // The whole argument is the number: "2,5" or "3.0x" is not one.
    std::size_t at = text.find_first_not_of(' ');
    // Finds the first separator after the leading blanks and accepts nothing but blanks from there
    // on. In "2,5" the separator is the comma at index 1, itself not a blank, so the text is
    // refused; "3.0  " passes.
    at = text.find_first_of(" ,/", at);
    if (at != std::string_view::npos && text.find_first_not_of(' ', at) != std::string_view::npos)
        return "is not a number";
    // Both range tests are negated comparisons, so a NaN, which compares false with everything, is
    // refused as well. An angle of 0 is allowed, 180 is not.
    if (flag == Option::kHA) {
        if (!(value >= 0.0f && value < 180.0f)) return "is out of range: an angle must be at least 0 and below 180";
    } else if (!(value > 0.0f)) {
        return "is out of range: a distance must be greater than 0";
    } else if (flag == Option::kHB && value < kMinHDist) {
        // Reached only by positive values, so -HB 0 gets the general message about distances and a
        // small positive number gets this one. -NH has no such floor.
        return "is out of range: " + hydrogenFloorText();
    }
    target = value;
    return {};
}

// printUsage finds the version line by its opening words, " varnelix version ", to add the build
// date; a change to that wording must be made there too.
constexpr std::string_view kUsage[] = {
    "",
    " Program varnelix detects hydrogen bonds between protein and nucleic acid",
    " residues by modelling hydrogen atom positions of amino groups considering",
    " pyramidal geometry.  Extent of amino group non-planarity giving rise to",
    " best hydrogen bond geometry is accepted.",
    "",
    " Written by the varnelix developers",
    " The varnelix project",
    " Contact: see the README of varnelix",
    "",
    " varnelix version " VARNELIX_VERSION,
    " ----------------------------------",
    "",
    "[USAGE]: varnelix [-flags] filename",
    "Flags [optional]:",
    "",
};

// Long options match exactly, letter case included, and just by the name column of the table. The
// short -h is therefore handled in parseCommandLine itself.
const OptionRow* findLongOption(std::string_view arg) {
    for (const OptionRow& row : kOptions)
        if (!isFlag(row) && arg == row.name) return &row;
    return nullptr;
}

bool isBatch(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--batch" || arg == "--from") return true;
    }
    return false;
}

// A long option's effect on `c`; the command line to stop with, for an
// option that ends the parsing (--version, --help) or a value it refuses.
std::optional<CommandLine> takeLongOption(CommandLine& c, const OptionRow& row, const std::string& value, int argc,
                                          const char* const* argv) {
    using Action = CommandLine::Action;
    switch (row.option) {
        case Option::kHB: case Option::kHA: case Option::kNH: case Option::kPP: break;  // flags
        case Option::kAllDonors: c.settings.allDonors = true; break;
        case Option::kTsv: case Option::kJson: case Option::kPymol: case Option::kHtml: case Option::kSvg:
        case Option::kProtonated:
            // One case serves all these options, since the row's own name leads to the output. The
            // result is dereferenced at once, so an option added here needs its entry in the table
            // of output options too.
            c.outputs.ask(outputOptionOf(row.name)->option);
            break;
        case Option::kModified: c.settings.readModified = true; break;
        case Option::kWater: c.settings.water = true; break;
        case Option::kFlips:
            if (value != "report" && value != "apply")
                return badArgument("--flips: '" + value + "' is not one of report, apply");
            // Assigned either way, so a later "report" undoes an earlier "apply"; the last one
            // given wins.
            c.settings.applyFlips = value == "apply";
            break;
        case Option::kCompat:
            // The current version's rules may be named too.
            if (const std::optional<Compat> compat = compatNamed(value)) {
                c.settings.compat = *compat;
            } else {
                return badArgument("--compat: '" + value + "' is not a version whose records varnelix "
                                   "reproduces (" + compatNamesText() + ")");
            }
            break;
        case Option::kHydrogens:
            if (value != "model" && value != "input")
                return badArgument("--hydrogens: '" + value + "' is not 'model' or 'input'");
            c.settings.inputHydrogens = value == "input";
            break;
        // Nothing left to do: isBatch has already found the option and c.batch is set. The same
        // scan covers --from, which just has its value stored here.
        case Option::kBatch: break;
        case Option::kFrom: c.fromList = value; break;
        case Option::kOutDir: c.outDir = value; break;
        case Option::kVersion: {
            // A fresh CommandLine replaces what was gathered so far. Parsing ends here, so all
            // arguments are searched for --verbose; otherwise "--version --verbose" would miss it.
            CommandLine v = stop(Action::kVersion, kExitOk);
            for (int k = 1; k < argc; ++k) v.verbose = v.verbose || std::string_view(argv[k]) == "--verbose";
            return v;
        }
        case Option::kVerbose: c.verbose = true; break;
        case Option::kHelp: return stop(Action::kLongUsage, kExitOk);
        case Option::kJobs: {
            int jobs = 0;
            // The number must fill the whole value: "4x", "+4", " 4" and an empty value are
            // refused, as is one too large for an int. 0 cannot be asked for, although it is the
            // default that stands for the number of cores.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
            if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 1024)
                return badArgument("--jobs: '" + value + "' is not a number of jobs from 1 to 1024");
            c.jobs = jobs;
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

void printLongUsage(Writer& out) {
    printUsage(out);
    Line line;
    out.put(line.clear());
    out.put(line.clear().lit("Long options:"));
    // The name and its value in 15 columns, the text after them.
    for (const OptionRow& row : kOptions) {
        if (isFlag(row)) continue;
        std::size_t width = row.name.size();
        line.clear().lit(" ").lit(row.name);
        if (!row.placeholder.empty()) {
            line.lit(" ").lit(row.placeholder);
            width += 1 + row.placeholder.size();
        }
        // Pads to a common column: a width of 7, such as --water, gets 8 blanks, and a width of 14
        // gets 1. Anything longer keeps a single blank and pushes its text to the right.
        line.x(width < 14 ? int(15 - width) : 1).lit(optionHelp(row));
        out.put(line);
    }
}

void printVersion(Writer& out, bool verbose) {
    Line line;
    line.clear().lit("varnelix ").lit(VARNELIX_VERSION);
    // The date only where the build gave it (SOURCE_DATE_EPOCH).
    if (std::string_view(VARNELIX_BUILD_DATE).size() > 0) line.lit(" (built ").lit(VARNELIX_BUILD_DATE).lit(")");
    out.put(line);
    if (!verbose) return;
    out.text("\n");
    out.text(VARNELIX_THIRD_PARTY);
    // Without web assets the pointer is null and the notices end with the third-party text above.
    if (const WebAssets* web = webAssets()) {
        out.text("\nThe licence of 3Dmol.js, as every HTML report carries it:\n\n");
        out.text(web->viewerLicence);
        out.text("\n");
        out.text(web->bundledLicences);
    }
}

void printUsage(Writer& out) {
    Line line;
    for (std::string_view text : kUsage) {
        line.clear().lit(text);
        if (text.rfind(" varnelix version ", 0) == 0 && std::string_view(VARNELIX_BUILD_DATE).size() > 0)
            line.lit(" (").lit(VARNELIX_BUILD_DATE).lit(")");
        out.put(line);
    }
    // The flags' own lines, as the usage text has always shown them.
    for (const OptionRow& row : kOptions) {
        if (!isFlag(row)) continue;
        std::string_view text = row.help;
        while (true) {
            // Prints the help text line by line. For the last piece find gives npos, substr then
            // takes all that remains, and the loop ends after printing it.
            const std::size_t end = text.find('\n');
            out.put(line.clear().lit(text.substr(0, end)));
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    using Action = CommandLine::Action;
    const bool batch = isBatch(argc, argv);
    const int n = argc - 1;
    // No arguments at all is a request for the usage text, not an error, hence the successful
    // status.
    if (n <= 0) return stop(Action::kUsage, kExitOk);
    CommandLine c;
    c.batch = batch;
    std::vector<std::string> extraNames;  // names past the first of a single run
    // The argument after -PP is its value, whatever it holds, unless it is a
    // flag itself.
    bool afterProteinProtein = false;
    for (int i = 1; i <= n; ++i) {
        const std::string_view arg = argv[i];
        // The mark lasts for one argument: it is read and cleared before anything else, then set
        // again only by another -PP. In "-PP x a.pdb", x is ignored and a.pdb is the input.
        const bool wasAfterProteinProtein = afterProteinProtein;
        afterProteinProtein = false;
        if (const OptionRow* row = findLongOption(arg)) {
            std::string value;
            if (row->value != OptionValue::kNone) {
                if (i == n) return badArgument(std::string(arg) + " needs a value after it");
                // The next argument is the value even when it begins with a dash, which is what
                // lets "--from -" name standard input.
                value = argv[++i];
            }
            if (std::optional<CommandLine> stopped = takeLongOption(c, *row, value, argc, argv)) return *stopped;
        } else if (!arg.empty() && arg[0] == '-') {
            if (arg == "-h") return stop(Action::kLongUsage, kExitOk);
            const bool longForm = arg.rfind("--", 0) == 0;
            const OptionRow* row = longForm ? nullptr : findFlag(flagWord(arg));
            if (!row) return badArgument(std::string(longForm ? "unknown option '" : "unknown flag '") + std::string(arg) + "'");
            // findFlag returns rows of flags only, so a null target here means -PP.
            float* target = valueOf(row->option, c.settings);
            if (!target) {
                c.settings.proteinProtein = true;
                // An explicit yes or no is taken; another argument after -PP
                // is its value all the same, and ignored.
                if (i < n) {
                    // Only a recognised yes or no is consumed here. Anything else goes through the
                    // loop normally, so in "-PP -HB 2.5" the -HB still works as a flag. A -PP at
                    // the very end simply switches the setting on.
                    if (const int answer = switchValue(argv[i + 1]); answer >= 0) {
                        c.settings.proteinProtein = answer == 1;
                        ++i;
                        continue;
                    }
                }
                afterProteinProtein = true;
                continue;
            }
            if (i == n) return badArgument(std::string(arg) + " needs a number after it");
            const std::string_view text = argv[++i];
            const std::string what = checkValue(row->option, text, *target);
            if (!what.empty()) return badArgument(std::string(arg) + ": '" + std::string(text) + "' " + what);
        } else if (wasAfterProteinProtein) {
            // the value of -PP before it
            c.ignoredAfterProteinProtein.emplace_back(arg);
        } else if (batch) {
            c.files.emplace_back(arg);
        } else if (!c.hasFileName) {
            // An empty argument also arrives here, as it has no dash to test; hasFileName tells
            // that case from no name at all.
            c.fileName = std::string(arg);
            c.hasFileName = true;
        } else {
            extraNames.emplace_back(arg);
        }
    }
    // Settings that cannot go together, as the library checks them.
    if (const std::string problem = settingsProblem(c.settings); !problem.empty()) return badArgument(problem);
    // Tested after the loop so that --protonated and --compat conflict whichever comes first.
    if (c.outputs.has(OutputOption::kProtonated) && !c.settings.rules().protonatedStructure)
        return badArgument("--protonated cannot be given with --compat " + std::string(compatName(c.settings.compat)) +
                           ": those versions placed no hydrogen of a donor that makes no bond");
    if (!extraNames.empty()) {
        std::string names;
        for (const std::string& name : extraNames) names += (names.empty() ? "'" : ", '") + name + "'";
        // For a.pdb b.pdb c.pdb the message lists 'b.pdb', 'c.pdb' after 'a.pdb'. It is built with
        // stop and not badArgument, so the usage text does not follow.
        return stop(Action::kError, kExitUsage,
                    "more than one structure named: " + names + " after '" + c.fileName +
                        "'; give --batch to run them all");
    }
    // A command line without an input name is still returned as kRun; the caller has to look at
    // hasFileName, or at files and fromList for a batch.
    return c;
}

}  // namespace varnelix
