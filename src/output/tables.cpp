#include "output/tables.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

namespace varnelix {

namespace {

using Json = nlohmann::ordered_json;

// A number as the report prints it: the JSON number of that decimal text.
Json number(const std::string& text) {
    if (text.empty()) return nullptr;
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

void atomJson(Json& r, const std::string& side, const AtomFields& a) {
    r[side + "_chain"] = std::string(a.chain);
    r[side + "_residue"] = a.residue;
    r[side + "_number"] = a.number;
    r[side + "_altloc"] = a.altLoc;
    r[side + "_atom"] = a.atom;
}

// The length of the well-formed UTF-8 sequence that `text` starts with (no
// overlong forms, surrogates or code points past U+10FFFF); 0 for none.
std::size_t utf8Length(std::string_view text) {
    auto at = [text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(0);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < n || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(k) < 0x80 || at(k) > 0xbf) return 0;
    return n;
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

}  // namespace

std::string tsvEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const char c = text[k];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Well-formed UTF-8 passes whole; any other byte is escaped, so
            // that the table stays UTF-8 for the readers that insist on it.
            const std::size_t n = utf8Length(text.substr(k));
            if (n > 0) {
                out.append(text.substr(k, n));
                k += n;
                continue;
            }
        }
        ++k;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20 || u >= 0x7f) {
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

void writeTsvHeader(Writer& out, std::string_view firstColumn) {
    std::string row;
    if (!firstColumn.empty()) row.append(firstColumn).push_back('\t');
    for (std::string_view c : kTsvColumns) row.append(c).push_back('\t');
    row.back() = '\n';
    out.text(row);
}

void writeTsvRows(Writer& out, const Structure& s, const ResultLists& lists, std::string_view firstCell) {
    const std::string first = firstCell.empty() ? std::string() : tsvEscape(firstCell) + "\t";
    std::string row;
    auto cell = [&row](std::string_view v) { row.append(v).push_back('\t'); };
    auto atom = [&](const AtomFields& a) {
        cell(tsvEscape(a.chain));
        cell(tsvEscape(a.residue));
        cell(std::to_string(a.number));
        cell(tsvEscape(a.altLoc));
        cell(tsvEscape(a.atom));
    };
    forEachRecord(s, lists, [&](const RecordFields& f) {
        row.assign(first);
        cell(kSectionRows[static_cast<std::size_t>(f.section)].name);
        cell(std::to_string(f.model));
        atom(f.donor);
        cell(tsvEscape(f.hydrogen));
        atom(f.acceptor);
        for (const std::string* v : {&f.donorAcceptor, &f.hydrogenAcceptor, &f.angle, &f.torsion, &f.planarTorsion,
                                     &f.deviation, &f.hx, &f.hy, &f.hz}) {
            cell(*v);
        }
        cell(tsvEscape(f.donor.modified));
        cell(tsvEscape(f.acceptor.modified));
        cell(tsvEscape(f.donor.insertion));
        cell(tsvEscape(f.acceptor.insertion));
        row.back() = '\n';
        out.text(row);
    });
}

std::string formatName(InputFormat f) {
    switch (f) {
        case InputFormat::kPdb: return "PDB";
        case InputFormat::kMmcif: return "mmCIF";
        case InputFormat::kBinaryCif: return "BinaryCIF";
    }
    return "PDB";
}

namespace {

Json documentJson(const RunDescription& run, const Structure& s, const ResultLists& lists,
                  const CoordinateSerials* serials) {
    Json doc;
    doc["run"] = {{"program", "varnelix"},
                  {"version", VARNELIX_VERSION},
                  {"input", run.input},
                  {"format", formatName(run.format)},
                  {"compressed", run.compressed},
                  {"settings",
                   {{"max_hydrogen_acceptor", number(detail::decimals(run.settings.maxHydrogenAcceptor, 2))},
                    {"min_angle", number(detail::decimals(run.settings.minAngle, 2))},
                    {"max_donor_acceptor", number(detail::decimals(run.settings.maxDonorAcceptor, 2))},
                    {"protein_protein", run.settings.proteinProtein},
                    {"modified", run.settings.readModified},
                    {"all_donors", run.settings.allDonors},
                    {"compat", run.settings.version10Records ? Json("1.0") : Json(nullptr)}}},
                  {"outputs", run.outputs}};
    // What each chain holds: 1 protein, 2 nucleic acid.
    std::vector<int> held(s.chains.size(), 0);
    for (int i = 0; i < s.protein.count; ++i) held[static_cast<std::size_t>(s.protein.chainIndex[i])] |= 1;
    for (int i = 0; i < s.nucleic.count; ++i) held[static_cast<std::size_t>(s.nucleic.chainIndex[i])] |= 2;
    static constexpr const char* kKinds[] = {"", "protein", "nucleic", "protein and nucleic"};
    Json chains = Json::array();
    for (std::size_t k = 0; k < s.chains.size(); ++k) {
        const Chain& c = s.chains[k];
        chains.push_back({{"name", c.name == " " ? std::string() : c.name},
                          {"short", std::string(1, c.shortName)},
                          {"kind", kKinds[held[k]]}});
    }
    doc["structure"] = {{"protein_atoms", s.protein.count},
                        {"nucleic_atoms", s.nucleic.count},
                        {"models", s.models},
                        {"chains", chains},
                        {"protein_chain_count", s.chainCount},
                        {"hydrogens_skipped", s.summary.hydrogens},
                        {"modified_residues_read", s.summary.modifiedRead}};
    Json counts;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) counts[std::string(kSectionRows[n].name)] = all[n]->count();
    doc["counts"] = counts;
    Json records = Json::array();
    int index[6] = {0, 0, 0, 0, 0, 0};
    forEachRecord(s, lists, [&](const RecordFields& f) {
        Json r;
        const int k = index[f.section]++;
        r["section"] = kSectionRows[static_cast<std::size_t>(f.section)].name;
        r["model"] = f.model;
        atomJson(r, "donor", f.donor);
        r["hydrogen"] = f.hydrogen;
        atomJson(r, "acceptor", f.acceptor);
        r["donor_acceptor"] = number(f.donorAcceptor);
        r["hydrogen_acceptor"] = number(f.hydrogenAcceptor);
        r["angle"] = number(f.angle);
        r["torsion"] = number(f.torsion);
        r["planar_torsion"] = number(f.planarTorsion);
        r["deviation"] = number(f.deviation);
        r["h_x"] = number(f.hx);
        r["h_y"] = number(f.hy);
        r["h_z"] = number(f.hz);
        r["donor_modified"] = std::string(f.donor.modified);
        r["acceptor_modified"] = std::string(f.acceptor.modified);
        r["donor_insertion"] = f.donor.insertion;
        r["acceptor_insertion"] = f.acceptor.insertion;
        if (serials) {
            const ResultList& l = *all[static_cast<std::size_t>(f.section)];
            const HBondRecord& rec = l[k];
            r["donor_serial"] = serials->atom(l.donorTable(), rec.donor);
            r["acceptor_serial"] = serials->atom(rec.acceptorTable, rec.acceptor);
            const int h = serials->hydrogen[f.section][static_cast<std::size_t>(k)];
            r["hydrogen_serial"] = h > 0 ? Json(h) : Json(nullptr);
        }
        records.push_back(std::move(r));
    });
    doc["records"] = std::move(records);
    return doc;
}

}  // namespace

std::string jsonDocument(const RunDescription& run, const Structure& s, const ResultLists& lists) {
    // Bytes of the input that are not UTF-8 become U+FFFD rather than a
    // document that parsers refuse.
    return documentJson(run, s, lists, nullptr).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

std::string scriptSafe(std::string json) {
    std::string out;
    out.reserve(json.size() + json.size() / 16);
    for (std::size_t k = 0; k < json.size(); ++k) {
        const char c = json[k];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (c == '\xe2' && k + 2 < json.size() && json[k + 1] == '\x80' && (json[k + 2] == '\xa8' || json[k + 2] == '\xa9')) {
            out += json[k + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            k += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string pageData(const RunDescription& run, const Structure& s, const ResultLists& lists,
                     const CoordinateSerials& serials, std::string_view coordinates) {
    Json doc = documentJson(run, s, lists, &serials);
    doc["sections"] = sectionsJson(lists.sectionCount());
    doc["coordinates"] = std::string(coordinates);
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
