#pragma once
// The records as tables for scripts: TSV and JSON, one record per row, with
// full chain names, model numbers and alternate locations. Every value that
// came from the input is escaped for the format it is written into.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.hpp"
#include "derived/views.hpp"
#include "output/output.hpp"
#include "structure/results.hpp"
#include "structure/sections.hpp"
#include "structure/settings.hpp"
#include "text/format.hpp"

namespace varnelix {


// One side of a bond.
struct AtomFields {
    std::string_view chain;  // full name
    std::string residue;     // without padding
    int number = 0;
    std::string altLoc;      // empty for none
    std::string atom;
    std::string_view modified;  // the file's name of a modified residue read as its parent; empty otherwise
    std::string insertion;      // the residue's insertion code; empty for none
};

// One record with every column of the tables; numbers as the report prints
// them, so that the two agree.
struct RecordFields {
    int section = 0;  // index into kSectionRows
    int model = 0;
    AtomFields donor, acceptor;
    std::string hydrogen;
    std::string donorAcceptor, hydrogenAcceptor, angle, torsion;
    std::string planarTorsion, deviation;  // empty where the section has none
    std::string hx, hy, hz;                // empty in the planar sections, but for a hydrogen of the file
    bool inputHydrogen = false;            // the hydrogen is the file's (--hydrogens input)
    BondClasses classes;
};


// The columns of a TSV row, in order.
inline constexpr std::string_view kTsvColumns[] = {
    "section", "model",
    "donor_chain", "donor_residue", "donor_number", "donor_altloc", "donor_atom",
    "hydrogen",
    "acceptor_chain", "acceptor_residue", "acceptor_number", "acceptor_altloc", "acceptor_atom",
    "donor_acceptor", "hydrogen_acceptor", "angle", "torsion", "planar_torsion", "deviation",
    "h_x", "h_y", "h_z", "donor_modified", "acceptor_modified", "donor_insertion", "acceptor_insertion",
    "donor_side", "nucleic_moiety", "groove", "protein_part"};
// The column after the others of the records and bonds tables, in a run that
// says where each hydrogen came from (ResultLists::hydrogenSource): `input`
// or `modelled`.
inline constexpr std::string_view kHydrogenSourceColumn = "hydrogen_source";
inline std::string_view hydrogenSourceName(bool input) { return input ? "input" : "modelled"; }

// The tables of the derived views, each a header and rows of cells: text,
// an integer, or a number written with the decimals of the report (empty
// for none: null in JSON).
struct Cell {
    enum class Kind { kText, kInteger, kNumber };
    Kind kind = Kind::kText;
    std::string text;  // kText, kNumber
    long integer = 0;  // kInteger
};
struct DerivedTable {
    std::string_view name;  // of the JSON array
    std::vector<std::string_view> columns;
    std::vector<std::vector<Cell>> rows;
};
// The columns of the tables of the derived views, in order.
inline constexpr std::string_view kBondColumns[] = {
    "model", "donor_chain", "donor_residue", "donor_number", "donor_insertion", "donor_altloc", "donor_atom",
    "hydrogen", "acceptor_chain", "acceptor_residue", "acceptor_number", "acceptor_insertion",
    "acceptor_altloc", "acceptor_atom", "donor_acceptor", "planar_hydrogen_acceptor", "planar_angle",
    "best_hydrogen_acceptor", "best_angle", "best_torsion", "deviation", "donor_side", "nucleic_moiety",
    "groove", "protein_part", "sections"};
inline constexpr std::string_view kResidueColumns[] = {
    "model", "kind", "chain", "residue", "number", "insertion", "bonds", "phosphate", "sugar", "major", "minor",
    "pairing_edge", "main_chain", "side_chain", "water_bridges", "partners", "partner_fractions", "histidine_state"};
inline constexpr std::string_view kWaterColumns[] = {
    "model", "protein_chain", "protein_residue", "protein_number", "protein_insertion", "protein_altloc",
    "protein_atom", "water_chain", "water_number", "water_insertion", "water_altloc", "nucleic_chain",
    "nucleic_residue", "nucleic_number", "nucleic_insertion", "nucleic_altloc", "nucleic_atom", "protein_water",
    "water_nucleic", "angle", "protein_part", "nucleic_moiety", "groove", "direct_bond"};
// The water table's columns: without direct_bond under --compat 1.0 and 1.1.
inline std::span<const std::string_view> waterColumns(bool directBond) {
    return {std::begin(kWaterColumns), std::end(kWaterColumns) - (directBond ? 0 : 1)};
}

inline constexpr std::string_view kFlipColumns[] = {
    "model", "chain", "residue", "number", "insertion", "bonds_deposited", "like_contacts_deposited",
    "bonds_turned", "like_contacts_turned", "verdict", "analysed"};
// One row per residue examined for a flip, in model and table order
// (<stem>_HB_flips.tsv, "flips").
DerivedTable flipsTable(const std::vector<FlipRow>& flips);

// The records as cells, one row per record (<stem>_HB.tsv, "records").
DerivedTable recordsTable(const Structure& s, const ResultLists& lists);
inline constexpr std::string_view kPersistenceColumns[] = {
    "donor_chain", "donor_residue", "donor_number", "donor_insertion", "donor_atom", "hydrogens", "acceptor_chain",
    "acceptor_residue", "acceptor_number", "acceptor_insertion", "acceptor_atom", "models", "fraction",
    "mean_hydrogen_acceptor", "min_hydrogen_acceptor", "max_hydrogen_acceptor", "mean_angle", "min_angle",
    "max_angle", "donor_side", "nucleic_moiety", "groove", "protein_part"};
// Of an ensemble, one row per contact (donor and acceptor atom) across its
// models, the hydrogens that carried it in one cell, most persistent first
// (<stem>_HB_persistence.tsv, "persistence").
DerivedTable persistenceTable(const Structure& s, const DerivedViews& v);
// One row per bond (<stem>_HB_bonds.tsv, "bonds").
DerivedTable bondsTable(const Structure& s, const ResultLists& lists, const DerivedViews& v);
// One row per residue that takes part (<stem>_HB_residues.tsv, "residues");
// with `water`, each counts its water bridges; of an ensemble, each partner
// has the share of models in which the two residues bond.
DerivedTable residuesTable(const Structure& s, const DerivedViews& v, bool water);
// One row per water bridge (<stem>_HB_water.tsv, "water_bridges"); without
// its last column, direct_bond, when the views do not mark direct bonds
// (--compat 1.0 and 1.1).
DerivedTable waterTable(const Structure& s, const DerivedViews& v);
// The header row (with `firstColumn` in front when given) and the rows
// (with `firstCell`).
void writeTsvTable(Writer& out, const DerivedTable& t, std::string_view firstColumn = {}, std::string_view firstCell = {});

// A value for a TSV cell: backslash, tab, line breaks and other control
// characters written as \\, \t, \n, \r and \xHH; so is every byte that is
// not part of well-formed UTF-8, so the table is always UTF-8.
std::string tsvEscape(std::string_view text);
// The length of the well-formed UTF-8 sequence of two bytes or more that
// `text` starts with (no overlong forms, surrogates or code points past
// U+10FFFF); 0 for none.
std::size_t utf8Length(std::string_view text);

// The header row (with `firstColumn` in front when given; with the
// hydrogen_source column when the lists have it) and the rows.
void writeTsvHeader(Writer& out, std::string_view firstColumn = {}, bool hydrogenSource = false);
void writeTsvRows(Writer& out, const Structure& s, const ResultLists& lists, std::string_view firstCell = {});

// What the JSON file says of the run besides the records.
struct RunDescription {
    std::string input;
    InputFormat format = InputFormat::kPdb;
    bool compressed = false;
    Settings settings;
    std::vector<std::string> outputs;  // the files written: "report", "coordinates", "tsv", "json", "pymol", "html"
};
std::string formatName(InputFormat f);

// The whole JSON document.
std::string jsonDocument(const RunDescription& run, const Structure& s, const ResultLists& lists,
                         const DerivedViews& views);

// JSON made safe inside an HTML script element: "<", ">", "&", U+2028 and
// U+2029 written as \u escapes, so no value can end the element.
std::string scriptSafe(std::string json);
// The data of the HTML report: the JSON document with the serial numbers of
// each record's atoms in the coordinate file, that file's text, and the
// interface map's SVG with the classes of its lines.
std::string pageData(const RunDescription& run, const Structure& s, const ResultLists& lists,
                     const DerivedViews& views, const CoordinateSerials& serials, std::string_view coordinates,
                     std::string_view mapSvg);

// One structure of a batch, for the index page.
struct IndexEntry {
    std::string name;    // the input as given
    std::string report;  // its HTML report, relative to the index
    bool ok = false;
    std::string error;
    int counts[6] = {0, 0, 0, 0, 0, 0};
    std::size_t sections = 5;  // the counts that are sections of the run
    std::vector<double> proteinDeviations, nucleicDeviations;
};
std::string indexData(const std::vector<IndexEntry>& entries);

}  // namespace varnelix

