// The base pairs of the nucleic acid from its own hydrogen bonds: the stems
// of a real RNA domain (1GID) against an independent N1-N3 scan, the rules
// of the secondary structure (one pair per nucleotide, none between
// sequence neighbours, none crossing) and the pairs the map draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/base_pairs.hpp"
#include "chemistry/residues.hpp"
#include "input/read_structure.hpp"
#include "output/interface_svg.hpp"
#include "output/tables.hpp"
#include "library/analyse.hpp"
#include "support.hpp"

namespace varnelix {
namespace {

std::unique_ptr<Pipeline> analysedText(const std::string& text, const char* name) {
    auto p = std::make_unique<Pipeline>(Settings{});
    readStructure(openInputMemory(text.data(), text.size(), name), p->result.structure, ReadOptions{});
    p->analyse();
    p->numberCoordinates();
    p->deriveViews();
    deriveRequestedViews(p->result, View::kPairs | View::kMap);
    return p;
}

const std::string& oneGid() {
    static const std::string text = test::slurp(VARNELIX_TEST_DATA "/rna/1GID.cif");
    return text;
}

// A cloverleaf cut from 1GID's stems, with proteins at three of its arms.
const std::string& transferRnaLike() {
    static const std::string text = test::slurp(VARNELIX_TEST_DATA "/rna/trna-like.pdb");
    return text;
}

// Pairs by residue number (1GID has one chain, numbered without gaps).
using NumberPair = std::pair<int, int>;

// A nucleotide by chain, number and insertion code.
using NucleotideKey = std::tuple<int, int, char>;
NucleotideKey keyOf(const AtomTable& n, int i) { return {n.chainIndex[i], n.res[i], n.insertion[i]}; }
using KeyPair = std::pair<NucleotideKey, NucleotideKey>;

// Watson-Crick partners (A with U or T, G with C) whose purine N1 and
// pyrimidine N3 lie within 3.3 A, of two chains or at least 4 apart in one,
// the closest first, each base once: what a reader finds by eye in the
// stems, written out afresh from the atoms. (A G-U wobble stands farther
// apart, 3.4-3.8 A in 1GID; a G and a U or T this close face imino to
// imino, as 1EA4's Z209-Z213 does, and bond once.)
std::set<KeyPair> nOneNThreeScan(const Structure& s) {
    const AtomTable& n = s.nucleic;
    struct Edge {
        NucleotideKey key;
        char base, altLoc;
        Vec3 at;
    };
    std::vector<Edge> purines, pyrimidines;
    for (int i = 0; i < n.count; ++i) {
        if (n.model[i] != n.model[0]) continue;
        const ResidueRow* row = residueRow(n.resName[i]);
        if (!row) continue;
        const bool purine = row->base == 'A' || row->base == 'G';
        if (n.atom[i] == Name3(purine ? "N1 " : "N3 ")) (purine ? purines : pyrimidines).push_back({keyOf(n, i), row->base, n.altLoc[i], n.pos[i]});
    }
    std::vector<std::tuple<double, NucleotideKey, NucleotideKey>> near;
    for (const Edge& p : purines)
        for (const Edge& q : pyrimidines) {
            const bool complementary = (p.base == 'A' && (q.base == 'U' || q.base == 'T')) || (p.base == 'G' && q.base == 'C');
            const double d = std::hypot(double(p.at.x) - q.at.x, double(p.at.y) - q.at.y, double(p.at.z) - q.at.z);
            const bool apart = std::get<0>(p.key) != std::get<0>(q.key) || std::abs(std::get<1>(p.key) - std::get<1>(q.key)) >= 4;
            const bool together = p.altLoc == ' ' || q.altLoc == ' ' || p.altLoc == q.altLoc;
            if (complementary && d <= 3.3 && apart && together) near.emplace_back(d, p.key, q.key);
        }
    std::sort(near.begin(), near.end());
    std::set<NucleotideKey> used;
    std::set<KeyPair> pairs;
    for (const auto& [d, a, b] : near) {
        if (used.count(a) || used.count(b)) continue;
        used.insert(a);
        used.insert(b);
        pairs.insert(std::minmax(a, b));
    }
    return pairs;
}

NumberPair numbers(const Structure& s, const BasePair& p) { return {s.nucleic.res[p.a], s.nucleic.res[p.b]}; }

TEST(BasePairs, TheStemsOf1GidAreFoundAsTheirNOneNThreeScanFindsThem) {
    const auto p = analysedText(oneGid(), "1GID.cif");
    const Structure& s = p->result.structure;
    const std::vector<BasePair>& pairs = p->result.pairs;
    std::map<NumberPair, const BasePair*> byNumbers;
    for (const BasePair& b : pairs) byNumbers[numbers(s, b)] = &b;

    std::set<NumberPair> scan;
    for (const auto& [a, b] : nOneNThreeScan(s)) scan.emplace(std::get<1>(a), std::get<1>(b));
    ASSERT_GE(scan.size(), 35u);  // the domain's stems
    for (const NumberPair& want : scan) {
        SCOPED_TRACE(std::to_string(want.first) + "-" + std::to_string(want.second));
        const auto it = byNumbers.find(want);
        ASSERT_NE(it, byNumbers.end()) << "a stem pair is missing";
        EXPECT_FALSE(it->second->tertiary);
        EXPECT_NE(it->second->kind, BasePairKind::kOther);
    }
    // The short N1-N3 distance of A146-U157 (2.55 A) is a bond, not a clash.
    ASSERT_TRUE(byNumbers.count(NumberPair(146, 157)));
    EXPECT_EQ(byNumbers.at(NumberPair(146, 157))->kind, BasePairKind::kWatsonCrick);
    // G-U wobble pairs of the domain, and G108, whose N1 lies 3.1 A from its
    // neighbour C109's N3, paired across its stem.
    EXPECT_EQ(byNumbers.at(NumberPair(148, 155))->kind, BasePairKind::kWobble);
    EXPECT_EQ(byNumbers.at(NumberPair(227, 247))->kind, BasePairKind::kWobble);
    EXPECT_FALSE(byNumbers.count(NumberPair(108, 109)));
    EXPECT_EQ(byNumbers.at(NumberPair(108, 213))->kind, BasePairKind::kWatsonCrick);
    // A248 bulges from its stem and touches two bases: both pairs tertiary.
    EXPECT_TRUE(byNumbers.at(NumberPair(151, 248))->tertiary);
    EXPECT_TRUE(byNumbers.at(NumberPair(224, 248))->tertiary);
}

// The rules hold on 1GID and on every complex: at least two bonds, ordered
// by the file, one secondary pair a nucleotide, none between nucleotides
// nearer than 4 in a chain, none crossing another; the map draws exactly
// the secondary pairs, each on a rung, and marks the others; the
// dot-brackets say the same.
void expectSecondaryStructureRules(const Pipeline& p) {
    const Structure& s = p.result.structure;
    const std::vector<BasePair>& pairs = p.result.pairs;
    std::vector<int> order;  // the nucleotides' first atoms, in file order
    for (int i = 0; i < s.nucleic.count; ++i)
        if (s.nucleic.model[i] == s.nucleic.model[0] &&
            (order.empty() || s.nucleic.res[i] != s.nucleic.res[order.back()] ||
             s.nucleic.chainIndex[i] != s.nucleic.chainIndex[order.back()] ||
             s.nucleic.insertion[i] != s.nucleic.insertion[order.back()]))
            order.push_back(i);
    std::map<int, int> place;
    for (std::size_t k = 0; k < order.size(); ++k) place[order[k]] = static_cast<int>(k);
    std::map<int, int> chainPlace;
    std::map<int, int> seen;
    for (int a : order) chainPlace[a] = seen[s.nucleic.chainIndex[a]]++;

    // The alternate locations of each nucleotide's base atoms (' ' for
    // none): 1EA4 holds one DNA strand in two orientations, as chains of
    // locations A and B, which never stand together.
    std::map<int, std::set<char>> locations;  // by the nucleotide's first atom
    for (int i = 0, first = 0; i < s.nucleic.count; ++i) {
        if (i > 0 && !s.nucleic.sameResidue(i - 1, i)) first = i;
        const std::string_view atom = s.nucleic.atom[i].view();
        const bool backbone = atom.find_first_of("'*") != std::string_view::npos || atom[0] == 'P' ||
                              atom.substr(0, 2) == "OP" || (atom[0] == 'O' && atom[2] == 'P');
        if (!backbone) locations[first].insert(s.nucleic.altLoc[i]);
    }
    auto together = [&](int a, int b) {
        const std::set<char>&x = locations[a], &y = locations[b];
        if (x.count(' ') || y.count(' ')) return true;
        return std::any_of(x.begin(), x.end(), [&](char c) { return y.count(c) > 0; });
    };

    std::set<int> paired;
    std::vector<std::pair<int, int>> secondary;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const BasePair& b = pairs[k];
        EXPECT_TRUE(together(b.a, b.b)) << "a pair of bases that never stand together: "
                                        << s.chains[static_cast<std::size_t>(s.nucleic.chainIndex[b.a])].name
                                        << s.nucleic.res[b.a] << "-"
                                        << s.chains[static_cast<std::size_t>(s.nucleic.chainIndex[b.b])].name
                                        << s.nucleic.res[b.b];
        EXPECT_TRUE(b.bonds >= kBasePairBonds || (b.bonds == 1 && b.kind == BasePairKind::kWatsonCrick));
        EXPECT_LT(place.at(b.a), place.at(b.b));
        if (k > 0) {
            EXPECT_LT(std::pair(pairs[k - 1].a, pairs[k - 1].b), std::pair(b.a, b.b));
        }
        if (b.tertiary) continue;
        EXPECT_TRUE(paired.insert(b.a).second && paired.insert(b.b).second) << "a nucleotide in two secondary pairs";
        if (s.nucleic.chainIndex[b.a] == s.nucleic.chainIndex[b.b]) {
            EXPECT_GE(chainPlace.at(b.b) - chainPlace.at(b.a), kSecondaryPairSpan);
        }
        secondary.emplace_back(place.at(b.a), place.at(b.b));
    }
    for (const auto& [i, j] : secondary)
        for (const auto& [k, l] : secondary) EXPECT_FALSE(i < k && k < j && j < l) << "secondary pairs cross";

