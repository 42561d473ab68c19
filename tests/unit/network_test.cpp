// The hydrogen network on small fixtures where choosing each acceptor's own
// best position is not what one place per hydrogen allows: the summed
// strength is held against every combination of the scanned positions,
// enumerated here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "geometry/hbond_energy.hpp"
#include "input/read_structure.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

struct FixtureAtom {
    const char* name;  // four columns
    const char* residue;
    char chain;
    int number;
    Vec3 at;
};

struct Analysed {
    Structure structure;
    ResultLists lists;
    Warnings warnings;
    Settings settings;
    std::unique_ptr<Analysis> analysis;
};

std::unique_ptr<Analysed> analyse(const std::vector<FixtureAtom>& atoms, const Settings& settings = {}) {
    test::TempDir dir;
    const std::string path = (dir / "fixture.pdb").string();
    {
        std::ofstream out(path);
        int serial = 1;
        for (const FixtureAtom& a : atoms) {
            char line[96];
            std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial++, a.name,
                          a.residue, a.chain, a.number, a.at.x, a.at.y, a.at.z);
            out << line;
        }
        out << "END\n";
    }
    auto r = std::make_unique<Analysed>();
    r->settings = settings;
    r->analysis = std::make_unique<Analysis>(r->structure, r->settings, r->lists, r->warnings);
    readStructureFile(path, r->structure);
    r->lists.reset();
    r->analysis->prepare();
    sweep(*r->analysis);
    return r;
}

// A serine's hydroxyl hydrogens as its turn visits them.
std::vector<Vec3> serineTurn(Vec3 ca, Vec3 cb, Vec3 og) {
    std::vector<Vec3> at;
    for (int step = 0; step < 181; ++step) at.push_back(placeAtom(ca, cb, og, 106.0f, 2.0f * static_cast<float>(step), 0.96f));
    return at;
}

float strengthAt(Vec3 donor, Vec3 h, const std::vector<Vec3>& acceptors) {
    float sum = 0.0f;
    for (const Vec3 a : acceptors) {
        Warnings w;
        const HBondMeasure m = measure(donor, h, a, 0.96f, w);
        const float da = atomDistance(donor, a);
        if (networkAccepted(m.dist, m.angle, da, {3.0f, 90.0f})) sum = sum + std::max(0.0f, -hbondEnergy(da, m.angle));
    }
    return sum;
}

int recordsOf(const ResultLists& lists) {
    int n = 0;
    for (const ResultList* l : lists.all()) n += l->count();
    return n;
}

// Acceptor directions on the hydroxyl's cone: the hydrogen points straight
// at an acceptor placed along one of them.
Vec3 alongCone(float phiDegrees, float distance) {
    const float phi = phiDegrees * 3.14159265f / 180.0f;
    return {distance * 0.961f * std::cos(phi), distance * 0.276f, distance * 0.961f * std::sin(phi)};
}

TEST(HydrogenNetwork, OneHydrogenServesTheAcceptorsItCanAtOnce) {
    // A far acceptor straight along one torsion, two nearer ones either side
    // of the opposite torsion: each is a bond at its own best position, but
    // the one hydrogen makes more strength with the two together.
    const Vec3 ca{-1.0f, -2.0f, 0.0f}, cb{0.0f, -1.43f, 0.0f}, og{0.0f, 0.0f, 0.0f};
    const std::vector<Vec3> acceptors{alongCone(0.0f, 3.3f), alongCone(150.0f, 2.9f), alongCone(210.0f, 2.9f)};
    const auto r = analyse({{" CA ", "SER", 'A', 1, ca}, {" CB ", "SER", 'A', 1, cb}, {" OG ", "SER", 'A', 1, og},
                            {" O4 ", " DT", 'B', 1, acceptors[0]}, {" O4 ", " DT", 'B', 2, acceptors[1]},
                            {" O4 ", " DT", 'B', 3, acceptors[2]}});
    EXPECT_EQ(r->lists.rotatable.count(), 3);  // per acceptor, all three
    ASSERT_EQ(r->lists.placed.size(), 1u);
    const PlacedHydrogen& h = r->lists.placed[0];
    EXPECT_EQ(h.name, Name4(" HG "));
    float best = -1.0f;
    for (const Vec3 at : serineTurn(ca, cb, og)) best = std::max(best, strengthAt(og, at, acceptors));
    EXPECT_FLOAT_EQ(strengthAt(og, h.position, acceptors), best);
    // At that place the two near acceptors bond and the far one not.
    Warnings w;
    for (int k : {0, 1, 2}) {
        const Vec3 a = acceptors[static_cast<std::size_t>(k)];
        const HBondMeasure m = measure(og, h.position, a, 0.96f, w);
        EXPECT_EQ(networkAccepted(m.dist, m.angle, atomDistance(og, a), {3.0f, 90.0f}), k != 0) << k;
    }

    // Before the network no hydrogen has one place, and the records are the same.
    Settings earlier;
    earlier.compat = Compat::k1_2;
    const auto before = analyse({{" CA ", "SER", 'A', 1, ca}, {" CB ", "SER", 'A', 1, cb}, {" OG ", "SER", 'A', 1, og},
                                 {" O4 ", " DT", 'B', 1, acceptors[0]}, {" O4 ", " DT", 'B', 2, acceptors[1]},
                                 {" O4 ", " DT", 'B', 3, acceptors[2]}},
                                earlier);
    EXPECT_TRUE(before->lists.placed.empty());
    EXPECT_EQ(recordsOf(before->lists), recordsOf(r->lists));
}

