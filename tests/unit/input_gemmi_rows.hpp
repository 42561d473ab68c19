#pragma once
// The _atom_site table of an mmCIF text as the gemmi library reads it and as
// varnelix reads it, in one form, so that the two can be compared value by
// value. Shared by the equality test and the differential fuzz target.
//
// It compiles as C++17 too: clang 14 with libstdc++ 12 rejects gemmi 0.5.7's
// headers in C++20 mode.
//
// Either side's result is empty when it refuses the text: a syntax error, no
// _atom_site table in the first block, a loop that mixes in other categories,
// or a required column missing.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gemmi/cif.hpp>

#include "input/byte_source.hpp"
#include "input/cif_atom_site.hpp"
#include "input/cif_reader.hpp"
#include "text/error.hpp"

namespace varnelix::test {

struct Cell {
    std::string text;  // for a null, the '?' or '.'
    bool quoted = false;
    bool unknown = false;
    bool inapplicable = false;
};

inline bool operator==(const Cell& a, const Cell& b) {
    return a.text == b.text && a.quoted == b.quoted && a.unknown == b.unknown && a.inapplicable == b.inapplicable;
}
inline bool operator!=(const Cell& a, const Cell& b) { return !(a == b); }

// The fields of CifAtom in declaration order, owned.
using AtomFields = std::array<std::string, 12>;

struct AtomSiteRead {
    std::vector<std::string> tags;  // lower case, after "_atom_site."
    std::vector<std::vector<Cell>> rows;
    std::vector<AtomFields> atoms;
};

inline bool operator==(const AtomSiteRead& a, const AtomSiteRead& b) {
    return a.tags == b.tags && a.rows == b.rows && a.atoms == b.atoms;
}
inline bool operator!=(const AtomSiteRead& a, const AtomSiteRead& b) { return !(a == b); }

inline std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// ---- gemmi's reading, mapped to atoms by code of its own

namespace gemmi_side {

inline Cell cellOf(const std::string& raw) {
    Cell c;
    c.unknown = raw == "?";
    c.inapplicable = raw == ".";
    const bool textField = raw.size() > 2 && raw[0] == ';' && raw[raw.size() - 2] == '\n';
    c.quoted = textField || raw[0] == '\'' || raw[0] == '"';
    c.text = (c.unknown || c.inapplicable) ? raw : gemmi::cif::as_string(raw);
    return c;
}

inline int column(const std::vector<std::string>& tags, const char* name) {
    auto it = std::find(tags.begin(), tags.end(), name);
    return it == tags.end() ? -1 : static_cast<int>(it - tags.begin());
}

inline std::optional<AtomSiteRead> read(const char* data, std::size_t size) {
    AtomSiteRead out;
    try {
        gemmi::cif::Document doc = gemmi::cif::read_memory(data, size, "input");
        if (doc.blocks.empty()) return std::nullopt;
        gemmi::cif::Table table = doc.blocks[0].find_mmcif_category("_atom_site.");
        if (!table.ok()) return std::nullopt;
        auto tags = table.tags();
        for (std::size_t i = 0; i < table.width(); ++i) out.tags.push_back(lowered(tags[i].substr(11)));
        for (std::size_t r = 0; r < table.length(); ++r) {
            auto row = table[static_cast<int>(r)];
            std::vector<Cell> cells;
            for (std::size_t i = 0; i < table.width(); ++i) cells.push_back(cellOf(row[i]));
            out.rows.push_back(std::move(cells));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Author column if present, else label; required ones must be there.
    struct Pick { const char* first; const char* second; bool required; };
    static const std::array<Pick, 12> kPicks = {{
        {"group_pdb", nullptr, false}, {"type_symbol", nullptr, false},
        {"auth_atom_id", "label_atom_id", true}, {"auth_comp_id", "label_comp_id", true},
        {"auth_asym_id", "label_asym_id", true}, {"auth_seq_id", "label_seq_id", true},
        {"pdbx_pdb_ins_code", nullptr, false}, {"label_alt_id", nullptr, false},
        {"cartn_x", nullptr, true}, {"cartn_y", nullptr, true}, {"cartn_z", nullptr, true},
        {"pdbx_pdb_model_num", nullptr, false},
    }};
    std::array<int, 12> columns;
    for (std::size_t f = 0; f < kPicks.size(); ++f) {
        columns[f] = column(out.tags, kPicks[f].first);
        if (columns[f] < 0 && kPicks[f].second) columns[f] = column(out.tags, kPicks[f].second);
        if (columns[f] < 0 && kPicks[f].required) return std::nullopt;
    }
    for (const auto& cells : out.rows) {
        AtomFields a;
        for (std::size_t f = 0; f < columns.size(); ++f) {
            if (columns[f] < 0) continue;
            const Cell& c = cells[static_cast<std::size_t>(columns[f])];
            if (!c.unknown && !c.inapplicable) a[f] = c.text;
        }
        out.atoms.push_back(std::move(a));
    }
    return out;
}

}  // namespace gemmi_side

// ---- varnelix's reading

namespace varnelix_side {

// The first _atom_site loop of the first block, else all its _atom_site
// pairs as one row: the table gemmi's category look-up gives.
class TableRecorder : public CifVisitor {
public:
    bool beginTable(std::string_view category, const std::vector<std::string>& tags,
                    CifTableKind kind) override {
        if (category != "_atom_site" || loop_) return false;
        if (kind == CifTableKind::kPairs) {
            pairs_.tags.insert(pairs_.tags.end(), tags.begin(), tags.end());
            target_ = &pairs_;
        } else {
            loop_ = AtomSiteRead{};
            loop_->tags = tags;
            target_ = &*loop_;
        }
        return true;
    }
    bool row(const CifValue* values, long) override {
        std::vector<Cell>* cells;
        if (target_ == &pairs_) {
            if (pairs_.rows.empty()) pairs_.rows.emplace_back();
            cells = &pairs_.rows[0];
        } else {
            cells = &target_->rows.emplace_back();
        }
        const std::size_t width = target_ == &pairs_ ? pairs_.tags.size() - cells->size() : target_->tags.size();
        for (std::size_t i = 0; i < width; ++i)
            cells->push_back({std::string(values[i].text), values[i].quoted, values[i].unknown, values[i].inapplicable});
        return true;
    }
    std::optional<AtomSiteRead> table() {
        if (loop_) return loop_;
        if (!pairs_.tags.empty()) return pairs_;
        return std::nullopt;
    }

private:
    std::optional<AtomSiteRead> loop_;
    AtomSiteRead pairs_;
    AtomSiteRead* target_ = nullptr;
};

class AtomRecorder : public CifAtomSink {
public:
    explicit AtomRecorder(std::vector<AtomFields>& atoms) : atoms_(atoms) {}
    bool onAtom(const CifAtom& a) override {
        atoms_.push_back({std::string(a.group), std::string(a.element), std::string(a.atomName),
                          std::string(a.residue), std::string(a.chain), std::string(a.seqId),
                          std::string(a.insCode), std::string(a.altLoc), std::string(a.x),
                          std::string(a.y), std::string(a.z), std::string(a.model)});
        return true;
    }

private:
    std::vector<AtomFields>& atoms_;
};

// Reads the input twice, from two sources made by `open`: the table through
// the visitor, the atoms through the _atom_site mapping.
template <typename OpenSource>
std::optional<AtomSiteRead> readWith(OpenSource open) {
    try {
        TableRecorder recorder;
        std::unique_ptr<ByteSource> first = open();
        readCif(*first, recorder);
        std::optional<AtomSiteRead> out = recorder.table();
        std::unique_ptr<ByteSource> second = open();
        std::vector<AtomFields> atoms;
        AtomRecorder sink(atoms);
        readCifAtoms(*second, sink);
        // The mapping read atoms where the visitor saw no table: a result
        // that cannot equal gemmi's.
        if (!out) return AtomSiteRead{{"(atoms without an _atom_site table)"}, {}, std::move(atoms)};
        out->atoms = std::move(atoms);
        return out;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The bytes as a file would be read: gzip decompressed.
inline std::optional<AtomSiteRead> read(const char* data, std::size_t size) {
    return readWith([&] { return openInputMemory(data, size, "input").source; });
}

}  // namespace varnelix_side

}  // namespace varnelix::test
