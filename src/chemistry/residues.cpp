/*
 * Holds the chemistry of amino acids and nucleotides as constexpr rows and answers what a named
 * atom is and does. At compile time the rows are indexed by residue name, by variant name, and by
 * residue and atom together, so a mistyped duplicate stops the build. At run time a residue name
 * leads to its row, the row and atom name to the atom's entry, and a variant's changes are laid
 * over that entry; an atom without an entry gets rules from its name. AtomRoles::assign runs this
 * once per atom and stores the result, which the sweep then reads in place of these lookups.
 */
#include "chemistry/residues.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnelix {

namespace {

using D = DonorGroup;
using M = NucleicMoiety;
using G = Groove;

// The last value implies the one before it: kHandsOff makes an atom an acceptor and also marks it
// for the sweep to visit, while kAccepts leaves handOff false.
enum Accepts { kNo, kAccepts, kHandsOff };

// An atom of an amino acid. Acceptors are its oxygens, its sulphurs and
// histidine's ring nitrogens; the ones that carry no hydrogen and stand
// where a nucleic-acid donor may reach them are handed off to those.
constexpr AtomRow aminoAtom(const char (&name)[4], ProteinPart part, D donor = D::kNone, Accepts a = kNo) {
    // The nucleic-acid fields, moiety and groove, keep their kNone defaults. The element is the
    // name's first letter, which holds because the listed atoms are all carbon, nitrogen, oxygen,
    // sulphur or phosphorus.
    AtomRow r;
    r.name = Name3(name);
    r.element = name[0];
    r.part = part;
    r.donor = donor;
    r.acceptor = a != kNo;
    r.handOff = a == kHandsOff;
    return r;
}
// For atoms beyond the main chain; with no further arguments it makes an atom that neither donates
// nor accepts, as the carbons are.
constexpr AtomRow side(const char (&name)[4], D donor = D::kNone, Accepts a = kNo) {
    return aminoAtom(name, ProteinPart::kSideChain, donor, a);
}

// An atom of a nucleotide: every nitrogen and oxygen accepts, but the
// nitrogens that carry a hydrogen and the glycosidic one.
constexpr AtomRow nucleotideAtom(const char (&name)[4], M moiety, G groove = G::kNone, D donor = D::kNone,
                                 bool glycosidic = false) {
    AtomRow r;
    r.name = Name3(name);
    r.element = name[0];
    r.moiety = moiety;
    r.groove = groove;
    r.donor = donor;
    r.glycosidic = glycosidic;
    // Acceptance follows from the name and the donor group, so the base lists below never state
    // it. N7 of adenine is polar without a group and accepts; N6 carries kAdenineAmino and does
    // not; O2' carries kHydroxyl2, which is no base group, and so both donates and accepts.
    const bool polar = name[0] == 'N' || name[0] == 'O';
    r.acceptor = polar && !glycosidic && !isBaseGroup(donor);
    return r;
}
constexpr AtomRow baseAtom(const char (&name)[4], G groove = G::kNone, D donor = D::kNone) {
    return nucleotideAtom(name, M::kBase, groove, donor);
}
constexpr AtomRow glycosidicNitrogen(const char (&name)[4]) {
    return nucleotideAtom(name, M::kBase, G::kNone, D::kNone, true);
}

// Shared by every amino acid, so the side-chain lists leave these atoms out. OXT accepts without
// being handed off, unlike O.
constexpr AtomRow kMainChain[] = {
    aminoAtom("N  ", ProteinPart::kMainChain, D::kBackboneAmide),
    aminoAtom("CA ", ProteinPart::kMainChain),
    aminoAtom("C  ", ProteinPart::kMainChain),
    aminoAtom("O  ", ProteinPart::kMainChain, D::kNone, kHandsOff),
    aminoAtom("OXT", ProteinPart::kMainChain, D::kNone, kAccepts),
};

// Older files write the sugar's prime as an asterisk and the phosphate
// oxygens as O1P, O2P, O3P. Only the primed hydroxyls donate.
constexpr AtomRow kSugarPhosphate[] = {
    nucleotideAtom("P  ", M::kPhosphate), nucleotideAtom("OP1", M::kPhosphate),
    nucleotideAtom("OP2", M::kPhosphate), nucleotideAtom("OP3", M::kPhosphate),
    nucleotideAtom("O1P", M::kPhosphate), nucleotideAtom("O2P", M::kPhosphate),
    nucleotideAtom("O3P", M::kPhosphate), nucleotideAtom("O5'", M::kPhosphate, G::kNone, D::kHydroxyl5),
    nucleotideAtom("O3'", M::kPhosphate, G::kNone, D::kHydroxyl3), nucleotideAtom("O5*", M::kPhosphate),
    nucleotideAtom("O3*", M::kPhosphate),
    nucleotideAtom("O4'", M::kSugar), nucleotideAtom("O2'", M::kSugar, G::kNone, D::kHydroxyl2),
    nucleotideAtom("C1'", M::kSugar), nucleotideAtom("C2'", M::kSugar), nucleotideAtom("C3'", M::kSugar),
    nucleotideAtom("C4'", M::kSugar), nucleotideAtom("C5'", M::kSugar),
    nucleotideAtom("O4*", M::kSugar), nucleotideAtom("O2*", M::kSugar), nucleotideAtom("C1*", M::kSugar),
    nucleotideAtom("C2*", M::kSugar), nucleotideAtom("C3*", M::kSugar), nucleotideAtom("C4*", M::kSugar),
    nucleotideAtom("C5*", M::kSugar),
};

// From here to glutamate, one list per side chain. Glycine needs none and gets an empty span in
// kResidues.
constexpr AtomRow kAla[] = {side("CB ")};
constexpr AtomRow kVal[] = {side("CB "), side("CG1"), side("CG2")};
constexpr AtomRow kLeu[] = {side("CB "), side("CG "), side("CD1"), side("CD2")};
constexpr AtomRow kIle[] = {side("CB "), side("CG1"), side("CG2"), side("CD1")};
constexpr AtomRow kMet[] = {side("CB "), side("CG "), side("SD ", D::kNone, kAccepts), side("CE ")};
// The ring closes on the main-chain nitrogen, which carries no hydrogen.
constexpr AtomRow kPro[] = {aminoAtom("N  ", ProteinPart::kMainChain), side("CB "), side("CG "), side("CD ")};
constexpr AtomRow kPhe[] = {side("CB "), side("CG "), side("CD1"), side("CD2"), side("CE1"), side("CE2"), side("CZ ")};
constexpr AtomRow kTrp[] = {side("CB "),  side("CG "),  side("CD1"), side("CD2"), side("NE1", D::kTrpNe1),
                            side("CE2"), side("CE3"), side("CZ2"), side("CZ3"), side("CH2")};
// A hydroxyl oxygen donates and accepts at once. It is not marked as handed off, since it carries
// a hydrogen; its donor group is what makes the sweep visit it.
constexpr AtomRow kSer[] = {side("CB "), side("OG ", D::kSerHydroxyl, kAccepts)};
constexpr AtomRow kThr[] = {side("CB "), side("OG1", D::kThrHydroxyl, kAccepts), side("CG2")};
constexpr AtomRow kAsn[] = {side("CB "), side("CG "), side("OD1", D::kNone, kHandsOff), side("ND2", D::kAsnAmide)};
constexpr AtomRow kGln[] = {side("CB "), side("CG "), side("CD "), side("OE1", D::kNone, kHandsOff),
                            side("NE2", D::kGlnAmide)};
constexpr AtomRow kTyr[] = {side("CB "), side("CG "), side("CD1"), side("CD2"), side("CE1"), side("CE2"),
                            side("CZ "), side("OH ", D::kTyrHydroxyl, kAccepts)};
// The amine donates without accepting, and so do the three separate groups of arginine.
constexpr AtomRow kLys[] = {side("CB "), side("CG "), side("CD "), side("CE "), side("NZ ", D::kLysAmine)};
constexpr AtomRow kCys[] = {side("CB "), side("SG ", D::kCysThiol, kAccepts)};
constexpr AtomRow kArg[] = {side("CB "), side("CG "), side("CD "), side("NE ", D::kArgNe), side("CZ "),
                            side("NH1", D::kArgNh1), side("NH2", D::kArgNh2)};
// Both ring nitrogens donate and accept here because the plain name does not tell where the
// hydrogen is. A variant name such as HID settles it in atomRow; otherwise the sweep chooses a
// state later if its rules ask for one.
constexpr AtomRow kHis[] = {side("CB "), side("CG "), side("ND1", D::kHisNd1, kAccepts), side("CD2"), side("CE1"),
                            side("NE2", D::kHisNe2, kAccepts)};
constexpr AtomRow kAsp[] = {side("CB "), side("CG "), side("OD1", D::kNone, kHandsOff),
                            side("OD2", D::kNone, kHandsOff)};
constexpr AtomRow kGlu[] = {side("CB "), side("CG "), side("CD "), side("OE1", D::kNone, kHandsOff),
                            side("OE2", D::kNone, kHandsOff)};

// Groove edges are given to the polar atoms that stand on one; carbons and the glycosidic nitrogen
// keep kNone. In a purine N9 is glycosidic, which leaves N1 on the pairing edge.
constexpr AtomRow kAdenine[] = {
    glycosidicNitrogen("N9 "), baseAtom("C8 "), baseAtom("N7 ", G::kMajor), baseAtom("C5 "), baseAtom("C6 "),
    baseAtom("N6 ", G::kMajor, D::kAdenineAmino), baseAtom("N1 ", G::kPairingEdge), baseAtom("C2 "),
    baseAtom("N3 ", G::kMinor), baseAtom("C4 ")};
constexpr AtomRow kGuanine[] = {
    glycosidicNitrogen("N9 "), baseAtom("C8 "), baseAtom("N7 ", G::kMajor), baseAtom("C5 "), baseAtom("C6 "),
    baseAtom("O6 ", G::kMajor), baseAtom("N1 ", G::kPairingEdge, D::kGuanineImino), baseAtom("C2 "),
    baseAtom("N2 ", G::kMinor, D::kGuanineAmino), baseAtom("N3 ", G::kMinor), baseAtom("C4 ")};
// In a pyrimidine N1 is the glycosidic nitrogen and N3 is on the pairing edge. Cytosine's N3
// carries no hydrogen and accepts, whereas N3 of thymine and uracil carries the imino group and
// donates.
constexpr AtomRow kCytosine[] = {
    glycosidicNitrogen("N1 "), baseAtom("C2 "), baseAtom("O2 ", G::kMinor), baseAtom("N3 ", G::kPairingEdge),
    baseAtom("C4 "), baseAtom("N4 ", G::kMajor, D::kCytosineAmino), baseAtom("C5 "), baseAtom("C6 ")};
// The methyl carbon is listed under both its names, C7 and C5M. N3 shares uracil's donor group, so
// one geometry serves both bases.
constexpr AtomRow kThymine[] = {
    glycosidicNitrogen("N1 "), baseAtom("C2 "), baseAtom("O2 ", G::kMinor),
    baseAtom("N3 ", G::kPairingEdge, D::kUracilImino), baseAtom("C4 "), baseAtom("O4 ", G::kMajor),
    baseAtom("C5 "), baseAtom("C7 "), baseAtom("C5M"), baseAtom("C6 ")};
constexpr AtomRow kUracil[] = {
    glycosidicNitrogen("N1 "), baseAtom("C2 "), baseAtom("O2 ", G::kMinor),
    baseAtom("N3 ", G::kPairingEdge, D::kUracilImino), baseAtom("C4 "), baseAtom("O4 ", G::kMajor),
    baseAtom("C5 "), baseAtom("C6 ")};

// The side chain goes in `own` and the main chain in `shared`; that order decides which entry wins
// when both list the same name.
constexpr ResidueRow amino(const char (&name)[4], std::span<const AtomRow> sideChain) {
    return {Name3(name), ResidueKind::kProtein, ' ', sideChain, kMainChain};
}
// The second character is the base letter in both spellings: "DA " and " A " each give 'A'. A name
// written in another column would yield the wrong letter.
constexpr ResidueRow nucleotide(const char (&name)[4], std::span<const AtomRow> base) {
    return {Name3(name), ResidueKind::kNucleic, name[1], base, kSugarPhosphate};
}
// Water has a row so that its name is recognised, but lists no atoms, so a lookup of any atom in
// it finds nothing.
constexpr ResidueRow water(const char (&name)[4]) { return {Name3(name), ResidueKind::kWater, ' ', {}, {}}; }

// A row's position here is its identity: kResidueByName stores it and atomKey puts it in the top
// byte. Rows may be reordered, since both tables are rebuilt from this array, but a row must stay
// in this array to be looked up. The DNA and RNA rows of a base share one atom list.
constexpr ResidueRow kResidues[] = {
    amino("GLY", {}), amino("ALA", kAla), amino("VAL", kVal), amino("LEU", kLeu), amino("ILE", kIle),
    amino("MET", kMet), amino("PRO", kPro), amino("PHE", kPhe), amino("TRP", kTrp), amino("SER", kSer),
    amino("THR", kThr), amino("ASN", kAsn), amino("GLN", kGln), amino("TYR", kTyr), amino("LYS", kLys),
    amino("CYS", kCys), amino("ARG", kArg), amino("HIS", kHis), amino("ASP", kAsp), amino("GLU", kGlu),
    nucleotide("DA ", kAdenine), nucleotide(" A ", kAdenine), nucleotide("DG ", kGuanine),
    nucleotide(" G ", kGuanine), nucleotide("DC ", kCytosine), nucleotide(" C ", kCytosine),
    nucleotide("DT ", kThymine), nucleotide(" T ", kThymine), nucleotide(" U ", kUracil),
    // Read only on request (--water).
    water("HOH"), water("WAT"), water("DOD"), water("H2O"),
};

// Which histidine nitrogen carries the hydrogen: the other accepts, the
// one that carries it does not (HIP carries both); a cysteine of a
// disulfide or a thiolate carries none.
constexpr AtomChange kDeltaHistidine[] = {{"NE2", D::kNone, true, false}, {"ND1", D::kHisNd1, false, false}};
// Each change replaces donor, acceptor and glycosidic together, so a row has to state all three
// even when just one differs from the parent.
constexpr AtomChange kEpsilonHistidine[] = {{"ND1", D::kNone, true, false}, {"NE2", D::kHisNe2, false, false}};
constexpr AtomChange kCharged[] = {{"ND1", D::kHisNd1, false, false}, {"NE2", D::kHisNe2, false, false}};
constexpr AtomChange kNoThiolHydrogen[] = {{"SG ", D::kNone, true, false}};
// Pseudouridine bonds its base through C5, and its N1 carries a hydrogen:
// an imino group scanned like uracil's N3.
constexpr AtomChange kPseudouridine[] = {{"N1 ", D::kPseudouridineImino, false, false}};
// Its ring is uracil's turned over about N3-C6: O4 stands where uracil's O2
// does, on the sugar's side of the minor groove (2.9 A from C1'), O2 where
// uracil's O4 does, and N1, where uracil has C5, faces the major groove.
constexpr AtomPlace kPseudouridinePlaces[] = {
    {"O4 ", M::kBase, G::kMinor, "O2 "},
    {"O2 ", M::kBase, G::kMajor, "O4 "},
    {"N1 ", M::kBase, G::kMajor, "C5 "},
    {"C5 ", M::kBase, G::kNone, "N1 "},
    {"C4 ", M::kBase, G::kNone, "C2 "},
    {"C2 ", M::kBase, G::kNone, "C4 "},
};

// With no changes given, the name reads exactly as its standard residue, as DA5 does for DA.
// `standard` is written as columns 18-21, so a nucleotide starts with a blank: " DA ", "  A ".
constexpr VariantRow simulation(std::string_view name, const char* standard, std::span<const AtomChange> changes = {}) {
    return {name, standard, true, false, changes, {}};
}
// "CHARMM" names a nucleotide alike in DNA and RNA.
constexpr VariantRow charmm(std::string_view name, const char* dna) { return {name, dna, true, true, {}, {}}; }
// simulationName is false, so these rows are found by variantRow but not by simulationName(): the
// name alone does not make a residue read as its parent.
constexpr VariantRow modified(std::string_view name, const char* parent, std::span<const AtomChange> changes,
                              std::span<const AtomPlace> places) {
    return {name, parent, false, false, changes, places};
}

// The names of AMBER, CHARMM and GROMACS, and the modified residues read as
// their parents with rules of their own.
constexpr VariantRow kVariants[] = {
    simulation("HID", "HIS ", kDeltaHistidine), simulation("HSD", "HIS ", kDeltaHistidine),
    simulation("HIE", "HIS ", kEpsilonHistidine), simulation("HSE", "HIS ", kEpsilonHistidine),
    simulation("HIP", "HIS ", kCharged), simulation("HSP", "HIS ", kCharged),
    simulation("CYX", "CYS ", kNoThiolHydrogen), simulation("CYM", "CYS ", kNoThiolHydrogen),
    simulation("LYN", "LYS "), simulation("ASH", "ASP "), simulation("GLH", "GLU "),
    simulation("DA5", " DA "), simulation("DA3", " DA "), simulation("DAN", " DA "),
    simulation("DT5", " DT "), simulation("DT3", " DT "), simulation("DTN", " DT "),
    simulation("DG5", " DG "), simulation("DG3", " DG "), simulation("DGN", " DG "),
    simulation("DC5", " DC "), simulation("DC3", " DC "), simulation("DCN", " DC "),
    simulation("RA", "  A "), simulation("RA5", "  A "), simulation("RA3", "  A "), simulation("RAN", "  A "),
    simulation("RU", "  U "), simulation("RU5", "  U "), simulation("RU3", "  U "), simulation("RUN", "  U "),
    simulation("RG", "  G "), simulation("RG5", "  G "), simulation("RG3", "  G "), simulation("RGN", "  G "),
    simulation("RC", "  C "), simulation("RC5", "  C "), simulation("RC3", "  C "), simulation("RCN", "  C "),
    simulation("A5", "  A "), simulation("A3", "  A "), simulation("AN", "  A "),
    simulation("U5", "  U "), simulation("U3", "  U "), simulation("UN", "  U "),
    simulation("G5", "  G "), simulation("G3", "  G "), simulation("GN", "  G "),
    simulation("C5", "  C "), simulation("C3", "  C "), simulation("CN", "  C "),
    charmm("ADE", " DA "), charmm("GUA", " DG "), charmm("CYT", " DC "), charmm("THY", " DT "),
    simulation("URA", "  U "),
    modified("PSU", "  U ", kPseudouridine, kPseudouridinePlaces),
    modified("P2U", "  U ", kPseudouridine, kPseudouridinePlaces),
};

// Packs three characters into the low 24 bits, the first one highest: "ALA" becomes 0x414C41. The
// top byte stays zero, which atomKey relies on. Going through unsigned char keeps a character
// above 0x7F from being sign-extended over the other bytes.
constexpr std::uint32_t keyOf(Name3 n) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(n.c[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(n.c[1])) << 8 |
           static_cast<unsigned char>(n.c[2]);
}

constexpr std::size_t kResidueCount = std::size(kResidues);
// The row number has to fit the eight bits atomKey leaves for it; beyond that, two residues would
// share atom keys.
static_assert(kResidueCount < 255);

// Open addressing over 32-bit keys, filled at compile time: a lookup per
// atom is a multiplication and a probe or two.
template <std::size_t Bits>
struct KeyTable {
    // A power of two, so that masking with kSize - 1 wraps a probe from the last slot to the
    // first: with 128 slots, (127 + 1) & 127 is 0.
    static constexpr std::size_t kSize = std::size_t{1} << Bits;
    // Marks a free slot in `value`, not in `key`, so that a key of zero needs no special
    // treatment. A stored value must therefore never be 0xffff.
    static constexpr std::uint16_t kEmpty = 0xffff;
    std::array<std::uint32_t, kSize> key{};
    std::array<std::uint16_t, kSize> value{};

