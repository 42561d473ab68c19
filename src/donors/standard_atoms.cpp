/*
 * Tells whether an atom name belongs to a standard residue by looking it up in constant strings of
 * packed names. The residue selects a row, side chains first and then bases; the names shared by
 * that whole class are tried before the row's own. A residue in neither table gives false for
 * every atom.
 */
#include "donors/standard_atoms.hpp"

#include <string_view>

namespace varnelix {

namespace {

// Names of three characters each, one after the other.
struct ResidueAtoms {
    Name3 residue;
    std::string_view atoms;
};

constexpr std::string_view kBackbone = "N  CA C  O  OXT";
// Older files write the sugar's prime as an asterisk and the phosphate
// oxygens as O1P, O2P, O3P.
constexpr std::string_view kSugarPhosphate =
    "P  OP1OP2OP3O1PO2PO3PO5'C5'C4'O4'C3'O3'C2'O2'C1'O5*C5*C4*O4*C3*O3*C2*O2*C1*";

constexpr ResidueAtoms kSideChains[] = {
    {"GLY", ""},
    {"ALA", "CB "},
    {"VAL", "CB CG1CG2"},
    {"LEU", "CB CG CD1CD2"},
    {"ILE", "CB CG1CG2CD1"},
    {"MET", "CB CG SD CE "},
    {"PRO", "CB CG CD "},
    {"PHE", "CB CG CD1CD2CE1CE2CZ "},
    {"TRP", "CB CG CD1CD2NE1CE2CE3CZ2CZ3CH2"},
    {"SER", "CB OG "},
    {"THR", "CB OG1CG2"},
    {"ASN", "CB CG OD1ND2"},
    {"GLN", "CB CG CD OE1NE2"},
    {"TYR", "CB CG CD1CD2CE1CE2CZ OH "},
    {"LYS", "CB CG CD CE NZ "},
    {"CYS", "CB SG "},
    {"ARG", "CB CG CD NE CZ NH1NH2"},
    {"HIS", "CB CG ND1CD2CE1NE2"},
    {"ASP", "CB CG OD1OD2"},
    {"GLU", "CB CG CD OE1OE2"},
};

constexpr std::string_view kAdenine = "N9 C8 N7 C5 C6 N6 N1 C2 N3 C4 ";
constexpr std::string_view kGuanine = "N9 C8 N7 C5 C6 O6 N1 C2 N2 N3 C4 ";
constexpr std::string_view kCytosine = "N1 C2 O2 N3 C4 N4 C5 C6 ";
// C7 and C5M both name the methyl carbon, so either spelling is accepted.
constexpr std::string_view kThymine = "N1 C2 O2 N3 C4 O4 C5 C7 C5MC6 ";
constexpr std::string_view kUracil = "N1 C2 O2 N3 C4 O4 C5 C6 ";

// Keys match with their blanks, so "DA " and " A " need separate rows though they share one list.
constexpr ResidueAtoms kBases[] = {
    {"DA ", kAdenine}, {" A ", kAdenine},  {"DG ", kGuanine}, {" G ", kGuanine}, {"DC ", kCytosine},
    {" C ", kCytosine}, {"DT ", kThymine}, {" T ", kThymine}, {" U ", kUracil},
};

// Steps by three so that a match cannot straddle two names: in kBackbone " C " stands at offset 5,
// which is never tested. Each name must therefore keep its padding, or all later ones shift.
// Writing k + 3 <= size() avoids unsigned wrap-around on a short list.
bool among(std::string_view names, Name3 atom) {
    for (std::size_t k = 0; k + 3 <= names.size(); k += 3)
        if (names.compare(k, 3, atom.view()) == 0) return true;
    return false;
}

}  // namespace

bool isStandardAtom(Name3 residue, Name3 atom) {
    for (const ResidueAtoms& r : kSideChains)
        if (r.residue == residue) return among(kBackbone, atom) || among(r.atoms, atom);
    for (const ResidueAtoms& r : kBases)
        if (r.residue == residue) return among(kSugarPhosphate, atom) || among(r.atoms, atom);
    return false;
}

}  // namespace varnelix
