#pragma once
// Builds an input at the reader's line capacity from one real complex: its
// ATOM records of accepted residues, repeated with shifted coordinates and
// new chain identifiers, so that a run sees many copies of a real interface
// and no copy comes within reach of another.
//
// Coordinates are shifted in integer thousandths of an angstrom, so every
// copy holds exactly the values of the original plus a whole shift.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chemistry/residues.hpp"
#include "structure/atoms.hpp"

namespace varnelix::bench {

inline constexpr int kCapacityLines = 99999;

// Chain identifiers handed out to the copies. A copy gets the next ones in
// turn, so identifiers repeat only between copies that lie far apart.
inline constexpr std::string_view kChainPool =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

namespace detail {

// An F8.3 field as thousandths; throws on anything but [-]digits.ddd.
inline long long readMilli(std::string_view field) {
    std::size_t k = 0;
    while (k < field.size() && field[k] == ' ') ++k;
    bool negative = false;
    if (k < field.size() && field[k] == '-') {
        negative = true;
        ++k;
    }
    long long value = 0;
    int decimals = -1;
    bool digits = false;
    for (; k < field.size(); ++k) {
        const char c = field[k];
        if (c == '.' && decimals < 0) {
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            digits = true;
            if (decimals >= 0) ++decimals;
        } else {
            throw std::runtime_error("coordinate field '" + std::string(field) + "' is not F8.3");
        }
    }
    if (!digits || decimals != 3) throw std::runtime_error("coordinate field '" + std::string(field) + "' is not F8.3");
    return negative ? -value : value;
}

inline void writeMilli(char* field, long long milli) {
    char buf[32];
    const long long a = milli < 0 ? -milli : milli;
    const int n = std::snprintf(buf, sizeof buf, "%s%lld.%03lld", milli < 0 ? "-" : "", a / 1000, a % 1000);
    if (n > 8) throw std::runtime_error("shifted coordinate does not fit in F8.3");
    std::string_view text(buf, n);
    for (int k = 0; k < 8; ++k) field[k] = k < 8 - n ? ' ' : text[k - (8 - n)];
}

struct Record {
    std::string line;  // at least 54 columns, no line end
    long long xyz[3];
    int chain;         // index among the chains of the complex
};

}  // namespace detail

struct CapacityInput {
    std::string text;    // the PDB file
    int lines = 0;
    int copies = 0;      // including a last, partial one
    int atomsPerCopy = 0;
};

// `gap` (angstrom) separates the bounding boxes of neighbouring copies; it
// must exceed every donor-acceptor cut-off the input is run with.
inline CapacityInput makeCapacityInput(const std::string& complexPath, int lines = kCapacityLines,
                                       double gap = 25.0) {
    std::ifstream in(complexPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + complexPath);

    std::vector<detail::Record> records;
    std::string chains;  // identifiers of the complex, in order of appearance
    long long lo[3], hi[3];
    for (int a = 0; a < 3; ++a) { lo[a] = 1LL << 60; hi[a] = -(1LL << 60); }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 54 || line.compare(0, 4, "ATOM") != 0 || line[26] != ' ') continue;
        const std::string_view v(line);
        if (!isAminoAcid(v.substr(17, 3)) && !isNucleotide(v.substr(18, 3))) continue;
        detail::Record r;
        r.line = line.substr(0, 80);
        for (int a = 0; a < 3; ++a) {
            r.xyz[a] = detail::readMilli(v.substr(30 + 8 * a, 8));
            if (r.xyz[a] < lo[a]) lo[a] = r.xyz[a];
            if (r.xyz[a] > hi[a]) hi[a] = r.xyz[a];
        }
        std::size_t c = chains.find(line[21]);
        if (c == std::string::npos) {
            c = chains.size();
            chains.push_back(line[21]);
        }
        r.chain = static_cast<int>(c);
        records.push_back(std::move(r));
    }
    if (records.empty()) throw std::runtime_error(complexPath + " holds no protein or nucleic-acid atoms");

    CapacityInput out;
    out.lines = lines;
    out.atomsPerCopy = static_cast<int>(records.size());
    out.copies = (lines + out.atomsPerCopy - 1) / out.atomsPerCopy;
    // Copies on a cubic lattice keep the coordinates within F8.3.
    int side = 1;
    while (side * side * side < out.copies) ++side;
    long long step[3];
    for (int a = 0; a < 3; ++a) step[a] = hi[a] - lo[a] + std::llround(gap * 1000.0);

    out.text.reserve(static_cast<std::size_t>(lines) * 82);
    const int nchains = static_cast<int>(chains.size());
    for (int n = 0; n < lines; ++n) {
        const int copy = n / out.atomsPerCopy;
        const detail::Record& r = records[n % out.atomsPerCopy];
        const int cell[3] = {copy % side, copy / side % side, copy / (side * side)};
        std::string l = r.line;
        char serial[16];
        std::snprintf(serial, sizeof serial, "%5d", n + 1);
        l.replace(6, 5, serial, 5);
        l[21] = kChainPool[static_cast<std::size_t>(copy * nchains + r.chain) % kChainPool.size()];
        for (int a = 0; a < 3; ++a) detail::writeMilli(&l[30 + 8 * a], r.xyz[a] + cell[a] * step[a]);
        out.text += l;
        out.text += '\n';
    }
    return out;
}

inline void writeCapacityInput(const CapacityInput& input, const std::string& path) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << input.text;
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace varnelix::bench
