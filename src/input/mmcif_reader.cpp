// The atoms of an mmCIF file into the tables, by the same rules as PDB input:
// names are put in the PDB columns they would stand in, so that every
// comparison of the analysis and every fixed-column output is the same.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <string>

#include "input/cif_atom_site.hpp"
#include "input/model_input.hpp"
#include "input/builder.hpp"
#include "text/charconv.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

class TableSink final : public CifAtomSink {
public:
    TableSink(Structure& s, const std::string& source, const ReadOptions& options, const ModifiedResidues* declared)
        : build_(s, options.modified, options.atMost, options.reserved), summary_(s.summary), source_(source),
          byModel_(options.byModel && !options.modified), rules_(options.rules), water_(options.water),
          inputHydrogens_(options.inputHydrogens), allRecords_(options.allRecords), s_(s) {
        if (declared) build_.modified() = *declared;
        s.records.pdbColumns = false;
    }
    // The records from here on are those of the tables' next step.
    void startStep() {
        if (allRecords_) build_.startRecordStep();
    }

    void onModifiedResidue(const CifModifiedResidue& m) override {
        int number = 0;
        if (!readInteger(m.seqId, number)) return;  // names no residue
        build_.modified().declare(m.chain, number, m.insCode.empty() ? ' ' : m.insCode[0], m.residue, m.parent);
        if (summary_.lines > 0 && build_.readsModified()) late_ = true;
    }

    bool onAtom(const CifAtom& a) override {
        if (byModel_ && startsModel(a)) {
            build_.endModel();
            return false;
        }
        if (!allRecords_) {
            readAtom(a);
            return true;
        }
        const int protein = s_.protein.count, nucleic = s_.nucleic.count;
        residueHydrogen_ = false;
        readAtom(a);
        keepRecord(a, protein, nucleic);
        return true;
    }

    // The row as read, whatever the rules made of it.
    void keepRecord(const CifAtom& a, int proteinBefore, int nucleicBefore) {
        Vec3 pos;
        if (!readReal(a.x, pos.x)) bad(a, "Cartn_x", a.x);
        if (!readReal(a.y, pos.y)) bad(a, "Cartn_y", a.y);
        if (!readReal(a.z, pos.z)) bad(a, "Cartn_z", a.z);
        float value;
        if (!a.occupancy.empty() && !readReal(a.occupancy, value)) bad(a, "occupancy", a.occupancy);
        if (!a.bFactor.empty() && !readReal(a.bFactor, value)) bad(a, "B_iso_or_equiv", a.bFactor);
        int model = 1;
        if (!a.model.empty() && !readInteger(a.model, model)) bad(a, "pdbx_PDB_model_num", a.model);
        std::array<std::string_view, kRecordFields> fields{};
        auto set = [&fields](RecordField f, std::string_view v) { fields[static_cast<std::size_t>(f)] = v; };
        set(RecordField::kName, a.atomName);
        set(RecordField::kAltLoc, a.altLoc);
        set(RecordField::kResidue, a.residue);
        set(RecordField::kChain, a.chain);
        set(RecordField::kNumber, a.seqId);
        set(RecordField::kInsertion, a.insCode);
        set(RecordField::kX, a.x);
        set(RecordField::kY, a.y);
        set(RecordField::kZ, a.z);
        set(RecordField::kOccupancy, a.occupancy);
        set(RecordField::kBFactor, a.bFactor);
        set(RecordField::kElement, a.element);
        set(RecordField::kCharge, a.charge);
        set(RecordField::kLabelChain, a.labelChain);
        set(RecordField::kLabelNumber, a.labelSeqId);
        set(RecordField::kEntity, a.entity);
        build_.keepRecord(fields, pos, model, a.group == "HETATM", residueHydrogen_, proteinBefore, nucleicBefore,
                          source_, a.line);
    }

