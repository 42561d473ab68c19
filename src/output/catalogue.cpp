/*
 * Answers the questions a run asks of the output catalogue: which rows exist for its options,
 * settings and input, which views they need, where the files go and how the help texts describe
 * them. outputExists is the central decision, and viewsOf builds on it so that the analysis
 * derives what the files will read. The functions at the end adapt the format writers to the one
 * signature the rows point to. Nothing here keeps state; the tables are constants.
 */
#include "output/catalogue.hpp"

#include <stdexcept>

#include "output/json.hpp"
#include "output/protonated.hpp"
#include "output/visual.hpp"

namespace varnelix {

namespace {

// Compares each pair of rows once, at compile time. With a repeated key outputRow would find only
// the first row, and with a repeated suffix two writers would share one file name.
constexpr bool keysUnique() {
    for (std::size_t a = 0; a < kOutputCount; ++a)
        for (std::size_t b = a + 1; b < kOutputCount; ++b)
            if (kOutputCatalogue[a].key == kOutputCatalogue[b].key ||
                kOutputCatalogue[a].suffix == kOutputCatalogue[b].suffix)
                return false;
    return true;
}
static_assert(keysUnique(), "two outputs of one key or one file name");

}  // namespace

const OutputRow& outputRow(std::string_view key) {
    for (const OutputRow& row : kOutputCatalogue)
        if (row.key == key) return row;
    // Unlike outputIndex, an unknown key raises, so OutputNames::of cannot build a file name from
    // a mistyped one.
    throw std::out_of_range("no output '" + std::string(key) + "' in the catalogue");
}

// The whole flag must match, dashes included: "tsv" gives nullptr.
const OutputOptionRow* outputOptionOf(std::string_view flag) {
    for (const OutputOptionRow& o : kOutputOptions)
        if (o.flag == flag) return &o;
    return nullptr;
}

OutputNames outputNames(const std::string& input, const std::string& outDir) {
    const std::size_t slash = input.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // The search starts after the last slash, so a dot in a folder's name cuts nothing. For
    // "data/1abc.ent.gz" base is 5 and dot is 9, which gives the stem "data/1abc", or "out/1abc"
    // with outDir "out". Without a dot the whole name is the stem.
    const std::size_t dot = input.find('.', base);
    std::string stem = input.substr(0, dot);
    if (!outDir.empty()) stem = outDir + (outDir.back() == '/' ? "" : "/") + stem.substr(base);
    return {stem};
}

bool outputExists(const OutputRow& row, const OutputRequest& asked, const Settings& settings, std::size_t models,
                  bool fitsPdb) {
    // Being asked for comes first; the presence can only narrow that down.
    if (!asked.has(row.option)) return false;
    switch (row.presence) {
        case Presence::kAlways: return true;
        case Presence::kWater: return settings.water;
        case Presence::kEnsemble: return models > 1;
        case Presence::kFlipsExamined:
        case Presence::kBasePairsFromBonds:
        case Presence::kClashesNamed: return rulesHave(row, settings.rules());
        case Presence::kProtonated: return rulesHave(row, settings.rules());
        // Needs both the rule and the fit. fitsPdb is false by default, so callers that leave it
        // out get no protonated PDB.
        case Presence::kProtonatedPdb: return rulesHave(row, settings.rules()) && fitsPdb;
    }
    return false;
}

// Joins the views of the rows that would exist. The protonated PDB is left out, as fitsPdb is not
// passed, but the CIF row has the same option, rule and view, so nothing is lost. The pairs bit is
// cleared after the union: --html without base pairs from bonds keeps residues and map.
Views viewsOf(const OutputRequest& asked, const Settings& settings) {
    Views views;
    // An ensemble's outputs read no view of their own: whatever the number
    // of models, the others decide.
    for (const OutputRow& row : kOutputCatalogue)
        if (outputExists(row, asked, settings, 2)) views = views | row.views;
    // Without base pairs from bonds the map pairs bases by their N1 and N3
    // alone, and the tables have no pairs.
    if (!settings.rules().basePairsFromBonds) views.bits &= static_cast<std::uint8_t>(~static_cast<unsigned>(View::kPairs));
    return views;
}

std::vector<std::string> outputNamesAsked(const OutputRequest& asked) {
    std::vector<std::string> names;
    for (const OutputRow& row : kOutputCatalogue)
        if (row.option == OutputOption::kAlways) names.emplace_back(row.key);
    // Goes by options, not rows, so --tsv adds "tsv" once for all its tables, and the order does
    // not depend on how the options were given.
    for (const OutputOptionRow& o : kOutputOptions)
        if (asked.has(o.option)) names.emplace_back(o.name);
    return names;
}

std::string outputOptionHelp(OutputOption option) {
    // The first row of the option speaks for all, so the records row must stay ahead of the other
    // tables, whose help is empty.
    for (const OutputRow& row : kOutputCatalogue)
        if (row.option == option) return "also write <stem>" + std::string(row.suffix) + ": " + std::string(row.help);
    return {};
}

// "Also write `<stem>_HB.tsv` (every record), ..., with `--water`
// `<stem>_HB_water.tsv` and, of an ensemble, `<stem>_HB_persistence.tsv`."
std::string outputOptionReference(OutputOption option) {
    // Two lists, because the water and persistence rows stand in the middle of the tables but are
    // named at the end of the sentence. Rows that depend on a rule count as plain ones.
    std::string always, conditional;
    for (const OutputRow& row : kOutputCatalogue) {
        if (row.option != option) continue;
        const std::string file = "`<stem>" + std::string(row.suffix) + "`" + std::string(row.reference);
        if (row.presence == Presence::kWater || row.presence == Presence::kEnsemble) {
            // The first conditional file gets no joiner here; the last line puts a comma before
            // it.
            conditional += conditional.empty() ? "" : " and, ";
            conditional += row.presence == Presence::kWater ? "with `--water` " : "of an ensemble, ";
            conditional += file;
        } else {
            always += (always.empty() ? "" : ", ") + file;
        }
    }
    // An option without rows gives an empty text rather than a sentence with no file.
    if (always.empty() && conditional.empty()) return {};
    return "Also write " + always + (conditional.empty() ? "" : ", " + conditional) + ".";
}

void writeJsonFile(Writer& out, const OutputContext& c) { writeJsonDocument(out, c.run, c.result); }

void writePymolFile(Writer& out, const OutputContext& c) {
    writePymolScript(out, std::string(c.coordinateFile), c.result);
}

void writeHtmlFile(Writer& out, const OutputContext& c) {
    writeHtmlReport(out, c.run, c.result, c.coordinates, c.map);
}

// The file is the map that write() drew once for all outputs; it is filled because this row's
// embeds asks for it.
void writeSvgFile(Writer& out, const OutputContext& c) { out.text(c.map); }

void writeProtonatedCifFile(Writer& out, const OutputContext& c) {
    const std::string& input = c.run.input;
    const std::size_t slash = input.rfind('/');
    const std::string base = input.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name passed on is cut as outputNames cuts it, but without a folder: "data/1abc.cif.gz"
    // gives "1abc".
    writeProtonatedCif(out, c.result, base.substr(0, base.find('.')));
}

// write() opens this row only when pdbMisfit is empty, so the fit is not tested again here.
void writeProtonatedPdbFile(Writer& out, const OutputContext& c) { writeProtonatedPdb(out, c.result); }

}  // namespace varnelix
