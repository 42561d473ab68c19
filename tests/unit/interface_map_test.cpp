// The interface map: base pairs on a fixture of known geometry (a duplex
// with an overhang, a mismatch and a G-U pair, and a base that has two
// candidates), the pairs of a real duplex, the layout's promises on every
// complex of the repository, and names that try to become markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "derived/interface_map.hpp"
#include "input/read_structure.hpp"
#include "output/interface_svg.hpp"
#include "library/analyse.hpp"
#include "support.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

// `nOneNThree`: the map's pairs of --compat 1.0 and 1.1, by the pairing-edge
// atoms alone (the fixtures below hold nothing else).
std::unique_ptr<Pipeline> analysed(const std::string& pdb, bool water = false, bool nOneNThree = false) {
    Settings settings;
    settings.water = water;
    settings.compat = nOneNThree ? Compat::k1_1 : Compat::kCurrent;
    auto p = std::make_unique<Pipeline>(settings);
    ReadOptions options;
    options.water = water;
    readStructure(openInputMemory(pdb.data(), pdb.size(), "fixture.pdb"), p->result.structure, options);
    p->analyse();
    p->numberCoordinates();
    p->deriveViews();
    deriveRequestedViews(p->result, Views{} | View::kMap);
    return p;
}

std::unique_ptr<Pipeline> analysedFile(const std::string& path, bool water) {
    return analysed(test::slurp(path), water);
}

// One PDB atom line: only the pairing-edge atom of each base is needed.
std::string atomLine(int serial, const char* atom, const char* residue, char chain, int number, double x, double y,
                     double z) {
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00           N\n", serial,
                  atom, residue, chain, number, x, y, z);
    return line;
}

std::string nucleotideName(const Structure& s, const InterfaceMap& m, int n) {
    return n < 0 ? "-" : residueLabel(s, Table::kNucleic, m.nucleotides[static_cast<std::size_t>(n)].atom);
}

// Rows of the one ladder of a fixture, top to bottom: "left|right".
std::vector<std::string> ladderRows(const Structure& s, const InterfaceMap& m, int ladder) {
    std::map<double, std::pair<int, int>> rows;
    for (std::size_t n = 0; n < m.nucleotides.size(); ++n) {
        const MapNucleotide& nt = m.nucleotides[n];
        if (nt.ladder != ladder) continue;
        auto& row = rows.try_emplace(nt.y, -1, -1).first->second;
        (nt.right ? row.second : row.first) = static_cast<int>(n);
    }
    std::vector<std::string> out;
    for (const auto& [y, row] : rows) out.push_back(nucleotideName(s, m, row.first) + "|" + nucleotideName(s, m, row.second));
    return out;
}

TEST(BasePairs, DuplexWithOverhangMismatchWobbleAndACloserCandidate) {
    // Chain A 5'-A G C A G U-3', chain B 5'-A U U C C-3' antiparallel to it:
    // A1 overhangs, C3 faces C4 (a mismatch), G5 faces U2 (a wobble pair).
    // Rows 3.4 A apart, partners 2.9 A apart; chain C's G lies 3.1 A from
    // B's C5, which pairs with A's G2 at 2.9 A, the closer.
    struct Base {
        char chain;
        int number;
        const char* residue;
        int row;
        double x;
    };
    const Base bases[] = {
        {'A', 1, "  A", 0, 0}, {'A', 2, "  G", 1, 0}, {'A', 3, "  C", 2, 0}, {'A', 4, "  A", 3, 0},
        {'A', 5, "  G", 4, 0}, {'A', 6, "  U", 5, 0}, {'B', 1, "  A", 5, 2.9}, {'B', 2, "  U", 4, 2.9},
        {'B', 3, "  U", 3, 2.9}, {'B', 4, "  C", 2, 2.9}, {'B', 5, "  C", 1, 2.9}, {'C', 1, "  G", 1, 6.0},
    };
    std::string pdb;
    int serial = 0;
    for (const Base& b : bases) {
        const bool purine = b.residue[2] == 'A' || b.residue[2] == 'G';
        pdb += atomLine(++serial, purine ? "N1" : "N3", b.residue, b.chain, b.number, b.x, 0, 3.4 * b.row);
        pdb += atomLine(++serial, "C4", b.residue, b.chain, b.number, b.x, 1.4, 3.4 * b.row);
    }
    const auto p = analysed(pdb, false, true);
    const Structure& s = p->result.structure;
    const InterfaceMap& m = p->result.map;

    std::map<std::string, std::string> partners;
    for (std::size_t n = 0; n < m.nucleotides.size(); ++n)
        partners[nucleotideName(s, m, static_cast<int>(n))] = nucleotideName(s, m, m.nucleotides[n].partner);
    const std::map<std::string, std::string> expected = {
        {"A 1 A", "-"},     {"G 2 A", "C 5 B"}, {"C 3 A", "-"},     {"A 4 A", "U 3 B"},
        {"G 5 A", "U 2 B"}, {"U 6 A", "A 1 B"}, {"A 1 B", "U 6 A"}, {"U 2 B", "G 5 A"},
        {"U 3 B", "A 4 A"}, {"C 4 B", "-"},     {"C 5 B", "G 2 A"}, {"G 1 C", "-"},
    };
    EXPECT_EQ(partners, expected);

    // The duplex a ladder, the overhang alone in its row, the mismatch
    // opposite; chain C a column of its own.
    ASSERT_EQ(m.ladders.size(), 2u);
    EXPECT_EQ(ladderRows(s, m, 0), (std::vector<std::string>{"A 1 A|-", "G 2 A|C 5 B", "C 3 A|C 4 B", "A 4 A|U 3 B",
                                                             "G 5 A|U 2 B", "U 6 A|A 1 B"}));
    EXPECT_EQ(m.ladders[0].rungs.size(), 4u);
    EXPECT_EQ(ladderRows(s, m, 1), (std::vector<std::string>{"G 1 C|-"}));
    EXPECT_EQ(m.ladders[1].rightChain, -1);
}

