#pragma once
// The two atom tables, protein and nucleic acid, filled once by a reader and
// read-only afterwards. Atoms are referred to by their 0-based index in one
// of them, in file order. The tables grow with the structure.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/kernel.hpp"
#include "structure/atom_records.hpp"
#include "structure/storage.hpp"

namespace varnelix {

// The atoms each table is given up front when a file is read model by model:
// one model's worth for most structures (a model of up to 2 MB of text).
inline constexpr std::size_t kModelAtomsReserved = std::size_t{1} << 15;

// Fixed-width, blank-padded name compared byte for byte ("N  ", "DG ", "HD21").
template <int N>
struct Name {
    char c[N];
    constexpr Name() : c{} { for (int k = 0; k < N; ++k) c[k] = ' '; }
    constexpr Name(const char (&s)[N + 1]) : c{} { for (int k = 0; k < N; ++k) c[k] = s[k]; }
    static Name from(const char* p) { Name n; std::memcpy(n.c, p, N); return n; }
    constexpr bool operator==(const Name& o) const {
        for (int k = 0; k < N; ++k) if (c[k] != o.c[k]) return false;
        return true;
    }
    std::string_view view() const { return {c, N}; }
};
using Name3 = Name<3>;
using Name4 = Name<4>;

enum class Table : unsigned char { kProtein, kNucleic };

// Names are kept in the columns of the PDB format, whichever format was read:
// an atom name as columns 14-16 of its four-column field (13-16), a residue
// name as columns 18-20 for amino acids and 19-21 for nucleotides.
struct AtomTable {
    explicit AtomTable(Arena* arena = nullptr)
        : pos(ArenaAllocator<Vec3>(arena)), res(ArenaAllocator<int>(arena)), atom(ArenaAllocator<Name3>(arena)),
          resName(ArenaAllocator<Name3>(arena)), chainIndex(ArenaAllocator<int>(arena)),
          chain(ArenaAllocator<char>(arena)), model(ArenaAllocator<int>(arena)), altLoc(ArenaAllocator<char>(arena)),
          modified(ArenaAllocator<std::uint16_t>(arena)), insertion(ArenaAllocator<char>(arena)) {}
    // The bytes of one atom across the columns.
    static constexpr std::size_t kBytesPerAtom = sizeof(Vec3) + 3 * sizeof(int) + 2 * sizeof(Name3) + 2 + 2 + 1;

    int count = 0;
    LargeVector<Vec3> pos;
    LargeVector<int> res;           // residue number
    LargeVector<Name3> atom;
    LargeVector<Name3> resName;
    LargeVector<int> chainIndex;    // into Structure::chains
    LargeVector<char> chain;        // the chain's one-character name
    LargeVector<int> model;         // index into Structure::models
    LargeVector<char> altLoc;       // ' ' for none
    LargeVector<std::uint16_t> modified;  // into Structure::modifiedNames; 0 for a standard residue
    LargeVector<char> insertion;    // the residue's insertion code, ' ' for none

    // Atoms a and b are of one residue: model, chain, number, insertion code
    // and name alike (a residue is a run of such atoms in a table).
    bool sameResidue(int a, int b) const {
        return model[a] == model[b] && chainIndex[a] == chainIndex[b] && res[a] == res[b] &&
               insertion[a] == insertion[b] && resName[a] == resName[b];
    }

    void clear();          // keeps the storage
    void release(Arena* arena);  // gives the storage back; what grows next comes from `arena`
    void reserve(std::size_t n);
    void shrink();         // gives back the room grown into beyond the atoms, a column at a time
    void append(Vec3 p, int resNo, Name3 atomName, Name3 residue, int chainAt, int modelAt, char alt,
                std::uint16_t modifiedAt = 0, char insertionCode = ' ') {
        pos.push_back(p);
        res.push_back(resNo);
        atom.push_back(atomName);
        resName.push_back(residue);
        chainIndex.push_back(chainAt);
        chain.push_back(' ');
        model.push_back(modelAt);
        altLoc.push_back(alt);
        modified.push_back(modifiedAt);
        insertion.push_back(insertionCode);
        ++count;
    }
};

// The hydrogens of the file's protein and nucleic-acid residues, kept only
// when the run bonds through them (--hydrogens input); in file order. Each
// is given to its donor by the analysis (donors/input_hydrogens).
struct InputHydrogenTable {
    int count = 0;
    std::vector<Vec3> pos;
    std::vector<Name4> name;       // columns 13-16, as the file has it
    std::vector<Table> table;      // of its residue
    std::vector<int> near;         // the count of that table when it was read: its residue's atoms lie about there
    std::vector<int> res;
    std::vector<char> insertion;
    std::vector<int> chainIndex;
    std::vector<int> model;
    std::vector<char> altLoc;

