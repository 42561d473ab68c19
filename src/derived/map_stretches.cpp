#include "derived/map_stretches.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "derived/map_secondary_structure.hpp"
#include "derived/map_sizes.hpp"

namespace varnelix::map_layout {

namespace {

// The rows of strand `a`, which forms no duplex: one that pairs with itself
// (a hairpin, a stem of RNA) folds at the middle of its pairs; one without
// pairs is a column. True when it folds.
bool loneStrandRows(const Strands& strands, std::size_t a, const std::vector<MapNucleotide>& nucleotides,
                    std::vector<Row>& rows) {
    const std::vector<int>& strand = strands.members[a];
    std::map<int, int> place;  // in the strand
    for (std::size_t k = 0; k < strand.size(); ++k) place[strand[k]] = static_cast<int>(k);
    std::vector<int> middles;
    for (std::size_t k = 0; k < strand.size(); ++k) {
        const int p = nucleotides[static_cast<std::size_t>(strand[k])].partner;
        if (p < 0 || strands.ofNucleotide[static_cast<std::size_t>(p)] != a) continue;
        const int q = place.at(p);
        if (q > static_cast<int>(k)) middles.push_back(static_cast<int>(k) + q);
    }
    if (middles.empty()) {
        for (int n : strand) rows.push_back({n, -1});
        return false;
    }
    std::nth_element(middles.begin(), middles.begin() + static_cast<long>(middles.size() / 2), middles.end());
    const int fold = middles[middles.size() / 2] / 2;  // the place of the last nucleotide of the left column
    std::vector<int> down, up;
    for (std::size_t k = 0; k < strand.size(); ++k) (static_cast<int>(k) <= fold ? down : up).push_back(strand[k]);
    rows = ladderRows(down, up, nucleotides);
    return true;
}

// A piece of a strand, cut where the strand its pairs lead to changes.
struct StrandPiece {
    std::vector<int> members;
    long target = -1;  // the strand its pairs to other strands lead to
    bool start = false, end = false;
    std::vector<int> up;  // a whole strand's ladder: the strands it pairs with, in its right column
};

// Each strand cut where the strand its pairs lead to changes (a template
// paired with a primer and a downstream strand), in order of the strands;
// `pieceOf` each nucleotide's piece.
std::vector<StrandPiece> cutStrandsIntoPieces(const Strands& strands, const std::vector<MapNucleotide>& nucleotides,
                                              std::vector<int>& pieceOf) {
    std::vector<StrandPiece> pieces;
    pieceOf.assign(nucleotides.size(), -1);
    for (std::size_t a = 0; a < strands.members.size(); ++a) {
        StrandPiece current;
        current.start = true;
        for (const int n : strands.members[a]) {
            const int p = nucleotides[static_cast<std::size_t>(n)].partner;
            const long to = p >= 0 && strands.ofNucleotide[static_cast<std::size_t>(p)] != a
                                ? static_cast<long>(strands.ofNucleotide[static_cast<std::size_t>(p)])
                                : -1;
            if (to >= 0 && current.target >= 0 && to != current.target) {
                pieces.push_back(std::move(current));
                current = StrandPiece{};
            }
            if (to >= 0) current.target = to;
            current.members.push_back(n);
            pieceOf[static_cast<std::size_t>(n)] = static_cast<int>(pieces.size());
        }
        current.end = true;
        pieces.push_back(std::move(current));
    }
    return pieces;
}

// Each of `count` pieces with the piece of another strand it pairs with
// most; -1 for none.
std::vector<int> matchPieces(const Strands& strands, const std::vector<MapNucleotide>& nucleotides,
                             const std::vector<int>& pieceOf, std::size_t count) {
    std::map<std::pair<int, int>, int> between;
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        const int p = nucleotides[n].partner;
        if (p < 0) continue;
        const int x = pieceOf[n], y = pieceOf[static_cast<std::size_t>(p)];
        if (x < y && strands.ofNucleotide[n] != strands.ofNucleotide[static_cast<std::size_t>(p)]) ++between[{x, y}];
    }
    std::vector<std::tuple<int, int, int>> byCount;
    for (const auto& [xy, pairs] : between) byCount.emplace_back(-pairs, xy.first, xy.second);
    std::sort(byCount.begin(), byCount.end());
    std::vector<int> match(count, -1);
    for (const auto& [pairs, x, y] : byCount) {
        if (match[static_cast<std::size_t>(x)] >= 0 || match[static_cast<std::size_t>(y)] >= 0) continue;
        match[static_cast<std::size_t>(x)] = y;
        match[static_cast<std::size_t>(y)] = x;
    }
    return match;
}

// A strand whose every piece pairs with the whole of another strand (a
// template with its primer and its downstream strand): one ladder, the
// other strands one after the other in its right column. Its first piece
// becomes the whole strand, matched -2 - the first of those strands' pieces
// and holding them in `up`; returns the pieces drawn with it.
std::vector<char> joinWholeStrands(const Strands& strands, std::vector<StrandPiece>& pieces, std::vector<int>& match) {
    std::vector<char> done(pieces.size(), 0);
    std::vector<int> firstPiece(strands.members.size(), -1), lastPiece(strands.members.size(), -1);
    for (std::size_t t = 0; t < pieces.size(); ++t) {
        const std::size_t a = strands.ofNucleotide[static_cast<std::size_t>(pieces[t].members.front())];
        if (firstPiece[a] < 0) firstPiece[a] = static_cast<int>(t);
        lastPiece[a] = static_cast<int>(t);
    }
    for (std::size_t a = 0; a < strands.members.size(); ++a) {
        const int from = firstPiece[a], to = lastPiece[a];
        if (from < 0 || from == to) continue;
        bool whole = true;
        std::vector<int> partners;
        for (int t = from; t <= to && whole; ++t) {
            const int other = match[static_cast<std::size_t>(t)];
            whole = other >= 0 && !done[static_cast<std::size_t>(other)] && pieces[static_cast<std::size_t>(other)].start &&
                    pieces[static_cast<std::size_t>(other)].end;
            partners.push_back(other);
        }
        if (!whole) continue;
        std::vector<int> up;
        for (auto it = partners.rbegin(); it != partners.rend(); ++it)
            up.insert(up.end(), pieces[static_cast<std::size_t>(*it)].members.begin(),
                      pieces[static_cast<std::size_t>(*it)].members.end());
        for (int t = from; t <= to; ++t) done[static_cast<std::size_t>(t)] = 1;
        for (const int other : partners) done[static_cast<std::size_t>(other)] = 1;
        pieces[static_cast<std::size_t>(from)].members = strands.members[a];
        pieces[static_cast<std::size_t>(from)].end = true;
        match[static_cast<std::size_t>(from)] = -2 - partners.front();  // drawn below with `up`
        pieces[static_cast<std::size_t>(from)].up = std::move(up);
        done[static_cast<std::size_t>(from)] = 0;
    }
    return done;
}

// The stretches of the pieces not drawn with another, in their order: a
// whole strand's ladder, a duplex with the piece it matches, or a piece
// matched with none by its own secondary structure.
void stretchesOfPieces(const std::vector<StrandPiece>& pieces, const std::vector<int>& match,
                       const std::vector<char>& done, const std::vector<MapNucleotide>& nucleotides,
                       std::vector<Stretch>& stretches, std::vector<std::vector<int>>& rings) {
    for (std::size_t t = 0; t < pieces.size(); ++t) {
        const StrandPiece& piece = pieces[t];
        if (done[t]) continue;
        const int chain = nucleotides[static_cast<std::size_t>(piece.members.front())].chain;
        if (match[t] <= -2) {
            cutIntoStretches(ladderRows(piece.members, piece.up, nucleotides), chain,
                             nucleotides[static_cast<std::size_t>(pieces[static_cast<std::size_t>(-2 - match[t])].members.front())].chain,
                             stretches);
            continue;
        }
        const int other = match[t];
        if (other < 0) {
            secondaryStructureStretches(piece.members, piece.start, piece.end, nucleotides, stretches, rings);
            continue;
        }
        if (static_cast<std::size_t>(other) < t) continue;  // drawn with its partner
        const std::vector<int>& up = pieces[static_cast<std::size_t>(other)].members;
        const std::size_t from = stretches.size();
        cutIntoStretches(ladderRows(piece.members, up, nucleotides), chain,
                         nucleotides[static_cast<std::size_t>(up.front())].chain, stretches);
        // A piece inside its strand goes on (not the strand's 5' or 3' end).
        stretches[from].above = stretches[from].above || !piece.start;
        stretches.back().below = stretches.back().below || !piece.end;
    }
}

// A strand cut where the strand its pairs lead to changes: each piece a
// duplex with the piece of the other strand it pairs with most, or drawn by
// its own secondary structure; in order of the strands.
void pieceStretches(const Strands& strands, const std::vector<MapNucleotide>& nucleotides,
                    std::vector<Stretch>& stretches, std::vector<std::vector<int>>& rings) {
    std::vector<int> pieceOf;
    std::vector<StrandPiece> pieces = cutStrandsIntoPieces(strands, nucleotides, pieceOf);
    std::vector<int> match = matchPieces(strands, nucleotides, pieceOf, pieces.size());
    const std::vector<char> done = joinWholeStrands(strands, pieces, match);
    stretchesOfPieces(pieces, match, done, nucleotides, stretches, rings);
}

}  // namespace