TEST(BasePairs, AHairpinFoldsAtItsLoop) {
    // One RNA chain 5'-G C A U U U U U G C-3': G1-C10, C2-G9, A3-U8 pair
    // across a stem, U4 to U7 are its loop (U4 and U5 stand far from every
    // partner). The ladder folds at the middle of the pairs: the stem on
    // rungs, the loop's two sides opposite each other, the fold at the bottom.
    struct Base {
        int number;
        const char* residue;
        double x, z;
    };
    const Base bases[] = {{1, "  G", 0, 0},    {2, "  C", 0, 3.4},   {3, "  A", 0, 6.8},   {4, "  U", 0, 10.2},
                          {5, "  U", 0, 13.6}, {6, "  U", 9, 13.6},  {7, "  U", 9, 10.2},  {8, "  U", 2.9, 6.8},
                          {9, "  G", 2.9, 3.4}, {10, "  C", 2.9, 0}};
    std::string pdb;
    int serial = 0;
    for (const Base& b : bases) {
        const bool purine = b.residue[2] == 'A' || b.residue[2] == 'G';
        pdb += atomLine(++serial, purine ? "N1" : "N3", b.residue, 'H', b.number, b.x, 0, b.z);
    }
    const auto p = analysed(pdb, false, true);
    ASSERT_EQ(p->result.map.ladders.size(), 1u);
    EXPECT_TRUE(p->result.map.ladders[0].folded);
    EXPECT_EQ(ladderRows(p->result.structure, p->result.map, 0),
              (std::vector<std::string>{"G 1 H|C 10 H", "C 2 H|G 9 H", "A 3 H|U 8 H", "U 4 H|U 7 H", "U 5 H|U 6 H"}));
    EXPECT_EQ(p->result.map.ladders[0].rungs.size(), 3u);
}

TEST(BasePairs, TheDuplexOf3CroPairsAsItsSequenceDoes) {
    // Two 20-mers with a one-nucleotide 5' overhang each: A i with B 22-i.
    const auto p = analysedFile(std::string(VARNELIX_COMPLEXES) + "/3CRO.pdb", false);
    const Structure& s = p->result.structure;
    const InterfaceMap& m = p->result.map;
    std::set<std::pair<int, int>> pairs;
    for (const MapNucleotide& n : m.nucleotides) {
        if (n.partner < 0 || s.chains[static_cast<std::size_t>(s.nucleic.chainIndex[n.atom])].name != "A") continue;
        const MapNucleotide& q = m.nucleotides[static_cast<std::size_t>(n.partner)];
        pairs.emplace(s.nucleic.res[n.atom], s.nucleic.res[q.atom]);
    }
    std::set<std::pair<int, int>> expected;
    for (int i = 2; i <= 20; ++i) expected.emplace(i, 22 - i);
    EXPECT_EQ(pairs, expected);
}