    // The product wraps at 32 bits and its top Bits bits are the slot: for Bits = 7 the shift is
    // 25 and the result lies in 0 to 127. Bits must be from 1 to 31 for the shift to be valid.
    static constexpr std::size_t slotOf(std::uint32_t k) { return (k * 0x9E3779B1u) >> (32 - Bits); }
    // False when the key is there already.
    constexpr bool insert(std::uint32_t k, std::uint16_t v) {
        // Linear probing: tries the next slot until one is free or holds the key. The loop has no
        // other end, so the table must never be full when a new key comes in.
        for (std::size_t at = slotOf(k);; at = (at + 1) & (kSize - 1)) {
            if (value[at] == kEmpty) {
                key[at] = k;
                value[at] = v;
                return true;
            }
            // The earlier value stays. kListed depends on this to let a residue's own atom win
            // over the shared one.
            if (key[at] == k) return false;
        }
    }
    constexpr std::uint16_t find(std::uint32_t k) const {
        // A missing key ends at the first free slot, whose value is kEmpty, so one return serves
        // both outcomes. This is right because nothing is ever removed, which would leave gaps in
        // a probe run.
        for (std::size_t at = slotOf(k);; at = (at + 1) & (kSize - 1)) {
            if (value[at] == kEmpty || key[at] == k) return value[at];
        }
    }
    // Without the fill every value would be zero, and each slot would look taken by entry 0.
    constexpr KeyTable() { value.fill(kEmpty); }
};

// The residues by name; every name once.
constexpr KeyTable<7> kResidueByName = [] {
    KeyTable<7> t;
    // The initializer runs at compile time, where reaching a throw is a compile error; a repeated
    // name thus fails the build instead of hiding the later row.
    for (std::size_t r = 0; r < kResidueCount; ++r)
        if (!t.insert(keyOf(kResidues[r].name), static_cast<std::uint16_t>(r))) throw "a residue name twice";
    return t;
}();

// The variants by name; a name of more than three characters is none.
constexpr std::uint32_t nameKey(std::string_view name) {
    // Unlike keyOf this does not pad: "A5" gives 0x4135, not the key of "A5 ". Three characters
    // give the same packing as keyOf. Beyond four, the first ones would be shifted out, so callers
    // check the length first.
    std::uint32_t k = 0;
    for (char c : name) k = k << 8 | static_cast<unsigned char>(c);
    return k;
}
constexpr KeyTable<7> kVariantByName = [] {
    KeyTable<7> t;
    for (std::size_t v = 0; v < std::size(kVariants); ++v) {
        // Enforces at compile time the same length limits that variantRow checks; a longer name in
        // kVariants could never be found.
        if (kVariants[v].name.empty() || kVariants[v].name.size() > 3) throw "a variant name of 1 to 3 characters";
        if (!t.insert(nameKey(kVariants[v].name), static_cast<std::uint16_t>(v))) throw "a variant name twice";
    }
    return t;
}();

// Every listed atom by residue row and name: the side chain or base first,
// so that its atoms stand for the shared ones of the same name (proline's N).
// The value is an index into kListed.
constexpr std::uint32_t atomKey(std::size_t row, Name3 atom) {
    // Row in the top byte, name below: CB of alanine, row 1, has the key 0x01434220. The same atom
    // name in two residues thus has two keys.
    return static_cast<std::uint32_t>(row) << 24 | keyOf(atom);
}
// An upper bound for the arrays of Listed: proline's N is counted in both its lists but stored
// once, so the last element stays unused and no index points to it.
constexpr std::size_t kListedCount = [] {
    std::size_t n = 0;
    for (const ResidueRow& r : kResidues) n += r.own.size() + r.shared.size();
    return n;
}();
// `atom` and `role` run in parallel under the index that byName returns. The role is a copy of the
// four fields the sweep needs, so that assignRoles can read it without going through the row.
struct Listed {
    KeyTable<11> byName;
    std::array<const AtomRow*, kListedCount> atom{};
    std::array<AtomRole, kListedCount> role{};
};
constexpr Listed kListed = [] {
    Listed l;
    std::size_t n = 0;
    auto add = [&](std::size_t r, const AtomRow& a) {
        // The insert comes before the arrays are written, and n grows on success alone, so a
        // refused atom leaves no hole and the indices stay dense.
        if (!l.byName.insert(atomKey(r, a.name), static_cast<std::uint16_t>(n))) return false;
        l.atom[n] = &a;
        l.role[n] = {a.donor, a.acceptor, a.handOff, a.glycosidic};
        ++n;
        return true;
    };
    for (std::size_t r = 0; r < kResidueCount; ++r) {
        // Own atoms go in first, and a name repeated among them is an error.
        for (const AtomRow& a : kResidues[r].own)
            if (!add(r, a)) throw "an atom twice";
        // The result is dropped on purpose: a refusal here means the residue has its own version.
        // Proline's N, entered without a donor, keeps the main chain's N with its backbone amide
        // out. Swapping the two loops would make proline's N clash and fail the build.
        for (const AtomRow& a : kResidues[r].shared) add(r, a);
    }
    // Keeps probe runs short and guarantees the free slots that end a search: with 2048 slots, at
    // most 1024 atoms.
    if (2 * n > l.byName.kSize) throw "the atom table is over half full";
    return l;
}();

// A linear scan over one list, for callers that have no residue row to form an atomKey with.
const AtomRow* findAtom(std::span<const AtomRow> atoms, Name3 atom) {
    for (const AtomRow& a : atoms)
        if (a.name == atom) return &a;
    return nullptr;
}

// Never gives a donor group or a hand-off, so such an atom can at most accept. ND1 is the one
// nitrogen accepted by name in a protein, which covers a modified histidine's ring. For water or
// no kind, just the name and element are set.
AtomRow unlistedAtom(ResidueKind kind, Name3 atom) {
    AtomRow r;
    r.name = atom;
    r.element = atom.c[0];
    const char e = atom.c[0];
    if (kind == ResidueKind::kProtein) {
        r.part = ProteinPart::kSideChain;
        r.acceptor = e == 'O' || e == 'S' || atom == Name3("ND1");
    } else if (kind == ResidueKind::kNucleic) {
        r.moiety = NucleicMoiety::kBase;
        r.acceptor = e != 'C' && e != 'H' && !(atom == Name3("P  "));
    }
    return r;
}

}  // namespace

