// The atoms of an mmCIF file into the tables, by the same rules as PDB input:
// names are put in the PDB columns they would stand in, so that every
// comparison of the analysis and every fixed-column output is the same.
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "input/cif_atom_site.hpp"
#include "input/read_structure.hpp"
#include "structure/builder.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

class TableSink final : public CifAtomSink {
public:
    TableSink(Structure& s, const std::string& source) : build_(s), summary_(s.summary), source_(source) {}

    void onAtom(const CifAtom& a) override {
        ++summary_.lines;
        ++summary_.atomRecords;
        if (!a.group.empty() && a.group != "ATOM") return;
        if (!a.insCode.empty()) return;
        if (a.residue.size() > 3 || a.residue.empty()) return;
        // Right-justified in columns 18-20, column 21 blank.
        char resField[4] = {' ', ' ', ' ', ' '};
        a.residue.copy(resField + 3 - a.residue.size(), a.residue.size());
        const ResidueKind kind = residueKind(resField);
        if (kind == ResidueKind::kNone) return;
        // Columns 13-16: a name of four characters fills them; a shorter one
        // starts in column 14, unless its element has two letters.
        char nameField[4] = {' ', ' ', ' ', ' '};
        const std::size_t n = a.atomName.size() < 4 ? a.atomName.size() : 4;
        const std::size_t at = n < 4 && a.element.size() != 2 ? 1 : 0;
        a.atomName.copy(nameField + at, n < 4 - at ? n : 4 - at);
        if (isHydrogen(a.element, nameField)) {
            ++summary_.hydrogens;
            return;
        }
        int resNo = 0;
        if (!readInteger(a.seqId, resNo)) bad(a, "residue number", a.seqId);
        Vec3 pos;
        if (!readReal(a.x, pos.x)) bad(a, "Cartn_x", a.x);
        if (!readReal(a.y, pos.y)) bad(a, "Cartn_y", a.y);
        if (!readReal(a.z, pos.z)) bad(a, "Cartn_z", a.z);
        int model = 1;
        if (!a.model.empty() && !readInteger(a.model, model)) bad(a, "pdbx_PDB_model_num", a.model);
        build_.setModel(model);
        build_.add(kind, resField, nameField, build_.chain(a.chain), resNo, a.altLoc.empty() ? ' ' : a.altLoc[0], pos);
    }

    void finish() { build_.finish(); }

private:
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
};

}  // namespace

void readMmcif(ByteSource& in, Structure& s) {
    TableSink sink(s, in.name());
    readCifAtoms(in, sink);
    sink.finish();
}

void readStructure(const OpenedInput& in, Structure& s) {
    switch (in.format) {
        case InputFormat::kPdb: return readPdb(*in.source, s);
        case InputFormat::kMmcif: return readMmcif(*in.source, s);
        case InputFormat::kBinaryCif:
            throw Error("varnelix: " + in.source->name() +
                        ": BinaryCIF is not read; give varnelix the mmCIF (.cif) file of the entry");
    }
}

void readStructureFile(const std::string& path, Structure& s) {
    const OpenedInput in = openInputFile(path);
    if (!in.source) throw Error("varnelix: cannot open '" + path + "'");
    readStructure(in, s);
}

}  // namespace varnelix