// A break follows the backbone where the file has its atoms: 3CRO's chain A
// renumbered from A11 on (one more, a gap in the numbers only) is whole;
// with A10 cut out and A11 on renumbered to close the gap, it is broken.
TEST(InterfaceMap, ChainBreaksFollowTheBackbone) {
    struct Case {
        const char* what;
        bool cut;
        int shift;
        std::size_t breaks;
    };
    const Case cases[] = {{"numbers skip, the backbone goes on", false, 1, 0}, {"numbers close over a gap", true, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pdb;
        for (std::string line : test::linesOf(test::slurp(std::string(VARNELIX_COMPLEXES) + "/3CRO.pdb"))) {
            if (line.rfind("ATOM", 0) == 0 && line[21] == 'A') {
                const int number = std::stoi(line.substr(22, 4));
                if (c.cut && number == 10) continue;
                if (number > 10) {
                    char field[8];
                    std::snprintf(field, sizeof field, "%4d", number + c.shift);
                    line.replace(22, 4, field);
                }
            }
            pdb += line + "\n";
        }
        EXPECT_EQ(analysed(pdb)->result.map.breaks.size(), c.breaks);
    }
}

// Every nucleotide of a chain in its place: a modified one not read (3CRO's
// 5CM A14) as a grey box of its own name between its neighbours, a chain
// whose residue is missing (A10 cut out) broken where it is missing; the
// map of --compat draws neither, and --modified reads the 5CM as DC.
TEST(InterfaceMap, EveryNucleotideStandsInItsPlaceAndChainBreaksShow) {
    const std::string modified = test::slurp(std::string(VARNELIX_TEST_DATA) + "/modified/3CRO_modified.pdb");
    // Its declarations after the atoms.
    const std::string modifiedCif = test::slurp(std::string(VARNELIX_TEST_DATA) + "/modified/3CRO_modified.cif");
    std::string cut;
    for (const std::string& line : test::linesOf(test::slurp(std::string(VARNELIX_COMPLEXES) + "/3CRO.pdb")))
        if (!(line.rfind("ATOM", 0) == 0 && line.substr(21, 5) == "A  10")) cut += line + "\n";
    struct Case {
        const char* what;
        const std::string& pdb;
        bool readModified, compat;
        int unread, breaks;
    };
    const Case cases[] = {
        {"5CM not read", modified, false, false, 1, 0},
        {"5CM not read, mmCIF", modifiedCif, false, false, 1, 0},
        {"5CM read as DC", modified, true, false, 0, 0},
        {"5CM not read, the map of --compat", modified, false, true, 0, 0},
        {"A10 missing", cut, false, false, 0, 1},
        {"A10 missing, the map of --compat", cut, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        settings.readModified = c.readModified;
        settings.compat = c.compat ? Compat::k1_1 : Compat::kCurrent;
        auto p = std::make_unique<Pipeline>(settings);
        ReadOptions options;
        options.modified = c.readModified;
        readStructure(openInputMemory(c.pdb.data(), c.pdb.size(), "fixture.pdb"), p->result.structure, options);
        p->analyse();
        p->numberCoordinates();
        p->deriveViews();
        deriveRequestedViews(p->result, Views{} | View::kMap);
        const Structure& s = p->result.structure;
        const InterfaceMap& m = p->result.map;
        const std::string svg = interfaceSvg(p->result);
        auto count = [&svg](const std::string& text) {
            int n = 0;
            for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("<g class=\"nucleotide unread\""), c.unread);
        EXPECT_EQ(count("<path class=\"chain-break\""), c.breaks);
        EXPECT_EQ(m.breaks.size(), static_cast<std::size_t>(c.breaks));
        // Chain A's column, top to bottom, and where A14 stands in it.
        std::map<double, std::string> column;
        for (const MapNucleotide& n : m.nucleotides) {
            if (n.ladder < 0 || s.chains[static_cast<std::size_t>(n.chain)].name != "A") continue;
            column[n.y] = n.unread >= 0 ? s.summary.unreadResidues[static_cast<std::size_t>(n.unread)].name + " " +
                                              std::to_string(s.summary.unreadResidues[static_cast<std::size_t>(n.unread)].number)
                                        : residueLabel(s, Table::kNucleic, n.atom);
        }
        std::vector<std::string> order;
        for (const auto& [y, name] : column) order.push_back(name);
        const auto at = std::find_if(order.begin(), order.end(), [](const std::string& n) { return n.find(" 14") != std::string::npos; });
        const bool missing = &c.pdb != &cut && c.unread == 0 && !c.readModified;
        ASSERT_EQ(at == order.end(), missing);
        if (missing) continue;
        ASSERT_TRUE(at != order.begin() && at + 1 != order.end());
        EXPECT_EQ(*(at - 1), "DT 13 A");
        EXPECT_EQ(*(at + 1), "DT 15 A");
        EXPECT_EQ(*at, c.unread ? "5CM 14" : "DC 14 A");
        if (c.unread) {
            EXPECT_NE(svg.find("<title>5CM 14 A (not read)</title>"), std::string::npos);
        }
    }
}

// A negative number set apart from the base's letter: "A(-9)", never
// "A-9", which reads as a pair; the map of --compat as it was.
TEST(InterfaceSvg, NegativeNucleotideNumbersAreSetApart) {
    std::string pdb;
    for (std::string line : test::linesOf(test::slurp(std::string(VARNELIX_COMPLEXES) + "/3CRO.pdb"))) {
        if (line.rfind("ATOM", 0) == 0 && line[21] == 'A') {
            char number[5];
            std::snprintf(number, sizeof number, "%4d", std::stoi(line.substr(22, 4)) - 10);
            line.replace(22, 4, number);
        }
        pdb += line + "\n";
    }
    for (const bool compat : {false, true}) {
        SCOPED_TRACE(compat ? "--compat" : "default");
        const auto p = analysed(pdb, false, compat);
        const std::string svg = interfaceSvg(p->result);
        EXPECT_EQ(svg.find(">A(-9)</text>") != std::string::npos, !compat);
        EXPECT_EQ(svg.find(">A-9</text>") != std::string::npos, compat);
        EXPECT_NE(svg.find(">C0</text>"), std::string::npos);  // A10 of 3CRO: not negative
    }
}

bool overlap(const MapRect& a, const MapRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool inside(double x, double y, const MapRect& r) {
    constexpr double kSlack = 1e-6;
    return x >= r.x - kSlack && x <= r.x + r.width + kSlack && y >= r.y - kSlack && y <= r.y + r.height + kSlack;
}

// The layout's promises: one box per residue that bonds (to what is
// drawn), none on another nor on a column; one line per protein-nucleic
// bond, from its residue's box to the mark of its class; the same picture
// from a second run. `complete`: every stretch is drawn.
void expectPromisesKept(const Pipeline& p, bool complete) {
    const Structure& s = p.result.structure;
    const InterfaceMap& m = p.result.map;
    ASSERT_LE(static_cast<int>(m.ladders.size()), kMapMostLadders);
    EXPECT_EQ(m.stretches == static_cast<int>(m.ladders.size()), complete);

    std::set<std::string> bonding;
    std::size_t crossBonds = 0;
    for (const Bond& b : p.result.views.bonds) {
        if (b.donorTable == b.acceptorTable) continue;
        ++crossBonds;
        bonding.insert(residueLabel(s, Table::kProtein, b.donorTable == Table::kProtein ? b.donor : b.acceptor));
    }
    for (const WaterBridge& w : p.result.views.waterBridges) bonding.insert(residueLabel(s, Table::kProtein, w.protein));
    std::multiset<std::string> boxes;
    std::set<int> withDrawnLine;
    for (const auto* lines : {&m.bonds, &m.bridges})
        for (const MapLine& line : *lines)
            if (isDrawn(m, line)) withDrawnLine.insert(line.residue);
    for (std::size_t r = 0; r < m.residues.size(); ++r) {
        EXPECT_EQ(m.residues[r].drawn, withDrawnLine.count(static_cast<int>(r)) == 1) << m.residues[r].label;
        boxes.insert(m.residues[r].label);
    }
    EXPECT_EQ(boxes, std::multiset<std::string>(bonding.begin(), bonding.end()));

    std::vector<const MapResidue*> sorted;
    for (const MapResidue& r : m.residues)
        if (r.drawn) sorted.push_back(&r);
    std::sort(sorted.begin(), sorted.end(), [](const MapResidue* a, const MapResidue* b) { return a->box.x < b->box.x; });
    for (std::size_t a = 0; a < sorted.size(); ++a)
        for (std::size_t b = a + 1; b < sorted.size() && sorted[b]->box.x < sorted[a]->box.x + sorted[a]->box.width; ++b)
            EXPECT_FALSE(overlap(sorted[a]->box, sorted[b]->box)) << sorted[a]->label << " on " << sorted[b]->label;
    for (const MapResidue* r : sorted)
        for (const MapLadder& l : m.ladders)
            EXPECT_FALSE(overlap(r->box, {l.x, l.y, l.width, l.height})) << r->label << " on a ladder";
    if (complete) {
        for (const MapNucleotide& n : m.nucleotides) EXPECT_GE(n.ladder, 0);
    }

    ASSERT_EQ(m.bonds.size(), crossBonds);
    std::set<std::size_t> sources;
    for (const MapLine& line : m.bonds) {
        const Bond& b = p.result.views.bonds[line.source];
        sources.insert(line.source);
        const int protein = b.donorTable == Table::kProtein ? b.donor : b.acceptor;
        const int nucleic = b.donorTable == Table::kNucleic ? b.donor : b.acceptor;
        const MapResidue& r = m.residues[static_cast<std::size_t>(line.residue)];
        const MapNucleotide& n = m.nucleotides[static_cast<std::size_t>(line.nucleotide)];
        EXPECT_EQ(r.label, residueLabel(s, Table::kProtein, protein));
        EXPECT_EQ(residueLabel(s, Table::kNucleic, n.atom), residueLabel(s, Table::kNucleic, nucleic));
        EXPECT_EQ(line.mark, mapMarkOf(b.classes));
        if (!isDrawn(m, line)) continue;
        EXPECT_TRUE(inside(line.x1, line.y1, r.box) && (line.x1 == r.box.x || line.x1 == r.box.x + r.box.width))
            << r.label << ": the line does not start on the box's edge";
        EXPECT_TRUE(inside(line.x2, line.y2, n.marks[static_cast<int>(line.mark)]))
            << r.label << ": the line does not end on its mark";
    }
    EXPECT_EQ(sources.size(), crossBonds);
    ASSERT_EQ(m.bridges.size(), p.result.views.waterBridges.size());
    for (const MapLine& line : m.bridges) {
        if (!isDrawn(m, line)) continue;
        EXPECT_TRUE(inside(line.x2, line.y2, m.nucleotides[static_cast<std::size_t>(line.nucleotide)].marks[static_cast<int>(line.mark)]));
    }

    InterfaceMap again;
    layoutInterfaceMap(s, p.result.views, p.result.settings.rules().basePairsFromBonds ? &p.result.pairs : nullptr, again);
    EXPECT_EQ(interfaceSvg(s, p.result.views, again), interfaceSvg(s, p.result.views, m));
}

TEST(InterfaceMap, EveryComplexKeepsItsPromises) {
    for (const auto& path : test::complexes()) {
        SCOPED_TRACE(path.filename().string());
        expectPromisesKept(*analysedFile(path.string(), true), true);
    }
}

// Whether segment p-q passes through the inside of `r` (half a unit in from
// its edges: a line along an edge or ending on it does not).
bool throughBox(MapPoint p, MapPoint q, const MapRect& r) {
    const double x0 = r.x + 0.5, y0 = r.y + 0.5, x1 = r.x + r.width - 0.5, y1 = r.y + r.height - 0.5;
    double t0 = 0, t1 = 1;
    const double d[2] = {q.x - p.x, q.y - p.y}, a[2] = {p.x, p.y}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (a[axis] <= lo[axis] || a[axis] >= hi[axis]) return false;
            continue;
        }
        double u = (lo[axis] - a[axis]) / d[axis], v = (hi[axis] - a[axis]) / d[axis];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 >= t1) return false;
    }
    return true;
}

