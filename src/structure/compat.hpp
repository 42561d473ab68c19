#pragma once
// The versions whose records a run reproduces (--compat), and the rules each
// of them follows. Every layer asks the rule it applies by name; only the
// command line and the outputs that name the version see the version.
#include <optional>
#include <string_view>

#include "varnelix_version.hpp"

namespace varnelix {

// In the order the versions came: each later one mends more.
enum class Compat : unsigned char { k1_0, k1_1, k1_2, kCurrent };

// One rule per behaviour that differs between versions.
struct Rules {
    // What is read (from version 1.1 on).
    bool insertionCodesRead;            // residues with an insertion code, told apart by number and code
    bool leftJustifiedNucleotidesRead;  // "DA " from column 18, read as DA
    bool simulationNamesRead;           // HID, RA5 and the like, read as their standard residues
    // What counts as a hydrogen bond (changed in version 1.1).
    bool glycosidicNitrogensAccept;     // N9 of the purines, N1 of the pyrimidines
    bool basesDonateToAnyAtom;          // the bases modelled against donors too, not only acceptors
    bool proteinProteinKeepsHandOffs;   // with -PP, acceptors still offered to the nucleic-acid donors
    bool modifiedKeepChemistry;         // a modified nucleotide's own row; a substituent takes a hydrogen's place
    // Hydrogens as a chemist places them (from version 1.2 on).
    bool pdbHydrogenNames;              // H, HG and the amino hydrogens of A and G as the PDB names them
    bool refAtomsOfOwnChainAndLocation; // a hydrogen placed from atoms of its donor's chain and location
    bool oneHistidineState;             // each histidine HID, HIE or HIP, by the bonds each allows
    bool flipsExamined;                 // Asn, Gln and His near the nucleic acid analysed turned too
    bool basePairsFromBonds;            // the bases' pairs from their bonds, not the map's own pairing
    bool persistencePerAtomPair;        // a contact across models is its atom pair, not its hydrogen
    bool waterBridgesHaveGeometry;      // the water between the two atoms, within the angle bounds
    bool waterBridgesMarkDirectBonds;   // a bridge says whether its two atoms also bond directly
    bool fileHydrogensUsable;           // --hydrogens input, which the earlier records never knew
    // One place per hydrogen (from version 1.3 on).
    bool hydrogenNetwork;               // each modelled hydrogen placed once; bonds say whether they hold there
    bool choicesByStrength;             // histidine states and flips by the summed strength, not by counting bonds
    bool bondStrengths;                 // an energy per record and bond, and the map's lines as wide as it
    bool clashesNamed;                  // donor-acceptor and heavy-atom pairs too close to be bonds, listed
    bool summaryCountsBonds;            // the batch summary has a bonds column, as Python's summary
    bool amideHydrogen1CisToOxygen;     // Asn HD21 and Gln HE21 on the side of OD1/OE1, as the PDB names them
    bool ammoniumThreeHydrogens;        // lysine NZ and a chain start's N: three hydrogens at 109.5 degrees
    // A structure's own atoms over its names (from version 1.3 on).
    bool modifiedBasesOwnPlaces;        // a modified base's classes and pairs by where its atoms stand (pseudouridine's O4 minor)
    bool histidineWithoutRingHydrogens; // with the file's hydrogens, a ring that has none is `none`: both N accept
    bool fileTorsionsFullTurn;          // a file hydrogen's torsion written from 0 to 360, as the full-turn scans
    bool referencesOnOneLinePlaceNothing;  // no hydrogen from reference atoms on a line (1TRO's ARG 54 G NE), a note
    bool protonatedStructure;           // --protonated: the input's atoms with every polar hydrogen placed
};

// The one place where a version turns into its rules.
constexpr Rules rulesOf(Compat c) {
    const bool from11 = c >= Compat::k1_1, from12 = c >= Compat::k1_2, current = c == Compat::kCurrent;
    return {
        .insertionCodesRead = from11,
        .leftJustifiedNucleotidesRead = from11,
        .simulationNamesRead = from11,
        .glycosidicNitrogensAccept = !from11,
        .basesDonateToAnyAtom = !from11,
        .proteinProteinKeepsHandOffs = from11,
        .modifiedKeepChemistry = from11,
        .pdbHydrogenNames = from12,
        .refAtomsOfOwnChainAndLocation = from12,
        .oneHistidineState = from12,
        .flipsExamined = from12,
        .basePairsFromBonds = from12,
        .persistencePerAtomPair = from12,
        .waterBridgesHaveGeometry = from12,
        .waterBridgesMarkDirectBonds = from12,
        .fileHydrogensUsable = from12,
        .hydrogenNetwork = current,
        .choicesByStrength = current,
        .bondStrengths = current,
        .clashesNamed = current,
        .summaryCountsBonds = current,
        .amideHydrogen1CisToOxygen = current,
        .ammoniumThreeHydrogens = current,
        .modifiedBasesOwnPlaces = current,
        .histidineWithoutRingHydrogens = current,
        .fileTorsionsFullTurn = current,
        .referencesOnOneLinePlaceNothing = current,
        .protonatedStructure = current,
    };
}

// The versions by the names --compat takes and the outputs print.
struct CompatRow {
    Compat compat;
    std::string_view name;
};
inline constexpr CompatRow kCompatRows[] = {
    {Compat::k1_0, "1.0"},
    {Compat::k1_1, "1.1"},
    {Compat::k1_2, "1.2"},
    {Compat::kCurrent, VARNELIX_VERSION},
};

constexpr std::string_view compatName(Compat c) {
    for (const CompatRow& row : kCompatRows)
        if (row.compat == c) return row.name;
    return {};
}

constexpr std::optional<Compat> compatNamed(std::string_view name) {
    for (const CompatRow& row : kCompatRows)
        if (row.name == name) return row.compat;
    return std::nullopt;
}

}  // namespace varnelix
