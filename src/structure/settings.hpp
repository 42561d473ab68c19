#pragma once
#include "structure/compat.hpp"

namespace varnelix {

struct Settings {
    float maxHydrogenAcceptor = 3.0f;  // hydrogen-acceptor distance, upper (-HB)
    float maxDonorAcceptor = 3.5f;     // donor-acceptor heavy-atom distance, upper (-NH)
    float minAngle = 90.0f;            // donor-hydrogen-acceptor angle, strictly above (-HA)
    bool proteinProtein = false;       // protein acceptors of other chains (-PP)
    bool readModified = false;         // declared modified residues read as their parents (--modified)
    bool allDonors = false;            // also nucleic-acid hydroxyls and N-terminal amines (--all-donors)
    bool water = false;                // waters read, and the bridges they make found (--water)
    // Donors whose hydrogens the file gives bond through them as they stand
    // (--hydrogens input); the others are modelled.
    bool inputHydrogens = false;
    // --compat: the version whose records are made, so that results made
    // before can be made again. Read through its rules.
    Compat compat = Compat::kCurrent;
    constexpr Rules rules() const { return rulesOf(compat); }
    // --flips apply: the amides and histidine rings that the bonds favour
    // turned are analysed and written turned (when flips are examined).
    bool applyFlips = false;
};

}  // namespace varnelix
