/*
 * Turns a run into JSON: a document for scripts, the same document with more members for the HTML
 * page, and the data of a batch's index page. Small parts are built as ordered_json trees, while
 * the tables go row by row through a JsonRowSink into the same JsonWriter. writeDocument fills an
 * object that its caller has begun and must end, which lets pageData append members of its own.
 * Members come out in the order they are added, so moving a statement changes the output.
 */
#include "output/json.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "derived/interface_map.hpp"
#include "output/catalogue.hpp"
#include "output/json_writer.hpp"
#include "text/escape.hpp"
#include "varnelix_version.hpp"

namespace varnelix {

namespace {

using Json = nlohmann::ordered_json;

// A float as the report prints it with d decimals: the JSON number of that text.
Json number(float v, int d) {
    const double rounded = roundedReal(v, d);
    // JSON has no NaN, so such a value becomes null.
    return std::isnan(rounded) ? Json(nullptr) : Json(rounded);
}

// The sections of a run as the pages draw them.
Json sectionsJson(std::size_t count) {
    // Made an array at once, so that a count of 0 gives [] and not null.
    Json sections = Json::array();
    for (std::size_t n = 0; n < count; ++n) {
        // Sections are rows of kSectionRows from the first on, so count may not exceed its length.
        const SectionRow& row = kSectionRows[n];
        sections.push_back({{"key", row.name},
                            {"title", row.title},
                            {"color", row.colour},
                            {"modelled", hasHydrogenPosition(row)},
                            {"donors", row.donors == Table::kProtein ? "protein" : "nucleic"}});
    }
    return sections;
}

// What the document says of the run.
Json runJson(const RunDescription& run) {
    const Settings& settings = run.settings;
    Json described = {{"program", "varnelix"},
                      {"version", VARNELIX_VERSION},
                      {"input", run.input},
                      {"format", formatName(run.format)},
                      {"compressed", run.compressed},
                      {"settings",
                       {{"max_hydrogen_acceptor", number(settings.maxHydrogenAcceptor, 2)},
                        {"min_angle", number(settings.minAngle, 2)},
                        {"max_donor_acceptor", number(settings.maxDonorAcceptor, 2)},
                        {"protein_protein", settings.proteinProtein},
                        {"modified", settings.readModified},
                        {"all_donors", settings.allDonors},
                        // Named only when a version other than the current one is asked for.
                        {"compat", settings.compat == Compat::kCurrent ? Json(nullptr)
                                                                       : Json(std::string(compatName(settings.compat)))}}},
                      {"outputs", run.outputs}};
    // Said only when asked for, so that other runs write what they always did.
    if (settings.inputHydrogens) described["settings"]["hydrogens"] = "input";
    // Rules that examine no flip leave the documents of their versions as they were.
    if (settings.rules().flipsExamined) described["settings"]["flips"] = settings.applyFlips ? "apply" : "report";
    return described;
}

// What was read: the atoms, models and chains.
Json structureJson(const Structure& s, const Settings& settings) {
    // The bits add up: 3 gives "protein and nucleic", 5 gives "protein and water", and 0 gives an
    // empty text.
    auto kindOf = [](int bits) {
        std::string kind;
        for (const auto& [bit, name] : {std::pair{1, "protein"}, std::pair{2, "nucleic"}, std::pair{4, "water"}})
            if (bits & bit) kind += (kind.empty() ? "" : " and ") + std::string(name);
        return kind;
    };
    Json chains = Json::array();
    for (const Chain& c : s.chains) {
        // A chain named by a single space is given as an empty name; secondaryStructureJson does
        // the same, so that the two can be matched.
        chains.push_back({{"name", c.name == " " ? std::string() : c.name},
                          {"short", std::string(1, c.shortName)},
                          {"kind", kindOf(c.holds)}});
    }
    Json structure = {{"protein_atoms", s.summary.proteinAtoms},
                      {"nucleic_atoms", s.summary.nucleicAtoms},
                      {"models", s.models},
                      {"chains", chains},
                      {"protein_chain_count", s.chainCount},
                      {"water_atoms", s.summary.waterAtoms},
                      {"hydrogens_skipped", s.summary.hydrogens},
                      {"modified_residues_read", s.summary.modifiedRead}};
    // Added last, and only for runs that use the input's hydrogens; other documents lack the key
    // altogether.
    if (settings.inputHydrogens) structure["hydrogens_read"] = s.summary.hydrogensKept;
    return structure;
}

// The nth list is counted under the name of the nth section row, so lists.all() and kSectionRows
// must keep the same order.
Json countsJson(const ResultLists& lists) {
    Json counts;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) counts[std::string(kSectionRows[n].name)] = all[n]->count();
    return counts;
}

Json secondaryStructureJson(const Result& result) {
    const Structure& s = result.structure;
    Json lines = Json::array();
    for (const DotBracket& d : result.secondaryStructure) {
        // d.chain is an index into the structure's chains, not a name.
        const std::string& chain = s.chains[static_cast<std::size_t>(d.chain)].name;
        lines.push_back({{"chain", chain == " " ? std::string() : chain}, {"sequence", d.sequence},
                         {"dot_bracket", d.brackets}});
    }
    return lines;
}

// The caller has already written the key; the array that the sink writes becomes its value.
void writeTable(JsonWriter& out, const TableDefinition& table, const Result& result, JsonRowSink::RowExtra extra) {
    JsonRowSink sink(out, std::move(extra));
    streamTable(table, result, sink);
}

// The serial numbers of each record's atoms, for the page: the records come
// list by list, as the table gives them.
JsonRowSink::RowExtra recordSerials(const Result& result) {
    struct Cursor {
        std::size_t list = 0;
        int record = 0;
    };
    // The position lives in the closure and the row index is ignored. It must therefore be called
    // once for each row, in table order, and each pass over the table needs a new closure. The
    // result is held by reference and must outlive it.
    return [&result, at = Cursor{}](std::size_t, JsonWriter& out) mutable {
        const auto all = result.lists.all();
        // A loop rather than a single step, because several lists in a row may be empty. With
        // counts 2, 0 and 3, the third row finds record 2 past the end of list 0, passes over list
        // 1 and lands on record 0 of list 2.
        while (at.record >= all[at.list]->count()) {
            ++at.list;
            at.record = 0;
        }
        const ResultList& l = *all[at.list];
        const HBondRecord& rec = l[at.record];
        const CoordinateSerials& serials = result.serials;
        // The donor's table is a property of the whole list, while the acceptor's is kept in each
        // record.
        out.key("donor_serial").integer(serials.atom(l.donorTable(), rec.donor));
        out.key("acceptor_serial").integer(serials.atom(rec.acceptorTable, rec.acceptor));
        const int h = serials.hydrogen[at.list][static_cast<std::size_t>(at.record)];
        // No positive serial means no hydrogen to name; the key is still written, with null, so
        // that the rows keep the same members.
        h > 0 ? out.key("hydrogen_serial").integer(h) : out.key("hydrogen_serial").null();
        ++at.record;
    };
}

// The page draws each bond from its best hydrogen (or the file's), or its donor.
JsonRowSink::RowExtra bondSerials(const Result& result) {
    // Here the row index is used directly, so the table's rows must follow the order of
    // views.bonds.
    return [&result](std::size_t k, JsonWriter& out) {
        const Bond& b = result.views.bonds[k];
        const CoordinateSerials& serials = result.serials;
        out.key("donor_serial").integer(serials.atom(b.donorTable, b.donor));
        out.key("acceptor_serial").integer(serials.atom(b.acceptorTable, b.acceptor));
        // A negative section means there is none. The best hydrogen is tried first, then the
        // planar one, and otherwise 0 leads to null below. With bestSection -1, planarSection 2
        // and planarIndex 7, the serial is serials.hydrogen[2][7].
        const int h = b.bestSection >= 0
                          ? serials.hydrogen[static_cast<std::size_t>(b.bestSection)][static_cast<std::size_t>(b.bestIndex)]
                      : b.planarSection >= 0
                          ? serials.hydrogen[static_cast<std::size_t>(b.planarSection)][static_cast<std::size_t>(b.planarIndex)]
                          : 0;
        h > 0 ? out.key("hydrogen_serial").integer(h) : out.key("hydrogen_serial").null();
    };
}

// Row k is water bridge k. The two bridged atoms are named by serial, but the water by its
// position, as an array of three numbers.
JsonRowSink::RowExtra waterSerials(const Result& result) {
    return [&result](std::size_t k, JsonWriter& out) {
        const WaterBridge& w = result.views.waterBridges[k];
        out.key("protein_serial").integer(result.serials.atom(Table::kProtein, w.protein));
        out.key("nucleic_serial").integer(result.serials.atom(Table::kNucleic, w.nucleic));
        const Vec3 at = result.structure.water.pos[w.water];
        out.key("water_xyz").beginArray();
        for (const float v : {at.x, at.y, at.z}) out.value(number(v, 3));
        out.endArray();
    };
}

// The serials the page gives the rows of a table; none for most.
JsonRowSink::RowExtra serialsOf(const TableDefinition& table, const Result& result) {
    // Tables are told apart by address, so the catalogue must point to these very objects; an
    // equal copy would get no serials.
    if (&table == &kRecordsTable) return recordSerials(result);
    if (&table == &kBondsTable) return bondSerials(result);
    if (&table == &kWaterTable) return waterSerials(result);
    // Becomes an empty function, which JsonRowSink::row tests for before calling.
    return nullptr;
}

// The members of the document, into the object `out` has begun. With
// `withSerials`, each row names its atoms by their serials in the
// coordinate file, for the page.
void writeDocument(JsonWriter& out, const RunDescription& run, const Result& result, bool withSerials) {
    out.key("run").value(runJson(run));
    out.key("structure").value(structureJson(result.structure, run.settings));
    out.key("counts").value(countsJson(result.lists));
    // Every table, whenever the run's rules have it (empty where its own file
    // is not written).
    const Rules rules = run.settings.rules();
    for (const OutputRow& row : kOutputCatalogue) {
        // Rows without a JSON key are left out, as are those the rules lack; row.table is followed
        // only past this test.
        if (row.jsonKey.empty() || !rulesHave(row, rules)) continue;
        out.key(row.jsonKey);
        // The extra is made anew for each table written, so the cursor of recordSerials starts at
        // the first record every time.
        writeTable(out, *row.table, result, withSerials ? serialsOf(*row.table, result) : nullptr);
    }
    if (rules.basePairsFromBonds) out.key("secondary_structure").value(secondaryStructureJson(result));
}

}  // namespace