// Lines through boxes that are not their ends: residue boxes, and bases
// (a nucleotide not read: its whole grey box). A bridge along its water.
std::pair<int, int> linesThroughOtherBoxes(const InterfaceMap& m) {
    int lines = 0, through = 0;
    for (const auto* kind : {&m.bonds, &m.bridges})
        for (const MapLine& line : *kind) {
            if (!isDrawn(m, line)) continue;
            ++lines;
            std::vector<MapPoint> route(line.route.begin(), line.route.begin() + static_cast<long>(line.routeLength));
            if (kind == &m.bridges) route.insert(route.begin() + static_cast<long>(line.waterLeg) + 1, {line.waterX, line.waterY});
            bool crosses = false;
            for (std::size_t k = 0; k + 1 < route.size() && !crosses; ++k) {
                for (std::size_t r = 0; r < m.residues.size() && !crosses; ++r)
                    crosses = m.residues[r].drawn && static_cast<int>(r) != line.residue &&
                              throughBox(route[k], route[k + 1], m.residues[r].box);
                for (std::size_t n = 0; n < m.nucleotides.size() && !crosses; ++n) {
                    const MapNucleotide& x = m.nucleotides[n];
                    if (x.ladder < 0 || static_cast<int>(n) == line.nucleotide) continue;
                    MapRect base = x.marks[static_cast<int>(MapMark::kBase)];
                    if (x.unread >= 0) {
                        const MapRect& p = x.marks[static_cast<int>(MapMark::kPhosphate)];
                        const double left = std::min(p.x, base.x), right = std::max(p.x + p.width, base.x + base.width);
                        base = {left, base.y, right - left, base.height};
                    }
                    crosses = throughBox(route[k], route[k + 1], base);
                }
            }
            through += crosses;
        }
    return {lines, through};
}

