#pragma once
// The interface at a glance: the nucleic acid as ladders of base pairs, each
// protein residue that bonds to it a box beside the nucleotides it touches,
// and a line per bond to the mark of the class its nucleotide atom belongs
// to. Positions are in the units of an SVG picture. Computed once after the
// derived views; the one SVG writer reads it for the file and the page.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/base_pairs.hpp"
#include "derived/views.hpp"

namespace varnelix {

// The marks of a nucleotide that a line can end on.
enum class MapMark : unsigned char { kPhosphate, kSugar, kMajor, kMinor, kBase };

struct MapClassRow {
    MapMark mark;
    std::string_view name;    // data-class of the lines, and the page's class filter
    std::string_view title;   // in the legend
    std::string_view colour;  // of the lines and the mark's outline
    std::string_view tint;    // the mark's fill
};

// In the order of the marks' values; the base's other atoms (its pairing
// edge, or an atom on no edge) end on the base as a whole.
inline constexpr std::array<MapClassRow, 5> kMapClasses = {{
    {MapMark::kPhosphate, "phosphate", "phosphate", "#d55e00", "#f6d5bf"},
    {MapMark::kSugar, "sugar", "sugar", "#b8860b", "#f3e6bf"},
    {MapMark::kMajor, "major", "base, major groove", "#0072b2", "#b3d4ee"},
    {MapMark::kMinor, "minor", "base, minor groove", "#009e73", "#b5e8cf"},
    {MapMark::kBase, "base", "base, pairing edge", "#cc79a7", "#f2dcea"},
}};
inline constexpr std::string_view kMapWaterColour = "#4477aa";
inline constexpr double kMapBridgeBend = 8;  // a bridge beside a direct bond: its water this far off the bond's line

inline const MapClassRow& mapClassOf(MapMark m) { return kMapClasses[static_cast<std::size_t>(m)]; }
MapMark mapMarkOf(const BondClasses& c);

struct MapRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// A nucleotide: one per residue, the same residue of every model one; or
// one that was not read, in its place.
struct MapNucleotide {
    int atom = 0;     // its first atom in the nucleic-acid table; -1 for one not read
    int unread = -1;  // one not read: into ReadSummary::unreadResidues
    int chain = 0;    // index into Structure::chains
    int partner = -1; // the nucleotide its base pairs with, or -1
    int ladder = -1;  // where it is drawn; -1 when its stretch is left out
    bool right = false;  // in the right column of its ladder, drawn mirrored
    double y = 0;        // the centre of its row
    MapRect marks[5];    // by MapMark; kBase is the whole base
};

// A protein residue that bonds: a box with its label ("ARG 10 L").
struct MapResidue {
    int atom = 0;  // its first atom in the protein table
    std::string label;
    bool drawn = false;  // false when all it touches is left out
    MapRect box;
};

struct MapPoint {
    double x = 0, y = 0;
};

// Bends of a line at most: out of an outer lane, through a gap between the
// boxes of the inner lanes, over the ladders to another ladder, through the
// gap between two rows to the far column.
inline constexpr std::size_t kMapRoutePoints = 10;

struct MapLine {
    std::size_t source = 0;  // the bond in DerivedViews::bonds, or the bridge in ::waterBridges
    int residue = 0;         // in InterfaceMap::residues
    int nucleotide = 0;      // in InterfaceMap::nucleotides
    MapMark mark = MapMark::kBase;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // from the box's edge to the mark's edge
    // Its route, from (x1, y1) to (x2, y2): through no box but its own ends.
    std::array<MapPoint, kMapRoutePoints> route{};
    std::size_t routeLength = 0;
    std::size_t waterLeg = 0;  // a bridge's water on the leg from route[waterLeg], clear of every box
    // A water bridge: where its water is drawn, half-way along its leg; a
    // bridge beside a direct bond (whose line it would hide under) bent off
    // to one side.
    bool besideBond = false;
    double waterX = 0, waterY = 0;
    // A bond of an ensemble: the share of its models that have the same
    // contact (donor and acceptor atom); 1 otherwise.
    double share = 1;
};

struct MapLadder {
    double x = 0, y = 0, width = 0, height = 0;  // the columns, without the boxes
    int leftChain = -1, rightChain = -1;         // -1 for no right column
    double leftX = 0, rightX = 0;                // outer edges of the columns
    bool continuesAbove = false, continuesBelow = false;  // a piece of a duplex wrapped into several
    bool folded = false;                         // one chain folded back on itself: its loop at the bottom
    bool stem = false;                           // a stem of a chain's secondary structure
    // Its place: the first of the ladders drawn one under another at one x,
    // sharing the lanes of boxes beside them (a branch hanging straight
    // under its junction's closing stem); its own index when alone.
    int place = 0;
    std::vector<std::pair<int, int>> rungs;      // base pairs drawn opposite each other
};

struct InterfaceMap {
    std::vector<MapNucleotide> nucleotides;  // by chain, in file order; then those not read
    std::vector<MapResidue> residues;        // in order of first bond
    std::vector<MapLine> bonds;              // protein–nucleic-acid bonds, in the order of the bonds
    std::vector<MapLine> bridges;            // water bridges, in their order
    std::vector<MapLadder> ladders;
    std::vector<std::pair<int, int>> tertiary;  // pairs besides the secondary structure, by nucleotide
    std::vector<std::pair<int, int>> breaks;    // neighbours in a chain with residues missing between them
    // Multi-branch loops: the closing pair's 5' nucleotide, then in order the
    // loop's unpaired nucleotides and each branch's outer pair, then the
    // closing pair's 3' nucleotide.
    std::vector<std::vector<int>> rings;
    int stretches = 0;  // ladders before the least contacted were left out
    bool structurePairs = false;  // pairs from the bases' bonds, every nucleotide in place (not the map of --compat)
    double width = 0, height = 0;
};

// Whether a line is in the picture: both its box and its nucleotide are.
inline bool isDrawn(const InterfaceMap& m, const MapLine& l) {
    return m.residues[static_cast<std::size_t>(l.residue)].drawn &&
           m.nucleotides[static_cast<std::size_t>(l.nucleotide)].ladder >= 0;
}

// Rows of a ladder at most; a longer duplex is wrapped into several.
inline constexpr int kMapRowsPerLadder = 40;
// Ladders at most; past this only the most contacted are drawn, and the
// picture says so.
inline constexpr int kMapMostLadders = 24;

// Base pairs: the secondary pairs of `pairs` (findBasePairs), every
// nucleotide of a chain in its place (those not read too) and its breaks
// marked; without them (the map of --compat 1.0 and 1.1), complementary
// bases (A-T, A-U, G-C, G-U) whose purine N1 and pyrimidine N3 lie within
// 3.3 Å, each base in its closest pair only, and the nucleotides read.
// Then the ladders and the boxes. Deterministic; near-linear in the
// residues.
void layoutInterfaceMap(const Structure& s, const DerivedViews& views, const std::vector<BasePair>* pairs,
                        InterfaceMap& out);

}  // namespace varnelix
