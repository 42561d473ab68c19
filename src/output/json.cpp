#include "output/json.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "derived/interface_map.hpp"
#include "output/catalogue.hpp"
#include "text/escape.hpp"
#include "varnelix_version.hpp"

namespace varnelix {

namespace {

using Json = nlohmann::ordered_json;

// A float as the report prints it with d decimals: the JSON number of that text.
Json number(float v, int d) {
    const double rounded = roundedReal(v, d);
    return std::isnan(rounded) ? Json(nullptr) : Json(rounded);
}

// The sections of a run as the pages draw them.
Json sectionsJson(std::size_t count) {
    Json sections = Json::array();
    for (std::size_t n = 0; n < count; ++n) {
        const SectionRow& row = kSectionRows[n];
        sections.push_back({{"key", row.name},
                            {"title", row.title},
                            {"color", row.colour},
                            {"modelled", hasHydrogenPosition(row)},
                            {"donors", row.donors == Table::kProtein ? "protein" : "nucleic"}});
    }
    return sections;
}

Json valueJson(const Value& v, const Column& c) {
    switch (v.kind) {
        case Value::Kind::kMissing: break;
        case Value::Kind::kText: return v.text;
        case Value::Kind::kInteger: return v.integer;
        case Value::Kind::kReal: {
            const double rounded = roundedReal(v.real, c.decimals);
            return std::isnan(rounded) ? Json(nullptr) : Json(rounded);
        }
    }
    return nullptr;
}

Json tableJson(const OutputTable& t) {
    Json rows = Json::array();
    for (std::size_t r = 0; r < t.rows(); ++r) {
        Json row;
        for (std::size_t c = 0; c < t.columns.size(); ++c) row[std::string(t.columns[c].name)] = valueJson(t.at(r, c), t.columns[c]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// With `withSerials`, each row names its atoms by their serials in the
// coordinate file, for the page.
Json documentJson(const RunDescription& run, const Result& result, bool withSerials) {
    const Structure& s = result.structure;
    const ResultLists& lists = result.lists;
    const DerivedViews& views = result.views;
    const CoordinateSerials* serials = withSerials ? &result.serials : nullptr;
    Json doc;
    doc["run"] = {{"program", "varnelix"},
                  {"version", VARNELIX_VERSION},
                  {"input", run.input},
                  {"format", formatName(run.format)},
                  {"compressed", run.compressed},
                  {"settings",
                   {{"max_hydrogen_acceptor", number(run.settings.maxHydrogenAcceptor, 2)},
                    {"min_angle", number(run.settings.minAngle, 2)},
                    {"max_donor_acceptor", number(run.settings.maxDonorAcceptor, 2)},
                    {"protein_protein", run.settings.proteinProtein},
                    {"modified", run.settings.readModified},
                    {"all_donors", run.settings.allDonors},
                    // Named only when a version other than the current one is asked for.
                    {"compat", run.settings.compat == Compat::kCurrent
                                   ? Json(nullptr)
                                   : Json(std::string(compatName(run.settings.compat)))}}},
                  {"outputs", run.outputs}};
    // Said only when asked for, so that other runs write what they always did.
    if (run.settings.inputHydrogens) doc["run"]["settings"]["hydrogens"] = "input";
    const Rules rules = run.settings.rules();
    // Rules that examine no flip leave the documents of their versions as they were.
    if (rules.flipsExamined) doc["run"]["settings"]["flips"] = run.settings.applyFlips ? "apply" : "report";
    auto kindOf = [](int bits) {
        std::string kind;
        for (const auto& [bit, name] : {std::pair{1, "protein"}, std::pair{2, "nucleic"}, std::pair{4, "water"}})
            if (bits & bit) kind += (kind.empty() ? "" : " and ") + std::string(name);
        return kind;
    };
    Json chains = Json::array();
    for (std::size_t k = 0; k < s.chains.size(); ++k) {
        const Chain& c = s.chains[k];
        chains.push_back({{"name", c.name == " " ? std::string() : c.name},
                          {"short", std::string(1, c.shortName)},
                          {"kind", kindOf(c.holds)}});
    }
    doc["structure"] = {{"protein_atoms", s.summary.proteinAtoms},
                        {"nucleic_atoms", s.summary.nucleicAtoms},
                        {"models", s.models},
                        {"chains", chains},
                        {"protein_chain_count", s.chainCount},
                        {"water_atoms", s.summary.waterAtoms},
                        {"hydrogens_skipped", s.summary.hydrogens},
                        {"modified_residues_read", s.summary.modifiedRead}};
    if (run.settings.inputHydrogens) doc["structure"]["hydrogens_read"] = s.summary.hydrogensKept;
    Json counts;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) counts[std::string(kSectionRows[n].name)] = all[n]->count();
    doc["counts"] = counts;
    // Every table, whenever the run's rules have it (empty where its own file
    // is not written).
    for (const OutputRow& row : kOutputCatalogue) {
        if (row.jsonKey.empty()) continue;
        if (!rulesHave(row, rules)) continue;
        doc[std::string(row.jsonKey)] = tableJson(row.table->build(result));
    }
    if (serials) {
        Json& records = doc["records"];
        std::size_t row = 0;
        for (std::size_t n = 0; n < all.size(); ++n) {
            const ResultList& l = *all[n];
            for (int k = 0; k < l.count(); ++k) {
                const HBondRecord& rec = l[k];
                Json& r = records[row++];
                r["donor_serial"] = serials->atom(l.donorTable(), rec.donor);
                r["acceptor_serial"] = serials->atom(rec.acceptorTable, rec.acceptor);
                const int h = serials->hydrogen[n][static_cast<std::size_t>(k)];
                r["hydrogen_serial"] = h > 0 ? Json(h) : Json(nullptr);
            }
        }
        // The page draws each bond from its best hydrogen (or the file's), or its donor.
        for (std::size_t k = 0; k < views.bonds.size(); ++k) {
            const Bond& b = views.bonds[k];
            Json& r = doc["bonds"][k];
            r["donor_serial"] = serials->atom(b.donorTable, b.donor);
            r["acceptor_serial"] = serials->atom(b.acceptorTable, b.acceptor);
            const int h = b.bestSection >= 0
                              ? serials->hydrogen[static_cast<std::size_t>(b.bestSection)][static_cast<std::size_t>(b.bestIndex)]
                          : b.planarSection >= 0
                              ? serials->hydrogen[static_cast<std::size_t>(b.planarSection)][static_cast<std::size_t>(b.planarIndex)]
                              : 0;
            r["hydrogen_serial"] = h > 0 ? Json(h) : Json(nullptr);
        }
    }
    if (rules.basePairsFromBonds) {
        Json lines = Json::array();
        for (const DotBracket& d : dotBrackets(s, result.pairs)) {
            const std::string& chain = s.chains[static_cast<std::size_t>(d.chain)].name;
            lines.push_back({{"chain", chain == " " ? std::string() : chain}, {"sequence", d.sequence},
                             {"dot_bracket", d.brackets}});
        }
        doc["secondary_structure"] = std::move(lines);
    }
    if (serials) {
        for (std::size_t k = 0; k < views.waterBridges.size(); ++k) {
            const WaterBridge& w = views.waterBridges[k];
            Json& r = doc["water_bridges"][k];
            r["protein_serial"] = serials->atom(Table::kProtein, w.protein);
            r["nucleic_serial"] = serials->atom(Table::kNucleic, w.nucleic);
            const Vec3 at = s.water.pos[w.water];
            r["water_xyz"] = {number(at.x, 3), number(at.y, 3), number(at.z, 3)};
        }
    }
    return doc;
}

}  // namespace

std::string formatName(InputFormat f) {
    switch (f) {
        case InputFormat::kPdb: return "PDB";
        case InputFormat::kMmcif: return "mmCIF";
        case InputFormat::kBinaryCif: return "BinaryCIF";
    }
    return "PDB";
}

std::string jsonDocument(const RunDescription& run, const Result& result) {
    // Bytes of the input that are not UTF-8 become U+FFFD rather than a
    // document that parsers refuse.
    return documentJson(run, result, false).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

std::string pageData(const RunDescription& run, const Result& result, std::string_view coordinates,
                     std::string_view mapSvg) {
    Json doc = documentJson(run, result, true);
    doc["sections"] = sectionsJson(result.lists.sectionCount());
    doc["coordinates"] = std::string(coordinates);
    doc["interface_map"] = std::string(mapSvg);
    Json classes = Json::array();
    for (const MapClassRow& c : kMapClasses)
        classes.push_back({{"key", c.name}, {"title", c.title}, {"color", c.colour}});
    doc["map_classes"] = std::move(classes);
    return scriptSafe(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string indexData(const std::vector<IndexEntry>& entries) {
    Json doc;
    doc["program"] = "varnelix";
    doc["version"] = VARNELIX_VERSION;
    doc["sections"] = sectionsJson(entries.empty() ? 5 : entries.front().sections);
    Json structures = Json::array();
    for (const IndexEntry& e : entries) {
        Json counts;
        for (std::size_t n = 0; n < e.sections; ++n) counts[std::string(kSectionRows[n].name)] = e.counts[n];
        structures.push_back({{"name", e.name},
                              {"report", e.report},
                              {"status", e.ok ? "ok" : "failed"},
                              {"error", e.error},
                              {"counts", counts},
                              {"deviations", {{"protein", e.proteinDeviations}, {"nucleic", e.nucleicDeviations}}}});
    }
    doc["structures"] = std::move(structures);
    return scriptSafe(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace varnelix