// The spans view static constexpr arrays and stay valid for the whole run.
std::span<const ResidueRow> residueRows() { return kResidues; }
std::span<const VariantRow> variantRows() { return kVariants; }

const ResidueRow* residueRow(Name3 tableName) {
    const std::uint16_t r = kResidueByName.find(keyOf(tableName));
    return r == kResidueByName.kEmpty ? nullptr : &kResidues[r];
}

namespace {

// The row number comes from pointer subtraction, so `residue` must be a reference into kResidues
// itself; a copy of a row would give a meaningless index.
std::uint16_t listedIndex(const ResidueRow& residue, Name3 atom) {
    return kListed.byName.find(atomKey(static_cast<std::size_t>(&residue - kResidues), atom));
}

const AtomRow* listedAtom(const ResidueRow& residue, Name3 atom) {
    const std::uint16_t k = listedIndex(residue, atom);
    return k == kListed.byName.kEmpty ? nullptr : kListed.atom[k];
}

}  // namespace

// Tries columns 18-20 as an amino acid, then columns 19-21 as a nucleotide. "ALA " matches at
// once; " DA " fails as " DA" and matches as "DA ". Checking the kind at each step rejects a name
// found in the wrong columns, and water too. `field` must have four readable characters.
const ResidueRow* standardResidueOfField(const char* field) {
    const ResidueRow* r = residueRow(Name3::from(field));
    if (r && r->kind == ResidueKind::kProtein) return r;
    r = residueRow(Name3::from(field + 1));
    return r && r->kind == ResidueKind::kNucleic ? r : nullptr;
}

