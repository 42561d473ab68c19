#pragma once
// The base pairs of the nucleic acid itself, from its base-base hydrogen
// bonds: the amino and imino hydrogens of one base modelled by the donor
// groups' own scan against the base acceptors of another, accepted at their
// planar position (bases are flat) under the run's cut-offs. Of the first
// model holding nucleic acid, the one the map draws.
#include <string>
#include <vector>

#include "structure/atoms.hpp"
#include "structure/settings.hpp"

namespace varnelix {

enum class BasePairKind : unsigned char { kWatsonCrick, kWobble, kOther };
inline constexpr const char* kBasePairKindNames[] = {"WC", "wobble", "other"};

struct BasePair {
    int a = 0, b = 0;  // first atoms of the two nucleotides in the nucleic-acid table, a before b
    BasePairKind kind = BasePairKind::kOther;
    int bonds = 0;          // distinct donor-acceptor atom pairs between the bases
    bool tertiary = false;  // not of the secondary structure: a nucleotide of it pairs otherwise, or it crosses a stem
};

// A base pair needs this many bonds; a Watson-Crick pair of two bases that
// pair with no other only the bond at the centre of its edge (G N1-C N3, U
// or T N3-A N1), and then only in the secondary structure.
inline constexpr int kBasePairBonds = 2;
// Nucleotides of one chain nearer than this in sequence never form a
// secondary pair (a hairpin loop has at least three).
inline constexpr int kSecondaryPairSpan = 4;

// The pairs, ordered by a then b. Every nucleotide is in at most one
// secondary pair; those pairs never cross one another in the order of the
// table (chains one after the other), so that they read as dot-brackets.
std::vector<BasePair> findBasePairs(const Structure& s, const Settings& settings);

// The residues not read that keep a place in a nucleic-acid chain of the
// first model: one declared a modified nucleotide, or one with a sugar's
// C1' or a phosphorus numbered inside the chain's numbers (a ligand of the
// chain is numbered past them).
struct UnreadNucleotide {
    int unread = 0;  // into ReadSummary::unreadResidues
    int chain = 0;   // into Structure::chains
};
std::vector<UnreadNucleotide> unreadNucleotides(const Structure& s);

// A chain's nucleotides in place: `read` in file order with `unread` (in
// file order) merged in, each before the first read one numbered after it.
// `numberOf` gives an item's number and insertion code.
template <class NumberOf>
std::vector<int> nucleotidesInPlace(const std::vector<int>& read, const std::vector<int>& unread, NumberOf numberOf) {
    std::vector<int> merged;
    merged.reserve(read.size() + unread.size());
    std::size_t next = 0;
    for (const int n : read) {
        const auto at = numberOf(n);
        while (next < unread.size() && numberOf(unread[next]) < at) merged.push_back(unread[next++]);
        merged.push_back(n);
    }
    merged.insert(merged.end(), unread.begin() + static_cast<long>(next), unread.end());
    return merged;
}

// One line per chain of RNA (a nucleotide with a 2'-oxygen) of the first
// model: its bases' letters ("N" for a nucleotide not read, in its place)
// and "(", ")" or "." for each; a pair with a nucleotide of another chain
// opens in the earlier chain, so that the lines joined with "&" read as one
// structure.
struct DotBracket {
    int chain = 0;  // into Structure::chains
    std::string sequence, brackets;
};
std::vector<DotBracket> dotBrackets(const Structure& s, const std::vector<BasePair>& pairs);

}  // namespace varnelix
