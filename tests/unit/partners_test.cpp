#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/kernel.hpp"
#include "analysis/analysis.hpp"
#include "analysis/protonation.hpp"
#include "donors/protein_groups.hpp"
#include "donors/donor_modelling.hpp"
#include "reference.hpp"
#include "support.hpp"

namespace varnelix {
namespace {

// A small structure built in memory, and the analysis run over it.
class Model {
public:
    Model() : s_(std::make_unique<Structure>()) {}

    int protein(const char* atom, const char* res, char chain, int resno, Vec3 p) {
        return add(s_->protein, atom, res, chain, resno, p);
    }
    int nucleic(const char* atom, const char* res, char chain, int resno, Vec3 p) {
        return add(s_->nucleic, atom, res, chain, resno, p);
    }
    void chains(int n) { s_->chainCount = n; }
    AtomTable& nucleicTable() { return s_->nucleic; }
    AtomTable& proteinTable() { return s_->protein; }
    // Atoms from..to of table t as a modified residue of this name, read as
    // its parent.
    void modified(Table t, int from, int to, const char* name) {
        s_->modifiedNames.push_back(name);
        AtomTable& table = t == Table::kProtein ? s_->protein : s_->nucleic;
        for (int k = from; k <= to; ++k) table.modified[k] = static_cast<std::uint16_t>(s_->modifiedNames.size() - 1);
    }
    Settings settings;