    // The map's pairs are these.
    const InterfaceMap& m = p.result.map;
    std::set<std::pair<int, int>> drawn, expected, marks, tertiary;
    for (const MapNucleotide& n : m.nucleotides)
        if (n.partner >= 0) drawn.emplace(std::minmax(n.atom, m.nucleotides[static_cast<std::size_t>(n.partner)].atom));
    for (const auto& [a, b] : m.tertiary)
        marks.emplace(m.nucleotides[static_cast<std::size_t>(a)].atom, m.nucleotides[static_cast<std::size_t>(b)].atom);
    for (const BasePair& b : pairs) (b.tertiary ? tertiary : expected).emplace(b.a, b.b);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(marks, tertiary);
    // Every secondary pair stands on a rung (every stretch is drawn here).
    ASSERT_EQ(m.ladders.size(), static_cast<std::size_t>(m.stretches));
    std::set<std::pair<int, int>> rungs;
    for (const MapLadder& l : m.ladders)
        for (const auto& [a, b] : l.rungs)
            rungs.emplace(std::minmax(m.nucleotides[static_cast<std::size_t>(a)].atom, m.nucleotides[static_cast<std::size_t>(b)].atom));
    EXPECT_EQ(rungs, expected);
    // And every pair a reader finds by its N1-N3 distance is drawn: on a
    // rung, or as a tertiary mark.
    std::set<KeyPair> drawnKeys;
    for (const auto* drawnPairs : {&rungs, &marks})
        for (const auto& [a, b] : *drawnPairs) drawnKeys.emplace(std::minmax(keyOf(s.nucleic, a), keyOf(s.nucleic, b)));
    for (const KeyPair& want : nOneNThreeScan(s)) {
        EXPECT_TRUE(drawnKeys.count(want)) << "an N1-N3 pair is not drawn: " << s.chains[std::get<0>(want.first)].name
                                          << std::get<1>(want.first) << "-" << s.chains[std::get<0>(want.second)].name
                                          << std::get<1>(want.second);
    }
    // A multi-branch loop's ring: its closing pair at both ends, between them
    // at least two branches, each by its outer pair, in order.
    for (const std::vector<int>& ring : m.rings) {
        auto partnerOf = [&m](int n) { return m.nucleotides[static_cast<std::size_t>(n)].partner; };
        ASSERT_GE(ring.size(), 6u);
        EXPECT_EQ(partnerOf(ring.front()), ring.back());
        int branches = 0;
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
            if (partnerOf(ring[k]) < 0) continue;
            EXPECT_EQ(partnerOf(ring[k]), ring[k + 1]) << "a branch's pair is not side by side in the ring";
            ++branches;
            ++k;
        }
        EXPECT_GE(branches, 2);
    }