TEST(HydrogenNetwork, AnAmmoniumsThreeHydrogensTurnTogether) {
    // Three acceptors, each straight along a torsion within another
    // hydrogen's third of the turn, but not 120 degrees apart: alone each
    // hydrogen would point at its own, together they take one turn.
    const Vec3 cd{-1.0f, -2.0f, 0.0f}, ce{0.0f, -1.43f, 0.0f}, nz{0.0f, 0.0f, 0.0f};
    std::vector<Vec3> acceptors;
    for (const float phi : {30.0f, 170.0f, 250.0f}) acceptors.push_back(placeAtom(cd, ce, nz, 109.5f, phi, 2.9f));
    const auto r = analyse({{" CD ", "LYS", 'A', 1, cd}, {" CE ", "LYS", 'A', 1, ce}, {" NZ ", "LYS", 'A', 1, nz},
                            {" O4 ", " DT", 'B', 1, acceptors[0]}, {" O4 ", " DT", 'B', 2, acceptors[1]},
                            {" O4 ", " DT", 'B', 3, acceptors[2]}});
    ASSERT_EQ(r->lists.placed.size(), 3u);
    const float bond = r->lists.placed[0].bond;
    auto summed = [&](const Vec3 (&h)[3]) {
        float sum = 0.0f;
        for (const Vec3 at : h) {
            for (const Vec3 a : acceptors) {
                Warnings w;
                const HBondMeasure m = measure(nz, at, a, bond, w);
                const float da = atomDistance(nz, a);
                if (networkAccepted(m.dist, m.angle, da, {3.0f, 90.0f})) sum = sum + std::max(0.0f, -hbondEnergy(da, m.angle));
            }
        }
        return sum;
    };
    Vec3 placed[3];
    for (int k = 0; k < 3; ++k) {
        const PlacedHydrogen& h = r->lists.placed[static_cast<std::size_t>(k)];
        placed[k] = h.position;
        EXPECT_NEAR(std::remainder(h.torsion - r->lists.placed[0].torsion - 120.0f * static_cast<float>(k), 360.0f), 0.0f, 0.01f)
            << h.name.view();
    }
    // The three stand 120 degrees apart, at the turn of the strongest sum.
    const float d01 = atomDistance(placed[0], placed[1]), d12 = atomDistance(placed[1], placed[2]);
    EXPECT_NEAR(d01, d12, 0.01f);
    EXPECT_NEAR(d01, atomDistance(placed[0], placed[2]), 0.01f);
    float best = 0.0f;
    for (int step = 0; step < 60; ++step) {
        const float t = 2.0f * static_cast<float>(step);
        const Vec3 h[3] = {placeAtom(cd, ce, nz, 109.5f, t, bond), placeAtom(cd, ce, nz, 109.5f, t + 120.0f, bond),
                           placeAtom(cd, ce, nz, 109.5f, t + 240.0f, bond)};
        best = std::max(best, summed(h));
    }
    EXPECT_NEAR(summed(placed), best, 1e-3f);
}

