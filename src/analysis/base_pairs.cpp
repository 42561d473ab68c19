#include "analysis/base_pairs.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

#include "chemistry/residues.hpp"
#include "donors/nucleic_groups.hpp"
#include "search/neighbour_search.hpp"

namespace varnelix {

namespace {

// The nucleotides of the first model, each a run of atoms of one residue.
struct Nucleotides {
    std::vector<int> ofAtom;     // per atom of the table; -1 off the first model
    std::vector<int> firstAtom;  // per nucleotide
    std::vector<int> inChain;    // its place in its chain, counted from 0
    std::vector<char> letter;    // the base's one letter, ' ' for none
    std::vector<char> ribose;    // an O2' atom: RNA
};

void collectNucleotides(const AtomTable& n, Nucleotides& out) {
    out.ofAtom.assign(static_cast<std::size_t>(n.count), -1);
    if (n.count == 0) return;
    const int model = n.model[0];
    std::vector<int> chainLength;
    int last = -1;
    for (int i = 0; i < n.count; ++i) {
        if (n.model[i] != model) continue;
        if (last < 0 || !n.sameResidue(i, last)) {
            const std::size_t chain = static_cast<std::size_t>(n.chainIndex[i]);
            if (chain >= chainLength.size()) chainLength.resize(chain + 1, 0);
            out.firstAtom.push_back(i);
            out.inChain.push_back(chainLength[chain]++);
            const ResidueRow* row = residueRow(n.resName[i]);
            out.letter.push_back(row ? row->base : ' ');
            out.ribose.push_back(0);
        }
        last = i;
        const int r = static_cast<int>(out.firstAtom.size()) - 1;
        out.ofAtom[static_cast<std::size_t>(i)] = r;
        if (n.atom[i] == Name3("O2'")) out.ribose[static_cast<std::size_t>(r)] = 1;
    }
}

// One accepted hydrogen bond between two bases, by nucleotide and atom name.
struct BaseBond {
    int donorNucleotide, acceptorNucleotide;
    Name3 donor, acceptor;
    auto key() const {
        return std::tuple(std::min(donorNucleotide, acceptorNucleotide), std::max(donorNucleotide, acceptorNucleotide),
                          donorNucleotide, donor.view(), acceptor.view());
    }
};

// Every base donor of the first model scanned against the base acceptors of
// other nucleotides within the donor-acceptor cut-off, ten at a time.
std::vector<BaseBond> baseBonds(const Structure& s, const Settings& settings, const Nucleotides& nt) {
    const AtomTable& n = s.nucleic;
    const Rules rules = settings.rules();
    std::vector<char> acceptor(static_cast<std::size_t>(n.count), 0);
    std::vector<const NucleicGroup*> donor(static_cast<std::size_t>(n.count), nullptr);
    for (int j = 0; j < n.count; ++j) {
        if (nt.ofAtom[static_cast<std::size_t>(j)] < 0) continue;
        const AtomRow row = nucleicAtom(s, j, rules.modifiedKeepChemistry);
        if (row.moiety != NucleicMoiety::kBase) continue;
        acceptor[static_cast<std::size_t>(j)] = row.acceptor && !row.glycosidic;
        donor[static_cast<std::size_t>(j)] = nucleicGroup(row.donor);
    }
    GridIndex grid;
    grid.build(n, settings.maxDonorAcceptor, acceptor);
    const Cutoffs cut{settings.maxHydrogenAcceptor, settings.minAngle};
    Warnings warnings;  // the report's count is of the records alone
    // The pair rules read a base's atoms by the names of its parent's atoms
    // in their places: pseudouridine's O2 pairs as uracil's O4.
    auto pairingName = [&](int k) {
        return rules.modifiedBasesOwnPlaces && n.modified[k] ? nucleicPlace(s, k, true).pairsAs : n.atom[k];
    };
    ScanWork w;
    std::vector<BaseBond> bonds;
    int atoms[kMaxCandidates];
    for (int j = 0; j < n.count; ++j) {
        const NucleicGroup* g = donor[static_cast<std::size_t>(j)];
        if (!g) continue;
        ScanSpec scan;
        bool lined = false;
        if (!setUpScan(n, n.pos.data(), j, kNucleicWindow, rules.refAtomsOfOwnChainAndLocation, g->geometry, true, nullptr, nullptr,
                       scan, rules.referencesOnOneLinePlaceNothing ? &lined : nullptr))
            continue;
        const unsigned carried = hydrogensCarried(n, n.pos.data(), j, kNucleicWindow, scan, g->h, g->hydrogenCount, g->hydrogenCount, 0.0f);
        if (carried == 0) continue;
        const int own = nt.ofAtom[static_cast<std::size_t>(j)];
        const NeighbourIndex::Hits hits = grid.within(n.pos[j], n.model[j]);
        for (int from = 0; from < hits.count;) {
            w.count = 0;
            for (; from < hits.count && w.count < kMaxCandidates; ++from) {
                const int k = hits.hit[from].atom;
                // Atoms of two alternate locations never stand together.
                if (nt.ofAtom[static_cast<std::size_t>(k)] == own ||
                    (n.altLoc[j] != ' ' && n.altLoc[k] != ' ' && n.altLoc[j] != n.altLoc[k]))
                    continue;
                atoms[w.count] = k;
                w.acceptor[w.count++] = n.pos[k];
            }
            if (w.count == 0) continue;
            for (int h = 0; h < g->hydrogenCount; ++h) {
                if (!(carried >> h & 1u)) continue;
                scan.start = g->h[h].start;
                scanHydrogen(scan, w, warnings);
                // A hydrogen nearer its acceptor than kMinHDist marks a
                // modelled hydrogen on top of a protein atom; between two
                // paired bases it is a short bond of the deposited model
                // (N1-N3 at 2.55 A), and counts.
                for (int c = 0; c < w.count; ++c)
                    if (w.planarDist[c] <= cut.maxHydrogenAcceptor && w.planarAngle[c] > cut.minAngle)
                        bonds.push_back({own, nt.ofAtom[static_cast<std::size_t>(atoms[c])], pairingName(j),
                                         pairingName(atoms[c])});
            }
        }
    }
    std::sort(bonds.begin(), bonds.end(), [](const BaseBond& x, const BaseBond& y) { return x.key() < y.key(); });
    bonds.erase(std::unique(bonds.begin(), bonds.end(), [](const BaseBond& x, const BaseBond& y) { return x.key() == y.key(); }),
                bonds.end());
    return bonds;
}

bool isPurine(char b) { return b == 'A' || b == 'G'; }
bool isPyrimidine(char b) { return b == 'C' || b == 'T' || b == 'U'; }

// The kind of the pair of the bonds [from, to), all between nucleotides p
// and q: Watson-Crick by the edge's central N1-N3 bond and a second one of
// that edge, the G-U (in DNA G-T) wobble by its two.
BasePairKind pairKind(const std::vector<BaseBond>& bonds, std::size_t from, std::size_t to, const Nucleotides& nt) {
    int purine = bonds[from].donorNucleotide, pyrimidine = bonds[from].acceptorNucleotide;
    char pu = nt.letter[static_cast<std::size_t>(purine)], py = nt.letter[static_cast<std::size_t>(pyrimidine)];
    if (isPyrimidine(pu) && isPurine(py)) {
        std::swap(purine, pyrimidine);
        std::swap(pu, py);
    }
    if (!isPurine(pu) || !isPyrimidine(py)) return BasePairKind::kOther;
    auto bond = [&](int d, Name3 dn, int a, Name3 an) {
        for (std::size_t k = from; k < to; ++k)
            if (bonds[k].donorNucleotide == d && bonds[k].acceptorNucleotide == a && bonds[k].donor == dn &&
                bonds[k].acceptor == an)
                return true;
        return false;
    };
    if (pu == 'A' && (py == 'U' || py == 'T') && bond(pyrimidine, "N3 ", purine, "N1 ") &&
        bond(purine, "N6 ", pyrimidine, "O4 "))
        return BasePairKind::kWatsonCrick;
    if (pu == 'G' && py == 'C' && bond(purine, "N1 ", pyrimidine, "N3 ") &&
        (bond(pyrimidine, "N4 ", purine, "O6 ") || bond(purine, "N2 ", pyrimidine, "O2 ")))
        return BasePairKind::kWatsonCrick;
    if (pu == 'G' && (py == 'U' || py == 'T') && bond(purine, "N1 ", pyrimidine, "O2 ") && bond(pyrimidine, "N3 ", purine, "O6 "))
        return BasePairKind::kWobble;
    return BasePairKind::kOther;
}

// The bond at the centre of a Watson-Crick edge: G's N1 to C's N3, or U's
// (T's) N3 to A's N1. Between two bases that pair with no other, it places
// them edge to edge by itself: a pair whose second bond is stretched just
// past the cut-offs (at a duplex's frayed end) is still counted.
bool centralWatsonCrickBond(const BaseBond& b, const Nucleotides& nt) {
    const char donor = nt.letter[static_cast<std::size_t>(b.donorNucleotide)];
    const char acceptor = nt.letter[static_cast<std::size_t>(b.acceptorNucleotide)];
    if (donor == 'G' && acceptor == 'C') return b.donor == Name3("N1 ") && b.acceptor == Name3("N3 ");
    if ((donor == 'U' || donor == 'T') && acceptor == 'A') return b.donor == Name3("N3 ") && b.acceptor == Name3("N1 ");
    return false;
}

bool crosses(const BasePair& x, const BasePair& y) {
    return (x.a < y.a && y.a < x.b && x.b < y.b) || (y.a < x.a && x.a < y.b && y.b < x.b);
}

// Which pairs make the secondary structure (by index into `pairs`, which
// holds nucleotide indices): canonical pairs first, then by their bonds,
// each nucleotide once; then the stems (pairs stacked without a gap),
// longest first, each kept when it crosses none kept before; then the pairs
// left that still fit.
std::vector<char> secondaryPairs(const std::vector<BasePair>& pairs, const Nucleotides& nt, const AtomTable& n) {
    const std::size_t count = nt.firstAtom.size();
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const BasePair& p = pairs[k];
        const bool sameChain = n.chainIndex[nt.firstAtom[static_cast<std::size_t>(p.a)]] ==
                               n.chainIndex[nt.firstAtom[static_cast<std::size_t>(p.b)]];
        if (sameChain && nt.inChain[static_cast<std::size_t>(p.b)] - nt.inChain[static_cast<std::size_t>(p.a)] < kSecondaryPairSpan)
            continue;
        order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return std::tuple(pairs[x].kind, -pairs[x].bonds) < std::tuple(pairs[y].kind, -pairs[y].bonds);
    });
    std::vector<int> partner(count, -1);
    std::vector<char> first(pairs.size(), 0);
    for (std::size_t k : order) {
        const BasePair& p = pairs[k];
        if (partner[static_cast<std::size_t>(p.a)] >= 0 || partner[static_cast<std::size_t>(p.b)] >= 0) continue;
        partner[static_cast<std::size_t>(p.a)] = p.b;
        partner[static_cast<std::size_t>(p.b)] = p.a;
        first[k] = 1;
    }
    // Stems, in order of their outer pair (the pairs are ordered by a).
    struct Stem {
        BasePair outer;
        std::vector<std::size_t> members;
    };
    std::vector<Stem> stems;
    std::vector<int> stemOf(count, -1);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (!first[k]) continue;
        const BasePair& p = pairs[k];
        const std::size_t before = static_cast<std::size_t>(p.a - 1);
        if (p.a > 0 && partner[before] == p.b + 1 && stemOf[before] >= 0) {
            stemOf[static_cast<std::size_t>(p.a)] = stemOf[before];
        } else {
            stemOf[static_cast<std::size_t>(p.a)] = static_cast<int>(stems.size());
            stems.push_back({p, {}});
        }
        stems[static_cast<std::size_t>(stemOf[static_cast<std::size_t>(p.a)])].members.push_back(k);
    }
    std::vector<std::size_t> byLength(stems.size());
    for (std::size_t t = 0; t < stems.size(); ++t) byLength[t] = t;
    std::stable_sort(byLength.begin(), byLength.end(),
                     [&](std::size_t x, std::size_t y) { return stems[x].members.size() > stems[y].members.size(); });
    std::vector<char> secondary(pairs.size(), 0);
    std::vector<BasePair> kept;
    for (std::size_t t : byLength) {
        const bool fits = std::none_of(kept.begin(), kept.end(), [&](const BasePair& o) { return crosses(o, stems[t].outer); });
        if (!fits) continue;
        kept.push_back(stems[t].outer);
        for (std::size_t k : stems[t].members) secondary[k] = 1;
    }
    std::fill(partner.begin(), partner.end(), -1);
    for (std::size_t k = 0; k < pairs.size(); ++k)
        if (secondary[k]) partner[static_cast<std::size_t>(pairs[k].a)] = partner[static_cast<std::size_t>(pairs[k].b)] = 0;
    for (std::size_t k : order) {
        const BasePair& p = pairs[k];
        if (secondary[k] || partner[static_cast<std::size_t>(p.a)] >= 0 || partner[static_cast<std::size_t>(p.b)] >= 0) continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const BasePair& o) { return crosses(o, p); })) continue;
        secondary[k] = 1;
        kept.push_back(p);
        partner[static_cast<std::size_t>(p.a)] = partner[static_cast<std::size_t>(p.b)] = 0;
    }
    return secondary;
}

}  // namespace