// The lines of every complex with its water bridges, of the protein beside
// an RNA and of the proteins at a cloverleaf's arms (the acceptor stem's
// boxes and the anticodon arm's in the lanes they share): under 2 % through
// a box that is not theirs (out of an outer lane, to another ladder, to the
// far column of a ladder).
TEST(InterfaceMap, LinesPassThroughNoBoxButTheirEnds) {
    std::vector<test::fs::path> inputs = test::complexes();
    inputs.emplace_back(std::string(VARNELIX_TEST_DATA) + "/rna/rna-protein.pdb");
    inputs.emplace_back(std::string(VARNELIX_TEST_DATA) + "/rna/trna-like.pdb");
    int lines = 0, through = 0;
    for (const auto& path : inputs) {
        SCOPED_TRACE(path.filename().string());
        const auto p = analysedFile(path.string(), true);
        const auto [here, crossing] = linesThroughOtherBoxes(p->result.map);
        lines += here;
        through += crossing;
    }
    ASSERT_GT(lines, 1000);
    EXPECT_LT(100.0 * through / lines, 2.0) << through << " of " << lines << " lines through another box";
}

// A line to another ladder than its box's runs level over (or under) every
// box and ladder between, then down (or up) beside the target's columns:
// whichever way round is the shorter, the other as far clear of what it
// passes. Its box's ladder: the nearest on the side the line leaves it by.
TEST(InterfaceMap, ALineToAnotherLadderGoesTheShorterWayRound) {
    std::vector<test::fs::path> inputs = test::complexes();
    inputs.emplace_back(std::string(VARNELIX_TEST_DATA) + "/rna/rna-protein.pdb");
    inputs.emplace_back(std::string(VARNELIX_TEST_DATA) + "/rna/trna-like.pdb");
    int across = 0, over = 0, under = 0;
    for (const auto& path : inputs) {
        SCOPED_TRACE(path.filename().string());
        const auto p = analysedFile(path.string(), true);
        const InterfaceMap& m = p->result.map;
        for (const auto* kind : {&m.bonds, &m.bridges})
            for (const MapLine& line : *kind) {
                if (!isDrawn(m, line) || line.routeLength < 5) continue;
                const MapRect& box = m.residues[static_cast<std::size_t>(line.residue)].box;
                const MapPoint* r = line.route.data();
                const bool rightwards = r[1].x > r[0].x;
                int own = -1;
                double nearest = 1e300;
                for (const MapLadder& l : m.ladders) {
                    const double gap = rightwards ? l.leftX - (box.x + box.width) : box.x - l.rightX;
                    if (gap >= 0 && gap < nearest) {
                        nearest = gap;
                        own = l.place;
                    }
                }
                const MapLadder& target =
                    m.ladders[static_cast<std::size_t>(m.nucleotides[static_cast<std::size_t>(line.nucleotide)].ladder)];
                if (own == target.place) continue;
                ++across;
                // Out of the box, along its channel, level across, beside the target.
                ASSERT_TRUE(r[0].y == r[1].y && r[1].x == r[2].x && r[2].y == r[3].y && r[3].x == r[4].x)
                    << box.x << "," << box.y;
                const double from = std::min(r[2].x, r[3].x), to = std::max(r[2].x, r[3].x), level = r[2].y;
                double top = 1e300, bottom = -1e300;
                auto between = [&](double x, double y, double width, double height) {
                    if (x >= to || x + width <= from) return;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + height);
                };
                for (const MapResidue& b : m.residues)
                    if (b.drawn) between(b.box.x, b.box.y, b.box.width, b.box.height);
                for (const MapLadder& l : m.ladders) between(l.x, l.y, l.width, l.height);
                ASSERT_TRUE(level <= top || level >= bottom) << "a level run through what it passes, at " << level;
                const double clear = level <= top ? top - level : level - bottom;
                const double other = level <= top ? bottom + clear : top - clear;
                const double start = r[1].y, end = r[4].y;
                EXPECT_LE(std::abs(start - level) + std::abs(level - end), std::abs(start - other) + std::abs(other - end))
                    << "the line from " << m.residues[static_cast<std::size_t>(line.residue)].label << " goes the longer way";
                ++(level <= top ? over : under);
            }
    }
    // Both ways are taken.
    EXPECT_GT(over, 0);
    EXPECT_GT(under, 0);
    EXPECT_GT(across, 20);
}