ResidueKind residueKindOfField(const char* field) {
    const ResidueRow* r = standardResidueOfField(field);
    return r ? r->kind : ResidueKind::kNone;
}

bool isWaterField(const char* field) {
    const ResidueRow* r = residueRow(Name3::from(field));
    return r && r->kind == ResidueKind::kWater;
}

// The final comparison is needed because leading zero bytes add nothing to nameKey: a name of a
// zero byte followed by "A5" has the key of "A5".
const VariantRow* variantRow(std::string_view name) {
    if (name.empty() || name.size() > 3) return nullptr;
    const std::uint16_t v = kVariantByName.find(nameKey(name));
    return v != kVariantByName.kEmpty && kVariants[v].name == name ? &kVariants[v] : nullptr;
}

// Leaves out rows such as PSU, which count when the file declares the residue modified.
const VariantRow* simulationName(std::string_view name) {
    const VariantRow* v = variantRow(name);
    return v && v->simulationName ? v : nullptr;
}

AtomRow atomRow(const ResidueRow* residue, ResidueKind kind, Name3 atom, const VariantRow* variant) {
    const AtomRow* found = nullptr;
    // With a residue, its table entry is the one source, own atoms before shared. Without one, the
    // main chain or sugar-phosphate can still be recognised by kind, so a backbone O keeps its
    // hand-off in an unknown residue.
    if (residue) {
        found = listedAtom(*residue, atom);
    } else {
        found = findAtom(kind == ResidueKind::kProtein ? std::span<const AtomRow>(kMainChain)
                         : kind == ResidueKind::kNucleic ? std::span<const AtomRow>(kSugarPhosphate)
                                                        : std::span<const AtomRow>(),
                         atom);
    }
    AtomRow r = found ? *found : unlistedAtom(kind, atom);
    // A variant acts on its own standard residue alone; comparing pointers suffices since each
    // name has one row. For HID on histidine, ND1 ends up donating without accepting and NE2 the
    // reverse. The changes leave handOff, part, moiety and groove as the parent has them.
    if (variant && residue && standardResidueOfField(variant->standard) == residue) {
        for (const AtomChange& c : variant->changes) {
            if (!(c.atom == atom)) continue;
            r.donor = c.donor;
            r.acceptor = c.acceptor;
            r.glycosidic = c.glycosidic;
        }
    }
    return r;
}