std::vector<BasePair> findBasePairs(const Structure& s, const Settings& settings) {
    Nucleotides nt;
    collectNucleotides(s.nucleic, nt);
    const std::vector<BaseBond> bonds = baseBonds(s, settings, nt);
    std::vector<BasePair> pairs;  // by nucleotide index until the end
    std::vector<char> single;     // by one central bond
    for (std::size_t from = 0; from < bonds.size();) {
        const auto [a, b] = std::minmax(bonds[from].donorNucleotide, bonds[from].acceptorNucleotide);
        std::size_t to = from;
        while (to < bonds.size() && std::min(bonds[to].donorNucleotide, bonds[to].acceptorNucleotide) == a &&
               std::max(bonds[to].donorNucleotide, bonds[to].acceptorNucleotide) == b)
            ++to;
        const int count = static_cast<int>(to - from);
        if (count >= kBasePairBonds) {
            pairs.push_back({a, b, pairKind(bonds, from, to, nt), count, false});
            single.push_back(0);
        } else if (centralWatsonCrickBond(bonds[from], nt)) {
            pairs.push_back({a, b, BasePairKind::kWatsonCrick, count, false});
            single.push_back(1);
        }
        from = to;
    }
    // A single bond's pair only where neither base has another.
    std::vector<int> pairsOf(nt.firstAtom.size(), 0);
    for (const BasePair& p : pairs) {
        ++pairsOf[static_cast<std::size_t>(p.a)];
        ++pairsOf[static_cast<std::size_t>(p.b)];
    }
    std::size_t left = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (single[k] && (pairsOf[static_cast<std::size_t>(pairs[k].a)] > 1 || pairsOf[static_cast<std::size_t>(pairs[k].b)] > 1))
            continue;
        pairs[left] = pairs[k];
        single[left++] = single[k];
    }
    pairs.resize(left);
    single.resize(left);
    const std::vector<char> secondary = secondaryPairs(pairs, nt, s.nucleic);
    std::vector<BasePair> kept;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        BasePair p = pairs[k];
        p.tertiary = !secondary[k];
        if (single[k] && p.tertiary) continue;  // one bond is no mark beside the secondary structure
        p.a = nt.firstAtom[static_cast<std::size_t>(p.a)];
        p.b = nt.firstAtom[static_cast<std::size_t>(p.b)];
        kept.push_back(p);
    }
    return kept;
}