// More stretches than are drawn (a duplex of 2,600 base pairs from 130
// copies of 3CRO's): the most contacted, every line and box of them, and
// the picture says what it left out.
TEST(InterfaceMap, ALargeInputDrawsItsMostContactedStretches) {
    test::TempDir dir;
    const std::string command = std::string("/usr/bin/python3 ") + VARNELIX_TEST_TOOLS + "/long_duplex.py " +
                                VARNELIX_COMPLEXES + "/3CRO.pdb 130 > " + (dir / "long.pdb").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto p = analysedFile((dir / "long.pdb").string(), false);
    ASSERT_EQ(static_cast<int>(p->result.map.ladders.size()), kMapMostLadders);
    ASSERT_GT(p->result.map.stretches, kMapMostLadders);
    expectPromisesKept(*p, false);
    // Stretches without contacts are the first to go: every ladder kept has lines.
    std::vector<int> perLadder(p->result.map.ladders.size(), 0);
    for (const MapLine& line : p->result.map.bonds) {
        const int ladder = p->result.map.nucleotides[static_cast<std::size_t>(line.nucleotide)].ladder;
        if (ladder >= 0) ++perLadder[static_cast<std::size_t>(ladder)];
    }
    EXPECT_GT(*std::min_element(perLadder.begin(), perLadder.end()), 0);
    const std::string svg = interfaceSvg(p->result.structure, p->result.views, p->result.map);
    EXPECT_NE(svg.find("drawn: the 24 most contacted stretches of " + std::to_string(p->result.map.stretches)),
              std::string::npos);
}

