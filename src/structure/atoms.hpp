#pragma once
// The two atom tables, protein and nucleic acid, filled once by a reader and
// read-only afterwards. Atoms are referred to by their 0-based index in one
// of them, in file order. The tables grow with the structure.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/kernel.hpp"

namespace varnelix {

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
    int count = 0;
    std::vector<Vec3> pos;
    std::vector<int> res;           // residue number
    std::vector<Name3> atom;
    std::vector<Name3> resName;
    std::vector<int> chainIndex;    // into Structure::chains
    std::vector<char> chain;        // the chain's one-character name
    std::vector<int> model;         // index into Structure::models
    std::vector<char> altLoc;       // ' ' for none
    std::vector<std::uint16_t> modified;  // into Structure::modifiedNames; 0 for a standard residue

    void clear();
    void append(Vec3 p, int resNo, Name3 atomName, Name3 residue, int chainAt, int modelAt, char alt,
                std::uint16_t modifiedAt = 0);
};

struct Chain {
    std::string name;      // as the file gives it
    char shortName = ' ';  // the one column of the fixed-column files
};

// What a reader met besides the atoms it kept, for the notes of a run.
struct ReadSummary {
    long lines = 0;               // text lines, or mmCIF _atom_site rows
    long atomRecords = 0;         // ATOM and HETATM records (rows) of any residue
    long hydrogens = 0;           // hydrogens of standard residues, not read
    long leftJustified = 0;       // ATOM records of nucleotide names left-justified (PDB)
    std::vector<std::size_t> renamedChains;  // chains given a one-character name
    std::vector<char> repeatedShortNames;    // one-character names that stand for several chains
    long modifiedRead = 0;                   // modified residues read as their parents
    long modifiedUnread = 0;                 // declared, present, with a standard parent, not asked for
    std::vector<std::string> modifiedUnreadNames;
    std::string modifiedConflict;            // the first residue declared with two parents
};

struct Structure {
    AtomTable protein;
    AtomTable nucleic;
    std::vector<Chain> chains;  // in order of first appearance
    std::vector<int> models;    // model numbers, in order of first appearance
    std::vector<std::string> modifiedNames{""};  // names of modified residues read as parents
    int chainCount = 0;         // changes of chain name along the protein atoms
    ReadSummary summary;

    const AtomTable& table(Table t) const { return t == Table::kProtein ? protein : nucleic; }
    void clear();
};

// Residue-name recognition, exposed for the tests.
bool isAminoAcid(std::string_view name);
bool isNucleotide(std::string_view name);

}  // namespace varnelix