    Analysis& analysis(IndexFactory mode) {
        lists_.reset();
        warnings_ = Warnings{};
        a_ = std::make_unique<Analysis>(*s_, settings, lists_, warnings_, mode);
        a_->prepare();
        return *a_;
    }
    int partnersOf(int i, IndexFactory mode) { return analysis(mode).findPartners(i); }
    const Candidates& candidates() const { return a_->candidates; }
    const ResultLists& sweep(IndexFactory mode) {
        varnelix::sweep(analysis(mode));
        return lists_;
    }
    const Warnings& warnings() const { return warnings_; }

private:
    static int add(AtomTable& t, const char* atom, const char* res, char chain, int resno, Vec3 p) {
        return test::addAtom(t, atom, res, chain, resno, p);
    }
    std::unique_ptr<Structure> s_;
    ResultLists lists_;
    Warnings warnings_;
    std::unique_ptr<Analysis> a_;
};

Vec3 along(Vec3 from, Vec3 through, float dist) {
    const Vec3 u = through - from;
    return {from.x + dist * u.x, from.y + dist * u.y, from.z + dist * u.z};
}

struct Entry {
    int atom;
    Table table;
};

std::vector<Entry> entries(const Candidates& c) {
    std::vector<Entry> v;
    for (int k = 0; k < c.count; ++k) v.push_back({c.atom[k], c.table[k]});
    return v;
}

std::string show(const std::vector<Entry>& v) {
    std::string s;
    for (const Entry& e : v) {
        s += e.table == Table::kProtein ? 'p' : 'n';
        s += std::to_string(e.atom);
        s += ' ';
    }
    return s;
}

class Partners : public ::testing::TestWithParam<IndexFactory> {};

TEST_P(Partners, CollectsAcceptorsByNameWithinTheCutoffInclusive) {
    Model m;
    const int i = m.protein("OG ", "SER", 'A', 1, {0, 0, 0});
    const int near = m.nucleic("O3'", "DA ", 'B', 1, {0, 0, 0.5f});  // nearest first: no exchange
    const int atCut = m.nucleic("OP1", "DA ", 'B', 1, {3.5f, 0, 0});
    m.nucleic("OP2", "DA ", 'B', 1, {0, 3.5001f, 0});
    m.nucleic("P  ", "DA ", 'B', 1, {0, 0, 1.0f});
    m.nucleic("C1'", "DA ", 'B', 1, {0, 0, -1.5f});
    m.nucleic("H5'", "DA ", 'B', 1, {-1.0f, 0, 0});
    const int n7 = m.nucleic("N7 ", "DG ", 'B', 2, {1.5f, 1.5f, 0});
    const int n2a = m.nucleic("N2 ", "DA ", 'B', 3, {-1.5f, 1.5f, 0});
    const int n3a = m.nucleic("N3 ", "DA ", 'B', 3, {-1.5f, -1.5f, 0});
    const int n1a = m.nucleic("N1 ", "DA ", 'B', 3, {1.5f, -1.5f, 0});
    m.nucleic("N9 ", "DA ", 'B', 3, {0, 2.0f, 1.0f});  // glycosidic: no acceptor
    EXPECT_EQ(m.partnersOf(i, GetParam()), 6);
    EXPECT_EQ(show(entries(m.candidates())),
              show({{near, Table::kNucleic}, {atCut, Table::kNucleic}, {n7, Table::kNucleic},
                    {n2a, Table::kNucleic}, {n3a, Table::kNucleic}, {n1a, Table::kNucleic}}));
    EXPECT_EQ(m.candidates().distance[1], 3.5f);
}

struct DispatchCase {
    const char* atom;
    const char* residue;
    bool donor;
};

TEST_P(Partners, DonorAtomsOfTheBasesAreModelledNotCollected) {
    const DispatchCase cases[] = {
        {"N2 ", "DG ", true},  {"N2 ", " G ", true},  {"N2 ", "DA ", false}, {"N1 ", "DG ", true},
        {"N1 ", " G ", true},  {"N1 ", "DA ", false}, {"N3 ", "DT ", true},  {"N3 ", " T ", true},
        {"N3 ", " U ", true},  {"N3 ", "DA ", false}, {"N3 ", "DG ", false}, {"N3 ", "DC ", false},
        {"N4 ", "DC ", true},  {"N4 ", " C ", true},  {"N4 ", "DT ", false}, {"N6 ", "DA ", true},
        {"N6 ", " A ", true},  {"N6 ", "DG ", false}, {"O6 ", "DG ", false}, {"N7 ", "DA ", false},
    };
    for (const DispatchCase& c : cases) {
        Model m;
        const int i = m.protein("OG ", "SER", 'A', 1, {0, 0, 0});
        m.nucleic(c.atom, c.residue, 'B', 1, {2.0f, 0, 0});  // no reference atoms: nothing placed
        EXPECT_EQ(m.partnersOf(i, GetParam()), c.donor ? 0 : 1) << c.atom << " in '" << c.residue << "'";
    }
}

// Adenine N6 at `x` on the x axis with its first hydrogen pointing straight
// at the protein atom at the origin.
void adenineAt(Model& m, float x) {
    const float c = std::cos(121.5f * 0.01745329f), s = std::sin(121.5f * 0.01745329f);
    const Vec3 n6{x, 0, 0};
    const Vec3 c6{x - 1.34f * c, 1.34f * s, 0};
    const Vec3 c5{c6.x - 1.4f, c6.y, 0};  // cis to the hydrogen across C6-N6
    m.nucleic("C5 ", "DA ", 'B', 7, c5);
    m.nucleic("C6 ", "DA ", 'B', 7, c6);
    m.nucleic("N6 ", "DA ", 'B', 7, n6);
}

TEST_P(Partners, DonorAtTheCutoffIsModelledAndBeyondItIsNot) {
    {
        Model m;
        const int i = m.protein("O  ", "GLY", 'A', 1, {0, 0, 0});
        adenineAt(m, 3.5f);
        EXPECT_EQ(m.partnersOf(i, GetParam()), 0);
        const ResultLists& lists = m.sweep(GetParam());
        ASSERT_EQ(lists.planarNucleic.count(), 1);
        const HBondRecord& r = lists.planarNucleic[0];
        EXPECT_EQ(r.name, Name4(" H62"));  // cis to C5
        EXPECT_EQ(r.dist, 3.5f);
        EXPECT_NEAR(r.hdist, 2.5f, 1e-4f);
        EXPECT_GT(r.angle, 179.9f);
        EXPECT_EQ(r.torsion, 0.0f);
        EXPECT_EQ(r.donor, 2);
        EXPECT_EQ(r.acceptor, i);
        EXPECT_EQ(r.acceptorTable, Table::kProtein);
        ASSERT_EQ(lists.nonplanarNucleic.count(), 1);
        EXPECT_EQ(lists.nonplanarNucleic[0].torsion, 0.0f);
    }
    {
        Model m;
        m.protein("O  ", "GLY", 'A', 1, {0, 0, 0});
        adenineAt(m, 3.5001f);
        const ResultLists& lists = m.sweep(GetParam());
        EXPECT_EQ(lists.planarNucleic.count(), 0);
        EXPECT_EQ(lists.nonplanarNucleic.count(), 0);
    }
}

TEST_P(Partners, CytosineUnderEitherResidueNameGivesTheSameRecords) {
    std::vector<HBondRecord> got[2];
    const char* names[2] = {"DC ", " C "};
    for (int n = 0; n < 2; ++n) {
        Model m;
        const Vec3 n3{1.1f, 0.2f, -0.3f}, c4{2.3f, 0.9f, -0.1f}, n4{3.5f, 0.3f, 0.2f};
        m.nucleic("N3 ", names[n], 'B', 4, n3);
        m.nucleic("C4 ", names[n], 'B', 4, c4);
        m.nucleic("N4 ", names[n], 'B', 4, n4);
        const Vec3 h41 = placeAtom(n3, c4, n4, 121.5f, 6.0f, 1.0f);
        m.protein("OD1", "ASP", 'A', 9, along(n4, h41, 2.95f));
        const ResultLists& lists = m.sweep(GetParam());
        for (const ResultList* l : {&lists.planarNucleic, &lists.nonplanarNucleic})
            for (int k = 0; k < l->count(); ++k) got[n].push_back((*l)[k]);
    }
    ASSERT_FALSE(got[0].empty());
    ASSERT_EQ(got[0].size(), got[1].size());
    for (std::size_t k = 0; k < got[0].size(); ++k) {
        EXPECT_EQ(got[0][k].name, got[1][k].name);
        EXPECT_EQ(got[0][k].hdist, got[1][k].hdist);
        EXPECT_EQ(got[0][k].angle, got[1][k].angle);
        EXPECT_EQ(got[0][k].torsion, got[1][k].torsion);
    }
    EXPECT_EQ(got[0].back().torsion, 6.0f);  // the best of " H41"
}

TEST_P(Partners, ProteinPassTakesAcceptorsOfOtherChainsOnly) {
    Model m;
    const int i = m.protein("ND2", "ASN", 'A', 1, {0, 0, 0});
    m.protein("O  ", "ASN", 'A', 1, {2.0f, 0, 0});  // own chain
    const int od1 = m.protein("OD1", "ASP", 'B', 5, {0, 2.1f, 0});
    const int sg = m.protein("SG ", "CYS", 'B', 6, {0, 0, 2.2f});
    const int nd1 = m.protein("ND1", "HIS", 'B', 7, {-2.3f, 0, 0});
    const int ne2 = m.protein("NE2", "HIS", 'B', 7, {0, -2.4f, 0});
    m.protein("NE2", "GLN", 'B', 8, {0, 0, -2.5f});
    m.protein("NZ ", "LYS", 'B', 9, {1.5f, 1.5f, 0});
    m.protein("OG ", "SER", 'B', 10, {0, 3.6f, 0});  // beyond the cut-off
    const int op1 = m.nucleic("OP1", "DA ", 'C', 1, {3.0f, 0, 0});
    m.chains(2);

    m.settings.proteinProtein = true;
    EXPECT_EQ(m.partnersOf(i, GetParam()), 5);
    // Nucleic-acid pass first, then the protein pass; the nearest is
    // exchanged with the first entry.
    EXPECT_EQ(show(entries(m.candidates())),
              show({{od1, Table::kProtein}, {op1, Table::kNucleic}, {sg, Table::kProtein},
                    {nd1, Table::kProtein}, {ne2, Table::kProtein}}));

    m.chains(1);
    EXPECT_EQ(m.partnersOf(i, GetParam()), 1);
    m.chains(2);
    m.settings.proteinProtein = false;
    EXPECT_EQ(m.partnersOf(i, GetParam()), 1);
}

TEST_P(Partners, CandidateCountNeverExceedsTen) {
    Model m;
    const int i = m.protein("NZ ", "LYS", 'A', 1, {0, 0, 0});
    for (int k = 0; k < 14; ++k) m.nucleic("OP1", "DA ", 'B', k + 1, {0.2f * float(k) + 0.5f, 0.1f, 0});
    EXPECT_EQ(m.partnersOf(i, GetParam()), 10);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(m.candidates().atom[k], k);
}

// A sugar hydroxyl with its two reference atoms, and the point on the line of
// its hydrogen at torsion `tor`, `dist` from the oxygen.
struct Hydroxyl {
    const char* third;
    const char* bonded;
    const char* oxygen;
    Vec3 thirdAt{2.0f, 1.0f, 0.5f}, bondedAt{3.2f, 1.8f, 0.9f}, oxygenAt{4.4f, 1.2f, 0.4f};
    Vec3 facing(float tor, float dist) const {  // along() counts in bond lengths
        return along(oxygenAt, placeAtom(thirdAt, bondedAt, oxygenAt, 106.0f, tor, 0.96f), dist / 0.96f);
    }
    void add(Model& m, const char* residue, char chain, int resno) const {
        m.nucleic(third, residue, chain, resno, thirdAt);
        m.nucleic(bonded, residue, chain, resno, bondedAt);
        m.nucleic(oxygen, residue, chain, resno, oxygenAt);
    }
};
constexpr Hydroxyl kO2{"C1'", "C2'", "O2'"};
constexpr Hydroxyl kO5{"C4'", "C5'", "O5'"};
constexpr Hydroxyl kO3{"C4'", "C3'", "O3'"};

TEST_P(Partners, HydroxylsDonateToEveryAtomThatCanAcceptAndStayAcceptors) {
    struct Case {
        const char* atom;
        const char* residue;
        bool accepts;
    };
    // Donors that accept too, hand-offs, and donors that cannot accept.
    const Case cases[] = {
        {"OD1", "ASP", true},  {"O  ", "GLY", true},  {"OG ", "SER", true},  {"OH ", "TYR", true},
        {"SG ", "CYS", true},  {"ND1", "HIS", true},  {"NE2", "HIS", true},  {"NE2", "GLN", false},
        {"NZ ", "LYS", false}, {"ND2", "ASN", false}, {"N  ", "ALA", false}, {"NH1", "ARG", false},
    };
    for (const Case& c : cases) {
        for (const bool allDonors : {false, true}) {
            Model m;
            kO2.add(m, " U ", 'B', 5);
            const int i = m.protein(c.atom, c.residue, 'A', 12, kO2.facing(140.0f, 2.7f));
            m.settings.allDonors = allDonors;
            const std::string label = std::string(c.atom) + " " + c.residue + (allDonors ? " --all-donors" : "");
            // Without reference atoms the protein atom models nothing itself.
            EXPECT_EQ(m.partnersOf(i, GetParam()), 1) << label << ": O2' stays a candidate acceptor";
            const ResultLists& lists = m.sweep(GetParam());
            const bool expected = allDonors && c.accepts;
            ASSERT_EQ(lists.rotatableNucleic.count(), expected ? 1 : 0) << label;
            if (!expected) continue;
            const HBondRecord& r = lists.rotatableNucleic[0];
            EXPECT_EQ(r.name, Name4("HO2'"));
            EXPECT_EQ(r.donor, 2);
            EXPECT_EQ(r.acceptor, i);
            EXPECT_EQ(r.acceptorTable, Table::kProtein);
            EXPECT_EQ(r.torsion, 140.0f);
            EXPECT_NEAR(r.hdist, 1.74f, 1e-4f);
            EXPECT_GT(r.angle, 179.9f);
            EXPECT_NEAR(atomDistance(r.hydrogen, kO2.oxygenAt), 0.96f, 1e-5f);
        }
    }
}

TEST_P(Partners, TerminalHydroxylsDonateWhereNoPhosphateEstersThem) {
    struct Case {
        const char* what;
        const Hydroxyl* group;
        // A P atom: none when resOffset is kNone; else in the residue that far
        // from the hydroxyl's, of this chain and model.
        int resOffset;
        char chain;
        int model;
        int gap;  // atoms between the hydroxyl's oxygen and the P
        bool donates;
    };
    constexpr int kNone = 99;
    const Case cases[] = {
        {"2'-OH beside its own P", &kO2, 0, 'B', 0, 0, true},
        {"5' end", &kO5, kNone, 'B', 0, 0, true},
        {"5' ester", &kO5, 0, 'B', 0, 0, false},
        {"5' with the P of the next residue", &kO5, 1, 'B', 0, 0, true},
        {"5' with a P of that number in another chain", &kO5, 0, 'C', 0, 0, true},
        {"5' with a P of that number in another model", &kO5, 0, 'B', 1, 0, true},
        // The reference atoms' window: 30 table positions either side.
        {"5' ester, its P 30 positions on", &kO5, 0, 'B', 0, 29, false},
        {"5' with its P 31 positions on, out of reach", &kO5, 0, 'B', 0, 30, true},
        {"3' end", &kO3, kNone, 'B', 0, 0, true},
        {"3' ester", &kO3, 1, 'B', 0, 0, false},
        {"3' with the P of its own residue", &kO3, 0, 'B', 0, 0, true},
        {"3' with a P of the next number in another chain", &kO3, 1, 'C', 0, 0, true},
    };
    for (const Case& c : cases) {
        Model m;
        m.settings.allDonors = true;
        c.group->add(m, "DA ", 'B', 5);
        for (int k = 0; k < c.gap; ++k) m.nucleic("C8 ", "DA ", 'B', 5, {40.0f, 40.0f, float(k)});
        if (c.resOffset != kNone) {
            test::addAtom(m.nucleicTable(), "P  ", "DA ", c.chain, 5 + c.resOffset, {-20.0f, 0, 0}, c.model);
        }
        m.protein("OD1", "ASP", 'A', 12, c.group->facing(250.0f, 2.8f));
        const ResultLists& lists = m.sweep(GetParam());
        ASSERT_EQ(lists.rotatableNucleic.count(), c.donates ? 1 : 0) << c.what;
        if (c.donates) {
            EXPECT_EQ(lists.rotatableNucleic[0].torsion, 250.0f) << c.what;
            EXPECT_EQ(lists.rotatableNucleic[0].name.view().substr(0, 3), std::string("HO") + c.group->oxygen[1])
                << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSearches, Partners, ::testing::Values(makeGridIndex, makeLiteralIndex));

std::vector<int> order(std::initializer_list<float> dists) {
    Candidates c;
    int atom = 0;
    for (float d : dists) c.add(d, atom++, Table::kNucleic);
    c.nearestToFront();
    std::vector<int> v;
    for (int k = 0; k < c.count; ++k) v.push_back(c.atom[k]);
    return v;
}

TEST(CandidateList, NearestToFrontExchangesOnlyWithTheFirst) {
    EXPECT_EQ(order({3.0f, 2.5f, 2.8f, 2.0f}), (std::vector<int>{3, 0, 2, 1}));  // 2.0 3.0 2.8 2.5
    EXPECT_EQ(order({2.5f, 2.0f, 2.0f}), (std::vector<int>{1, 0, 2}));          // the earlier of a tie
    EXPECT_EQ(order({2.0f}), (std::vector<int>{0}));
}

TEST(CandidateList, KeepsTheTenNearestInTableOrder) {
    EXPECT_EQ(order({3.0f, 1.0f, 2.9f, 1.1f, 2.8f, 1.2f, 2.7f, 1.3f, 2.6f, 1.4f, 2.5f, 2.5f}),
              (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Of equally far ones the earlier stays; the nearest then comes to the front.
    EXPECT_EQ(order({2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f, 1.0f}),
              (std::vector<int>{11, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(order({2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f}),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// An asparagine side chain; hydrogen(tor) stands at torsion CB-CG-ND2-H
// `tor` (HD22 at 0, trans to OD1; HD21 at 180).
struct Asparagine {
    Vec3 cb{10.512f, 4.031f, -2.117f}, cg{11.204f, 5.208f, -1.563f}, nd2{12.403f, 4.994f, -1.012f};
    Vec3 hydrogen(float tor) const { return placeAtom(cb, cg, nd2, 120.0f, tor, 1.0f); }
    void add(Model& m, int resno = 10) const {
        m.protein("CB ", "ASN", 'A', resno, cb);
        m.protein("CG ", "ASN", 'A', resno, cg);
        m.protein("ND2", "ASN", 'A', resno, nd2);
    }
};

TEST(Sweep, CutoffsAreStrictForTheAngleAndInclusiveForTheDistance) {
    const Asparagine asn;
    Model m;
    asn.add(m);
    // Off the line so that neither value is a special one.
    Vec3 a = along(asn.nd2, asn.hydrogen(10.0f), 2.8f);
    a.x += 0.15f;
    a.y -= 0.1f;
    a.z += 0.2f;
    m.nucleic("OP1", "DA ", 'B', 1, a);

    const ResultLists& lists = m.sweep(makeGridIndex);
    ASSERT_EQ(lists.planarProtein.count(), 1);
    ASSERT_EQ(lists.nonplanarProtein.count(), 1);
    ASSERT_LT(lists.nonplanarProtein[0].angle, 179.0f);
    const HBondRecord planar = lists.planarProtein[0], best = lists.nonplanarProtein[0];

    struct Cut {
        float maxHydrogenAcceptor, minAngle;
        int planar, best;
    };
    const Cut cuts[] = {
        {planar.hdist, std::nextafter(planar.angle, 0.0f), 1, best.hdist <= planar.hdist ? 1 : 0},
        {std::nextafter(planar.hdist, 0.0f), 90.0f, 0, best.hdist < planar.hdist ? 1 : 0},
        {3.0f, planar.angle, 0, best.angle > planar.angle ? 1 : 0},
        {best.hdist, std::nextafter(best.angle, 0.0f), planar.hdist <= best.hdist ? 1 : 0, 1},
        {std::nextafter(best.hdist, 0.0f), 90.0f, planar.hdist < best.hdist ? 1 : 0, 0},
        {3.0f, best.angle, 0, 0},
    };
    for (const Cut& c : cuts) {
        m.settings.maxHydrogenAcceptor = c.maxHydrogenAcceptor;
        m.settings.minAngle = c.minAngle;
        const ResultLists& l = m.sweep(makeGridIndex);
        EXPECT_EQ(l.planarProtein.count(), c.planar) << c.maxHydrogenAcceptor << " " << c.minAngle;
        EXPECT_EQ(l.nonplanarProtein.count(), c.best) << c.maxHydrogenAcceptor << " " << c.minAngle;
    }
}

TEST(Sweep, CandidateNoPositionReachedGetsNoRecordEvenWithNegativeAngleCutoff) {
    // The acceptor sits 1.2 A from ND2 beyond "HD21": every "HD21" position is
    // closer than 1.6, while "HD22" reaches it at a poor angle.
    const Asparagine asn;
    Model m;
    asn.add(m);
    const Vec3 h21 = placeAtom(asn.cb, asn.cg, asn.nd2, 120.0f, 180.0f, 1.0f);
    m.nucleic("OP1", "DA ", 'B', 1, along(asn.nd2, h21, 1.2f));
    m.settings.minAngle = -1.0f;
    const ResultLists& lists = m.sweep(makeGridIndex);
    ASSERT_EQ(lists.nonplanarProtein.count(), 1);
    EXPECT_EQ(lists.nonplanarProtein[0].name, Name4("HD22"));
}

TEST(Sweep, MissingOrCoincidentReferenceSkipsTheDonor) {
    const Asparagine asn;
    {
        Model m;  // no CB
        m.protein("CG ", "ASN", 'A', 10, asn.cg);
        m.protein("ND2", "ASN", 'A', 10, asn.nd2);
        m.nucleic("OP1", "DA ", 'B', 1, along(asn.nd2, asn.hydrogen(0.0f), 2.9f));
        const ResultLists& lists = m.sweep(makeGridIndex);
        EXPECT_EQ(lists.planarProtein.count() + lists.nonplanarProtein.count(), 0);
    }
    {
        Model m;  // CB found only in another residue number
        m.protein("CB ", "ASN", 'A', 11, asn.cb);
        m.protein("CG ", "ASN", 'A', 10, asn.cg);
        m.protein("ND2", "ASN", 'A', 10, asn.nd2);
        m.nucleic("OP1", "DA ", 'B', 1, along(asn.nd2, asn.hydrogen(0.0f), 2.9f));
        const ResultLists& lists = m.sweep(makeGridIndex);
        EXPECT_EQ(lists.planarProtein.count() + lists.nonplanarProtein.count(), 0);
    }
    {
        Model m;  // CG on top of ND2
        m.protein("CB ", "ASN", 'A', 10, asn.cb);
        m.protein("CG ", "ASN", 'A', 10, asn.nd2);
        m.protein("ND2", "ASN", 'A', 10, asn.nd2);
        m.nucleic("OP1", "DA ", 'B', 1, {asn.nd2.x + 2.0f, asn.nd2.y, asn.nd2.z});
        const ResultLists& lists = m.sweep(makeGridIndex);
        EXPECT_EQ(lists.planarProtein.count() + lists.nonplanarProtein.count(), 0);
        EXPECT_EQ(m.warnings().cosTheta, 0);
    }
}

TEST(Sweep, ProteinPassMeasuresEachCandidateInItsOwnTable) {
    // "HD22" points at a DNA oxygen, "HD21" at a serine oxygen of chain B; a
    // candidate measured in the wrong table would lose its straight angle.
    const Asparagine asn;
    Model m;
    asn.add(m);
    const Vec3 h21 = placeAtom(asn.cb, asn.cg, asn.nd2, 120.0f, 180.0f, 1.0f);
    m.protein("OG ", "SER", 'B', 3, along(asn.nd2, h21, 2.9f));
    m.nucleic("O2 ", "DC ", 'C', 1, along(asn.nd2, asn.hydrogen(0.0f), 2.9f));
    m.chains(2);
    m.settings.proteinProtein = true;
    const ResultLists& lists = m.sweep(makeGridIndex);
    ASSERT_EQ(lists.planarProtein.count(), 2);
    const HBondRecord& r22 = lists.planarProtein[0];
    const HBondRecord& r21 = lists.planarProtein[1];
    EXPECT_EQ(r22.name, Name4("HD22"));
    EXPECT_EQ(r22.acceptorTable, Table::kNucleic);
    EXPECT_EQ(r22.acceptor, 0);
    EXPECT_EQ(r21.name, Name4("HD21"));
    EXPECT_EQ(r21.acceptorTable, Table::kProtein);
    EXPECT_EQ(r21.acceptor, 3);
    for (const HBondRecord* r : {&r22, &r21}) {
        EXPECT_NEAR(r->hdist, 1.9f, 1e-4f);
        EXPECT_GT(r->angle, 179.9f);
    }
}

TEST(Sweep, ArginineNePlanarRecordSurvivesAMeasuredTorsionBelowThirty) {
    // CG-CD-NE-CZ of -163.7 puts T0 at 16.3: the running torsion from -13.7
    // need not meet it exactly, yet the planar step is still recorded with T0.
    Model m;
    const Vec3 cg{1.0f, 2.0f, 0.5f}, cd{2.1f, 1.2f, 0.1f}, ne{3.3f, 1.9f, -0.2f};
    const Vec3 cz = placeAtom(cg, cd, ne, 124.0f, -163.7f, 1.33f);
    m.protein("CG ", "ARG", 'A', 5, cg);
    m.protein("CD ", "ARG", 'A', 5, cd);
    const int nei = m.protein("NE ", "ARG", 'A', 5, ne);
    m.protein("CZ ", "ARG", 'A', 5, cz);
    Warnings w;
    const float t0 = torsionAngle(cz, ne, cd, cg, w) + 180.0f;
    ASSERT_NEAR(t0, 16.3f, 1e-3f);
    const Vec3 h = placeAtom(cg, cd, ne, 120.0f, t0, 1.0f);
    m.nucleic("O6 ", "DG ", 'B', 2, along(ne, h, 2.9f));
    const ResultLists& lists = m.sweep(makeGridIndex);
    ASSERT_EQ(lists.planarProtein.count(), 1);
    EXPECT_EQ(lists.planarProtein[0].torsion, t0);
    EXPECT_EQ(lists.planarProtein[0].donor, nei);
    EXPECT_GT(lists.planarProtein[0].angle, 179.9f);
    ASSERT_EQ(lists.nonplanarProtein.count(), 1);
    EXPECT_NEAR(lists.nonplanarProtein[0].torsion, t0, 1e-3f);
}

TEST(Sweep, BackboneNitrogenWithoutAPreviousCarbonylIsAnAmineOnRequest) {
    // N, CA and C of a residue 7 with an acceptor on the line of " H1 " at
    // torsion C-CA-N-H = 100, 2.9 A from N.
    const Vec3 n{0.0f, 0.0f, 0.0f}, ca{1.458f, 0.0f, 0.0f}, c{2.003f, 0.71f, -1.229f};
    const Vec3 acceptor = along(n, placeAtom(c, ca, n, 109.5f, 100.0f, 1.0f), 2.9f);
    struct Case {
        const char* what;
        const char* residue;
        int previousResidue;  // of a C atom before the residue; 0 for none
        int gap;              // atoms between that C and the N
        bool allDonors;
        const char* hydrogen;  // of the rotatable record; null for none
    };
    const Case cases[] = {
        {"chain start", "GLY", 0, 0, true, " H1 "},
        {"chain start without the option", "GLY", 0, 0, false, nullptr},
        {"proline at a chain start", "PRO", 0, 0, true, nullptr},
        {"after a gap in the numbering", "ALA", 5, 0, true, " H1 "},
        // The backbone's window: 40 table positions either side.
        {"C of the residue before, 40 positions back", "ALA", 6, 39, true, nullptr},
        {"C of the residue before, 41 positions back", "ALA", 6, 40, true, " H1 "},
    };
    for (const Case& k : cases) {
        Model m;
        m.settings.allDonors = k.allDonors;
        if (k.previousResidue) m.protein("C  ", "GLY", 'A', k.previousResidue, {-1.0f, 1.2f, 0.4f});
        for (int g = 0; g < k.gap; ++g) m.protein("CB ", "GLY", 'A', k.previousResidue, {-30.0f, 0.0f, float(g)});
        const int ni = m.protein("N  ", k.residue, 'A', 7, n);
        m.protein("CA ", k.residue, 'A', 7, ca);
        m.protein("C  ", k.residue, 'A', 7, c);
        m.nucleic("OP1", "DT ", 'B', 3, acceptor);
        const ResultLists& lists = m.sweep(makeGridIndex);
        if (!k.hydrogen) {
            EXPECT_EQ(lists.rotatable.count(), 0) << k.what;
            continue;
        }
        ASSERT_EQ(lists.rotatable.count(), 1) << k.what;
        const HBondRecord& r = lists.rotatable[0];
        EXPECT_EQ(r.name, Name4::from(k.hydrogen)) << k.what;
        EXPECT_EQ(r.donor, ni) << k.what;
        EXPECT_EQ(r.torsion, 100.0f) << k.what;
        EXPECT_NEAR(r.hdist, 1.9f, 1e-4f) << k.what;
        EXPECT_GT(r.angle, 179.9f) << k.what;
        EXPECT_EQ(lists.planarProtein.count() + lists.nonplanarProtein.count(), 0) << k.what;
    }
}

// The angle a-b-c in degrees, in double precision.
double angleAt(Vec3 a, Vec3 b, Vec3 c) {
    const double ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z, vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
    return std::acos((ux * vx + uy * vy + uz * vz) /
                     (std::sqrt(ux * ux + uy * uy + uz * uz) * std::sqrt(vx * vx + vy * vy + vz * vz))) *
           180.0 / 3.141592653589793;
}

// The PDB, the residue definitions of the field's protonation tools and the
// deposited asparagine of 1AZP put an amide's hydrogen 1 (HD21, HE21) cis to
// its oxygen; versions before 1.3 named it the other way round. Each
// record's name is held against the torsion O-C-N-H of its own hydrogen.
TEST(Sweep, AmideHydrogenOneStandsCisToTheOxygenFromVersionOneThree) {
    const struct {
        const char* residue;
        const char* before;  // CB of Asn, CG of Gln
        const char* carbon;
        const char* oxygen;
        const char* nitrogen;
        const char* cisName;
        const char* transName;
    } amides[] = {{"ASN", "CB ", "CG ", "OD1", "ND2", "HD21", "HD22"}, {"GLN", "CG ", "CD ", "OE1", "NE2", "HE21", "HE22"}};
    const Vec3 before{10.512f, 4.031f, -2.117f}, carbon{11.204f, 5.208f, -1.563f}, nitrogen{12.403f, 4.994f, -1.012f};
    // In the amide plane, on the far side of the C-C bond from the nitrogen.
    const Vec3 oxygen = placeAtom(nitrogen, before, carbon, 121.0f, 180.0f, 1.23f);
    for (const auto& a : amides) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_2, Compat::k1_1, Compat::k1_0}) {
            SCOPED_TRACE(std::string(a.residue) + " under " + std::string(compatName(compat)));
            Model m;
            m.settings.compat = compat;
            m.protein(a.before, a.residue, 'A', 10, before);
            m.protein(a.carbon, a.residue, 'A', 10, carbon);
            m.protein(a.oxygen, a.residue, 'A', 10, oxygen);
            m.protein(a.nitrogen, a.residue, 'A', 10, nitrogen);
            // An acceptor on the line of each planar hydrogen.
            m.nucleic("OP1", "DA ", 'B', 1, along(nitrogen, placeAtom(before, carbon, nitrogen, 120.0f, 0.0f, 1.0f), 2.9f));
            m.nucleic("OP2", "DA ", 'B', 2, along(nitrogen, placeAtom(before, carbon, nitrogen, 120.0f, 180.0f, 1.0f), 2.9f));
            const ResultLists& lists = m.sweep(makeGridIndex);
            const bool current = compat == Compat::kCurrent;
            std::set<std::string> names;
            for (int k = 0; k < lists.nonplanarProtein.count(); ++k) {
                const HBondRecord& r = lists.nonplanarProtein[k];
                Warnings w;
                const bool cis = std::fabs(torsionAngle(oxygen, carbon, nitrogen, r.hydrogen, w)) < 90.0f;
                EXPECT_EQ(std::string(r.name.view()), cis == current ? a.cisName : a.transName) << "at " << r.torsion;
                names.insert(std::string(r.name.view()));
            }
            EXPECT_EQ(names, (std::set<std::string>{a.cisName, a.transName}));
        }
    }
}

// An ammonium (lysine NZ; a chain start's N with --all-donors) carries three
// hydrogens, tetrahedral about the nitrogen and 120 degrees apart, turned
// together; each record is the best position over the turn for its
// acceptor and is named by the hydrogen standing there. Three acceptors on
// the lines of one position of the turn take its three hydrogens. Versions
// before 1.3 turned one hydrogen at 120 degrees, named HZ1 or H1 wherever
// it stood.
TEST(Sweep, AnAmmoniumCarriesThreeTetrahedralHydrogensTurnedTogether) {
    const struct {
        const char* what;
        const char* residue;
        const char* third;
        const char* bonded;
        const char* nitrogen;
        const char* names[3];
    } groups[] = {{"lysine", "LYS", "CD ", "CE ", "NZ ", {" HZ1", " HZ2", " HZ3"}},
                  {"chain start", "GLY", "C  ", "CA ", "N  ", {" H1 ", " H2 ", " H3 "}}};
    const Vec3 third{2.003f, 0.71f, -1.229f}, bonded{1.458f, 0.0f, 0.0f}, nitrogen{0.0f, 0.0f, 0.0f};
    constexpr float kTurn = 40.0f;
    for (const auto& g : groups) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_2, Compat::k1_0}) {
            SCOPED_TRACE(std::string(g.what) + " under " + std::string(compatName(compat)));
            const bool current = compat == Compat::kCurrent;
            Model m;
            m.settings.compat = compat;
            m.settings.allDonors = true;
            m.protein(g.third, g.residue, 'A', 7, third);
            m.protein(g.bonded, g.residue, 'A', 7, bonded);
            m.protein(g.nitrogen, g.residue, 'A', 7, nitrogen);
            for (int k = 0; k < 3; ++k) {
                const float torsion = kTurn + 120.0f * static_cast<float>(k);
                m.nucleic("OP1", "DT ", 'B', k + 1,
                          along(nitrogen, placeAtom(third, bonded, nitrogen, 109.5f, torsion, 1.0f), 2.9f));
            }
            const ResultLists& lists = m.sweep(makeGridIndex);
            ASSERT_EQ(lists.rotatable.count(), 3);
            for (int k = 0; k < 3; ++k) {
                const HBondRecord& r = lists.rotatable[k];
                EXPECT_EQ(r.acceptor, k);
                EXPECT_EQ(r.name, Name4::from(current ? g.names[k] : g.names[0]));
                EXPECT_NEAR(angleAt(bonded, nitrogen, r.hydrogen), current ? 109.5 : 120.0, 1e-3);
                EXPECT_NEAR(atomDistance(r.hydrogen, nitrogen), 1.0f, 1e-5f);
                if (current) {
                    EXPECT_EQ(r.torsion, kTurn + 120.0f * static_cast<float>(k));
                    EXPECT_GT(r.angle, 179.9f);
                }
            }
            if (!current) continue;
            // The three are one position of the group: equally far apart, as
            // the corners of a tetrahedron about the nitrogen are.
            const float hh = 2.0f * std::sin(109.5f * 3.14159265f / 180.0f) * std::sin(60.0f * 3.14159265f / 180.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(atomDistance(lists.rotatable[k].hydrogen, lists.rotatable[(k + 1) % 3].hydrogen), hh, 1e-4f);
        }
    }
}

// A methyl on NZ (a methyl-lysine read as lysine with --modified) takes one
// corner of the ammonium: the two hydrogens left stand 120 and 240 degrees
// from it and do not turn; a second methyl takes the nearer of those, a
// third the last. Acceptors stand on the lines of the three corners of one
// position; version 1.2 turned its one hydrogen to any of them.
TEST(Sweep, AnAmmoniumKeepsTheCornersItsSubstituentsLeave) {
    const Vec3 cd{2.003f, 0.71f, -1.229f}, ce{1.458f, 0.0f, 0.0f}, nz{0.0f, 0.0f, 0.0f};
    auto corner = [&](float torsion, float dist) { return placeAtom(cd, ce, nz, 109.5f, torsion, dist); };
    const struct {
        const char* what;
        std::vector<float> methyls;  // their torsions CD-CE-NZ-C
        std::vector<std::pair<float, std::string>> current;  // records: torsion, hydrogen
        int earlier;  // records under 1.2
    } cases[] = {
        {"no methyl", {}, {{40.0f, " HZ1"}, {160.0f, " HZ2"}, {280.0f, " HZ3"}}, 3},
        {"one methyl", {40.0f}, {{160.0f, " HZ2"}, {280.0f, " HZ3"}}, 3},
        {"two methyls", {40.0f, 160.0f}, {{280.0f, " HZ3"}}, 3},
        {"two methyls, the other way", {40.0f, 280.0f}, {{160.0f, " HZ2"}}, 3},
        {"three methyls", {40.0f, 160.0f, 280.0f}, {}, 0},
    };
    for (const auto& k : cases) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_2}) {
            SCOPED_TRACE(std::string(k.what) + " under " + std::string(compatName(compat)));
            Model m;
            m.settings.compat = compat;
            const int first = m.protein("CD ", "LYS", 'A', 7, cd);
            m.protein("CE ", "LYS", 'A', 7, ce);
            m.protein("NZ ", "LYS", 'A', 7, nz);
            const char* names[] = {"CH1", "CH2", "CH3"};
            for (std::size_t n = 0; n < k.methyls.size(); ++n)
                m.protein(names[n], "LYS", 'A', 7, corner(k.methyls[n], 1.47f));
            if (!k.methyls.empty()) m.modified(Table::kProtein, first, first + 2 + static_cast<int>(k.methyls.size()), "MLY");
            for (int a = 0; a < 3; ++a)
                m.nucleic("OP1", "DT ", 'B', a + 1, along(nz, corner(40.0f + 120.0f * static_cast<float>(a), 1.0f), 3.4f));
            const ResultLists& lists = m.sweep(makeGridIndex);
            if (compat != Compat::kCurrent) {
                EXPECT_EQ(lists.rotatable.count(), k.earlier);
                continue;
            }
            std::vector<std::pair<float, std::string>> records;
            for (int r = 0; r < lists.rotatable.count(); ++r) {
                const HBondRecord& rec = lists.rotatable[r];
                records.emplace_back(rec.torsion, std::string(rec.name.view()));
                EXPECT_NEAR(angleAt(ce, nz, rec.hydrogen), 109.5, 1e-3);
            }
            std::sort(records.begin(), records.end());  // candidates come nearest first
            ASSERT_EQ(records.size(), k.current.size());
            for (std::size_t r = 0; r < records.size(); ++r) {
                EXPECT_NEAR(records[r].first, k.current[r].first, 1e-2f);
                EXPECT_EQ(records[r].second, k.current[r].second);
            }
        }
    }
}

// The bases donate only to protein atoms that can accept: oxygens, sulphurs
// and the ring nitrogens of histidine; version 1.0 took any protein atom.
TEST_P(Partners, BasesDonateOnlyToAtomsThatCanAccept) {
    const struct {
        const char* atom;
        const char* residue;
        bool accepts;
    } cases[] = {
        {"OD1", "ASP", true},  {"O  ", "GLY", true},  {"OG ", "SER", true},  {"SG ", "CYS", true},
        {"ND1", "HIS", true},  {"NE2", "HIS", true},  {"NE2", "GLN", false}, {"ND2", "ASN", false},
        {"NH1", "ARG", false}, {"NH2", "ARG", false}, {"NE ", "ARG", false}, {"NZ ", "LYS", false},
        {"N  ", "GLY", false}, {"NE1", "TRP", false},
    };
    for (const auto& c : cases) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_0}) {
            const bool v1_0 = compat == Compat::k1_0;
            Model m;
            m.settings.compat = compat;
            m.protein(c.atom, c.residue, 'A', 1, {0, 0, 0});
            adenineAt(m, 3.0f);
            const ResultLists& lists = m.sweep(GetParam());
            const int want = c.accepts || v1_0 ? 1 : 0;
            EXPECT_EQ(lists.planarNucleic.count(), want) << c.atom << " " << c.residue << " " << v1_0;
            EXPECT_EQ(lists.nonplanarNucleic.count(), want) << c.atom << " " << c.residue << " " << v1_0;
        }
    }
}

