#pragma once
// The hydrogen network: each modelled hydrogen that has candidate acceptors
// stands at one of the positions its scan visits, the one that makes the
// strongest bonds (summed strength, -hbondEnergy, of the pairs accepted
// there that are no clash). Hydrogens of different donors that would come
// within 1.6 A of each other, or that would each bond to the other's donor
// (two donors pointing at each other), are decided together: exactly, by a
// branch-and-bound search over every combination of their positions, while
// the set holds at most kNetworkExactSet hydrogens and the search tries at
// most kNetworkSearchLimit positions; past either the best combination found
// stands, which is never worse than the greedy one the search starts from
// (the strongest hydrogen alone first, each at its strongest position that
// meets none placed before it). Single-threaded, in donor order: the same input gives
// the same places whatever the thread count.
#include <cstdint>
#include <vector>

#include "donors/donor_modelling.hpp"

namespace varnelix {

inline constexpr long kNetworkSearchLimit = 1L << 20;
inline constexpr int kNetworkExactSet = 12;  // hydrogens decided together exactly, at most

// The working arrays of the network, kept from one structure to the next.
class HydrogenNetwork {
public:
    // Places the hydrogens `scanned` (and the file's hydrogens that the
    // records hold) into lists.placed, in donor order.
    void decide(const Structure& s, AtomPositions at, const std::vector<ScannedHydrogen>& scanned, Cutoffs cut,
                ResultLists& lists);

    // Of the last decision: how many coupled sets were decided together, and
    // how many of them the search limit cut short.
    int coupledSets = 0;
    int searchesCut = 0;

private:
    struct Site {
        Table donorTable = Table::kProtein;
        int donor = 0;
        Name4 name;
        int scanned = -1;  // into `scanned`; -1 for the file's hydrogen
        Vec3 fixed;        // the file's hydrogen
        float fixedTorsion = 0;
        float bond = 0;
        int steps = 1;
        int defaultStep = 0;  // chosen among equals: the planar position, the staggered one of a turn
        int firstStep = -1;   // into the per-step arrays, kept only of a hydrogen that may meet another
        Vec3 place;           // alone, its strongest position
        float placeTorsion = 0;
        int firstCandidate = 0, candidates = 0;
        // The first hydrogen of the group it turns with (an ammonium's
        // three), its own index when it turns alone: a group takes one step.
        int groupLead = -1;
        bool turnsWithPrevious = false;
    };
    struct Candidate {
        int site;
        int order;
        Table table;
        int atom;
    };
    struct LocalPair {
        int member, other, pair;
        bool operator<(const LocalPair& o) const {
            return member != o.member ? member < o.member : other != o.other ? other < o.other : pair < o.pair;
        }
    };
    struct Pair {
        int a, b;
        int bInA, aInB;  // the other's donor among one's candidates, -1 for none
    };

    bool conflict(const Pair& p, int sa, int sb) const;
    int root(int site);
    void solve(const std::vector<int>& members);
    float strengthAt(int site, int step) const { return strength_[static_cast<std::size_t>(sites_[static_cast<std::size_t>(site)].firstStep + step)]; }

    std::vector<Site> sites_;
    std::vector<Candidate> refs_;
    std::vector<Candidate> candidates_;  // per site, contiguous
    std::vector<Vec3> acceptorAt_;       // of candidates_
    std::vector<float> donorAcceptor_;   // of candidates_
    std::vector<Vec3> position_;         // per site and step
    std::vector<float> torsion_;
    std::vector<float> strength_;
    std::vector<std::uint32_t> bonds_;  // bit k: candidate k accepted there
    std::vector<Pair> pairs_;
    std::vector<std::pair<std::int64_t, int>> cells_;  // cell of a donor, site
    std::vector<std::pair<float, int>> near_;
    std::vector<int> choice_;
    std::vector<int> parent_;
    std::vector<char> dirty_, kept_;
    // The search's own.
    std::vector<int> members_, localOf_, order_, orderStart_, assigned_, bestAssigned_, next_, greedy_;
    std::vector<int> adjacencyStart_;
    std::vector<LocalPair> local_;
    std::vector<float> remaining_, value_;
    std::vector<int> decideOrder_;
};

}  // namespace varnelix
