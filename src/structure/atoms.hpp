#pragma once
// The two atom tables, protein and nucleic acid, filled once from the PDB
// file and read-only afterwards. Atoms are referred to by their 0-based
// index in one of them, in file order.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "geometry/kernel.hpp"

namespace varnelix {

inline constexpr int kMaxAtoms = 100000;
inline constexpr int kMaxInputLines = 100000;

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

struct AtomTable {
    int count = 0;
    std::unique_ptr<Vec3[]> pos{new Vec3[kMaxAtoms]};
    std::unique_ptr<int[]> res{new int[kMaxAtoms]};
    std::unique_ptr<Name3[]> atom{new Name3[kMaxAtoms]};
    std::unique_ptr<Name3[]> resName{new Name3[kMaxAtoms]};
    std::unique_ptr<char[]> chain{new char[kMaxAtoms]};
};

struct Structure {
    AtomTable protein;
    AtomTable nucleic;
    int nchain = 0;  // changes of chain identifier along the protein atoms

    const AtomTable& table(Table t) const { return t == Table::kProtein ? protein : nucleic; }
};

struct ReadResult {
    bool truncated = false;  // lines beyond the last one read were left
};

// Reads the stream to its end or to its line limit. A numeric field that is
// not a number raises Error naming `source`, the line and the columns.
ReadResult readPdb(std::FILE* in, const std::string& source, Structure& s);

// Residue-name recognition, exposed for the tests.
bool isAminoAcid(std::string_view name);
bool isNucleotide(std::string_view name);

}  // namespace varnelix