// `modified` is an index into modifiedNames, with 0 meaning that the atom's residue is not
// modified.
AtomRow proteinAtom(const Structure& s, int i) {
    const AtomTable& p = s.protein;
    return atomRow(residueRow(p.resName[i]), ResidueKind::kProtein, p.atom[i],
                   p.modified[i] ? variantRow(s.modifiedNames[p.modified[i]]) : nullptr);
}

AtomRow nucleicAtom(const Structure& s, int j, bool modifiedKeepChemistry) {
    const AtomTable& n = s.nucleic;
    return atomRow(residueRow(n.resName[j]), ResidueKind::kNucleic, n.atom[j],
                   n.modified[j] && modifiedKeepChemistry ? variantRow(s.modifiedNames[n.modified[j]]) : nullptr);
}

NucleicPlace nucleicPlace(const Structure& s, int j, bool ownPlaces) {
    const AtomTable& n = s.nucleic;
    // The moiety by the atom's name alone (an unlisted atom is of the base),
    // the edge by its residue's row.
    NucleicPlace place{atomRow(nullptr, ResidueKind::kNucleic, n.atom[j]).moiety, Groove::kNone, n.atom[j]};
    // Sugar and phosphate atoms lie on no groove edge, so the residue's row is consulted for base
    // atoms alone.
    if (place.moiety == NucleicMoiety::kBase)
        place.groove = atomRow(residueRow(n.resName[j]), ResidueKind::kNucleic, n.atom[j]).groove;
    const VariantRow* variant = ownPlaces && n.modified[j] ? variantRow(s.modifiedNames[n.modified[j]]) : nullptr;
    if (!variant || standardResidueOfField(variant->standard) != residueRow(n.resName[j])) return place;
    // O4 of pseudouridine arrives here with uracil's major groove and leaves with the minor
    // groove, pairing as O2. N3 and C6 have no entry, as they lie on the axis the ring is turned
    // about, and keep the parent's place.
    for (const AtomPlace& p : variant->places)
        if (p.atom == n.atom[j]) return {p.moiety, p.groove, p.pairsAs};
    return place;
}

