/*
 * Reads ATOM records from a PDB file into the protein and nucleic-acid tables, one line at a time.
 * LineReader hands out each line as 80 columns, readPdb picks the table by residue name, and
 * readNumbers fills in the residue number and coordinates or throws an error naming the line and
 * columns. Lines of other kinds, and atoms of residues in neither name list, are passed over but
 * still count towards the line limit.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "structure/atoms.hpp"
#include "text/error.hpp"
#include "text/format.hpp"

namespace varnelix {

namespace {

constexpr int kColumns = 80;

constexpr std::array<Name3, 20> kAminoAcids = {
    "GLY", "ALA", "VAL", "LEU", "ILE", "MET", "PRO", "PHE", "TRP", "SER",
    "THR", "ASN", "GLN", "TYR", "LYS", "CYS", "ARG", "HIS", "ASP", "GLU"};

constexpr std::array<Name3, 9> kNucleotides = {
    "DA ", " A ", "DT ", " T ", "DG ", " G ", "DC ", " C ", " U "};

template <std::size_t N>
bool among(const std::array<Name3, N>& names, const char* p) {
    for (const Name3& n : names)
        if (std::memcmp(n.c, p, 3) == 0) return true;
    return false;
}

// Reads lines through one reused buffer, keeping the first 80 columns of
// each, blank-padded; a CR before the LF belongs to the line end.
class LineReader {
public:
    // `source` is held by reference for error messages, so the string must outlive the reader.
    LineReader(std::FILE* in, const std::string& source) : in_(in), source_(source) {}

    // The next line's 80 columns, or null at the end of the input. They
    // stay valid until the next call.
    const char* next() {
        if (pos_ < end_) {
            // The common case: the whole line, LF included, is in the buffer.
            const char* start = buf_ + pos_;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
            if (nl) {
                std::size_t n = static_cast<std::size_t>(nl - start);
                pos_ += n + 1;
                // The limit of 81 covers 80 columns plus a CR. In a longer line the CR lies beyond
                // the columns kept and does not matter.
                if (n > 0 && n <= kColumns + 1 && start[n - 1] == '\r') --n;
                // A full line is returned in place, without a copy. Only shorter ones go through
                // line_ to be padded, so that fixed columns can be read without a length check.
                if (n >= static_cast<std::size_t>(kColumns)) return start;
                std::memcpy(line_, start, n);
                std::memset(line_ + n, ' ', kColumns - n);
                return line_;
            }
        }
        return nextAcrossBlocks() ? line_ : nullptr;
    }

    // May refill the buffer, which overwrites the line that next() last returned.
    bool atEnd() { return pos_ == end_ && !fill(); }

private:
    // A line that runs past the end of the buffer, or the last one without
    // an LF.
    bool nextAcrossBlocks() {
        std::size_t kept = 0, total = 0;
        char last = 0;
        // Tells an empty line from the end of the input: a lone LF sets it and yields 80 blanks.
        bool any = false;
        for (;;) {
            if (pos_ == end_ && !fill()) break;
            any = true;
            const char* start = buf_ + pos_;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
            std::size_t n = nl ? static_cast<std::size_t>(nl - start) : end_ - pos_;
            // raw_ has room for 81 bytes, enough for a CR after column 80. The rest of an overlong
            // line is consumed without being stored, across as many blocks as it takes.
            if (kept < kColumns + 1) {
                std::size_t take = std::min(n, kColumns + 1 - kept);
                std::memcpy(raw_ + kept, start, take);
                kept += take;
            }
            if (n > 0) last = start[n - 1];
            total += n;
            pos_ += n;
            if (nl) {
                ++pos_;
                break;
            }
        }
        if (!any) return false;
        // The CR is dropped only if it is the last byte stored: 80 columns and a CR give total and
        // kept 81, then kept 80.
        if (last == '\r' && total <= kColumns + 1 && kept == total) --kept;
        if (kept > static_cast<std::size_t>(kColumns)) kept = kColumns;
        std::memcpy(line_, raw_, kept);
        std::memset(line_ + kept, ' ', kColumns - kept);
        return true;
    }

    // Overwrites the whole buffer, so it may be called only once everything in it is consumed. The
    // end is remembered, and no read is tried after it.
    bool fill() {
        if (eof_) return false;
        pos_ = 0;
        end_ = std::fread(buf_, 1, sizeof buf_, in_);
        if (end_ == 0) {
            eof_ = true;
            // A read of nothing means either the end or a failure; without this test a failing
            // file would pass for a short one.
            if (std::ferror(in_)) {
                throw Error("varnelix: cannot read '" + source_ + "': " + std::strerror(errno));
            }
            return false;
        }
        return true;
    }

    std::FILE* in_;
    const std::string& source_;
    char buf_[1 << 16];
    char raw_[kColumns + 1];
    char line_[kColumns];
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
};

struct Field {
    int from, to;  // 1-based columns, inclusive
    // Columns count from 1, so {23, 26} is four characters from line + 22. The view points into
    // the line and is valid only as long as that is.
    std::string_view of(const char* line) const { return {line + from - 1, std::size_t(to - from + 1)}; }
};

[[noreturn]] void badNumber(const std::string& source, long lineNo, Field f, const char* line) {
    throw Error("varnelix: " + source + ", line " + std::to_string(lineNo) + ", columns " +
                std::to_string(f.from) + "-" + std::to_string(f.to) + ": '" +
                std::string(f.of(line)) + "' is not a number");
}

// Residue number and coordinates, the same columns in both layouts.
void readNumbers(const char* line, const std::string& source, long lineNo, AtomTable& t, int i) {
    constexpr Field kRes{23, 26};
    constexpr Field kXyz[3] = {{31, 38}, {39, 46}, {47, 54}};
    if (!readIntField(kRes.of(line), t.res[i])) badNumber(source, lineNo, kRes, line);
    // Collected first, so the position is stored only when all three coordinates are numbers.
    float v[3];
    for (int k = 0; k < 3; ++k)
        if (!readRealField(kXyz[k].of(line), 3, v[k])) badNumber(source, lineNo, kXyz[k], line);
    t.pos[i] = {v[0], v[1], v[2]};
}

}  // namespace

bool isAminoAcid(std::string_view name) { return name.size() == 3 && among(kAminoAcids, name.data()); }
bool isNucleotide(std::string_view name) { return name.size() == 3 && among(kNucleotides, name.data()); }

ReadResult readPdb(std::FILE* in, const std::string& source, Structure& s) {
    // The reader holds a 64 KiB buffer: keep it off the stack.
    auto reader = std::make_unique<LineReader>(in, source);
    AtomTable& p = s.protein;
    AtomTable& n = s.nucleic;
    p.count = n.count = 0;
    s.chainCount = 0;
    // Starts blank, so protein atoms at the start without a chain name add nothing to chainCount.
    char chold = ' ';
    long lineNo = 0;
    while (lineNo < kMaxInputLines) {
        const char* line = reader->next();
        if (!line) break;
        ++lineNo;
        // Column 27 holds the insertion code; residues that have one are skipped, as are HETATM
        // records.
        if (std::memcmp(line, "ATOM", 4) != 0 || line[26] != ' ') continue;
        if (among(kAminoAcids, line + 17)) {
            int i = p.count++;
            // Takes columns 14-16 of the atom name and leaves out column 13.
            p.atom[i] = Name3::from(line + 13);
            p.resName[i] = Name3::from(line + 17);
            p.chain[i] = line[21];
            readNumbers(line, source, lineNo, p, i);
            // Compared with the previous protein atom only: chains A, B, A count as three, and
            // nucleic-acid atoms in between have no effect.
            if (p.chain[i] != chold) {
                ++s.chainCount;
                chold = p.chain[i];
            }
        } else if (among(kNucleotides, line + 18)) {
            // Nucleotide names are matched and stored from column 19, one further right than amino
            // acids.
            int i = n.count++;
            n.atom[i] = Name3::from(line + 13);
            n.resName[i] = Name3::from(line + 18);
            n.chain[i] = line[21];
            readNumbers(line, source, lineNo, n, i);
        }
    }
    ReadResult result;
    // A file of exactly kMaxInputLines lines is complete, so the limit alone is not enough: there
    // must be input left after it.
    result.truncated = lineNo == kMaxInputLines && !reader->atEnd();
    return result;
}

}  // namespace varnelix
