#include "run/cli.hpp"

#include <charconv>
#include <string_view>
#include <vector>

#include "output/web_assets.hpp"
#include "text/error.hpp"
#include "text/format.hpp"
#include "varnelix_version.hpp"

namespace varnelix {

namespace {

enum class Flag { kHB, kHA, kNH, kPP };

struct FlagRow {
    std::string_view spellings[4];
    Flag flag;
};

constexpr FlagRow kFlags[] = {
    {{"HB", "hb", "Hb", "hB"}, Flag::kHB},
    {{"HA", "ha", "Ha", "hA"}, Flag::kHA},
    {{"NH", "nh", "Nh", "nH"}, Flag::kNH},
    {{"PP", "pp", "Pp", "pP"}, Flag::kPP},
};

// Characters 2 to 20 of the argument, trailing blanks dropped.
std::string_view flagWord(std::string_view arg) {
    std::string_view word = arg.substr(1, 19);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    return word;
}

const FlagRow* findFlag(std::string_view word) {
    for (const FlagRow& row : kFlags)
        for (std::string_view s : row.spellings)
            if (word == s) return &row;
    return nullptr;
}

float* valueOf(Flag f, Settings& s) {
    switch (f) {
        case Flag::kHB: return &s.maxHydrogenAcceptor;
        case Flag::kHA: return &s.minAngle;
        case Flag::kNH: return &s.maxDonorAcceptor;
        case Flag::kPP: return nullptr;
    }
    return nullptr;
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
    CommandLine c = stop(CommandLine::Action::kError, kExitUsage, "varnelix: " + what);
    c.usageAfter = true;
    return c;
}

// 1 for yes, 0 for no, -1 for an argument that is neither.
int switchValue(std::string_view text) {
    for (std::string_view yes : {"1", "yes", "true"})
        if (text == yes) return 1;
    for (std::string_view no : {"0", "no", "false"})
        if (text == no) return 0;
    return -1;
}

// Reads the value of a flag into `target`; what is wrong with it, or empty.
// A value that begins with "," or "/" leaves the default.
std::string checkValue(Flag flag, std::string_view text, float& target) {
    float value = target;
    switch (readFreeReal(text.substr(0, 50), value)) {
        case FreeRead::kBad: return "is not a number";
        case FreeRead::kEmpty: return {};
        case FreeRead::kValue: break;
    }
    // The whole argument is the number: "2,5" or "3.0x" is not one.
    std::size_t at = text.find_first_not_of(' ');
    at = text.find_first_of(" ,/", at);
    if (at != std::string_view::npos && text.find_first_not_of(' ', at) != std::string_view::npos)
        return "is not a number";
    if (flag == Flag::kHA) {
        if (!(value >= 0.0f && value < 180.0f)) return "is out of range: an angle must be at least 0 and below 180";
    } else if (!(value > 0.0f)) {
        return "is out of range: a distance must be greater than 0";
    }
    target = value;
    return {};
}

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
    " -HB [real]   Upper cut-off distance between modelled hydrogen atom and",
    "              hydrogen bond acceptor [DEFAULT = 3.0]",
    "",
    " -HA [real]   Lower cut-off angle between HB donor, modelled hydrogen",
    "              atom and HB acceptor [DEFAULT = 90.0]",
    "",
    " -NH [real]   Upper cut-off distance between HB donor (non-hydrogen)",
    "              and HB acceptor [DEFAULT = 3.5]",
    " -PP [bool] Whether protein-protein interaction is requested",
};

// One line each, after the usage text of --help.
constexpr std::string_view kLongUsage[] = {
    "",
    "Long options:",
    " --all-donors   also model the 2'-, 3'- and 5'-hydroxyls of nucleic acids and N-terminal amines",
    " --tsv          also write <stem>_HB.tsv: every record as a row of a table",
    " --json         also write <stem>_HB.json: the run, the structure and the records",
    " --pymol        also write <stem>_HB.pml: a PyMOL script that shows the bonds",
    " --html         also write <stem>_HB.html: a report with a 3-D view, a map of the interface and plots",
    " --svg          also write <stem>_HB.svg: the map of the interface, a picture for a figure",
    " --modified     read the modified residues the file declares as their standard parents",
    " --water        also find the waters that bridge protein and nucleic acid",
    " --flips MODE   report (default): name the amides and histidine rings the bonds favour turned; apply: analyse them turned",
    " --compat V     give the records of version V, 1.0 or 1.1 (see the README: what is counted as a hydrogen bond)",
    " --hydrogens H  model: model every donor's hydrogens [DEFAULT]; input: donors whose hydrogens the file gives bond through them",
    " --batch        run every structure named (any number of them)",
    " --from LIST    take the structure names from LIST, one per line (- for standard input); a batch",
    " --jobs N       run N structures of a batch at once [DEFAULT = the number of cores]",
    " --out-dir DIR  write every output into DIR, made when missing",
    " --version      print the version",
    " --verbose      with --version, also print the notices of the software varnelix carries",
    " --help         print this text",
};

enum class LongOption {
    kAllDonors, kTsv, kJson, kPymol, kHtml, kSvg, kModified, kWater, kFlips, kCompat, kHydrogens, kBatch, kFrom, kJobs,
    kOutDir, kVersion,
    kVerbose, kHelp
};

struct LongOptionRow {
    std::string_view name;
    LongOption option;
    bool takesValue;
};

constexpr LongOptionRow kLongOptions[] = {
    {"--all-donors", LongOption::kAllDonors, false},
    {"--tsv", LongOption::kTsv, false},       {"--json", LongOption::kJson, false},
    {"--pymol", LongOption::kPymol, false},   {"--html", LongOption::kHtml, false},
    {"--svg", LongOption::kSvg, false},
    {"--modified", LongOption::kModified, false}, {"--compat", LongOption::kCompat, true},
    {"--water", LongOption::kWater, false},   {"--flips", LongOption::kFlips, true},
    {"--hydrogens", LongOption::kHydrogens, true},
    {"--batch", LongOption::kBatch, false},   {"--from", LongOption::kFrom, true},
    {"--jobs", LongOption::kJobs, true},      {"--out-dir", LongOption::kOutDir, true},
    {"--version", LongOption::kVersion, false}, {"--verbose", LongOption::kVerbose, false},
    {"--help", LongOption::kHelp, false},
};

const LongOptionRow* findLongOption(std::string_view arg) {
    for (const LongOptionRow& row : kLongOptions)
        if (arg == row.name) return &row;
    return nullptr;
}

bool isBatch(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--batch" || arg == "--from") return true;
    }
    return false;
}

}  // namespace