// N9 of a purine and N1 of a pyrimidine are bonded to the sugar and accept
// nothing, but for the N1 of a pseudouridine, which donates; version 1.0 took
// each as an acceptor.
TEST_P(Partners, GlycosidicNitrogensAreNoCandidates) {
    const struct {
        const char* atom;
        const char* residue;
        const char* modified;
        int candidates;
    } cases[] = {
        {"N9 ", "DA ", nullptr, 0}, {"N9 ", " A ", nullptr, 0}, {"N9 ", "DG ", nullptr, 0},
        {"N9 ", " G ", nullptr, 0}, {"N1 ", "DC ", nullptr, 0}, {"N1 ", " C ", nullptr, 0},
        {"N1 ", "DT ", nullptr, 0}, {"N1 ", " T ", nullptr, 0}, {"N1 ", " U ", nullptr, 0},
        {"N1 ", " U ", "PSU", 0},   {"N1 ", " U ", "P2U", 0},   {"N1 ", " U ", "5BU", 0},
        {"N1 ", "DA ", nullptr, 1}, {"N7 ", "DG ", nullptr, 1}, {"N3 ", "DC ", nullptr, 1},
    };
    for (const auto& c : cases) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_0}) {
            const bool v1_0 = compat == Compat::k1_0;
            Model m;
            m.settings.compat = compat;
            const int i = m.protein("OG ", "SER", 'A', 1, {0, 0, 0});
            const int j = m.nucleic(c.atom, c.residue, 'B', 1, {2.0f, 0, 0});
            if (c.modified) m.modified(Table::kNucleic, j, j, c.modified);
            EXPECT_EQ(m.partnersOf(i, GetParam()), v1_0 ? 1 : c.candidates)
                << c.atom << " '" << c.residue << "' " << (c.modified ? c.modified : "") << " " << v1_0;
        }
    }
}

