#pragma once
// The two atom tables, protein and nucleic acid, filled once from the PDB
// file and read-only afterwards. Atoms are referred to by their 0-based
// index in one of them, in file order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>

#include "geometry/kernel.hpp"
#include "structure/storage.hpp"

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

// Capacity-size storage whose entries are written before they are read. It
// comes zeroed from the system and untouched, so a run pays only for the
// pages it fills, not for the whole capacity.
struct ZeroedDeleter {
    void operator()(void* p) const { releaseZeroed(p); }
};
template <class T>
using ZeroedArray = std::unique_ptr<T[], ZeroedDeleter>;
template <class T>
ZeroedArray<T> zeroedArray(std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return ZeroedArray<T>(static_cast<T*>(allocateZeroed(n * sizeof(T))));
}

struct AtomTable {
    int count = 0;
    ZeroedArray<Vec3> pos = zeroedArray<Vec3>(kMaxAtoms);
    ZeroedArray<int> res = zeroedArray<int>(kMaxAtoms);
    ZeroedArray<Name3> atom = zeroedArray<Name3>(kMaxAtoms);
    ZeroedArray<Name3> resName = zeroedArray<Name3>(kMaxAtoms);
    ZeroedArray<char> chain = zeroedArray<char>(kMaxAtoms);
};

struct Structure {
    AtomTable protein;
    AtomTable nucleic;
    int chainCount = 0;  // changes of chain identifier along the protein atoms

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
