// The atoms of an mmCIF file into the tables, by the same rules as PDB input:
// names are put in the PDB columns they would stand in, so that every
// comparison of the analysis and every fixed-column output is the same.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <string>

#include "input/cif_atom_site.hpp"
#include "input/read_structure.hpp"
#include "structure/builder.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

class TableSink final : public CifAtomSink {
public:
    TableSink(Structure& s, const std::string& source, const ReadOptions& options, const ModifiedResidues* declared)
        : build_(s, options.modified, options.atMost, options.reserved), summary_(s.summary), source_(source),
          version10_(options.version10), water_(options.water), inputHydrogens_(options.inputHydrogens) {
        if (declared) build_.modified() = *declared;
        // A second reading would meet the models again.
        if (options.modelRead && !options.modified) build_.onModelRead(options.modelRead);
    }

    void onModifiedResidue(const CifModifiedResidue& m) override {
        int number = 0;
        if (!readInteger(m.seqId, number)) return;  // names no residue
        build_.modified().declare(m.chain, number, m.insCode.empty() ? ' ' : m.insCode[0], m.residue, m.parent);
        if (summary_.lines > 0 && build_.readsModified()) late_ = true;
    }

    void onAtom(const CifAtom& a) override {
        ++summary_.lines;
        ++summary_.atomRecords;
        if (!a.insCode.empty() && version10_) {
            if (a.group.empty() || a.group == "ATOM") ++summary_.insertionSkipped;
            return;
        }
        const char insertion = a.insCode.empty() ? ' ' : a.insCode[0];
        const bool atomRecord = a.group.empty() || a.group == "ATOM";
        // Right-justified in columns 18-20, column 21 blank.
        char resField[4];
        const bool named = !a.residue.empty() && residueField(a.residue, resField);
        char rightJustified[4];
        const ResidueClass c = classifyResidue(named ? resField : nullptr, a.residue, water_, version10_, rightJustified);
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
            if (!modifiedAtom(a, insertion) && a.group == "ATOM")
                build_.unreadResidue(a.residue, a.chain, a.seqId, insertion);
            return;
        }
        if (!atomRecord && kind != ResidueKind::kWater) return;
        char nameField[4];
        int resNo = 0;
        Vec3 pos;
        if (!heavyAtom(a, nameField, resNo, pos, kind, insertion)) return;
        build_.add(kind, resField, nameField, build_.chain(a.chain), resNo, a.altLoc.empty() ? ' ' : a.altLoc[0], pos, 0,
                   insertion);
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
    // The name in PDB columns and the numbers of an atom to be read; false
    // for a hydrogen of the input, counted (varnelix places its own) or,
    // with --hydrogens input and of a residue of `kind` protein or nucleic
    // acid, kept.
    bool heavyAtom(const CifAtom& a, char (&nameField)[4], int& resNo, Vec3& pos, ResidueKind kind, char insertion) {
        placeName(a, nameField);
        if (isHydrogen(a.element, nameField)) {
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
        if (!build_.readsModified() || e->kind == ResidueKind::kNone) return true;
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
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
    }
    [[noreturn]] void bad(const CifAtom& a, const char* what, std::string_view text) const {
        throw Error("varnelix: " + source_ + ", line " + std::to_string(a.line) + ": " + what + " '" +
                    std::string(text) + "' is not a number");
    }

    StructureBuilder build_;
    ReadSummary& summary_;
    const std::string& source_;
    bool late_ = false;
    bool version10_ = false;
    bool water_ = false;
    bool inputHydrogens_ = false;
    struct OtherResidue {
        std::string chain;
        int number = 0;
        char insertion = ' ';
        std::string name;
    } lastOther_;
    std::set<std::tuple<std::string, int, char, std::string>> otherResidues_;
};

}  // namespace

void readMmcif(ByteSource& in, Structure& s, const ReadOptions& options, const std::function<OpenedInput()>& reopen) {
    auto sink = std::make_unique<TableSink>(s, in.name(), options, nullptr);
    readCifAtoms(in, *sink);
    if (sink->late() && reopen) {
        // Once more, with every declaration known from the start.
        const ModifiedResidues declared = sink->declared();
        const OpenedInput again = reopen();
        if (!again.source) throw Error("varnelix: cannot open '" + in.name() + "' again");
        sink = std::make_unique<TableSink>(s, in.name(), options, &declared);
        readCifAtoms(*again.source, *sink);
    }
    sink->finish();
}

void readStructure(const OpenedInput& in, Structure& s, const ReadOptions& options,
                   const std::function<OpenedInput()>& reopen) {
    // No atom takes fewer bytes than a line of its own: room for every atom
    // either table could hold, so that they never move while they grow.
    // Address space only until they are filled.
    ReadOptions sized = options;
    sized.atMost = in.sizeHint / 60;
    // Read model by model, the tables hold one model at a time: room for the
    // whole file would spread their columns apart, each on pages of its own
    // (2 MiB ones), so that a longer trajectory would keep more of them.
    if (options.modelRead) sized.reserved = std::min(sized.atMost, kModelAtomsReserved);
    switch (in.format) {
        case InputFormat::kPdb: return readPdb(*in.source, s, sized);
        case InputFormat::kMmcif: return readMmcif(*in.source, s, sized, reopen);
        case InputFormat::kBinaryCif:
            throw Error("varnelix: " + in.source->name() +
                        ": BinaryCIF is not read; give varnelix the mmCIF (.cif) file of the entry");
    }
}

void readStructureFile(const std::string& path, Structure& s, const ReadOptions& options) {
    const OpenedInput in = openInputFile(path);
    if (!in.source) throw Error("varnelix: cannot open '" + path + "'");
    readStructure(in, s, options, [&path] { return openInputFile(path); });
}

}  // namespace varnelix
