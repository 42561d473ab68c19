#include "derived/map_secondary_structure.hpp"

#include <algorithm>
#include <map>

#include "derived/map_sizes.hpp"

namespace varnelix::map_layout {

namespace {

// A stem or a run of the strand, in places along it, before it is cut into
// stretches.
struct Piece {
    int first, last;
    Stretch stretch;
    int junctionEnd = -1;  // a stem closing a multi-branch loop: the place of its inner 3' nucleotide
};

// Each place's partner within the strand, by place; -1 for none.
std::vector<int> partnersByPlace(const std::vector<int>& strand, const std::vector<MapNucleotide>& nucleotides) {
    const int count = static_cast<int>(strand.size());
    std::map<int, int> place;
    for (int k = 0; k < count; ++k) place[strand[static_cast<std::size_t>(k)]] = k;
    std::vector<int> partner(strand.size(), -1);
    for (int k = 0; k < count; ++k) {
        const int p = nucleotides[static_cast<std::size_t>(strand[static_cast<std::size_t>(k)])].partner;
        const auto it = place.find(p);
        if (p >= 0 && it != place.end()) partner[static_cast<std::size_t>(k)] = it->second;
    }
    return partner;
}

// The innermost pair of the stem from pair (k, q) inwards, and whether a
// hairpin's loop lies inside it (or two branches or more: a multi-branch
// loop).
struct InnerPair {
    int i, j;
    bool hairpin;
};
InnerPair innermostPair(const std::vector<int>& partner, int k, int q) {
    int i = k, j = q;
    for (;;) {
        int ni = i + 1, nj = j - 1;
        while (ni < j && partner[static_cast<std::size_t>(ni)] < 0) ++ni;
        while (nj > i && partner[static_cast<std::size_t>(nj)] < 0) --nj;
        if (ni >= j) return {i, j, true};
        if (ni < nj && partner[static_cast<std::size_t>(ni)] == nj) {
            i = ni;
            j = nj;
            continue;
        }
        return {i, j, false};
    }
}

// The ring of the multi-branch loop inside pair (i, j): i, the loop's
// unpaired nucleotides and each branch's outer pair in order, then j.
std::vector<int> ringOf(const std::vector<int>& strand, const std::vector<int>& partner, int i, int j) {
    auto at = [&](int k) { return strand[static_cast<std::size_t>(k)]; };
    std::vector<int> ring{at(i)};
    for (int m = i + 1; m < j;) {
        ring.push_back(at(m));
        const int p = partner[static_cast<std::size_t>(m)];
        if (p > m) ring.push_back(at(p));
        m = p > m ? p + 1 : m + 1;
    }
    ring.push_back(at(j));
    return ring;
}

// A stem from each outermost pair not yet in one; the places it takes
// marked `used`.
void addStems(const std::vector<int>& strand, const std::vector<int>& partner, int chain,
              const std::vector<MapNucleotide>& nucleotides, std::vector<char>& used, std::vector<Piece>& pieces,
              std::vector<std::vector<int>>& rings) {
    const int count = static_cast<int>(strand.size());
    auto at = [&](int k) { return strand[static_cast<std::size_t>(k)]; };
    for (int k = 0; k < count; ++k) {
        const int q = partner[static_cast<std::size_t>(k)];
        if (q <= k || used[static_cast<std::size_t>(k)]) continue;
        const auto [i, j, hairpin] = innermostPair(partner, k, q);
        if (!hairpin) rings.push_back(ringOf(strand, partner, i, j));
        std::vector<int> down, up;
        const int loop = hairpin ? j - i - 1 : 0;
        const int downTo = i + (loop + 1) / 2;  // the last place of the left column
        for (int m = k; m <= (hairpin ? downTo : i); ++m) down.push_back(at(m));
        for (int m = hairpin ? downTo + 1 : j; m <= q; ++m) up.push_back(at(m));
        for (int m = k; m <= (hairpin ? q : i); ++m) used[static_cast<std::size_t>(m)] = 1;
        for (int m = j; m <= q; ++m) used[static_cast<std::size_t>(m)] = 1;
        Stretch st{ladderRows(down, up, nucleotides), chain, chain, false, false, hairpin};
        st.stem = true;
        pieces.push_back({k, q, std::move(st), hairpin ? -1 : j});
    }
}

// A column per run of places in no stem.
void addRuns(const std::vector<int>& strand, bool chainStart, bool chainEnd, int chain, const std::vector<char>& used,
             std::vector<Piece>& pieces) {
    const int count = static_cast<int>(strand.size());
    for (int k = 0; k < count;) {
        if (used[static_cast<std::size_t>(k)]) {
            ++k;
            continue;
        }
        // A run inside the chain goes on above and below (not a 5' or 3' end).
        Stretch st{{}, chain, -1, k > 0 || !chainStart, false, false};
        const int first = k;
        for (; k < count && !used[static_cast<std::size_t>(k)]; ++k) st.rows.push_back({strand[static_cast<std::size_t>(k)], -1});
        st.below = k < count || !chainEnd;
        pieces.push_back({first, k - 1, std::move(st)});
    }
}

// A piece in its place: how far below the others, and whether it hangs
// straight under the piece before it.
struct Placed {
    std::size_t piece;
    double drop;
    bool under;
};

// A piece placed at one level of a junction.
struct Child {
    std::size_t end;  // in the order, past the child and what hangs below it
    bool branch;
    std::size_t piece;
};

// Where a junction's closing stem stands among what was placed inside it
// (from `order[from]` on): after the first half of its branches. Of an odd
// number of branches, three or more, the middle one and what hangs below it
// lower, clear of the closing stem's ladder and its chain's name, and the
// closing stem right before the branch's own stem (a junction's left
// branches come before its closing stem).
std::size_t closingStemPlace(std::vector<Placed>& order, std::size_t from, const std::vector<Child>& inner) {
    std::size_t branches = 0;
    for (const Child& c : inner) branches += c.branch;
    const bool middleUnder = branches >= 3 && branches % 2 == 1;
    std::size_t at = from, seen = 0;
    for (const Child& c : inner) {
        if (seen == branches / 2 && (!middleUnder || c.branch)) {
            if (middleUnder) {
                for (std::size_t k = at; k < c.end; ++k) order[k].drop += kHeaderHeight + kRowPitch;
                while (order[at].piece != c.piece) ++at;
                order[at].under = true;
            }
            break;
        }
        at = c.end;
        seen += c.branch;
    }
    return at;
}

// The pieces from `t` on that start before place `end`, in the order they
// stand, `drop` below the top; each multi-branch loop as a junction, its
// branches hanging below its closing stem's last pair with the loop's own
// strands between them (nested loops alike, one level lower), which the
// loop's ring joins between the closing stem's foot and the branches' heads.
// The pieces of this level are listed in `children`. Returns the first
// piece past them.
std::size_t arrangeJunctions(const std::vector<Piece>& pieces, std::size_t t, int end, double drop,
                             std::vector<Child>* children, std::vector<Placed>& order) {
    while (t < pieces.size() && pieces[t].first < end) {
        const std::size_t own = t;
        const Piece& p = pieces[t];
        if (p.junctionEnd < 0) {
            order.push_back({t, drop, false});
            ++t;
        } else {
            // The rows of its last ladder (cutIntoStretches), whose foot is the loop's.
            const std::size_t all = p.stretch.rows.size(), length = stretchLength(all);
            const std::size_t rows = all == 0 ? 0 : all - (all - 1) / length * length;
            const std::size_t from = order.size();
            std::vector<Child> inner;
            const std::size_t next = arrangeJunctions(pieces, t + 1, p.junctionEnd,
                                                      drop + static_cast<double>(rows) * kRowPitch + kRowPitch / 2,
                                                      &inner, order);
            const std::size_t at = closingStemPlace(order, from, inner);
            order.insert(order.begin() + static_cast<long>(at), {t, drop, false});
            t = next;
        }
        if (children) children->push_back({order.size(), p.stretch.stem, own});
    }
    return t;
}

// The chain's 3' tail after a junction's closing stem stands beside that
// stem, not past its branches: a tRNA's ACCA beside its acceptor stem.
void placeTailBesideClosingStem(const std::vector<Piece>& pieces, bool chainEnd, std::vector<Placed>& order) {
    if (order.empty() || order.back().drop != 0 || pieces[order.back().piece].stretch.stem || !chainEnd) return;
    const int before = pieces[order.back().piece].first - 1;
    const auto closing = std::find_if(order.begin(), order.end(), [&](const Placed& o) {
        return pieces[o.piece].junctionEnd >= 0 && pieces[o.piece].last == before;
    });
    if (closing == order.end() || closing + 1 == order.end() - 1) return;
    const Placed tail = order.back();
    order.pop_back();
    auto at = closing + 1;
    if (at != order.end() && at->under) {
        // Past the branch that hangs straight below it, and what hangs below that.
        const double low = at->drop;
        while (at != order.end() && at->drop >= low) ++at;
    }
    order.insert(at, tail);
}

// The placed pieces cut into stretches, in their order.
void cutPlacedPieces(const std::vector<Piece>& pieces, const std::vector<Placed>& order, int chain,
                     std::vector<Stretch>& stretches) {
    for (const Placed& placed : order) {
        const Piece& p = pieces[placed.piece];
        const std::size_t from = stretches.size();
        cutIntoStretches(p.stretch.rows, chain, p.stretch.rightChain, stretches);
        for (std::size_t u = from; u < stretches.size(); ++u) {
            stretches[u].stem = p.stretch.stem;
            stretches[u].folded = stretches[u].folded && p.stretch.folded;
            stretches[u].drop = placed.drop;
        }
        stretches[from].under = placed.under;
        stretches[from].above = stretches[from].above || p.stretch.above;
        stretches.back().below = stretches.back().below || p.stretch.below;
    }
}

}  // namespace

void secondaryStructureStretches(const std::vector<int>& strand, bool chainStart, bool chainEnd,
                                 const std::vector<MapNucleotide>& nucleotides, std::vector<Stretch>& stretches,
                                 std::vector<std::vector<int>>& rings) {
    const int chain = nucleotides[static_cast<std::size_t>(strand.front())].chain;
    const std::vector<int> partner = partnersByPlace(strand, nucleotides);
    std::vector<char> used(strand.size(), 0);
    std::vector<Piece> pieces;
    addStems(strand, partner, chain, nucleotides, used, pieces, rings);
    addRuns(strand, chainStart, chainEnd, chain, used, pieces);
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) { return x.first < y.first; });
    std::vector<Placed> order;
    arrangeJunctions(pieces, 0, static_cast<int>(strand.size()), 0, nullptr, order);
    placeTailBesideClosingStem(pieces, chainEnd, order);
    cutPlacedPieces(pieces, order, chain, stretches);
}

}  // namespace varnelix::map_layout
