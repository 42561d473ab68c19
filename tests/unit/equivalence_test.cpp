// The fast paths against their references: the grid search against the
// literal scan of the whole table, the indexed coordinate file against the
// one that scans the lists for every atom, and the quick number formatting
// and reading against the C library. Whatever the fast path does, every
// candidate table and every output must come out the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capacity_input.hpp"
#include "output/output.hpp"
#include "analysis/analysis.hpp"
#include "donors/protein_groups.hpp"
#include "input/read_structure.hpp"
#include "library/pipeline.hpp"
#include "reference.hpp"
#include "text/numbers.hpp"
#include "text/writer.hpp"
#include "support.hpp"
#include "temp_dir.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define VARNELIX_SANITIZED 1
#else
#define VARNELIX_SANITIZED 0
#endif

namespace varnelix {
namespace {

using test::addAtom;
using test::complexes;
using test::linesOf;
using test::slurp;

namespace fs = std::filesystem;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

struct Variant {
    const char* label;
    bool proteinProtein;
    float maxDonorAcceptor;
    bool allDonors = false;
};

// A large cut-off makes more than ten candidates and coarse cells; zero
// leaves only atoms on the same spot.
constexpr Variant kVariants[] = {
    {"default", false, 3.5f},
    {"-PP", true, 3.5f},
    {"-NH 12", false, 12.0f},
    {"-PP -NH 12", true, 12.0f},
    {"-NH 0", false, 0.0f},
    {"--all-donors", false, 3.5f, true},
    {"--all-donors -PP -NH 12", true, 12.0f, true},
};

// One analysis per search mode over the same structure.
struct Side {
    Side(const Structure& s, const Settings& set, IndexFactory mode) : analysis(s, set, lists, warnings, mode) {
        analysis.prepare();
    }
    ResultLists lists;
    Warnings warnings;
    Analysis analysis;
};

std::string describe(const HBondRecord& r) {
    std::ostringstream o;
    o << r.name.view() << " donor " << r.donor << " acceptor " << r.acceptor << " dist " << r.dist << " hdist "
      << r.hdist << " angle " << r.angle << " torsion " << r.torsion;
    return o.str();
}

void expectSameLists(const ResultLists& grid, const ResultLists& literal, const std::string& where) {
    const auto g = grid.all();
    const auto l = literal.all();
    for (std::size_t n = 0; n < g.size(); ++n) {
        const ResultList& a = *g[n];
        const ResultList& b = *l[n];
        ASSERT_EQ(a.count(), b.count()) << where << ", " << a.label() << " list";
        for (int k = 0; k < a.count(); ++k) {
            const HBondRecord& x = a[k];
            const HBondRecord& y = b[k];
            const bool same = sameBits(x.dist, y.dist) && sameBits(x.hdist, y.hdist) && sameBits(x.angle, y.angle) &&
                              sameBits(x.torsion, y.torsion) && sameBits(x.hydrogen, y.hydrogen) &&
                              x.name == y.name && x.donor == y.donor && x.acceptor == y.acceptor &&
                              x.acceptorTable == y.acceptorTable;
            ASSERT_TRUE(same) << where << ", " << a.label() << " record " << k << ":\n  grid    " << describe(x)
                              << "\n  literal " << describe(y);
        }
    }
}

// The candidates of protein atom i under both searches, held equal: their
// number, or -1 when they differ.
int sameCandidates(Side& grid, Side& literal, int i, const std::string& where) {
    const int ng = grid.analysis.findPartners(i);
    const int nl = literal.analysis.findPartners(i);
    EXPECT_EQ(ng, nl) << where << ", protein atom " << i;
    if (ng != nl) return -1;
    const Candidates& a = grid.analysis.candidates;
    const Candidates& b = literal.analysis.candidates;
    for (int k = 0; k < ng; ++k) {
        if (a.atom[k] == b.atom[k] && a.table[k] == b.table[k] && sameBits(a.distance[k], b.distance[k])) continue;
        ADD_FAILURE() << where << ", protein atom " << i << ", candidate " << k << ": grid " << a.atom[k] << " at "
                      << a.distance[k] << ", literal " << b.atom[k] << " at " << b.distance[k];
        return -1;
    }
    return ng;
}

// The coordinate file of the grid's lists and the literal writer's of the
// literal search's, held equal.
void expectSameCoordinateFiles(const Structure& s, const Side& grid, const Side& literal, const std::string& where) {
    const test::TempDir dir;
    Writer out = Writer::create((dir / "grid_HB.pdb").string());
    writeCoordinateFile(out, s, grid.lists, coordinateSerials(s, grid.lists));
    out.close();
    Writer ref = Writer::create((dir / "literal_HB.pdb").string());
    writeCoordinatesLiteral(ref, s, literal.lists, {});
    ref.close();
    EXPECT_TRUE(slurp(dir / "grid_HB.pdb") == slurp(dir / "literal_HB.pdb")) << where << ": the coordinate files differ";
}

// Candidate tables of every protein atom, the records the nucleic-acid
// donor modelling appends on the way, the sweep's lists and the coordinate
// file, under both searches.
void expectEquivalent(const Structure& s, const Variant& v, const std::string& name) {
    Settings set;
    set.proteinProtein = v.proteinProtein;
    set.maxDonorAcceptor = v.maxDonorAcceptor;
    set.allDonors = v.allDonors;
    const std::string where = name + " " + v.label;
    auto grid = std::make_unique<Side>(s, set, makeGridIndex);
    auto literal = std::make_unique<Side>(s, set, makeLiteralIndex);

    long candidates = 0;
    for (int i = 0; i < s.protein.count; ++i) {
        const int n = sameCandidates(*grid, *literal, i, where);
        if (n < 0) return;
        candidates += n;
    }
    expectSameLists(grid->lists, literal->lists, where + ", every atom as acceptor");
    if (::testing::Test::HasFatalFailure()) return;
    if (v.maxDonorAcceptor > 0.0f) {
        EXPECT_GT(candidates, 0) << where;
    }

    for (Side* side : {grid.get(), literal.get()}) {
        side->lists.reset();
        side->warnings = {};
        sweep(side->analysis);
    }
    expectSameLists(grid->lists, literal->lists, where + ", sweep");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(grid->warnings.cosTheta, literal->warnings.cosTheta) << where;
    expectSameCoordinateFiles(s, *grid, *literal, where);
}

std::unique_ptr<Structure> readText(const std::string& text, const std::string& name) {
    auto s = std::make_unique<Structure>();
    const OpenedInput in = openInputMemory(text.data(), text.size(), name);
    readStructure(in, *s);
    return s;
}

TEST(SearchEquivalence, RealComplexes) {
    const std::vector<fs::path> files = complexes();
    ASSERT_GE(files.size(), 8u) << "complexes expected in " << VARNELIX_COMPLEXES;
    for (const fs::path& f : files) {
        const std::unique_ptr<Structure> s = readText(slurp(f.string()), f.filename().string());
        ASSERT_GT(s->protein.count, 0) << f;
        ASSERT_GT(s->nucleic.count, 0) << f;
        for (const Variant& v : kVariants) {
            expectEquivalent(*s, v, f.filename().string());
            if (HasFatalFailure()) return;
        }
    }
}

// The examination turns a copy of the positions: the tables stay as read,
// but for the atoms of the candidates that --flips apply keeps turned.
void expectTablesAsRead(const Pipeline& p, const std::vector<Vec3>& read, const std::string& where) {
    const Structure& s = p.result.structure;
    const AtomTable& t = s.protein;
    ASSERT_EQ(read.size(), static_cast<std::size_t>(t.count)) << where;
    int moved = 0;
    for (int i = 0; i < t.count; ++i) {
        if (t.pos[i] == read[static_cast<std::size_t>(i)]) continue;
        ++moved;
        const std::string& chain = s.chains[static_cast<std::size_t>(t.chainIndex[i])].name;
        const bool candidate = std::any_of(p.flips.begin(), p.flips.end(), [&](const FlipRow& r) {
            return r.analysedTurned && r.number == t.res[i] && r.insertion == t.insertion[i] &&
                   (r.chain == chain || (r.chain.empty() && chain == " "));
        });
        EXPECT_TRUE(candidate) << where << ": atom " << i << " moved, not of a candidate analysed turned";
    }
    const bool applied = std::any_of(p.flips.begin(), p.flips.end(), [](const FlipRow& r) { return r.analysedTurned; });
    EXPECT_EQ(moved > 0, applied) << where;
}

// The flip examination sweeps the turned structure only around the examined
// residues; its rows, and the records and histidine states a run keeps,
// equal those of sweeping every atom turned. -PP brings histidines of other
// chains into the counts, a wide cut-off their partners from further away.
TEST(FlipSweepEquivalence, RealComplexes) {
    struct Case {
        const char* label;
        bool proteinProtein, apply, allDonors;
        float maxDonorAcceptor;
    };
    constexpr Case kCases[] = {
        {"default", false, false, false, 3.5f},
        {"-PP", true, false, false, 3.5f},
        {"--flips apply", false, true, false, 3.5f},
        {"-PP --flips apply --all-donors", true, true, true, 3.5f},
        {"-PP -NH 6", true, false, false, 6.0f},
    };
    long rows = 0, turned = 0;
    for (const fs::path& f : complexes()) {
        for (const Case& c : kCases) {
            const std::string where = f.filename().string() + " " + c.label;
            Settings set;
            set.proteinProtein = c.proteinProtein;
            set.applyFlips = c.apply;
            set.allDonors = c.allDonors;
            set.maxDonorAcceptor = c.maxDonorAcceptor;
            Engine whole;
            whole.wholeTurnedSweep = true;
            auto near = std::make_unique<Pipeline>(set);
            auto every = std::make_unique<Pipeline>(set, whole);
            std::vector<Vec3> read;
            for (Pipeline* p : {near.get(), every.get()}) {
                readStructureFile(f.string(), p->result.structure);
                const AtomTable& protein = p->result.structure.protein;
                read.assign(protein.pos.begin(), protein.pos.end());
                p->analyse();
            }
            for (const Pipeline* p : {near.get(), every.get()}) expectTablesAsRead(*p, read, where);
            expectSameLists(near->result.lists, every->result.lists, where);
            if (HasFatalFailure()) return;
            EXPECT_EQ(near->result.warnings.cosTheta, every->result.warnings.cosTheta) << where;
            ASSERT_EQ(near->flips.size(), every->flips.size()) << where;
            for (std::size_t k = 0; k < near->flips.size(); ++k) {
                const FlipRow& a = near->flips[k];
                const FlipRow& b = every->flips[k];
                EXPECT_TRUE(a.chain == b.chain && a.residue == b.residue && a.number == b.number &&
                            a.insertion == b.insertion && a.bondsDeposited == b.bondsDeposited &&
                            a.likeDeposited == b.likeDeposited && a.bondsTurned == b.bondsTurned &&
                            a.likeTurned == b.likeTurned && a.flip == b.flip && a.analysedTurned == b.analysedTurned)
                    << where << ", " << a.residue << " " << a.number << " " << a.chain << ": turned bonds "
                    << a.bondsTurned << " against " << b.bondsTurned << ", like contacts " << a.likeTurned
                    << " against " << b.likeTurned;
                turned += a.bondsTurned;
            }
            rows += static_cast<long>(near->flips.size());
            const auto& h = near->result.lists.histidines;
            const auto& g = every->result.lists.histidines;
            ASSERT_EQ(h.size(), g.size()) << where;
            for (std::size_t k = 0; k < h.size(); ++k)
                EXPECT_TRUE(h[k].res == g[k].res && h[k].state == g[k].state && h[k].tie == g[k].tie) << where;
        }
    }
    EXPECT_GT(rows, 50);   // residues examined across the complexes
    EXPECT_GT(turned, 0);  // and bonds counted turned
}

// Eleven copies of the largest complex fill the reader's line limit; the
// grid then has to coarsen its cells to stay within its cell budget.
TEST(SearchEquivalence, CapacityInput) {
    if (VARNELIX_SANITIZED) GTEST_SKIP() << "too slow under the sanitizers; run by the release build";
    const bench::CapacityInput cap =
        bench::makeCapacityInput(std::string(VARNELIX_COMPLEXES) + "/1Z9C.pdb");
    const std::unique_ptr<Structure> s = readText(cap.text, "capacity.pdb");
    ASSERT_EQ(s->protein.count + s->nucleic.count, bench::kCapacityLines);
    for (const Variant& v : {kVariants[0], kVariants[1], kVariants[2]}) {
        expectEquivalent(*s, v, "capacity input");
        if (HasFatalFailure()) return;
    }
}

// A whole assembly, far past the 100000 atoms the tables once held: sixteen
// copies of the largest complex (150000 atoms) as three models in one place,
// the protein moved a little in models 2 and 3, 450000 atoms in all. The
// literal scan measures every atom of a table on every call, so a few
// thousand protein atoms (donors, and acceptors handed to the nucleic-acid
// donors) are sampled evenly along the table and taken through the sweep's
// step under both searches: candidates, records and coordinate file bit for
// bit. Models in one place also hold the grid's model dimension to the
// scan's model test.
TEST(SlowSearchEquivalence, WholeAssemblyPastTheOldCapacity) {
    const int samples = VARNELIX_SANITIZED ? 300 : 3000;
    const bench::CapacityInput cap = bench::makeCapacityInput(std::string(VARNELIX_COMPLEXES) + "/1Z9C.pdb", 150000);
    const std::unique_ptr<Structure> one = readText(cap.text, "assembly.pdb");
    ASSERT_EQ(one->protein.count + one->nucleic.count, 150000);

    auto s = std::make_unique<Structure>();
    s->chains = one->chains;
    s->models = {1, 2, 3};
    s->chainCount = 3 * one->chainCount;
    const float shift[3] = {0.0f, 0.4f, -0.3f};
    for (int m = 0; m < 3; ++m) {
        for (Table which : {Table::kProtein, Table::kNucleic}) {
            const AtomTable& from = one->table(which);
            AtomTable& to = which == Table::kProtein ? s->protein : s->nucleic;
            const float dx = which == Table::kProtein ? shift[m] : 0.0f;
            for (int i = 0; i < from.count; ++i) {
                const Vec3 p = from.pos[i];
                to.append({p.x + dx, p.y, p.z}, from.res[i], from.atom[i], from.resName[i], from.chainIndex[i], m,
                          from.altLoc[i]);
                to.chain.back() = from.chain[i];
            }
        }
    }
    ASSERT_EQ(s->protein.count + s->nucleic.count, 450000);

    std::vector<int> roles;
    for (int i = 0; i < s->protein.count; ++i) {
        const ProteinRole role = proteinRoleOf(s->protein.resName[i], s->protein.atom[i]);
        if (role.group || role.handOff) roles.push_back(i);
    }
    std::vector<int> sampled;
    const std::size_t stride = std::max<std::size_t>(1, roles.size() / samples);
    for (std::size_t k = stride / 2; k < roles.size(); k += stride) sampled.push_back(roles[k]);

    for (const Variant& v : {kVariants[0], kVariants[1], kVariants[2]}) {
        Settings set;
        set.proteinProtein = v.proteinProtein;
        set.maxDonorAcceptor = v.maxDonorAcceptor;
        const std::string where = std::string("assembly ") + v.label;
        auto grid = std::make_unique<Side>(*s, set, makeGridIndex);
        auto literal = std::make_unique<Side>(*s, set, makeLiteralIndex);
        long candidates = 0;
        for (int i : sampled) {
            // The sweep's step for protein atom i, on both sides.
            const ProteinRole role = proteinRoleOf(s->protein.resName[i], s->protein.atom[i]);
            if (!role.group && set.proteinProtein) continue;
            const int n = sameCandidates(*grid, *literal, i, where);
            if (n < 0) return;
            candidates += n;
            if (role.group && n > 0) {
                modelProteinGroup(grid->analysis.modelling, *role.group, i, grid->analysis.candidates);
                modelProteinGroup(literal->analysis.modelling, *role.group, i, literal->analysis.candidates);
            }
        }
        EXPECT_GT(candidates, 0) << where;
        int records = 0;
        for (const ResultList* l : grid->lists.all()) records += l->count();
        EXPECT_GT(records, samples / 30) << where << ": " << records << " records";
        expectSameLists(grid->lists, literal->lists, where);
        if (HasFatalFailure()) return;
        expectSameCoordinateFiles(*s, *grid, *literal, where);
    }
}

// Atoms on a lattice of half the cut-off put many distances exactly at the
// cut-off and on cell boundaries; two far outliers stretch the extent so
// that the grid must coarsen, and coordinates at the limits of the field.
TEST(SearchEquivalence, BoundariesAndOutliers) {
    auto s = std::make_unique<Structure>();
    auto add = [](AtomTable& t, const char* atom, const char* res, char chain, Vec3 p) {
        addAtom(t, atom, res, chain, t.count / 8, p);
    };
    // C2', C1' and O2' of a residue: a hydroxyl with its reference atoms.
    const char* nucleicNames[] = {"OP1", "N6 ", "N7 ", "C2'", "C1'", "O2'", "P  ", "N1 "};
    const char* nucleicRes[] = {"DA ", "DA ", "DG ", "DG ", "DT ", "DT ", "DC ", "DG "};
    int n = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 6; ++z, ++n)
                add(s->nucleic, nucleicNames[n % 8], nucleicRes[n % 8], 'N',
                    {1.75f * x, 1.75f * y - 3.5f, 1.75f * z + 0.875f});
    add(s->nucleic, "O2 ", "DC ", 'N', {9999.999f, 9999.999f, 9999.999f});
    add(s->nucleic, "O2 ", "DC ", 'N', {-999.999f, -999.999f, -999.999f});
    const char* proteinNames[] = {"OG ", "N  ", "O  ", "ND1", "NE2", "SG ", "OD1", "NZ "};
    const char* proteinRes[] = {"SER", "GLY", "ALA", "HIS", "HIS", "CYS", "ASP", "LYS"};
    int p = 0;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 4; ++z, ++p)
                add(s->protein, proteinNames[p % 8], proteinRes[p % 8], p % 16 < 8 ? 'A' : 'B',
                    {1.75f * x + (p % 3 == 0 ? 0.0f : 0.5f), 1.75f * y, 1.75f * z});
    add(s->protein, "O  ", "GLY", 'C', {9999.999f, 9999.999f, 9994.0f});
    s->chainCount = 3;
    for (const Variant& v : kVariants) {
        expectEquivalent(*s, v, "lattice");
        if (HasFatalFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// Number formatting and reading: the whole-number paths against printf and
// strtof, which round the exact values.

std::string printfField(int w, int d, float v) {
    char buf[80];
    int n = std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(v));
    std::string t(buf, static_cast<std::size_t>(n));
    if (n > w && n - 1 <= w) {
        const std::size_t z = t[0] == '-' ? 1 : 0;
        if (t[z] == '0' && t[z + 1] == '.') t.erase(z, 1);
    }
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

TEST(NumberPaths, FixedFieldsRoundLikePrintf) {
    std::vector<float> values = {0.0f, -0.0f, 0.0005f, -0.0005f, 0.0015f, 0.0025f, 2.5f, 3.5f, -2.5f, 0.4999f,
                                 9999.999f, 9999.9995f, -999.999f, -999.9995f, 99999.99f, 1e-30f, -1e-45f,
                                 16777215.0f, 16777216.0f, 3.4e38f, 123.4565f, 0.125f, 0.375f, -0.0625f};
    // Ties of the decimal rounding: k/2000 with a short binary fraction.
    for (int k = -4001; k <= 4001; k += 2) values.push_back(static_cast<float>(k) / 16.0f);
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::uint32_t> bits(0, 0xffffffffu);
    for (int k = 0; k < 200000; ++k) {
        const std::uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_real_distribution<float> coord(-1200.0f, 10000.0f);
    for (int k = 0; k < 200000; ++k) values.push_back(coord(rng));
    const struct { int w, d; } fields[] = {{8, 3}, {10, 3}, {5, 1}, {5, 2}, {7, 2}, {4, 0}, {20, 9}, {30, 12}};
    Line line;
    for (float v : values) {
        for (const auto& f : fields) {
            line.clear().f(f.w, f.d, v);
            ASSERT_EQ(std::string(line.view()), printfField(f.w, f.d, v)) << "F" << f.w << "." << f.d << " of "
                                                                          << std::hexfloat << v;
        }
    }
    for (int v : {0, 7, -7, 99999, 100000, -9999, -10000, 2147483647, -2147483647 - 1}) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%5d", v);
        std::string want = buf;
        if (want.size() > 5) want = "*****";
        EXPECT_EQ(std::string(line.clear().i(5, v).view()), want) << v;
    }
}

TEST(NumberPaths, DecimalFieldsReadLikeStrtof) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<long long> mantissa(-99999999, 99999999);
    std::uniform_int_distribution<int> decimals(0, 7);
    for (int k = 0; k < 300000; ++k) {
        const long long m = mantissa(rng);
        const int d = decimals(rng);
        long long p = 1;
        for (int j = 0; j < d; ++j) p *= 10;
        const long long a = m < 0 ? -m : m;
        char text[64];
        std::snprintf(text, sizeof text, "%s%lld.%0*lld", m < 0 ? "-" : "", a / p, d & 7, a % p);
        if (d == 0) std::snprintf(text, sizeof text, "%s%lld.", m < 0 ? "-" : "", a);
        float got = 1.0f;
        ASSERT_TRUE(readRealField(text, 3, got)) << text;
        const float want = std::strtof(text, nullptr);
        ASSERT_TRUE(sameBits(got, want)) << text << ": " << std::hexfloat << got << " vs " << want;
    }
    // Fields with blanks, signs, no point (implied decimals) and more digits
    // than a float holds.
    const struct { const char* field; const char* as; } cases[] = {
        {"  -0.000", "-0.0"},     {"   .5   ", "0.5"},         {"+12.5   ", "12.5"},
        {"   12345", "12.345"},   {"       5", "0.005"},       {"-  1.2 5", "-1.25"},
        {"16777216.1", "16777216.1"}, {"16777217", "16777.217"}, {"0.1234567890123", "0.1234567890123"},
        {"123456789.", "123456789."},
    };
    for (const auto& c : cases) {
        float got = 1.0f;
        ASSERT_TRUE(readRealField(c.field, 3, got)) << c.field;
        EXPECT_TRUE(sameBits(got, std::strtof(c.as, nullptr))) << "'" << c.field << "' read as " << got;
    }
}

}  // namespace
}  // namespace varnelix

