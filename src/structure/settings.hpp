#pragma once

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
    // --compat 1.0: the records of version 1.0, so that results made before
    // can be made again (donors towards any protein atom, -PP without the
    // acceptor hand-offs, glycosidic nitrogens as acceptors, insertion codes
    // and left-justified nucleotide names not read, modified residues
    // modelled as their parents whatever they carry).
    bool version10Records = false;
    // Hydrogens as a chemist places them: one state per histidine, the
    // PDB's hydrogen names, reference atoms of the donor's own chain and
    // alternate location, persistence per atom pair, water bridges with a
    // geometry.
    // Off under --compat 1.0 and 1.1, whose records it would change.
    bool chemistHydrogens = true;
    // --flips apply: the amides and histidine rings that the bonds favour
    // turned are analysed and written turned (with chemistHydrogens only).
    bool applyFlips = false;
};

}  // namespace varnelix
