#pragma once
// The one catalogue of what a structure's run writes: a row per output file.
// The staging of a run, the batch's combined tables, the JSON document's
// tables, the Python properties, the --help lines and the option reference
// of the output options and the reference's output table all read it, so
// that a new table is one row here, its column list and its builder.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/tables.hpp"

namespace varnelix {

// The option that asks for an output; the report and the coordinate file are
// always written.
enum class OutputOption : std::uint8_t { kAlways, kTsv, kJson, kPymol, kHtml, kSvg, kProtonated };
inline constexpr std::size_t kOutputOptionCount = 7;

// The options of the outputs as the command line, the JSON document's
// "outputs" and Python's Result.write name them.
struct OutputOptionRow {
    OutputOption option;
    std::string_view name;  // "tsv"
    std::string_view flag;  // "--tsv"
};
inline constexpr OutputOptionRow kOutputOptions[] = {
    {OutputOption::kTsv, "tsv", "--tsv"},       {OutputOption::kJson, "json", "--json"},
    {OutputOption::kPymol, "pymol", "--pymol"}, {OutputOption::kHtml, "html", "--html"},
    {OutputOption::kSvg, "svg", "--svg"},       {OutputOption::kProtonated, "protonated", "--protonated"},
};

// The options a run was given: which outputs beyond the report and the
// coordinate file it writes.
struct OutputRequest {
    std::uint8_t asked = 1u << static_cast<unsigned>(OutputOption::kAlways);
    constexpr bool has(OutputOption o) const { return (asked >> static_cast<unsigned>(o) & 1u) != 0; }
    constexpr OutputRequest& ask(OutputOption o) {
        asked = static_cast<std::uint8_t>(asked | 1u << static_cast<unsigned>(o));
        return *this;
    }
    friend constexpr bool operator==(OutputRequest, OutputRequest) = default;
};

// When an output that was asked for is written.
enum class Presence : std::uint8_t {
    kAlways,
    kWater,         // with --water
    kEnsemble,      // of a file of several models, known once it is read
    kFlipsExamined,       // where the rules examine flips
    kBasePairsFromBonds,  // where the rules find base pairs from the bases' bonds
    kClashesNamed,        // where the rules name clashes
    kProtonated,          // where the rules write the protonated structure
    kProtonatedPdb,       // and the structure fits the PDB format, known once it is read
};

// The rule an output needs; null for one that every version's rules write.
constexpr bool Rules::*ruleOf(Presence p) {
    switch (p) {
        case Presence::kFlipsExamined: return &Rules::flipsExamined;
        case Presence::kBasePairsFromBonds: return &Rules::basePairsFromBonds;
        case Presence::kClashesNamed: return &Rules::clashesNamed;
        case Presence::kProtonated:
        case Presence::kProtonatedPdb: return &Rules::protonatedStructure;
        default: return nullptr;
    }
}

// What the writer of a file that is not a table reads.
struct RunDescription;
struct OutputContext {
    const Result& result;
    const RunDescription& run;
    std::string_view coordinateFile;  // the coordinate file's name beside the other outputs
    std::string_view coordinates;     // its text, for the outputs that embed it
    std::string_view map;             // the interface map's SVG, for the outputs that show it
};

// A file that is not a table.
using FileWriter = void (*)(Writer&, const OutputContext&);

// Which of a file's contents the run asks the context for.
enum class Embeds : std::uint8_t { kNothing, kMap, kCoordinatesAndMap };

struct OutputRow {
    std::string_view key;          // the output's name in the code and the documents
    std::string_view suffix;       // after the stem: "_HB_bonds.tsv"
    OutputOption option;           // the option that asks for it
    Presence presence;             // when, asked for, it is written
    Views views;                   // the views it reads
    const TableDefinition* table;  // its table, for a TSV file; nullptr otherwise
    FileWriter writer;             // the writer of any other file; nullptr for the report and coordinate file
    Embeds embeds;
    std::string_view jsonKey;      // its array in the JSON document; empty for none
    std::string_view pythonName;   // its property of Python's Result; empty for none
    std::string_view batchFile;    // a batch's table of every structure's rows; empty for none
    // Its --help line, for the first output of its option ("every record as a
    // row of a table").
    std::string_view help;
    // What the option reference says of it after its file name (Markdown):
    // " (every record)" in a list, ", a PyMOL script ..." alone.
    std::string_view reference;
    // The reference's output table: what it holds (Markdown).
    std::string_view doc;
};

void writeJsonFile(Writer& out, const OutputContext& c);
void writePymolFile(Writer& out, const OutputContext& c);
void writeHtmlFile(Writer& out, const OutputContext& c);
void writeSvgFile(Writer& out, const OutputContext& c);
void writeProtonatedCifFile(Writer& out, const OutputContext& c);
void writeProtonatedPdbFile(Writer& out, const OutputContext& c);

inline constexpr Views kNoViews{};

inline constexpr OutputRow kOutputCatalogue[] = {
    {"report", "_HB.out", OutputOption::kAlways, Presence::kAlways, kNoViews, nullptr, nullptr, Embeds::kNothing,
     "", "", "", "", "", "the report: the records of each section and its count line"},
    {"coordinates", "_HB.pdb", OutputOption::kAlways, Presence::kAlways, kNoViews, nullptr, nullptr,
     Embeds::kNothing, "", "", "", "", "",
     "every atom read, each donor preceded by the modelled hydrogens of its best positions"},
    {"records", "_HB.tsv", OutputOption::kTsv, Presence::kAlways, kNoViews, &kRecordsTable, nullptr, Embeds::kNothing,
     "records", "records", "varnelix-records.tsv", "every record as a row of a table", " (every record)",
     "every record, in report order"},
    {"bonds", "_HB_bonds.tsv", OutputOption::kTsv, Presence::kAlways, kNoViews, &kBondsTable, nullptr,
     Embeds::kNothing, "bonds", "bonds", "varnelix-bonds.tsv", "", " (one row per bond)",
     "one row per bond: donor atom, hydrogen and acceptor atom of one model"},
    {"residues", "_HB_residues.tsv", OutputOption::kTsv, Presence::kAlways, Views{} | View::kResidues,
     &kResiduesTable, nullptr, Embeds::kNothing, "residues", "residues", "varnelix-residues.tsv", "",
     " (one row per residue)", "one row per residue that takes part, its bonds by class"},
    {"water", "_HB_water.tsv", OutputOption::kTsv, Presence::kWater, kNoViews, &kWaterTable, nullptr,
     Embeds::kNothing, "water_bridges", "water_bridges", "varnelix-water.tsv", "", "",
     "one row per water that bridges protein and nucleic acid"},
    {"persistence", "_HB_persistence.tsv", OutputOption::kTsv, Presence::kEnsemble, kNoViews, &kPersistenceTable,
     nullptr, Embeds::kNothing, "persistence", "persistence", "", "", "",
     "one row per contact across the models, with the share of models that have it"},
    {"flips", "_HB_flips.tsv", OutputOption::kTsv, Presence::kFlipsExamined, kNoViews, &kFlipsTable, nullptr,
     Embeds::kNothing, "flips", "flips", "varnelix-flips.tsv", "", " (the residues examined for a flip)",
     "one row per asparagine, glutamine and histidine examined for a flip"},
    {"pairs", "_HB_pairs.tsv", OutputOption::kTsv, Presence::kBasePairsFromBonds, Views{} | View::kPairs, &kPairsTable,
     nullptr, Embeds::kNothing, "pairs", "pairs", "varnelix-pairs.tsv", "",
     " (one row per base pair of the nucleic acid)", "one row per base pair of the nucleic acid"},
    {"clashes", "_HB_clashes.tsv", OutputOption::kTsv, Presence::kClashesNamed, kNoViews, &kClashesTable, nullptr,
     Embeds::kNothing, "clashes", "clashes", "varnelix-clashes.tsv", "", " (the atom pairs too close to be bonds)",
     "one row per pair of atoms too close to be a hydrogen bond's: a donor and an acceptor under 2.5 Å, heavy "
     "atoms of protein and nucleic acid under 2.2 Å"},
    {"json", "_HB.json", OutputOption::kJson, Presence::kAlways, View::kResidues | View::kPairs, nullptr,
     writeJsonFile, Embeds::kNothing, "", "", "", "the run, the structure and the records",
     ": the run, the structure, the records and every table, as `docs/varnelix.schema.json` describes it",
     "the run, the structure, the records and every table"},
    {"pymol", "_HB.pml", OutputOption::kPymol, Presence::kAlways, kNoViews, nullptr, writePymolFile,
     Embeds::kNothing, "", "", "", "a PyMOL script that shows the bonds",
     ", a PyMOL script that loads `<stem>_HB.pdb` and draws every best-position bond",
     "a PyMOL script that loads the coordinate file and draws every best-position bond"},
    {"html", "_HB.html", OutputOption::kHtml, Presence::kAlways, View::kResidues | View::kPairs | View::kMap,
     nullptr, writeHtmlFile, Embeds::kCoordinatesAndMap, "", "", "",
     "a report with a 3-D view, a map of the interface and plots",
     ", one page that works offline: a 3-D view, the map of the interface, the tables and plots; in a batch also "
     "`varnelix-index.html`",
     "one page that works offline: a 3-D view, the map of the interface, the tables and plots"},
    {"svg", "_HB.svg", OutputOption::kSvg, Presence::kAlways, View::kPairs | View::kMap, nullptr, writeSvgFile,
     Embeds::kMap, "", "", "", "the map of the interface, a picture for a figure",
     ", the 2-D map of the interface as a standalone picture: the nucleic acid as ladders of base pairs, each "
     "protein residue that bonds a box beside the nucleotides it touches, a line per bond to the phosphate, the "
     "sugar or the base's major- or minor-groove edge; in a batch, one per structure",
     "the 2-D map of the interface as a standalone picture"},
    {"protonated_cif", "_HB_protonated.cif", OutputOption::kProtonated, Presence::kProtonated,
     Views{} | View::kProtonation, nullptr, writeProtonatedCifFile, Embeds::kNothing, "", "", "",
     "the input's atoms with every polar hydrogen placed, as mmCIF and PDB",
     " (PDBx/mmCIF: every atom record of the input as read, waters, ligands, ions and every model, alternate "
     "location, occupancy, B-factor, element and charge, with every polar hydrogen of the protein's and the "
     "nucleic acid's donors at its one place)",
     "the protonated structure: every atom record of the input and every polar hydrogen of the donors"},
    {"protonated_pdb", "_HB_protonated.pdb", OutputOption::kProtonated, Presence::kProtonatedPdb,
     Views{} | View::kProtonation, nullptr, writeProtonatedPdbFile, Embeds::kNothing, "", "", "", "",
     " (the same in the PDB format, when the structure fits its columns); not with `--compat 1.2` or earlier",
     "the protonated structure in the PDB format, when the structure fits its columns"},
};
inline constexpr std::size_t kOutputCount = std::size(kOutputCatalogue);

// The row of `key`; raises std::out_of_range for a key the catalogue lacks.
const OutputRow& outputRow(std::string_view key);
// Its place in the catalogue; kOutputCount for none.
constexpr std::size_t outputIndex(std::string_view key) {
    std::size_t k = 0;
    while (k < kOutputCount && kOutputCatalogue[k].key != key) ++k;
    return k;
}

// The outputs stand beside the input, or in `outDir` when one is given: the
// stem is the name up to the first "." of its last path component.
struct OutputNames {
    std::string stem;  // with its folder
    std::string of(const OutputRow& row) const { return stem + std::string(row.suffix); }
    std::string of(std::string_view key) const { return of(outputRow(key)); }
};
OutputNames outputNames(const std::string& input, const std::string& outDir = {});

// The run's settings and what was read decide which asked outputs exist:
// `models`, the number of models read (0 before the file is read: the
// outputs of an ensemble are not yet known).
// `fitsPdb`: the structure read fits the PDB format (false before it is read).
bool outputExists(const OutputRow& row, const OutputRequest& asked, const Settings& settings, std::size_t models,
                  bool fitsPdb = false);
// Whether the run's rules have the output at all (the JSON document leaves
// out only the tables they lack).
constexpr bool rulesHave(const OutputRow& row, const Rules& rules) {
    const bool Rules::*rule = ruleOf(row.presence);
    return !rule || rules.*rule;
}
// Decidable before the input is read.
constexpr bool knownBeforeReading(const OutputRow& row) {
    return row.presence != Presence::kEnsemble && row.presence != Presence::kProtonatedPdb;
}

// The views the outputs asked for read.
Views viewsOf(const OutputRequest& asked, const Settings& settings);

// The names of the outputs asked for, as the JSON document's "outputs" gives
// them: "report", "coordinates", then the options in catalogue order.
std::vector<std::string> outputNamesAsked(const OutputRequest& asked);

// The output option of a command-line option ("--tsv"); nullptr for another.
const OutputOptionRow* outputOptionOf(std::string_view flag);
// The output options' --help line and their option reference (Markdown),
// composed from their rows.
std::string outputOptionHelp(OutputOption option);
std::string outputOptionReference(OutputOption option);

}  // namespace varnelix