namespace varnelix {
namespace {

// The coordinate file from lists in any order: donors out of order, repeated,
// shared by both lists of a table, and past the end of neither table; and the
// serial numbers that point into it.
TEST(CoordinateOrder, ListsInAnyOrderWriteAsTheListScan) {
    auto s = std::make_unique<Structure>();
    for (AtomTable* t : {&s->protein, &s->nucleic}) {
        for (int i = 0; i < 40; ++i) {
            addAtom(*t, "N  ", t == &s->protein ? "LYS" : " DG", 'A', i / 4 + 1,
                    {static_cast<float>(i), 0.5f * static_cast<float>(i), -1.25f});
        }
    }
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> donor(0, 39), coin(0, 3);
    for (int round = 0; round < 40; ++round) {
        auto lists = std::make_unique<ResultLists>();
        lists->nucleicHydroxyls = true;
        const bool sorted = round % 2 == 0;
        float listNo = 0.0f;  // in the hydrogen's y, so that every hydrogen line is its own
        for (ResultList* l : {&lists->nonplanarProtein, &lists->rotatable, &lists->nonplanarNucleic,
                              &lists->rotatableNucleic}) {
            listNo += 1.0f;
            std::vector<int> donors(static_cast<std::size_t>(coin(rng) == 0 ? 0 : 30 + round));
            for (int& d : donors) d = donor(rng);
            if (sorted) std::sort(donors.begin(), donors.end());
            for (std::size_t k = 0; k < donors.size(); ++k) {
                HBondRecord r;
                r.donor = donors[k];
                r.hydrogen = {static_cast<float>(k), listNo, static_cast<float>(round)};
                r.name = Name4(k % 2 ? " HZ1" : " HZ2");
                l->append(r);
            }
        }
        const test::TempDir temp;
        const fs::path& dir = temp.path();
        const std::string indexed = (dir / "a_HB.pdb").string(), scanned = (dir / "b_HB.pdb").string();
        {
            Writer out = Writer::create(indexed);
            writeCoordinateFile(out, *s, *lists, coordinateSerials(*s, *lists));
            out.close();
            Writer ref = Writer::create(scanned);
            writeCoordinatesLiteral(ref, *s, *lists, {});
            ref.close();
        }
        const std::string a = slurp(indexed), b = slurp(scanned);
        ASSERT_TRUE(a == b) << "round " << round << (sorted ? ", lists in donor order" : ", lists in any order");
        ASSERT_FALSE(a.empty());

        // The serials that the tables and scripts point with name these lines.
        const std::vector<std::string> lines = linesOf(a);
        const CoordinateSerials serials = coordinateSerials(*s, *lists);
        auto line = [&](int serial) { return lines.at(static_cast<std::size_t>(serial - 1)); };
        for (Table t : {Table::kProtein, Table::kNucleic}) {
            const AtomTable& atoms = s->table(t);
            for (int i = 0; i < atoms.count; ++i) {
                Line expected;
                expected.f(8, 3, atoms.pos[i].x).f(8, 3, atoms.pos[i].y).f(8, 3, atoms.pos[i].z);
                ASSERT_EQ(line(serials.atom(t, i)).substr(0, 6), "ATOM  ");
                ASSERT_EQ(line(serials.atom(t, i)).substr(30), expected.view()) << "atom " << i;
            }
        }
        const auto all = lists->all();
        ASSERT_EQ(all.size(), 6u);
        for (std::size_t n = 0; n < all.size(); ++n) {
            const ResultList& l = *all[n];
            ASSERT_EQ(serials.hydrogen[n].size(), static_cast<std::size_t>(l.count()));
            for (int k = 0; k < l.count(); ++k) {
                const int serial = serials.hydrogen[n][static_cast<std::size_t>(k)];
                if (n < 2) {
                    EXPECT_EQ(serial, 0);
                    continue;
                }
                Line expected;
                expected.f(8, 3, l[k].hydrogen.x).f(8, 3, l[k].hydrogen.y).f(8, 3, l[k].hydrogen.z);
                ASSERT_EQ(line(serial).substr(0, 6), "HETATM") << l.label() << " record " << k;
                ASSERT_EQ(line(serial).substr(30), expected.view()) << l.label() << " record " << k;
                ASSERT_EQ(line(serial).substr(17, 10), line(serials.atom(l.donorTable(), l[k].donor)).substr(17, 10))
                    << "the hydrogen's residue is its donor's";
            }
        }
    }
}

}  // namespace
}  // namespace varnelix
