#pragma once
// The five append-only lists of accepted hydrogen bonds. A full list takes
// no more records; it counts what it dropped so that the run can say so.
#include <array>
#include <memory>

#include "structure/atoms.hpp"

namespace varnelix {

inline constexpr int kListCapacity = 5000;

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
};

class ResultList {
public:
    ResultList(const char* label, Table donorTable) : label_(label), donorTable_(donorTable) {}

    void reset() { count_ = dropped_ = 0; }
    void append(const HBondRecord& r) {
        if (count_ < kListCapacity) records_[count_++] = r;
        else ++dropped_;
    }
    int count() const { return count_; }
    long dropped() const { return dropped_; }
    const HBondRecord& operator[](int k) const { return records_[k]; }
    const char* label() const { return label_; }
    Table donorTable() const { return donorTable_; }

private:
    const char* label_;
    Table donorTable_;
    ZeroedArray<HBondRecord> records_ = zeroedArray<HBondRecord>(kListCapacity);
    int count_ = 0;
    long dropped_ = 0;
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
