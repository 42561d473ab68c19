/*
 * Marks the protein and nucleic-acid atoms that can donate or accept, puts each set in its own
 * neighbour index, then searches both around each water. Every protein hit is paired with every
 * nucleic-acid hit of the water's model, so two and three hits give up to six bridges. directBond
 * keeps its default here, since no bond records are read.
 */
#include "derived/water.hpp"

#include "chemistry/residues.hpp"

namespace varnelix {

std::vector<WaterBridge> findWaterBridges(const Structure& s, float cutoff, bool geometry, IndexFactory makeIndex) {
    std::vector<WaterBridge> bridges;
    const AtomTable& w = s.water;
    if (w.count == 0 || s.protein.count == 0 || s.nucleic.count == 0) return bridges;
    // The atoms that can take part: donors and acceptors, as the residue
    // dictionary makes them.
    AtomRoles roles;
    roles.assign(s, true);
    std::vector<char> eligible(static_cast<std::size_t>(s.protein.count));
    for (std::size_t i = 0; i < eligible.size(); ++i)
        eligible[i] = roles.protein[i].donor != DonorGroup::kNone || roles.protein[i].acceptor;
    const auto protein = makeIndex();
    protein->build(s.protein, cutoff, eligible);
    eligible.assign(static_cast<std::size_t>(s.nucleic.count), 0);
    for (std::size_t j = 0; j < eligible.size(); ++j)
        eligible[j] = roles.nucleic[j].donor != DonorGroup::kNone || roles.nucleic[j].acceptor;
    const auto nucleic = makeIndex();
    nucleic->build(s.nucleic, cutoff, eligible);

    Warnings unprinted;  // an angle of a bridge is not a record of the report
    std::vector<NeighbourIndex::Hit> nearProtein;
    for (int k = 0; k < w.count; ++k) {
        const Vec3 at = w.pos[k];
        const NeighbourIndex::Hits p = protein->within(at, w.model[k]);
        if (p.count == 0) continue;
        nearProtein.assign(p.hit, p.hit + p.count);  // the next search reuses the hits
        const NeighbourIndex::Hits n = nucleic->within(at, w.model[k]);
        for (const NeighbourIndex::Hit& ph : nearProtein) {
            for (int h = 0; h < n.count; ++h) {
                WaterBridge b;
                b.water = k;
                b.protein = ph.atom;
                b.nucleic = n.hit[h].atom;
                b.proteinWater = ph.dist;
                b.waterNucleic = n.hit[h].dist;
                // Both vectors start at the water, so the angle is the one at the water; the
                // distances from the searches serve as their lengths.
                const Vec3 u = s.protein.pos[ph.atom] - at, v = s.nucleic.pos[n.hit[h].atom] - at;
                const float c = dot(u, v) / (b.proteinWater * b.waterNucleic);
                b.angle = guardedAcosDegrees(c, unprinted);
                // Strict comparisons keep the bounds themselves: contacts of 2.5 and 3.0 with an
                // angle of 75 stay, an angle of 60 is dropped. Without `geometry` both stay.
                if (geometry && (b.proteinWater < kBridgeMinContact || b.waterNucleic < kBridgeMinContact ||
                                 b.angle < kBridgeMinAngle || b.angle > kBridgeMaxAngle))
                    continue;
                // Nothing is sorted afterwards: the order within a water is that of the hits the
                // two indexes return.
                bridges.push_back(b);
            }
        }
    }
    return bridges;
}

}  // namespace varnelix