TEST(HydrogenNetwork, HydrogensThatWouldCollideAreDecidedTogether) {
    // Two hydroxyls either side of one acceptor: each alone points at it,
    // and their hydrogens would stand 1.48 A apart.
    const Vec3 caA{-1.0f, -2.0f, 0.0f}, cbA{0.0f, -1.43f, 0.0f}, ogA{0.0f, 0.0f, 0.0f};
    const Vec3 caB{3.2f, -2.0f, 0.0f}, cbB{2.2f, -1.43f, 0.0f}, ogB{2.2f, 0.0f, 0.0f};
    const Vec3 acceptor{1.1f, 0.265f, 2.6f};
    const auto r = analyse({{" CA ", "SER", 'A', 1, caA}, {" CB ", "SER", 'A', 1, cbA}, {" OG ", "SER", 'A', 1, ogA},
                            {" CA ", "SER", 'A', 5, caB}, {" CB ", "SER", 'A', 5, cbB}, {" OG ", "SER", 'A', 5, ogB},
                            {" O4 ", " DT", 'B', 1, acceptor}});
    ASSERT_EQ(r->lists.placed.size(), 2u);
    const std::vector<Vec3> turnA = serineTurn(caA, cbA, ogA), turnB = serineTurn(caB, cbB, ogB);
    // Alone, each hydrogen's strongest place; together they would collide.
    auto strongest = [&acceptor](Vec3 og, const std::vector<Vec3>& turn) {
        std::size_t best = 0;
        for (std::size_t k = 0; k < turn.size(); ++k)
            if (strengthAt(og, turn[k], {acceptor}) > strengthAt(og, turn[best], {acceptor})) best = k;
        return turn[best];
    };
    EXPECT_LT(atomDistance(strongest(ogA, turnA), strongest(ogB, turnB)), kMinHDist);
    // Every combination that keeps them 1.6 A apart.
    float best = -1.0f;
    for (const Vec3 a : turnA)
        for (const Vec3 b : turnB)
            if (!(atomDistance(a, b) < kMinHDist))
                best = std::max(best, strengthAt(ogA, a, {acceptor}) + strengthAt(ogB, b, {acceptor}));
    const Vec3 hA = r->lists.placed[0].position, hB = r->lists.placed[1].position;
    EXPECT_GE(atomDistance(hA, hB), kMinHDist);
    EXPECT_FLOAT_EQ(strengthAt(ogA, hA, {acceptor}) + strengthAt(ogB, hB, {acceptor}), best);
    EXPECT_GT(strengthAt(ogA, hA, {acceptor}), 0.0f);
    EXPECT_GT(strengthAt(ogB, hB, {acceptor}), 0.0f);
}

TEST(HydrogenNetwork, TwoDonorsPointingAtEachOtherBondOneWay) {
    // With -PP, two hydroxyls of two chains 2.8 A apart, each also near an
    // acceptor of its own: the network never has each donate to the other.
    const Vec3 caA{-1.0f, -2.0f, 0.0f}, cbA{0.0f, -1.43f, 0.0f}, ogA{0.0f, 0.0f, 0.0f};
    const Vec3 ogB = alongCone(0.0f, 2.8f);
    const Vec3 cbB{ogB.x + 1.2f, ogB.y + 0.8f, ogB.z}, caB{ogB.x + 1.6f, ogB.y + 2.2f, ogB.z};
    const Vec3 ownA = alongCone(180.0f, 3.2f);
    Settings pp;
    pp.proteinProtein = true;
    const auto r = analyse({{" CA ", "SER", 'A', 1, caA}, {" CB ", "SER", 'A', 1, cbA}, {" OG ", "SER", 'A', 1, ogA},
                            {" CA ", "THR", 'C', 1, caB}, {" CB ", "THR", 'C', 1, cbB}, {" OG1", "THR", 'C', 1, ogB},
                            {" O4 ", " DT", 'B', 1, ownA}},
                           pp);
    ASSERT_EQ(r->lists.placed.size(), 2u);
    // Each acceptor alone: both donate to each other.
    int eachOther = 0;
    for (const ResultList* l : r->lists.all())
        for (int k = 0; k < l->count(); ++k) eachOther += (*l)[k].acceptorTable == Table::kProtein;
    EXPECT_EQ(eachOther, 2);
    Warnings w;
    const PlacedHydrogen& a = r->lists.placed[0];
    const PlacedHydrogen& b = r->lists.placed[1];
    const HBondMeasure aToB = measure(ogA, a.position, ogB, a.bond, w), bToA = measure(ogB, b.position, ogA, b.bond, w);
    const bool aDonates = networkAccepted(aToB.dist, aToB.angle, atomDistance(ogA, ogB), {3.0f, 90.0f});
    const bool bDonates = networkAccepted(bToA.dist, bToA.angle, atomDistance(ogA, ogB), {3.0f, 90.0f});
    EXPECT_FALSE(aDonates && bDonates);
    EXPECT_TRUE(aDonates || bDonates);
}

