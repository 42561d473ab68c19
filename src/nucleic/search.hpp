#pragma once
// Finds the atoms of one table that lie within the donor-acceptor cut-off of
// a point, in increasing table order, with their distances. Two forms stand
// behind the one contract: the literal scan, which visits every atom of the
// table on every call and is kept as the reference, and a uniform grid that
// visits only the neighbouring cells.
#include <memory>

#include "structure/atoms.hpp"

namespace varnelix {

enum class SearchMode { kGrid, kLiteral };

// Donor-acceptor distance as every part of the analysis computes it.
inline float atomDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

class NeighbourSearch {
public:
    static constexpr int kMaxCells = 1 << 18;

    NeighbourSearch();

    // Indexes the atoms of `t` for which `eligible` holds. The grid's cells are
    // sized from the cut-off and the extent of those atoms.
    template <class Pred>
    void build(const AtomTable& t, float cutoff, SearchMode mode, Pred eligible) {
        table_ = &t;
        count_ = 0;
        for (int i = 0; i < t.count; ++i) {
            eligible_[i] = eligible(i);
            if (eligible_[i]) members_[count_++] = i;
        }
        index(cutoff, mode);
    }

    // The members within `cutoff` of p, ascending; valid until the next call.
    struct Hit {
        int atom;
        float dist;
    };
    struct Hits {
        const Hit* hit;
        int count;
    };
    Hits within(Vec3 p) const;

    int cells() const { return dim_[0] * dim_[1] * dim_[2]; }

private:
    void index(float cutoff, SearchMode mode);
    int cellOf(double v, int axis) const;

    const AtomTable* table_ = nullptr;
    float cutoff_ = 0.0f;
    double reach_ = 0.0;  // cut-off widened beyond any rounding of the distance
    SearchMode mode_ = SearchMode::kGrid;
    int count_ = 0;
    ZeroedArray<bool> eligible_;  // per atom of the table
    ZeroedArray<int> members_;    // eligible atoms, ascending
    ZeroedArray<int> cellStart_;  // kMaxCells + 1
    ZeroedArray<int> cellAtoms_;  // members by cell, ascending within a cell
    mutable ZeroedArray<Hit> hits_;
    double origin_[3] = {0, 0, 0};
    double cell_ = 1.0;
    int dim_[3] = {1, 1, 1};
};

}  // namespace varnelix
