#include "reference.hpp"

namespace varnelix {

void LiteralIndex::build(const AtomTable& t, float cutoff, const bool* eligible) {
    table_ = &t;
    cutoff_ = cutoff;
    eligible_.assign(eligible, eligible + t.count);
    hits_.resize(static_cast<std::size_t>(t.count));
}

NeighbourIndex::Hits LiteralIndex::within(Vec3 p) const {
    int n = 0;
    for (int j = 0; j < table_->count; ++j) {
        if (!eligible_[static_cast<std::size_t>(j)]) continue;
        const float d = atomDistance(p, table_->pos[j]);
        if (d <= cutoff_) hits_[static_cast<std::size_t>(n++)] = {j, d};
    }
    return {hits_.data(), n};
}

std::unique_ptr<NeighbourIndex> makeLiteralIndex() { return std::make_unique<LiteralIndex>(); }

void writeCoordinatesLiteral(Writer& out, const Structure& s, const ResultLists& lists) {
    CoordinateRecords w(out);
    const AtomTable& p = s.protein;
    for (int i = 0; i < p.count; ++i) {
        for (const ResultList* l : {&lists.nonplanarProtein, &lists.rotatable})
            for (int k = 0; k < l->count(); ++k)
                if ((*l)[k].donor == i) w.hydrogen((*l)[k], p, i);
        w.atom(p, i);
    }
    const AtomTable& n = s.nucleic;
    const ResultList& l = lists.nonplanarNucleic;
    for (int i = 0; i < n.count; ++i) {
        for (int k = 0; k < l.count(); ++k)
            if (l[k].donor == i) w.hydrogen(l[k], n, i);
        w.atom(n, i);
    }
}

}  // namespace varnelix