// -PP adds the protein acceptors of other chains; the acceptor atoms are
// still offered to the nucleic-acid donors, with one chain or two.
TEST_P(Partners, ProteinProteinKeepsTheHandOffs) {
    for (const int chains : {1, 2}) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_0}) {
            const bool v1_0 = compat == Compat::k1_0;
            Model m;
            m.settings.proteinProtein = true;
            m.settings.compat = compat;
            m.protein("OD1", "ASP", 'A', 1, {0, 0, 0});
            if (chains == 2) m.protein("CA ", "GLY", 'B', 1, {20.0f, 0, 0});
            m.chains(chains);
            adenineAt(m, 3.0f);
            const ResultLists& lists = m.sweep(GetParam());
            EXPECT_EQ(lists.planarNucleic.count(), v1_0 ? 0 : 1) << chains << " chains " << v1_0;
        }
    }
}

// A guanine's N1, N2, N3 and C2, each of its hydrogens facing an aspartate
// oxygen of its own on the line of its planar position (2.9 A, 2.91 for
// the imino hydrogen).
struct Guanine {
    Vec3 n3{0.0f, 1.2f, 0.0f}, c2{0.0f, 0.0f, 0.0f}, n1{1.15f, -0.68f, 0.0f}, n2{-1.15f, -0.68f, 0.0f};
    Vec3 h1() const { return placeAtom(n3, c2, n1, 117.0f, 180.0f, 1.01f); }
    Vec3 h21() const { return placeAtom(n3, c2, n2, 121.5f, 0.0f, 1.0f); }
    Vec3 h22() const { return placeAtom(n3, c2, n2, 121.5f, 180.0f, 1.0f); }
    int add(Model& m, const char* residue) const {
        const int first = m.nucleic("N3 ", residue, 'B', 4, n3);
        m.nucleic("C2 ", residue, 'B', 4, c2);
        m.nucleic("N1 ", residue, 'B', 4, n1);
        m.nucleic("N2 ", residue, 'B', 4, n2);
        m.protein("OD1", "ASP", 'A', 11, along(n1, h1(), 2.91f / 1.01f));
        m.protein("OD1", "ASP", 'A', 12, along(n2, h21(), 2.9f));
        m.protein("OD1", "ASP", 'A', 13, along(n2, h22(), 2.9f));
        return first;
    }
};