Vec3 unitOf(Vec3 v) { return normalized(v); }
Vec3 offset(Vec3 at, Vec3 direction, float distance) {
    return {at.x + distance * direction.x, at.y + distance * direction.y, at.z + distance * direction.z};
}

TEST(HydrogenNetwork, AHistidineTakesTheStrongerStateNotTheOneOfMoreBonds) {
    // HIE: ND1 takes a straight 2.9 A bond from a cytosine's N4. HID: ND1's
    // hydrogen makes two weak ones (125 degrees at 3.3 A), either side of
    // the ring's plane. NE2 has no partner.
    const Vec3 cb{42.705f, -3.390f, -16.724f}, cg{43.474f, -2.188f, -17.138f}, nd1{42.868f, -1.030f, -17.578f};
    const Vec3 cd2{44.806f, -1.951f, -17.168f}, ce1{43.794f, -0.134f, -17.861f}, ne2{44.981f, -0.669f, -17.620f};
    const Vec3 u = unitOf(placeAtom(cb, cg, nd1, 126.0f, 0.0f, 1.0f) - nd1);  // ND1's hydrogen or lone pair
    const Vec3 normal = unitCross(cg - nd1, ce1 - nd1);
    const Vec3 w = unitCross(u, normal);
    const Vec3 n4 = offset(nd1, u, 2.9f);
    const Vec3 c4 = offset(n4, {0.5225f * u.x + 0.8526f * w.x, 0.5225f * u.y + 0.8526f * w.y, 0.5225f * u.z + 0.8526f * w.z},
                           1.33f);  // C4-N4-H 121.5 degrees, the hydrogen back along u
    const Vec3 d1 = unitOf(n4 - c4);
    const float along = -dot(u, d1);
    const Vec3 p = unitOf({-u.x - along * d1.x, -u.y - along * d1.y, -u.z - along * d1.z});
    const Vec3 n3 = offset(c4, {-0.5f * d1.x + 0.866f * p.x, -0.5f * d1.y + 0.866f * p.y, -0.5f * d1.z + 0.866f * p.z},
                           1.35f);  // cis to the hydrogen: its planar position
    const std::vector<FixtureAtom> atoms{
        {" CB ", "HIS", 'A', 41, cb}, {" CG ", "HIS", 'A', 41, cg}, {" ND1", "HIS", 'A', 41, nd1},
        {" CD2", "HIS", 'A', 41, cd2}, {" CE1", "HIS", 'A', 41, ce1}, {" NE2", "HIS", 'A', 41, ne2},
        {" O4 ", " DT", 'B', 2, offset(nd1, rotate(rotationAbout(w, 40.6f), u), 3.3f)},
        {" O4 ", " DT", 'B', 3, offset(nd1, rotate(rotationAbout(w, -40.6f), u), 3.3f)},
        {" N3 ", " DC", 'B', 10, n3}, {" C4 ", " DC", 'B', 10, c4}, {" N4 ", " DC", 'B', 10, n4}};
    Settings counting;
    counting.compat = Compat::k1_2;
    const auto byCount = analyse(atoms, counting), byStrength = analyse(atoms);
    ASSERT_EQ(byCount->lists.histidines.size(), 1u);
    ASSERT_EQ(byStrength->lists.histidines.size(), 1u);
    EXPECT_EQ(byCount->lists.histidines[0].state, HistidineState::kHid);
    EXPECT_EQ(recordsOf(byCount->lists), 4);  // the two weak ones, at their best and planar positions
    EXPECT_EQ(byStrength->lists.histidines[0].state, HistidineState::kHie);
    EXPECT_EQ(byStrength->lists.planarNucleic.count() + byStrength->lists.nonplanarNucleic.count(), 2);
    for (const PlacedHydrogen& h : byStrength->lists.placed) EXPECT_EQ(h.donorTable, Table::kNucleic);
}

}  // namespace
}  // namespace varnelix
