#include "output/tables.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "derived/interface_map.hpp"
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

}  // namespace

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

std::size_t OutputTable::column(std::string_view name) const {
    std::size_t c = 0;
    while (c < columns.size() && columns[c].name != name) ++c;
    return c;
}

std::string realText(double value, int decimals) {
    // A float of the records through the formatter of the report, so the two
    // agree to the digit; a statistic across models, a double, through
    // to_chars, which rounds the same way and reads no locale.
    const float single = static_cast<float>(value);
    if (static_cast<double>(single) == value || !std::isfinite(value)) return detail::decimals(single, decimals);
    return fixedDecimals(value, decimals);
}

double roundedReal(double value, int decimals) {
    const std::string digits = realText(value, decimals);
    double v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return ec == std::errc() && end == digits.data() + digits.size() ? v : std::nan("");
}

void writeTsvHeader(Writer& out, std::span<const Column> columns, std::string_view firstColumn) {
    std::string row;
    if (!firstColumn.empty()) row.append(firstColumn).push_back('\t');
    for (const Column& c : columns) row.append(c.name).push_back('\t');
    row.back() = '\n';
    out.text(row);
}

void writeTsvRows(Writer& out, const OutputTable& t, std::string_view firstCell) {
    const std::string first = firstCell.empty() ? std::string() : tsvEscape(firstCell) + "\t";
    std::string row;
    for (std::size_t r = 0; r < t.rows(); ++r) {
        row.assign(first);
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            const Value& v = t.at(r, c);
            switch (v.kind) {
                case Value::Kind::kMissing: break;
                case Value::Kind::kText: row.append(tsvEscape(v.text)); break;
                case Value::Kind::kInteger: row.append(std::to_string(v.integer)); break;
                case Value::Kind::kReal: row.append(realText(v.real, t.columns[c].decimals)); break;
            }
            row.push_back('\t');
        }
        row.back() = '\n';
        out.text(row);
    }
}

namespace {

Value text(std::string_view v) { return {Value::Kind::kText, std::string(v), 0, 0}; }
Value integer(long v) { return {Value::Kind::kInteger, {}, v, 0}; }
Value real(double v) { return {Value::Kind::kReal, {}, 0, v}; }
Value none() { return {}; }

// A share across models with three decimals, in a cell of text.
std::string shareText(double v) { return realText(v, 3); }

// Chain, residue, number, insertion code, alternate location and atom of
// one atom, as cells; a residue has neither of the last two, a bond across
// models no alternate location.
void atomCells(const Structure& s, Table t, int i, std::vector<Value>& row, bool withAltLoc = true,
               bool withAtom = true) {
    AtomFields f;
    detail::atomFields(s, s.table(t), i, f);
    row.push_back(text(f.chain));
    row.push_back(text(f.residue));
    row.push_back(integer(f.number));
    row.push_back(text(f.insertion));
    if (withAltLoc) row.push_back(text(f.altLoc));
    if (withAtom) row.push_back(text(f.atom));
}

// The classes of a bond in the order of the records, bonds and persistence
// tables: donor_side, nucleic_moiety, groove, protein_part.
void classCells(const BondClasses& c, std::vector<Value>& row) {
    row.push_back(text(sideName(c.donorSide)));
    row.push_back(text(nameOf(c.moiety)));
    row.push_back(text(nameOf(c.groove)));
    row.push_back(text(nameOf(c.part)));
}

OutputTable tableOf(std::string_view name, std::span<const Column> columns) {
    return {name, {columns.begin(), columns.end()}, {}};
}

}  // namespace

OutputTable recordsTable(const Result& r) {
    const Structure& s = r.structure;
    const ResultLists& lists = r.lists;
    OutputTable t = tableOf("records", kRecordColumns);
    if (lists.hydrogenSource) t.columns.push_back(kHydrogenSourceColumn);
    std::vector<Value>& row = t.values;
    auto atom = [&row](const AtomFields& a) {
        row.push_back(text(a.chain));
        row.push_back(text(a.residue));
        row.push_back(integer(a.number));
        row.push_back(text(a.altLoc));
        row.push_back(text(a.atom));
    };
    AtomFields donor, acceptor;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const ResultList& list = *all[n];
        const AtomTable& donors = s.table(list.donorTable());
        const SectionKind kind = kSectionRows[n].kind;
        const bool planar = kind == SectionKind::kPlanar, nonplanar = kind == SectionKind::kBestPosition;
        for (int k = 0; k < list.count(); ++k) {
            const HBondRecord& r = list[k];
            detail::atomFields(s, donors, r.donor, donor);
            detail::atomFields(s, s.table(r.acceptorTable), r.acceptor, acceptor);
            row.push_back(text(kSectionRows[n].name));
            row.push_back(integer(s.models[static_cast<std::size_t>(donors.model[static_cast<std::size_t>(r.donor)])]));
            atom(donor);
            row.push_back(text(detail::trimmed(r.name.view())));
            atom(acceptor);
            row.push_back(real(r.dist));
            row.push_back(real(r.hdist));
            row.push_back(real(r.angle));
            row.push_back(real(r.torsion));
            row.push_back(nonplanar ? real(r.planarTorsion) : none());
            row.push_back(nonplanar ? real(r.torsion - r.planarTorsion) : none());
            const bool placed = !planar || r.inputHydrogen;
            for (const float v : {r.hydrogen.x, r.hydrogen.y, r.hydrogen.z}) row.push_back(placed ? real(v) : none());
            row.push_back(text(donor.modified));
            row.push_back(text(acceptor.modified));
            row.push_back(text(donor.insertion));
            row.push_back(text(acceptor.insertion));
            classCells(classesOf(s, list.donorTable(), r.donor, r.acceptorTable, r.acceptor), row);
            if (lists.hydrogenSource) row.push_back(text(hydrogenSourceName(r.inputHydrogen)));
        }
    }
    return t;
}