std::vector<std::string> bestHydrogens(const ResultLists& lists) {
    std::vector<std::string> names;
    for (int k = 0; k < lists.nonplanarNucleic.count(); ++k)
        names.emplace_back(lists.nonplanarNucleic[k].name.view());
    return names;
}

// A modified residue read as its parent keeps what it carries on a donor
// nitrogen: a methyl on N1 leaves no imino hydrogen, one on N2 the hydrogen
// farther from it, two none. Version 1.0 modelled the parent's hydrogens.
TEST_P(Partners, ModifiedBasesKeepTheirSubstituents) {
    const Guanine g;
    const Vec3 onN1 = placeAtom(g.n3, g.c2, g.n1, 117.0f, 180.0f, 1.47f);
    const Vec3 cisOnN2 = placeAtom(g.n3, g.c2, g.n2, 121.5f, 0.0f, 1.47f);
    const Vec3 transOnN2 = placeAtom(g.n3, g.c2, g.n2, 121.5f, 180.0f, 1.47f);
    const struct {
        const char* name;
        std::vector<std::pair<const char*, Vec3>> methyls;
        std::vector<std::string> hydrogens;
    } cases[] = {
        // H22 is the hydrogen cis to N3, H21 the one cis to N1.
        {"1MG", {{"CM1", onN1}}, {" H22", " H21"}},
        {"2MG", {{"CM2", transOnN2}}, {" H1 ", " H22"}},
        {"2MG", {{"CM2", cisOnN2}}, {" H1 ", " H21"}},
        {"M2G", {{"CM1", cisOnN2}, {"CM2", transOnN2}}, {" H1 "}},
        // A methyl bonded to another atom of the base takes no hydrogen.
        {"7MG", {{"CM7", {0.0f, 1.2f, 1.5f}}}, {" H1 ", " H22", " H21"}},
    };
    for (const auto& c : cases) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_0}) {
            const bool v1_0 = compat == Compat::k1_0;
            Model m;
            m.settings.compat = compat;
            const int first = g.add(m, " G ");
            int last = first + 3;
            for (const auto& [atom, at] : c.methyls) last = m.nucleic(atom, " G ", 'B', 4, at);
            m.modified(Table::kNucleic, first, last, c.name);
            const std::vector<std::string> all{" H1 ", " H21", " H22"};
            EXPECT_EQ(bestHydrogens(m.sweep(GetParam())), v1_0 ? all : c.hydrogens) << c.name << " " << v1_0;
        }
    }
    // The same atoms in a standard guanine carry every hydrogen.
    Model plain;
    g.add(plain, "DG ");
    plain.nucleic("CM1", "DG ", 'B', 4, onN1);
    EXPECT_EQ(bestHydrogens(plain.sweep(GetParam())), (std::vector<std::string>{" H1 ", " H22", " H21"}));
}

