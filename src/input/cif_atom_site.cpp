/*
 * Passes the atoms and the declared modified residues of an mmCIF stream to a CifAtomSink. The
 * visitor's beginTable() picks the two categories it wants and works out once which column each
 * field comes from, so that row() only has to index the values. Categories written as key-value
 * pairs are gathered instead, and finish() makes one row of them when the input has ended without
 * a loop for that category. CifAtomReader owns the visitor and the CifReader that drives it, and
 * sees to it that finish() runs once, after the last table.
 */
#include "input/cif_atom_site.hpp"

#include <array>
#include <string>
#include <vector>

#include "input/cif_reader.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

// The fields of an atom row and the columns they come from: the first
// column when the table has it, else the second.
enum AtomField {
    // The enumerators index both kAtomColumns and atomColumns_, so a new field needs its row at
    // the same place in the table below. A row too few still compiles and leaves an empty entry at
    // the end.
    kGroup, kElement, kAtomName, kResidue, kChain, kSeqId, kInsCode, kAltLoc, kX, kY, kZ, kModel,
    kOccupancy, kBFactor, kCharge, kLabelChain, kLabelSeqId, kEntity, kAtomFields
};

// The column names are compared letter for letter with the tags, hence lower case and no category.
// An empty second name means there is no alternative, and `what` keeps the usual spelling for the
// message.
struct FieldColumns {
    std::string_view first, second;
    const char* what;  // for the message when a required field has neither
    bool required;
};

// Where both exist, the auth_ column is preferred to the label_ one. label_asym_id and
// label_seq_id also have rows of their own, so one column can feed two fields.
constexpr std::array<FieldColumns, kAtomFields> kAtomColumns = {{
    {"group_pdb", "", "group_PDB", false},
    {"type_symbol", "", "type_symbol", false},
    {"auth_atom_id", "label_atom_id", "atom name (auth_atom_id or label_atom_id)", true},
    {"auth_comp_id", "label_comp_id", "residue name (auth_comp_id or label_comp_id)", true},
    {"auth_asym_id", "label_asym_id", "chain (auth_asym_id or label_asym_id)", true},
    {"auth_seq_id", "label_seq_id", "residue number (auth_seq_id or label_seq_id)", true},
    {"pdbx_pdb_ins_code", "", "pdbx_PDB_ins_code", false},
    {"label_alt_id", "", "label_alt_id", false},
    {"cartn_x", "", "Cartn_x", true},
    {"cartn_y", "", "Cartn_y", true},
    {"cartn_z", "", "Cartn_z", true},
    {"pdbx_pdb_model_num", "", "pdbx_PDB_model_num", false},
    {"occupancy", "", "occupancy", false},
    {"b_iso_or_equiv", "", "B_iso_or_equiv", false},
    {"pdbx_formal_charge", "", "pdbx_formal_charge", false},
    {"label_asym_id", "", "label_asym_id", false},
    {"label_seq_id", "", "label_seq_id", false},
    {"label_entity_id", "", "label_entity_id", false},
}};

enum ModifiedField { kModResidue, kModChain, kModSeqId, kModInsCode, kModParent, kModifiedFields };

// Nothing is required here: a table without one of these columns is still read, with that field
// empty.
constexpr std::array<FieldColumns, kModifiedFields> kModifiedColumns = {{
    {"auth_comp_id", "", "auth_comp_id", false},
    {"auth_asym_id", "", "auth_asym_id", false},
    {"auth_seq_id", "", "auth_seq_id", false},
    {"pdb_ins_code", "", "PDB_ins_code", false},
    {"parent_comp_id", "", "parent_comp_id", false},
}};

constexpr std::string_view kAtomSite = "_atom_site";
constexpr std::string_view kModifiedResidue = "_pdbx_struct_mod_residue";

int indexOf(const std::vector<std::string>& tags, std::string_view name) {
    // Stops the empty second name of a FieldColumns from matching anything. Where a tag occurs
    // twice, the first one counts.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i] == name) return static_cast<int>(i);
    return -1;
}

// The value of a field: empty when its column is absent or the value null.
inline std::string_view field(const CifValue* values, int column) {
    // resolve() leaves -1 for a column the table lacks, so the sink cannot tell a missing column
    // from a null value.
    if (column < 0) return {};
    const CifValue& v = values[column];
    return v.isNull() ? std::string_view() : v.text;
}