    // One dot-bracket character a nucleotide of each RNA chain, brackets
    // where the secondary pairs are.
    std::string joined;
    for (const DotBracket& d : dotBrackets(s, pairs)) {
        EXPECT_EQ(d.sequence.size(), d.brackets.size());
        joined += d.brackets;
    }
    int depth = 0;
    for (const char c : joined) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(BasePairs, SecondaryStructureRulesHoldOnRealStructures) {
    {
        SCOPED_TRACE("1GID");
        const auto p = analysedText(oneGid(), "1GID.cif");
        expectSecondaryStructureRules(*p);
        const std::vector<DotBracket> lines = dotBrackets(p->result.structure, p->result.pairs);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].sequence.size(), 158u);
        EXPECT_EQ(std::count(lines[0].brackets.begin(), lines[0].brackets.end(), '('),
                  std::count_if(p->result.pairs.begin(), p->result.pairs.end(), [](const BasePair& b) { return !b.tertiary; }));
        // The three-way junction of its P5abc, closed by C138-G180, as a ring.
        ASSERT_EQ(p->result.map.rings.size(), 1u);
        const Structure& s = p->result.structure;
        EXPECT_EQ(s.nucleic.res[p->result.map.nucleotides[static_cast<std::size_t>(p->result.map.rings[0].front())].atom], 138);
        EXPECT_NE(interfaceSvg(p->result).find("<path class=\"ring\""), std::string::npos);
    }
    {
        // With a protein beside it and 5MU 177 not read: the same pairs, and
        // the 5MU in its place.
        SCOPED_TRACE("rna-protein");
        const auto p = analysedText(test::slurp(VARNELIX_TEST_DATA "/rna/rna-protein.pdb"), "rna-protein.pdb");
        expectSecondaryStructureRules(*p);
        const auto gid = analysedText(oneGid(), "1GID.cif");
        std::set<NumberPair> with, without;
        for (const BasePair& b : p->result.pairs) with.insert(numbers(p->result.structure, b));
        for (const BasePair& b : gid->result.pairs)
            if (gid->result.structure.nucleic.res[b.a] != 177 && gid->result.structure.nucleic.res[b.b] != 177)
                without.insert(numbers(gid->result.structure, b));
        EXPECT_EQ(with, without);
        EXPECT_FALSE(p->result.views.bonds.empty());
        const auto unread = std::count_if(p->result.map.nucleotides.begin(), p->result.map.nucleotides.end(),
                                          [](const MapNucleotide& n) { return n.unread >= 0 && n.ladder >= 0; });
        EXPECT_EQ(unread, 1);
    }
    {
        SCOPED_TRACE("trna-like");
        expectSecondaryStructureRules(*analysedText(transferRnaLike(), "trna-like.pdb"));
    }
    for (const auto& path : test::complexes()) {
        SCOPED_TRACE(path.filename().string());
        expectSecondaryStructureRules(*analysedText(test::slurp(path), "complex.pdb"));
    }
}