std::vector<Row> ladderRows(const std::vector<int>& down, const std::vector<int>& up,
                            const std::vector<MapNucleotide>& nucleotides) {
    std::vector<int> reversed(up.rbegin(), up.rend());
    std::map<int, int> placeInReversed;
    for (std::size_t k = 0; k < reversed.size(); ++k) placeInReversed[reversed[k]] = static_cast<int>(k);
    std::vector<std::pair<int, int>> anchors;  // (place in down, place in reversed), by place in down
    for (std::size_t i = 0; i < down.size(); ++i) {
        const int partner = nucleotides[static_cast<std::size_t>(down[i])].partner;
        const auto it = placeInReversed.find(partner);
        if (partner >= 0 && it != placeInReversed.end()) anchors.emplace_back(static_cast<int>(i), it->second);
    }
    // The longest run of anchors increasing in both strands (patience sorting).
    std::vector<int> tails, tailAnchor, previous(anchors.size(), -1);
    for (std::size_t a = 0; a < anchors.size(); ++a) {
        const int j = anchors[a].second;
        const auto at = std::lower_bound(tails.begin(), tails.end(), j);
        const std::size_t k = static_cast<std::size_t>(at - tails.begin());
        if (k > 0) previous[a] = tailAnchor[k - 1];
        if (at == tails.end()) {
            tails.push_back(j);
            tailAnchor.push_back(static_cast<int>(a));
        } else {
            *at = j;
            tailAnchor[k] = static_cast<int>(a);
        }
    }
    std::vector<std::pair<int, int>> kept;
    for (int a = tailAnchor.empty() ? -1 : tailAnchor.back(); a >= 0; a = previous[static_cast<std::size_t>(a)])
        kept.push_back(anchors[static_cast<std::size_t>(a)]);
    std::reverse(kept.begin(), kept.end());

    std::vector<Row> rows;
    auto unpaired = [&](int fromDown, int toDown, int fromUp, int toUp, bool alignBottom) {
        const int a = toDown - fromDown, b = toUp - fromUp, n = std::max(a, b);
        for (int r = 0; r < n; ++r) {
            Row row;
            const int i = alignBottom ? r - (n - a) : r, j = alignBottom ? r - (n - b) : r;
            if (i >= 0 && i < a) row.left = down[static_cast<std::size_t>(fromDown + i)];
            if (j >= 0 && j < b) row.right = reversed[static_cast<std::size_t>(fromUp + j)];
            rows.push_back(row);
        }
    };
    int i = 0, j = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // Overhangs before the first pair end at it; the nucleotides between
        // two pairs (a mismatch, a bulge) stand opposite each other.
        unpaired(i, kept[k].first, j, kept[k].second, k == 0);
        rows.push_back({down[static_cast<std::size_t>(kept[k].first)], reversed[static_cast<std::size_t>(kept[k].second)]});
        i = kept[k].first + 1;
        j = kept[k].second + 1;
    }
    unpaired(i, static_cast<int>(down.size()), j, static_cast<int>(reversed.size()), false);
    return rows;
}

