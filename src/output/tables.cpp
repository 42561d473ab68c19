#include "output/tables.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

#include "derived/interface_map.hpp"
#include "varnelix_version.hpp"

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

void writeTsvHeader(Writer& out, std::string_view firstColumn, bool hydrogenSource) {
    std::string row;
    if (!firstColumn.empty()) row.append(firstColumn).push_back('\t');
    for (std::string_view c : kTsvColumns) row.append(c).push_back('\t');
    if (hydrogenSource) row.append(kHydrogenSourceColumn).push_back('\t');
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
        cell(sideName(f.classes.donorSide));
        cell(nameOf(f.classes.moiety));
        cell(nameOf(f.classes.groove));
        cell(nameOf(f.classes.part));
        if (lists.hydrogenSource) cell(hydrogenSourceName(f.inputHydrogen));
        row.back() = '\n';
        out.text(row);
    });
}

namespace {

Cell text(std::string_view v) { return {Cell::Kind::kText, std::string(v), 0}; }
Cell integer(long v) { return {Cell::Kind::kInteger, {}, v}; }
Cell decimal(float v, int d) { return {Cell::Kind::kNumber, detail::decimals(v, d), 0}; }
Cell none() { return {Cell::Kind::kNumber, {}, 0}; }
// A value across models (a mean, a share), not a value of the report.
std::string fixedText(double v, int d) {
    char number[32];
    std::snprintf(number, sizeof number, "%.*f", d, v);
    return number;
}

// Chain, residue, number, insertion code, alternate location and atom of
// one atom, as cells; a residue has neither of the last two, a bond across
// models no alternate location.
void atomCells(const Structure& s, Table t, int i, std::vector<Cell>& row, bool withAltLoc = true,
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

}  // namespace

DerivedTable recordsTable(const Structure& s, const ResultLists& lists) {
    DerivedTable t{"records", {std::begin(kTsvColumns), std::end(kTsvColumns)}, {}};
    auto atom = [](const AtomFields& a, std::vector<Cell>& row) {
        row.push_back(text(a.chain));
        row.push_back(text(a.residue));
        row.push_back(integer(a.number));
        row.push_back(text(a.altLoc));
        row.push_back(text(a.atom));
    };
    auto number = [](const std::string& v) { return Cell{Cell::Kind::kNumber, v, 0}; };
    forEachRecord(s, lists, [&](const RecordFields& f) {
        std::vector<Cell> row;
        row.push_back(text(kSectionRows[static_cast<std::size_t>(f.section)].name));
        row.push_back(integer(f.model));
        atom(f.donor, row);
        row.push_back(text(f.hydrogen));
        atom(f.acceptor, row);
        for (const std::string* v : {&f.donorAcceptor, &f.hydrogenAcceptor, &f.angle, &f.torsion, &f.planarTorsion,
                                     &f.deviation, &f.hx, &f.hy, &f.hz}) {
            row.push_back(number(*v));
        }
        row.push_back(text(f.donor.modified));
        row.push_back(text(f.acceptor.modified));
        row.push_back(text(f.donor.insertion));
        row.push_back(text(f.acceptor.insertion));
        row.push_back(text(sideName(f.classes.donorSide)));
        row.push_back(text(nameOf(f.classes.moiety)));
        row.push_back(text(nameOf(f.classes.groove)));
        row.push_back(text(nameOf(f.classes.part)));
        if (lists.hydrogenSource) row.push_back(text(hydrogenSourceName(f.inputHydrogen)));
        t.rows.push_back(std::move(row));
    });
    if (lists.hydrogenSource) t.columns.push_back(kHydrogenSourceColumn);
    return t;
}

DerivedTable bondsTable(const Structure& s, const ResultLists& lists, const DerivedViews& v) {
    DerivedTable t{"bonds", {std::begin(kBondColumns), std::end(kBondColumns)}, {}};
    const auto all = lists.all();
    for (const Bond& b : v.bonds) {
        std::vector<Cell> row;
        const AtomTable& donors = s.table(b.donorTable);
        row.push_back(integer(s.models[static_cast<std::size_t>(donors.model[static_cast<std::size_t>(b.donor)])]));
        atomCells(s, b.donorTable, b.donor, row);
        row.push_back(text(detail::trimmed(b.hydrogen.view())));
        atomCells(s, b.acceptorTable, b.acceptor, row);
        const HBondRecord* planar =
            b.planarSection >= 0 ? &(*all[static_cast<std::size_t>(b.planarSection)])[b.planarIndex] : nullptr;
        const HBondRecord* best =
            b.bestSection >= 0 ? &(*all[static_cast<std::size_t>(b.bestSection)])[b.bestIndex] : nullptr;
        row.push_back(decimal((planar ? planar : best)->dist, 3));
        row.push_back(planar ? decimal(planar->hdist, 3) : none());
        row.push_back(planar ? decimal(planar->angle, 3) : none());
        row.push_back(best ? decimal(best->hdist, 3) : none());
        row.push_back(best ? decimal(best->angle, 3) : none());
        row.push_back(best ? decimal(best->torsion, 1) : none());
        const bool scanned = best && kSectionRows[static_cast<std::size_t>(b.bestSection)].kind == SectionKind::kBestPosition;
        row.push_back(scanned ? decimal(best->torsion - best->planarTorsion, 1) : none());
        row.push_back(text(sideName(b.classes.donorSide)));
        row.push_back(text(nameOf(b.classes.moiety)));
        row.push_back(text(nameOf(b.classes.groove)));
        row.push_back(text(nameOf(b.classes.part)));
        std::string sections;
        for (std::size_t n = 0; n < all.size(); ++n) {
            if (!(b.sections >> n & 1u)) continue;
            if (!sections.empty()) sections += ',';
            sections += kSectionRows[n].name;
        }
        row.push_back(text(sections));
        if (lists.hydrogenSource) row.push_back(text(hydrogenSourceName((planar ? planar : best)->inputHydrogen)));
        t.rows.push_back(std::move(row));
    }
    if (lists.hydrogenSource) t.columns.push_back(kHydrogenSourceColumn);
    return t;
}

DerivedTable residuesTable(const Structure& s, const DerivedViews& v, bool water) {
    DerivedTable t{"residues", {std::begin(kResidueColumns), std::end(kResidueColumns)}, {}};
    for (const ResidueSummary& r : v.residues) {
        std::vector<Cell> row;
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
            fractions += (fractions.empty() ? "" : ", ") + fixedText(static_cast<double>(m) / v.models, 3);
        row.push_back(v.models > 1 ? text(fractions) : none());
        row.push_back(r.histidineState >= 0 ? text(kHistidineStateNames[r.histidineState]) : none());
        t.rows.push_back(std::move(row));
    }
    return t;
}

DerivedTable waterTable(const Structure& s, const DerivedViews& v) {
    const auto columns = waterColumns(v.bridgeDirectBonds);
    DerivedTable t{"water_bridges", {columns.begin(), columns.end()}, {}};
    for (const WaterBridge& w : v.waterBridges) {
        std::vector<Cell> row;
        row.push_back(integer(s.models[static_cast<std::size_t>(s.water.model[static_cast<std::size_t>(w.water)])]));
        atomCells(s, Table::kProtein, w.protein, row);
        AtomFields f;
        detail::atomFields(s, s.water, w.water, f);
        row.push_back(text(f.chain));
        row.push_back(integer(f.number));
        row.push_back(text(f.insertion));
        row.push_back(text(f.altLoc));
        atomCells(s, Table::kNucleic, w.nucleic, row);
        row.push_back(decimal(w.proteinWater, 3));
        row.push_back(decimal(w.waterNucleic, 3));
        row.push_back(decimal(w.angle, 1));
        const BondClasses c = classesOf(s, Table::kProtein, w.protein, Table::kNucleic, w.nucleic);
        row.push_back(text(nameOf(c.part)));
        row.push_back(text(nameOf(c.moiety)));
        row.push_back(text(nameOf(c.groove)));
        if (v.bridgeDirectBonds) row.push_back(text(w.directBond ? "yes" : "no"));
        t.rows.push_back(std::move(row));
    }
    return t;
}

DerivedTable persistenceTable(const Structure& s, const DerivedViews& v) {
    DerivedTable t{"persistence", {std::begin(kPersistenceColumns), std::end(kPersistenceColumns)}, {}};
    for (const PersistentBond& p : v.persistence) {
        const Bond& b = v.bonds[p.first];
        std::vector<Cell> row;
        atomCells(s, b.donorTable, b.donor, row, false);
        std::string hydrogens;
        for (const Name4& h : p.hydrogens) {
            if (!hydrogens.empty()) hydrogens += ',';
            hydrogens += detail::trimmed(h.view());
        }
        row.push_back(text(hydrogens));
        atomCells(s, b.acceptorTable, b.acceptor, row, false);
        row.push_back(integer(p.models));
        auto fixed = [](double value, int decimals) { return Cell{Cell::Kind::kNumber, fixedText(value, decimals), 0}; };
        row.push_back(fixed(static_cast<double>(p.models) / v.models, 3));
        for (const double d : {p.meanDist, p.minDist, p.maxDist}) row.push_back(fixed(d, 3));
        for (const double a : {p.meanAngle, p.minAngle, p.maxAngle}) row.push_back(fixed(a, 3));
        row.push_back(text(sideName(b.classes.donorSide)));
        row.push_back(text(nameOf(b.classes.moiety)));
        row.push_back(text(nameOf(b.classes.groove)));
        row.push_back(text(nameOf(b.classes.part)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

DerivedTable flipsTable(const std::vector<FlipRow>& flips) {
    DerivedTable t{"flips", {std::begin(kFlipColumns), std::end(kFlipColumns)}, {}};
    for (const FlipRow& f : flips) {
        std::vector<Cell> row;
        row.push_back(integer(f.model));
        row.push_back(text(f.chain));
        row.push_back(text(f.residue));
        row.push_back(integer(f.number));
        row.push_back(text(f.insertion == ' ' ? std::string() : std::string(1, f.insertion)));
        for (const int n : {f.bondsDeposited, f.likeDeposited, f.bondsTurned, f.likeTurned}) row.push_back(integer(n));
        row.push_back(text(f.flip ? "flip" : "keep"));
        row.push_back(text(f.analysedTurned ? "turned" : "deposited"));
        t.rows.push_back(std::move(row));
    }
    return t;
}

void writeTsvTable(Writer& out, const DerivedTable& t, std::string_view firstColumn, std::string_view firstCell) {
    std::string row;
    if (!firstColumn.empty()) row.append(firstColumn).push_back('\t');
    for (std::string_view c : t.columns) row.append(c).push_back('\t');
    row.back() = '\n';
    out.text(row);
    const std::string first = firstCell.empty() ? std::string() : tsvEscape(firstCell) + "\t";
    for (const std::vector<Cell>& cells : t.rows) {
        row.assign(first);
        for (const Cell& c : cells) {
            row.append(c.kind == Cell::Kind::kInteger ? std::to_string(c.integer)
                       : c.kind == Cell::Kind::kText  ? tsvEscape(c.text)
                                                      : c.text);
            row.push_back('\t');
        }
        row.back() = '\n';
        out.text(row);
    }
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

Json cellJson(const Cell& c) {
    switch (c.kind) {
        case Cell::Kind::kText: return c.text;
        case Cell::Kind::kInteger: return c.integer;
        case Cell::Kind::kNumber: return number(c.text);
    }
    return nullptr;
}

Json tableJson(const DerivedTable& t) {
    Json rows = Json::array();
    for (const std::vector<Cell>& row : t.rows) {
        Json r;
        for (std::size_t c = 0; c < t.columns.size(); ++c) r[std::string(t.columns[c])] = cellJson(row[c]);
        rows.push_back(std::move(r));
    }
    return rows;
}

Json documentJson(const RunDescription& run, const Structure& s, const ResultLists& lists, const DerivedViews& views,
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
        r["donor_side"] = sideName(f.classes.donorSide);
        r["nucleic_moiety"] = nameOf(f.classes.moiety);
        r["groove"] = nameOf(f.classes.groove);
        r["protein_part"] = nameOf(f.classes.part);
        if (lists.hydrogenSource) r["hydrogen_source"] = std::string(hydrogenSourceName(f.inputHydrogen));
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
    DerivedTable bonds = bondsTable(s, lists, views);
    doc["bonds"] = tableJson(bonds);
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
    doc["residues"] = tableJson(residuesTable(s, views, run.settings.water));
    doc["water_bridges"] = tableJson(waterTable(s, views));
    doc["persistence"] = tableJson(persistenceTable(s, views));
    if (run.settings.chemistHydrogens) doc["flips"] = tableJson(flipsTable(views.flips));
    if (serials) {
        for (std::size_t k = 0; k < views.waterBridges.size(); ++k) {
            const WaterBridge& w = views.waterBridges[k];
            Json& r = doc["water_bridges"][k];
            r["protein_serial"] = serials->atom(Table::kProtein, w.protein);
            r["nucleic_serial"] = serials->atom(Table::kNucleic, w.nucleic);
            const Vec3 at = s.water.pos[w.water];
            r["water_xyz"] = {number(detail::decimals(at.x, 3)), number(detail::decimals(at.y, 3)),
                              number(detail::decimals(at.z, 3))};
        }
    }
    return doc;
}

}  // namespace

std::string jsonDocument(const RunDescription& run, const Structure& s, const ResultLists& lists,
                         const DerivedViews& views) {
    // Bytes of the input that are not UTF-8 become U+FFFD rather than a
    // document that parsers refuse.
    return documentJson(run, s, lists, views, nullptr).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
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
                     const DerivedViews& views, const CoordinateSerials& serials, std::string_view coordinates,
                     std::string_view mapSvg) {
    Json doc = documentJson(run, s, lists, views, &serials);
    doc["sections"] = sectionsJson(lists.sectionCount());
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