// The extent of each stem's ladder: the marks of its nucleotides.
std::vector<MapRect> stemExtents(const InterfaceMap& m) {
    std::vector<MapRect> stems(m.ladders.size());
    std::vector<char> filled(m.ladders.size(), 0);
    for (const MapNucleotide& n : m.nucleotides) {
        if (n.ladder < 0 || !m.ladders[static_cast<std::size_t>(n.ladder)].stem) continue;
        MapRect& r = stems[static_cast<std::size_t>(n.ladder)];
        for (const MapRect& mark : n.marks) {
            if (!filled[static_cast<std::size_t>(n.ladder)]) {
                r = mark;
                filled[static_cast<std::size_t>(n.ladder)] = 1;
                continue;
            }
            const double right = std::max(r.x + r.width, mark.x + mark.width), bottom = std::max(r.y + r.height, mark.y + mark.height);
            r.x = std::min(r.x, mark.x);
            r.y = std::min(r.y, mark.y);
            r.width = right - r.x;
            r.height = bottom - r.y;
        }
    }
    std::vector<MapRect> drawn;
    for (std::size_t t = 0; t < stems.size(); ++t)
        if (filled[t]) drawn.push_back(stems[t]);
    return drawn;
}

// A multi-branch loop drawn as a junction: the ring closed by the pair at
// `closing` (its 5' number), its branches (their outer 5' numbers) hanging
// below the closing stem's foot, `before` of them left of it and the others
// right; no two stems' ladders overlap.
void expectJunction(const Structure& s, const InterfaceMap& m, int closing, const std::vector<int>& branches,
                    std::size_t before) {
    const std::vector<MapRect> stems = stemExtents(m);
    for (std::size_t a = 0; a < stems.size(); ++a)
        for (std::size_t b = a + 1; b < stems.size(); ++b) {
            const MapRect &x = stems[a], &y = stems[b];
            EXPECT_TRUE(x.x + x.width <= y.x || y.x + y.width <= x.x || x.y + x.height <= y.y || y.y + y.height <= x.y)
                << "stems " << a << " and " << b << " overlap";
        }
    const std::vector<int>* junction = nullptr;
    for (const std::vector<int>& ring : m.rings)
        if (s.nucleic.res[m.nucleotides[static_cast<std::size_t>(ring.front())].atom] == closing) junction = &ring;
    ASSERT_NE(junction, nullptr) << "no ring closed at " << closing;
    const MapNucleotide& foot = m.nucleotides[static_cast<std::size_t>(junction->front())];
    const double footX = m.ladders[static_cast<std::size_t>(foot.ladder)].x;
    std::size_t found = 0, left = 0;
    for (const int k : *junction) {
        const MapNucleotide& n = m.nucleotides[static_cast<std::size_t>(k)];
        const int number = s.nucleic.res[n.atom];
        if (std::find(branches.begin(), branches.end(), number) == branches.end()) continue;
        ++found;
        EXPECT_GT(n.y, foot.y) << number << " does not hang below the closing stem";
        left += m.ladders[static_cast<std::size_t>(n.ladder)].x < footX;
    }
    EXPECT_EQ(found, branches.size());
    EXPECT_EQ(left, before) << "branches left of the closing stem";
}