    void clear() {
        count = 0;
        for (auto* v : {&near, &res, &chainIndex, &model}) v->clear();
        for (auto* v : {&insertion, &altLoc}) v->clear();
        pos.clear();
        name.clear();
        table.clear();
    }
    void append(Vec3 p, Name4 n, Table t, int nearAt, int resNo, char insertionCode, int chainAt, int modelAt,
                char alt) {
        pos.push_back(p);
        name.push_back(n);
        table.push_back(t);
        near.push_back(nearAt);
        res.push_back(resNo);
        insertion.push_back(insertionCode);
        chainIndex.push_back(chainAt);
        model.push_back(modelAt);
        altLoc.push_back(alt);
        ++count;
    }
};

// A residue of a chain of nucleic acid that was not read (a modified
// nucleotide without --modified, or a name no table knows), for the map,
// which keeps its place.
struct UnreadResidue {
    std::string name, chain;  // as the file gives them
    int number = 0;
    char insertion = ' ';
    int model = 1;            // the model number of its atoms
    bool modifiedNucleotide = false;  // declared a modified nucleotide
    bool nucleotideAtoms = false;     // with a sugar's C1' or a phosphorus
};

struct Chain {
    std::string name;      // as the file gives it
    char shortName = ' ';  // the one column of the fixed-column files
    bool named = false;    // its short name is given and stays
    unsigned char holds = 0;  // what was read of it: 1 protein, 2 nucleic acid, 4 water
};

// What a reader met besides the atoms it kept, for the notes of a run.
struct ReadSummary {
    // Atoms read into each table, over every model: a structure read model
    // by model keeps only some of them.
    long proteinAtoms = 0, nucleicAtoms = 0, waterAtoms = 0;
    long lines = 0;               // text lines, or mmCIF _atom_site rows
    long atomRecords = 0;         // ATOM and HETATM records (rows) of any residue
    long hydrogens = 0;           // hydrogens of standard residues, not read
    long hydrogensKept = 0;       // hydrogens of protein and nucleic acid read (--hydrogens input)
    long leftJustified = 0;       // ATOM records of nucleotide names left-justified (PDB)
    bool leftJustifiedRead = false;  // and whether they were read
    long insertionSkipped = 0;    // ATOM records with an insertion code, not read (--compat 1.0)
    // Residues on ATOM records whose names no table knows, not read: each
    // name with the number of residues of it, in order of first appearance.
    std::vector<std::pair<std::string, long>> unreadNames;
    // Residues named as simulation packages name them, read as standard
    // ones: each name with its standard one and its number of residues.
    std::vector<std::pair<std::string, long>> simulationNames;
    std::vector<std::size_t> renamedChains;  // chains given a one-character name
    std::vector<char> repeatedShortNames;    // one-character names that stand for several chains
    long modifiedRead = 0;                   // modified residues read as their parents
    long modifiedUnread = 0;                 // declared, present, with a standard parent, not asked for
    std::vector<std::string> modifiedUnreadNames;
    std::string modifiedConflict;            // the first residue declared with two parents
    // The residues left out of the first model they are met in, in file order.
    std::vector<UnreadResidue> unreadResidues;
};

struct Structure {
    Structure() = default;
    Structure(const Structure&) = delete;
    Structure& operator=(const Structure&) = delete;

    Arena arena;  // the tables' storage: before them, so that it outlives them
    AtomTable protein{&arena};
    AtomTable nucleic{&arena};
    AtomTable water{&arena};    // water oxygens, with --water only
    InputHydrogenTable hydrogens;  // with --hydrogens input only
    AtomRecords records;        // every atom record of the file, for the protonated structure only
    std::vector<Chain> chains;  // in order of first appearance
    std::vector<int> models;    // model numbers of the atoms read, in order of first appearance
    std::vector<std::string> modifiedNames{""};  // names of modified residues read as parents
    // Changes of chain name along the protein atoms of one model: of the
    // model the tables hold, of the model with the most over a whole file.
    int chainCount = 0;
    ReadSummary summary;

    const AtomTable& table(Table t) const { return t == Table::kProtein ? protein : nucleic; }
    void clear();
    // Empties the structure and makes room for up to `atoms` atoms in
    // either table, `reserved` of them (at most) taken by each table up
    // front. The rest is address space until a table grows into it.
    void prepare(std::size_t atoms, std::size_t reserved = static_cast<std::size_t>(-1));
};

// The positions a sweep reads, by table: the tables' own, or in place of
// the protein's a copy the flip examination turned (analysis/flips), so
// that the table stays as read.
struct AtomPositions {
    const Vec3* protein = nullptr;
    const Vec3* nucleic = nullptr;
    const Vec3* of(Table t) const { return t == Table::kProtein ? protein : nucleic; }
};
inline AtomPositions positionsOf(const Structure& s) { return {s.protein.pos.data(), s.nucleic.pos.data()}; }

}  // namespace varnelix
