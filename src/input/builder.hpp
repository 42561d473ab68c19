#pragma once
// The rules every reader applies, in one place, so that a structure gives the
// same tables whichever format it came in: standard residues only, names in
// the PDB columns the comparisons expect, hydrogens left out, chains and
// models numbered in order of first appearance.
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "chemistry/residues.hpp"
#include "structure/atoms.hpp"

namespace varnelix {

// Which rule reads a residue, decided from its name alone.
enum class ResidueRule : unsigned char {
    kStandard,       // a row of the dictionary, read as it is
    kLeftJustified,  // a nucleotide name written from column 18 (PDB)
    kWater,          // with --water
    kSimulation,     // a simulation package's name, read as its standard residue
    kOther,          // modified when the file declares it so, else unread
};
struct ResidueClass {
    ResidueRule rule = ResidueRule::kOther;
    ResidueKind kind = ResidueKind::kNone;  // of the residue it is read as
    const char* field = nullptr;           // that residue's name, columns 18-21
    const VariantRow* simulation = nullptr;
};
// The one classification both readers apply. `field` is the residue name
// as columns 18-21 hold it (null when the name does not fit them), `name`
// that name without blanks; `water` and `simulationNamesRead` are the run's
// option and rule. `rightJustified` receives a
// left-justified nucleotide's name as the rule expects it, and `field`
// points into it then.
ResidueClass classifyResidue(const char* field, std::string_view name, bool water, bool simulationNamesRead,
                             char (&rightJustified)[4]);

// A nucleotide name written from column 18 ("DA ", "A  ", column 21 blank),
// which the residue-name rule passes over. `field18to21` is columns 18-21;
// `rightJustified`, when given, receives the name as the rule expects it.
bool isLeftJustifiedNucleotide(const char* field18to21, char (*rightJustified)[4] = nullptr);
// An atom is a hydrogen when its element is H or D; without an element,
// when the first character of its name (columns 13-16) that is neither a
// blank nor a digit is H or D.
inline bool isHydrogen(std::string_view element, const char* nameField) {
    std::size_t b = 0, e = element.size();
    while (b < e && element[b] == ' ') ++b;
    while (e > b && element[e - 1] == ' ') --e;
    if (e > b) return e - b == 1 && (element[b] == 'H' || element[b] == 'D');
    for (int k = 0; k < 4; ++k) {
        const char c = nameField[k];
        if (c == ' ' || (c >= '0' && c <= '9')) continue;
        return c == 'H' || c == 'D';
    }
    return false;
}

// A residue name as columns 18-21 hold it: right-justified in 18-20, column
// 21 blank; false for a name longer than three characters.
bool residueField(std::string_view name, char (&field)[4]);

// The residues a file declares modified, each with the standard residue it
// stands for (PDB MODRES records, the mmCIF _pdbx_struct_mod_residue table).
class ModifiedResidues {
public:
    struct Entry {
        std::string name;    // as the file has it
        char parentField[4]; // the parent's name in columns 18-21
        ResidueKind kind = ResidueKind::kNone;  // of the parent; kNone when it is not standard
        std::uint16_t nameAt = 0;  // into Structure::modifiedNames, once read
        bool seen = false;   // atoms of it were met
        bool read = false;   // read as its parent
    };

    // The first declaration of a residue holds; a second with another parent
    // is remembered as a conflict.
    void declare(std::string_view chain, int number, char insertion, std::string_view name, std::string_view parent);
    // The declaration of this residue when it is one of this name.
    Entry* find(std::string_view chain, int number, char insertion, std::string_view name);
    bool empty() const { return entries_.empty(); }
    // Whether any declaration names a residue of this name: a cheap first test.
    bool mayName(std::string_view name) const;
    const std::string& conflict() const { return conflict_; }
    const std::map<std::tuple<std::string, int, char>, Entry>& entries() const { return entries_; }
    std::map<std::tuple<std::string, int, char>, Entry>& entriesToResolve() { return entries_; }

private:
    std::map<std::tuple<std::string, int, char>, Entry> entries_;
    std::vector<std::string> names_;
    std::string conflict_;
};

class StructureBuilder {
public:
    // With `readModified`, declared modified residues are read as their
    // parents. The tables get room for `atMost` atoms each up front, of
    // which `reserved` (at most) are theirs before they first grow.
    StructureBuilder(Structure& s, bool readModified, std::size_t atMost = 0,
                     std::size_t reserved = static_cast<std::size_t>(-1));

    ModifiedResidues& modified() { return modified_; }
    bool readsModified() const { return readModified_; }

    // Whether the tables hold atoms and the next atom begins another model
    // (a model record came since): a reader of one model at a time stops
    // there. startsModel: the same for an atom that gives its model number.
    bool modelComplete() const { return model_ < 0 && holdsAtoms(); }
    bool startsModel(int number) const { return holdsAtoms() && (model_ < 0 || number != modelNumber_); }
    // The tables hold one model, all read: what its atoms need before they
    // are analysed (nucleotides told apart, chains named). The caller may
    // then empty them; the next model goes on from the same chains.
    void endModel() { finishAtoms(); }

