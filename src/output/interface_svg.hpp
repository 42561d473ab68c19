#pragma once
// The interface map as SVG: one writer for <stem>_HB.svg and the page, which
// shows the same markup. Elements carry classes and data attributes that
// scripts and tests address: class "residue" (data-residue, data-box),
// "bond" (data-donor, data-acceptor, data-bond, data-box, data-nucleotide,
// data-model, data-sections, data-class), "water-bridge" (data-protein,
// data-nucleic, data-bridge and the same), "nucleotide" (data-nucleotide,
// data-index) holding one element per class of mark ("nucleotide unread",
// data-address, for one not read), "helix" (data-chain) holding the "pair"
// rungs (data-a, data-b), "pair tertiary", "hairpin", "chain-break"
// (docs/map.md).
#include <string>

#include "derived/interface_map.hpp"
#include "output/result.hpp"

namespace varnelix {

// A standalone document: no script, fonts every system has, every value
// from the input escaped (bytes that are not UTF-8, and control characters
// XML does not allow, become U+FFFD).
// With `strengths` (the records, where the rules give bonds a strength) each
// bond's line is as wide as its strength and carries it (data-energy).
std::string interfaceSvg(const Structure& s, const DerivedViews& views, const InterfaceMap& map,
                         const ResultLists* strengths = nullptr);
// The map of a result, laid out.
inline std::string interfaceSvg(const Result& r) {
    return interfaceSvg(r.structure, r.views, r.map, r.settings.rules().bondStrengths ? &r.lists : nullptr);
}

// Text made safe for XML character data and attribute values.
std::string xmlText(std::string_view text);

}  // namespace varnelix