bool isMainChainAtom(Name3 atom) { return findAtom(kMainChain, atom) != nullptr; }

// False for an unknown residue, for every atom of water, and for an atom that a modified residue
// has beyond its parent.
bool isStandardAtom(Name3 residue, Name3 atom) {
    const ResidueRow* r = residueRow(residue);
    return r && listedAtom(*r, atom);
}

// An empty `variant` finds no row and leaves the standard rules: ND1 of HIS accepts, but not with
// "HID".
bool isProteinAcceptor(Name3 atom, Name3 residue, std::string_view variant) {
    return atomRow(residueRow(residue), ResidueKind::kProtein, atom, variantRow(variant)).acceptor;
}

bool isGlycosidicNitrogen(Name3 atom, Name3 residue) {
    return atomRow(residueRow(residue), ResidueKind::kNucleic, atom).glycosidic;
}

bool isAminoAcid(std::string_view name) {
    // Name3 is read from a bare pointer, and a string_view need not be terminated, so the length
    // is checked before the characters are touched.
    if (name.size() != 3) return false;
    const ResidueRow* r = residueRow(Name3::from(name.data()));
    return r && r->kind == ResidueKind::kProtein;
}

bool isNucleotide(std::string_view name) {
    // The blanks count: " A " is a nucleotide here, "A" is not.
    if (name.size() != 3) return false;
    const ResidueRow* r = residueRow(Name3::from(name.data()));
    return r && r->kind == ResidueKind::kNucleic;
}