// Each bond's line: of the class of its nucleic-acid atom (a phosphate or
// sugar atom, else the base's groove, else the base), and dashed when the
// bond was found only at the best position of a nonplanar group (its
// sections, as the line gives them, hold a nonplanar section and no planar
// one), every other bond drawn whole. 1TRO has both kinds.
TEST(InterfaceSvg, BondLinesShowTheirClassAndAreDashedWhenFoundOnlyAtAPyramidalPosition) {
    int dashed = 0, whole = 0;
    for (const auto& path : test::complexes()) {
        SCOPED_TRACE(path.filename().string());
        const auto p = analysedFile(path.string(), false);
        const std::string svg = interfaceSvg(p->result.structure, p->result.views, p->result.map);
        for (std::size_t at = 0; (at = svg.find("<polyline class=\"bond\"", at)) != std::string::npos; ++at) {
            const std::string line = svg.substr(at, svg.find('>', at) - at);
            const std::size_t from = line.find("data-sections=\"") + 15;
            ASSERT_NE(from, std::string::npos + 15) << line;
            std::istringstream names(line.substr(from, line.find('"', from) - from));
            bool planar = false, nonplanar = false;
            for (std::string name; names >> name;) {
                planar = planar || name.rfind("planar_", 0) == 0;
                nonplanar = nonplanar || name.rfind("nonplanar_", 0) == 0;
            }
            const bool pyramidalOnly = nonplanar && !planar;
            const std::size_t index = line.find("data-bond=\"") + 11;
            const BondClasses& c = p->result.views.bonds.at(std::stoul(line.substr(index))).classes;
            const std::string moiety(nameOf(c.moiety)), groove(nameOf(c.groove));
            const std::string drawnAs = moiety != "base" ? moiety : groove == "major" || groove == "minor" ? groove : "base";
            EXPECT_NE(line.find("data-class=\"" + drawnAs + "\""), std::string::npos) << line;
            EXPECT_EQ(line.find("stroke-dasharray=\"4 3\"") != std::string::npos, pyramidalOnly) << line;
            EXPECT_EQ(line.find("stroke-dasharray") != std::string::npos, pyramidalOnly) << line;
            ++(pyramidalOnly ? dashed : whole);
        }
    }
    EXPECT_GT(dashed, 0);
    EXPECT_GT(whole, 0);
}