// Key-value pairs of one category, gathered from every run of them in the
// block, owned: they make one row at the end if the category has no loop.
struct GatheredPairs {
    // The three vectors run in parallel: entry i of each belongs to the same pair.
    std::vector<std::string> tags;
    std::vector<std::string> texts;
    std::vector<CifValue> values;
    long line = 0;

    void add(const std::vector<std::string>& runTags, const CifValue* runValues, long runLine) {
        // The row reports the line of the first run, even when later runs add to it.
        if (tags.empty()) line = runLine;
        for (std::size_t i = 0; i < runTags.size(); ++i) {
            tags.push_back(runTags[i]);
            texts.emplace_back(runValues[i].text);
            // This copy still refers to the run's own text until row() points it at the one kept
            // in texts.
            values.push_back(runValues[i]);
        }
    }
    // Views on the owned texts, taken once nothing is added any more.
    const CifValue* row() {
        // Done this late because a growing vector moves its strings, and a view on a short string,
        // stored inside the object, would be left dangling.
        for (std::size_t i = 0; i < values.size(); ++i) values[i].text = texts[i];
        return values.data();
    }
};

class AtomSiteVisitor : public CifVisitor {
public:
    AtomSiteVisitor(const std::string& source, CifAtomSink& sink) : source_(source), sink_(sink) {}

    // Returning false declines the table. A true answer always comes with current_ set, which
    // tells row() what to do with the values.
    bool beginTable(std::string_view category, const std::vector<std::string>& tags,
                    CifTableKind kind) override {
        // Reset first, so a declined table cannot leave the previous one's state behind.
        current_ = Table::kNone;
        if (category == kAtomSite) {
            // The first loop holds, and whatever comes later under this category is declined,
            // pairs included. Pairs met before the loop stay gathered, but finish() then passes
            // them over.
            if (atomLoopSeen_) return false;
            if (kind == CifTableKind::kPairs) {
                current_ = Table::kAtomPairs;
                // Borrowed from the caller and read again for each row of this run, so the tags
                // must stay in place until the next beginTable().
                pairTags_ = &tags;
                return true;
            }
            atomLoopSeen_ = true;
            if (kind == CifTableKind::kMixedLoop)
                throw Error(source_ + ": the _atom_site loop has tags of other categories", ErrorKind::kInput);
            resolve(kAtomColumns, tags, atomColumns_, "_atom_site");
            current_ = Table::kAtoms;
            return true;
        }
        if (category == kModifiedResidue) {
            if (modifiedLoopSeen_) return false;
            if (kind == CifTableKind::kPairs) {
                current_ = Table::kModifiedPairs;
                pairTags_ = &tags;
                return true;
            }
            modifiedLoopSeen_ = true;
            resolve(kModifiedColumns, tags, modifiedColumns_, "_pdbx_struct_mod_residue");
            current_ = Table::kModified;
            return true;
        }
        return false;
    }

    bool row(const CifValue* values, long line) override {
        switch (current_) {
            // The sink's answer goes back to the reader, which lets the sink interrupt the reading
            // at an atom. Rows of the other kinds always answer true.
            case Table::kAtoms: return atom(values, line);
            case Table::kModified: modified(values, line); break;
            case Table::kAtomPairs: atomPairs_.add(*pairTags_, values, line); break;
            case Table::kModifiedPairs: modifiedPairs_.add(*pairTags_, values, line); break;
            case Table::kNone: break;
        }
        return true;
    }

    // Categories given only as pairs make their one row now.
    void finish() {
        // This can be decided only at the end of the input, since pairs may come in several runs
        // and a loop after them takes precedence.
        if (!atomLoopSeen_) {
            if (atomPairs_.tags.empty())
                throw Error(source_ + ": no _atom_site table in the first data block", ErrorKind::kInput);
            resolve(kAtomColumns, atomPairs_.tags, atomColumns_, "_atom_site");
            (void)atom(atomPairs_.row(), atomPairs_.line);  // the only atom: the start of no next model
        }
        // In pair form the declaration reaches the sink after the last atom, wherever it stands in
        // the file.
        if (!modifiedLoopSeen_ && !modifiedPairs_.tags.empty()) {
            resolve(kModifiedColumns, modifiedPairs_.tags, modifiedColumns_, "_pdbx_struct_mod_residue");
            modified(modifiedPairs_.row(), modifiedPairs_.line);
        }
    }

private:
    enum class Table { kNone, kAtoms, kModified, kAtomPairs, kModifiedPairs };