    void readAtom(const CifAtom& a) {
        ++summary_.lines;
        ++summary_.atomRecords;
        if (!a.insCode.empty() && !rules_.insertionCodesRead) {
            if (a.group.empty() || a.group == "ATOM") ++summary_.insertionSkipped;
            return;
        }
        const char insertion = a.insCode.empty() ? ' ' : a.insCode[0];
        const bool atomRecord = a.group.empty() || a.group == "ATOM";
        // Right-justified in columns 18-20, column 21 blank.
        char resField[4];
        const bool named = !a.residue.empty() && residueField(a.residue, resField);
        char rightJustified[4];
        const ResidueClass c = classifyResidue(named ? resField : nullptr, a.residue, water_, rules_.simulationNamesRead,
                                                rightJustified);
        const ResidueKind kind = c.rule == ResidueRule::kSimulation ? ResidueKind::kNone : c.kind;
        if (c.rule == ResidueRule::kSimulation && atomRecord) {
            char nameField[4];
            int resNo = 0;
            Vec3 pos;
            if (!heavyAtom(a, nameField, resNo, pos, c.kind, insertion)) return;
            build_.addSimulationNamed(*c.simulation, nameField, build_.chain(a.chain), resNo,
                                      a.altLoc.empty() ? ' ' : a.altLoc[0], pos, insertion);
            return;
        }
        if (kind == ResidueKind::kNone) {
            // Without group_PDB a water is not told from a residue left out.
            if (!modifiedAtom(a, insertion)) {
                if (a.group == "ATOM") build_.unreadResidue(a.residue, a.chain, a.seqId, insertion);
                // Its declaration may come after it (a modified nucleotide):
                // whatever it is, the map may keep its place.
                int resNo = 0;
                if (readInteger(a.seqId, resNo)) build_.unreadAtom(a.residue, a.chain, resNo, insertion, a.atomName, false);
            }
            return;
        }
        if (!atomRecord && kind != ResidueKind::kWater) return;
        char nameField[4];
        int resNo = 0;
        Vec3 pos;
        if (!heavyAtom(a, nameField, resNo, pos, kind, insertion)) return;
        build_.add(kind, resField, nameField, build_.chain(a.chain), resNo, a.altLoc.empty() ? ' ' : a.altLoc[0], pos, 0,
                   insertion);
        return;
    }

    void finish() {
        for (auto& [key, e] : build_.modified().entriesToResolve()) {
            if (!e.seen)
                e.seen = otherResidues_.count(std::make_tuple(std::get<0>(key), std::get<1>(key), std::get<2>(key), e.name)) > 0;
        }
        build_.finish();
    }
    // Modified residues were declared after atoms of theirs may have passed.
    bool late() const { return late_; }
    const ModifiedResidues& declared() { return build_.modified(); }

private:
    // Whether the atom names a model other than the one the tables hold. One
    // whose number cannot be read is left to the reading, which says so.
    bool startsModel(const CifAtom& a) const {
        int model = 1;
        return (a.model.empty() || readInteger(a.model, model)) && build_.startsModel(model);
    }

    // The name in PDB columns and the numbers of an atom to be read; false
    // for a hydrogen of the input, counted (varnelix places its own) or,
    // with --hydrogens input and of a residue of `kind` protein or nucleic
    // acid, kept.
    bool heavyAtom(const CifAtom& a, char (&nameField)[4], int& resNo, Vec3& pos, ResidueKind kind, char insertion) {
        placeName(a, nameField);
        if (isHydrogen(a.element, nameField)) {
            residueHydrogen_ = kind == ResidueKind::kProtein || kind == ResidueKind::kNucleic;
            if (inputHydrogens_ && (kind == ResidueKind::kProtein || kind == ResidueKind::kNucleic)) {
                numbers(a, resNo, pos);
                build_.addHydrogen(kind, nameField, build_.chain(a.chain), resNo, a.altLoc.empty() ? ' ' : a.altLoc[0],
                                   pos, insertion);
                return false;
            }
            ++summary_.hydrogens;
            return false;
        }
        numbers(a, resNo, pos);
        return true;
    }
    void numbers(const CifAtom& a, int& resNo, Vec3& pos) {
        if (!readInteger(a.seqId, resNo)) bad(a, "residue number", a.seqId);
        if (!readReal(a.x, pos.x)) bad(a, "Cartn_x", a.x);
        if (!readReal(a.y, pos.y)) bad(a, "Cartn_y", a.y);
        if (!readReal(a.z, pos.z)) bad(a, "Cartn_z", a.z);
        int model = 1;
        if (!a.model.empty() && !readInteger(a.model, model)) bad(a, "pdbx_PDB_model_num", a.model);
        build_.setModel(model);
    }