std::vector<UnreadNucleotide> unreadNucleotides(const Structure& s) {
    const AtomTable& n = s.nucleic;
    std::vector<UnreadNucleotide> out;
    const std::vector<UnreadResidue>& unread = s.summary.unreadResidues;
    if (n.count == 0 || unread.empty()) return out;
    const int model = s.models[static_cast<std::size_t>(n.model[0])];
    // Per chain of nucleic acid, its first and last number.
    std::vector<std::pair<int, int>> numbers(s.chains.size(), {0, -1});
    for (int i = 0; i < n.count; ++i) {
        auto& [first, last] = numbers[static_cast<std::size_t>(n.chainIndex[i])];
        if (first > last) {
            first = last = n.res[i];
        } else {
            first = std::min(first, n.res[i]);
            last = std::max(last, n.res[i]);
        }
    }
    std::map<std::string_view, int> chainOf;
    for (std::size_t c = 0; c < numbers.size(); ++c)
        if (numbers[c].first <= numbers[c].second) chainOf.emplace(s.chains[c].name, static_cast<int>(c));
    for (std::size_t u = 0; u < unread.size(); ++u) {
        const UnreadResidue& r = unread[u];
        const auto it = chainOf.find(r.chain);
        if (r.model != model || it == chainOf.end()) continue;
        const auto [first, last] = numbers[static_cast<std::size_t>(it->second)];
        if (!r.modifiedNucleotide && !(r.nucleotideAtoms && r.number > first && r.number < last)) continue;
        out.push_back({static_cast<int>(u), it->second});
    }
    return out;
}

