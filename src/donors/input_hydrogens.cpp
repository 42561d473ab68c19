#include "donors/input_hydrogens.hpp"

#include "donors/nucleic_groups.hpp"
#include "donors/protein_groups.hpp"

namespace varnelix {

namespace {

// A hydrogen's residue lies within this many table positions of where the
// table stood when it was read (the largest residue has some 30 heavy atoms).
constexpr int kResidueWindow = 40;

// Atom k of t is of hydrogen h's residue and may bear it: its model, chain,
// number and insertion code, and its own alternate location or a blank one.
bool ofResidue(const InputHydrogenTable& h, int n, const AtomTable& t, int k) {
    return t.model[k] == h.model[n] && t.chainIndex[k] == h.chainIndex[n] && t.res[k] == h.res[n] &&
           t.insertion[k] == h.insertion[n] && (t.altLoc[k] == h.altLoc[n] || t.altLoc[k] == ' ' || h.altLoc[n] == ' ');
}

int tableIndex(Table t) { return t == Table::kProtein ? 0 : 1; }

// The records of donor i's file hydrogens against its candidates, in the
// order of the modelled ones: hydrogen by hydrogen, each in candidate order.
// The torsion is the hydrogen's own, third-bonded-donor-H; 0 when the
// group's reference atoms are missing.
void appendInputRecords(DonorModelling& m, const InputHydrogens& hydrogens, const AtomTable& t, Table table,
                        Name3 bonded, Name3 third, int window, int i, const Candidates& c, ResultList& list) {
    const InputHydrogenTable& h = m.structure.hydrogens;
    const int b = findRefAtom(t, i, window, {bonded, 0}, m.rules.refAtomsOfOwnChainAndLocation);
    const int r = findRefAtom(t, i, window, {third, 0}, m.rules.refAtomsOfOwnChainAndLocation);
    const Vec3* pos = m.at.of(table);
    const Vec3 donor = pos[i];
    const InputHydrogens::Range on = hydrogens.on(table, i);
    for (const int* n = on.first; n != on.last; ++n) {
        const Vec3 at = h.pos[static_cast<std::size_t>(*n)];
        const float bond = atomDistance(donor, at);
        if (!(bond > 0.0f)) continue;  // no direction to bond along
        float torsion = b >= 0 && r >= 0 ? torsionAngle(pos[r], pos[b], donor, at, m.warnings) : 0.0f;
        // Written as the full-turn scans write theirs, so that the report's
        // field holds it (-122.1 is wider than its five columns).
        if (m.rules.fileTorsionsFullTurn && torsion < 0.0f) torsion += 360.0f;
        for (int k = 0; k < c.count; ++k) {
            const HBondMeasure x = measure(donor, at, m.at.of(c.table[k])[c.atom[k]], bond, m.warnings);
            if (!accepted(x.dist, x.angle, m.cutoffs)) continue;
            list.append({c.distance[k], x.dist, x.angle, torsion, at, h.name[static_cast<std::size_t>(*n)], i,
                         c.atom[k], c.table[k], true, torsion});
        }
    }
}

}  // namespace

void InputHydrogens::prepare(const Structure& s, AtomPositions at, bool use) {
    active_ = use;
    for (int t = 0; t < 2; ++t) {
        first_[t].clear();
        order_[t].clear();
        residue_[t].clear();
    }
    if (!use) return;
    const InputHydrogenTable& h = s.hydrogens;
    std::vector<int> atomOf(static_cast<std::size_t>(h.count), -1);
    for (int t = 0; t < 2; ++t) {
        const AtomTable& a = s.table(t == 0 ? Table::kProtein : Table::kNucleic);
        first_[t].assign(static_cast<std::size_t>(a.count) + 1, 0);
        residue_[t].assign(static_cast<std::size_t>(a.count), 0);
    }
    // Each hydrogen to the nearest heavy atom of its residue within reach;
    // of equally near ones the first.
    for (int n = 0; n < h.count; ++n) {
        const std::size_t u = static_cast<std::size_t>(n);
        const AtomTable& a = s.table(h.table[u]);
        const int from = h.near[u] - kResidueWindow < 0 ? 0 : h.near[u] - kResidueWindow;
        const int to = h.near[u] + kResidueWindow > a.count ? a.count : h.near[u] + kResidueWindow;
        float nearest = kHydrogenReach;
        for (int k = from; k < to; ++k) {
            if (!ofResidue(h, n, a, k)) continue;
            const float d = atomDistance(at.of(h.table[u])[k], h.pos[u]);
            if (d <= nearest && (atomOf[u] < 0 || d < nearest)) {
                nearest = d;
                atomOf[u] = k;
            }
        }
        if (atomOf[u] < 0) continue;
        const int t = tableIndex(h.table[u]);
        ++first_[t][static_cast<std::size_t>(atomOf[u]) + 1];
        // Every atom of the residue: the file says which of them bear hydrogens.
        for (int k = from; k < to; ++k)
            if (ofResidue(h, n, a, k)) residue_[t][static_cast<std::size_t>(k)] = 1;
    }
    for (int t = 0; t < 2; ++t) {
        std::vector<int>& first = first_[t];
        for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
        order_[t].assign(static_cast<std::size_t>(first.back()), 0);
    }
    std::vector<int> next[2] = {first_[0], first_[1]};
    for (int n = 0; n < h.count; ++n) {
        const std::size_t u = static_cast<std::size_t>(n);
        if (atomOf[u] < 0) continue;
        const int t = tableIndex(h.table[u]);
        order_[t][static_cast<std::size_t>(next[t][static_cast<std::size_t>(atomOf[u])]++)] = n;
    }
}

InputHydrogens::Range InputHydrogens::on(Table t, int i) const {
    const std::vector<int>& first = first_[tableIndex(t)];
    if (!active_ || static_cast<std::size_t>(i) + 1 >= first.size()) return {nullptr, nullptr};
    const int* base = order_[tableIndex(t)].data();
    return {base + first[static_cast<std::size_t>(i)], base + first[static_cast<std::size_t>(i) + 1]};
}

bool InputHydrogens::residueHasHydrogens(Table t, int i) const {
    const std::vector<char>& r = residue_[tableIndex(t)];
    return active_ && static_cast<std::size_t>(i) < r.size() && r[static_cast<std::size_t>(i)] != 0;
}

bool carriesFileHydrogens(const InputHydrogens& h, int proteinAtom) {
    return !h.on(Table::kProtein, proteinAtom).empty();
}

bool bondProteinInputHydrogens(DonorModelling& m, const InputHydrogens& h, const ProteinGroup& g, int i,
                               const Candidates& c) {
    if (!h.active()) return false;
    if (h.on(Table::kProtein, i).empty()) return h.residueHasHydrogens(Table::kProtein, i);
    GroupFrame frame;
    if (!proteinGroupFrame(m, g, i, frame)) return true;
    appendInputRecords(m, h, m.structure.protein, Table::kProtein, frame.bonded, frame.third, frame.window, i, c,
                       frame.rotatable ? m.lists.rotatable : m.lists.planarProtein);
    return true;
}

bool bondNucleicInputHydrogens(DonorModelling& m, const InputHydrogens& h, const GroupGeometry& geometry,
                               bool rotatable, int j, int i, float d) {
    if (!h.active()) return false;
    if (h.on(Table::kNucleic, j).empty()) return h.residueHasHydrogens(Table::kNucleic, j);
    Candidates& partner = m.partner;
    partner.count = 1;
    partner.distance[0] = d;
    partner.atom[0] = i;
    partner.table[0] = Table::kProtein;
    appendInputRecords(m, h, m.structure.nucleic, Table::kNucleic, geometry.bonded, geometry.third, kNucleicWindow,
                       j, partner, rotatable ? m.lists.rotatableNucleic : m.lists.planarNucleic);
    return true;
}

}  // namespace varnelix
