#pragma once
// Finds the atoms of one table that lie within the donor-acceptor cut-off of
// a point and belong to a given model, in increasing table order, with their
// distances. The program uses a uniform grid that visits only the
// neighbouring cells; the tests hold it equal to a literal scan of the whole
// table behind the same interface.
#include <cmath>
#include <memory>
#include <vector>

#include "structure/atoms.hpp"

namespace varnelix {

class NeighbourIndex {
public:
    struct Hit {
        int atom;
        float dist;
    };
    struct Hits {
        const Hit* hit;
        int count;
    };

    virtual ~NeighbourIndex() = default;
    // Indexes the atoms i of `t` with eligible[i] set, at positions `pos`
    // (the table's, or a copy of them: the flip examination's turned one).
    // The positions are read until the next build.
    virtual void build(const AtomTable& t, const Vec3* pos, float cutoff, const std::vector<char>& eligible) = 0;
    void build(const AtomTable& t, float cutoff, const std::vector<char>& eligible) {
        build(t, t.pos.data(), cutoff, eligible);
    }
    // The indexed atoms of `model` within the cut-off of p, ascending; valid
    // until the next call.
    virtual Hits within(Vec3 p, int model) const = 0;
};

using IndexFactory = std::unique_ptr<NeighbourIndex> (*)();

class GridIndex final : public NeighbourIndex {
public:
    // The cells of a grid: at least this many may be used, or two per atom.
    static constexpr int kMinCellBudget = 1 << 18;

    using NeighbourIndex::build;
    void build(const AtomTable& t, const Vec3* pos, float cutoff, const std::vector<char>& eligible) override;
    Hits within(Vec3 p, int model) const override;

    long cells() const { return static_cast<long>(dim_[0]) * dim_[1] * dim_[2] * dim_[3]; }

private:
    // Cell bookkeeping is done in double: it only decides which atoms are
    // looked at, never a distance, and it must stay monotone for coordinates
    // of any size (a product by a positive constant is, as a quotient is; no
    // more is asked of it, since a query scans the cells of both ends of its
    // reach). Here, so that the build's and the query's loops inline it.
    int cellOf(double v, int axis) const {
        const double c = std::floor((v - origin_[axis]) * perCell_);
        if (!(c >= 0.0)) return 0;
        if (c >= dim_[axis] - 1) return dim_[axis] - 1;
        return static_cast<int>(c);
    }

    const Vec3* pos_ = nullptr;  // of the atoms indexed
    float cutoff_ = 0.0f;
    double reach_ = 0.0;  // cut-off widened beyond any rounding of the distance
    Arena arena_;         // the arrays' storage: before them, so that it outlives them
    LargeVector<int> members_{ArenaAllocator<int>(&arena_)};    // eligible atoms, ascending
    LargeVector<int> cellStart_{ArenaAllocator<int>(&arena_)};  // per cell, and one past the last
    LargeVector<int> cellAtoms_{ArenaAllocator<int>(&arena_)};  // members by cell, ascending within a cell
    mutable LargeVector<Hit> hits_{ArenaAllocator<Hit>(&arena_)};
    double origin_[3] = {0, 0, 0};
    double cell_ = 1.0;
    double perCell_ = 1.0;  // 1 / cell_: a product where a quotient would cost more
    int dim_[4] = {1, 1, 1, 1};   // x, y, z and the models: a model is a block of cells of its own
};

std::unique_ptr<NeighbourIndex> makeGridIndex();

}  // namespace varnelix
