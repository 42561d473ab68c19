#pragma once
// The literal references the tests and the benchmark hold the program to:
// a search that measures every atom of the table on every call, and a
// coordinate writer that scans the lists for every atom.
#include <vector>

#include "library/pipeline.hpp"

namespace varnelix {

class LiteralIndex final : public NeighbourIndex {
public:
    using NeighbourIndex::build;
    void build(const AtomTable& t, const Vec3* pos, float cutoff, const std::vector<char>& eligible) override;
    Hits within(Vec3 p, int model) const override;

private:
    const AtomTable* table_ = nullptr;
    const Vec3* pos_ = nullptr;
    float cutoff_ = 0.0f;
    std::vector<char> eligible_;
    mutable std::vector<Hit> hits_;
};

std::unique_ptr<NeighbourIndex> makeLiteralIndex();

void writeCoordinatesLiteral(Writer& out, const Structure& s, const ResultLists& lists, const CoordinateSerials&);

// The whole run with both references in place.
inline Engine literalEngine() { return {makeLiteralIndex, writeCoordinatesLiteral}; }

}  // namespace varnelix
