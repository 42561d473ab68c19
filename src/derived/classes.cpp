/*
 * Sorts the atoms of a bond into classes and gives those classes their printed names. The lookups
 * by atom name are independent of one another; classesOf works out which end of a bond is nucleic
 * and which is protein, then fills one record from both.
 */
#include "derived/classes.hpp"

namespace varnelix {

NucleicMoiety nucleicMoietyOf(Name3 atom) { return atomRow(nullptr, ResidueKind::kNucleic, atom).moiety; }

Groove grooveOf(Name3 residue, Name3 atom) {
    const ResidueRow* r = residueRow(residue);
    // A residue name with no row gives kNone before any atom is looked up.
    return r ? atomRow(r, ResidueKind::kNucleic, atom).groove : Groove::kNone;
}

ProteinPart proteinPartOf(Name3 atom) {
    // Whatever is not main chain counts as side chain, so kNone is never returned here.
    return isMainChainAtom(atom) ? ProteinPart::kMainChain : ProteinPart::kSideChain;
}

std::string_view nameOf(NucleicMoiety m) {
    switch (m) {
        case NucleicMoiety::kPhosphate: return "phosphate";
        case NucleicMoiety::kSugar: return "sugar";
        case NucleicMoiety::kBase: return "base";
        case NucleicMoiety::kNone: break;
    }
    return {};
}

std::string_view nameOf(Groove g) {
    switch (g) {
        case Groove::kMajor: return "major";
        case Groove::kMinor: return "minor";
        case Groove::kPairingEdge: return "pairing_edge";
        case Groove::kNone: break;
    }
    return {};
}

std::string_view nameOf(ProteinPart p) {
    switch (p) {
        case ProteinPart::kMainChain: return "main_chain";
        case ProteinPart::kSideChain: return "side_chain";
        case ProteinPart::kNone: break;
    }
    return {};
}

BondClasses classesOf(const Structure& s, Table donorTable, int donor, Table acceptorTable, int acceptor,
                      bool ownPlaces) {
    BondClasses c;
    c.donorSide = donorTable;
    // Stays -1 for a bond within the protein, which leaves moiety and groove at kNone.
    const int nucleic = donorTable == Table::kNucleic ? donor : acceptorTable == Table::kNucleic ? acceptor : -1;
    // A donor that is not protein makes the acceptor the protein atom without a check, so one end
    // must be protein. Nucleic donor 12 with protein acceptor 40 gives nucleic 12, protein 40.
    const int protein = donorTable == Table::kProtein ? donor : acceptor;
    if (nucleic >= 0) {
        const NucleicPlace place = nucleicPlace(s, nucleic, ownPlaces);
        c.moiety = place.moiety;
        c.groove = place.groove;
    }
    c.part = proteinPartOf(s.protein.atom[protein]);
    return c;
}

}  // namespace varnelix
