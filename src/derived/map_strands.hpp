#pragma once
// The interface map's nucleotides and strands: one nucleotide per residue
// across models (and one per residue not read), each chain a strand, each
// strand with the one it pairs with most, and where a strand is broken.
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "derived/interface_map.hpp"

namespace varnelix::map_layout {

// A residue across models: chain, number, insertion code, name.
using ResidueKey = std::tuple<int, int, char, std::uint32_t>;
inline ResidueKey residueKey(const AtomTable& t, int i) {
    const Name3 n = t.resName[i];
    const std::uint32_t name = static_cast<std::uint32_t>(static_cast<unsigned char>(n.c[0])) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(n.c[1])) << 8 |
                               static_cast<unsigned char>(n.c[2]);
    return {t.chainIndex[i], t.res[i], t.insertion[i], name};
}

// Nucleotides, the same residue of every model one; returns the nucleotide
// of each atom of the nucleic-acid table.
std::vector<int> collectNucleotides(const AtomTable& na, std::vector<MapNucleotide>& nucleotides);

// The residues of the first model's chains of nucleic acid that were not
// read, each a nucleotide of its own after those read.
void addUnread(const Structure& s, std::vector<MapNucleotide>& nucleotides);

struct Strands {
    std::vector<std::vector<int>> members;   // each chain's nucleotides in file order, chains in order of appearance
    std::vector<std::size_t> ofNucleotide;
    std::vector<long> partner;               // the strand of its duplex, or -1
};

// Strands, then duplexes: each strand with the one it pairs with most. A
// nucleotide not read goes before the first of its chain numbered after it.
void collectStrands(const Structure& s, const std::vector<MapNucleotide>& nucleotides, Strands& strands);

// Neighbours of a strand that are not joined (InterfaceMap::breaks).
void findBreaks(const Structure& s, const Strands& strands, InterfaceMap& out);

}  // namespace varnelix::map_layout