std::size_t stretchLength(std::size_t rows) {
    const std::size_t pieces = (rows + kMapRowsPerLadder - 1) / kMapRowsPerLadder;
    return pieces == 0 ? 0 : (rows + pieces - 1) / pieces;
}

void cutIntoStretches(const std::vector<Row>& rows, int chain, int rightChain, std::vector<Stretch>& stretches) {
    const std::size_t length = stretchLength(rows.size());
    const bool folded = rightChain == chain;
    for (std::size_t from = 0; from < rows.size(); from += length) {
        const std::size_t to = std::min(rows.size(), from + length);
        Stretch st{{rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(to)},
                   chain, rightChain, from > 0, to < rows.size(), folded && to == rows.size()};
        stretches.push_back(std::move(st));
    }
}

void collectStretches(const Strands& strands, const std::vector<MapNucleotide>& nucleotides, bool secondaryStructure,
                      std::vector<Stretch>& stretches, std::vector<std::vector<int>>& rings) {
    if (secondaryStructure) return pieceStretches(strands, nucleotides, stretches, rings);
    for (std::size_t a = 0; a < strands.members.size(); ++a) {
        std::vector<Row> rows;
        int rightChain = -1;
        const std::vector<int>& strand = strands.members[a];
        const int chain = nucleotides[static_cast<std::size_t>(strand.front())].chain;
        if (strands.partner[a] >= 0) {
            const std::size_t b = static_cast<std::size_t>(strands.partner[a]);
            if (b < a) continue;  // drawn with its partner
            rows = ladderRows(strand, strands.members[b], nucleotides);
            rightChain = nucleotides[static_cast<std::size_t>(strands.members[b].front())].chain;
        } else if (loneStrandRows(strands, a, nucleotides, rows)) {
            rightChain = chain;
        }
        cutIntoStretches(rows, chain, rightChain, stretches);
    }
}

