/*
 * Builds the nucleotides of the map and groups them into strands, one per chain.
 * collectNucleotides lists those with atoms and addUnread appends those without; later steps refer
 * to both by index, so the list must not be reordered afterwards. collectStrands reads the
 * partners, which therefore have to be set before it, and findBreaks walks the finished strands to
 * record where the backbone is interrupted.
 */
#include "derived/map_strands.hpp"

#include <algorithm>
#include <map>

#include "geometry/kernel.hpp"

namespace varnelix::map_layout {

namespace {

// The number and insertion code of a nucleotide, read or not.
std::pair<int, char> numberOf(const Structure& s, const MapNucleotide& n) {
    // Tested first because an unread nucleotide has atom -1, which must not index the atom table.
    if (n.unread >= 0) {
        const UnreadResidue& u = s.summary.unreadResidues[static_cast<std::size_t>(n.unread)];
        return {u.number, u.insertion};
    }
    return {s.nucleic.res[n.atom], s.nucleic.insertion[n.atom]};
}

// The atom of this name in the residue whose first atom is `first`; -1 for none.
int atomOfResidue(const AtomTable& t, int first, Name3 name) {
    // Stops at the first atom of another residue, so it sees only the unbroken run of atoms that
    // starts at `first`.
    for (int k = first; k < t.count && t.sameResidue(k, first); ++k)
        if (t.atom[k] == name) return k;
    return -1;
}

}  // namespace

std::vector<int> collectNucleotides(const AtomTable& na, std::vector<MapNucleotide>& nucleotides) {
    std::map<ResidueKey, int> nucleotideOf;
    std::vector<int> ofAtom(static_cast<std::size_t>(na.count), -1);
    for (int i = 0; i < na.count; ++i) {
        int n;
        // Atoms of one residue mostly follow each other, so the previous atom's answer saves a map
        // lookup.
        if (i > 0 && residueKey(na, i) == residueKey(na, i - 1)) {
            n = ofAtom[static_cast<std::size_t>(i - 1)];
        } else {
            // A residue whose atoms resume later in the table finds its earlier entry: keys A, A,
            // B, A give 0, 0, 1, 0.
            const auto [it, fresh] = nucleotideOf.try_emplace(residueKey(na, i), static_cast<int>(nucleotides.size()));
            n = it->second;
            if (fresh) {
                MapNucleotide m;
                m.atom = i;
                m.chain = na.chainIndex[i];
                nucleotides.push_back(m);
            }
        }
        ofAtom[static_cast<std::size_t>(i)] = n;
    }
    return ofAtom;
}

void addUnread(const Structure& s, std::vector<MapNucleotide>& nucleotides) {
    for (const UnreadNucleotide& u : unreadNucleotides(s)) {
        MapNucleotide m;
        // No atom, but an index into the summary's unread residues: code that reads atoms has to
        // check for the -1.
        m.atom = -1;
        m.unread = u.unread;
        m.chain = u.chain;
        nucleotides.push_back(m);
    }
}

void collectStrands(const Structure& s, const std::vector<MapNucleotide>& nucleotides, Strands& strands) {
    std::map<int, std::size_t> strandOfChain;
    strands.ofNucleotide.resize(nucleotides.size());
    std::vector<std::vector<int>> unread;  // per strand, in file order
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        // Strands are numbered in the order their chains first appear among the nucleotides.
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
        // The unread nucleotides stand at the end of the list, so they are merged into their
        // strand by number and insertion code. A strand without any keeps its order as it is.
        strands.members[a] = nucleotidesInPlace(strands.members[a], unread[a], [&](int n) {
            return numberOf(s, nucleotides[static_cast<std::size_t>(n)]);
        });
    }
    std::map<std::pair<std::size_t, std::size_t>, int> pairsBetween;
    for (std::size_t n = 0; n < nucleotides.size(); ++n) {
        const int p = nucleotides[n].partner;
        if (p < 0) continue;
        const std::size_t a = strands.ofNucleotide[n], b = strands.ofNucleotide[static_cast<std::size_t>(p)];
        // Partners point at each other, so a pair is met from both ends; a < b counts it once and
        // leaves out pairs within one strand.
        if (a < b) ++pairsBetween[{a, b}];
    }
    // Counts are negated so that an ascending sort puts the most pairs first, and equal counts go
    // to the lower strand indices.
    std::vector<std::tuple<int, std::size_t, std::size_t>> byCount;
    for (const auto& [strandsOfPair, count] : pairsBetween) byCount.emplace_back(-count, strandsOfPair.first, strandsOfPair.second);
    std::sort(byCount.begin(), byCount.end());
    strands.partner.assign(strands.members.size(), -1);
    for (const auto& [count, a, b] : byCount) {
        // A strand joins one duplex at most. With 10 pairs between 0 and 1, 8 between 1 and 2 and
        // 5 between 2 and 3, the result is 0-1 and 2-3; a strand left over keeps -1.
        if (strands.partner[a] >= 0 || strands.partner[b] >= 0) continue;
        strands.partner[a] = static_cast<long>(b);
        strands.partner[b] = static_cast<long>(a);
    }
}

// Where both were read with the atoms of the link, an O3' farther than a
// bond from the next one's P; otherwise numbers that leave residues out.
// (tRNA numbering skips numbers along a whole backbone; a renumbered model
// can hide a gap.)
void findBreaks(const Structure& s, const Strands& strands, InterfaceMap& out) {
    constexpr float kMostLink = 2.0f;  // O3'-P is 1.6 A
    for (const std::vector<int>& strand : strands.members)
        for (std::size_t k = 1; k < strand.size(); ++k) {
            const MapNucleotide &x = out.nucleotides[static_cast<std::size_t>(strand[k - 1])],
                                &y = out.nucleotides[static_cast<std::size_t>(strand[k])];
            // An unread nucleotide, or one whose atom is absent, gives -1 and sends the test below
            // to the numbers.
            const int o3 = x.atom >= 0 ? atomOfResidue(s.nucleic, x.atom, Name3("O3'")) : -1;
            const int p = y.atom >= 0 ? atomOfResidue(s.nucleic, y.atom, Name3("P  ")) : -1;
            // By number, 16 to 18 is a break, while 16 to 17 is not, nor is 20 to 20A, as
            // insertion codes don't count. With both atoms there, 16 to 18 at 1.6 A is no break.
            const bool broken = o3 >= 0 && p >= 0 ? atomDistance(s.nucleic.pos[o3], s.nucleic.pos[p]) > kMostLink
                                                  : numberOf(s, y).first - numberOf(s, x).first > 1;
            if (broken) out.breaks.emplace_back(strand[k - 1], strand[k]);
        }
}

}  // namespace varnelix::map_layout