TEST(InterfaceSvg, NamesAreTextNeverMarkup) {
    EXPECT_EQ(xmlText("<g onload=\"x()\">&'"), "&lt;g onload=&quot;x()&quot;&gt;&amp;&#39;");
    // Control characters XML does not allow, and bytes that are not UTF-8,
    // become U+FFFD; well-formed UTF-8 stays.
    EXPECT_EQ(xmlText(std::string("a\x01" "b\xff" "c\xc3\xa9\xe2\x82", 9)), "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(xmlText("tab\tline\n"), "tab&#9;line&#10;");

    // A chain and a residue named to break out of the markup, through a
    // whole run: the names stand in the picture only escaped.
    const std::string cif = test::slurp(std::string(VARNELIX_TEST_DATA) + "/visual/hostile.cif");
    auto p = std::make_unique<Pipeline>(Settings{});
    readStructure(openInputMemory(cif.data(), cif.size(), "hostile.cif"), p->result.structure);
    p->analyse();
    p->numberCoordinates();
    p->deriveViews();
    deriveRequestedViews(p->result, Views{} | View::kMap);
    ASSERT_FALSE(p->result.map.bonds.empty());
    const std::string svg = interfaceSvg(p->result.structure, p->result.views, p->result.map);
    for (const char* markup : {"<script", "<img", "onerror=\""})
        EXPECT_EQ(svg.find(markup), std::string::npos) << markup;
    EXPECT_NE(svg.find("&lt;"), std::string::npos);
}

}  // namespace
}  // namespace varnelix

namespace varnelix {
namespace {

// Each bond's line is as wide as its strength, which it carries; the rules
// of version 1.2 draw every line as they did, one width and no strength.
TEST(InterfaceMapSvg, BondLinesAreAsWideAsTheirStrength) {
    const std::string pdb = test::slurp(std::string(VARNELIX_COMPLEXES) + "/3CRO.pdb");
    const std::regex bond("<polyline class=\"bond\"[^>]* stroke-width=\"([0-9.]+)\"([^>]*)>");
    const std::regex energy(" data-energy=\"(-?[0-9.]+)\"");
    for (const Compat compat : {Compat::kCurrent, Compat::k1_2}) {
        Settings settings;
        settings.compat = compat;
        Pipeline p(settings);
        readStructure(openInputMemory(pdb.data(), pdb.size(), "3CRO.pdb"), p.result.structure, ReadOptions{});
        p.analyse();
        p.numberCoordinates();
        p.deriveViews();
        deriveRequestedViews(p.result, Views{} | View::kMap);
        const std::string svg = interfaceSvg(p.result);
        int lines = 0;
        std::set<std::string> widths;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bond); it != std::sregex_iterator(); ++it, ++lines) {
            const std::string width = (*it)[1], rest = (*it)[2];
            widths.insert(width);
            std::smatch e;
            ASSERT_EQ(std::regex_search(rest, e, energy), compat == Compat::kCurrent) << rest;
            if (compat != Compat::kCurrent) continue;
            const double strength = std::clamp(-std::stod(e[1]) / 9.5, 0.0, 1.0);
            EXPECT_NEAR(std::stod(width), 0.8 + 2.4 * strength, 0.006) << rest;
        }
        EXPECT_GT(lines, 10);
        if (compat == Compat::kCurrent) EXPECT_GT(widths.size(), 5u) << "bonds of many strengths";
        else EXPECT_EQ(widths, std::set<std::string>{"1.6"});
        EXPECT_EQ(svg.find("wider: stronger") != std::string::npos, compat == Compat::kCurrent);
    }
}

}  // namespace
}  // namespace varnelix
