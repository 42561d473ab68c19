#include "search/neighbour_search.hpp"

#include <algorithm>
#include <cmath>

namespace varnelix {

GridIndex::GridIndex()
    : members_(zeroedArray<int>(kMaxAtoms)),
      cellStart_(zeroedArray<int>(kMaxCells + 1)),
      cellAtoms_(zeroedArray<int>(kMaxAtoms)),
      hits_(zeroedArray<Hit>(kMaxAtoms)) {}

// Cell bookkeeping is done in double: it only decides which atoms are looked
// at, never a distance, and it must stay monotone for coordinates of any size.
int GridIndex::cellOf(double v, int axis) const {
    double c = std::floor((v - origin_[axis]) / cell_);
    if (!(c >= 0.0)) return 0;
    if (c >= dim_[axis] - 1) return dim_[axis] - 1;
    return static_cast<int>(c);
}

std::unique_ptr<NeighbourIndex> makeGridIndex() { return std::make_unique<GridIndex>(); }

void GridIndex::build(const AtomTable& t, float cutoff, const bool* eligible) {
    table_ = &t;
    count_ = 0;
    for (int i = 0; i < t.count; ++i)
        if (eligible[i]) members_[count_++] = i;
    cutoff_ = cutoff;
    // A float distance at or below the cut-off can exceed it in exact
    // arithmetic only by a few parts in 10^7; the reach covers that.
    reach_ = static_cast<double>(cutoff) * 1.001 + 1e-4;
    dim_[0] = dim_[1] = dim_[2] = 1;
    if (count_ == 0) return;

    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) { lo[a] = HUGE_VAL; hi[a] = -HUGE_VAL; }
    for (int m = 0; m < count_; ++m) {
        const Vec3 p = table_->pos[members_[m]];
        const double v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) { lo[a] = std::min(lo[a], v[a]); hi[a] = std::max(hi[a], v[a]); }
    }
    // Cells no smaller than the reach, so neighbours lie in adjacent cells;
    // coarser where the structure's extent would need too many of them.
    cell_ = std::max(reach_, 0.5);
    double dims[3];
    for (;;) {
        for (int a = 0; a < 3; ++a) dims[a] = std::floor((hi[a] - lo[a]) / cell_) + 1.0;
        const double cells = dims[0] * dims[1] * dims[2];
        if (cells <= kMaxCells) break;
        // Grow by about the cube root of the excess, so that the cells stay
        // close to the reach; at least a little, so that this ends.
        cell_ *= std::max(1.05, std::cbrt(cells / kMaxCells));
    }
    for (int a = 0; a < 3; ++a) {
        origin_[a] = lo[a];
        dim_[a] = static_cast<int>(dims[a]);
    }

    // Counting sort of the members by cell keeps each cell in table order.
    const int ncells = cells();
    std::fill(cellStart_.get(), cellStart_.get() + ncells + 1, 0);
    auto cellIndex = [&](int atom) {
        const Vec3 p = table_->pos[atom];
        return (cellOf(p.z, 2) * dim_[1] + cellOf(p.y, 1)) * dim_[0] + cellOf(p.x, 0);
    };
    // Counts become ends of the cells; filling each cell from its end, in
    // descending table order, leaves the counts as the starts.
    for (int m = 0; m < count_; ++m) ++cellStart_[cellIndex(members_[m])];
    for (int c = 1; c < ncells; ++c) cellStart_[c] += cellStart_[c - 1];
    cellStart_[ncells] = count_;
    for (int m = count_ - 1; m >= 0; --m) cellAtoms_[--cellStart_[cellIndex(members_[m])]] = members_[m];
}

NeighbourIndex::Hits GridIndex::within(Vec3 p) const {
    int n = 0;
    auto test = [&](int atom) {
        const float d = atomDistance(p, table_->pos[atom]);
        if (d > cutoff_) return;
        hits_[n++] = {atom, d};
    };
    if (dim_[0] * dim_[1] * dim_[2] == 1) {
        for (int m = 0; m < count_; ++m) test(members_[m]);
        return {hits_.get(), n};
    }
    if (!(reach_ >= 0.0)) return {hits_.get(), 0};
    const double v[3] = {p.x, p.y, p.z};
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        from[a] = cellOf(std::nextafter(v[a] - reach_, -HUGE_VAL), a);
        to[a] = cellOf(std::nextafter(v[a] + reach_, HUGE_VAL), a);
    }
    for (int cz = from[2]; cz <= to[2]; ++cz)
        for (int cy = from[1]; cy <= to[1]; ++cy)
            for (int cx = from[0]; cx <= to[0]; ++cx) {
                const int c = (cz * dim_[1] + cy) * dim_[0] + cx;
                for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) test(cellAtoms_[k]);
            }
    // Table order, as the literal scan visits them.
    std::sort(hits_.get(), hits_.get() + n, [](const Hit& a, const Hit& b) { return a.atom < b.atom; });
    return {hits_.get(), n};
}

}  // namespace varnelix