// A histidine ring, regular and flat, and what stands before its nitrogens:
// an acceptor on the line of a nitrogen's planar hydrogen, or an adenine
// whose amino hydrogen points at the nitrogen.
class HistidineScene {
public:
    explicit HistidineScene(Model& m, const char* variant = nullptr) : m_(m) {
        const float r = 1.165f;  // a pentagon of 1.37-A sides
        auto at = [r](float degrees) {
            const float a = degrees * 0.01745329f;
            return Vec3{r * std::cos(a), r * std::sin(a), 0.0f};
        };
        cb_ = {0.0f, r + 1.5f, 0.0f};
        cg_ = at(90.0f);
        nd1_ = at(162.0f);
        ce1_ = at(234.0f);
        ne2_ = at(306.0f);
        cd2_ = at(18.0f);
        const int first = m.protein("CB ", "HIS", 'A', 30, cb_);
        m.protein("CG ", "HIS", 'A', 30, cg_);
        nd1At_ = m.protein("ND1", "HIS", 'A', 30, nd1_);
        m.protein("CD2", "HIS", 'A', 30, cd2_);
        m.protein("CE1", "HIS", 'A', 30, ce1_);
        ne2At_ = m.protein("NE2", "HIS", 'A', 30, ne2_);
        if (variant) m.modified(Table::kProtein, first, ne2At_, variant);
    }
    // The planar hydrogen of ND1 or NE2.
    Vec3 hydrogenOf(bool nd1) const {
        return nd1 ? placeAtom(cb_, cg_, nd1_, 126.0f, 0.0f, 1.0f) : placeAtom(cg_, cd2_, ne2_, 120.0f, 180.0f, 1.0f);
    }
    void acceptorBefore(bool nd1) {
        const Vec3 n = nd1 ? nd1_ : ne2_;
        m_.nucleic("O4 ", "DT ", 'B', ++residue_, along(n, hydrogenOf(nd1), 2.9f));
    }
    // An adenine 3.0 A out along the ring's radius, its H62 pointing back.
    void donorBefore(bool nd1) {
        const Vec3 n = nd1 ? nd1_ : ne2_;
        const float len = std::sqrt(dot(n, n));
        const Vec3 u{n.x / len, n.y / len, 0.0f}, v{-u.y, u.x, 0.0f};
        const Vec3 n6{n.x + 3.0f * u.x, n.y + 3.0f * u.y, 0.0f};
        const float c = std::cos(121.5f * 0.01745329f), sn = std::sin(121.5f * 0.01745329f);
        const Vec3 c6{n6.x + 1.34f * (-c * u.x + sn * v.x), n6.y + 1.34f * (-c * u.y + sn * v.y), 0.0f};
        const Vec3 c5{c6.x - 1.4f * u.x, c6.y - 1.4f * u.y, 0.0f};
        ++residue_;
        m_.nucleic("C5 ", "DA ", 'B', residue_, c5);
        m_.nucleic("C6 ", "DA ", 'B', residue_, c6);
        m_.nucleic("N6 ", "DA ", 'B', residue_, n6);
    }
    int nd1() const { return nd1At_; }
    int ne2() const { return ne2At_; }

private:
    Model& m_;
    Vec3 cb_, cg_, nd1_, ce1_, ne2_, cd2_;
    int nd1At_ = 0, ne2At_ = 0;
    int residue_ = 0;
};

