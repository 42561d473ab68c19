#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "input/model_input.hpp"
#include "input/builder.hpp"
#include "text/error.hpp"
#include "text/numbers.hpp"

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
    throw Error(source + ", line " + std::to_string(lineNo) + ", columns " + std::to_string(f.from) + "-" +
                    std::to_string(f.to) + ": '" + std::string(f.of(line)) + "' is not a number",
                ErrorKind::kInput);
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

// Blank, or a decimal number as the PDB columns hold one ("-12.5", "1.00"):
// text that a CIF file takes bare and a reader reads as a number.
bool isDecimalNumber(std::string_view v) {
    std::size_t k = 0;
    if (k < v.size() && (v[k] == '-' || v[k] == '+')) ++k;
    bool digits = false, point = false;
    for (; k < v.size(); ++k) {
        if (v[k] >= '0' && v[k] <= '9') digits = true;
        else if (v[k] == '.' && !point) point = true;
        else return false;
    }
    return digits || v.empty();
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


// The lines of a PDB file read on until the end of the input or, when read
// model by model, until the first atom line of another model.
class PdbInput final : public ModelInput {
public:
    PdbInput(ByteSource& in, Structure& s, const ReadOptions& options)
        // The reader holds a 64 KiB buffer: keep it off the stack.
        : reader_(std::make_unique<LineReader>(in)), build_(s, options.modified, options.atMost, options.reserved),
          summary_(s.summary), source_(in.name()), options_(options), s_(s) {
        s.records.pdbColumns = true;
    }

    bool read() override {
        if (options_.allRecords) build_.startRecordStep();
        while (const char* line = pending_ ? pending_ : reader_->next()) {
            if (!pending_) ++lineNo_;
            pending_ = nullptr;
            const bool atomLine = std::memcmp(line, "ATOM", 4) == 0 || std::memcmp(line, "HETATM", 6) == 0;
            if (options_.byModel && build_.modelComplete() && atomLine) {
                // The line stays valid until the reader is asked for the next.
                pending_ = line;
                build_.endModel();
                return true;
            }
            if (atomLine && options_.allRecords) {
                const int protein = s_.protein.count, nucleic = s_.nucleic.count;
                residueHydrogen_ = false;
                readLine(line);
                keepRecord(line, protein, nucleic);
            } else {
                readLine(line);
            }
        }
        summary_.leftJustifiedRead = options_.rules.leftJustifiedNucleotidesRead;
        summary_.lines = lineNo_;
        build_.finish();
        return false;
    }

private:
    void readLine(const char* line) {
        if (std::memcmp(line, "ATOM", 4) != 0) {
            if (std::memcmp(line, "HETATM", 6) == 0) {
                ++summary_.atomRecords;
                char rightJustified[4];
                const ResidueRule rule = classifyResidue(line + 17, trimmedField(line + 17, 4), options_.water,
                                                         options_.rules.simulationNamesRead, rightJustified).rule;
                if (rule == ResidueRule::kWater) {
                    addWater(line);
                } else if (rule != ResidueRule::kStandard && (line[26] == ' ' || options_.rules.insertionCodesRead)) {
                    modifiedAtom(line);
                }
            } else if (std::memcmp(line, "MODEL ", 6) == 0) {
                model_ = modelNumber(line, model_);
                build_.setModel(model_);
            } else if (std::memcmp(line, "MODRES", 6) == 0) {
                declareModified(line, build_);
            }
            return;
        }
        ++summary_.atomRecords;
        if (line[26] != ' ' && !options_.rules.insertionCodesRead) {
            ++summary_.insertionSkipped;
            return;
        }
        char rightJustified[4];
        const ResidueClass c =
            classifyResidue(line + 17, trimmedField(line + 17, 4), options_.water, options_.rules.simulationNamesRead,
                            rightJustified);
        if (c.rule == ResidueRule::kLeftJustified) {
            ++summary_.leftJustified;
            if (!options_.rules.leftJustifiedNucleotidesRead) return;
        } else if (c.rule == ResidueRule::kWater) {
            addWater(line);
            return;
        } else if (c.rule == ResidueRule::kSimulation) {
            if (residueHydrogen(line, c.kind)) return;
            int resNo;
            Vec3 pos;
            readNumbers(line, source_, lineNo_, resNo, pos);
            build_.addSimulationNamed(*c.simulation, line + 12, chainOf(line), resNo, line[16], pos, line[26]);
            return;
        } else if (c.rule == ResidueRule::kOther) {
            if (!modifiedAtom(line)) {
                build_.unreadResidue(trimmedField(line + 17, 4), std::string_view(line + 21, 1),
                                     std::string_view(line + 22, 4), line[26]);
                // Its number only, and only when it reads: nothing else of it is.
                int resNo = 0;
                if (!trimmedField(line + 22, 4).empty() && readIntField(std::string_view(line + 22, 4), resNo))
                    build_.unreadAtom(trimmedField(line + 17, 4), std::string_view(line + 21, 1), resNo, line[26],
                                      trimmedField(line + 12, 4), false);
            }
            return;
        }
        if (residueHydrogen(line, c.kind)) return;
        int resNo;
        Vec3 pos;
        readNumbers(line, source_, lineNo_, resNo, pos);
        build_.add(c.kind, c.field, line + 12, chainOf(line), resNo, line[16], pos, 0, line[26]);
    }

    int chainOf(const char* line) { return build_.chain(std::string_view(line + 21, 1)); }

    // The record as read, whatever the rules made of it: its fields from
    // their columns, blanks trimmed but for the name's four columns.
    void keepRecord(const char* line, int proteinBefore, int nucleicBefore) {
        // An atom the tables took was read already: its numbers are theirs.
        int resNo;
        Vec3 pos;
        if (s_.protein.count > proteinBefore) {
            resNo = s_.protein.res.back();
            pos = s_.protein.pos.back();
        } else if (s_.nucleic.count > nucleicBefore) {
            resNo = s_.nucleic.res.back();
            pos = s_.nucleic.pos.back();
        } else {
            readNumbers(line, source_, lineNo_, resNo, pos);
        }
        constexpr Field kOccupancy{55, 60}, kBFactor{61, 66};
        for (const Field f : {kOccupancy, kBFactor})
            if (!isDecimalNumber(trimmedField(line + f.from - 1, 6))) badNumber(source_, lineNo_, f, line);
        const auto [end, ec] = std::to_chars(number_, number_ + sizeof number_, resNo);
        (void)ec;
        std::array<std::string_view, kRecordFields> fields{};
        auto set = [&fields](RecordField f, std::string_view v) { fields[static_cast<std::size_t>(f)] = v; };
        set(RecordField::kName, std::string_view(line + 12, 4));
        set(RecordField::kAltLoc, trimmedField(line + 16, 1));
        set(RecordField::kResidue, trimmedField(line + 17, 4));
        set(RecordField::kChain, trimmedField(line + 21, 1));
        set(RecordField::kNumber, std::string_view(number_, static_cast<std::size_t>(end - number_)));
        set(RecordField::kInsertion, trimmedField(line + 26, 1));
        set(RecordField::kX, trimmedField(line + 30, 8));
        set(RecordField::kY, trimmedField(line + 38, 8));
        set(RecordField::kZ, trimmedField(line + 46, 8));
        set(RecordField::kOccupancy, trimmedField(line + 54, 6));
        set(RecordField::kBFactor, trimmedField(line + 60, 6));
        set(RecordField::kElement, trimmedField(line + 76, 2));
        set(RecordField::kCharge, trimmedField(line + 78, 2));
        build_.keepRecord(fields, pos, model_, line[0] == 'H', residueHydrogen_, proteinBefore, nucleicBefore, source_,
                          lineNo_);
    }

    // Hydrogens of the input are counted and left out: varnelix places its own.
    bool isHydrogenAtom(const char* line) {
        if (!isHydrogen(std::string_view(line + 76, 2), line + 12)) return false;
        ++summary_.hydrogens;
        return true;
    }
    // A hydrogen of a protein or nucleic-acid residue: kept with
    // --hydrogens input, else counted and left out.
    bool residueHydrogen(const char* line, ResidueKind kind) {
        if (!options_.inputHydrogens) return residueHydrogen_ = isHydrogenAtom(line);
        if (!isHydrogen(std::string_view(line + 76, 2), line + 12)) return false;
        residueHydrogen_ = true;
        int resNo;
        Vec3 pos;
        readNumbers(line, source_, lineNo_, resNo, pos);
        build_.addHydrogen(kind, line + 12, chainOf(line), resNo, line[16], pos, line[26]);
        return true;
    }
    // An atom of a residue that is not standard: read when the file declares
    // it modified, its parent is standard and the run asks for it. True when
    // the residue is a declared one.
    bool modifiedAtom(const char* line) {
        if (build_.modified().empty()) return false;
        const std::string_view name = trimmedField(line + 17, 3);
        if (!build_.modified().mayName(name)) return false;
        int resNo;
        Vec3 pos;
        readNumbers(line, source_, lineNo_, resNo, pos);
        ModifiedResidues::Entry* e = build_.modified().find(std::string_view(line + 21, 1), resNo, line[26], name);
        if (!e) return false;
        e->seen = true;
        if (!build_.readsModified() || e->kind == ResidueKind::kNone) {
            build_.unreadAtom(name, std::string_view(line + 21, 1), resNo, line[26], trimmedField(line + 12, 4),
                              e->kind == ResidueKind::kNucleic);
            return true;
        }
        if (residueHydrogen(line, e->kind)) return true;
        build_.addModified(*e, line + 12, chainOf(line), resNo, line[16], pos, line[26]);
        return true;
    }
    // A water oxygen, on an ATOM or HETATM record; its hydrogens are left out.
    void addWater(const char* line) {
        if (isHydrogenAtom(line)) return;
        int resNo;
        Vec3 pos;
        readNumbers(line, source_, lineNo_, resNo, pos);
        build_.add(ResidueKind::kWater, line + 17, line + 12, chainOf(line), resNo, line[16], pos, 0, line[26]);
    }

    std::unique_ptr<LineReader> reader_;
    StructureBuilder build_;
    ReadSummary& summary_;
    const std::string& source_;
    const ReadOptions options_;
    int model_ = 1;
    long lineNo_ = 0;
    const char* pending_ = nullptr;  // the first atom line of the next model
    Structure& s_;
    bool residueHydrogen_ = false;  // the line read last is a hydrogen of a protein or nucleic-acid residue
    char number_[12];
};

}  // namespace

std::unique_ptr<ModelInput> pdbInput(ByteSource& in, Structure& s, const ReadOptions& options) {
    return std::make_unique<PdbInput>(in, s, options);
}

}  // namespace varnelix
