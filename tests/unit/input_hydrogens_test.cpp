// The file's hydrogens given to their heavy atoms (--hydrogens input): the
// nearest of the hydrogen's own residue and alternate location (or a blank
// one), within reach; none across residues; nothing when the option is off.
#include <gtest/gtest.h>

#include <vector>

#include "donors/input_hydrogens.hpp"

namespace varnelix {
namespace {

void heavy(Structure& s, const char* atom, int res, char alt, Vec3 p) {
    s.protein.append(p, res, Name3::from(atom), Name3("LYS"), 0, 0, alt);
}

void hydrogen(Structure& s, const char* name, int res, char alt, Vec3 p) {
    s.hydrogens.append(p, Name4::from(name), Table::kProtein, s.protein.count, res, ' ', 0, 0, alt);
}

std::vector<int> on(const InputHydrogens& h, int atom) {
    const InputHydrogens::Range r = h.on(Table::kProtein, atom);
    return std::vector<int>(r.first, r.last);
}

TEST(InputHydrogens, EachGoesToTheNearestAtomOfItsResidueAndLocation) {
    Structure s;
    heavy(s, "CE ", 5, ' ', {-1.5f, 0, 0});  // 0
    heavy(s, "NZ ", 5, 'A', {0, 0, 0});      // 1
    heavy(s, "NZ ", 5, 'B', {0.5f, 0, 0});   // 2
    heavy(s, "N  ", 6, ' ', {0, 1.0f, 0});   // 3: of the next residue, bears none
    heavy(s, "NZ ", 7, ' ', {10, 0, 0});     // 4: its residue has hydrogens, itself none
    heavy(s, "CE ", 7, ' ', {11, 0, 0});     // 5
    hydrogen(s, " HZ1", 5, 'B', {-0.3f, 0, 0});  // nearer A's NZ: goes to B's
    hydrogen(s, " HZ2", 5, 'A', {1.0f, 0, 0});   // nearer B's NZ: goes to A's
    hydrogen(s, " HZ3", 5, ' ', {0, 0.9f, 0});   // blank: the nearest of any location
    hydrogen(s, " H  ", 6, ' ', {0, 2.4f, 0});   // 1.4 A from its N: out of reach
    hydrogen(s, " HE2", 7, ' ', {11, 1.0f, 0});

    InputHydrogens h;
    h.prepare(s, positionsOf(s), true);
    EXPECT_EQ(on(h, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(on(h, 2), (std::vector<int>{0}));
    EXPECT_TRUE(on(h, 3).empty());
    EXPECT_TRUE(on(h, 4).empty());
    EXPECT_EQ(on(h, 5), (std::vector<int>{4}));
    EXPECT_TRUE(carriesFileHydrogens(h, 1));
    EXPECT_FALSE(carriesFileHydrogens(h, 4));
    EXPECT_TRUE(h.residueHasHydrogens(Table::kProtein, 4));
    EXPECT_FALSE(h.residueHasHydrogens(Table::kProtein, 3));

    h.prepare(s, positionsOf(s), false);
    EXPECT_FALSE(h.active());
    EXPECT_TRUE(on(h, 1).empty());
    EXPECT_FALSE(h.residueHasHydrogens(Table::kProtein, 4));
}

}  // namespace
}  // namespace varnelix
