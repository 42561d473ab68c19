#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "geometry/kernel.hpp"
#include "geometry/scan.hpp"

namespace varnelix {
namespace {

// Double-precision reference measures, independent of the kernel.
double dlen(Vec3 a, Vec3 b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
double dangle(Vec3 a, Vec3 b, Vec3 c) {  // at b
    const double ux = double(a.x) - b.x, uy = double(a.y) - b.y, uz = double(a.z) - b.z;
    const double vx = double(c.x) - b.x, vy = double(c.y) - b.y, vz = double(c.z) - b.z;
    const double cs = (ux * vx + uy * vy + uz * vz) /
                      (std::sqrt(ux * ux + uy * uy + uz * uz) * std::sqrt(vx * vx + vy * vy + vz * vz));
    return std::acos(cs) * 180.0 / M_PI;
}

void expectNear(Vec3 got, Vec3 want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The atom at `dist` from x3 with angle x2-x3-x4 and torsion x1-x2-x3-x4,
// built in double precision from an orthonormal frame (the bond axis, the
// normal of x1-x2-x3 and their cross product) with the program's degree
// factor, so that only rounding separates it from the placement under test.
Vec3 placeInDouble(Vec3 x1, Vec3 x2, Vec3 x3, float angle, float torsion, float dist) {
    auto sub = [](Vec3 p, Vec3 q) { return std::array<double, 3>{double(p.x) - q.x, double(p.y) - q.y, double(p.z) - q.z}; };
    auto unit = [](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](std::array<double, 3> p, std::array<double, 3> q) {
        return std::array<double, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    const double degree = double(kDegree);
    const auto axis = unit(sub(x3, x2));
    const auto normal = unit(cross(sub(x2, x1), axis));
    const auto third = cross(normal, axis);
    const double bend = M_PI - (180.0 - angle) * degree, turn = torsion * degree;
    const double along = -dist * std::cos(bend), out = dist * std::sin(bend);
    const double c = out * std::cos(turn), s = out * std::sin(turn);
    return {static_cast<float>(x3.x + along * axis[0] + c * third[0] + s * normal[0]),
            static_cast<float>(x3.y + along * axis[1] + c * third[1] + s * normal[1]),
            static_cast<float>(x3.z + along * axis[2] + c * third[2] + s * normal[2])};
}

TEST(Placement, FrameAndTorsionPutTheAtomAtItsInternalCoordinates) {
    // Every scanned position of random frames, as the scans step through
    // them, within a few units of the last place of coordinates up to 500.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
    std::uniform_real_distribution<float> near(-2.0f, 2.0f);
    std::uniform_real_distribution<float> angle(90.0f, 130.0f);
    for (int k = 0; k < 2000; ++k) {
        const Vec3 x1{coord(rng), coord(rng), coord(rng)};
        const Vec3 x2{x1.x + near(rng), x1.y + near(rng), x1.z + near(rng)};
        const Vec3 x3{x2.x + near(rng), x2.y + near(rng), x2.z + near(rng)};
        const float a = angle(rng);
        const float dist = 0.96f + 0.1f * static_cast<float>(k % 3);
        const PlacementFrame frame = placementFrame(x1, x2, x3, a, dist);
        float torsion = -180.0f + static_cast<float>(k % 5);
        for (int step = 0; step < 181; ++step) {
            const Vec3 want = placeInDouble(x1, x2, x3, a, torsion, dist);
            const Vec3 got = place(frame, torsion), once = placeAtom(x1, x2, x3, a, torsion, dist);
            for (const Vec3& v : {got, once}) {
                ASSERT_NEAR(v.x, want.x, 3e-4f) << "case " << k << ", torsion " << torsion;
                ASSERT_NEAR(v.y, want.y, 3e-4f) << "case " << k << ", torsion " << torsion;
                ASSERT_NEAR(v.z, want.z, 3e-4f) << "case " << k << ", torsion " << torsion;
            }
            torsion = torsion + 2.0f;
        }
    }
}

TEST(Placement, FollowsTheIupacSignOnTheWorkedAxes) {
    const Vec3 x1{1, 0, 0}, x2{0, 0, 0}, x3{0, 0, 1};
    expectNear(placeAtom(x1, x2, x3, 90.0f, 0.0f, 1.0f), {1, 0, 1}, 1e-5f, "cis");
    expectNear(placeAtom(x1, x2, x3, 90.0f, 90.0f, 1.0f), {0, 1, 1}, 1e-5f, "+90");
    expectNear(placeAtom(x1, x2, x3, 90.0f, -90.0f, 1.0f), {0, -1, 1}, 1e-5f, "-90");
    expectNear(placeAtom(x1, x2, x3, 90.0f, 180.0f, 1.0f), {-1, 0, 1}, 1e-5f, "trans");
}

TEST(Placement, AgreesWithMeasurementOverTheTorsionRange) {
    // A skewed, non-axis frame so that no component vanishes by symmetry.
    const Vec3 x1{3.117f, -1.284f, 7.902f}, x2{4.205f, -0.362f, 7.311f}, x3{5.413f, -0.875f, 6.602f};
    Warnings w;
    for (int t = -178; t <= 178; ++t) {
        const float tor = float(t);
        const Vec3 x4 = placeAtom(x1, x2, x3, 117.0f, tor, 0.997f);
        EXPECT_NEAR(torsionAngle(x1, x2, x3, x4, w), tor, 0.001f) << "torsion " << t;
        EXPECT_NEAR(dlen(x3, x4), 0.997, 1e-4) << "bond at " << t;
        EXPECT_NEAR(dangle(x2, x3, x4), 117.0, 1e-3) << "angle at " << t;
    }
    EXPECT_EQ(w.cosTheta, 0);
}

TEST(Placement, CollinearReferencesPutTheAtomOnTheLineForAnyTorsion) {
    // The reference plane has no normal: only the bond angle remains.
    const Vec3 x1{0, 0, -1}, x2{0, 0, 0}, x3{0, 0, 1};
    for (float tor : {-90.0f, 0.0f, 33.0f, 180.0f}) {
        const Vec3 x4 = placeAtom(x1, x2, x3, 120.0f, tor, 1.0f);
        ASSERT_TRUE(std::isfinite(x4.x) && std::isfinite(x4.y) && std::isfinite(x4.z));
        expectNear(x4, {0, 0, 1.5f}, 1e-5f, "collinear");
    }
}

TEST(Placement, UsesTheProgramsDegreeFactor) {
    // 90 degrees through 0.01745328 falls short of pi/2, so its cosine is
    // about +1.2e-6; through the rounded pi/180 it would be about -4e-8.
    const Mat3 r = rotationAbout({0, 0, 1}, 90.0f);
    EXPECT_GT(r(0, 0), 1e-6f);
    EXPECT_NEAR(r(1, 0), 1.0f, 1e-6f);  // x turns to +y: right-handed
    EXPECT_NEAR(r(0, 1), -1.0f, 1e-6f);
}

struct TorsionCase {
    const char* what;
    Vec3 p1, p2, p3, p4;
    float expected;
};

TEST(Torsion, SignRuleOnWorkedCases) {
    const TorsionCase cases[] = {
        {"+90", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, 90.0f},
        {"-90", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 1}, -90.0f},
        {"planar trans is -180", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, -180.0f},
        {"planar cis is 0", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0.0f},
        {"first three collinear", {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, -90.0f},
        {"last three collinear", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, -90.0f},
    };
    for (const TorsionCase& c : cases) {
        Warnings w;
        EXPECT_EQ(torsionAngle(c.p1, c.p2, c.p3, c.p4, w), c.expected) << c.what;
        EXPECT_EQ(w.cosTheta, 0) << c.what;
    }
}

struct AcosCase {
    float c;
    float expected;
    int warnings;
};

TEST(GuardedArcCosine, ClampsWithinToleranceAndWarnsBeyond) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const AcosCase cases[] = {
        {1.0f, 0.0f, 0},
        {-1.0f, 180.0f, 0},
        {1.0000005f, 0.0f, 0},
        {-1.0000005f, 180.0f, 0},
        {std::nextafter(1.000001f, 0.0f), 0.0f, 0},  // last value inside
        {1.000001f, 0.0f, 1},                        // the tolerance itself is outside
        {1.00001f, 0.0f, 1},
        {-1.00001f, 180.0f, 1},
        {nan, 0.0f, 1},
    };
    for (const AcosCase& c : cases) {
        Warnings w;
        EXPECT_EQ(guardedAcosDegrees(c.c, w), c.expected) << "cos " << c.c;
        EXPECT_EQ(w.cosTheta, c.warnings) << "cos " << c.c;
    }
    Warnings w;
    EXPECT_NEAR(guardedAcosDegrees(0.5f, w), 60.0f, 1e-4f);
    EXPECT_NEAR(guardedAcosDegrees(0.0f, w), 90.0f, 1e-4f);
}

TEST(SmallVectors, DegenerateNormalsDifferBetweenTheTwoGuards) {
    // |a x b| = 1e-6, below the guard.
    const Vec3 a{1, 0, 0}, b{1, 1e-6f, 0};
    const Vec3 u = unitCross(a, b);
    EXPECT_EQ(u.x, 0.0f);
    EXPECT_EQ(u.y, 0.0f);
    EXPECT_EQ(u.z, 0.0f);
    const Vec3 c = placementNormal(a, b);
    EXPECT_GT(c.z, 0.0f);  // scaled by its own length, not zeroed
    EXPECT_LE(std::fabs(c.z), 1e-10f);
    // Just above the guard both give the unit normal.
    const Vec3 b2{1, 2e-5f, 0};
    EXPECT_NEAR(unitCross(a, b2).z, 1.0f, 1e-6f);
    EXPECT_NEAR(placementNormal(a, b2).z, 1.0f, 1e-6f);
    const Vec3 n = normalized({3, 0, 4});
    EXPECT_NEAR(n.x, 0.6f, 1e-7f);
    EXPECT_NEAR(n.z, 0.8f, 1e-7f);
}

TEST(SmallVectors, SquareRootOfNegativeIsZero) {
    EXPECT_EQ(sqrtOrZero(-4.0f), 0.0f);
    EXPECT_EQ(sqrtOrZero(4.0f), 2.0f);
}

TEST(HBondMeasure, HydrogenOnTheDonorAcceptorLineGivesStraightAngleWithoutWarning) {
    // Rounding can push the cosine just past -1; the tolerance absorbs it.
    Warnings w;
    const Vec3 d{12.345f, -3.21f, 7.5f};
    for (int k = 0; k < 200; ++k) {
        const float th = float(k) * 0.071f, ph = float(k) * 0.23f;
        const Vec3 u{std::cos(th) * std::sin(ph), std::sin(th) * std::sin(ph), std::cos(ph)};
        const Vec3 h{d.x + u.x, d.y + u.y, d.z + u.z};
        const Vec3 a{d.x + 2.9f * u.x, d.y + 2.9f * u.y, d.z + 2.9f * u.z};
        const HBondMeasure m = measure(d, h, a, 1.0f, w);
        EXPECT_NEAR(m.dist, 1.9f, 1e-5f);
        EXPECT_GT(m.angle, 179.9f) << k;
    }
    EXPECT_EQ(w.cosTheta, 0);
}

TEST(HBondMeasure, HydrogenOnTheAcceptorWarnsAndGivesZero) {
    Warnings w;
    const HBondMeasure m = measure({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1.0f, w);
    EXPECT_EQ(m.dist, 0.0f);
    EXPECT_EQ(m.angle, 0.0f);
    EXPECT_EQ(w.cosTheta, 1);
}

// Offers one scan position with the given angle and distance to candidate 0.
void offer(ScanWork& w, float angle, float dist, float torsion) {
    w.angle[0] = angle;
    w.dist[0] = dist;
    keepWidestAngles(w, {torsion, 0, 0}, torsion);
}

ScanWork freshWork() {
    ScanWork w;
    w.count = 1;
    w.bestAngle[0] = 0.0f;
    w.bestDist[0] = -1.0f;
    w.bestTorsion[0] = -999.0f;
    return w;
}

TEST(BestFind, KeepsWidestAngleAtOrBeyondMinimumDistance) {
    {
        ScanWork w = freshWork();
        offer(w, 179.0f, 1.59f, -30.0f);  // straighter but too close
        offer(w, 120.0f, 1.6f, -28.0f);   // 1.6 itself qualifies
        EXPECT_EQ(w.bestAngle[0], 120.0f);
        EXPECT_EQ(w.bestDist[0], 1.6f);
        EXPECT_EQ(w.bestTorsion[0], -28.0f);
        EXPECT_EQ(w.best[0].x, -28.0f);
    }
    {
        ScanWork w = freshWork();
        offer(w, 150.0f, 2.0f, 2.0f);
        offer(w, 150.0f, 2.0f, 4.0f);  // equal angle: the earlier stays
        offer(w, 149.9f, 1.9f, 6.0f);
        EXPECT_EQ(w.bestTorsion[0], 2.0f);
    }
    {
        ScanWork w = freshWork();
        offer(w, 0.0f, 2.0f, 0.0f);  // not strictly above the starting 0
        EXPECT_EQ(w.bestAngle[0], 0.0f);
        EXPECT_EQ(w.bestTorsion[0], -999.0f);
    }
    {
        ScanWork w = freshWork();
        w.count = 0;
        offer(w, 170.0f, 2.0f, 0.0f);
        EXPECT_EQ(w.bestAngle[0], 0.0f);
    }
}

TEST(BestFind, AcceptanceOfBestIgnoresCandidatesThatNeverQualified) {
    ScanWork w = freshWork();
    w.bestDist[0] = 2.0f;  // left by an earlier hydrogen
    const Cutoffs negative{3.0f, -1.0f};
    EXPECT_FALSE(bestAccepted(w, 0, negative));
    offer(w, 95.0f, 3.0f, 0.0f);
    EXPECT_TRUE(bestAccepted(w, 0, Cutoffs{3.0f, 90.0f}));  // distance equal to the cut-off passes
    EXPECT_FALSE(bestAccepted(w, 0, Cutoffs{3.0f, 95.0f}));  // angle equal to the cut-off fails
}

TEST(Scan, VisitsTheStatedTorsionsAndTakesThePlanarStepInTheMiddle) {
    // An acceptor on the line of the hydrogen at torsion +8 of a pyramidal
    // scan: its best torsion is 8, and the planar values are those of 0.
    ScanSpec scan;
    scan.third = {3.117f, -1.284f, 7.902f};
    scan.bonded = {4.205f, -0.362f, 7.311f};
    scan.donor = {5.413f, -0.875f, 6.602f};
    scan.angle = 120.0f;
    scan.bond = 1.0f;
    scan.start = -30.0f;
    scan.steps = 31;
    scan.planarStep = 16;
    const Vec3 h8 = placeAtom(scan.third, scan.bonded, scan.donor, 120.0f, 8.0f, 1.0f);
    const Vec3 h0 = placeAtom(scan.third, scan.bonded, scan.donor, 120.0f, 0.0f, 1.0f);
    const Vec3 d = scan.donor;
    ScanWork w;
    w.count = 1;
    w.acceptor[0] = {d.x + 2.9f * (h8.x - d.x), d.y + 2.9f * (h8.y - d.y), d.z + 2.9f * (h8.z - d.z)};
    Warnings warn;
    scanHydrogen(scan, w, warn);
    EXPECT_EQ(w.bestTorsion[0], 8.0f);
    EXPECT_NEAR(w.bestDist[0], 1.9f, 1e-4f);
    EXPECT_GT(w.bestAngle[0], 179.9f);
    EXPECT_NEAR(w.planarDist[0], dlen(h0, w.acceptor[0]), 1e-4);
    EXPECT_NEAR(w.planarAngle[0], dangle(d, h0, w.acceptor[0]), 1e-2);

    // A full turn ends at 360, the start visited again: an acceptor on the
    // line of the start position is met best there.
    scan.start = 0.0f;
    scan.steps = 181;
    scan.planarStep = 0;
    const Vec3 h360 = placeAtom(scan.third, scan.bonded, scan.donor, 120.0f, 0.0f, 1.0f);
    w.acceptor[0] = {d.x + 2.9f * (h360.x - d.x), d.y + 2.9f * (h360.y - d.y), d.z + 2.9f * (h360.z - d.z)};
    scanHydrogen(scan, w, warn);
    EXPECT_TRUE(w.bestTorsion[0] == 0.0f || w.bestTorsion[0] == 360.0f);
    EXPECT_GT(w.bestAngle[0], 179.9f);
}

}  // namespace
}  // namespace varnelix
