#pragma once
// The residues varnelix reads, one constexpr row each, with what every atom
// of them is: its element, where it sits (main or side chain; phosphate,
// sugar or base), the groove edge it stands on, the donor group it carries
// (the key of that group's geometry in src/donors), whether it accepts and
// whether it is the glycosidic nitrogen. The names read as a standard
// residue (those of simulation packages, modified residues with rules of
// their own) are rows too, each naming its standard residue and the atoms
// it changes. Every rule about residues and atoms is read from here.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "structure/atoms.hpp"

namespace varnelix {

enum class ResidueKind : unsigned char { kNone, kProtein, kNucleic, kWater };
enum class NucleicMoiety : unsigned char { kNone, kPhosphate, kSugar, kBase };
enum class Groove : unsigned char { kNone, kMajor, kMinor, kPairingEdge };
enum class ProteinPart : unsigned char { kNone, kMainChain, kSideChain };

// The donor groups of src/donors; each is the key of one geometry row there.
enum class DonorGroup : unsigned char {
    kNone,
    // Protein.
    kAsnAmide, kGlnAmide, kArgNh1, kArgNh2, kSerHydroxyl, kThrHydroxyl, kTyrHydroxyl, kCysThiol, kLysAmine,
    kHisNd1, kHisNe2, kTrpNe1, kArgNe, kBackboneAmide,
    // The amino and imino groups of the bases.
    kGuanineAmino, kGuanineImino, kUracilImino, kCytosineAmino, kAdenineAmino, kPseudouridineImino,
    // The sugar hydroxyls.
    kHydroxyl2, kHydroxyl5, kHydroxyl3,
};
inline constexpr int kDonorGroupCount = static_cast<int>(DonorGroup::kHydroxyl3) + 1;
constexpr bool isProteinGroup(DonorGroup g) { return g >= DonorGroup::kAsnAmide && g <= DonorGroup::kBackboneAmide; }
constexpr bool isBaseGroup(DonorGroup g) {
    return g >= DonorGroup::kGuanineAmino && g <= DonorGroup::kPseudouridineImino;
}
constexpr bool isHydroxylGroup(DonorGroup g) { return g >= DonorGroup::kHydroxyl2; }

struct AtomRow {
    Name3 name;  // as the tables hold it, columns 14-16
    char element = ' ';
    ProteinPart part = ProteinPart::kNone;
    NucleicMoiety moiety = NucleicMoiety::kNone;
    Groove groove = Groove::kNone;
    DonorGroup donor = DonorGroup::kNone;
    bool acceptor = false;
    // A protein acceptor that the sweep visits to offer it to the
    // nucleic-acid donors near it, though it carries no donor group.
    bool handOff = false;
    // N9 of a purine, N1 of a pyrimidine: bonded to C1', its lone pair in
    // the ring; it accepts nothing (version 1.0 took it as an acceptor).
    bool glycosidic = false;
};

struct ResidueRow {
    Name3 name;  // as the tables hold it: columns 18-20 for amino acids, 19-21 for nucleotides
    ResidueKind kind;
    char base;   // a nucleotide's one-letter base, ' ' otherwise
    std::span<const AtomRow> own;     // the side chain or the base; looked up first
    std::span<const AtomRow> shared;  // the main chain or the sugar-phosphate
};

// What a variant changes of one atom of its standard residue.
struct AtomChange {
    Name3 atom;
    DonorGroup donor;
    bool acceptor;
    bool glycosidic;
};

// Where an atom of a modified base stands when it is not where its parent's
// atom of that name does (pseudouridine's ring, bonded to the sugar through
// C5, is uracil's turned over about N3-C6): the moiety and groove edge it
// lies on, and the atom of the parent whose place it takes in a base pair.
struct AtomPlace {
    Name3 atom;
    NucleicMoiety moiety;
    Groove groove;
    Name3 pairsAs;
};

// A name read as a standard residue: by itself (a simulation package's name)
// or when the file declares a residue of it modified (--modified).
struct VariantRow {
    std::string_view name;  // as the file has it
    const char* standard;   // columns 18-21
    bool simulationName;    // read without a declaration
    bool byRiboseOxygen;    // DNA without O2', RNA with (the "CHARMM" names)
    std::span<const AtomChange> changes;
    std::span<const AtomPlace> places;  // the atoms that stand elsewhere than their parent's namesakes
};

std::span<const ResidueRow> residueRows();
std::span<const VariantRow> variantRows();

// The row of a residue as the tables hold its name; null for none. Amino
// acids and nucleotides never share a name.
const ResidueRow* residueRow(Name3 tableName);
// `field` is columns 18-21: right-justified in 18-20, column 21 blank; a
// nucleotide's name is columns 19-21 of it. Null for no standard residue;
// water counts as none.
const ResidueRow* standardResidueOfField(const char* field);
ResidueKind residueKindOfField(const char* field);
bool isWaterField(const char* field18to20);
// The variant row of this name (Structure::modifiedNames); null for none.
const VariantRow* variantRow(std::string_view name);
// The simulation name's row; null for none.
const VariantRow* simulationName(std::string_view name);

// Atom `atom` of residue `residue` (kind `kind`) as `variant` (may be null)
// makes it. An atom that no row lists (one a modified residue read as its
// parent has beyond its parent) takes the rules by its name: an acceptor
// when an oxygen or a sulphur (of a protein), or any atom other than a
// carbon, a hydrogen or the phosphorus (of a nucleic acid).
AtomRow atomRow(const ResidueRow* residue, ResidueKind kind, Name3 atom, const VariantRow* variant = nullptr);

// Atom i of the protein or nucleic-acid table, with its residue's variant;
// without `modifiedKeepChemistry` (version 1.0) a nucleotide's as its parent's.
AtomRow proteinAtom(const Structure& s, int i);
AtomRow nucleicAtom(const Structure& s, int j, bool modifiedKeepChemistry = true);

// Where atom j of the nucleic-acid table stands: with `ownPlaces`, an atom
// of a modified base that its row places (pseudouridine's O4: the minor
// groove, in a pair uracil's O2) takes that place; every other atom, and
// every atom without `ownPlaces`, is where its parent's atom of its name is.
// The class it takes and the name a base pair's rules read.
struct NucleicPlace {
    NucleicMoiety moiety = NucleicMoiety::kNone;
    Groove groove = Groove::kNone;
    Name3 pairsAs;
};
NucleicPlace nucleicPlace(const Structure& s, int j, bool ownPlaces);

// Whether `atom` is of the main chain of an amino acid.
bool isMainChainAtom(Name3 atom);
// Whether `atom` is a heavy atom that the standard residue `residue` lists.
bool isStandardAtom(Name3 residue, Name3 atom);
// Rules of the tables the tests and the tools check by name alone.
bool isProteinAcceptor(Name3 atom, Name3 residue, std::string_view variant = {});
bool isGlycosidicNitrogen(Name3 atom, Name3 residue);
bool isAminoAcid(std::string_view name);
bool isNucleotide(std::string_view name);  // as columns 19-21 hold it

// What each atom of the two tables does, looked up once after reading so
// that the sweep reads a byte or two per atom.
struct AtomRole {
    DonorGroup donor = DonorGroup::kNone;
    bool acceptor : 1 = false;
    bool handOff : 1 = false;
    bool glycosidic : 1 = false;
};
static_assert(sizeof(AtomRole) == 2);
struct AtomRoles {
    std::vector<AtomRole> protein, nucleic;
    void assign(const Structure& s, bool modifiedKeepChemistry);
};

}  // namespace varnelix
