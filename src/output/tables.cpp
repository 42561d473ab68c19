#include "output/tables.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "geometry/hbond_energy.hpp"
#include "text/numbers.hpp"

namespace varnelix {

std::size_t OutputTable::column(std::string_view name) const {
    std::size_t c = 0;
    while (c < columns.size() && columns[c].name != name) ++c;
    return c;
}

std::string realText(double value, int decimals) {
    std::string text;
    appendRealText(text, value, decimals);
    return text;
}

void appendRealText(std::string& out, double value, int decimals) {
    // A float of the records through the formatter of the report, so the two
    // agree to the digit; a statistic across models, a double, through
    // to_chars, which rounds the same way and reads no locale.
    const float single = static_cast<float>(value);
    if (static_cast<double>(single) == value || !std::isfinite(value)) {
        Line line;
        line.f(detail::kRealTextColumns, decimals, single);
        out.append(detail::trimmedView(line.view()));
        return;
    }
    out.append(fixedDecimals(value, decimals));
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

TsvSink::TsvSink(std::string& rows, std::string_view firstCell) : rows_(&rows) {
    appendTsvEscaped(first_, firstCell);
    first_.push_back('\t');
}

void TsvSink::begin(std::span<const Column> columns) {
    columns_ = columns;
    if (out_) writeTsvHeader(*out_, columns);
}

void TsvSink::row(std::span<const Cell> cells) {
    line_.assign(first_);
    char digits[24];
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Cell& v = cells[c];
        switch (v.kind) {
            case Value::Kind::kMissing: break;
            case Value::Kind::kText: appendTsvEscaped(line_, v.text); break;
            case Value::Kind::kInteger: {
                const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v.integer);
                line_.append(digits, end);
                break;
            }
            case Value::Kind::kReal: appendRealText(line_, v.real, columns_[c].decimals); break;
        }
        line_.push_back('\t');
    }
    line_.back() = '\n';
    if (out_) out_->text(line_);
    else rows_->append(line_);
}

void TableCollector::begin(std::span<const Column> columns) {
    table_ = {{columns.begin(), columns.end()}, {}};
}

void TableCollector::row(std::span<const Cell> cells) {
    for (const Cell& c : cells) table_.values.push_back({c.kind, std::string(c.text), c.integer, c.real});
}

void streamTable(const TableDefinition& table, const Result& r, RowSink& sink) {
    const std::span<const Column> columns = table.columns(r.settings);
    sink.begin(columns);
    table.rows(r, columns, sink);
    sink.end();
}

OutputTable collectTable(const TableDefinition& table, const Result& r) {
    TableCollector collector;
    streamTable(table, r, collector);
    return collector.take();
}