std::vector<DotBracket> dotBrackets(const Structure& s, const std::vector<BasePair>& pairs) {
    Nucleotides nt;
    collectNucleotides(s.nucleic, nt);
    std::vector<char> mark(nt.firstAtom.size(), '.');
    for (const BasePair& p : pairs) {
        if (p.tertiary) continue;
        mark[static_cast<std::size_t>(nt.ofAtom[static_cast<std::size_t>(p.a)])] = '(';
        mark[static_cast<std::size_t>(nt.ofAtom[static_cast<std::size_t>(p.b)])] = ')';
    }
    // Per chain of RNA, its nucleotides read (r >= 0) and not read (-1 - u).
    struct Chain {
        int chain;
        std::vector<int> read, unread;
        bool rna = false;
    };
    std::vector<Chain> chains;
    std::vector<int> lineOfChain(s.chains.size(), -1);
    auto lineOf = [&](int chain) -> Chain& {
        int& line = lineOfChain[static_cast<std::size_t>(chain)];
        if (line < 0) {
            line = static_cast<int>(chains.size());
            chains.push_back({chain, {}, {}});
        }
        return chains[static_cast<std::size_t>(line)];
    };
    for (std::size_t r = 0; r < nt.firstAtom.size(); ++r) {
        Chain& c = lineOf(s.nucleic.chainIndex[nt.firstAtom[r]]);
        c.read.push_back(static_cast<int>(r));
        c.rna = c.rna || nt.ribose[r];
    }
    for (const UnreadNucleotide& u : unreadNucleotides(s)) lineOf(u.chain).unread.push_back(-1 - u.unread);
    auto numberOf = [&](int k) {
        if (k >= 0) {
            const int atom = nt.firstAtom[static_cast<std::size_t>(k)];
            return std::pair(s.nucleic.res[atom], s.nucleic.insertion[atom]);
        }
        const UnreadResidue& u = s.summary.unreadResidues[static_cast<std::size_t>(-1 - k)];
        return std::pair(u.number, u.insertion);
    };
    std::vector<DotBracket> out;
    for (const Chain& c : chains) {
        if (!c.rna) continue;
        DotBracket d{c.chain, {}, {}};
        for (const int k : nucleotidesInPlace(c.read, c.unread, numberOf)) {
            const char letter = k >= 0 ? nt.letter[static_cast<std::size_t>(k)] : ' ';
            d.sequence += letter == ' ' ? 'N' : letter;
            d.brackets += k >= 0 ? mark[static_cast<std::size_t>(k)] : '.';
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace varnelix
