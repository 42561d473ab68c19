#pragma once
// The five append-only lists of accepted hydrogen bonds. They grow with the
// structure and never drop a record.
#include <array>
#include <vector>

#include "structure/atoms.hpp"

namespace varnelix {

struct HBondRecord {
    float dist = 0;     // donor-acceptor, heavy atoms
    float hdist = 0;    // hydrogen-acceptor
    float angle = 0;    // donor-hydrogen-acceptor
    float torsion = 0;
    Vec3 hydrogen;      // best-position lists only
    Name4 name;         // hydrogen
    int donor = 0;      // index in the list's donor table
    int acceptor = 0;   // index in `acceptorTable`
    Table acceptorTable = Table::kNucleic;
    float planarTorsion = 0;  // of the hydrogen's group; the best position's deviation is counted from it
};

class ResultList {
public:
    ResultList(const char* label, Table donorTable) : label_(label), donorTable_(donorTable) {}

    void reset() { records_.clear(); }
    void append(const HBondRecord& r) { records_.push_back(r); }
    int count() const { return static_cast<int>(records_.size()); }
    const HBondRecord& operator[](int k) const { return records_[static_cast<std::size_t>(k)]; }
    const char* label() const { return label_; }
    Table donorTable() const { return donorTable_; }

private:
    const char* label_;
    Table donorTable_;
    std::vector<HBondRecord> records_;
};

struct ResultLists {
    ResultList planarProtein{"planar protein", Table::kProtein};
    ResultList planarNucleic{"planar nucleic-acid", Table::kNucleic};
    ResultList nonplanarProtein{"nonplanar protein", Table::kProtein};
    ResultList nonplanarNucleic{"nonplanar nucleic-acid", Table::kNucleic};
    ResultList rotatable{"rotatable-group", Table::kProtein};

    void reset() {
        for (ResultList* l : all()) l->reset();
    }
    // In report order.
    std::array<ResultList*, 5> all() {
        return {&planarProtein, &planarNucleic, &nonplanarProtein, &nonplanarNucleic, &rotatable};
    }
    std::array<const ResultList*, 5> all() const {
        return {&planarProtein, &planarNucleic, &nonplanarProtein, &nonplanarNucleic, &rotatable};
    }
};

}  // namespace varnelix
