#pragma once
// Finds the atoms of one table that lie within the donor-acceptor cut-off of
// a point, in increasing table order, with their distances. The program uses
// a uniform grid that visits only the neighbouring cells; the tests hold it
// equal to a literal scan of the whole table behind the same interface.
#include <memory>

#include "structure/atoms.hpp"

namespace varnelix {

// Donor-acceptor distance as every part of the analysis computes it.
inline float atomDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtOrZero(dx * dx + dy * dy + dz * dz);
}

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
    // Indexes the atoms i of `t` with eligible[i] set.
    virtual void build(const AtomTable& t, float cutoff, const bool* eligible) = 0;
    // The indexed atoms within the cut-off of p, ascending; valid until the
    // next call.
    virtual Hits within(Vec3 p) const = 0;
};

using IndexFactory = std::unique_ptr<NeighbourIndex> (*)();

class GridIndex final : public NeighbourIndex {
public:
    static constexpr int kMaxCells = 1 << 18;

    GridIndex();
    // The grid's cells are sized from the cut-off and the extent of the atoms.
    void build(const AtomTable& t, float cutoff, const bool* eligible) override;
    Hits within(Vec3 p) const override;

    int cells() const { return dim_[0] * dim_[1] * dim_[2]; }

private:
    int cellOf(double v, int axis) const;

    const AtomTable* table_ = nullptr;
    float cutoff_ = 0.0f;
    double reach_ = 0.0;  // cut-off widened beyond any rounding of the distance
    int count_ = 0;
    ZeroedArray<int> members_;    // eligible atoms, ascending
    ZeroedArray<int> cellStart_;  // kMaxCells + 1
    ZeroedArray<int> cellAtoms_;  // members by cell, ascending within a cell
    mutable ZeroedArray<Hit> hits_;
    double origin_[3] = {0, 0, 0};
    double cell_ = 1.0;
    int dim_[3] = {1, 1, 1};
};

std::unique_ptr<NeighbourIndex> makeGridIndex();

}  // namespace varnelix
