#pragma once
// The records as typed tables for scripts, one record per row, with full
// chain names, model numbers and alternate locations, and their TSV (the JSON
// is output/json.hpp). Every value that came from the input is escaped for
// the format it is written into.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "derived/views.hpp"
#include "output/output.hpp"
#include "output/result.hpp"
#include "structure/results.hpp"
#include "structure/sections.hpp"
#include "structure/settings.hpp"
#include "text/escape.hpp"  // the cells' escaping, which the writers of rows beside these tables share
#include "text/writer.hpp"

namespace varnelix {

// One side of a bond, as views into the atom tables.
struct AtomFields {
    std::string_view chain;  // full name
    std::string_view residue;  // without padding
    int number = 0;
    std::string_view altLoc;   // empty for none
    std::string_view atom;
    std::string_view modified;  // the file's name of a modified residue read as its parent; empty otherwise
    std::string_view insertion;  // the residue's insertion code; empty for none
};

// Every table of the outputs (the records, bonds, residues, water bridges,
// persistence, flips) is one list of typed columns below and rows of typed
// values; each writer (TSV, JSON, the page, Python, the batch's combined
// tables) turns values into its own form once, from these.
enum class ColumnType : std::uint8_t { kText, kInteger, kReal };

struct Column {
    std::string_view name;  // the TSV header, the JSON key, the Python column
    ColumnType type = ColumnType::kText;
    int decimals = 0;       // of a real: as the report prints it
    // A row may have no value: an empty TSV cell, null in JSON, NaN or None
    // in Python. (Text that is there but empty, as a blank insertion code,
    // is an empty string in JSON.)
    bool optional = false;
    std::string_view doc;
};

constexpr Column textColumn(std::string_view name, std::string_view doc) {
    return {name, ColumnType::kText, 0, false, doc};
}
constexpr Column integerColumn(std::string_view name, std::string_view doc) {
    return {name, ColumnType::kInteger, 0, false, doc};
}
constexpr Column realColumn(std::string_view name, int decimals, std::string_view doc) {
    return {name, ColumnType::kReal, decimals, false, doc};
}
constexpr Column optional(Column c) {
    c.optional = true;
    return c;
}

// One cell: missing, or a value of its column's type. A real is a float of
// the records held exactly, or a statistic across models (a mean, a share);
// it is written with its column's decimals.
struct Value {
    enum class Kind : std::uint8_t { kMissing, kText, kInteger, kReal };
    Kind kind = Kind::kMissing;
    std::string text;   // kText
    long integer = 0;   // kInteger
    double real = 0;    // kReal
};

// A cell as a builder hands it to a sink: its text a view that holds until
// the row is handed on, so that no cell costs a string of its own.
struct Cell {
    Value::Kind kind = Value::Kind::kMissing;
    std::string_view text;  // kText
    long integer = 0;       // kInteger
    double real = 0;        // kReal
};

struct OutputTable {
    std::vector<Column> columns;
    std::vector<Value> values;    // row after row
    std::size_t rows() const { return columns.empty() ? 0 : values.size() / columns.size(); }
    const Value& at(std::size_t row, std::size_t column) const { return values[row * columns.size() + column]; }
    // The index of the named column; columns.size() for none.
    std::size_t column(std::string_view name) const;
};

// The records (<stem>_HB.tsv, "records"), in report order.
inline constexpr Column kRecordColumns[] = {
    textColumn("section", "the report section that holds the record"),
    integerColumn("model", "the donor's model number"),
    textColumn("donor_chain", "full chain name; empty for a blank PDB chain"),
    textColumn("donor_residue", "residue name"),
    integerColumn("donor_number", "residue number"),
    textColumn("donor_altloc", "alternate location; empty for none"),
    textColumn("donor_atom", "atom name"),
    textColumn("hydrogen", "the hydrogen's name"),
    textColumn("acceptor_chain", "full chain name; empty for a blank PDB chain"),
    textColumn("acceptor_residue", "residue name"),
    integerColumn("acceptor_number", "residue number"),
    textColumn("acceptor_altloc", "alternate location; empty for none"),
    textColumn("acceptor_atom", "atom name"),
    realColumn("donor_acceptor", 3, "donor-acceptor distance, Å"),
    realColumn("hydrogen_acceptor", 3, "hydrogen-acceptor distance, Å"),
    realColumn("angle", 3, "donor-hydrogen-acceptor angle, degrees"),
    realColumn("torsion", 1, "the hydrogen's torsion, degrees"),
    optional(realColumn("planar_torsion", 1, "the torsion of the planar position; of the non-planar sections")),
    optional(realColumn("deviation", 1, "torsion minus planar torsion; of the non-planar sections")),
    optional(realColumn("h_x", 3, "the hydrogen's position, Å; none at a planar position but for a file's hydrogen")),
    optional(realColumn("h_y", 3, "as h_x")),
    optional(realColumn("h_z", 3, "as h_x")),
    textColumn("donor_modified", "the file's name of a modified residue read as its parent; empty otherwise"),
    textColumn("acceptor_modified", "as donor_modified"),
    textColumn("donor_insertion", "insertion code; empty for none"),
    textColumn("acceptor_insertion", "insertion code; empty for none"),
    textColumn("donor_side", "protein or nucleic: the table of the donor"),
    textColumn("nucleic_moiety", "phosphate, sugar or base; empty when both atoms are of the protein"),
    textColumn("groove", "major, minor or pairing_edge; empty off the base's edges"),
    textColumn("protein_part", "main_chain or side_chain")};
// The column after the others of the records and bonds tables, in a run that
// says where each hydrogen came from (ResultLists::hydrogenSource).
inline constexpr Column kHydrogenSourceColumn =
    textColumn("hydrogen_source", "input (the file's hydrogen) or modelled");
inline std::string_view hydrogenSourceName(bool input) { return input ? "input" : "modelled"; }

// The columns of the bonds table at each bond's hydrogen's one place (the
// hydrogen network), after `sections`; under the rules that place it.
inline constexpr Column kNetworkBondColumns[] = {
    textColumn("network", "yes where the bond holds at its hydrogen's one place (accepted there, no clash), else no"),
    optional(realColumn("network_hydrogen_acceptor", 3, "at the hydrogen's one place, Å; none where it has none")),
    optional(realColumn("network_angle", 3, "at the hydrogen's one place, degrees")),
    optional(realColumn("network_energy", 3, "hydrogen-bond energy at the hydrogen's one place, kcal/mol")),
    optional(realColumn("network_h_x", 3, "the hydrogen's one place, Å")),
    optional(realColumn("network_h_y", 3, "as network_h_x")),
    optional(realColumn("network_h_z", 3, "as network_h_x"))};
inline std::string_view networkName(bool holds) { return holds ? "yes" : "no"; }

namespace detail {
// The columns with `column` after the one named `after`.
template <std::size_t N>
constexpr std::array<Column, N + 1> insertedAfter(const Column (&columns)[N], std::string_view after, Column column) {
    std::array<Column, N + 1> all{};
    std::size_t at = 0;
    for (std::size_t k = 0; k < N; ++k) {
        all[at++] = columns[k];
        if (columns[k].name == after) all[at++] = column;
    }
    return all;
}
}  // namespace detail

inline constexpr Column kBondColumns[] = {
    integerColumn("model", "the donor's model number"),
    textColumn("donor_chain", "full chain name"),
    textColumn("donor_residue", "residue name"),
    integerColumn("donor_number", "residue number"),
    textColumn("donor_insertion", "insertion code; empty for none"),
    textColumn("donor_altloc", "alternate location; empty for none"),
    textColumn("donor_atom", "atom name"),
    textColumn("hydrogen", "the hydrogen's name"),
    textColumn("acceptor_chain", "full chain name"),
    textColumn("acceptor_residue", "residue name"),
    integerColumn("acceptor_number", "residue number"),
    textColumn("acceptor_insertion", "insertion code; empty for none"),
    textColumn("acceptor_altloc", "alternate location; empty for none"),
    textColumn("acceptor_atom", "atom name"),
    realColumn("donor_acceptor", 3, "donor-acceptor distance, Å"),
    optional(realColumn("planar_hydrogen_acceptor", 3, "at the planar position, where it bonds there")),
    optional(realColumn("planar_angle", 3, "at the planar position, degrees")),
    optional(realColumn("best_hydrogen_acceptor", 3, "at the best position of the scan or turn")),
    optional(realColumn("best_angle", 3, "at the best position, degrees")),
    optional(realColumn("best_torsion", 1, "at the best position, degrees")),
    optional(realColumn("deviation", 1, "best torsion minus planar torsion; none for a rotatable group")),
    textColumn("donor_side", "protein or nucleic"),
    textColumn("nucleic_moiety", "phosphate, sugar or base; empty when both atoms are of the protein"),
    textColumn("groove", "major, minor or pairing_edge; empty off the base's edges"),
    textColumn("protein_part", "main_chain or side_chain"),
    textColumn("sections", "the sections holding its records, comma-separated")};
inline constexpr Column kResidueColumns[] = {
    integerColumn("model", "model number"),
    textColumn("kind", "protein or nucleotide"),
    textColumn("chain", "full chain name"),
    textColumn("residue", "residue name"),
    integerColumn("number", "residue number"),
    textColumn("insertion", "insertion code; empty for none"),
    integerColumn("bonds", "distinct donor-acceptor atom pairs"),
    optional(integerColumn("phosphate", "of a protein residue: bonds to phosphate atoms")),
    optional(integerColumn("sugar", "of a protein residue: bonds to sugar atoms")),
    optional(integerColumn("major", "of a protein residue: bonds in the major groove")),
    optional(integerColumn("minor", "of a protein residue: bonds in the minor groove")),
    optional(integerColumn("pairing_edge", "of a protein residue: bonds at the pairing edge")),
    optional(integerColumn("main_chain", "of a nucleotide: bonds to main-chain atoms")),
    optional(integerColumn("side_chain", "of a nucleotide: bonds to side-chain atoms")),
    optional(integerColumn("water_bridges", "with --water: its water bridges")),
    textColumn("partners", "the partner residues, as 'ARG 10 L', comma-separated"),
    optional(textColumn("partner_fractions", "of an ensemble: per partner, the share of models with a bond")),
    optional(textColumn("histidine_state", "of a histidine: HIE, HID, HIP, or none where the file's hydrogens leave both ring nitrogens bare"))};
// Beside `bonds` under the rules of the hydrogen network.
inline constexpr auto kResidueColumnsWithNetwork = detail::insertedAfter(
    kResidueColumns, "bonds", integerColumn("network_bonds", "of them, the pairs with a bond that holds at its hydrogen's one place"));
inline constexpr Column kWaterColumns[] = {
    integerColumn("model", "model number"),
    textColumn("protein_chain", "full chain name"),
    textColumn("protein_residue", "residue name"),
    integerColumn("protein_number", "residue number"),
    textColumn("protein_insertion", "insertion code; empty for none"),
    textColumn("protein_altloc", "alternate location; empty for none"),
    textColumn("protein_atom", "atom name"),
    textColumn("water_chain", "full chain name"),
    integerColumn("water_number", "residue number"),
    textColumn("water_insertion", "insertion code; empty for none"),
    textColumn("water_altloc", "alternate location; empty for none"),
    textColumn("nucleic_chain", "full chain name"),
    textColumn("nucleic_residue", "residue name"),
    integerColumn("nucleic_number", "residue number"),
    textColumn("nucleic_insertion", "insertion code; empty for none"),
    textColumn("nucleic_altloc", "alternate location; empty for none"),
    textColumn("nucleic_atom", "atom name"),
    realColumn("protein_water", 3, "protein atom to water oxygen, Å"),
    realColumn("water_nucleic", 3, "water oxygen to nucleic-acid atom, Å"),
    realColumn("angle", 1, "protein atom, water, nucleic-acid atom, degrees"),
    textColumn("protein_part", "main_chain or side_chain"),
    textColumn("nucleic_moiety", "phosphate, sugar or base"),
    textColumn("groove", "major, minor or pairing_edge; empty off the base's edges"),
    textColumn("direct_bond", "yes when the two atoms also bond directly")};
// The water table's columns: without direct_bond under --compat 1.0 and 1.1.
inline std::span<const Column> waterColumns(bool directBond) {
    return {std::begin(kWaterColumns), std::end(kWaterColumns) - (directBond ? 0 : 1)};
}
// The strength of each record's bond at its own hydrogen, and of each bond at
// its two positions (hbondEnergy, geometry/hbond_energy.hpp), where the rules
// give strengths (Rules::bondStrengths): after the columns above and
// hydrogen_source.
inline constexpr int kEnergyDecimals = 3;  // as the network's energy
inline constexpr Column kRecordStrengthColumns[] = {
    realColumn("energy", kEnergyDecimals, "the bond's strength at the record's hydrogen, kcal/mol (DREIDING)")};
inline constexpr Column kBondStrengthColumns[] = {
    optional(realColumn("planar_energy", kEnergyDecimals, "at the planar position, kcal/mol")),
    optional(realColumn("best_energy", kEnergyDecimals, "at the best position, kcal/mol"))};
inline constexpr Column kPersistenceColumns[] = {
    textColumn("donor_chain", "full chain name"),
    textColumn("donor_residue", "residue name"),
    integerColumn("donor_number", "residue number"),
    textColumn("donor_insertion", "insertion code; empty for none"),
    textColumn("donor_atom", "atom name"),
    textColumn("hydrogens", "the hydrogens that carried the contact, comma-separated"),
    textColumn("acceptor_chain", "full chain name"),
    textColumn("acceptor_residue", "residue name"),
    integerColumn("acceptor_number", "residue number"),
    textColumn("acceptor_insertion", "insertion code; empty for none"),
    textColumn("acceptor_atom", "atom name"),
    integerColumn("models", "models that have the contact"),
    realColumn("fraction", 3, "the share of all models"),
    realColumn("mean_hydrogen_acceptor", 3, "across its models, Å"),
    realColumn("min_hydrogen_acceptor", 3, "across its models, Å"),
    realColumn("max_hydrogen_acceptor", 3, "across its models, Å"),
    realColumn("mean_angle", 3, "across its models, degrees"),
    realColumn("min_angle", 3, "across its models, degrees"),
    realColumn("max_angle", 3, "across its models, degrees"),
    textColumn("donor_side", "protein or nucleic"),
    textColumn("nucleic_moiety", "phosphate, sugar or base"),
    textColumn("groove", "major, minor or pairing_edge; empty off the base's edges"),
    textColumn("protein_part", "main_chain or side_chain")};
inline constexpr Column kFlipColumns[] = {
    integerColumn("model", "model number"),
    textColumn("chain", "full chain name"),
    textColumn("residue", "ASN, GLN or HIS"),
    integerColumn("number", "residue number"),
    textColumn("insertion", "insertion code; empty for none"),
    integerColumn("bonds_deposited", "bonds of its amide or ring, as deposited"),
    integerColumn("like_contacts_deposited", "donor-donor and acceptor-acceptor contacts, as deposited"),
    integerColumn("bonds_turned", "bonds, the end group turned 180 degrees"),
    integerColumn("like_contacts_turned", "like-atom contacts, turned"),
    textColumn("verdict", "keep or flip"),
    textColumn("analysed", "deposited or turned: the orientation the records hold")};
inline constexpr Column kClashColumns[] = {
    integerColumn("model", "model number"),
    textColumn("a_chain", "full chain name: the protein atom's (of two, the one earlier in the file)"),
    textColumn("a_residue", "residue name"),
    integerColumn("a_number", "residue number"),
    textColumn("a_insertion", "insertion code; empty for none"),
    textColumn("a_altloc", "alternate location; empty for none"),
    textColumn("a_atom", "atom name"),
    textColumn("b_chain", "full chain name: the nucleic-acid atom's, or the other protein chain's"),
    textColumn("b_residue", "residue name"),
    integerColumn("b_number", "residue number"),
    textColumn("b_insertion", "insertion code; empty for none"),
    textColumn("b_altloc", "alternate location; empty for none"),
    textColumn("b_atom", "atom name"),
    realColumn("distance", 3, "between the two heavy atoms, Å"),
    textColumn("kind", "donor-acceptor (under 2.5 Å) or heavy-atoms (under 2.2 Å)")};
// After the others where the verdict is by strength.
inline constexpr Column kFlipStrengthColumns[] = {
    realColumn("strength_deposited", 3, "summed strength (-energy, kcal/mol) of the bonds, as deposited: the verdict's"),
    realColumn("strength_turned", 3, "summed strength of the bonds, turned")};
inline constexpr Column kPairColumns[] = {
    integerColumn("model", "model number: the first that holds nucleic acid"),
    textColumn("a", "the nucleotide earlier in the file, as 'chain number insertion'"),
    textColumn("b", "the other nucleotide, as a"),
    textColumn("a_residue", "residue name"),
    textColumn("b_residue", "residue name"),
    textColumn("kind", "WC, wobble (G-U or G-T) or other"),
    integerColumn("bonds", "hydrogen bonds between the two bases"),
    textColumn("tertiary", "yes when the pair is not of the secondary structure")};

// The decimals a real column may have: roundedReal is exact for these.
inline constexpr int kMostRealDecimals = 4;
constexpr bool realDecimalsExact(std::span<const Column> columns) {
    for (const Column& c : columns)
        if (c.type == ColumnType::kReal && (c.decimals < 1 || c.decimals > kMostRealDecimals)) return false;
    return true;
}
static_assert(realDecimalsExact(kRecordColumns) && realDecimalsExact(kBondColumns) &&
              realDecimalsExact(kResidueColumns) && realDecimalsExact(kWaterColumns) &&
              realDecimalsExact(kPersistenceColumns) && realDecimalsExact(kFlipColumns) &&
              realDecimalsExact(kRecordStrengthColumns) && realDecimalsExact(kBondStrengthColumns) &&
              realDecimalsExact(kClashColumns));

// Where the rows of a table go as they are made: a file (TSV, JSON), a
// table in memory, or several of these.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Before the rows: the table's columns, which stay valid until end().
    virtual void begin(std::span<const Column> columns) = 0;
    // One cell per column.
    virtual void row(std::span<const Cell> cells) = 0;
    virtual void end() {}
};

