#include "derived/interface_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

#include "chemistry/residues.hpp"
#include "geometry/kernel.hpp"

namespace varnelix {

namespace {

// Sizes of the picture, in its units (pixels at 100%).
constexpr double kRowPitch = 22;       // one nucleotide (or base pair) per row
constexpr double kBoxHeight = 16;
constexpr double kBoxPitch = 20;       // boxes of a lane, one below the other
constexpr double kCharWidth = 6.7;     // of the 11-unit monospace font of the labels
constexpr double kBoxPadding = 8;
constexpr double kColumnWidth = 72;    // phosphate, sugar and base of one nucleotide
constexpr double kPairGap = 12;        // between the bases of a pair
constexpr double kLaneGap = 56;        // between the columns and the first lane of boxes: room for the lines
constexpr double kLaneSpacing = 14;
constexpr double kLadderSpacing = 28;
constexpr double kHeaderHeight = 30;   // the chain names above the columns
constexpr double kTop = 56;            // the legend above the ladders
constexpr double kMargin = 12;
constexpr float kPairDistance = 3.3f;  // purine N1 to pyrimidine N3

// A residue across models: chain, number, insertion code, name.
using ResidueKey = std::tuple<int, int, char, std::uint32_t>;
ResidueKey residueKey(const AtomTable& t, int i) {
    const Name3 n = t.resName[i];
    const std::uint32_t name = static_cast<std::uint32_t>(static_cast<unsigned char>(n.c[0])) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(n.c[1])) << 8 |
                               static_cast<unsigned char>(n.c[2]);
    return {t.chainIndex[i], t.res[i], t.insertion[i], name};
}

// The one-letter base of a nucleotide name ("DG " G, " U " U); ' ' for none.
char baseLetter(Name3 name) {
    const ResidueRow* r = residueRow(name);
    return r ? r->base : ' ';
}
bool isPurine(char b) { return b == 'A' || b == 'G'; }
bool isPyrimidine(char b) { return b == 'C' || b == 'T' || b == 'U'; }
bool complementary(char purine, char pyrimidine) {
    return (purine == 'A' && (pyrimidine == 'T' || pyrimidine == 'U')) ||
           (purine == 'G' && (pyrimidine == 'C' || pyrimidine == 'U'));
}

struct PairingAtom {
    bool present = false;
    Vec3 at;
};

// Pairs of nucleotides by their pairing-edge atoms (of the first model that
// holds nucleic acid), each nucleotide in its closest pair.
void pairBases(const std::vector<PairingAtom>& edge, const std::vector<char>& letter,
               std::vector<MapNucleotide>& nucleotides) {
    auto cellOf = [](Vec3 p) {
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
                        if (d <= kPairDistance) candidates.push_back({d, static_cast<int>(n), m});
                    }
                }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.distance, a.purine, a.pyrimidine) < std::tie(b.distance, b.purine, b.pyrimidine);
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const Candidate& a, const Candidate& b) {
                                     return a.purine == b.purine && a.pyrimidine == b.pyrimidine;
                                 }),
                     candidates.end());
    for (const Candidate& c : candidates) {
        MapNucleotide& a = nucleotides[static_cast<std::size_t>(c.purine)];
        MapNucleotide& b = nucleotides[static_cast<std::size_t>(c.pyrimidine)];
        if (a.partner >= 0 || b.partner >= 0) continue;
        a.partner = c.pyrimidine;
        b.partner = c.purine;
    }
}

// One row of a ladder: a nucleotide of either column, or -1.
struct Row {
    int left = -1, right = -1;
};

// The rows of two strands drawn antiparallel: `down` 5'->3' downwards,
// `up` opposite, its pairs with `down` side by side. Pairs that cannot all
// stand opposite (crossing ones) keep the longest consistent run.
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

// Positions of boxes in one lane, in order, each at least a pitch below the
// one before, as near as can be to where they want to be: the least-squares
// answer, by pooling adjacent violators (linear).
std::vector<double> spreadBoxes(const std::vector<double>& wanted) {
    struct Block {
        double sum;
        int count;
        double mean() const { return sum / count; }
    };
    std::vector<Block> blocks;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        blocks.push_back({wanted[k] - static_cast<double>(k) * kBoxPitch, 1});
        while (blocks.size() > 1 && blocks[blocks.size() - 2].mean() > blocks.back().mean()) {
            blocks[blocks.size() - 2].sum += blocks.back().sum;
            blocks[blocks.size() - 2].count += blocks.back().count;
            blocks.pop_back();
        }
    }
    std::vector<double> placed;
    for (const Block& b : blocks)
        for (int c = 0; c < b.count; ++c) placed.push_back(b.mean() + static_cast<double>(placed.size()) * kBoxPitch);
    return placed;
}

double labelWidth(const std::string& label) {
    std::size_t characters = 0;  // code points: continuation bytes do not count
    for (const char c : label)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++characters;
    return kBoxPadding + kCharWidth * static_cast<double>(characters);
}

// The marks of a nucleotide whose column's outer edge is at `outer`;
// mirrored in a right column.
void placeMarks(MapNucleotide& n, double outer) {
    const double y = n.y;
    auto span = [&](double from, double width) { return n.right ? outer - from - width : outer + from; };
    n.marks[static_cast<int>(MapMark::kPhosphate)] = {span(1, 10), y - 5, 10, 10};
    n.marks[static_cast<int>(MapMark::kSugar)] = {span(16, 11), y - 5.5, 11, 11};
    n.marks[static_cast<int>(MapMark::kMajor)] = {span(32, 40), y - 8, 40, 8};
    n.marks[static_cast<int>(MapMark::kMinor)] = {span(32, 40), y, 40, 8};
    n.marks[static_cast<int>(MapMark::kBase)] = {span(32, 40), y - 8, 40, 16};
}