// The ring nitrogens that donate and those that accept in the records.
std::string ringRoles(const ResultLists& lists, const HistidineScene& h) {
    std::string roles;
    for (const ResultList* l : lists.all()) {
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            for (const auto& [at, name] : {std::pair{h.nd1(), "ND1"}, std::pair{h.ne2(), "NE2"}}) {
                std::string role;
                if (l->donorTable() == Table::kProtein && r.donor == at) role = std::string(name) + " donates";
                if (r.acceptorTable == Table::kProtein && r.acceptor == at) role = std::string(name) + " accepts";
                if (!role.empty() && roles.find(role) == std::string::npos) roles += (roles.empty() ? "" : ", ") + role;
            }
        }
    }
    return roles;
}

// One state per histidine from the bonds each allows; versions 1.0 and 1.1
// kept every ring hydrogen and every ring acceptor.
TEST_P(Partners, EachHistidineTakesTheStateItsBondsFavour) {
    const struct {
        const char* what;
        std::vector<std::pair<bool, bool>> partners;  // (before ND1, an acceptor)
        const char* variant;
        HistidineState state;
        const char* roles;
        const char* rolesBefore;  // of version 1.1
        HistidineState strongest;  // by the summed strength (the current rules)
        const char* strongestRoles;
    } cases[] = {
        {"between an acceptor and a donor", {{true, true}, {false, false}}, nullptr, HistidineState::kHid,
         "ND1 donates, NE2 accepts", "ND1 donates, NE2 accepts", HistidineState::kHid, "ND1 donates, NE2 accepts"},
        // The example of a nitrogen that donated and accepted at once: a tie
        // of counts, which the stronger bond decides.
        {"one nitrogen between both", {{true, true}, {true, false}}, nullptr, HistidineState::kHie, "ND1 accepts",
         "ND1 donates, ND1 accepts", HistidineState::kHid, "ND1 donates"},
        {"both nitrogens near acceptors", {{true, true}, {false, true}}, nullptr, HistidineState::kHip,
         "ND1 donates, NE2 donates", "ND1 donates, NE2 donates", HistidineState::kHip, "ND1 donates, NE2 donates"},
        {"both nitrogens near donors", {{true, false}, {false, false}}, nullptr, HistidineState::kHie, "ND1 accepts",
         "ND1 accepts, NE2 accepts", HistidineState::kHie, "ND1 accepts"},
        // The bonds would favour HIE; the name says HID.
        {"a stated HID", {{false, true}}, "HID", HistidineState::kHid, "", "", HistidineState::kHid, ""},
    };
    for (const auto& c : cases) {
        for (const Compat compat : {Compat::kCurrent, Compat::k1_2, Compat::k1_1}) {
            const bool counted = compat == Compat::k1_2, current = compat == Compat::kCurrent;
            SCOPED_TRACE(std::string(c.what) + (current ? "" : counted ? ", version 1.2" : ", version 1.1"));
            Model m;
            m.settings.compat = compat;
            HistidineScene h(m, c.variant);
            for (const auto& [nd1, acceptor] : c.partners) acceptor ? h.acceptorBefore(nd1) : h.donorBefore(nd1);
            const ResultLists& lists = m.sweep(GetParam());
            EXPECT_EQ(ringRoles(lists, h), current ? c.strongestRoles : counted ? c.roles : c.rolesBefore);
            if (!current && !counted) {
                EXPECT_TRUE(lists.histidines.empty());
                continue;
            }
            ASSERT_EQ(lists.histidines.size(), 1u);
            EXPECT_EQ(lists.histidines[0].state, current ? c.strongest : c.state);
            EXPECT_EQ(lists.histidines[0].stated, c.variant != nullptr);
        }
    }
}

// Two chains that meet in the file with residues of one number and name (a
// strand ending at DC 5, the next beginning at DC 5), 5 A apart: the first
// one's amino hydrogens are placed from its own C4, not from the next
// chain's, which file order would otherwise make the last match. Versions
// 1.0 and 1.1 took the last match.
TEST_P(Partners, HydrogensArePlacedFromTheDonorsOwnChain) {
    const Vec3 n3{0.0f, 1.2f, 0.0f}, c4{0.0f, 0.0f, 0.0f}, n4{1.15f, -0.68f, 0.0f}, shift{5.0f, 0.0f, 0.0f};
    for (const Compat compat : {Compat::kCurrent, Compat::k1_1}) {
        const bool current = compat == Compat::kCurrent;
        SCOPED_TRACE(current ? "current" : "version 1.1");
        Model m;
        m.settings.compat = compat;
        for (const char chain : {'B', 'C'})
            for (const auto& [name, at] : {std::pair{"N3 ", n3}, std::pair{"C4 ", c4}, std::pair{"N4 ", n4}})
                m.nucleic(name, "DC ", chain, 5, chain == 'B' ? at : Vec3{at.x + shift.x, at.y, at.z});
        m.protein("O  ", "ALA", 'A', 9, along(n4, placeAtom(n3, c4, n4, 121.5f, 0.0f, 1.0f), 2.9f));
        m.chains(3);
        const ResultLists& lists = m.sweep(GetParam());
        const AtomTable& n = m.nucleicTable();
        int checked = 0;
        // The best position's record holds its hydrogen; with the other
        // chain's C4 no hydrogen reaches the oxygen.
        const ResultList& best = lists.nonplanarNucleic;
        for (int k = 0; k < best.count(); ++k) {
            const HBondRecord& r = best[k];
            if (n.chain[r.donor] != 'B') continue;
            const Vec3 u = c4 - n4, v = r.hydrogen - n4;
            EXPECT_NEAR(std::acos(dot(u, v) / (std::sqrt(dot(u, u)) * std::sqrt(dot(v, v)))) * 57.29578f, 121.5f, 0.01f);
            ++checked;
        }
        EXPECT_EQ(checked, current ? 1 : 0);
    }
}

// A residue in two alternate locations 5 A apart: each location's hydrogens
// are placed from that location's atoms (or blank ones), never from the
// other's, which file order would otherwise make the last match. Versions
// 1.0 and 1.1 took the last match.
TEST_P(Partners, HydrogensArePlacedFromTheDonorsOwnLocation) {
    auto moved = [](Vec3 a, Vec3 by) { return Vec3{a.x + by.x, a.y + by.y, a.z + by.z}; };
    auto angleAt = [](Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 u = a - b, v = c - b;
        return std::acos(dot(u, v) / (std::sqrt(dot(u, u)) * std::sqrt(dot(v, v)))) * 57.29578f;
    };
    for (const Compat compat : {Compat::kCurrent, Compat::k1_1}) {
        const bool current = compat == Compat::kCurrent;
        Model m;
        m.settings.compat = compat;
        const Vec3 shift{5.0f, 0.0f, 0.0f};
        // Cytosine N3, C4, N4 and, before the serine, a blank glycine C.
        const Vec3 n3{0.0f, 1.2f, 0.0f}, c4{0.0f, 0.0f, 0.0f}, n4{1.15f, -0.68f, 0.0f};
        // A blank glycine C before a serine N, CA, C in both locations.
        const Vec3 gc{-3.0f, -6.0f, 0.0f}, sn{-2.0f, -6.8f, 0.0f}, sca{-2.2f, -8.2f, 0.0f}, sc{-1.0f, -9.0f, 0.0f};
        m.protein("C  ", "GLY", 'A', 1, gc);
        for (const auto& [name, at] : {std::pair{"N  ", sn}, std::pair{"CA ", sca}, std::pair{"C  ", sc}}) {
            for (const char loc : {'A', 'B'}) {
                m.protein(name, "SER", 'A', 2, loc == 'A' ? at : moved(at, shift));
                m.proteinTable().altLoc.back() = loc;
            }
        }
        for (const auto& [name, at] : {std::pair{"N3 ", n3}, std::pair{"C4 ", c4}, std::pair{"N4 ", n4}}) {
            for (const char loc : {'A', 'B'}) {
                m.nucleic(name, "DC ", 'B', 5, loc == 'A' ? at : moved(at, shift));
                m.nucleicTable().altLoc.back() = loc;
            }
        }
        // An acceptor before each location's H41 and each amide hydrogen
        // (which points away from CA and the C before).
        for (const Vec3 d : {Vec3{0, 0, 0}, shift}) {
            m.protein("O  ", "ALA", 'C', 9, along(moved(n4, d), placeAtom(moved(n3, d), moved(c4, d), moved(n4, d), 121.5f, 0.0f, 1.0f), 2.9f));
            const Vec3 away = moved(sn - sca, sn - gc);
            const float len = std::sqrt(dot(away, away));
            m.nucleic("O4'", "DC ", 'B', 6, moved(moved(sn, d), Vec3{2.9f * away.x / len, 2.9f * away.y / len, 0.0f}));
        }
        m.chains(2);
        const ResultLists& lists = m.sweep(GetParam());
        const AtomTable& n = m.nucleicTable();
        const AtomTable& p = m.proteinTable();
        int checked = 0;
        for (const ResultList* l : {&lists.nonplanarNucleic, &lists.nonplanarProtein}) {
            const AtomTable& t = l == &lists.nonplanarNucleic ? n : p;
            for (int k = 0; k < l->count(); ++k) {
                const HBondRecord& r = (*l)[k];
                const char loc = t.altLoc[r.donor];
                const Vec3 d = loc == 'A' ? Vec3{0, 0, 0} : shift;
                const bool base = l == &lists.nonplanarNucleic;
                const Vec3 bonded = base ? moved(c4, d) : moved(sca, d);
                SCOPED_TRACE(std::string(r.name.view()) + " of location " + loc);
                EXPECT_NEAR(atomDistance(r.hydrogen, t.pos[r.donor]), base ? 1.0f : 0.997f, 1e-4f);
                if (current) {
                    EXPECT_NEAR(angleAt(bonded, t.pos[r.donor], r.hydrogen), base ? 121.5f : 117.0f, 0.01f);
                    ++checked;
                } else if (loc == 'A') {
                    // The last match, location B's atom, 5 A away.
                    EXPECT_GT(std::fabs(angleAt(bonded, t.pos[r.donor], r.hydrogen) - (base ? 121.5f : 117.0f)), 1.0f);
                }
            }
        }
        if (current) {
            EXPECT_GE(checked, 4) << "a hydrogen of each donor in each location";
        }
    }
}