// A typed table of a result, the catalogue's (output/catalogue.hpp) entry
// for it: its columns under a run's settings (known before any structure is
// read, for a batch's combined tables) and its rows, handed to a sink one by
// one as they are made (only rows: begin and end are streamTable's).
struct TableDefinition {
    std::span<const Column> (*columns)(const Settings& settings);
    void (*rows)(const Result& r, std::span<const Column> columns, RowSink& sink);
};

// The records, one row per record in report order (<stem>_HB.tsv,
// "records"); with hydrogen_source when the run says where each hydrogen
// came from (--hydrogens input).
extern const TableDefinition kRecordsTable;
// One row per bond (<stem>_HB_bonds.tsv, "bonds").
extern const TableDefinition kBondsTable;
// One row per residue that takes part (<stem>_HB_residues.tsv, "residues");
// with `water`, each counts its water bridges; of an ensemble, each partner
// has the share of models in which the two residues bond.
extern const TableDefinition kResiduesTable;
// One row per water bridge (<stem>_HB_water.tsv, "water_bridges"); without
// its last column, direct_bond, under --compat 1.0 and 1.1, whose views do
// not mark direct bonds.
extern const TableDefinition kWaterTable;
// Of an ensemble, one row per contact (donor and acceptor atom) across its
// models, the hydrogens that carried it in one cell, most persistent first
// (<stem>_HB_persistence.tsv, "persistence").
extern const TableDefinition kPersistenceTable;
// One row per residue examined for a flip, in model and table order
// (<stem>_HB_flips.tsv, "flips").
extern const TableDefinition kFlipsTable;
// One row per clash (ResultLists::clashes), in its order (<stem>_HB_clashes.tsv,
// "clashes"), where the rules name clashes.
extern const TableDefinition kClashesTable;
// One row per base pair of the nucleic acid (Result::pairs, of a result
// analysed with View::kPairs), in file order (<stem>_HB_pairs.tsv, "pairs").
extern const TableDefinition kPairsTable;