// 1GID's three-way junction (closed by C138-G180): its closing stem between
// its two branches (A139-G164, C165-G175), which hang below its foot.
TEST(BasePairs, AMultiBranchLoopIsDrawnAsAJunction) {
    const auto p = analysedText(oneGid(), "1GID.cif");
    expectJunction(p->result.structure, p->result.map, 138, {139, 165}, 1);
}

// The place of nucleotide `number` (of the one chain) in the map.
const MapNucleotide& placed(const Pipeline& p, int number) {
    const InterfaceMap& m = p.result.map;
    for (const MapNucleotide& n : m.nucleotides) {
        const int at = n.atom >= 0 ? p.result.structure.nucleic.res[n.atom]
                                   : p.result.structure.summary.unreadResidues[static_cast<std::size_t>(n.unread)].number;
        if (at == number) return n;
    }
    ADD_FAILURE() << "no nucleotide " << number;
    return m.nucleotides.front();
}

// The protein-tRNA-like fixture reads as a cloverleaf: the acceptor stem
// above, the D arm to its left, the anticodon arm straight below it, the T
// arm to its right, the 3' ACCA beside the acceptor stem; its tertiary
// G19-C56 a mark, its 5MU and PSU in their places.
TEST(BasePairs, ATransferRnaIsDrawnAsACloverleaf) {
    const auto p = analysedText(transferRnaLike(), "trna-like.pdb");
    const InterfaceMap& m = p->result.map;
    ASSERT_EQ(p->result.pairs.size(), 22u);
    EXPECT_EQ(std::count_if(p->result.pairs.begin(), p->result.pairs.end(), [](const BasePair& b) { return b.tertiary; }), 1);
    std::size_t stems = 0;
    for (const MapLadder& l : m.ladders) stems += l.stem;
    EXPECT_EQ(stems, 4u);
    expectJunction(p->result.structure, m, 7, {10, 27, 49}, 1);
    auto ladderOf = [&](int number) -> const MapLadder& {
        return m.ladders[static_cast<std::size_t>(placed(*p, number).ladder)];
    };
    const MapLadder &acceptor = ladderOf(1), &d = ladderOf(10), &anticodon = ladderOf(27), &t = ladderOf(49),
                    &tail = ladderOf(73);
    EXPECT_EQ(anticodon.x, acceptor.x);
    EXPECT_GE(anticodon.y, acceptor.y + acceptor.height);
    EXPECT_LT(d.x + d.width, acceptor.x);
    EXPECT_GT(t.x, acceptor.x + acceptor.width);
    EXPECT_LT(d.y, anticodon.y);
    EXPECT_LT(t.y, anticodon.y);
    EXPECT_GT(tail.x, acceptor.x + acceptor.width);
    EXPECT_LT(tail.x, t.x);
    EXPECT_EQ(tail.y, acceptor.y);
    for (const int modified : {54, 55}) {
        const MapNucleotide& n = placed(*p, modified);
        EXPECT_GE(n.unread, 0);
        EXPECT_EQ(n.ladder, placed(*p, 53).ladder);
    }
    EXPECT_FALSE(p->result.views.bonds.empty());
    // Its dot-bracket, a character for every nucleotide: the two not read "N", unpaired.
    const std::vector<DotBracket> lines = dotBrackets(p->result.structure, p->result.pairs);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].brackets, "(((((((..((((........)))).(((((.......))))).....(((((.......))))))))))))....");
    EXPECT_EQ(lines[0].sequence.substr(51, 5), "UCNNC");  // 52 to 56
}