void printLongUsage(Writer& out) {
    printUsage(out);
    Line line;
    for (std::string_view text : kLongUsage) out.put(line.clear().lit(text));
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
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    using Action = CommandLine::Action;
    const bool batch = isBatch(argc, argv);
    const int n = argc - 1;
    if (n <= 0) return stop(Action::kUsage, kExitOk);
    CommandLine c;
    c.batch = batch;
    std::vector<std::string> extraNames;  // names past the first of a single run
    // The argument after -PP is its value, whatever it holds, unless it is a
    // flag itself.
    bool afterProteinProtein = false;
    for (int i = 1; i <= n; ++i) {
        const std::string_view arg = argv[i];
        const bool wasAfterProteinProtein = afterProteinProtein;
        afterProteinProtein = false;
        if (const LongOptionRow* row = findLongOption(arg)) {
            std::string value;
            if (row->takesValue) {
                if (i == n) return badArgument(std::string(arg) + " needs a value after it");
                value = argv[++i];
            }
            switch (row->option) {
                case LongOption::kAllDonors: c.settings.allDonors = true; break;
                case LongOption::kTsv: c.outputs.tsv = true; break;
                case LongOption::kJson: c.outputs.json = true; break;
                case LongOption::kPymol: c.outputs.pymol = true; break;
                case LongOption::kHtml: c.outputs.html = true; break;
                case LongOption::kSvg: c.outputs.svg = true; break;
                case LongOption::kModified: c.settings.readModified = true; break;
                case LongOption::kWater: c.settings.water = true; break;
                case LongOption::kFlips:
                    if (value != "report" && value != "apply")
                        return badArgument("--flips: '" + value + "' is not one of report, apply");
                    c.settings.applyFlips = value == "apply";
                    break;
                case LongOption::kCompat:
                    // The current version's rules may be named too.
                    if (value != "1.0" && value != "1.1" && value != VARNELIX_VERSION) {
                        return badArgument("--compat: '" + value + "' is not a version whose records varnelix "
                                           "reproduces (1.0, 1.1, or " VARNELIX_VERSION " for the current rules)");
                    }
                    c.settings.version10Records = value == "1.0";
                    c.settings.chemistHydrogens = value != "1.0" && value != "1.1";
                    break;
                case LongOption::kHydrogens:
                    if (value != "model" && value != "input")
                        return badArgument("--hydrogens: '" + value + "' is not 'model' or 'input'");
                    c.settings.inputHydrogens = value == "input";
                    break;
                case LongOption::kBatch: break;
                case LongOption::kFrom: c.fromList = value; break;
                case LongOption::kOutDir: c.outDir = value; break;
                case LongOption::kVersion: {
                    CommandLine v = stop(Action::kVersion, kExitOk);
                    for (int k = 1; k <= n; ++k) v.verbose = v.verbose || std::string_view(argv[k]) == "--verbose";
                    return v;
                }
                case LongOption::kVerbose: c.verbose = true; break;
                case LongOption::kHelp: return stop(Action::kLongUsage, kExitOk);
                case LongOption::kJobs: {
                    int jobs = 0;
                    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
                    if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 1024)
                        return badArgument("--jobs: '" + value + "' is not a number of jobs from 1 to 1024");
                    c.jobs = jobs;
                    break;
                }
            }
        } else if (!arg.empty() && arg[0] == '-') {
            if (arg == "-h") return stop(Action::kLongUsage, kExitOk);
            const bool longForm = arg.rfind("--", 0) == 0;
            const FlagRow* row = longForm ? nullptr : findFlag(flagWord(arg));
            if (!row) return badArgument(std::string(longForm ? "unknown option '" : "unknown flag '") + std::string(arg) + "'");
            float* target = valueOf(row->flag, c.settings);
            if (!target) {
                c.settings.proteinProtein = true;
                // An explicit yes or no is taken; another argument after -PP
                // is its value all the same, and ignored.
                if (i < n) {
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
            const std::string what = checkValue(row->flag, text, *target);
            if (!what.empty()) return badArgument(std::string(arg) + ": '" + std::string(text) + "' " + what);
        } else if (wasAfterProteinProtein) {
            // the value of -PP before it
        } else if (batch) {
            c.files.emplace_back(arg);
        } else if (!c.hasFileName) {
            c.fileName = std::string(arg);
            c.hasFileName = true;
        } else {
            extraNames.emplace_back(arg);
        }
    }
    // The records of the earlier versions know no hydrogen of the file.
    if (c.settings.inputHydrogens && !c.settings.chemistHydrogens)
        return badArgument(std::string("--hydrogens input cannot be given with --compat ") +
                           (c.settings.version10Records ? "1.0" : "1.1") +
                           ": the records of those versions come from modelled hydrogens only");
    // Versions 1.0 and 1.1 examine no flip.
    if (c.settings.applyFlips && !c.settings.chemistHydrogens)
        return badArgument("--flips apply: versions 1.0 and 1.1 (--compat) examine no flip");
    if (!extraNames.empty()) {
        std::string names;
        for (const std::string& name : extraNames) names += (names.empty() ? "'" : ", '") + name + "'";
        return stop(Action::kError, kExitUsage,
                    "varnelix: more than one structure named: " + names + " after '" + c.fileName +
                        "'; give --batch to run them all");
    }
    return c;
}

OutputNames outputNames(const std::string& input, const std::string& outDir) {
    const std::size_t slash = input.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = input.find('.', base);
    std::string stem = input.substr(0, dot);
    if (!outDir.empty()) {
        stem = outDir + (outDir.back() == '/' ? "" : "/") + stem.substr(base);
    }
    return {stem + "_HB.pdb",           stem + "_HB.out",           stem + "_HB.tsv",
            stem + "_HB.json",          stem + "_HB.pml",           stem + "_HB.html",
            stem + "_HB_bonds.tsv",     stem + "_HB_residues.tsv",  stem + "_HB_water.tsv",
            stem + "_HB_persistence.tsv", stem + "_HB_flips.tsv", stem + "_HB.svg",
            stem + "_HB_pairs.tsv"};
}

}  // namespace varnelix