// The table's begin, rows and end, into `sink`.
void streamTable(const TableDefinition& table, const Result& r, RowSink& sink);

// Keeps a table in memory, for whoever needs it whole (Python's columns).
class TableCollector final : public RowSink {
public:
    void begin(std::span<const Column> columns) override;
    void row(std::span<const Cell> cells) override;
    OutputTable take() { return std::move(table_); }

private:
    OutputTable table_;
};
OutputTable collectTable(const TableDefinition& table, const Result& r);

inline OutputTable recordsTable(const Result& r) { return collectTable(kRecordsTable, r); }
inline OutputTable bondsTable(const Result& r) { return collectTable(kBondsTable, r); }
inline OutputTable residuesTable(const Result& r) { return collectTable(kResiduesTable, r); }
inline OutputTable waterTable(const Result& r) { return collectTable(kWaterTable, r); }
inline OutputTable persistenceTable(const Result& r) { return collectTable(kPersistenceTable, r); }
inline OutputTable flipsTable(const Result& r) { return collectTable(kFlipsTable, r); }
inline OutputTable pairsTable(const Result& r) { return collectTable(kPairsTable, r); }
inline OutputTable clashesTable(const Result& r) { return collectTable(kClashesTable, r); }

// Hands every table event to each of its sinks in turn.
class RowTee final : public RowSink {
public:
    RowTee(RowSink& first, RowSink& second) : first_(first), second_(second) {}
    void begin(std::span<const Column> columns) override {
        first_.begin(columns);
        second_.begin(columns);
    }
    void row(std::span<const Cell> cells) override {
        first_.row(cells);
        second_.row(cells);
    }
    void end() override {
        first_.end();
        second_.end();
    }

private:
    RowSink& first_;
    RowSink& second_;
};

