#include "derived/classes.hpp"

namespace varnelix {

namespace {

// Names of three characters each, one after the other. Older files write
// the sugar's prime as an asterisk and the phosphate oxygens as O1P, O2P, O3P.
constexpr std::string_view kPhosphate = "P  OP1OP2OP3O1PO2PO3PO5'O3'O5*O3*";
constexpr std::string_view kSugar = "O4'O2'C1'C2'C3'C4'C5'O4*O2*C1*C2*C3*C4*C5*";
constexpr std::string_view kMainChain = "N  CA C  O  OXT";

bool among(std::string_view names, Name3 atom) {
    for (std::size_t k = 0; k + 3 <= names.size(); k += 3)
        if (names.compare(k, 3, atom.view()) == 0) return true;
    return false;
}

// The edges of each base: its residue names, then each atom with its edge.
struct EdgeAtom {
    Name3 atom;
    Groove groove;
};
struct BaseEdges {
    Name3 residues[3];
    int residueCount;
    EdgeAtom atoms[5];
    int atomCount;
};

constexpr BaseEdges kEdges[] = {
    {{"DA ", " A ", "   "}, 2,
     {{"N6 ", Groove::kMajor}, {"N7 ", Groove::kMajor}, {"N3 ", Groove::kMinor}, {"N1 ", Groove::kPairingEdge}}, 4},
    {{"DG ", " G ", "   "}, 2,
     {{"O6 ", Groove::kMajor}, {"N7 ", Groove::kMajor}, {"N2 ", Groove::kMinor}, {"N3 ", Groove::kMinor},
      {"N1 ", Groove::kPairingEdge}}, 5},
    {{"DT ", " T ", " U "}, 3, {{"O4 ", Groove::kMajor}, {"O2 ", Groove::kMinor}, {"N3 ", Groove::kPairingEdge}}, 3},
    {{"DC ", " C ", "   "}, 2, {{"N4 ", Groove::kMajor}, {"O2 ", Groove::kMinor}, {"N3 ", Groove::kPairingEdge}}, 3},
};

}  // namespace

NucleicMoiety nucleicMoietyOf(Name3 atom) {
    if (among(kPhosphate, atom)) return NucleicMoiety::kPhosphate;
    if (among(kSugar, atom)) return NucleicMoiety::kSugar;
    return NucleicMoiety::kBase;
}

Groove grooveOf(Name3 residue, Name3 atom) {
    for (const BaseEdges& b : kEdges) {
        bool named = false;
        for (int r = 0; r < b.residueCount; ++r) named = named || b.residues[r] == residue;
        if (!named) continue;
        for (int a = 0; a < b.atomCount; ++a)
            if (b.atoms[a].atom == atom) return b.atoms[a].groove;
        return Groove::kNone;
    }
    return Groove::kNone;
}

ProteinPart proteinPartOf(Name3 atom) {
    return among(kMainChain, atom) ? ProteinPart::kMainChain : ProteinPart::kSideChain;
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

BondClasses classesOf(const Structure& s, Table donorTable, int donor, Table acceptorTable, int acceptor) {
    BondClasses c;
    c.donorSide = donorTable;
    const int nucleic = donorTable == Table::kNucleic ? donor : acceptorTable == Table::kNucleic ? acceptor : -1;
    const int protein = donorTable == Table::kProtein ? donor : acceptor;
    if (nucleic >= 0) {
        const AtomTable& n = s.nucleic;
        c.moiety = nucleicMoietyOf(n.atom[nucleic]);
        if (c.moiety == NucleicMoiety::kBase) c.groove = grooveOf(n.resName[nucleic], n.atom[nucleic]);
    }
    c.part = proteinPartOf(s.protein.atom[protein]);
    return c;
}

}  // namespace varnelix