    // The index of the chain of this name.
    int chain(std::string_view name) {
        if (lastChain_ >= 0 && s_.chains[static_cast<std::size_t>(lastChain_)].name == name) return lastChain_;
        return lookUpChain(name);
    }
    // Makes `number` the model of the atoms that follow. A model joins
    // Structure::models with its first atom, so a model without atoms, and
    // model 1 of a file that numbers its models otherwise, is not listed.
    void setModel(int number) {
        if (number != modelNumber_) {
            modelNumber_ = number;
            model_ = -1;
        }
    }

    // An atom of a standard residue, its names in PDB columns: `resField`
    // columns 18-21, `nameField` columns 13-16.
    void add(ResidueKind kind, const char* resField, const char* nameField, int chainAt, int resNo, char alt,
             Vec3 pos, std::uint16_t modifiedAt = 0, char insertion = ' ') {
        if (model_ < 0) lookUpModel();
        AtomTable& t = kind == ResidueKind::kProtein ? s_.protein : kind == ResidueKind::kNucleic ? s_.nucleic : s_.water;
        const int held = kind == ResidueKind::kProtein ? 0 : kind == ResidueKind::kNucleic ? 1 : 2;
        ++(held == 0 ? s_.summary.proteinAtoms : held == 1 ? s_.summary.nucleicAtoms : s_.summary.waterAtoms);
        s_.chains[static_cast<std::size_t>(chainAt)].holds |= static_cast<unsigned char>(1 << held);
        const char* res = kind == ResidueKind::kNucleic ? resField + 1 : resField;
        t.append(pos, resNo, Name3::from(nameField + 1), Name3::from(res), chainAt, model_, alt, modifiedAt, insertion);
        if (kind == ResidueKind::kProtein && chainAt != lastProteinChain_) proteinChainChanges(chainAt);
    }

    // A hydrogen of a protein or nucleic-acid residue (`kind`, that of the
    // residue as read), kept beside the tables (--hydrogens input).
    void addHydrogen(ResidueKind kind, const char* nameField, int chainAt, int resNo, char alt, Vec3 pos,
                     char insertion);

    // An atom of a declared modified residue, read as its parent.
    void addModified(ModifiedResidues::Entry& e, const char* nameField, int chainAt, int resNo, char alt, Vec3 pos,
                     char insertion = ' ');

    // An atom of a residue named as simulation packages name it, read as
    // its standard residue; the name is kept beside it and noted.
    void addSimulationNamed(const VariantRow& n, const char* nameField, int chainAt, int resNo, char alt,
                            Vec3 pos, char insertion);

    // An atom on an ATOM record of a residue whose name no table knows: its
    // residue is counted once, whichever model or atom brings it.
    void unreadResidue(std::string_view name, std::string_view chain, std::string_view number, char insertion);
    // An atom of a residue left out (unknown, or modified and not asked
    // for), noted in ReadSummary::unreadResidues; `nucleicParent`: a
    // modified nucleotide.
    void unreadAtom(std::string_view name, std::string_view chain, int number, char insertion, std::string_view atom,
                    bool nucleicParent);

    // Gives every chain its one-character name once all are known, and
    // sums up the modified residues.
    void finish();

    // Keeps an atom record as read (ReadOptions::allRecords): the text of
    // each field in RecordField order, its position, the model number, and
    // the table counts before the record was read, from which the atom it
    // became (if any) is known. Raises Error for a field too long to keep.
    void keepRecord(const std::array<std::string_view, kRecordFields>& fields, Vec3 pos, int model, bool hetero,
                    bool residueHydrogen, int proteinBefore, int nucleicBefore, const std::string& source, long line);
    // The records from here on are those of the tables' next step.
    void startRecordStep() { s_.records.stepStart = s_.records.count(); }

private:
    int lookUpChain(std::string_view name);
    void lookUpModel();
    bool holdsAtoms() const { return s_.protein.count + s_.nucleic.count + s_.water.count > 0; }
    // What the atoms read so far need before they are analysed: nucleotides
    // of the names shared by DNA and RNA told apart, the chains named.
    void finishAtoms();
    void nameChains();
    void proteinChainChanges(int chainAt);

    Structure& s_;
    bool readModified_;
    ModifiedResidues modified_;
    std::unordered_map<std::string, int> chainByName_;
    std::unordered_set<std::string> unreadResidues_;
    std::unordered_set<std::string> simulationResidues_;
    std::vector<std::uint16_t> simulationNameAt_;  // per variant row, into Structure::modifiedNames; 0: none yet
    int lastChain_ = -1;
    int lastProteinChain_ = -1;  // of the model being read
    int modelChainCount_ = 0;    // the protein chain count of the model being read
    int modelNumber_ = 1;  // of the atoms that follow; 1 until a file says otherwise
    int model_ = -1;       // its index in Structure::models, -1 before its first atom
    std::size_t atMost_ = 0;  // atoms the input may hold, when known
};

}  // namespace varnelix