// A real with `decimals` decimals, rounded as printf rounds its exact binary
// value and whatever the locale: the text of the TSV cell.
std::string realText(double value, int decimals);
// The number that text reads as: what JSON, Python and the batch's index
// page take, so that every output gives the digits of the TSV. NaN for a
// value that has no digits (not finite, or too wide for its cell). Made by
// arithmetic, not by reading the text back: exact for 1 to
// kMostRealDecimals decimals.
double roundedReal(double value, int decimals);

// The text of a real cell appended to `out`: realText's.
void appendRealText(std::string& out, double value, int decimals);

// The header row of `columns`, with `firstColumn` in front when given.
void writeTsvHeader(Writer& out, std::span<const Column> columns, std::string_view firstColumn = {});

// Writes each row as a TSV line as it comes: to a file, its header first,
// or (for the batch's combined tables) appended to a text behind a first
// cell that names the structure, without a header.
class TsvSink final : public RowSink {
public:
    explicit TsvSink(Writer& out) : out_(&out) {}
    TsvSink(std::string& rows, std::string_view firstCell);
    void begin(std::span<const Column> columns) override;
    void row(std::span<const Cell> cells) override;

private:
    Writer* out_ = nullptr;
    std::string* rows_ = nullptr;
    std::string first_;  // the first cell, escaped, and its tab
    std::span<const Column> columns_;
    std::string line_;
};
inline void writeTsvTable(Writer& out, const TableDefinition& table, const Result& r) {
    TsvSink sink(out);
    streamTable(table, r, sink);
}

}  // namespace varnelix