void keepMostContacted(const InterfaceMap& map, std::vector<Stretch>& stretches) {
    if (stretches.size() <= static_cast<std::size_t>(kMapMostLadders)) return;
    std::vector<int> stretchOf(map.nucleotides.size(), -1);
    for (std::size_t t = 0; t < stretches.size(); ++t)
        for (const Row& r : stretches[t].rows)
            for (int n : {r.left, r.right})
                if (n >= 0) stretchOf[static_cast<std::size_t>(n)] = static_cast<int>(t);
    for (const auto* lines : {&map.bonds, &map.bridges})
        for (const MapLine& l : *lines) ++stretches[static_cast<std::size_t>(stretchOf[static_cast<std::size_t>(l.nucleotide)])].contacts;
    std::vector<std::size_t> order(stretches.size());
    for (std::size_t t = 0; t < order.size(); ++t) order[t] = t;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return stretches[a].contacts > stretches[b].contacts;
    });
    std::vector<char> keep(stretches.size(), 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(kMapMostLadders); ++k) keep[order[k]] = 1;
    std::vector<Stretch> kept;
    for (std::size_t t = 0; t < stretches.size(); ++t) {
        if (!keep[t]) continue;
        stretches[t].under = stretches[t].under && t > 0 && keep[t - 1];  // under a stretch left out: a place of its own
        kept.push_back(std::move(stretches[t]));
    }
    stretches = std::move(kept);
}

void placeLadderRows(const std::vector<Stretch>& stretches, InterfaceMap& out) {
    out.ladders.resize(stretches.size());
    for (std::size_t t = 0; t < stretches.size(); ++t) {
        MapLadder& l = out.ladders[t];
        l.leftChain = stretches[t].leftChain;
        bool anyRight = false;
        for (std::size_t r = 0; r < stretches[t].rows.size(); ++r) {
            const Row& row = stretches[t].rows[r];
            const double y = kTop + stretches[t].drop + kHeaderHeight + kRowPitch / 2 + static_cast<double>(r) * kRowPitch;
            for (const int n : {row.left, row.right}) {
                if (n < 0) continue;
                MapNucleotide& m = out.nucleotides[static_cast<std::size_t>(n)];
                m.ladder = static_cast<int>(t);
                m.right = n == row.right;
                m.y = y;
            }
            if (row.right >= 0) anyRight = true;
            if (row.left >= 0 && row.right >= 0 && out.nucleotides[static_cast<std::size_t>(row.left)].partner == row.right)
                l.rungs.emplace_back(row.left, row.right);
        }
        l.rightChain = anyRight ? stretches[t].rightChain : -1;
        l.continuesAbove = stretches[t].above;
        l.continuesBelow = stretches[t].below;
        l.folded = stretches[t].folded && anyRight;
        l.stem = stretches[t].stem;
        l.place = stretches[t].under && t > 0 ? out.ladders[t - 1].place : static_cast<int>(t);
        l.y = kTop + stretches[t].drop;
        l.height = kHeaderHeight + static_cast<double>(stretches[t].rows.size()) * kRowPitch + kHeaderHeight;
    }
}

}  // namespace varnelix::map_layout