// The atoms of two bases of 1GID, G103 and C217, paired in its first stem.
struct PairAtom {
    std::string name, element, residue;
    double x, y, z;
    bool guanine;
};
const std::vector<PairAtom>& pairAtoms() {
    static const std::vector<PairAtom> atoms = [] {
        std::vector<PairAtom> out;
        for (const std::string& line : test::linesOf(oneGid())) {
            std::vector<std::string> f;
            std::istringstream in(line);
            for (std::string w; in >> w;) f.push_back(w);
            if (f.size() < 18 || f[0] != "ATOM" || f[17] != "1" || f[1] == "H") continue;
            const int number = std::stoi(f[9]);
            if (number != 103 && number != 217) continue;
            std::string atom = f[12];
            if (atom.front() == '"') atom = atom.substr(1, atom.size() - 2);
            out.push_back({atom, f[1], f[10], std::stod(f[14]), std::stod(f[15]), std::stod(f[16]), number == 103});
        }
        return out;
    }();
    return atoms;
}

std::string atomRecord(int serial, const PairAtom& a, char chain, int number, double shift) {
    char text[96];
    std::snprintf(text, sizeof text, "ATOM  %5d  %-3s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00           %s\n", serial,
                  a.name.c_str(), a.residue.c_str(), chain, number, a.x + shift, a.y, a.z, a.element.c_str());
    return text;
}

