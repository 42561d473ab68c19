#include "run/cli.hpp"

#include <string_view>

#include "text/error.hpp"
#include "text/format.hpp"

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

constexpr std::string_view kUsage[] = {
    "",
    " Program varnelix detects hydrogen bonds between protein  nucleic acid",
    " residues by modelling hydrogen atom positions of amino groups considering",
    " pyramidal geometry.  Extent of amino group non-planarity giving rise to",
    " best hydrogen bond geometry is accepted.",
    "",
    " Written by the varnelix developers",
    " The varnelix project",
    " Contact: see the README of varnelix",
    "",
    " varnelix version " VARNELIX_VERSION " (2026-12-13)",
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

}  // namespace

void printVersion(Writer& out) {
    Line line;
    out.put(line.clear().lit("varnelix ").lit(VARNELIX_VERSION));
}

void printUsage(Writer& out) {
    Line line;
    for (std::string_view text : kUsage) out.put(line.clear().lit(text));
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    using Action = CommandLine::Action;
    const int n = argc - 1 < kMaxArguments ? argc - 1 : kMaxArguments;  // later ones are ignored
    if (n <= 0) return stop(Action::kUsage, kExitOk);
    CommandLine c;
    for (int i = 1; i <= n; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.empty() && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") return stop(Action::kUsage, kExitOk);
            if (arg == "--version") return stop(Action::kVersion, kExitOk);
            const FlagRow* row = findFlag(flagWord(arg));
            if (!row) return stop(Action::kUsage, kExitUsage);
            float* target = valueOf(row->flag, c.settings);
            if (!target) {
                c.settings.proteinProtein = true;
                continue;
            }
            if (i == n) {
                return stop(Action::kError, kExitUsage,
                            "varnelix: " + std::string(arg) + " needs a number after it");
            }
            const std::string_view text = std::string_view(argv[i + 1]).substr(0, 50);
            if (readFreeReal(text, *target) == FreeRead::kBad) {
                return stop(Action::kError, kExitUsage,
                            "varnelix: " + std::string(arg) + ": '" + std::string(text) +
                                "' is not a number");
            }
        } else if (i > 1 && argv[i - 1][0] == '-') {
            // the value of the flag before it
        } else {
            c.fileName = std::string(arg);
        }
    }
    return c;
}

OutputNames outputNames(const std::string& input) {
    const std::size_t slash = input.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = input.find('.', base);
    const std::string stem = input.substr(0, dot);
    return {stem + "_HB.pdb", stem + "_HB.out"};
}

}  // namespace varnelix
