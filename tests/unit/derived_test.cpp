// What the records are read as: the class of every nucleotide atom, the
// bonds and residues of a small sweep, and water bridges on a fixture of
// known geometry, through the grid and the literal scan alike.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "derived/classes.hpp"
#include "derived/views.hpp"
#include "derived/water.hpp"
#include "reference.hpp"
#include "support.hpp"

namespace varnelix {
namespace {

// Every atom of every standard nucleotide, by residue: its moiety and edge.
TEST(Classes, EveryNucleotideAtomHasItsMoietyAndEdge) {
    const char* kPhosphate[] = {"P  ", "OP1", "OP2", "OP3", "O1P", "O2P", "O3P", "O5'", "O3'", "O5*", "O3*"};
    const char* kSugar[] = {"C5'", "C4'", "O4'", "C3'", "C2'", "O2'", "C1'", "C5*", "C4*", "O4*", "C3*", "C2*",
                            "O2*", "C1*"};
    struct Base {
        std::vector<const char*> residues;
        std::vector<std::pair<const char*, const char*>> atoms;  // atom, edge ("" for none)
    };
    const Base bases[] = {
        {{"DA ", " A "},
         {{"N9 ", ""}, {"C8 ", ""}, {"N7 ", "major"}, {"C5 ", ""}, {"C6 ", ""}, {"N6 ", "major"},
          {"N1 ", "pairing_edge"}, {"C2 ", ""}, {"N3 ", "minor"}, {"C4 ", ""}}},
        {{"DG ", " G "},
         {{"N9 ", ""}, {"C8 ", ""}, {"N7 ", "major"}, {"C5 ", ""}, {"C6 ", ""}, {"O6 ", "major"},
          {"N1 ", "pairing_edge"}, {"C2 ", ""}, {"N2 ", "minor"}, {"N3 ", "minor"}, {"C4 ", ""}}},
        {{"DC ", " C "},
         {{"N1 ", ""}, {"C2 ", ""}, {"O2 ", "minor"}, {"N3 ", "pairing_edge"}, {"C4 ", ""}, {"N4 ", "major"},
          {"C5 ", ""}, {"C6 ", ""}}},
        {{"DT ", " T "},
         {{"N1 ", ""}, {"C2 ", ""}, {"O2 ", "minor"}, {"N3 ", "pairing_edge"}, {"C4 ", ""}, {"O4 ", "major"},
          {"C5 ", ""}, {"C7 ", ""}, {"C5M", ""}, {"C6 ", ""}}},
        {{" U "},
         {{"N1 ", ""}, {"C2 ", ""}, {"O2 ", "minor"}, {"N3 ", "pairing_edge"}, {"C4 ", ""}, {"O4 ", "major"},
          {"C5 ", ""}, {"C6 ", ""}}},
    };
    for (const Base& b : bases) {
        for (const char* res : b.residues) {
            const Name3 residue = Name3::from(res);
            for (const char* a : kPhosphate) {
                EXPECT_EQ(nameOf(nucleicMoietyOf(Name3::from(a))), "phosphate") << a;
                EXPECT_EQ(nameOf(grooveOf(residue, Name3::from(a))), "") << res << a;
            }
            for (const char* a : kSugar) EXPECT_EQ(nameOf(nucleicMoietyOf(Name3::from(a))), "sugar") << a;
            for (const auto& [a, edge] : b.atoms) {
                EXPECT_EQ(nameOf(nucleicMoietyOf(Name3::from(a))), "base") << res << a;
                EXPECT_EQ(nameOf(grooveOf(residue, Name3::from(a))), edge) << "'" << res << "' " << a;
            }
        }
    }
    for (const char* a : {"N  ", "CA ", "C  ", "O  ", "OXT"}) EXPECT_EQ(nameOf(proteinPartOf(Name3::from(a))), "main_chain");
    for (const char* a : {"CB ", "OG ", "NZ ", "ND2", "OD1"}) EXPECT_EQ(nameOf(proteinPartOf(Name3::from(a))), "side_chain");
}

// Three models of one glutamine and one thymine: the amide bonds O4 through
// HE21 in two models and through HE22 in the third. The contact is one row,
// present in 3 of 3, carried by both hydrogens; versions 1.0 and 1.1 counted
// each hydrogen apart.
TEST(Persistence, OneContactWhicheverHydrogenCarriesIt) {
    Structure s;
    s.chains = {{"A", 'A'}, {"B", 'B'}};
    s.models = {1, 2, 3};
    ResultLists lists;
    for (int model = 0; model < 3; ++model) {
        const float dx = 0.1f * static_cast<float>(model);
        s.protein.append({dx, 0.0f, 0.0f}, 18, Name3("NE2"), Name3("GLN"), 0, model, ' ');
        s.nucleic.append({2.9f, 0.0f, 0.0f}, 6, Name3("O4 "), Name3("DT "), 1, model, ' ');
        const HBondRecord r{2.9f - dx, 1.9f, 170.0f, 0.0f, {}, Name4(model < 2 ? "HE21" : "HE22"), model, model,
                            Table::kNucleic, false, 0.0f};
        lists.planarProtein.append(r);
    }
    for (const auto& [key, rows, present] : {std::tuple{PersistenceKey::kAtomPair, 1u, 3},
                                             std::tuple{PersistenceKey::kHydrogen, 2u, 2}}) {
        DerivedViews v;
        deriveViews(s, lists, {}, v, key);
        ASSERT_EQ(v.persistence.size(), rows);
        EXPECT_EQ(v.persistence[0].models, present);
        EXPECT_EQ(v.persistence[0].hydrogens.size(), 3u - rows);
        // Each model's two residues, whose pair bonds in every model.
        ASSERT_EQ(v.residues.size(), 6u);
        for (const ResidueSummary& r : v.residues) EXPECT_EQ(r.partnerModels, std::vector<int>{3});
    }
}

class WaterBridges : public testing::TestWithParam<IndexFactory> {};

void addAtom(AtomTable& t, const char* atom, const char* res, int chain, int resno, Vec3 p) {
    t.append(p, resno, Name3::from(atom), Name3::from(res), chain, 0, ' ');
    t.chain.back() = static_cast<char>('A' + chain);
}

// Four waters: one bridges an aspartate oxygen and a phosphate oxygen at a
// right angle; one lies too far from the phosphate; one touches a carbon
// that cannot bond; one touches the glycosidic N9, which accepts nothing.
// The same with and without the geometry.
TEST_P(WaterBridges, OnlyWatersBetweenTwoAtomsThatCanBondWithinTheCutoff) {
    Structure s;
    s.chains = {{"A", 'A'}, {"B", 'B'}, {"W", 'W'}};
    s.models = {1};
    addAtom(s.protein, "OD1", "ASP", 0, 10, {0.0f, 0.0f, 0.0f});
    addAtom(s.protein, "CA ", "ASP", 0, 10, {20.0f, 0.0f, 0.0f});
    addAtom(s.nucleic, "OP1", "DA ", 1, 5, {2.8f, 2.8f, 0.0f});
    addAtom(s.nucleic, "N9 ", "DA ", 1, 6, {0.0f, 20.0f, 2.8f});
    addAtom(s.nucleic, "OP2", "DA ", 1, 7, {22.8f, 2.8f, 0.0f});  // 2.8 from water 3
    addAtom(s.water, "O  ", "HOH", 2, 1, {2.8f, 0.0f, 0.0f});    // 2.8 and 2.8 at 90 degrees: a bridge
    addAtom(s.water, "O  ", "HOH", 2, 2, {-2.8f, 0.0f, 0.0f});   // 2.8 and 6.26 from the phosphate
    addAtom(s.water, "O  ", "HOH", 2, 3, {20.0f, 2.8f, 0.0f});   // beside the carbon and OP2
    addAtom(s.water, "O  ", "HOH", 2, 4, {0.0f, 20.0f, 0.0f});   // beside N9 only, far from the protein
    addAtom(s.protein, "OG ", "SER", 0, 11, {2.8f, 20.0f, 0.0f});  // 2.8 from water 4, which touches N9 only
    for (const bool geometry : {false, true}) {
        SCOPED_TRACE(geometry ? "with the geometry" : "without the geometry");
        const std::vector<WaterBridge> bridges = findWaterBridges(s, 3.5f, geometry, GetParam());
        ASSERT_EQ(bridges.size(), 1u);
        EXPECT_EQ(bridges[0].water, 0);
        EXPECT_EQ(bridges[0].protein, 0);
        EXPECT_EQ(bridges[0].nucleic, 0);
        EXPECT_FLOAT_EQ(bridges[0].proteinWater, 2.8f);
        EXPECT_NEAR(bridges[0].waterNucleic, 2.8f, 1e-5f);
        EXPECT_NEAR(bridges[0].angle, 90.0f, 1e-3f);

        // In the residue summaries: one bridge for the aspartate and the adenine.
        DerivedViews v;
        ResultLists lists;
        deriveViews(s, lists, bridges, v);
        ASSERT_EQ(v.residues.size(), 2u);
        EXPECT_EQ(v.residues[0].table, Table::kProtein);
        EXPECT_EQ(v.residues[0].waterBridges, 1);
        EXPECT_EQ(v.residues[0].bonds, 0);
        EXPECT_EQ(v.residues[1].table, Table::kNucleic);
        EXPECT_EQ(v.residues[1].waterBridges, 1);
        EXPECT_FALSE(v.waterBridges[0].directBond);
    }
}

// The geometry's bounds, each side of each: a water at the origin, the
// aspartate oxygen along x, the phosphate oxygen at the angle in the xy
// plane. Without the geometry every one is a bridge.
TEST_P(WaterBridges, TheGeometryKeepsContactsFrom2Point5AndAnglesFrom75To140) {
    struct Case {
        float proteinWater, waterNucleic, degrees;
        bool kept;
    };
    const Case cases[] = {
        {2.8f, 2.8f, 100.0f, true},  {2.8f, 2.8f, 60.0f, false},  {2.8f, 2.8f, 74.5f, false},
        {2.8f, 2.8f, 75.5f, true},   {2.8f, 2.8f, 139.5f, true},  {2.8f, 2.8f, 140.5f, false},
        {2.8f, 2.8f, 180.0f, false}, {2.45f, 2.8f, 100.0f, false}, {2.8f, 2.45f, 100.0f, false},
        {2.55f, 3.45f, 100.0f, true}, {3.45f, 2.55f, 100.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proteinWater << " / " << c.waterNucleic << " at " << c.degrees);
        Structure s;
        s.chains = {{"A", 'A'}, {"B", 'B'}, {"W", 'W'}};
        s.models = {1};
        const float radians = c.degrees * 3.14159265f / 180.0f;
        addAtom(s.protein, "OD1", "ASP", 0, 10, {c.proteinWater, 0.0f, 0.0f});
        addAtom(s.nucleic, "OP1", "DA ", 1, 5, {c.waterNucleic * std::cos(radians), c.waterNucleic * std::sin(radians), 0.0f});
        addAtom(s.water, "O  ", "HOH", 2, 1, {0.0f, 0.0f, 0.0f});
        const std::vector<WaterBridge> kept = findWaterBridges(s, 3.5f, true, GetParam());
        EXPECT_EQ(kept.size(), c.kept ? 1u : 0u);
        if (!kept.empty()) {
            EXPECT_NEAR(kept[0].angle, c.degrees, 0.01f);
        }
        EXPECT_EQ(findWaterBridges(s, 3.5f, false, GetParam()).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSearches, WaterBridges, testing::Values(makeGridIndex, makeLiteralIndex));

}  // namespace
}  // namespace varnelix