// Pseudouridine, read as U, bonds its base through C5: its N1 carries an
// imino hydrogen scanned like uracil's H3.
TEST_P(Partners, PseudouridineN1Donates) {
    for (const Compat compat : {Compat::kCurrent, Compat::k1_0}) {
        const bool v1_0 = compat == Compat::k1_0;
        Model m;
        m.settings.compat = compat;
        const Vec3 n3{0.0f, 1.2f, 0.0f}, c2{0.0f, 0.0f, 0.0f}, n1{1.15f, -0.68f, 0.0f};
        const int first = m.nucleic("N3 ", " U ", 'B', 4, n3);
        m.nucleic("C2 ", " U ", 'B', 4, c2);
        const int donor = m.nucleic("N1 ", " U ", 'B', 4, n1);
        m.modified(Table::kNucleic, first, donor, "PSU");
        m.protein("OG ", "SER", 'A', 11, along(n1, placeAtom(n3, c2, n1, 115.4f, 180.0f, 1.01f), 2.91f / 1.01f));
        const ResultLists& lists = m.sweep(GetParam());
        if (v1_0) {
            EXPECT_EQ(lists.planarNucleic.count(), 0);
            continue;
        }
        ASSERT_EQ(lists.planarNucleic.count(), 1);
        EXPECT_EQ(lists.planarNucleic[0].name, Name4(" H1 "));
        EXPECT_EQ(lists.planarNucleic[0].donor, donor);
        EXPECT_NEAR(lists.planarNucleic[0].hdist, 1.9f, 1e-3f);
        EXPECT_GT(lists.planarNucleic[0].angle, 179.9f);
    }
}

// Residues told apart by number and insertion code: the one before a coded
// residue is of its number with no or an earlier code; before an uncoded
// one, of the number one less; after, of its number with a later code or
// of the number one more.
TEST(ResidueAt, InsertionCodesOrderTheResiduesOfANumber) {
    AtomTable t;
    const struct {
        int number;
        char code;
    } residues[] = {{19, ' '}, {20, ' '}, {20, 'A'}, {20, 'B'}, {21, ' '}};
    for (const auto& r : residues) {
        test::addAtom(t, "C  ", "GLY", 'A', r.number, {});
        t.insertion.back() = r.code;
    }
    // For each residue: which residues are its own (0), before (-1), after (1).
    const struct {
        int offset;
        const char* matches[5];  // per residue, a row of the five: 1 where it matches
    } rows[] = {
        {0, {"10000", "01000", "00100", "00010", "00001"}},
        {-1, {"00000", "10000", "01000", "01100", "01110"}},
        {1, {"01110", "00111", "00011", "00001", "00000"}},
    };
    for (const auto& row : rows) {
        for (int i = 0; i < 5; ++i) {
            std::string got;
            for (int k = 0; k < 5; ++k) got += residueAt(t, k, i, row.offset) ? '1' : '0';
            EXPECT_EQ(got, row.matches[i]) << "residue " << i << " offset " << row.offset;
        }
    }
    // Of several before it, the last in the table serves a backbone N.
    EXPECT_EQ(findRefAtom(t, 3, 40, {"C  ", -1}, true), 2);
    EXPECT_EQ(findRefAtom(t, 4, 40, {"C  ", -1}, true), 3);
}

// The variants that simulation packages name: which histidine nitrogen
// carries the hydrogen (it donates and does not accept), the cysteine of a
// disulfide or a thiolate (no hydrogen; the sulphur accepts).
TEST(SimulationNames, TautomerRowsDecideDonorsAndAcceptors) {
    const struct {
        const char* residue;
        const char* variant;
        const char* atom;
        bool donates, accepts;
    } rows[] = {
        {"HIS", "", "ND1", true, true},     {"HIS", "", "NE2", true, true},
        {"HIS", "HID", "ND1", true, false}, {"HIS", "HID", "NE2", false, true},
        {"HIS", "HSD", "ND1", true, false}, {"HIS", "HSD", "NE2", false, true},
        {"HIS", "HIE", "ND1", false, true}, {"HIS", "HIE", "NE2", true, false},
        {"HIS", "HSE", "ND1", false, true}, {"HIS", "HSE", "NE2", true, false},
        {"HIS", "HIP", "ND1", true, false}, {"HIS", "HIP", "NE2", true, false},
        {"HIS", "HSP", "ND1", true, false}, {"HIS", "HSP", "NE2", true, false},
        {"CYS", "", "SG ", true, true},     {"CYS", "CYX", "SG ", false, true},
        {"CYS", "CYM", "SG ", false, true}, {"LYS", "LYN", "NZ ", true, false},
        {"ASP", "ASH", "OD1", false, true}, {"GLU", "GLH", "OE2", false, true},
    };
    for (const auto& r : rows) {
        const Name3 residue = Name3::from(r.residue), atom = Name3::from(r.atom);
        EXPECT_EQ(proteinRoleOf(residue, atom, r.variant).group != nullptr, r.donates) << r.variant << " " << r.atom;
        EXPECT_EQ(isProteinAcceptor(atom, residue, r.variant), r.accepts) << r.variant << " " << r.atom;
    }
}

// With -PP, the protein acceptors of another chain are candidates only from
// the donor's own model: the copies of an ensemble never pair.
TEST_P(Partners, ProteinPassTakesAcceptorsOfTheDonorsModelOnly) {
    Model m;
    const int i = m.protein("ND2", "ASN", 'A', 1, {0, 0, 0});
    const int sameModel = m.protein("OD1", "ASP", 'B', 5, {0, 2.5f, 0});
    const int otherModel = m.protein("OD1", "ASP", 'B', 5, {0, 2.1f, 0});
    m.proteinTable().model[otherModel] = 1;
    m.chains(2);
    m.settings.proteinProtein = true;
    EXPECT_EQ(m.partnersOf(i, GetParam()), 1);
    EXPECT_EQ(show(entries(m.candidates())), show({{sameModel, Table::kProtein}}));
}

// Reference atoms that place no hydrogen: on one line within a degree, either
// way round, or one of them on the middle one.
TEST(ReferenceAtoms, OnOneLineWithinADegree) {
    const float r = 1.5f;
    auto at = [r](float degrees) {
        return Vec3{r * std::cos(degrees * kDegree), r * std::sin(degrees * kDegree), 0.0f};
    };
    const struct {
        float angle;  // a-b-c, b at the origin, a along x
        bool line;
    } cases[] = {{180.0f, true}, {179.2f, true}, {178.8f, false}, {124.0f, false},
                 {1.0f - 0.2f, true}, {1.2f, false}, {90.0f, false}};
    const Vec3 a{r, 0.0f, 0.0f}, b{};
    for (const auto& c : cases) EXPECT_EQ(onOneLine(a, b, at(c.angle)), c.line) << c.angle;
    EXPECT_TRUE(onOneLine(b, b, at(120.0f)));
}

}  // namespace
}  // namespace varnelix