    template <std::size_t N>
    void resolve(const std::array<FieldColumns, N>& fields, const std::vector<std::string>& tags,
                 std::array<int, N>& columns, const char* table) {
        // For a table with label_atom_id at index 3 and no auth_atom_id, the first lookup gives
        // -1, the second 3, and columns[kAtomName] becomes 3. An optional field found under
        // neither name keeps -1. Each entry is written, so nothing remains from an earlier call.
        for (std::size_t f = 0; f < N; ++f) {
            int column = indexOf(tags, fields[f].first);
            if (column < 0) column = indexOf(tags, fields[f].second);
            if (column < 0 && fields[f].required)
                throw Error(source_ + ": the " + table + " table has no " + fields[f].what + " column", ErrorKind::kInput);
            columns[f] = column;
        }
    }

    bool atom(const CifValue* values, long line) {
        // A required field is sure to have a column, not a value: a null Cartn_x arrives as empty
        // text. Numbers are handed on unparsed, so checking them is up to the sink.
        CifAtom a;
        a.group = field(values, atomColumns_[kGroup]);
        a.element = field(values, atomColumns_[kElement]);
        a.atomName = field(values, atomColumns_[kAtomName]);
        a.residue = field(values, atomColumns_[kResidue]);
        a.chain = field(values, atomColumns_[kChain]);
        a.seqId = field(values, atomColumns_[kSeqId]);
        a.insCode = field(values, atomColumns_[kInsCode]);
        a.altLoc = field(values, atomColumns_[kAltLoc]);
        a.x = field(values, atomColumns_[kX]);
        a.y = field(values, atomColumns_[kY]);
        a.z = field(values, atomColumns_[kZ]);
        a.model = field(values, atomColumns_[kModel]);
        a.occupancy = field(values, atomColumns_[kOccupancy]);
        a.bFactor = field(values, atomColumns_[kBFactor]);
        a.charge = field(values, atomColumns_[kCharge]);
        a.labelChain = field(values, atomColumns_[kLabelChain]);
        a.labelSeqId = field(values, atomColumns_[kLabelSeqId]);
        a.entity = field(values, atomColumns_[kEntity]);
        a.line = line;
        return sink_.onAtom(a);
    }

    void modified(const CifValue* values, long line) {
        CifModifiedResidue m;
        m.residue = field(values, modifiedColumns_[kModResidue]);
        m.chain = field(values, modifiedColumns_[kModChain]);
        m.seqId = field(values, modifiedColumns_[kModSeqId]);
        m.insCode = field(values, modifiedColumns_[kModInsCode]);
        m.parent = field(values, modifiedColumns_[kModParent]);
        m.line = line;
        sink_.onModifiedResidue(m);
    }

    // Refers to the name held by the ByteSource, which therefore has to outlive the visitor.
    const std::string& source_;
    CifAtomSink& sink_;
    Table current_ = Table::kNone;
    const std::vector<std::string>* pairTags_ = nullptr;
    bool atomLoopSeen_ = false;
    bool modifiedLoopSeen_ = false;
    // The initial zeros would mean column 0 for every field, so resolve() must have filled the
    // array before atom() uses it, and likewise modifiedColumns_ before modified().
    std::array<int, kAtomFields> atomColumns_{};
    std::array<int, kModifiedFields> modifiedColumns_{};
    GatheredPairs atomPairs_, modifiedPairs_;
};

}  // namespace

// Gives the nested type a definition by deriving from a class in the unnamed namespace, which a
// header could not name.
struct CifAtomReader::Visitor : AtomSiteVisitor {
    using AtomSiteVisitor::AtomSiteVisitor;
};

// reader_ is built on *visitor_, so visitor_ has to be declared before it in the class, as members
// are initialised in that order.
CifAtomReader::CifAtomReader(ByteSource& in, CifAtomSink& sink)
    : visitor_(std::make_unique<Visitor>(in.name(), sink)), reader_(in, *visitor_) {}
// Defined here, where Visitor is complete, because the unique_ptr needs the full type to delete
// it.
CifAtomReader::~CifAtomReader() = default;

bool CifAtomReader::read() {
    if (reader_.read()) return true;
    if (!finished_) {
        // Set before the call, so that finish() is not run again even if it throws. A second run
        // would give the sink the atom made from pairs twice.
        finished_ = true;
        visitor_->finish();
    }
    return false;
}

void readCifAtoms(ByteSource& in, CifAtomSink& sink) {
    CifAtomReader reader(in, sink);
    // Each true only means that read() came back before the end, so it is called again until the
    // input is used up and finish() has run.
    while (reader.read()) {
    }
}

}  // namespace varnelix