namespace varnelix {

namespace detail {

// A name without its padding.
inline std::string trimmed(std::string_view v) {
    std::size_t b = 0, e = v.size();
    while (b < e && v[b] == ' ') ++b;
    while (e > b && v[e - 1] == ' ') --e;
    return std::string(v.substr(b, e - b));
}

// A real with d decimals rounded as the fixed-column files round it.
inline std::string decimals(float v, int d) {
    Line line;
    line.f(24, d, v);
    return trimmed(line.view());
}

inline void atomFields(const Structure& s, const AtomTable& t, int i, AtomFields& out) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Chain& c = s.chains[static_cast<std::size_t>(t.chainIndex[k])];
    out.chain = c.name == " " ? std::string_view() : std::string_view(c.name);
    out.residue = trimmed(t.resName[k].view());
    out.number = t.res[k];
    out.altLoc = t.altLoc[k] == ' ' ? std::string() : std::string(1, t.altLoc[k]);
    out.atom = trimmed(t.atom[k].view());
    out.modified = s.modifiedNames[t.modified[k]];
    out.insertion = t.insertion[k] == ' ' ? std::string() : std::string(1, t.insertion[k]);
}

}  // namespace detail

// Calls fn(const RecordFields&) for every record, in report order.
template <class Fn>
void forEachRecord(const Structure& s, const ResultLists& lists, Fn fn) {
    RecordFields f;
    const auto all = lists.all();
    for (int n = 0; n < static_cast<int>(all.size()); ++n) {
        const ResultList& list = *all[static_cast<std::size_t>(n)];
        const AtomTable& donors = s.table(list.donorTable());
        const SectionKind kind = kSectionRows[static_cast<std::size_t>(n)].kind;
        const bool planar = kind == SectionKind::kPlanar, nonplanar = kind == SectionKind::kBestPosition;
        f.section = n;
        for (int k = 0; k < list.count(); ++k) {
            const HBondRecord& r = list[k];
            f.model = s.models[static_cast<std::size_t>(donors.model[static_cast<std::size_t>(r.donor)])];
            detail::atomFields(s, donors, r.donor, f.donor);
            detail::atomFields(s, s.table(r.acceptorTable), r.acceptor, f.acceptor);
            f.hydrogen = detail::trimmed(r.name.view());
            f.donorAcceptor = detail::decimals(r.dist, 3);
            f.hydrogenAcceptor = detail::decimals(r.hdist, 3);
            f.angle = detail::decimals(r.angle, 3);
            f.torsion = detail::decimals(r.torsion, 1);
            f.planarTorsion = nonplanar ? detail::decimals(r.planarTorsion, 1) : std::string();
            f.deviation = nonplanar ? detail::decimals(r.torsion - r.planarTorsion, 1) : std::string();
            const bool placed = !planar || r.inputHydrogen;
            f.hx = placed ? detail::decimals(r.hydrogen.x, 3) : std::string();
            f.hy = placed ? detail::decimals(r.hydrogen.y, 3) : std::string();
            f.hz = placed ? detail::decimals(r.hydrogen.z, 3) : std::string();
            f.inputHydrogen = r.inputHydrogen;
            f.classes = classesOf(s, list.donorTable(), r.donor, r.acceptorTable, r.acceptor);
            fn(static_cast<const RecordFields&>(f));
        }
    }
}

}  // namespace varnelix