OutputTable bondsTable(const Result& r) {
    const Structure& s = r.structure;
    const ResultLists& lists = r.lists;
    const DerivedViews& v = r.views;
    OutputTable t = tableOf("bonds", kBondColumns);
    if (lists.hydrogenSource) t.columns.push_back(kHydrogenSourceColumn);
    std::vector<Value>& row = t.values;
    const auto all = lists.all();
    for (const Bond& b : v.bonds) {
        const AtomTable& donors = s.table(b.donorTable);
        row.push_back(integer(s.models[static_cast<std::size_t>(donors.model[static_cast<std::size_t>(b.donor)])]));
        atomCells(s, b.donorTable, b.donor, row);
        row.push_back(text(detail::trimmed(b.hydrogen.view())));
        atomCells(s, b.acceptorTable, b.acceptor, row);
        const HBondRecord* planar =
            b.planarSection >= 0 ? &(*all[static_cast<std::size_t>(b.planarSection)])[b.planarIndex] : nullptr;
        const HBondRecord* best =
            b.bestSection >= 0 ? &(*all[static_cast<std::size_t>(b.bestSection)])[b.bestIndex] : nullptr;
        row.push_back(real((planar ? planar : best)->dist));
        row.push_back(planar ? real(planar->hdist) : none());
        row.push_back(planar ? real(planar->angle) : none());
        row.push_back(best ? real(best->hdist) : none());
        row.push_back(best ? real(best->angle) : none());
        row.push_back(best ? real(best->torsion) : none());
        const bool scanned = best && kSectionRows[static_cast<std::size_t>(b.bestSection)].kind == SectionKind::kBestPosition;
        row.push_back(scanned ? real(best->torsion - best->planarTorsion) : none());
        classCells(b.classes, row);
        std::string sections;
        for (std::size_t n = 0; n < all.size(); ++n) {
            if (!(b.sections >> n & 1u)) continue;
            if (!sections.empty()) sections += ',';
            sections += kSectionRows[n].name;
        }
        row.push_back(text(sections));
        if (lists.hydrogenSource) row.push_back(text(hydrogenSourceName((planar ? planar : best)->inputHydrogen)));
    }
    return t;
}

OutputTable residuesTable(const Result& r) {
    const Structure& s = r.structure;
    const DerivedViews& v = r.views;
    const bool water = r.settings.water;
    OutputTable t = tableOf("residues", kResidueColumns);
    std::vector<Value>& row = t.values;
    for (const ResidueSummary& r : v.residues) {
        const AtomTable& atoms = s.table(r.table);
        row.push_back(integer(s.models[static_cast<std::size_t>(atoms.model[static_cast<std::size_t>(r.atom)])]));
        const bool protein = r.table == Table::kProtein;
        row.push_back(text(protein ? "protein" : "nucleotide"));
        atomCells(s, r.table, r.atom, row, false, false);
        row.push_back(integer(r.bonds));
        // Each kind counts its partners' classes; the other kind's are empty.
        for (const int n : {r.phosphate, r.sugar, r.major, r.minor, r.pairingEdge})
            row.push_back(protein ? integer(n) : none());
        for (const int n : {r.mainChain, r.sideChain}) row.push_back(protein ? none() : integer(n));
        row.push_back(water ? integer(r.waterBridges) : none());
        std::string partners;
        for (const auto& [pt, pa] : r.partners) partners += (partners.empty() ? "" : ", ") + residueLabel(s, pt, pa);
        row.push_back(text(partners));
        std::string fractions;
        for (const int m : r.partnerModels)
            fractions += (fractions.empty() ? "" : ", ") + shareText(static_cast<double>(m) / v.models);
        row.push_back(v.models > 1 ? text(fractions) : none());
        row.push_back(r.histidineState >= 0 ? text(kHistidineStateNames[r.histidineState]) : none());
    }
    return t;
}

