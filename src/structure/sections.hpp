#pragma once
// The sections of the outputs, in report order (that of ResultLists::all()):
// one table that the report, the console, the coordinate file, the TSV and
// JSON tables, the batch, the PyMOL script and the page read.
#include <array>
#include <string_view>

#include "structure/atoms.hpp"

namespace varnelix {

enum class SectionKind {
    kPlanar,        // bonds of hydrogens at their group's planar position
    kBestPosition,  // the position of the scan about it that bonds best, with its coordinates
    kRotatable,     // the best of a full turn, with its coordinates
};

struct SectionRow {
    std::string_view name;       // in the tables, the scripts and the page
    std::string_view title;      // on the page
    std::string_view heading;    // of the report section
    std::string_view countText;  // of its count line, in the report and on the console
    bool emptyLineAfterHeading;
    bool countInI4;              // the rotatable protein groups print their count as I4
    bool emptyLineAfter;         // after the closing line of equals signs
    Table donors;
    SectionKind kind;
    std::string_view colour;     // "#rrggbb", of its bonds in PyMOL and on the page
};

// The sixth only in a run with --all-donors.
inline constexpr std::array<SectionRow, 6> kSectionRows = {{
    {"planar_protein", "Planar amino groups of protein", "Hydrogen bonds with planar amino groups of protein",
     "No of HB with planar amino groups of protein is", true, false, true, Table::kProtein, SectionKind::kPlanar,
     "#0072b2"},
    {"planar_nucleic", "Planar amino groups of nucleic acid", "Hydrogen bonds with planar amino groups of DNA",
     "No of HB with planar amino groups of DNA is", true, false, true, Table::kNucleic, SectionKind::kPlanar,
     "#56b4e9"},
    {"nonplanar_protein", "Nonplanar amino groups of protein", "Hydrogen bonds with nonplanar amino groups of protein",
     "No of HB with nonplanar amino groups of protein is", true, false, true, Table::kProtein,
     SectionKind::kBestPosition, "#d55e00"},
    {"nonplanar_nucleic", "Nonplanar amino groups of nucleic acid", "Hydrogen bonds with nonplanar amino groups of DNA",
     "No of HB with nonplanar amino groups of DNA is", false, false, true, Table::kNucleic,
     SectionKind::kBestPosition, "#e69f00"},
    {"rotatable_protein", "Rotatable OH or NH3(+) groups of protein",
     "Hydrogen bonds with rotatable OH or NH3(+) groups of protein",
     "No of HB with rotatable OH or NH3(+) groups of protein is", true, true, false, Table::kProtein,
     SectionKind::kRotatable, "#009e73"},
    {"rotatable_nucleic", "Rotatable OH groups of nucleic acid", "Hydrogen bonds with rotatable OH groups of nucleic acid",
     "No of HB with rotatable OH groups of nucleic acid is", true, false, true, Table::kNucleic,
     SectionKind::kRotatable, "#cc79a7"},
}};

// Whether the records of a section carry a modelled hydrogen's coordinates.
constexpr bool hasHydrogenPosition(const SectionRow& row) { return row.kind != SectionKind::kPlanar; }

}  // namespace varnelix
