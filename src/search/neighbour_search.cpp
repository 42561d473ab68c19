#include "search/neighbour_search.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace varnelix {

std::unique_ptr<NeighbourIndex> makeGridIndex() { return std::make_unique<GridIndex>(); }

namespace {

// The next double below (`up` false) or above a finite one, as std::nextafter
// gives it, without the library call that six times a query made costly.
double nextDouble(double v, bool up) {
    if (!std::isfinite(v)) return std::nextafter(v, up ? HUGE_VAL : -HUGE_VAL);
    if (v == 0.0) return up ? std::numeric_limits<double>::denorm_min() : -std::numeric_limits<double>::denorm_min();
    const std::uint64_t bits = __builtin_bit_cast(std::uint64_t, v);
    // Away from zero the magnitude grows by one unit in the last place.
    return __builtin_bit_cast(double, (v > 0.0) == up ? bits + 1 : bits - 1);
}

}  // namespace

void GridIndex::build(const AtomTable& t, const Vec3* pos, float cutoff, const std::vector<char>& eligible) {
    pos_ = pos;
    int count = 0;
    for (int i = 0; i < t.count; ++i) count += eligible[static_cast<std::size_t>(i)] != 0;
    const double budget = std::max<double>(kMinCellBudget, 2.0 * count);
    // Every array in one arena, sized for this table before it is filled.
    for (LargeVector<int>* v : {&members_, &cellStart_, &cellAtoms_}) *v = LargeVector<int>(ArenaAllocator<int>(&arena_));
    hits_ = LargeVector<Hit>(ArenaAllocator<Hit>(&arena_));
    arena_.reset(static_cast<std::size_t>(count) * (2 * sizeof(int) + sizeof(Hit)) +
                 (static_cast<std::size_t>(budget) + 2) * sizeof(int) + 4 * 64);
    members_.reserve(static_cast<std::size_t>(count));
    int models = 1;
    for (int i = 0; i < t.count; ++i) {
        if (!eligible[static_cast<std::size_t>(i)]) continue;
        members_.push_back(i);
        models = std::max(models, t.model[static_cast<std::size_t>(i)] + 1);
    }
    hits_.resize(members_.size());
    cutoff_ = cutoff;
    // A float distance at or below the cut-off can exceed it in exact
    // arithmetic only by a few parts in 10^7; the reach covers that.
    reach_ = static_cast<double>(cutoff) * 1.001 + 1e-4;
    dim_[0] = dim_[1] = dim_[2] = 1;
    dim_[3] = models;

    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (count > 0) {
        for (int a = 0; a < 3; ++a) { lo[a] = HUGE_VAL; hi[a] = -HUGE_VAL; }
    }
    for (int m = 0; m < count; ++m) {
        const Vec3 p = pos[members_[m]];
        const double v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) { lo[a] = std::min(lo[a], v[a]); hi[a] = std::max(hi[a], v[a]); }
    }
    // Cells no smaller than the reach, so neighbours lie in adjacent cells;
    // coarser where the structure's extent would need too many of them.
    cell_ = std::max(reach_, 0.5);
    double dims[3];
    for (;;) {
        for (int a = 0; a < 3; ++a) dims[a] = std::floor((hi[a] - lo[a]) / cell_) + 1.0;
        const double cells = dims[0] * dims[1] * dims[2] * models;
        if (cells <= budget || !(cells == cells)) break;
        // Grow by about the cube root of the excess, so that the cells stay
        // close to the reach; at least a little, so that this ends.
        cell_ *= std::max(1.05, std::cbrt(cells / budget));
    }
    perCell_ = 1.0 / cell_;
    for (int a = 0; a < 3; ++a) {
        origin_[a] = lo[a];
        dim_[a] = static_cast<int>(dims[a]);
    }

    // Counting sort of the members by cell keeps each cell in table order.
    const std::size_t ncells = static_cast<std::size_t>(cells());
    cellStart_.assign(ncells + 1, 0);
    cellAtoms_.resize(members_.size());
    auto cellIndex = [&](int atom) {
        const std::size_t at = static_cast<std::size_t>(atom);
        const Vec3 p = pos[at];
        const long c = ((static_cast<long>(t.model[at]) * dim_[2] + cellOf(p.z, 2)) * dim_[1] + cellOf(p.y, 1)) *
                           dim_[0] + cellOf(p.x, 0);
        return static_cast<std::size_t>(c);
    };
    // Counts become ends of the cells; filling each cell from its end, in
    // descending table order, leaves the counts as the starts. Each member's
    // cell is worked out once, kept meanwhile where the hits of queries go.
    for (int m = 0; m < count; ++m) {
        const std::size_t c = cellIndex(members_[m]);
        hits_[static_cast<std::size_t>(m)].atom = static_cast<int>(c);
        ++cellStart_[c];
    }
    for (std::size_t c = 1; c < ncells; ++c) cellStart_[c] += cellStart_[c - 1];
    cellStart_[ncells] = count;
    for (int m = count - 1; m >= 0; --m)
        cellAtoms_[static_cast<std::size_t>(--cellStart_[static_cast<std::size_t>(hits_[static_cast<std::size_t>(m)].atom)])] =
            members_[m];
}

NeighbourIndex::Hits GridIndex::within(Vec3 p, int model) const {
    int n = 0;
    if (members_.empty() || model < 0 || model >= dim_[3] || !(reach_ >= 0.0)) return {hits_.data(), 0};
    const double v[3] = {p.x, p.y, p.z};
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        from[a] = cellOf(nextDouble(v[a] - reach_, false), a);
        to[a] = cellOf(nextDouble(v[a] + reach_, true), a);
    }
    for (int cz = from[2]; cz <= to[2]; ++cz)
        for (int cy = from[1]; cy <= to[1]; ++cy) {
            const long row = ((static_cast<long>(model) * dim_[2] + cz) * dim_[1] + cy) * dim_[0];
            const int* first = cellAtoms_.data() + cellStart_[static_cast<std::size_t>(row + from[0])];
            const int* last = cellAtoms_.data() + cellStart_[static_cast<std::size_t>(row + to[0] + 1)];
            // The cells of one row are consecutive: one run of atoms.
            for (const int* a = first; a < last; ++a) {
                const float d = atomDistance(p, pos_[*a]);
                if (d > cutoff_) continue;
                hits_[static_cast<std::size_t>(n++)] = {*a, d};
            }
        }
    // Table order, as the literal scan visits them.
    std::sort(hits_.begin(), hits_.begin() + n, [](const Hit& a, const Hit& b) { return a.atom < b.atom; });
    return {hits_.data(), n};
}

}  // namespace varnelix
