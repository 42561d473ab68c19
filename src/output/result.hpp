#pragma once
// What a run found for one structure: the atoms its records point at, the
// records, the serials of its coordinate file and what is derived from them.
// The library makes it whole, with the views its request asks for; every
// writer reads it and changes nothing.
#include <cstdint>

#include "analysis/base_pairs.hpp"
#include "derived/interface_map.hpp"
#include "derived/views.hpp"
#include "geometry/kernel.hpp"
#include "input/byte_source.hpp"
#include "output/output.hpp"
#include "structure/results.hpp"
#include "structure/settings.hpp"

namespace varnelix {

// The views of a result that only some outputs read, derived only when one
// of them is asked for: of a trajectory they are as many as its records.
// kProtonation: every atom record kept as read and the polar hydrogens placed
// (the protonated structure), step by step as the models are analysed.
enum class View : std::uint8_t { kResidues = 1, kPairs = 2, kMap = 4, kProtonation = 8 };
struct Views {
    std::uint8_t bits = 0;
    constexpr bool has(View v) const { return (bits & static_cast<std::uint8_t>(v)) != 0; }
    constexpr Views operator|(Views o) const { return {static_cast<std::uint8_t>(bits | o.bits)}; }
    constexpr Views operator|(View v) const { return {static_cast<std::uint8_t>(bits | static_cast<std::uint8_t>(v))}; }
    friend constexpr bool operator==(Views, Views) = default;
};
constexpr Views operator|(View a, View b) { return Views{} | a | b; }

struct Result {
    Structure structure;
    ResultLists lists;
    CoordinateSerials serials;
    DerivedViews views;
    // The views its request asked for beyond those every run derives: the
    // residue summaries (views.residues), the base pairs and the map.
    Views derived;
    // Of the nucleic acid itself, with View::kPairs, but under --compat 1.0
    // and 1.1 (whose map pairs bases by their N1 and N3 alone); and each
    // chain's secondary structure from them.
    std::vector<BasePair> pairs;
    std::vector<DotBracket> secondaryStructure;
    InterfaceMap map;  // with View::kMap
    Warnings warnings;
    Settings settings;  // those of the run that found it
    InputFormat format = InputFormat::kPdb;  // of the input it was read from
    bool compressed = false;
};

}  // namespace varnelix