// The two bases renumbered and placed in chains as a case needs.
std::string twoBases(char chainA, int numberA, char chainB, int numberB) {
    std::string pdb;
    int serial = 0;
    for (const PairAtom& a : pairAtoms())
        pdb += atomRecord(++serial, a, a.guanine ? chainA : chainB, a.guanine ? numberA : numberB, 0);
    return pdb;
}

// Chain R paired as `brackets` says, numbered from 1: each pair a copy of
// the G-C pair, each unpaired nucleotide a copy of the G, every copy 40 A
// from the others so that it bonds to nothing else.
std::string pairedChain(const std::string& brackets) {
    std::vector<int> partner(brackets.size(), -1), open;
    for (std::size_t k = 0; k < brackets.size(); ++k) {
        if (brackets[k] == '(') open.push_back(static_cast<int>(k));
        if (brackets[k] != ')') continue;
        partner[k] = open.back();
        partner[static_cast<std::size_t>(open.back())] = static_cast<int>(k);
        open.pop_back();
    }
    std::vector<int> place(brackets.size(), -1);
    int places = 0;
    for (std::size_t k = 0; k < brackets.size(); ++k)
        if (place[k] < 0) place[k] = partner[k] < 0 ? places++ : place[static_cast<std::size_t>(partner[k])] = places++;
    std::string pdb;
    int serial = 0;
    for (std::size_t k = 0; k < brackets.size(); ++k) {
        const bool guanine = partner[k] < 0 || partner[k] > static_cast<int>(k);
        for (const PairAtom& a : pairAtoms())
            if (a.guanine == guanine) pdb += atomRecord(++serial, a, 'R', static_cast<int>(k) + 1, 40.0 * place[k]);
    }
    return pdb;
}

// A junction whose middle branch is a junction itself: each hangs its middle
// branch straight under its closing stem (three ladders at one x), its other
// branches beside; no two stems overlap.
TEST(BasePairs, ANestedJunctionHangsEachMiddleBranchUnderItsClosingStem) {
    const std::string hairpin = "((((....))))";
    const std::string inner = "((((." + hairpin + "." + hairpin + "." + hairpin + ".))))";
    const std::string outer = "((((." + hairpin + "." + inner + "." + hairpin + ".))))";
    const auto p = analysedText(pairedChain(outer), "nested.pdb");
    const InterfaceMap& m = p->result.map;
    ASSERT_EQ(m.rings.size(), 2u);
    const int innerStart = static_cast<int>(outer.find(inner)) + 1;  // its first number
    const int middle = innerStart + 5 + static_cast<int>(hairpin.size()) + 1;  // the inner junction's middle hairpin
    // Each ring closed by its stem's innermost pair.
    expectJunction(p->result.structure, m, 4, {6, innerStart, innerStart + static_cast<int>(inner.size()) + 1}, 1);
    expectJunction(p->result.structure, m, innerStart + 3,
                   {innerStart + 5, middle, middle + static_cast<int>(hairpin.size()) + 1}, 1);
    auto ladderOf = [&](int number) -> const MapLadder& {
        return m.ladders[static_cast<std::size_t>(placed(*p, number).ladder)];
    };
    const MapLadder &top = ladderOf(1), &second = ladderOf(innerStart), &third = ladderOf(middle);
    EXPECT_EQ(second.x, top.x);
    EXPECT_EQ(third.x, top.x);
    EXPECT_GE(second.y, top.y + top.height);
    EXPECT_GE(third.y, second.y + second.height);
}