// One nucleotide per residue across models, and what pairing reads of each.
struct NucleotideIndex {
    std::vector<int> ofAtom;        // per atom of the nucleic-acid table
    std::vector<PairingAtom> edge;  // per nucleotide: a purine's N1, a pyrimidine's N3
    std::vector<char> letter;       // per nucleotide: its base
};

// Nucleotides, the same residue of every model one; pairing atoms from the
// first model that holds nucleic acid.
void collectNucleotides(const AtomTable& na, NucleotideIndex& index, std::vector<MapNucleotide>& nucleotides) {
    std::map<ResidueKey, int> nucleotideOf;
    index.ofAtom.assign(static_cast<std::size_t>(na.count), -1);
    for (int i = 0; i < na.count; ++i) {
        int n;
        if (i > 0 && residueKey(na, i) == residueKey(na, i - 1)) {
            n = index.ofAtom[static_cast<std::size_t>(i - 1)];
        } else {
            const auto [it, fresh] = nucleotideOf.try_emplace(residueKey(na, i), static_cast<int>(nucleotides.size()));
            n = it->second;
            if (fresh) {
                MapNucleotide m;
                m.atom = i;
                m.chain = na.chainIndex[i];
                nucleotides.push_back(m);
                index.edge.emplace_back();
                index.letter.push_back(baseLetter(na.resName[i]));
            }
        }
        index.ofAtom[static_cast<std::size_t>(i)] = n;
        const char b = index.letter[static_cast<std::size_t>(n)];
        const Name3 pairing = isPurine(b) ? Name3("N1 ") : Name3("N3 ");
        PairingAtom& e = index.edge[static_cast<std::size_t>(n)];
        if (!e.present && na.model[i] == na.model[0] && na.atom[i] == pairing) e = {true, na.pos[i]};
    }
}

struct Strands {
    std::vector<std::vector<int>> members;   // each chain's nucleotides in file order, chains in order of appearance
    std::vector<std::size_t> ofNucleotide;
    std::vector<long> partner;               // the strand of its duplex, or -1
};

// The number and insertion code of a nucleotide, read or not.
std::pair<int, char> numberOf(const Structure& s, const MapNucleotide& n) {
    if (n.unread >= 0) {
        const UnreadResidue& u = s.summary.unreadResidues[static_cast<std::size_t>(n.unread)];
        return {u.number, u.insertion};
    }
    return {s.nucleic.res[n.atom], s.nucleic.insertion[n.atom]};
}

// Strands, then duplexes: each strand with the one it pairs with most. A
// nucleotide not read goes before the first of its chain numbered after it.
void collectStrands(const Structure& s, const std::vector<MapNucleotide>& nucleotides, Strands& strands) {
    std::map<int, std::size_t> strandOfChain;
    strands.ofNucleotide.resize(nucleotides.size());
    std::vector<std::vector<int>> unread;  // per strand, in file order
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        const auto [it, fresh] = strandOfChain.try_emplace(nucleotides[n].chain, strands.members.size());
        if (fresh) {
            strands.members.emplace_back();
            unread.emplace_back();
        }
        (nucleotides[n].unread >= 0 ? unread : strands.members)[it->second].push_back(static_cast<int>(n));
        strands.ofNucleotide[n] = it->second;
    }
    for (std::size_t a = 0; a < unread.size(); ++a) {
        if (unread[a].empty()) continue;
        strands.members[a] = nucleotidesInPlace(strands.members[a], unread[a], [&](int n) {
            return numberOf(s, nucleotides[static_cast<std::size_t>(n)]);
        });
    }
    std::map<std::pair<std::size_t, std::size_t>, int> pairsBetween;
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        const int p = nucleotides[n].partner;
        if (p < 0) continue;
        const std::size_t a = strands.ofNucleotide[n], b = strands.ofNucleotide[static_cast<std::size_t>(p)];
        if (a < b) ++pairsBetween[{a, b}];
    }
    std::vector<std::tuple<int, std::size_t, std::size_t>> byCount;
    for (const auto& [strandsOfPair, count] : pairsBetween) byCount.emplace_back(-count, strandsOfPair.first, strandsOfPair.second);
    std::sort(byCount.begin(), byCount.end());
    strands.partner.assign(strands.members.size(), -1);
    for (const auto& [count, a, b] : byCount) {
        if (strands.partner[a] >= 0 || strands.partner[b] >= 0) continue;
        strands.partner[a] = static_cast<long>(b);
        strands.partner[b] = static_cast<long>(a);
    }
}

// The rows of one ladder, and what its MapLadder says of them.
struct Stretch {
    std::vector<Row> rows;
    int leftChain, rightChain;
    bool above, below, folded;
    int contacts = 0;  // lines to its nucleotides, counted when there are too many stretches
    bool stem = false;  // a stem of a chain's secondary structure
    double drop = 0;    // how far below the others it stands: a branch of a multi-branch loop
    bool under = false;  // drawn below the stretch before it, at its x (MapLadder::place)
};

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

// The rows of each stretch that `rows` rows are cut into: at most
// kMapRowsPerLadder, as even as can be (the last may have fewer).
std::size_t stretchLength(std::size_t rows) {
    const std::size_t pieces = (rows + kMapRowsPerLadder - 1) / kMapRowsPerLadder;
    return pieces == 0 ? 0 : (rows + pieces - 1) / pieces;
}

// Rows cut into stretches of stretchLength rows.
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

