/*
 * Finds neighbours and writes coordinates by plain exhaustive loops. build() stores the table,
 * positions and cut-off that within() reads, so it must come first, and the table and positions
 * must outlive the searches. The coordinate writer shares no state with the index and walks
 * models, atoms and result lists on its own.
 */
#include "reference.hpp"

#include <algorithm>

namespace varnelix {

void LiteralIndex::build(const AtomTable& t, const Vec3* pos, float cutoff, const std::vector<char>& eligible) {
    table_ = &t;
    pos_ = pos;
    cutoff_ = cutoff;
    eligible_.assign(eligible.begin(), eligible.begin() + t.count);
    hits_.resize(static_cast<std::size_t>(t.count));
}

// An atom at exactly the cut-off counts, and hits come in table order. They are gathered in hits_,
// which the next call overwrites.
NeighbourIndex::Hits LiteralIndex::within(Vec3 p, int model) const {
    int n = 0;
    for (int j = 0; j < table_->count; ++j) {
        if (!eligible_[static_cast<std::size_t>(j)] || table_->model[static_cast<std::size_t>(j)] != model) continue;
        const float d = atomDistance(p, pos_[j]);
        if (d <= cutoff_) hits_[static_cast<std::size_t>(n++)] = {j, d};
    }
    return {hits_.data(), n};
}

std::unique_ptr<NeighbourIndex> makeLiteralIndex() { return std::make_unique<LiteralIndex>(); }

void writeCoordinatesLiteral(Writer& out, const Structure& s, const ResultLists& lists, const CoordinateSerials&) {
    // Numbered as written, by the line, whatever the serials say; model by
    // model, every table scanned for each.
    CoordinateRecords w(out);
    int serial = 0;
    // A structure with an empty model list still gets one pass, for index 0, without MODEL and
    // ENDMDL.
    const int models = static_cast<int>(std::max<std::size_t>(s.models.size(), 1));
    Line line;
    for (int m = 0; m < models; ++m) {
        if (s.models.size() > 1) out.put(line.clear().lit("MODEL").x(5).i(4, s.models[static_cast<std::size_t>(m)]));
        const AtomTable& p = s.protein;
        for (int i = 0; i < p.count; ++i) {
            if (p.model[i] != m) continue;
            // Hydrogens are numbered before their donor: with two on the first atom they take 1
            // and 2, and the atom 3.
            for (const ResultList* l : {&lists.nonplanarProtein, &lists.rotatable})
                for (int k = 0; k < l->count(); ++k)
                    if ((*l)[k].donor == i) w.hydrogen((*l)[k], p, i, ++serial);
            w.atom(p, i, ++serial);
        }
        const AtomTable& n = s.nucleic;
        for (int i = 0; i < n.count; ++i) {
            if (n.model[i] != m) continue;
            for (const ResultList* l : {&lists.nonplanarNucleic, &lists.rotatableNucleic})
                for (int k = 0; k < l->count(); ++k)
                    if ((*l)[k].donor == i) w.hydrogen((*l)[k], n, i, ++serial);
            w.atom(n, i, ++serial);
        }
        if (s.models.size() > 1) out.put(line.clear().lit("ENDMDL"));
    }
}

}  // namespace varnelix