namespace {

// The cells of the row being made, kept from row to row so that a table
// allocates them once.
class RowCells {
public:
    explicit RowCells(std::span<const Column> columns) : columns_(columns) { cells_.reserve(columns.size()); }
    void text(std::string_view v) { cells_.push_back({Value::Kind::kText, v, 0, 0}); }
    void integer(long v) { cells_.push_back({Value::Kind::kInteger, {}, v, 0}); }
    void real(double v) { cells_.push_back({Value::Kind::kReal, {}, 0, v}); }
    void none() { cells_.push_back({}); }
    void realOrNone(bool present, double v) { present ? real(v) : none(); }
    void integerOrNone(bool present, long v) { present ? integer(v) : none(); }
    // Whether the table has this many columns.
    bool hasColumns(std::size_t n) const { return columns_.size() == n; }
    void handOn(RowSink& sink) {
        if (cells_.size() != columns_.size())
            throw std::logic_error("a row of " + std::to_string(cells_.size()) + " cells for " +
                                   std::to_string(columns_.size()) + " columns");
        sink.row(cells_);
        cells_.clear();
    }

private:
    std::span<const Column> columns_;
    std::vector<Cell> cells_;
};

// Chain, residue, number, insertion code, alternate location and atom of
// one atom, as cells; a residue has neither of the last two, a bond across
// models no alternate location.
void atomCells(const Structure& s, Table t, int i, RowCells& row, bool withAltLoc = true, bool withAtom = true) {
    AtomFields f;
    detail::atomFields(s, s.table(t), i, f);
    row.text(f.chain);
    row.text(f.residue);
    row.integer(f.number);
    row.text(f.insertion);
    if (withAltLoc) row.text(f.altLoc);
    if (withAtom) row.text(f.atom);
}

// The classes of a bond in the order of the records, bonds and persistence
// tables: donor_side, nucleic_moiety, groove, protein_part.
void classCells(const BondClasses& c, RowCells& row) {
    row.text(sideName(c.donorSide));
    row.text(nameOf(c.moiety));
    row.text(nameOf(c.groove));
    row.text(nameOf(c.part));
}

int modelOf(const Structure& s, const AtomTable& t, int atom) {
    return s.models[static_cast<std::size_t>(t.model[static_cast<std::size_t>(atom)])];
}

// A table's own columns and, after them, each group of trailing columns that
// a run's settings call for, in a fixed order: every combination made once,
// on first use, and kept, so that the columns a run is handed outlive it.
class ColumnVariants {
public:
    ColumnVariants(std::span<const Column> own, std::initializer_list<std::span<const Column>> trailing)
        : variants_(std::size_t{1} << trailing.size()) {
        for (std::size_t flags = 0; flags < variants_.size(); ++flags) {
            std::vector<Column>& v = variants_[flags];
            v.assign(own.begin(), own.end());
            std::size_t bit = 0;
            for (const std::span<const Column> group : trailing)
                if (flags >> bit++ & 1u) v.insert(v.end(), group.begin(), group.end());
        }
    }
    // `present`: one flag per group of trailing columns, in their order.
    std::span<const Column> of(std::initializer_list<bool> present) const {
        std::size_t flags = 0, bit = 0;
        for (const bool p : present) flags |= std::size_t{p} << bit++;
        return variants_[flags];
    }

private:
    std::vector<std::vector<Column>> variants_;  // by flags
};

// What follows the own columns of the records and bonds tables.
struct TrailingColumns {
    bool network;         // Rules::hydrogenNetwork: of the bonds table only
    bool hydrogenSource;  // --hydrogens input
    bool strengths;       // Rules::bondStrengths
};
TrailingColumns trailingColumns(const Settings& settings) {
    const Rules rules = settings.rules();
    return {rules.hydrogenNetwork, settings.inputHydrogens, rules.bondStrengths};
}

std::span<const Column> recordColumns(const Settings& settings) {
    static const ColumnVariants variants(kRecordColumns, {{&kHydrogenSourceColumn, 1}, kRecordStrengthColumns});
    const TrailingColumns t = trailingColumns(settings);
    return variants.of({t.hydrogenSource, t.strengths});
}

void recordRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    const ResultLists& lists = r.lists;
    const TrailingColumns trailing = trailingColumns(r.settings);
    RowCells row(columns);
    auto atom = [&row](const AtomFields& a) {
        row.text(a.chain);
        row.text(a.residue);
        row.integer(a.number);
        row.text(a.altLoc);
        row.text(a.atom);
    };
    AtomFields donor, acceptor;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const ResultList& list = *all[n];
        const AtomTable& donors = s.table(list.donorTable());
        const SectionKind kind = kSectionRows[n].kind;
        const bool planar = kind == SectionKind::kPlanar, nonplanar = kind == SectionKind::kBestPosition;
        for (int k = 0; k < list.count(); ++k) {
            const HBondRecord& rec = list[k];
            detail::atomFields(s, donors, rec.donor, donor);
            detail::atomFields(s, s.table(rec.acceptorTable), rec.acceptor, acceptor);
            row.text(kSectionRows[n].name);
            row.integer(modelOf(s, donors, rec.donor));
            atom(donor);
            row.text(detail::trimmedView(rec.name.view()));
            atom(acceptor);
            row.real(rec.dist);
            row.real(rec.hdist);
            row.real(rec.angle);
            row.real(rec.torsion);
            row.realOrNone(nonplanar, rec.planarTorsion);
            row.realOrNone(nonplanar, rec.torsion - rec.planarTorsion);
            const bool placed = !planar || rec.inputHydrogen;
            for (const float v : {rec.hydrogen.x, rec.hydrogen.y, rec.hydrogen.z}) row.realOrNone(placed, v);
            row.text(donor.modified);
            row.text(acceptor.modified);
            row.text(donor.insertion);
            row.text(acceptor.insertion);
            classCells(classesOf(s, list.donorTable(), rec.donor, rec.acceptorTable, rec.acceptor,
                                 r.views.modifiedOwnPlaces),
                       row);
            if (trailing.hydrogenSource) row.text(hydrogenSourceName(rec.inputHydrogen));
            if (trailing.strengths) row.real(hbondEnergy(rec.dist, rec.angle));
            row.handOn(sink);
        }
    }
}

std::span<const Column> bondColumns(const Settings& settings) {
    static const ColumnVariants variants(kBondColumns,
                                         {kNetworkBondColumns, {&kHydrogenSourceColumn, 1}, kBondStrengthColumns});
    const TrailingColumns t = trailingColumns(settings);
    return variants.of({t.network, t.hydrogenSource, t.strengths});
}

void bondRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    const auto all = r.lists.all();
    const TrailingColumns trailing = trailingColumns(r.settings);
    RowCells row(columns);
    std::string sections;
    for (std::size_t k = 0; k < r.views.bonds.size(); ++k) {
        const Bond& b = r.views.bonds[k];
        row.integer(modelOf(s, s.table(b.donorTable), b.donor));
        atomCells(s, b.donorTable, b.donor, row);
        row.text(detail::trimmedView(b.hydrogen.view()));
        atomCells(s, b.acceptorTable, b.acceptor, row);
        const HBondRecord* planar =
            b.planarSection >= 0 ? &(*all[static_cast<std::size_t>(b.planarSection)])[b.planarIndex] : nullptr;
        const HBondRecord* best =
            b.bestSection >= 0 ? &(*all[static_cast<std::size_t>(b.bestSection)])[b.bestIndex] : nullptr;
        row.real((planar ? planar : best)->dist);
        row.realOrNone(planar, planar ? planar->hdist : 0);
        row.realOrNone(planar, planar ? planar->angle : 0);
        row.realOrNone(best, best ? best->hdist : 0);
        row.realOrNone(best, best ? best->angle : 0);
        row.realOrNone(best, best ? best->torsion : 0);
        const bool scanned = best && kSectionRows[static_cast<std::size_t>(b.bestSection)].kind == SectionKind::kBestPosition;
        row.realOrNone(scanned, scanned ? best->torsion - best->planarTorsion : 0);
        classCells(b.classes, row);
        sections.clear();
        for (std::size_t n = 0; n < all.size(); ++n) {
            if (!(b.sections >> n & 1u)) continue;
            if (!sections.empty()) sections += ',';
            sections += kSectionRows[n].name;
        }
        row.text(sections);
        if (trailing.network) {
            const NetworkPlace n = k < r.views.network.size() ? r.views.network[k] : NetworkPlace{};
            row.text(networkName(n.holds));
            for (const float v : {n.hydrogenAcceptor, n.angle, n.energy, n.hydrogen.x, n.hydrogen.y, n.hydrogen.z})
                row.realOrNone(n.placed, v);
        }
        if (trailing.hydrogenSource) row.text(hydrogenSourceName((planar ? planar : best)->inputHydrogen));
        if (trailing.strengths) {
            row.realOrNone(planar, planar ? hbondEnergy(planar->dist, planar->angle) : 0);
            row.realOrNone(best, best ? hbondEnergy(best->dist, best->angle) : 0);
        }
        row.handOn(sink);
    }
}

std::span<const Column> residueColumns(const Settings& settings) {
    if (settings.rules().hydrogenNetwork) return kResidueColumnsWithNetwork;
    return kResidueColumns;
}

void residueRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    const DerivedViews& v = r.views;
    const bool water = r.settings.water;
    RowCells row(columns);
    std::string partners, fractions;
    for (const ResidueSummary& res : v.residues) {
        row.integer(modelOf(s, s.table(res.table), res.atom));
        const bool protein = res.table == Table::kProtein;
        row.text(protein ? "protein" : "nucleotide");
        atomCells(s, res.table, res.atom, row, false, false);
        row.integer(res.bonds);
        if (columns.size() == kResidueColumnsWithNetwork.size()) row.integer(res.networkBonds);
        // Each kind counts its partners' classes; the other kind's are empty.
        for (const int n : {res.phosphate, res.sugar, res.major, res.minor, res.pairingEdge})
            row.integerOrNone(protein, n);
        for (const int n : {res.mainChain, res.sideChain}) row.integerOrNone(!protein, n);
        row.integerOrNone(water, res.waterBridges);
        partners.clear();
        for (const auto& [pt, pa] : res.partners) {
            if (!partners.empty()) partners += ", ";
            partners += residueLabel(s, pt, pa);
        }
        row.text(partners);
        fractions.clear();
        for (const int m : res.partnerModels) {
            if (!fractions.empty()) fractions += ", ";
            appendRealText(fractions, static_cast<double>(m) / v.models, 3);
        }
        if (v.models > 1) row.text(fractions);
        else row.none();
        if (res.histidineState >= 0) row.text(kHistidineStateNames[res.histidineState]);
        else row.none();
        row.handOn(sink);
    }
}

std::span<const Column> waterTableColumns(const Settings& settings) {
    return waterColumns(settings.rules().waterBridgesMarkDirectBonds);
}

void waterRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    const bool directBond = columns.size() == std::size(kWaterColumns);
    RowCells row(columns);
    for (const WaterBridge& w : r.views.waterBridges) {
        row.integer(modelOf(s, s.water, w.water));
        atomCells(s, Table::kProtein, w.protein, row);
        AtomFields f;
        detail::atomFields(s, s.water, w.water, f);
        row.text(f.chain);
        row.integer(f.number);
        row.text(f.insertion);
        row.text(f.altLoc);
        atomCells(s, Table::kNucleic, w.nucleic, row);
        row.real(w.proteinWater);
        row.real(w.waterNucleic);
        row.real(w.angle);
        const BondClasses c = classesOf(s, Table::kProtein, w.protein, Table::kNucleic, w.nucleic, r.views.modifiedOwnPlaces);
        row.text(nameOf(c.part));
        row.text(nameOf(c.moiety));
        row.text(nameOf(c.groove));
        if (directBond) row.text(w.directBond ? "yes" : "no");
        row.handOn(sink);
    }
}

std::span<const Column> persistenceColumns(const Settings&) { return kPersistenceColumns; }

void persistenceRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    const DerivedViews& v = r.views;
    RowCells row(columns);
    std::string hydrogens;
    for (const PersistentBond& p : v.persistence) {
        const Bond& b = v.bonds[p.first];
        atomCells(s, b.donorTable, b.donor, row, false);
        hydrogens.clear();
        for (const Name4& h : p.hydrogens) {
            if (!hydrogens.empty()) hydrogens += ',';
            hydrogens += detail::trimmedView(h.view());
        }
        row.text(hydrogens);
        atomCells(s, b.acceptorTable, b.acceptor, row, false);
        row.integer(p.models);
        row.real(static_cast<double>(p.models) / v.models);
        for (const double d : {p.meanDist, p.minDist, p.maxDist}) row.real(d);
        for (const double a : {p.meanAngle, p.minAngle, p.maxAngle}) row.real(a);
        classCells(b.classes, row);
        row.handOn(sink);
    }
}

std::span<const Column> flipColumns(const Settings& settings) {
    static const ColumnVariants variants(kFlipColumns, {kFlipStrengthColumns});
    return variants.of({settings.rules().choicesByStrength});
}

void flipRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    RowCells row(columns);
    for (const FlipRow& f : r.views.flips) {
        row.integer(f.model);
        row.text(f.chain);
        row.text(f.residue);
        row.integer(f.number);
        row.text(detail::codeView(f.insertion));
        for (const int n : {f.bondsDeposited, f.likeDeposited, f.bondsTurned, f.likeTurned}) row.integer(n);
        row.text(f.flip ? "flip" : "keep");
        row.text(f.analysedTurned ? "turned" : "deposited");
        if (r.settings.rules().choicesByStrength)
            for (const float v : {f.strengthDeposited, f.strengthTurned}) row.real(v);
        row.handOn(sink);
    }
}

std::span<const Column> clashColumns(const Settings&) { return kClashColumns; }

void clashRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    RowCells row(columns);
    for (const Clash& c : r.lists.clashes) {
        row.integer(modelOf(s, s.protein, c.protein));
        atomCells(s, Table::kProtein, c.protein, row);
        atomCells(s, c.otherTable, c.other, row);
        row.real(c.distance);
        row.text(kClashKindNames[static_cast<int>(c.kind)]);
        row.handOn(sink);
    }
}

std::span<const Column> pairColumns(const Settings&) { return kPairColumns; }

void pairRows(const Result& r, std::span<const Column> columns, RowSink& sink) {
    const Structure& s = r.structure;
    RowCells row(columns);
    std::string a, b;
    for (const BasePair& p : r.pairs) {
        row.integer(s.models[static_cast<std::size_t>(s.nucleic.model[p.a])]);
        a = nucleotideAddress(s, p.a);
        b = nucleotideAddress(s, p.b);
        row.text(a);
        row.text(b);
        for (const int n : {p.a, p.b}) row.text(detail::trimmedView(s.nucleic.resName[n].view()));
        row.text(kBasePairKindNames[static_cast<int>(p.kind)]);
        row.integer(p.bonds);
        row.text(p.tertiary ? "yes" : "no");
        row.handOn(sink);
    }
}

}  // namespace

const TableDefinition kRecordsTable{recordColumns, recordRows};
const TableDefinition kBondsTable{bondColumns, bondRows};
const TableDefinition kResiduesTable{residueColumns, residueRows};
const TableDefinition kWaterTable{waterTableColumns, waterRows};
const TableDefinition kPersistenceTable{persistenceColumns, persistenceRows};
const TableDefinition kFlipsTable{flipColumns, flipRows};
const TableDefinition kPairsTable{pairColumns, pairRows};
const TableDefinition kClashesTable{clashColumns, clashRows};

}  // namespace varnelix