    // An atom of a residue that is not standard: read when the file declares
    // it modified, its parent is standard and the run asks for it. True when
    // the residue is a declared one.
    bool modifiedAtom(const CifAtom& a, char insertion) {
        int resNo = 0;
        if (!readInteger(a.seqId, resNo)) return false;
        // Declarations may come after the atoms: which residues there were.
        if (resNo != lastOther_.number || insertion != lastOther_.insertion || a.residue != lastOther_.name ||
            a.chain != lastOther_.chain) {
            lastOther_ = {std::string(a.chain), resNo, insertion, std::string(a.residue)};
            otherResidues_.insert(std::make_tuple(lastOther_.chain, resNo, insertion, lastOther_.name));
        }
        if (build_.modified().empty() || !build_.modified().mayName(a.residue)) return false;
        ModifiedResidues::Entry* e = build_.modified().find(a.chain, resNo, insertion, a.residue);
        if (!e) return false;
        e->seen = true;
        if (!build_.readsModified() || e->kind == ResidueKind::kNone) {
            build_.unreadAtom(a.residue, a.chain, resNo, insertion, a.atomName, e->kind == ResidueKind::kNucleic);
            return true;
        }
        char nameField[4];
        Vec3 pos;
        if (!heavyAtom(a, nameField, resNo, pos, e->kind, insertion)) return true;
        build_.addModified(*e, nameField, build_.chain(a.chain), resNo, a.altLoc.empty() ? ' ' : a.altLoc[0], pos,
                           insertion);
        return true;
    }

    // Columns 13-16: a name of four characters fills them; a shorter one
    // starts in column 14, unless its element has two letters.
    static void placeName(const CifAtom& a, char (&nameField)[4]) {
        nameField[0] = nameField[1] = nameField[2] = nameField[3] = ' ';
        const std::size_t n = a.atomName.size() < 4 ? a.atomName.size() : 4;
        const std::size_t at = n < 4 && a.element.size() != 2 ? 1 : 0;
        a.atomName.copy(nameField + at, n < 4 - at ? n : 4 - at);
    }

    static bool readInteger(std::string_view text, int& value) {
        if (!text.empty() && text[0] == '+') text.remove_prefix(1);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && !text.empty();
    }
    // The nearest float of the decimal text, as a PDB coordinate field gives it.
    static bool readReal(std::string_view text, float& value) {
        if (!text.empty() && text[0] == '+') text.remove_prefix(1);
        const auto [end, ec] = floatFromChars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
    }
    [[noreturn]] void bad(const CifAtom& a, const char* what, std::string_view text) const {
        throw Error(source_ + ", line " + std::to_string(a.line) + ": " + what + " '" + std::string(text) +
                        "' is not a number",
                    ErrorKind::kInput);
    }

    StructureBuilder build_;
    ReadSummary& summary_;
    const std::string& source_;
    bool late_ = false;
    bool byModel_ = false;
    Rules rules_;
    bool water_ = false;
    bool inputHydrogens_ = false;
    bool allRecords_ = false;
    bool residueHydrogen_ = false;  // the row read last is a hydrogen of a protein or nucleic-acid residue
    Structure& s_;
    struct OtherResidue {
        std::string chain;
        int number = 0;
        char insertion = ' ';
        std::string name;
    } lastOther_;
    std::set<std::tuple<std::string, int, char, std::string>> otherResidues_;
};

// The atoms of an mmCIF file, read on until the end of the input or, model
// by model, until the first atom of another model.
class MmcifInput final : public ModelInput {
public:
    MmcifInput(ByteSource& in, Structure& s, const ReadOptions& options, std::function<OpenedInput()> reopen)
        : in_(in), s_(s), options_(options), reopen_(std::move(reopen)),
          sink_(std::make_unique<TableSink>(s, in.name(), options, nullptr)),
          reader_(std::make_unique<CifAtomReader>(in, *sink_)) {}

    bool read() override {
        sink_->startStep();
        if (reader_->read()) return true;  // the sink held the first atom of the next model
        if (sink_->late() && reopen_) {
            // Once more, with every declaration known from the start.
            const ModifiedResidues declared = sink_->declared();
            again_ = reopen_();
            if (!again_.source) throw Error("cannot open '" + in_.name() + "' again", ErrorKind::kFile);
            reader_.reset();
            sink_ = std::make_unique<TableSink>(s_, in_.name(), options_, &declared);
            sink_->startStep();
            readCifAtoms(*again_.source, *sink_);
        }
        sink_->finish();
        return false;
    }

private:
    ByteSource& in_;
    Structure& s_;
    const ReadOptions options_;
    std::function<OpenedInput()> reopen_;
    OpenedInput again_;
    std::unique_ptr<TableSink> sink_;
    std::unique_ptr<CifAtomReader> reader_;
};

}  // namespace

std::unique_ptr<ModelInput> mmcifInput(ByteSource& in, Structure& s, const ReadOptions& options,
                                       std::function<OpenedInput()> reopen) {
    return std::make_unique<MmcifInput>(in, s, options, std::move(reopen));
}

}  // namespace varnelix
