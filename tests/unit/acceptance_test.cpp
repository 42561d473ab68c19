// Acceptance checks on the real complexes: every record keeps its own
// cut-offs and its group's torsion range, the coordinate file puts every
// hydrogen at its bond length and every atom back once, the console agrees
// with the report, and a run repeats itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/analysis.hpp"
#include "donors/nucleic_groups.hpp"
#include "input/read_structure.hpp"
#include "run/cli.hpp"
#include "run/run.hpp"
#include "support.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

using test::complexes;
using test::linesOf;
using test::slurp;

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The donor groups: which hydrogen a donor carries, its bond length, its
// planar torsion and the torsions its scan visits.

enum class Planar { kFixed, kMeasured, kNone };

struct GroupRow {
    const char* residue;  // "*": any residue but proline (backbone N, sugar hydroxyls)
    const char* donor;
    const char* hydrogen;
    float bond;
    Planar planar;
    float planarTorsion;  // kFixed
    float lo, hi;         // scanned torsions (kFixed, kNone)
    // The atom bonded to the donor and the angle bonded-donor-H, where a
    // record is checked for it.
    const char* bonded = nullptr;
    float angle = 0.0f;
};

// By the current names: an amide's hydrogen 1 cis to its oxygen, so trans to
// the CB or CG its torsion is counted from; an ammonium's three hydrogens
// 120 degrees apart, each named for the third of the turn it stands in.
constexpr GroupRow kGroups[] = {
    {"ASN", "ND2", "HD22", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"ASN", "ND2", "HD21", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"GLN", "NE2", "HE22", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"GLN", "NE2", "HE21", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"ARG", "NH1", "HH11", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"ARG", "NH1", "HH12", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"ARG", "NH2", "HH21", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"ARG", "NH2", "HH22", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"SER", "OG ", " HG ", 0.96f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"THR", "OG1", " HG1", 0.96f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"TYR", "OH ", " HH ", 0.96f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"CYS", "SG ", " HG ", 1.325f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"LYS", "NZ ", " HZ1", 1.0f, Planar::kNone, 0.0f, 0.0f, 118.0f, "CE ", 109.5f},
    {"LYS", "NZ ", " HZ2", 1.0f, Planar::kNone, 0.0f, 120.0f, 238.0f, "CE ", 109.5f},
    {"LYS", "NZ ", " HZ3", 1.0f, Planar::kNone, 0.0f, 240.0f, 358.0f, "CE ", 109.5f},
    {"HIS", "ND1", " HD1", 1.0f, Planar::kFixed, 0.0f, -10.0f, 10.0f},
    {"HIS", "NE2", " HE2", 1.0f, Planar::kFixed, 180.0f, 170.0f, 190.0f},
    {"TRP", "NE1", " HE1", 0.976f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"ARG", "NE ", " HE ", 1.0f, Planar::kMeasured, 0.0f, 0.0f, 0.0f},
    {"*", "N  ", " H  ", 0.997f, Planar::kMeasured, 0.0f, 0.0f, 0.0f},
    // --all-donors
    {"*", "N  ", " H1 ", 1.0f, Planar::kNone, 0.0f, 0.0f, 118.0f, "CA ", 109.5f},
    {"*", "N  ", " H2 ", 1.0f, Planar::kNone, 0.0f, 120.0f, 238.0f, "CA ", 109.5f},
    {"*", "N  ", " H3 ", 1.0f, Planar::kNone, 0.0f, 240.0f, 358.0f, "CA ", 109.5f},
    {"*", "O2'", "HO2'", 0.96f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"*", "O5'", "HO5'", 0.96f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"*", "O3'", "HO3'", 0.96f, Planar::kNone, 0.0f, 0.0f, 360.0f},
    {"DG ", "N2 ", " H22", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {" G ", "N2 ", " H22", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"DG ", "N2 ", " H21", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {" G ", "N2 ", " H21", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"DG ", "N1 ", " H1 ", 1.01f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {" G ", "N1 ", " H1 ", 1.01f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"DT ", "N3 ", " H3 ", 1.01f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {" T ", "N3 ", " H3 ", 1.01f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {" U ", "N3 ", " H3 ", 1.01f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"DC ", "N4 ", " H41", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {" C ", "N4 ", " H41", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"DC ", "N4 ", " H42", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {" C ", "N4 ", " H42", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {"DA ", "N6 ", " H62", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {" A ", "N6 ", " H62", 1.0f, Planar::kFixed, 0.0f, -30.0f, 30.0f},
    {"DA ", "N6 ", " H61", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
    {" A ", "N6 ", " H61", 1.0f, Planar::kFixed, 180.0f, 150.0f, 210.0f},
};

// Before version 1.3 an ammonium was one hydrogen at 120 degrees, turned
// through the full circle.
constexpr GroupRow kOneHydrogenAmmonium[] = {
    {"LYS", "NZ ", " HZ1", 1.0f, Planar::kNone, 0.0f, 0.0f, 360.0f, "CE ", 120.0f},
    {"*", "N  ", " H1 ", 1.0f, Planar::kNone, 0.0f, 0.0f, 360.0f, "CA ", 120.0f},
};

// Earlier versions named some hydrogens otherwise: their name as the
// PDB gives it.
std::string_view pdbName(std::string_view residue, std::string_view hydrogen, const Rules& rules) {
    if (!rules.amideHydrogen1CisToOxygen && (residue == "ASN" || residue == "GLN")) {
        constexpr std::pair<std::string_view, std::string_view> kAmides[] = {
            {"HD21", "HD22"}, {"HD22", "HD21"}, {"HE21", "HE22"}, {"HE22", "HE21"}};
        for (const auto& [earlier, pdb] : kAmides)
            if (hydrogen == earlier) return pdb;
    }
    if (rules.pdbHydrogenNames) return hydrogen;
    if (hydrogen == " HN ") return " H  ";
    if (hydrogen == " HG1" && (residue == "SER" || residue == "CYS")) return " HG ";
    constexpr std::pair<std::string_view, std::string_view> kSwapped[] = {
        {" H61", " H62"}, {" H62", " H61"}, {" H21", " H22"}, {" H22", " H21"}};
    for (const auto& [earlier, pdb] : kSwapped)
        if (hydrogen == earlier && (residue.find('A') != std::string_view::npos) == (hydrogen[2] == '6')) return pdb;
    return hydrogen;
}

// The row of a hydrogen named as `rules` name it.
const GroupRow* groupOf(std::string_view residue, std::string_view donor, std::string_view hydrogen, const Rules& rules) {
    hydrogen = pdbName(residue, hydrogen, rules);
    auto rowIn = [&](const auto& rows) -> const GroupRow* {
        for (const GroupRow& g : rows) {
            const bool resOk = g.residue == std::string_view("*") ? residue != "PRO" : residue == g.residue;
            if (resOk && donor == g.donor && hydrogen == g.hydrogen) return &g;
        }
        return nullptr;
    };
    if (!rules.ammoniumThreeHydrogens)
        if (const GroupRow* g = rowIn(kOneHydrogenAmmonium)) return g;
    return rowIn(kGroups);
}

// Positions of a scan lie on its 2-degree grid.
bool onGrid(float t, float from) {
    // Counts in steps and tolerates 0.002 of a step, or 0.004 degrees, for float rounding. From
    // -30, a torsion of -14 is 8 steps and passes, while -13 is 8.5 steps and fails.
    const float steps = (t - from) / 2.0f;
    return std::fabs(steps - std::round(steps)) < 2e-3f;
}

// ---------------------------------------------------------------------------
// Running a complex.

struct Outputs {
    // Stays -1 until run has returned a status.
    int status = -1;
    std::string console, report, coordinates;
};

// The program on `input`, with its standard output and error caught.
Outputs runProgram(std::vector<std::string> flags, const fs::path& input, const fs::path& dir) {
    flags.push_back(input.string());
    const test::RunOutputs r = test::runWithOutputsCaught(flags, dir);
    const std::string stem = (dir / input.stem()).string();
    Outputs out;
    out.status = r.status;
    out.console = r.console;
    out.report = slurp(stem + "_HB.out");
    out.coordinates = slurp(stem + "_HB.pdb");
    return out;
}

// Keeps an analysis together with the objects it was constructed on. The analysis is declared last
// and so is destroyed first, while those objects still exist.
struct Analysed {
    Structure structure;
    ResultLists lists;
    Warnings warnings;
    Settings settings;
    std::unique_ptr<Analysis> analysis;
};

// The analysis through the library, for the records' exact values.
std::unique_ptr<Analysed> analyse(const Settings& settings, const fs::path& input) {
    // Held on the heap so that the members keep their addresses when the result is handed to the
    // caller. The analysis is constructed on them before the structure is read, so it depends on
    // those addresses.
    auto a = std::make_unique<Analysed>();
    a->settings = settings;
    a->analysis = std::make_unique<Analysis>(a->structure, a->settings, a->lists, a->warnings);
    readStructureFile(input.string(), a->structure);
    a->lists.reset();
    // Without protein atoms nothing is prepared or swept.
    if (a->structure.protein.count > 0) {
        a->analysis->prepare();
        sweep(*a->analysis);
    }
    return a;
}

// ---------------------------------------------------------------------------
// The checks.

float distance(Vec3 a, Vec3 b) {
    // Computed here without the library's atomDistance, so an error there cannot cancel out in the
    // checks on distances and bond lengths.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The angle a-b-c in degrees.
double angleAt(Vec3 a, Vec3 b, Vec3 c) {
    const double ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z, vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
    const double cosine = (ux * vx + uy * vy + uz * vz) /
                          (std::sqrt(ux * ux + uy * uy + uz * uz) * std::sqrt(vx * vx + vy * vy + vz * vz));
    return std::acos(cosine) * 180.0 / 3.141592653589793;
}

// Builds the trace text that identifies a failing record. Records are numbered from 1 here, while
// k counts from 0.
std::string describe(const ResultList& l, int k, const Structure& s) {
    const HBondRecord& r = l[k];
    const AtomTable& d = s.table(l.donorTable());
    return std::string(l.label()) + " record " + std::to_string(k + 1) + ": " +
           std::string(r.name.view()) + " on " + std::string(d.atom[r.donor].view()) + " " +
           std::string(d.resName[r.donor].view()) + " " + std::to_string(d.res[r.donor]);
}

// The atom named `name` of atom i's residue, or -1.
int sameResidueAtom(const AtomTable& t, int i, std::string_view name) {
    // Looks only at a window from 40 atoms before i to 39 after it, cut off at the ends of the
    // table: for i = 10 in a large table, atoms 0 to 49. The first match in table order wins, and
    // a residue spread wider than the window may yield -1.
    for (int k = std::max(0, i - 40); k < std::min(t.count, i + 40); ++k) {
        // An atom with a blank alternate location is common to all locations of its residue, so it
        // matches as well as one with the same letter as atom i.
        if (t.atom[k].view() == name && t.res[k] == t.res[i] && t.insertion[k] == t.insertion[i] &&
            t.chainIndex[k] == t.chainIndex[i] && t.model[k] == t.model[i] &&
            (t.altLoc[k] == ' ' || t.altLoc[k] == t.altLoc[i]))
            return k;
    }
    return -1;
}

// The PDB names a base's amino hydrogens by the ring nitrogen they face:
// H61 and H21 cis to N1, H41 cis to N3 (the Watson-Crick side), the other
// one trans.
struct AminoNaming {
    // The first three names use the three-character form of the atom tables; cisName has four
    // characters, like the name of a hydrogen record.
    std::string_view donor, bonded, ringNitrogen, cisName;
};
constexpr AminoNaming kAminoNaming[] = {
    {"N6 ", "C6 ", "N1 ", " H61"}, {"N2 ", "C2 ", "N1 ", " H21"}, {"N4 ", "C4 ", "N3 ", " H41"}};

// Measures the torsion ring nitrogen, bonded carbon, donor, hydrogen and compares its side with
// the name. A donor that is not in kAminoNaming, such as a sugar oxygen, passes unchecked.
void expectPdbAminoName(const AtomTable& n, int donor, Vec3 hydrogen, std::string_view name) {
    for (const AminoNaming& a : kAminoNaming) {
        if (n.atom[donor].view() != a.donor) continue;
        const int bonded = sameResidueAtom(n, donor, a.bonded), ring = sameResidueAtom(n, donor, a.ringNitrogen);
        ASSERT_GE(bonded, 0);
        ASSERT_GE(ring, 0);
        Warnings w;
        const float t = torsionAngle(n.pos[ring], n.pos[bonded], n.pos[donor], hydrogen, w);
        // Tests both directions at once: within 90 degrees the hydrogen must have the cis name,
        // and beyond that it must not. " H62" at 5 degrees fails, and so does " H61" at 175.
        EXPECT_EQ(std::fabs(t) < 90.0f, name == a.cisName) << name << " at " << t << " degrees from "
                                                            << a.ringNitrogen;
    }
}

// One state per histidine: no ring nitrogen both donates and accepts, and
// no ring has both nitrogens accepting (which would leave it no hydrogen).
void checkHistidineStates(const Analysed& a) {
    // Gathers what each ring nitrogen does over all lists first, then judges, because the donating
    // and accepting records of one nitrogen can be in different lists.
    const AtomTable& p = a.structure.protein;
    std::map<int, unsigned> roles;  // ring nitrogen: 1 donates, 2 accepts
    for (const ResultList* l : a.lists.all()) {
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            auto ring = [&p](int i) {
                return p.resName[i] == Name3("HIS") && (p.atom[i] == Name3("ND1") || p.atom[i] == Name3("NE2"));
            };
            // The table must be checked along with the index, since the same number in the
            // nucleic-acid table means another atom.
            if (l->donorTable() == Table::kProtein && ring(r.donor)) roles[r.donor] |= 1u;
            if (r.acceptorTable == Table::kProtein && ring(r.acceptor)) roles[r.acceptor] |= 2u;
        }
    }
    std::map<std::tuple<int, int, int, char, char>, int> accepting;  // per residue and location
    for (const auto& [i, role] : roles) {
        EXPECT_NE(role, 3u) << "HIS " << p.res[i] << " " << p.atom[i].view() << " donates and accepts";
        // A nitrogen that only accepts adds one to its ring. ND1 donating and NE2 accepting gives
        // a count of 1, which passes; both accepting gives 2, which fails. The alternate location
        // is part of the key, so two locations of one residue are counted apart.
        if (role == 2u) ++accepting[{p.model[i], p.chainIndex[i], p.res[i], p.insertion[i], p.altLoc[i]}];
    }
    for (const auto& [residue, n] : accepting) EXPECT_LT(n, 2) << "HIS " << std::get<2>(residue) << " accepts at both";
}

void checkRecords(const Analysed& a) {
    const Structure& s = a.structure;
    const Settings& set = a.settings;
    const Rules rules = set.rules();
    if (rules.oneHistidineState) checkHistidineStates(a);
    const bool proteinAcceptors = set.proteinProtein && s.chainCount > 1;
    // The measured planar torsion of each donor's hydrogen, from its planar records.
    std::map<std::pair<int, std::string>, float> measured;

    for (const ResultList* l : a.lists.all()) {
        const bool planarList = l == &a.lists.planarProtein || l == &a.lists.planarNucleic;
        const AtomTable& donors = s.table(l->donorTable());
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            SCOPED_TRACE(describe(*l, k, s));
            EXPECT_GE(r.hdist, 1.6f);
            EXPECT_LE(r.hdist, set.maxHydrogenAcceptor);
            EXPECT_GT(r.angle, set.minAngle);
            EXPECT_LE(r.dist, set.maxDonorAcceptor);

            ASSERT_GE(r.donor, 0);
            ASSERT_LT(r.donor, donors.count);
            if (l->donorTable() == Table::kNucleic) {
                EXPECT_EQ(r.acceptorTable, Table::kProtein);
                if (l == &a.lists.rotatableNucleic || !rules.basesDonateToAnyAtom) {
                    EXPECT_TRUE(isProteinAcceptor(s.protein.atom[r.acceptor], s.protein.resName[r.acceptor]));
                }
            } else if (r.acceptorTable == Table::kNucleic) {
                if (!rules.glycosidicNitrogensAccept) {
                    EXPECT_FALSE(isGlycosidicNitrogen(s.nucleic.atom[r.acceptor], s.nucleic.resName[r.acceptor]));
                }
            } else {
                EXPECT_TRUE(proteinAcceptors);
                EXPECT_NE(s.protein.chain[r.acceptor], s.protein.chain[r.donor]);
            }
            const AtomTable& acceptors = s.table(r.acceptorTable);
            ASSERT_GE(r.acceptor, 0);
            ASSERT_LT(r.acceptor, acceptors.count);
            EXPECT_NEAR(distance(donors.pos[r.donor], acceptors.pos[r.acceptor]), r.dist, 1e-5f);

            const GroupRow* g = groupOf(donors.resName[r.donor].view(), donors.atom[r.donor].view(), r.name.view(), rules);
            ASSERT_NE(g, nullptr) << "no such hydrogen on this donor";
            EXPECT_EQ(l == &a.lists.rotatable || l == &a.lists.rotatableNucleic, g->planar == Planar::kNone)
                << "rotatable groups have lists of their own";

            const std::pair<int, std::string> key{r.donor, std::string(r.name.view())};
            if (planarList) {
                if (g->planar == Planar::kFixed) {
                    EXPECT_EQ(r.torsion, g->planarTorsion);
                } else {
                    EXPECT_GE(r.torsion, 0.0f);
                    EXPECT_LE(r.torsion, 360.0f);
                    auto [it, fresh] = measured.emplace(key, r.torsion);
                    if (!fresh) {
                        EXPECT_EQ(it->second, r.torsion) << "one planar torsion per hydrogen";
                    }
                }
                continue;
            }
            EXPECT_NEAR(distance(r.hydrogen, donors.pos[r.donor]), g->bond, 1e-4f);
            if (g->bonded) {
                const int bonded = sameResidueAtom(donors, r.donor, g->bonded);
                ASSERT_GE(bonded, 0);
                EXPECT_NEAR(angleAt(donors.pos[bonded], donors.pos[r.donor], r.hydrogen), g->angle, 1e-2f);
            }
            if (l->donorTable() == Table::kNucleic && rules.pdbHydrogenNames)
                expectPdbAminoName(donors, r.donor, r.hydrogen, r.name.view());
            if (g->planar == Planar::kMeasured) {
                // Planar records of a donor precede its best-position records.
                auto it = measured.find(key);
                const float base = it != measured.end() ? it->second : 180.0f;
                const float reach = it != measured.end() ? 30.0f : 210.0f;
                EXPECT_LE(std::fabs(r.torsion - base), reach + 1e-3f);
                if (it != measured.end()) {
                    EXPECT_TRUE(onGrid(r.torsion, base)) << r.torsion;
                }
            } else {
                EXPECT_GE(r.torsion, g->lo);
                EXPECT_LE(r.torsion, g->hi);
                EXPECT_TRUE(onGrid(r.torsion, g->lo)) << r.torsion;
            }
        }
    }
}

// Every atom once, in table order, protein first; each hydrogen record in
// front of its donor at the group's bond length.
void checkCoordinateFile(const std::string& text, const Analysed& a) {
    const Structure& s = a.structure;
    const std::vector<std::string> lines = linesOf(text);
    int serial = 0, atomsSeen = 0;
    std::vector<const std::string*> pending;
    for (const std::string& l : lines) {
        SCOPED_TRACE(l);
        ASSERT_EQ(l.size(), 54u);
        EXPECT_EQ(std::stoi(l.substr(6, 5)), ++serial);
        if (l.compare(0, 6, "HETATM") == 0) {
            pending.push_back(&l);
            continue;
        }
        ASSERT_EQ(l.compare(0, 6, "ATOM  "), 0);
        ASSERT_LT(atomsSeen, s.protein.count + s.nucleic.count) << "more atoms than were read";
        const bool protein = atomsSeen < s.protein.count;
        const AtomTable& t = protein ? s.protein : s.nucleic;
        const int i = protein ? atomsSeen : atomsSeen - s.protein.count;
        ++atomsSeen;
        EXPECT_EQ(l.substr(13, 3), t.atom[i].view());
        EXPECT_EQ(l.substr(17, 3), t.resName[i].view());
        EXPECT_EQ(l[21], t.chain[i]);
        EXPECT_EQ(std::stoi(l.substr(22, 4)), t.res[i]);
        const Vec3 donor{std::stof(l.substr(30, 8)), std::stof(l.substr(38, 8)), std::stof(l.substr(46, 8))};
        EXPECT_NEAR(donor.x, t.pos[i].x, 5e-4f);
        for (const std::string* h : pending) {
            SCOPED_TRACE(*h);
            EXPECT_EQ(h->substr(17, 10), l.substr(17, 10)) << "residue of the hydrogen";
            const GroupRow* g =
                groupOf(t.resName[i].view(), t.atom[i].view(), h->substr(12, 4), a.settings.rules());
            ASSERT_NE(g, nullptr) << "hydrogen in front of the wrong atom";
            const Vec3 hp{std::stof(h->substr(30, 8)), std::stof(h->substr(38, 8)), std::stof(h->substr(46, 8))};
            // Both positions carry a rounding of up to half a unit of the
            // last printed digit in each coordinate.
            EXPECT_NEAR(distance(hp, donor), g->bond, 1.8e-3f);
        }
        pending.clear();
    }
    EXPECT_TRUE(pending.empty()) << "hydrogen records after the last atom";
    EXPECT_EQ(atomsSeen, s.protein.count + s.nucleic.count);
}

// The outputs agree with each other: each section of the report holds as
// many records as its count line says, the console prints the same counts,
// and the coordinate file holds one hydrogen per best-position record
// (nonplanar protein and nucleic-acid sections, rotatable sections).
void checkCounts(const Outputs& out) {
    // One entry per section in each vector, in order of appearance, so comparing whole vectors
    // also catches a section that is absent or out of place.
    std::vector<int> recordLines, reportCounts, consoleCounts;
    bool inSection = false;
    for (const std::string& l : linesOf(out.report)) {
        // A heading opens a new counter and the count line closes the section, so lines outside
        // the two are not counted.
        if (l.rfind(" Hydrogen bonds with", 0) == 0) {
            recordLines.push_back(0);
            inSection = true;
        } else if (l.rfind(" No of HB", 0) == 0) {
            // The count is whatever follows the last blank of the line.
            reportCounts.push_back(std::stoi(l.substr(l.find_last_of(' ') + 1)));
            inSection = false;
        } else if (inSection && l.size() == 77) {
            ++recordLines.back();
        }
    }
    for (const std::string& l : linesOf(out.console))
        if (l.rfind(" No of HB", 0) == 0) consoleCounts.push_back(std::stoi(l.substr(l.find_last_of(' ') + 1)));

    // Five sections, six with the rotatable nucleic-acid groups of --all-donors.
    ASSERT_TRUE(reportCounts.size() == 5u || reportCounts.size() == 6u) << reportCounts.size();
    EXPECT_EQ(recordLines, reportCounts);
    EXPECT_EQ(consoleCounts, reportCounts);
    int hydrogens = 0;
    for (const std::string& l : linesOf(out.coordinates)) hydrogens += l.rfind("HETATM", 0) == 0;
    // Every section after the two planar ones holds best positions.
    int bestPositions = 0;
    // With counts 5, 4, 3, 2 and 1 the file must hold 3 + 2 + 1 = 6 hydrogens; a sixth section
    // would be added as well.
    for (std::size_t n = 2; n < reportCounts.size(); ++n) bestPositions += reportCounts[n];
    EXPECT_EQ(hydrogens, bestPositions);
}

// Reports that differ at most in the date line (line 3).
void expectSameButDate(const std::string& first, const std::string& second) {
    std::vector<std::string> a = linesOf(first), b = linesOf(second);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 3u);
    // Blanking the line in both copies leaves the rest to be compared exactly.
    a[2] = b[2] = "";
    EXPECT_EQ(a, b);
}

// One set of command-line flags under which the whole parameterised test runs.
struct Variant {
    const char* name;
    std::vector<std::string> flags;
};

// GoogleTest finds this by argument lookup and prints the name instead of the bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Only the TEST_P below uses this fixture; the plain TESTs merely share its name as their suite
// name.
class Acceptance : public testing::TestWithParam<Variant> {};

TEST_P(Acceptance, RealComplexesKeepEveryInvariant) {
    const std::vector<fs::path> files = complexes();
    // An empty directory would otherwise let the loop pass without checking a thing.
    ASSERT_FALSE(files.empty()) << "no complexes in " << VARNELIX_COMPLEXES;

    const test::TempDir temp;
    const fs::path& dir = temp.path();
    int records = 0;
    for (const fs::path& source : files) {
        SCOPED_TRACE(source.filename().string());
        // The program gets a link inside the temporary directory, so the outputs named after the
        // input are looked for there and not beside the source. Any entry of that name is removed
        // first, because creating a link over an existing one fails.
        const fs::path input = dir / source.filename();
        fs::remove(input);
        fs::create_symlink(source, input);

        std::vector<std::string> args{"varnelix"};
        args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
        args.push_back(input.string());
        std::vector<const char*> argv;
        for (const std::string& s : args) argv.push_back(s.c_str());
        // The flags go through the program's own parser, so the library analysis runs under the
        // same settings as the program run it is compared with.
        const CommandLine cmd = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(cmd.action, CommandLine::Action::kRun);

        const auto analysed = analyse(cmd.settings, input);
        checkRecords(*analysed);
        for (const ResultList* l : analysed->lists.all()) records += l->count();

        const Outputs first = runProgram(GetParam().flags, input, dir);
        ASSERT_EQ(first.status, 0);
        // Ties the two routes together: the file comes from the program, the atoms it must
        // reproduce from the library analysis.
        checkCoordinateFile(first.coordinates, *analysed);
        checkCounts(first);

        // Runs again on the same paths, so the files of the first run may be replaced; their text
        // is already held in first.
        const Outputs second = runProgram(GetParam().flags, input, dir);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.console, first.console);
        EXPECT_EQ(second.coordinates, first.coordinates);
        expectSameButDate(first.report, second.report);
    }
    // A suite that finds no bond at all proves nothing.
    EXPECT_GT(records, 0);
}

// -PP only adds acceptors: every record of the nucleic-acid donors stays,
// in its order.
TEST(Acceptance, ProteinProteinKeepsEveryNucleicAcidDonorRecord) {
    int records = 0;
    for (const fs::path& input : complexes()) {
        SCOPED_TRACE(input.filename().string());
        Settings pp;
        pp.proteinProtein = true;
        // The two analyses differ in proteinProtein alone, so a difference in the records must
        // come from that option.
        const auto plain = analyse(Settings{}, input), withPp = analyse(pp, input);
        // Pointers to members select the same list in both results.
        for (auto list : {&ResultLists::planarNucleic, &ResultLists::nonplanarNucleic}) {
            const ResultList& a = plain->lists.*list;
            const ResultList& b = withPp->lists.*list;
            // Has to stop on unequal counts, since the loop below indexes both lists by the count
            // of one.
            ASSERT_EQ(a.count(), b.count());
            records += a.count();
            for (int k = 0; k < a.count(); ++k) {
                // Compared exactly, with no tolerance: the added acceptors must not alter a
                // calculation for these donors.
                EXPECT_EQ(a[k].donor, b[k].donor);
                EXPECT_EQ(a[k].acceptor, b[k].acceptor);
                EXPECT_EQ(a[k].name, b[k].name);
                EXPECT_EQ(a[k].hdist, b[k].hdist);
                EXPECT_EQ(a[k].angle, b[k].angle);
                EXPECT_EQ(a[k].torsion, b[k].torsion);
            }
        }
    }
    EXPECT_GT(records, 0);
}

// The naming rule the records are checked by is the PDB's: the deposited
// adenine amino hydrogens of 1AZP follow it. (Its guanine and cytosine
// hydrogens keep an older convention, H21 cis to N3 and H41 cis to C5,
// which the PDB's residue definitions no longer use.)
TEST(Acceptance, DepositedAminoHydrogensFollowTheNamingRule) {
    const fs::path file = fs::path(VARNELIX_COMPLEXES) / "1AZP.pdb";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    // Heavy atoms and hydrogens of each residue, by name.
    std::map<std::string, std::map<std::string, Vec3>> residues;
    for (std::string l; std::getline(in, l);) {
        // Shorter lines would lack part of the coordinates read below.
        if (l.rfind("ATOM", 0) != 0 || l.size() < 54) continue;
        const Vec3 at{std::stof(l.substr(30, 8)), std::stof(l.substr(38, 8)), std::stof(l.substr(46, 8))};
        // The outer key is residue name, chain and number; the inner key is the four-column atom
        // name. If a name occurs twice in a residue, the later line replaces the earlier.
        residues[l.substr(17, 10)][l.substr(12, 4)] = at;
    }
    int checked = 0;
    for (const auto& [residue, atoms] : residues) {
        for (const AminoNaming& a : kAminoNaming) {
            if (a.donor != "N6 ") continue;
            // Swaps the last character: " H61" gives " H62".
            const std::string cis(a.cisName), trans = cis.substr(0, 3) + '2';  // H61 and H62
            auto has = [&atoms](std::string_view n) { return atoms.count(std::string(n)) > 0; };
            // The naming table has three-character atom names, while the names read here have four
            // columns, so a blank goes in front: "N6 " becomes " N6 ".
            const std::string donor = " " + std::string(a.donor), bonded = " " + std::string(a.bonded),
                              ring = " " + std::string(a.ringNitrogen);
            // Residues without all five atoms are skipped, which is how the other bases and the
            // protein drop out.
            if (!has(donor) || !has(cis) || !has(trans) || !has(bonded) || !has(ring)) continue;
            SCOPED_TRACE(residue);
            Warnings w;
            for (const std::string& h : {cis, trans}) {
                const float t = torsionAngle(atoms.at(ring), atoms.at(bonded), atoms.at(donor), atoms.at(h), w);
                EXPECT_EQ(std::fabs(t) < 90.0f, h == cis) << h << " at " << t;
                ++checked;
            }
        }
    }
    // Guards against a loop that skips every residue and so passes without a comparison.
    EXPECT_EQ(checked, 4);  // two adenines, two hydrogens each
}

INSTANTIATE_TEST_SUITE_P(Settings, Acceptance,
                         testing::Values(Variant{"Default", {}}, Variant{"ProteinProtein", {"-PP", "1"}},
                                         Variant{"HB3_5", {"-HB", "3.5"}}, Variant{"HA120", {"-HA", "120"}},
                                         Variant{"NH4_0", {"-NH", "4.0"}}, Variant{"AllDonors", {"--all-donors"}},
                                         Variant{"AllDonorsProteinProtein", {"--all-donors", "-PP", "1"}},
                                         Variant{"Compat10", {"--compat", "1.0"}},
                                         Variant{"Compat10ProteinProtein", {"--compat", "1.0", "-PP", "1"}},
                                         Variant{"Compat11", {"--compat", "1.1"}},
                                         Variant{"Compat12AllDonors", {"--compat", "1.2", "--all-donors"}}),
                         [](const testing::TestParamInfo<Variant>& i) { return i.param.name; });

}  // namespace
}  // namespace varnelix