std::string formatName(InputFormat f) {
    switch (f) {
        case InputFormat::kPdb: return "PDB";
        case InputFormat::kMmcif: return "mmCIF";
        case InputFormat::kBinaryCif: return "BinaryCIF";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn of an enumerator without a case.
    return "PDB";
}

void writeJsonDocument(Writer& out, const RunDescription& run, const Result& result) {
    // Bytes of the input that are not UTF-8 become U+FFFD rather than a
    // document that parsers refuse.
    JsonWriter json(out, JsonWriter::Layout::kIndented);
    json.beginObject();
    writeDocument(json, run, result, false);
    json.endObject();
    // The writer hands text on by itself only once 65536 bytes have gathered, so the rest must be
    // flushed here. The newline goes straight to `out` and would otherwise land before that rest.
    json.flush();
    out.text("\n");
}

// Without a Writer the text gathers in the JsonWriter until take(). Layout, calls and final
// newline must stay the same as in writeJsonDocument for the two to agree.
std::string jsonDocument(const RunDescription& run, const Result& result) {
    JsonWriter json(JsonWriter::Layout::kIndented);
    json.beginObject();
    writeDocument(json, run, result, false);
    json.endObject();
    return json.take() + "\n";
}

std::string pageData(const RunDescription& run, const Result& result, std::string_view coordinates,
                     std::string_view mapSvg) {
    JsonWriter json(JsonWriter::Layout::kCompact);
    json.beginObject();
    // The shared members come first, with serials; the page's own follow in the same object, which
    // is still open.
    writeDocument(json, run, result, true);
    json.key("sections").value(sectionsJson(result.lists.sectionCount()));
    json.key("coordinates").text(coordinates);
    json.key("interface_map").text(mapSvg);
    Json classes = Json::array();
    for (const MapClassRow& c : kMapClasses)
        classes.push_back({{"key", c.name}, {"title", c.title}, {"color", c.colour}});
    json.key("map_classes").value(classes);
    json.endObject();
    // Applied to the finished text, so that it covers the coordinates and the SVG as well as the
    // tables.
    return scriptSafe(json.take());
}

// Built as one tree, since it holds only counts and deviations for each structure and no tables.
std::string indexData(const std::vector<IndexEntry>& entries) {
    Json doc;
    doc["program"] = "varnelix";
    doc["version"] = VARNELIX_VERSION;
    // The first entry speaks for the whole batch, so entries should share one section count; an
    // empty batch gets 5.
    doc["sections"] = sectionsJson(entries.empty() ? 5 : entries.front().sections);
    Json structures = Json::array();
    for (const IndexEntry& e : entries) {
        Json counts;
        // IndexEntry::counts has six places, so e.sections may be at most 6.
        for (std::size_t n = 0; n < e.sections; ++n) counts[std::string(kSectionRows[n].name)] = e.counts[n];
        structures.push_back({{"name", e.name},
                              {"report", e.report},
                              {"status", std::string(e.status.empty() ? (e.ok ? "ok" : "failed") : e.status)},
                              {"error", e.error},
                              {"counts", counts},
                              {"deviations", {{"protein", e.proteinDeviations}, {"nucleic", e.nucleicDeviations}}}});
    }
    doc["structures"] = std::move(structures);
    // Compact (-1). The replace handler turns bytes that are not UTF-8 into U+FFFD, where the
    // default handler would throw.
    return scriptSafe(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace varnelix