// Strand `a`, which forms no duplex, by its secondary structure: each stem
// (pairs one inside the next with no pair between them: stacked, or across
// a bulge or an interior loop) a ladder, its 5' strand down the left column
// and its 3' strand up the right, a hairpin's loop shared between the two
// below its last pair (folded); the nucleotides of no stem (the ends, the
// strands of a multi-branch loop) a column per run; all in order of their
// first nucleotide.
void secondaryStructureStretches(const std::vector<int>& strand, bool chainStart, bool chainEnd,
                                 const std::vector<MapNucleotide>& nucleotides, std::vector<Stretch>& stretches,
                                 std::vector<std::vector<int>>& rings) {
    const int count = static_cast<int>(strand.size());
    const int chain = nucleotides[static_cast<std::size_t>(strand.front())].chain;
    std::map<int, int> place;
    for (int k = 0; k < count; ++k) place[strand[static_cast<std::size_t>(k)]] = k;
    std::vector<int> partner(strand.size(), -1);  // by place, within the piece of strand
    for (int k = 0; k < count; ++k) {
        const int p = nucleotides[static_cast<std::size_t>(strand[static_cast<std::size_t>(k)])].partner;
        const auto it = place.find(p);
        if (p >= 0 && it != place.end()) partner[static_cast<std::size_t>(k)] = it->second;
    }
    struct Piece {
        int first, last;
        Stretch stretch;
        int junctionEnd = -1;  // a stem closing a multi-branch loop: the place of its inner 3' nucleotide
    };
    std::vector<Piece> pieces;
    std::vector<char> used(strand.size(), 0);
    auto at = [&](int k) { return strand[static_cast<std::size_t>(k)]; };
    for (int k = 0; k < count; ++k) {
        const int q = partner[static_cast<std::size_t>(k)];
        if (q <= k || used[static_cast<std::size_t>(k)]) continue;
        // The stem from pair (k, q) inwards.
        int i = k, j = q;
        bool hairpin = false;
        for (;;) {
            int ni = i + 1, nj = j - 1;
            while (ni < j && partner[static_cast<std::size_t>(ni)] < 0) ++ni;
            while (nj > i && partner[static_cast<std::size_t>(nj)] < 0) --nj;
            if (ni >= j) {
                hairpin = true;
                break;
            }
            if (ni < nj && partner[static_cast<std::size_t>(ni)] == nj) {
                i = ni;
                j = nj;
                continue;
            }
            break;
        }
        if (!hairpin) {
            // Two branches or more inside (i, j): a multi-branch loop.
            std::vector<int> ring{at(i)};
            for (int m = i + 1; m < j;) {
                ring.push_back(at(m));
                const int p = partner[static_cast<std::size_t>(m)];
                if (p > m) ring.push_back(at(p));
                m = p > m ? p + 1 : m + 1;
            }
            ring.push_back(at(j));
            rings.push_back(std::move(ring));
        }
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
    for (int k = 0; k < count;) {
        if (used[static_cast<std::size_t>(k)]) {
            ++k;
            continue;
        }
        // A run inside the chain goes on above and below (not a 5' or 3' end).
        Stretch st{{}, chain, -1, k > 0 || !chainStart, false, false};
        const int first = k;
        for (; k < count && !used[static_cast<std::size_t>(k)]; ++k) st.rows.push_back({at(k), -1});
        st.below = k < count || !chainEnd;
        pieces.push_back({first, k - 1, std::move(st)});
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) { return x.first < y.first; });
    // A multi-branch loop as a junction: its closing stem above, among its
    // branches (after the first half of them), which hang below its last
    // pair with the loop's own strands between them; nested loops alike.
    // Of an odd number of branches, three or more, the middle one hangs
    // straight under the closing stem, lower than the others, so that a
    // tRNA reads as a cloverleaf: the D arm left, the anticodon arm below,
    // the T arm right. The loop's ring then closes between the closing
    // stem's foot and the branches' heads.
    struct Placed {
        std::size_t piece;
        double drop;
        bool under;
    };
    std::vector<Placed> order;
    struct Child {
        std::size_t end;  // in `order`, past the child and what hangs below it
        bool branch;
        std::size_t piece;
    };
    auto arrange = [&](auto& self, std::size_t t, int end, double drop, std::vector<Child>* children) -> std::size_t {
        while (t < pieces.size() && pieces[t].first < end) {
            const std::size_t own = t;
            const Piece& p = pieces[t];
            // The rows of its last ladder (cutIntoStretches), whose foot is the loop's.
            const std::size_t all = p.stretch.rows.size(), length = stretchLength(all);
            const std::size_t rows = all == 0 ? 0 : all - (all - 1) / length * length;
            if (p.junctionEnd < 0) {
                order.push_back({t, drop, false});
                ++t;
            } else {
                const std::size_t from = order.size();
                std::vector<Child> inner;
                const std::size_t next =
                    self(self, t + 1, p.junctionEnd, drop + static_cast<double>(rows) * kRowPitch + kRowPitch / 2, &inner);
                std::size_t branches = 0;
                for (const Child& c : inner) branches += c.branch;
                const bool middleUnder = branches >= 3 && branches % 2 == 1;
                std::size_t at = from, seen = 0;
                for (const Child& c : inner) {
                    if (seen == branches / 2 && (!middleUnder || c.branch)) {
                        if (middleUnder) {
                            // The middle branch and what hangs below it lower, clear of
                            // the closing stem's ladder and its chain's name; the closing
                            // stem right before the branch's own stem (a junction's
                            // left branches come before its closing stem).
                            for (std::size_t k = at; k < c.end; ++k) order[k].drop += kHeaderHeight + kRowPitch;
                            while (order[at].piece != c.piece) ++at;
                            order[at].under = true;
                        }
                        break;
                    }
                    at = c.end;
                    seen += c.branch;
                }
                order.insert(order.begin() + static_cast<long>(at), {t, drop, false});
                t = next;
            }
            if (children) children->push_back({order.size(), p.stretch.stem, own});
        }
        return t;
    };
    arrange(arrange, 0, count, 0, nullptr);
    // The chain's 3' tail after a junction's closing stem stands beside that
    // stem, not past its branches: a tRNA's ACCA beside its acceptor stem.
    if (!order.empty() && order.back().drop == 0 && !pieces[order.back().piece].stretch.stem && chainEnd) {
        const int before = pieces[order.back().piece].first - 1;
        const auto closing = std::find_if(order.begin(), order.end(), [&](const Placed& o) {
            return pieces[o.piece].junctionEnd >= 0 && pieces[o.piece].last == before;
        });
        if (closing != order.end() && closing + 1 != order.end() - 1) {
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
    }
    for (const Placed& placed : order) {
        Piece& p = pieces[placed.piece];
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

// A strand cut where the strand its pairs lead to changes (a template
// paired with a primer and a downstream strand): each piece a duplex with
// the piece of the other strand it pairs with most, or drawn by its own
// secondary structure; in order of the strands.
void pieceStretches(const Strands& strands, const std::vector<MapNucleotide>& nucleotides,
                    std::vector<Stretch>& stretches, std::vector<std::vector<int>>& rings) {
    struct Piece {
        std::vector<int> members;
        long target = -1;  // the strand its pairs to other strands lead to
        bool start = false, end = false;
        std::vector<int> up;  // a whole strand's ladder: the strands it pairs with, in its right column
    };
    std::vector<Piece> pieces;
    std::vector<int> pieceOf(nucleotides.size(), -1);
    for (std::size_t a = 0; a < strands.members.size(); ++a) {
        Piece current;
        current.start = true;
        for (const int n : strands.members[a]) {
            const int p = nucleotides[static_cast<std::size_t>(n)].partner;
            const long to = p >= 0 && strands.ofNucleotide[static_cast<std::size_t>(p)] != a
                                ? static_cast<long>(strands.ofNucleotide[static_cast<std::size_t>(p)])
                                : -1;
            if (to >= 0 && current.target >= 0 && to != current.target) {
                pieces.push_back(std::move(current));
                current = Piece{};
            }
            if (to >= 0) current.target = to;
            current.members.push_back(n);
            pieceOf[static_cast<std::size_t>(n)] = static_cast<int>(pieces.size());
        }
        current.end = true;
        pieces.push_back(std::move(current));
    }
    std::map<std::pair<int, int>, int> between;
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        const int p = nucleotides[n].partner;
        if (p < 0) continue;
        const int x = pieceOf[n], y = pieceOf[static_cast<std::size_t>(p)];
        if (x < y && strands.ofNucleotide[n] != strands.ofNucleotide[static_cast<std::size_t>(p)]) ++between[{x, y}];
    }
    std::vector<std::tuple<int, int, int>> byCount;
    for (const auto& [xy, count] : between) byCount.emplace_back(-count, xy.first, xy.second);
    std::sort(byCount.begin(), byCount.end());
    std::vector<int> match(pieces.size(), -1);
    for (const auto& [count, x, y] : byCount) {
        if (match[static_cast<std::size_t>(x)] >= 0 || match[static_cast<std::size_t>(y)] >= 0) continue;
        match[static_cast<std::size_t>(x)] = y;
        match[static_cast<std::size_t>(y)] = x;
    }
    // A strand whose every piece pairs with the whole of another strand (a
    // template with its primer and its downstream strand): one ladder, the
    // other strands one after the other in its right column.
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
    for (std::size_t t = 0; t < pieces.size(); ++t) {
        const Piece& piece = pieces[t];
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

// The stretches of each duplex or single strand, in order of the strands;
// with `secondaryStructure` by pieces of strands and their secondary
// structure (pieceStretches).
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

// The residues that bond, and what each line joins.
void collectLines(const Structure& s, const DerivedViews& views, const std::vector<int>& nucleotideOfAtom,
                  InterfaceMap& out) {
    std::map<ResidueKey, int> residueOf;
    auto residueIndex = [&](int atom) {
        const auto [it, fresh] = residueOf.try_emplace(residueKey(s.protein, atom), static_cast<int>(out.residues.size()));
        if (fresh) {
            MapResidue r;
            r.atom = atom;
            r.label = residueLabel(s, Table::kProtein, atom);
            out.residues.push_back(std::move(r));
        }
        return it->second;
    };
    for (std::size_t k = 0; k < views.bonds.size(); ++k) {
        const Bond& b = views.bonds[k];
        if (b.donorTable == b.acceptorTable) continue;  // between protein chains (-PP)
        const int protein = b.donorTable == Table::kProtein ? b.donor : b.acceptor;
        const int nucleic = b.donorTable == Table::kNucleic ? b.donor : b.acceptor;
        MapLine line;
        line.source = k;
        line.residue = residueIndex(protein);
        line.nucleotide = nucleotideOfAtom[static_cast<std::size_t>(nucleic)];
        line.mark = mapMarkOf(b.classes);
        out.bonds.push_back(line);
    }
    for (std::size_t k = 0; k < views.waterBridges.size(); ++k) {
        const WaterBridge& w = views.waterBridges[k];
        MapLine line;
        line.source = k;
        line.residue = residueIndex(w.protein);
        line.nucleotide = nucleotideOfAtom[static_cast<std::size_t>(w.nucleic)];
        line.mark = mapMarkOf(classesOf(s, Table::kProtein, w.protein, Table::kNucleic, w.nucleic));
        line.besideBond = w.directBond;
        out.bridges.push_back(line);
    }
}

// The residues of the first model's chains of nucleic acid that were not
// read, each a nucleotide of its own after those read.
void addUnread(const Structure& s, std::vector<MapNucleotide>& nucleotides) {
    for (const UnreadNucleotide& u : unreadNucleotides(s)) {
        MapNucleotide m;
        m.atom = -1;
        m.unread = u.unread;
        m.chain = u.chain;
        nucleotides.push_back(m);
    }
}

// The atom of this name in the residue whose first atom is `first`; -1 for none.
int atomOfResidue(const AtomTable& t, int first, Name3 name) {
    for (int k = first; k < t.count && t.sameResidue(k, first); ++k)
        if (t.atom[k] == name) return k;
    return -1;
}

// Neighbours of a strand that are not joined: where both were read with the
// atoms of the link, an O3' farther than a bond from the next one's P;
// otherwise numbers that leave residues out. (tRNA numbering skips numbers
// along a whole backbone; a renumbered model can hide a gap.)
void findBreaks(const Structure& s, const Strands& strands, InterfaceMap& out) {
    constexpr float kMostLink = 2.0f;  // O3'-P is 1.6 A
    for (const std::vector<int>& strand : strands.members)
        for (std::size_t k = 1; k < strand.size(); ++k) {
            const MapNucleotide &x = out.nucleotides[static_cast<std::size_t>(strand[k - 1])],
                                &y = out.nucleotides[static_cast<std::size_t>(strand[k])];
            const int o3 = x.atom >= 0 ? atomOfResidue(s.nucleic, x.atom, Name3("O3'")) : -1;
            const int p = y.atom >= 0 ? atomOfResidue(s.nucleic, y.atom, Name3("P  ")) : -1;
            const bool broken = o3 >= 0 && p >= 0 ? atomDistance(s.nucleic.pos[o3], s.nucleic.pos[p]) > kMostLink
                                                  : numberOf(s, y).first - numberOf(s, x).first > 1;
            if (broken) out.breaks.emplace_back(strand[k - 1], strand[k]);
        }
}

// Of an ensemble, each bond's share of the models that have its contact:
// the same donor and acceptor atom, by chain, number, insertion code and name.
void bondShares(const Structure& s, const DerivedViews& views, std::vector<MapLine>& bonds) {
    if (views.models < 2) return;
    using Atom = std::tuple<int, int, int, char, std::string_view>;
    auto atomOf = [&s](Table t, int i) {
        const AtomTable& a = s.table(t);
        return Atom{static_cast<int>(t), a.chainIndex[i], a.res[i], a.insertion[i], a.atom[i].view()};
    };
    std::map<std::pair<Atom, Atom>, std::vector<int>> modelsOf;
    std::vector<const std::vector<int>*> contact(bonds.size());
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Bond& b = views.bonds[bonds[k].source];
        std::vector<int>& models = modelsOf[{atomOf(b.donorTable, b.donor), atomOf(b.acceptorTable, b.acceptor)}];
        const int model = s.table(b.donorTable).model[b.donor];
        if (std::find(models.begin(), models.end(), model) == models.end()) models.push_back(model);
        contact[k] = &models;
    }
    for (std::size_t k = 0; k < bonds.size(); ++k)
        bonds[k].share = static_cast<double>(contact[k]->size()) / views.models;
}

// Too many stretches: the most contacted, in their order.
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

// A ladder per stretch, and the nucleotides of its rows, top to bottom.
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

// Where a residue's box would stand.
struct Wish {
    int ladder = -1;
    bool right = false;
    double y = 0;
};

// Each box beside the place of ladders it touches most, on the side of the
// column it touches most (of a single column: backbone left, base right).
void chooseLadders(const InterfaceMap& map, std::vector<Wish>& wishes) {
    std::vector<std::map<int, std::pair<int, int>>> touches(map.residues.size());  // ladder: (left, right)
    for (const auto* lines : {&map.bonds, &map.bridges}) {
        for (const MapLine& line : *lines) {
            const MapNucleotide& n = map.nucleotides[static_cast<std::size_t>(line.nucleotide)];
            if (n.ladder < 0) continue;
            const bool single = map.ladders[static_cast<std::size_t>(n.ladder)].rightChain < 0;
            const bool right = single ? line.mark != MapMark::kPhosphate && line.mark != MapMark::kSugar : n.right;
            auto& t = touches[static_cast<std::size_t>(line.residue)][map.ladders[static_cast<std::size_t>(n.ladder)].place];
            ++(right ? t.second : t.first);
        }
    }
    for (std::size_t r = 0; r < map.residues.size(); ++r) {
        int most = 0;
        for (const auto& [ladder, sides] : touches[r]) {
            if (sides.first + sides.second <= most) continue;
            most = sides.first + sides.second;
            wishes[r].ladder = ladder;
            wishes[r].right = sides.second > sides.first;
        }
    }
}

// Each box at the mean height of what it touches in its place.
void wantedHeights(const InterfaceMap& map, std::vector<Wish>& wishes) {
    std::vector<double> sum(map.residues.size(), 0);
    std::vector<int> count(map.residues.size(), 0);
    for (const auto* lines : {&map.bonds, &map.bridges}) {
        for (const MapLine& line : *lines) {
            const MapNucleotide& n = map.nucleotides[static_cast<std::size_t>(line.nucleotide)];
            if (n.ladder < 0 || map.ladders[static_cast<std::size_t>(n.ladder)].place != wishes[static_cast<std::size_t>(line.residue)].ladder)
                continue;
            sum[static_cast<std::size_t>(line.residue)] += n.y;
            ++count[static_cast<std::size_t>(line.residue)];
        }
    }
    for (std::size_t r = 0; r < map.residues.size(); ++r)
        if (count[r] > 0) wishes[r].y = sum[r] / count[r] - kBoxHeight / 2;
}

struct Lane {
    std::vector<int> boxes;
    double width = 0;
    double inner = 0;  // the edge its boxes are aligned on, towards the columns
};

// The lanes of each ladder, left side and right side, innermost first.
using LadderLanes = std::array<std::vector<Lane>, 2>;

// The boxes that wish to stand on one side of ladder `ladder`, dealt by
// height into as many lanes (at most four) as they need to stay near the
// height they want, then spread down each lane; x is left for placeLanesAndColumns.
void fillLanes(const std::vector<Wish>& wishes, int ladder, bool right, double ladderHeight,
               std::vector<MapResidue>& residues, std::vector<Lane>& lanes) {
    std::vector<int> boxes;
    for (std::size_t r = 0; r < residues.size(); ++r)
        if (wishes[r].ladder == ladder && wishes[r].right == right) boxes.push_back(static_cast<int>(r));
    std::stable_sort(boxes.begin(), boxes.end(), [&](int a, int b) {
        return wishes[static_cast<std::size_t>(a)].y < wishes[static_cast<std::size_t>(b)].y;
    });
    const double room = std::max(kBoxPitch, ladderHeight - 2 * kHeaderHeight);
    const std::size_t count =
        boxes.empty() ? 0 : std::min<std::size_t>(4, static_cast<std::size_t>(std::ceil(static_cast<double>(boxes.size()) * kBoxPitch / room)));
    lanes.resize(count);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        Lane& lane = lanes[k % count];
        lane.boxes.push_back(boxes[k]);
        lane.width = std::max(lane.width, labelWidth(residues[static_cast<std::size_t>(boxes[k])].label));
    }
    for (Lane& lane : lanes) {
        std::vector<double> wanted;
        for (int r : lane.boxes) wanted.push_back(wishes[static_cast<std::size_t>(r)].y);
        const std::vector<double> placed = spreadBoxes(wanted);
        for (std::size_t k = 0; k < lane.boxes.size(); ++k) {
            MapResidue& box = residues[static_cast<std::size_t>(lane.boxes[k])];
            box.drawn = true;
            box.box = {0, placed[k], labelWidth(box.label), kBoxHeight};
        }
    }
}

double columnsWidth(const MapLadder& l) { return l.rightChain >= 0 ? 2 * kColumnWidth + kPairGap : kColumnWidth; }

// The left lanes from `x`, outermost first, their boxes right-aligned towards
// the columns; then the columns of the ladders [first, last) of one place,
// one under another, then the right lanes. Returns where the next place
// starts.
double placeLanesAndColumns(std::vector<Lane>& left, std::vector<Lane>& right, double x, MapLadder* first,
                            MapLadder* last, std::vector<MapResidue>& residues) {
    double leftLanes = 0;
    for (const Lane& lane : left) leftLanes += lane.width + kLaneSpacing;
    double laneRight = x + leftLanes - kLaneSpacing;
    for (Lane& lane : left) {
        lane.inner = laneRight;
        for (int r : lane.boxes) {
            MapRect& b = residues[static_cast<std::size_t>(r)].box;
            b.x = laneRight - b.width;
        }
        laneRight -= lane.width + kLaneSpacing;
    }
    double columns = 0;
    for (const MapLadder* l = first; l != last; ++l) columns = std::max(columns, columnsWidth(*l));
    const double columnsX = x + (left.empty() ? 0 : leftLanes - kLaneSpacing + kLaneGap);
    for (MapLadder* l = first; l != last; ++l) {
        l->x = l->leftX = columnsX;
        l->width = columnsWidth(*l);
        l->rightX = l->x + l->width;
    }
    double laneLeft = columnsX + columns + kLaneGap;
    for (Lane& lane : right) {
        lane.inner = laneLeft;
        for (int r : lane.boxes) residues[static_cast<std::size_t>(r)].box.x = laneLeft;
        laneLeft += lane.width + kLaneSpacing;
    }
    return (right.empty() ? columnsX + columns : laneLeft - kLaneSpacing) + kLadderSpacing;
}

// The places side by side, each between its lanes of boxes, and the marks
// of their nucleotides. Returns the right edge of the last.
double placeLadders(const std::vector<Wish>& wishes, InterfaceMap& out, std::vector<LadderLanes>& lanes) {
    double x = kMargin;
    lanes.resize(out.ladders.size());
    for (std::size_t t = 0; t < out.ladders.size();) {
        std::size_t end = t + 1;
        while (end < out.ladders.size() && out.ladders[end].place == static_cast<int>(t)) ++end;
        double top = out.ladders[t].y, bottom = top;
        for (std::size_t u = t; u < end; ++u) bottom = std::max(bottom, out.ladders[u].y + out.ladders[u].height);
        LadderLanes& sides = lanes[t];
        for (int side = 0; side < 2; ++side)
            fillLanes(wishes, static_cast<int>(t), side == 1, bottom - top, out.residues, sides[side]);
        x = placeLanesAndColumns(sides[0], sides[1], x, out.ladders.data() + t, out.ladders.data() + end, out.residues);
        t = end;
    }
    for (MapNucleotide& n : out.nucleotides) {
        if (n.ladder < 0) continue;
        const MapLadder& l = out.ladders[static_cast<std::size_t>(n.ladder)];
        placeMarks(n, n.right ? l.rightX : l.leftX);
    }
    return x - kLadderSpacing;
}

// Boxes pushed above the ladders move everything down; then the picture's size.
void fitPicture(double right, InterfaceMap& out) {
    double top = kTop, bottom = kTop;
    for (const MapResidue& r : out.residues)
        if (r.drawn) {
            top = std::min(top, r.box.y);
            bottom = std::max(bottom, r.box.y + r.box.height);
        }
    for (const MapLadder& l : out.ladders) bottom = std::max(bottom, l.y + l.height);
    const double shift = kTop - top;
    if (shift > 0) {
        for (MapResidue& r : out.residues) r.box.y += shift;
        for (MapLadder& l : out.ladders) l.y += shift;
        for (MapNucleotide& n : out.nucleotides) {
            n.y += shift;
            for (MapRect& m : n.marks) m.y += shift;
        }
    }
    out.width = std::max(right + kMargin, 660.0);  // room for the legend
    out.height = bottom + shift + kMargin;
}

// Where a box stands: its place (the first ladder of it), side and lane.
struct BoxPlace {
    int ladder = -1, side = 0, lane = 0;
};

// Lines routed clear of every box but their own ends. A line leaves its
// box's edge facing the columns; out of an outer lane it turns into the
// channel beside that lane and through a gap between the boxes of the
// lanes inside it; to another ladder it goes over (or under) every box and
// ladder between and along beside that ladder's columns. Into the columns it runs
// straight to a mark on the near side of the bases, and through the gap
// between two rows to one beyond them (the far column, or the backbone of
// a single column seen from its base side).
class Router {
public:
    Router(const InterfaceMap& map, const std::vector<LadderLanes>& lanes) : map_(map), lanes_(lanes) {
        places_.resize(map.residues.size());
        for (std::size_t t = 0; t < lanes.size(); ++t)
            for (int side = 0; side < 2; ++side)
                for (std::size_t k = 0; k < lanes[t][static_cast<std::size_t>(side)].size(); ++k)
                    for (const int r : lanes[t][static_cast<std::size_t>(side)][k].boxes)
                        places_[static_cast<std::size_t>(r)] = {static_cast<int>(t), side, static_cast<int>(k)};
    }

    void route(MapLine& line) {
        line.routeLength = 0;
        const MapResidue& r = map_.residues[static_cast<std::size_t>(line.residue)];
        const MapNucleotide& n = map_.nucleotides[static_cast<std::size_t>(line.nucleotide)];
        const BoxPlace& place = places_[static_cast<std::size_t>(line.residue)];
        const MapLadder& target = map_.ladders[static_cast<std::size_t>(n.ladder)];
        const MapRect& mark = n.marks[static_cast<int>(line.mark)];
        const bool fromLeft = place.side == 0;
        const double towards = fromLeft ? 1 : -1;  // from the box to its columns
        const MapPoint exit{fromLeft ? r.box.x + r.box.width : r.box.x, r.box.y + r.box.height / 2};
        add(line, exit);
        const std::vector<Lane>& lanes = lanes_[static_cast<std::size_t>(place.ladder)][static_cast<std::size_t>(place.side)];
        const double channel = place.lane == 0 ? lanes[0].inner + towards * kLaneGap / 4
                                               : lanes[static_cast<std::size_t>(place.lane)].inner + towards * kLaneSpacing / 2;
        if (place.ladder != target.place) {
            // Over (or under) what stands between, and along beside the
            // target's columns on the side facing the box.
            const bool targetLeft = exit.x < target.leftX;
            const double beside = targetLeft ? target.leftX - kLadderSpacing / 2 : target.rightX + kLadderSpacing / 2;
            const double across = passage(std::min(channel, beside), std::max(channel, beside), exit.y, n.y);
            add(line, {channel, exit.y});
            add(line, {channel, across});
            add(line, {beside, across});
            line.waterLeg = line.routeLength;
            enter(line, {beside, n.y}, targetLeft, target, n, mark);
            return;
        }
        MapPoint from = exit;
        if (place.lane > 0) {
            // Along the channel to a height free in every lane inside this one.
            const double free = freeHeight(place, mark.y + mark.height / 2);
            add(line, {channel, exit.y});
            add(line, {channel, free});
            from = {lanes[0].inner + towards * 2, free};
            add(line, from);
        }
        line.waterLeg = line.routeLength - 1;
        enter(line, from, fromLeft, target, n, mark);
    }

private:
    void add(MapLine& line, MapPoint p) {
        if (line.routeLength > 0) {
            const MapPoint& last = line.route[line.routeLength - 1];
            if (last.x == p.x && last.y == p.y) return;
        }
        line.route[line.routeLength++] = p;
    }

    // From `from`, beside the columns, to the mark.
    void enter(MapLine& line, MapPoint from, bool fromLeft, const MapLadder& l, const MapNucleotide& n, const MapRect& mark) {
        add(line, from);
        const bool single = l.rightChain < 0;
        // The edge of the bases nearest the box: marks up to it are in reach.
        const double nearEdge = fromLeft ? l.leftX + 32 : (single ? l.rightX : l.rightX - 32);
        const double facing = fromLeft ? mark.x : mark.x + mark.width;
        if (fromLeft ? facing <= nearEdge + 0.01 : facing >= nearEdge - 0.01) {
            add(line, {facing, mark.y + mark.height / 2});
            return;
        }
        // Through the gap between the mark's row and the one above (a major-
        // groove or sugar mark: their top edges) or below (a minor-groove mark).
        bool above = from.y <= n.y;
        if (line.mark == MapMark::kMajor || line.mark == MapMark::kSugar) above = true;
        if (line.mark == MapMark::kMinor) above = false;
        const double gap = n.y + (above ? -kRowPitch / 2 : kRowPitch / 2);
        const double side = fromLeft ? l.leftX - 6 : l.rightX + 6;
        const double centre = mark.x + mark.width / 2;
        add(line, {side, gap});
        add(line, {centre, gap});
        add(line, {centre, above ? mark.y : mark.y + mark.height});
    }

    // A height to run level from x `from` to `to`: above or below every box
    // and ladder between them, whichever the shorter way from `start` to `end`.
    double passage(double from, double to, double start, double end) const {
        double top = start, bottom = start;
        auto within = [&](double x, double width) { return x < to && x + width > from; };
        for (const MapResidue& r : map_.residues)
            if (r.drawn && within(r.box.x, r.box.width)) {
                top = std::min(top, r.box.y);
                bottom = std::max(bottom, r.box.y + r.box.height);
            }
        for (const MapLadder& l : map_.ladders)
            if (within(l.x, l.width)) {
                top = std::min(top, l.y);
                bottom = std::max(bottom, l.y + l.height);
            }
        top = std::max(kTop, top) - 5;  // under the legend
        bottom += 5;
        return std::abs(start - top) + std::abs(top - end) <= std::abs(start - bottom) + std::abs(bottom - end) ? top : bottom;
    }

    // The height nearest `wanted` that no box of the lanes inside `place`
    // covers (with a pixel to spare), for a line across them.
    double freeHeight(const BoxPlace& place, double wanted) {
        covered_.clear();
        const std::vector<Lane>& lanes = lanes_[static_cast<std::size_t>(place.ladder)][static_cast<std::size_t>(place.side)];
        for (int k = 0; k < place.lane; ++k)
            for (const int r : lanes[static_cast<std::size_t>(k)].boxes) {
                const MapRect& b = map_.residues[static_cast<std::size_t>(r)].box;
                covered_.emplace_back(b.y - 1, b.y + b.height + 1);
            }
        std::sort(covered_.begin(), covered_.end());
        double best = 0, bestDistance = -1;
        auto consider = [&](double y) {
            const double d = std::abs(y - wanted);
            if (bestDistance < 0 || d < bestDistance) {
                best = y;
                bestDistance = d;
            }
        };
        double reach = -1e300;  // the lowest bottom of the intervals so far
        for (std::size_t k = 0; k < covered_.size(); ++k) {
            const auto [top, bottom] = covered_[k];
            if (top > reach) {
                if (k == 0) consider(std::min(wanted, top - 2));
                else consider(std::clamp(wanted, reach, top));
            }
            reach = std::max(reach, bottom);
        }
        consider(std::max(wanted, reach + 2));
        return best;
    }

    const InterfaceMap& map_;
    const std::vector<LadderLanes>& lanes_;
    std::vector<BoxPlace> places_;
    std::vector<std::pair<double, double>> covered_;  // reused by every line
};

// Every drawn line routed; a bridge's water half-way along its leg clear of
// the boxes, and beside a direct bond bent off square to that leg, upwards
// (a level leg's water above it). The picture grows to hold every route.
void drawLines(InterfaceMap& out, const std::vector<LadderLanes>& lanes) {
    Router router(out, lanes);
    for (auto* lines : {&out.bonds, &out.bridges}) {
        for (MapLine& line : *lines) {
            if (!isDrawn(out, line)) continue;
            router.route(line);
            line.x1 = line.route[0].x;
            line.y1 = line.route[0].y;
            line.x2 = line.route[line.routeLength - 1].x;
            line.y2 = line.route[line.routeLength - 1].y;
            for (std::size_t k = 0; k < line.routeLength; ++k) out.height = std::max(out.height, line.route[k].y + kMargin);
        }
    }
    for (MapLine& line : out.bridges) {
        if (!isDrawn(out, line)) continue;
        const MapPoint a = line.route[line.waterLeg], b = line.route[line.waterLeg + 1];
        line.waterX = (a.x + b.x) / 2;
        line.waterY = (a.y + b.y) / 2;
        if (!line.besideBond) continue;
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        if (length == 0) continue;
        const double sign = dx >= 0 ? 1 : -1;
        line.waterX += sign * dy / length * kMapBridgeBend;
        line.waterY -= sign * dx / length * kMapBridgeBend;
    }
}

}  // namespace

MapMark mapMarkOf(const BondClasses& c) {
    switch (c.moiety) {
        case NucleicMoiety::kPhosphate: return MapMark::kPhosphate;
        case NucleicMoiety::kSugar: return MapMark::kSugar;
        default: break;
    }
    if (c.groove == Groove::kMajor) return MapMark::kMajor;
    if (c.groove == Groove::kMinor) return MapMark::kMinor;
    return MapMark::kBase;
}

void layoutInterfaceMap(const Structure& s, const DerivedViews& views, const std::vector<BasePair>* pairs,
                        InterfaceMap& out) {
    out = InterfaceMap{};
    NucleotideIndex nucleotides;
    collectNucleotides(s.nucleic, nucleotides, out.nucleotides);
    if (pairs) {
        for (const BasePair& p : *pairs) {
            const int a = nucleotides.ofAtom[static_cast<std::size_t>(p.a)], b = nucleotides.ofAtom[static_cast<std::size_t>(p.b)];
            if (p.tertiary) {
                out.tertiary.emplace_back(a, b);
                continue;
            }
            out.nucleotides[static_cast<std::size_t>(a)].partner = b;
            out.nucleotides[static_cast<std::size_t>(b)].partner = a;
        }
    } else {
        pairBases(nucleotides.edge, nucleotides.letter, out.nucleotides);
    }
    out.structurePairs = pairs != nullptr;
    if (pairs) addUnread(s, out.nucleotides);
    Strands strands;
    collectStrands(s, out.nucleotides, strands);
    if (pairs) findBreaks(s, strands, out);
    std::vector<Stretch> stretches;
    collectStretches(strands, out.nucleotides, pairs != nullptr, stretches, out.rings);
    out.stretches = static_cast<int>(stretches.size());
    collectLines(s, views, nucleotides.ofAtom, out);
    if (pairs) bondShares(s, views, out.bonds);
    keepMostContacted(out, stretches);
    placeLadderRows(stretches, out);
    std::vector<Wish> wishes(out.residues.size());
    chooseLadders(out, wishes);
    wantedHeights(out, wishes);
    std::vector<LadderLanes> lanes;
    fitPicture(placeLadders(wishes, out, lanes), out);
    drawLines(out, lanes);
}

}  // namespace varnelix