namespace varnelix {

namespace detail {

// A name without its padding.
inline std::string_view trimmedView(std::string_view v) {
    std::size_t b = 0, e = v.size();
    while (b < e && v[b] == ' ') ++b;
    while (e > b && v[e - 1] == ' ') --e;
    return v.substr(b, e - b);
}
inline std::string trimmed(std::string_view v) { return std::string(trimmedView(v)); }

// A one-letter code in place: empty for a blank.
inline std::string_view codeView(const char& c) { return c == ' ' ? std::string_view() : std::string_view(&c, 1); }

// The columns of a real's text in a table: wider, asterisks.
inline constexpr int kRealTextColumns = 24;

// A real with d decimals rounded as the fixed-column files round it.
inline std::string decimals(float v, int d) {
    Line line;
    line.f(kRealTextColumns, d, v);
    return trimmed(line.view());
}

inline void atomFields(const Structure& s, const AtomTable& t, int i, AtomFields& out) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Chain& c = s.chains[static_cast<std::size_t>(t.chainIndex[k])];
    out.chain = c.name == " " ? std::string_view() : std::string_view(c.name);
    out.residue = trimmedView(t.resName[k].view());
    out.number = t.res[k];
    out.altLoc = codeView(t.altLoc[k]);
    out.atom = trimmedView(t.atom[k].view());
    out.modified = s.modifiedNames[t.modified[k]];
    out.insertion = codeView(t.insertion[k]);
}

}  // namespace detail

}  // namespace varnelix