namespace {

// Consecutive atoms share their residue: its rows are looked up once.
void assignRoles(std::vector<AtomRole>& roles, const Structure& s, const AtomTable& t, ResidueKind kind,
                 bool variants) {
    roles.resize(static_cast<std::size_t>(t.count));
    Name3 name;
    std::uint16_t modified = 0;
    const ResidueRow* residue = nullptr;
    const VariantRow* variant = nullptr;
    bool first = true;
    for (int i = 0; i < t.count; ++i) {
        // The cached rows depend on the name and the modified index alone, so neighbouring
        // residues that agree in both may share them. `first` forces a lookup for atom 0 even if
        // its name equals the initial value of `name`.
        if (first || !(t.resName[i] == name) || t.modified[i] != modified) {
            first = false;
            name = t.resName[i];
            modified = t.modified[i];
            residue = residueRow(name);
            variant = modified && variants ? variantRow(s.modifiedNames[modified]) : nullptr;
        }
        // The common case, an atom the residue lists read without a variant,
        // is one probe of the table.
        const std::uint16_t k = residue && !variant ? listedIndex(*residue, t.atom[i]) : kListed.byName.kEmpty;
        if (k != kListed.byName.kEmpty) {
            roles[static_cast<std::size_t>(i)] = kListed.role[k];
            continue;
        }
        // The slow path, for an atom with a variant, without a residue row, or not on the
        // residue's lists. It must fill the same four fields in the same order as kListed does.
        const AtomRow a = atomRow(residue, kind, t.atom[i], variant);
        roles[static_cast<std::size_t>(i)] = {a.donor, a.acceptor, a.handOff, a.glycosidic};
    }
}

}  // namespace

// Replaces both vectors, one role per atom in table order, so it has to run again for a new
// structure and before the roles are read; Analysis::prepare sizes its index flags from them. The
// flag affects nucleotides alone: protein variants always apply.
void AtomRoles::assign(const Structure& s, bool modifiedKeepChemistry) {
    assignRoles(protein, s, s.protein, ResidueKind::kProtein, true);
    assignRoles(nucleic, s, s.nucleic, ResidueKind::kNucleic, modifiedKeepChemistry);
}

}  // namespace varnelix
