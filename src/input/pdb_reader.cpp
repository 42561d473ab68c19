#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "input/read_structure.hpp"
#include "structure/builder.hpp"
#include "text/error.hpp"
#include "text/format.hpp"

namespace varnelix {

namespace {

constexpr int kColumns = 80;

// Reads lines through one reused buffer, keeping the first 80 columns of
// each, blank-padded; a CR before the LF belongs to the line end.
class LineReader {
public:
    explicit LineReader(ByteSource& in) : in_(in) {}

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
                if (n > 0 && n <= kColumns + 1 && start[n - 1] == '\r') --n;
                if (n >= static_cast<std::size_t>(kColumns)) return start;
                std::memcpy(line_, start, n);
                std::memset(line_ + n, ' ', kColumns - n);
                return line_;
            }
        }
        return nextAcrossBlocks() ? line_ : nullptr;
    }


private:
    // A line that runs past the end of the buffer, or the last one without
    // an LF.
    bool nextAcrossBlocks() {
        std::size_t kept = 0, total = 0;
        char last = 0;
        bool any = false;
        for (;;) {
            if (pos_ == end_ && !fill()) break;
            any = true;
            const char* start = buf_ + pos_;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
            std::size_t n = nl ? static_cast<std::size_t>(nl - start) : end_ - pos_;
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
        if (last == '\r' && total <= kColumns + 1 && kept == total) --kept;
        if (kept > static_cast<std::size_t>(kColumns)) kept = kColumns;
        std::memcpy(line_, raw_, kept);
        std::memset(line_ + kept, ' ', kColumns - kept);
        return true;
    }

    bool fill() {
        if (eof_) return false;
        pos_ = 0;
        end_ = in_.read(buf_, sizeof buf_);
        if (end_ == 0) {
            eof_ = true;
            return false;
        }
        return true;
    }

    ByteSource& in_;
    char buf_[1 << 16];
    char raw_[kColumns + 1];
    char line_[kColumns];
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
};

struct Field {
    int from, to;  // 1-based columns, inclusive
    std::string_view of(const char* line) const { return {line + from - 1, std::size_t(to - from + 1)}; }
};

[[noreturn]] void badNumber(const std::string& source, long lineNo, Field f, const char* line) {
    throw Error("varnelix: " + source + ", line " + std::to_string(lineNo) + ", columns " +
                std::to_string(f.from) + "-" + std::to_string(f.to) + ": '" +
                std::string(f.of(line)) + "' is not a number");
}

// Residue number and coordinates, the same columns in both layouts.
void readNumbers(const char* line, const std::string& source, long lineNo, int& resNo, Vec3& pos) {
    constexpr Field kRes{23, 26};
    constexpr Field kXyz[3] = {{31, 38}, {39, 46}, {47, 54}};
    if (!readIntField(kRes.of(line), resNo)) badNumber(source, lineNo, kRes, line);
    float v[3];
    for (int k = 0; k < 3; ++k)
        if (!readRealField(kXyz[k].of(line), 3, v[k])) badNumber(source, lineNo, kXyz[k], line);
    pos = {v[0], v[1], v[2]};
}

// The model number of a MODEL record; one more than the last when the
// record gives none that can be read.
int modelNumber(const char* line, int last) {
    int n = 0;
    return readIntField(std::string_view(line + 10, 4), n) && n != 0 ? n : last + 1;
}

// A name of a fixed field without its blanks.
std::string_view trimmedField(const char* p, std::size_t n) {
    std::string_view v(p, n);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

// A MODRES record: the residue (columns 13-15, chain 17, number 19-22,
// insertion code 23) and its standard parent (25-27). One whose number
// cannot be read names no residue.
void declareModified(const char* line, StructureBuilder& build) {
    int number = 0;
    if (!readIntField(std::string_view(line + 18, 4), number)) return;
    build.modified().declare(std::string_view(line + 16, 1), number, line[22], trimmedField(line + 12, 3),
                             trimmedField(line + 24, 3));
}

}  // namespace

