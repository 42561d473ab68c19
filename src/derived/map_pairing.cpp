/*
 * Pairs bases by geometry, from one atom per nucleotide. pairByEdgeAtoms turns each nucleotide
 * into its base letter, pairingEdges picks the atom that letter calls for, and pairBases looks up
 * complementary partners in a grid of cells, then hands out pairs from the shortest up. The
 * letters, the edge atoms and the nucleotides are parallel arrays under one index, which is also
 * what MapNucleotide::partner stores.
 */
#include "derived/map_pairing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>

#include "chemistry/residues.hpp"

namespace varnelix::map_layout {

namespace {

// Also the edge of a grid cell in pairBases: two atoms this close lie at most one cell apart along
// each axis.
constexpr float kPairDistance = 3.3f;  // purine N1 to pyrimidine N3

// The one-letter base of a nucleotide name ("DG " G, " U " U); ' ' for none.
char baseLetter(Name3 name) {
    const ResidueRow* r = residueRow(name);
    return r ? r->base : ' ';
}
bool isPurine(char b) { return b == 'A' || b == 'G'; }
bool isPyrimidine(char b) { return b == 'C' || b == 'T' || b == 'U'; }
// The order of the arguments matters: ('G', 'C') is true, ('C', 'G') false.
bool complementary(char purine, char pyrimidine) {
    return (purine == 'A' && (pyrimidine == 'T' || pyrimidine == 'U')) ||
           (purine == 'G' && (pyrimidine == 'C' || pyrimidine == 'U'));
}

struct PairingAtom {
    bool present = false;
    Vec3 at;
};

// Each nucleotide's pairing-edge atom, a purine's N1 and a pyrimidine's N3,
// from the first model that holds nucleic acid.
std::vector<PairingAtom> pairingEdges(const AtomTable& na, const std::vector<int>& nucleotideOfAtom,
                                      const std::vector<char>& letter) {
    std::vector<PairingAtom> edge(letter.size());
    for (int i = 0; i < na.count; ++i) {
        // Needs a valid index for each atom, as collectNucleotides gives; a -1 would become a huge
        // subscript.
        const std::size_t n = static_cast<std::size_t>(nucleotideOfAtom[static_cast<std::size_t>(i)]);
        // Purines and pyrimidines both have an N1 and an N3, so the letter must decide. An unknown
        // letter looks for N3 too, without effect, since pairBases passes over it.
        const Name3 pairing = isPurine(letter[n]) ? Name3("N1 ") : Name3("N3 ");
        PairingAtom& e = edge[n];
        if (!e.present && na.model[i] == na.model[0] && na.atom[i] == pairing) e = {true, na.pos[i]};
    }
    return edge;
}

// Pairs of nucleotides by their pairing-edge atoms, each nucleotide in its
// closest pair.
void pairBases(const std::vector<PairingAtom>& edge, const std::vector<char>& letter,
               std::vector<MapNucleotide>& nucleotides) {
    auto cellOf = [](Vec3 p) {
        // floor, not a cast, keeps the cells on both sides of zero apart: -1.0 falls in cell -1,
        // 1.0 in cell 0. The mask keeps 21 bits per axis, so -1 becomes 2097151 and the three fit
        // in one key without overlap.
        auto c = [](float v) { return static_cast<std::int64_t>(std::floor(v / kPairDistance)) & 0x1fffff; };
        return c(p.x) << 42 | c(p.y) << 21 | c(p.z);
    };
    // Lookups only: the order within a cell is the nucleotides' order.
    std::unordered_map<std::int64_t, std::vector<int>> pyrimidines;
    for (std::size_t n = 0; n < nucleotides.size(); ++n)
        if (edge[n].present && isPyrimidine(letter[n])) pyrimidines[cellOf(edge[n].at)].push_back(static_cast<int>(n));
    struct Candidate {
        float distance;
        int purine, pyrimidine;
    };
    std::vector<Candidate> candidates;
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        if (!edge[n].present || !isPurine(letter[n])) continue;
        const Vec3 p = edge[n].at;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const Vec3 q{p.x + static_cast<float>(dx) * kPairDistance, p.y + static_cast<float>(dy) * kPairDistance,
                                 p.z + static_cast<float>(dz) * kPairDistance};
                    const auto it = pyrimidines.find(cellOf(q));
                    if (it == pyrimidines.end()) continue;
                    for (int m : it->second) {
                        if (!complementary(letter[n], letter[static_cast<std::size_t>(m)])) continue;
                        const Vec3 r = edge[static_cast<std::size_t>(m)].at;
                        const float ex = p.x - r.x, ey = p.y - r.y, ez = p.z - r.z;
                        const float d = std::sqrt(ex * ex + ey * ey + ez * ez);
                        // Neighbouring cells also hold atoms beyond the limit, and masked keys can
                        // coincide for cells far apart, so the true distance decides.
                        if (d <= kPairDistance) candidates.push_back({d, static_cast<int>(n), m});
                    }
                }
    }
    // Indices break ties in distance, so the result doesn't hang on the order in which candidates
    // were found.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.distance, a.purine, a.pyrimidine) < std::tie(b.distance, b.purine, b.pyrimidine);
    });
    // Rounding can put two of the shifted points in one cell and list a pair twice. Such copies
    // have equal distances, so the sort has made them neighbours.
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const Candidate& a, const Candidate& b) {
                                     return a.purine == b.purine && a.pyrimidine == b.pyrimidine;
                                 }),
                     candidates.end());
    for (const Candidate& c : candidates) {
        MapNucleotide& a = nucleotides[static_cast<std::size_t>(c.purine)];
        MapNucleotide& b = nucleotides[static_cast<std::size_t>(c.pyrimidine)];
        // Shortest first, a nucleotide is taken once. With 0-5 at 2.8, 1-5 at 2.9 and 0-6 at 3.0,
        // only 0-5 is made, and 1 and 6 stay unpaired.
        if (a.partner >= 0 || b.partner >= 0) continue;
        a.partner = c.pyrimidine;
        b.partner = c.purine;
    }
}

}  // namespace

void pairByEdgeAtoms(const AtomTable& na, const std::vector<int>& nucleotideOfAtom,
                     std::vector<MapNucleotide>& nucleotides) {
    std::vector<char> letter;
    letter.reserve(nucleotides.size());
    // Each nucleotide needs a first atom here, so this runs before addUnread appends entries whose
    // atom is -1.
    for (const MapNucleotide& n : nucleotides) letter.push_back(baseLetter(na.resName[n.atom]));
    pairBases(pairingEdges(na, nucleotideOfAtom, letter), letter, nucleotides);
}

}  // namespace varnelix::map_layout
