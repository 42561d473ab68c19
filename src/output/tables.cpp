#include "output/tables.hpp"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "text/numbers.hpp"

namespace varnelix {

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

namespace {

// Powers of ten, each a double exactly (10^22 is the last that is).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest the report's text of a float. double(v) * 10^d is
// exact (24 significant bits times 5^d < 2^10), so nearbyint rounds the
// exact binary value half to even, as the formatter does, to the printed
// integer N; N / 10^d, of two exact doubles, is one correctly rounded
// division: the double nearest the printed decimal. The text overflows its
// columns (asterisks, no number) where the whole part has more digits than
// the sign, the point and the decimals leave room for; only a float past
// 2^24, which is whole, can.
double roundedFloat(float v, int d) {
    const int wholeDigits = detail::kRealTextColumns - 1 - d - (std::signbit(v) ? 1 : 0);
    if (std::fabs(static_cast<double>(v)) >= kPowersOfTen[wholeDigits]) return std::nan("");
    const double scale = kPowersOfTen[d];
    return std::nearbyint(static_cast<double>(v) * scale) / scale;
}

// The double nearest to_chars's text of a double, in whole numbers: |v| is
// M / 2^s with M of 53 bits, and the printed integer N is M * 10^d / 2^s
// rounded half to even, as to_chars rounds the exact value. Below 2^53, N
// is exact as a double and N / 10^d the double nearest the text, as for a
// float. From 2^53 on, 2^s < 10^d: the doubles about v lie more than 10^-d
// apart, and the text, within half of 10^-d of v, reads back as v (a power
// of two, whose lower neighbour is nearer, is whole there).
double roundedDouble(double v, int d) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);  // in [1/2, 1)
    const int s = 53 - exponent;
    if (s <= 0) return v;  // whole: the text is its digits
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const auto scale = static_cast<std::uint64_t>(kPowersOfTen[d]);
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * scale;  // below 2^67
    unsigned __int128 n = 0;
    if (s < 68) {  // else below half of the last decimal
        n = product >> s;
        const unsigned __int128 rest = product - (n << s), half = static_cast<unsigned __int128>(1) << (s - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
    }
    if (n >= static_cast<unsigned __int128>(1) << 53) return v;
    const double r = static_cast<double>(static_cast<std::uint64_t>(n)) / static_cast<double>(scale);
    return std::signbit(v) ? -r : r;
}

}  // namespace

double roundedReal(double value, int decimals) {
    if (decimals < 1 || decimals > kMostRealDecimals)
        throw std::invalid_argument("roundedReal: " + std::to_string(decimals) + " decimals; 1 to " +
                                    std::to_string(kMostRealDecimals) + " are exact");
    if (!std::isfinite(value)) return std::nan("");
    // The same two routes as realText.
    const float single = static_cast<float>(value);
    if (static_cast<double>(single) == value) return roundedFloat(single, decimals);
    return roundedDouble(value, decimals);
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

OutputTable pairsTable(const Result& r) {
    const Structure& s = r.structure;
    OutputTable t = tableOf("pairs", kPairColumns);
    std::vector<Value>& row = t.values;
    for (const BasePair& p : r.pairs) {
        row.push_back(integer(s.models[static_cast<std::size_t>(s.nucleic.model[p.a])]));
        for (const int n : {p.a, p.b}) row.push_back(text(nucleotideAddress(s, n)));
        for (const int n : {p.a, p.b}) row.push_back(text(detail::trimmed(s.nucleic.resName[n].view())));
        row.push_back(text(kBasePairKindNames[static_cast<int>(p.kind)]));
        row.push_back(integer(p.bonds));
        row.push_back(text(p.tertiary ? "yes" : "no"));
    }
    return t;
}

}  // namespace varnelix