void readPdb(ByteSource& in, Structure& s, const ReadOptions& options) {
    // The reader holds a 64 KiB buffer: keep it off the stack.
    auto reader = std::make_unique<LineReader>(in);
    StructureBuilder build(s, options.modified, options.atMost, options.reserved);
    if (options.modelRead) build.onModelRead(options.modelRead);
    ReadSummary& summary = s.summary;
    const std::string& source = in.name();
    int model = 1;
    long lineNo = 0;
    // Hydrogens of the input are counted and left out: varnelix places its own.
    auto isHydrogenAtom = [&](const char* line) {
        if (!isHydrogen(std::string_view(line + 76, 2), line + 12)) return false;
        ++summary.hydrogens;
        return true;
    };
    // A hydrogen of a protein or nucleic-acid residue: kept with
    // --hydrogens input, else counted and left out.
    auto residueHydrogen = [&](const char* line, ResidueKind kind) {
        if (!options.inputHydrogens) return isHydrogenAtom(line);
        if (!isHydrogen(std::string_view(line + 76, 2), line + 12)) return false;
        int resNo;
        Vec3 pos;
        readNumbers(line, source, lineNo, resNo, pos);
        build.addHydrogen(kind, line + 12, build.chain(std::string_view(line + 21, 1)), resNo, line[16], pos, line[26]);
        return true;
    };
    // An atom of a residue that is not standard: read when the file declares
    // it modified, its parent is standard and the run asks for it. True when
    // the residue is a declared one.
    auto modifiedAtom = [&](const char* line) {
        if (build.modified().empty()) return false;
        const std::string_view name = trimmedField(line + 17, 3);
        if (!build.modified().mayName(name)) return false;
        int resNo;
        Vec3 pos;
        readNumbers(line, source, lineNo, resNo, pos);
        ModifiedResidues::Entry* e = build.modified().find(std::string_view(line + 21, 1), resNo, line[26], name);
        if (!e) return false;
        e->seen = true;
        if (!build.readsModified() || e->kind == ResidueKind::kNone) return true;
        if (residueHydrogen(line, e->kind)) return true;
        build.addModified(*e, line + 12, build.chain(std::string_view(line + 21, 1)), resNo, line[16], pos, line[26]);
        return true;
    };
    // A water oxygen, on an ATOM or HETATM record; its hydrogens are left out.
    auto addWater = [&](const char* line) {
        if (isHydrogenAtom(line)) return;
        int resNo;
        Vec3 pos;
        readNumbers(line, source, lineNo, resNo, pos);
        build.add(ResidueKind::kWater, line + 17, line + 12, build.chain(std::string_view(line + 21, 1)), resNo,
                  line[16], pos, 0, line[26]);
    };
    while (const char* line = reader->next()) {
        ++lineNo;
        if (std::memcmp(line, "ATOM", 4) != 0) {
            if (std::memcmp(line, "HETATM", 6) == 0) {
                ++summary.atomRecords;
                char rightJustified[4];
                const ResidueRule rule = classifyResidue(line + 17, trimmedField(line + 17, 4), options.water,
                                                         options.version10, rightJustified).rule;
                if (rule == ResidueRule::kWater) {
                    addWater(line);
                } else if (rule != ResidueRule::kStandard && (line[26] == ' ' || !options.version10)) {
                    modifiedAtom(line);
                }
            } else if (std::memcmp(line, "MODEL ", 6) == 0) {
                model = modelNumber(line, model);
                build.setModel(model);
            } else if (std::memcmp(line, "MODRES", 6) == 0) {
                declareModified(line, build);
            }
            continue;
        }
        ++summary.atomRecords;
        if (line[26] != ' ' && options.version10) {
            ++summary.insertionSkipped;
            continue;
        }
        char rightJustified[4];
        const ResidueClass c =
            classifyResidue(line + 17, trimmedField(line + 17, 4), options.water, options.version10, rightJustified);
        if (c.rule == ResidueRule::kLeftJustified) {
            ++summary.leftJustified;
            if (options.version10) continue;
        } else if (c.rule == ResidueRule::kWater) {
            addWater(line);
            continue;
        } else if (c.rule == ResidueRule::kSimulation) {
            if (residueHydrogen(line, c.kind)) continue;
            int resNo;
            Vec3 pos;
            readNumbers(line, source, lineNo, resNo, pos);
            build.addSimulationNamed(*c.simulation, line + 12, build.chain(std::string_view(line + 21, 1)), resNo,
                                     line[16], pos, line[26]);
            continue;
        } else if (c.rule == ResidueRule::kOther) {
            if (!modifiedAtom(line)) {
                build.unreadResidue(trimmedField(line + 17, 4), std::string_view(line + 21, 1),
                                    std::string_view(line + 22, 4), line[26]);
            }
            continue;
        }
        const ResidueKind kind = c.kind;
        const char* resField = c.field;
        if (residueHydrogen(line, kind)) continue;
        int resNo;
        Vec3 pos;
        readNumbers(line, source, lineNo, resNo, pos);
        build.add(kind, resField, line + 12, build.chain(std::string_view(line + 21, 1)), resNo, line[16], pos, 0,
                  line[26]);
    }
    summary.leftJustifiedRead = !options.version10;
    summary.lines = lineNo;
    build.finish();
}

}  // namespace varnelix