OutputTable waterTable(const Result& r) {
    const Structure& s = r.structure;
    const DerivedViews& v = r.views;
    OutputTable t = tableOf("water_bridges", waterColumns(v.bridgeDirectBonds));
    std::vector<Value>& row = t.values;
    for (const WaterBridge& w : v.waterBridges) {
        row.push_back(integer(s.models[static_cast<std::size_t>(s.water.model[static_cast<std::size_t>(w.water)])]));
        atomCells(s, Table::kProtein, w.protein, row);
        AtomFields f;
        detail::atomFields(s, s.water, w.water, f);
        row.push_back(text(f.chain));
        row.push_back(integer(f.number));
        row.push_back(text(f.insertion));
        row.push_back(text(f.altLoc));
        atomCells(s, Table::kNucleic, w.nucleic, row);
        row.push_back(real(w.proteinWater));
        row.push_back(real(w.waterNucleic));
        row.push_back(real(w.angle));
        const BondClasses c = classesOf(s, Table::kProtein, w.protein, Table::kNucleic, w.nucleic);
        row.push_back(text(nameOf(c.part)));
        row.push_back(text(nameOf(c.moiety)));
        row.push_back(text(nameOf(c.groove)));
        if (v.bridgeDirectBonds) row.push_back(text(w.directBond ? "yes" : "no"));
    }
    return t;
}

OutputTable persistenceTable(const Result& r) {
    const Structure& s = r.structure;
    const DerivedViews& v = r.views;
    OutputTable t = tableOf("persistence", kPersistenceColumns);
    std::vector<Value>& row = t.values;
    for (const PersistentBond& p : v.persistence) {
        const Bond& b = v.bonds[p.first];
        atomCells(s, b.donorTable, b.donor, row, false);
        std::string hydrogens;
        for (const Name4& h : p.hydrogens) {
            if (!hydrogens.empty()) hydrogens += ',';
            hydrogens += detail::trimmed(h.view());
        }
        row.push_back(text(hydrogens));
        atomCells(s, b.acceptorTable, b.acceptor, row, false);
        row.push_back(integer(p.models));
        row.push_back(real(static_cast<double>(p.models) / v.models));
        for (const double d : {p.meanDist, p.minDist, p.maxDist}) row.push_back(real(d));
        for (const double a : {p.meanAngle, p.minAngle, p.maxAngle}) row.push_back(real(a));
        classCells(b.classes, row);
    }
    return t;
}

OutputTable flipsTable(const Result& r) {
    const std::vector<FlipRow>& flips = r.views.flips;
    OutputTable t = tableOf("flips", kFlipColumns);
    std::vector<Value>& row = t.values;
    for (const FlipRow& f : flips) {
        row.push_back(integer(f.model));
        row.push_back(text(f.chain));
        row.push_back(text(f.residue));
        row.push_back(integer(f.number));
        row.push_back(text(f.insertion == ' ' ? std::string() : std::string(1, f.insertion)));
        for (const int n : {f.bondsDeposited, f.likeDeposited, f.bondsTurned, f.likeTurned}) row.push_back(integer(n));
        row.push_back(text(f.flip ? "flip" : "keep"));
        row.push_back(text(f.analysedTurned ? "turned" : "deposited"));
    }
    return t;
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
                    {"compat", run.settings.version10Records    ? Json("1.0")
                               : !run.settings.chemistHydrogens ? Json("1.1")
                                                                : Json(nullptr)}}},
                  {"outputs", run.outputs}};
    // Said only when asked for, so that other runs write what they always did.
    if (run.settings.inputHydrogens) doc["run"]["settings"]["hydrogens"] = "input";
    // Versions 1.0 and 1.1 examine no flip and their documents stay as they were.
    if (run.settings.chemistHydrogens) doc["run"]["settings"]["flips"] = run.settings.applyFlips ? "apply" : "report";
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
    doc["records"] = tableJson(recordsTable(result));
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
    }
    doc["bonds"] = tableJson(bondsTable(result));
    if (serials) {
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
    doc["residues"] = tableJson(residuesTable(result));
    doc["water_bridges"] = tableJson(waterTable(result));
    doc["persistence"] = tableJson(persistenceTable(result));
    if (run.settings.chemistHydrogens) doc["flips"] = tableJson(flipsTable(result));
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

std::string jsonDocument(const RunDescription& run, const Result& result) {
    // Bytes of the input that are not UTF-8 become U+FFFD rather than a
    // document that parsers refuse.
    return documentJson(run, result, false).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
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
