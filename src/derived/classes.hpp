#pragma once
// Where a bond lands: the part of the nucleotide an atom belongs to
// (phosphate, sugar, base), the edge of a base it stands on (major groove,
// minor groove, pairing edge) and the part of an amino acid (main chain,
// side chain), as the residue dictionary says; a modified residue read as
// its parent takes its parent's classes, for it holds its parent's name,
// but where its row places an atom elsewhere (with `ownPlaces`).
#include <string_view>

#include "chemistry/residues.hpp"

namespace varnelix {

// By the names the nucleic-acid table holds ("DG ", " A "; "O5'", "N7 ").
NucleicMoiety nucleicMoietyOf(Name3 atom);
// Empty (kNone) for an atom of the base that stands on no edge, and for any
// atom not of the base.
Groove grooveOf(Name3 residue, Name3 atom);
ProteinPart proteinPartOf(Name3 atom);

// The names the tables write: "phosphate", "major", "main_chain"; empty for none.
std::string_view nameOf(NucleicMoiety m);
std::string_view nameOf(Groove g);
std::string_view nameOf(ProteinPart p);

// The classes of one bond: the side of its donor, the nucleotide atom's
// moiety and groove, the amino-acid atom's part (the donor's, when both are
// of the protein: a bond between protein chains with -PP).
struct BondClasses {
    Table donorSide = Table::kProtein;
    NucleicMoiety moiety = NucleicMoiety::kNone;
    Groove groove = Groove::kNone;
    ProteinPart part = ProteinPart::kNone;
};
BondClasses classesOf(const Structure& s, Table donorTable, int donor, Table acceptorTable, int acceptor,
                      bool ownPlaces);

inline std::string_view sideName(Table t) { return t == Table::kProtein ? "protein" : "nucleic"; }

}  // namespace varnelix