TEST(BasePairs, NucleotidesNearInSequencePairOnlyAsTertiary) {
    struct Case {
        const char* what;
        char chainA;
        int numberA;
        char chainB;
        int numberB;
        bool tertiary;
    };
    // The rule counts places in the chain, not residue numbers.
    const Case cases[] = {
        {"two chains", 'A', 1, 'B', 2, false},
        {"neighbours in one chain", 'A', 1, 'A', 2, true},
        {"numbered far apart, next to each other in the chain", 'A', 1, 'A', 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = analysedText(twoBases(c.chainA, c.numberA, c.chainB, c.numberB), "pair.pdb");
        ASSERT_EQ(p->result.pairs.size(), 1u);
        const BasePair& b = p->result.pairs[0];
        EXPECT_EQ(b.kind, BasePairKind::kWatsonCrick);
        // The Watson-Crick edge's N1-N3, N2-O2 and N4-O6, and G's N1 to C's
        // O2 beside its N3 (3.2 A, within the angle cut-off of 90 degrees).
        EXPECT_EQ(b.bonds, 4);
        EXPECT_EQ(b.tertiary, c.tertiary);
        const OutputTable t = pairsTable(p->result);
        ASSERT_EQ(t.rows(), 1u);
        EXPECT_EQ(t.at(0, t.column("a")).text, std::string(1, c.chainA) + " " + std::to_string(c.numberA));
        EXPECT_EQ(t.at(0, t.column("kind")).text, "WC");
        EXPECT_EQ(t.at(0, t.column("tertiary")).text, c.tertiary ? "yes" : "no");
    }
}

// A hairpin's loop shared by the two columns below its last pair, the 5'
// half down the left and the 3' half up the right; of an odd loop, the
// middle nucleotide at the foot of the left column, alone in its row.
TEST(BasePairs, AHairpinLoopIsSharedByTheColumnsItsMiddleAtTheFootOfTheLeft) {
    for (const std::string brackets : {"((((...))))", "((((....))))", "((((.....))))"}) {
        SCOPED_TRACE(brackets);
        const auto p = analysedText(pairedChain(brackets), "hairpin.pdb");
        const InterfaceMap& m = p->result.map;
        ASSERT_EQ(m.ladders.size(), 1u);
        EXPECT_TRUE(m.ladders[0].folded);
        const int first = static_cast<int>(brackets.find('.')) + 1, last = static_cast<int>(brackets.rfind('.')) + 1;
        const int loop = last - first + 1;
        std::map<double, int> rows;  // nucleotides a row
        double foot = 0;
        for (int number = 1; number <= static_cast<int>(brackets.size()); ++number) {
            const MapNucleotide& n = placed(*p, number);
            ++rows[n.y];
            foot = std::max(foot, n.y);
            if (number < first || number > last) continue;
            // 1-based place in the loop: the first (loop + 1) / 2 on the left.
            EXPECT_EQ(n.right, number - first + 1 > (loop + 1) / 2) << number;
        }
        const MapNucleotide& middle = placed(*p, first + loop / 2);
        EXPECT_EQ(middle.y == foot && rows[foot] == 1, loop % 2 == 1);
        EXPECT_EQ(rows[foot], loop % 2 == 1 ? 1 : 2);
    }
}

// Two bases pair only where they stand together: of one alternate
// location, or one of them of none.
TEST(BasePairs, BasesOfTwoAlternateLocationsNeverPair) {
    const struct {
        const char* what;
        char guanine, cytosine;  // their locations
        bool pair;
    } cases[] = {
        {"no locations", ' ', ' ', true},
        {"one location", 'A', 'A', true},
        {"one of none", ' ', 'B', true},
        {"two locations", 'A', 'B', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pdb;
        for (std::string line : test::linesOf(twoBases('A', 1, 'B', 2))) {
            line[16] = line[21] == 'A' ? c.guanine : c.cytosine;
            pdb += line + "\n";
        }
        const auto p = analysedText(pdb, "pair.pdb");
        EXPECT_EQ(p->result.pairs.size(), c.pair ? 1u : 0u);
    }
}

}  // namespace
}  // namespace varnelix
