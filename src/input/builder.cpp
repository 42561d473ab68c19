/*
 * Sorts residue names into classes and feeds the atoms read under them into the tables of a
 * Structure, along with the counts and lists of its summary. A name that is not standard is first
 * translated: addSimulationNamed and addModified pass a standard residue field on to add, together
 * with an index into s_.modifiedNames that preserves the file's own name. Chains and models are
 * held by index, so tables, hydrogens and records refer to them without copying names. finish
 * comes after the reading, because telling RNA from DNA needs whole residues and handing out
 * one-character chain names needs the chains already listed.
 */
#include "input/builder.hpp"

#include <algorithm>
#include <cstring>
#include <array>
#include <string>

#include "text/error.hpp"

namespace varnelix {

namespace {

// A residue name of columns 18-21 without its blanks.
std::string residueNameOf(const char* field) {
    // The length is given explicitly, so the field needs no terminating null; four blanks come
    // back as an empty string.
    std::string_view v(field, 4);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
}

// The one-character names a chain may be given, in the order they are handed out.
constexpr std::string_view kShortNames = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// Accepts one or two characters followed by blanks. The shifted copy is tested from its second
// character, the three columns a nucleotide is held in, and `rightJustified` is written only on
// success; it may be null when just the answer is wanted.
bool isLeftJustifiedNucleotide(const char* field, char (*rightJustified)[4]) {
    if (field[0] == ' ' || field[2] != ' ' || field[3] != ' ') return false;
    // Columns 18-21 of the name right-justified: " DA " for "DA", "  A " for "A".
    const char right[4] = {' ', field[1] == ' ' ? ' ' : field[0], field[1] == ' ' ? field[0] : field[1], ' '};
    if (!isNucleotide(std::string_view(right + 1, 3))) return false;
    if (rightJustified) std::memcpy(*rightJustified, right, 4);
    return true;
}

ResidueClass classifyResidue(const char* field, std::string_view name, bool water, bool simulationNamesRead,
                             char (&rightJustified)[4]) {
    ResidueClass c;
    if (field) {
        if (const ResidueRow* r = standardResidueOfField(field)) {
            c.rule = ResidueRule::kStandard;
            c.kind = r->kind;
            c.field = field;
            return c;
        }
        if (isLeftJustifiedNucleotide(field, &rightJustified)) {
            c.rule = ResidueRule::kLeftJustified;
            c.kind = ResidueKind::kNucleic;
            c.field = rightJustified;
            return c;
        }
        if (water && isWaterField(field)) {
            c.rule = ResidueRule::kWater;
            c.kind = ResidueKind::kWater;
            c.field = field;
            return c;
        }
    }
    if (const VariantRow* sim = simulationNamesRead ? simulationName(name) : nullptr) {
        c.rule = ResidueRule::kSimulation;
        c.kind = residueKindOfField(sim->standard);
        c.field = sim->standard;
        c.simulation = sim;
    }
    return c;
}

// Right-justifies the name in the first three columns and leaves the fourth blank: "A" becomes "
// A ", "DA" becomes " DA " and "ALA" becomes "ALA ". A longer name returns false with the field
// untouched.
bool residueField(std::string_view name, char (&field)[4]) {
    if (name.size() > 3) return false;
    field[0] = field[1] = field[2] = field[3] = ' ';
    name.copy(field + 3 - name.size(), name.size());
    return true;
}

// The first declaration of a position (chain, number, insertion code) stands, and later ones never
// overwrite it. One that repeats the parent is ignored; one with another parent is remembered as
// the conflict, of which only the first is kept, worded like "MSE 12A of chain B". A parent of
// more than three characters leaves the entry's kind at its default.
void ModifiedResidues::declare(std::string_view chain, int number, char insertion, std::string_view name,
                               std::string_view parent) {
    Entry e;
    e.name = std::string(name);
    if (residueField(parent, e.parentField)) e.kind = residueKindOfField(e.parentField);
    const auto key = std::make_tuple(std::string(chain), number, insertion);
    const auto [it, added] = entries_.try_emplace(key, e);
    if (added) {
        if (std::find(names_.begin(), names_.end(), e.name) == names_.end()) names_.push_back(e.name);
        return;
    }
    const bool sameParent = std::string_view(it->second.parentField, 4) == std::string_view(e.parentField, 4);
    if (!sameParent && conflict_.empty()) {
        conflict_ = it->second.name + " " + std::to_string(number) + (insertion == ' ' ? "" : std::string(1, insertion)) +
                    " of chain " + std::string(chain);
    }
}

// The name must match as well as the position, so a different residue at a declared position is
// not taken for the modified one. The entry is returned mutable because addModified marks it as
// read and stores its name index there.
ModifiedResidues::Entry* ModifiedResidues::find(std::string_view chain, int number, char insertion,
                                                std::string_view name) {
    const auto it = entries_.find(std::make_tuple(std::string(chain), number, insertion));
    if (it == entries_.end() || it->second.name != name) return nullptr;
    return &it->second;
}

// Asks about the name alone, whatever the position: true means only that find may succeed.
bool ModifiedResidues::mayName(std::string_view name) const {
    for (const std::string& n : names_)
        if (n == name) return true;
    return false;
}

StructureBuilder::StructureBuilder(Structure& s, bool readModified, std::size_t atMost, std::size_t reserved)
    : s_(s), readModified_(readModified), atMost_(atMost) {
    s_.prepare(atMost, reserved);
}

int StructureBuilder::lookUpChain(std::string_view name) {
    // The size before the push is the index the new chain will get, so map and vector stay in
    // step.
    auto [it, added] = chainByName_.try_emplace(std::string(name), static_cast<int>(s_.chains.size()));
    if (added) {
        Chain c;
        c.name = std::string(name);
        s_.chains.push_back(std::move(c));
    }
    lastChain_ = it->second;
    return lastChain_;
}

// A model number met before gets its old index back instead of a second entry. The chain count
// restarts in either case.
void StructureBuilder::lookUpModel() {
    const int number = modelNumber_;
    // Chains are counted within a model: an ensemble has the chains of one.
    lastProteinChain_ = -1;
    modelChainCount_ = 0;
    for (std::size_t k = 0; k < s_.models.size(); ++k) {
        if (s_.models[k] == number) {
            model_ = static_cast<int>(k);
            return;
        }
    }
    model_ = static_cast<int>(s_.models.size());
    s_.models.push_back(number);
}

// With chains " ", "A" and "B" in that order the count is 2; a blank name met after another
// protein chain does count. lookUpModel sets lastProteinChain_ to -1, which is what makes a chain
// the first of its model.
void StructureBuilder::proteinChainChanges(int chainAt) {
    // The count starts from a blank chain name: a first chain without a name
    // is no change.
    const bool blankFirst = lastProteinChain_ < 0 && s_.chains[static_cast<std::size_t>(chainAt)].name == " ";
    if (!blankFirst) ++modelChainCount_;
    // The tables' count: that of the model they hold, or of the model with
    // the most when they hold several.
    s_.chainCount = std::max(s_.chainCount, modelChainCount_);
    lastProteinChain_ = chainAt;
}

void StructureBuilder::unreadResidue(std::string_view name, std::string_view chain, std::string_view number,
                                     char insertion) {
    // The null separators keep different splits of the same characters apart, such as "AB" with
    // "C" and "A" with "BC". The insertion code is always one character and needs none.
    std::string key;
    key.reserve(name.size() + chain.size() + number.size() + 3);
    key.append(name).push_back('\0');
    key.append(chain).push_back('\0');
    key.append(number).push_back(insertion);
    if (!unreadResidues_.insert(std::move(key)).second) return;  // another atom, or model, of one met before
    auto& names = s_.summary.unreadNames;
    for (auto& [n, count] : names) {
        if (n == name) {
            ++count;
            return;
        }
    }
    names.emplace_back(std::string(name), 1);
}

// Compares only with the last residue listed, so the atoms of a residue are merged while they
// follow one another. The nucleotide mark is gathered over them: one matching atom is enough to
// set it.
void StructureBuilder::unreadAtom(std::string_view name, std::string_view chain, int number, char insertion,
                                  std::string_view atom, bool nucleicParent) {
    std::vector<UnreadResidue>& residues = s_.summary.unreadResidues;
    if (!residues.empty() && residues.front().model != modelNumber_) return;  // of the first model only
    const bool nucleotideAtom = atom == "C1'" || atom == "C1*" || atom == "P";
    if (!residues.empty()) {
        UnreadResidue& last = residues.back();
        if (last.name == name && last.chain == chain && last.number == number && last.insertion == insertion) {
            last.nucleotideAtoms = last.nucleotideAtoms || nucleotideAtom;
            return;
        }
    }
    residues.push_back({std::string(name), std::string(chain), number, insertion, modelNumber_, nucleicParent,
                        nucleotideAtom});
}

void StructureBuilder::addSimulationNamed(const VariantRow& n, const char* nameField, int chainAt, int resNo,
                                          char alt, Vec3 pos, char insertion) {
    // The row number comes from pointer subtraction, so `n` must be an element of variantRows()
    // itself and not a copy.
    const std::size_t row = static_cast<std::size_t>(&n - variantRows().data());
    if (simulationNameAt_.empty()) simulationNameAt_.assign(variantRows().size(), 0);
    // Zero means not looked up yet, and finishAtoms likewise reads a zero index as no variant
    // name; an index cached here therefore has to be above zero.
    if (simulationNameAt_[row] == 0) {
        const std::string name(n.name);
        const auto at = std::find(s_.modifiedNames.begin(), s_.modifiedNames.end(), name);
        // For a new name `at` is the end, whose offset is the index the push below fills. It is
        // taken before the push, which may invalidate the iterator.
        simulationNameAt_[row] = static_cast<std::uint16_t>(at - s_.modifiedNames.begin());
        if (at == s_.modifiedNames.end()) s_.modifiedNames.push_back(name);
    }
    std::string key(n.name);
    key.push_back('\0');
    key += std::to_string(chainAt) + '\0' + std::to_string(resNo) + insertion;
    // Counts residues, not atoms. The key holds no model, so the same residue in a further model
    // adds nothing.
    if (simulationResidues_.insert(std::move(key)).second) {
        const std::string standard = residueNameOf(n.standard);
        // A name shared by DNA and RNA is reported with both readings: the standard "DA" gives "DA
        // or A", the second by dropping the first letter. Which one holds is settled per residue
        // in finishAtoms.
        const std::string label = std::string(n.name) + " as " +
                                  (n.byRiboseOxygen ? standard + " or " + standard.substr(1) : standard);
        auto& names = s_.summary.simulationNames;
        auto it = std::find_if(names.begin(), names.end(), [&](const auto& e) { return e.first == label; });
        if (it == names.end()) names.emplace_back(label, 1);
        else ++it->second;
    }
    add(residueKindOfField(n.standard), n.standard, nameField, chainAt, resNo, alt, pos, simulationNameAt_[row], insertion);
}

void StructureBuilder::addModified(ModifiedResidues::Entry& e, const char* nameField, int chainAt, int resNo, char alt,
                                   Vec3 pos, char insertion) {
    if (e.nameAt == 0) {
        const auto at = std::find(s_.modifiedNames.begin(), s_.modifiedNames.end(), e.name);
        e.nameAt = static_cast<std::uint16_t>(at - s_.modifiedNames.begin());
        if (at == s_.modifiedNames.end()) s_.modifiedNames.push_back(e.name);
    }
    // finish tells the modified residues that were read from those merely seen by this mark.
    e.read = true;
    add(e.kind, e.parentField, nameField, chainAt, resNo, alt, pos, e.nameAt, insertion);
}

void StructureBuilder::addHydrogen(ResidueKind kind, const char* nameField, int chainAt, int resNo, char alt, Vec3 pos,
                                   char insertion) {
    // A hydrogen can be the first atom kept of its model, before anything else has set the model
    // index.
    if (model_ < 0) lookUpModel();
    const Table t = kind == ResidueKind::kProtein ? Table::kProtein : Table::kNucleic;
    // The table's count at this moment is stored with the hydrogen, which ties it to its place
    // among the atoms added so far. Every kind but protein goes with the nucleic table.
    s_.hydrogens.append(pos, Name4::from(nameField), t, s_.table(t).count, resNo, insertion, chainAt, model_, alt);
    ++s_.summary.hydrogensKept;
}

// Call it after the atom was offered to the tables, with the counts from before: a count that has
// grown shows which table took the atom, and its last row is that atom. If neither grew, the
// record keeps its default table.
void StructureBuilder::keepRecord(const std::array<std::string_view, kRecordFields>& fields, Vec3 pos, int model,
                                  bool hetero, bool residueHydrogen, int proteinBefore, int nucleicBefore,
                                  const std::string& source, long line) {
    AtomRecords& records = s_.records;
    if (records.records.empty() && records.records.capacity() < atMost_) {
        // As many as the atoms the tables may need: no copy while they grow.
        records.records.reserve(atMost_);
        records.text.reserve(atMost_ * 40);
    }
    AtomRecord r;
    r.text = records.text.size();
    std::size_t total = 0;
    for (std::size_t f = 0; f < kRecordFields; ++f) {
        // Lengths are stored in one byte, hence the limit of 255. The throw comes before the text
        // or the records are extended, so a refused record leaves no partial entry.
        if (fields[f].size() > 0xff)
            throw Error(source + ", line " + std::to_string(line) + ": a value of " +
                            std::to_string(fields[f].size()) + " characters is too long to keep",
                        ErrorKind::kInput);
        r.length[f] = static_cast<std::uint8_t>(fields[f].size());
        total += fields[f].size();
    }
    // One growth of the text a record, its fields copied into it.
    records.text.resize(r.text + total);
    char* to = records.text.data() + r.text;
    for (const std::string_view f : fields) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (f.empty()) continue;
        std::memcpy(to, f.data(), f.size());
        to += f.size();
    }
    r.pos = pos;
    r.model = model;
    r.hetero = hetero;
    char name[4] = {' ', ' ', ' ', ' '};
    const std::string_view n = fields[static_cast<std::size_t>(RecordField::kName)];
    // Names under four characters start in the second column, as in a PDB file: "CA" becomes " CA
    // " while "HG11" fills all four. Anything past four characters is cut.
    n.copy(name + (n.size() < 4 ? 1 : 0), n.size() < 4 ? n.size() : 4);
    r.hydrogen = isHydrogen(fields[static_cast<std::size_t>(RecordField::kElement)], name);
    r.residueHydrogen = residueHydrogen;
    if (s_.protein.count > proteinBefore) {
        r.table = RecordTable::kProtein;
        r.atom = s_.protein.count - 1;
    } else if (s_.nucleic.count > nucleicBefore) {
        r.table = RecordTable::kNucleic;
        r.atom = s_.nucleic.count - 1;
    }
    records.records.push_back(r);
}

void StructureBuilder::finish() {
    ReadSummary& r = s_.summary;
    for (const auto& [key, e] : modified_.entries()) {
        if (e.read) ++r.modifiedRead;
        // Reported as unread are residues that occurred in the file and have a usable parent, yet
        // had no atom added; a declaration without a matching residue is passed over.
        if (!e.seen || e.read || e.kind == ResidueKind::kNone) continue;
        ++r.modifiedUnread;
        if (std::find(r.modifiedUnreadNames.begin(), r.modifiedUnreadNames.end(), e.name) == r.modifiedUnreadNames.end())
            r.modifiedUnreadNames.push_back(e.name);
    }
    r.modifiedConflict = modified_.conflict();
    // Must precede the count below, since it is what assigns the short names.
    finishAtoms();
    // Which one-character names stand for more than one chain.
    int uses[256] = {};
    for (const Chain& c : s_.chains) ++uses[static_cast<unsigned char>(c.shortName)];
    for (int ch = 0; ch < 256; ++ch)
        if (uses[ch] > 1) s_.summary.repeatedShortNames.push_back(static_cast<char>(ch));
}

void StructureBuilder::finishAtoms() {
    // CHARMM names a nucleotide alike in DNA and RNA: one whose residue holds
    // O2' is RNA.
    AtomTable& n = s_.nucleic;
    // Walks the table one residue at a time, taking a residue as a run of consecutive atoms; `end`
    // is one past its last.
    for (int i = 0; i < n.count;) {
        int end = i;
        while (end < n.count && n.sameResidue(end, i)) ++end;
        const VariantRow* sim = n.modified[i] ? variantRow(s_.modifiedNames[n.modified[i]]) : nullptr;
        if (sim && sim->byRiboseOxygen) {
            bool ribose = false;
            for (int k = i; k < end; ++k) ribose = ribose || n.atom[k] == Name3("O2'") || n.atom[k] == Name3("O2*");
            if (ribose)
                for (int k = i; k < end; ++k) n.resName[k].c[0] = ' ';  // "DA " becomes " A "
        }
        i = end;
    }
    // The names have to be settled before the loop below copies them into the atoms.
    nameChains();
    for (AtomTable* t : {&s_.protein, &s_.nucleic, &s_.water})
        for (int i = 0; i < t->count; ++i)
            t->chain[static_cast<std::size_t>(i)] = s_.chains[static_cast<std::size_t>(t->chainIndex[static_cast<std::size_t>(i)])].shortName;
}

void StructureBuilder::nameChains() {
    // A chain of one character keeps it; every other chain takes, in order
    // of first appearance, the first name no chain has. Past the names there
    // are, they are handed out again. A chain named once (its model already
    // written) keeps its name.
    bool taken[256] = {};
    // This pass over all chains comes first so that a longer name does not take the letter of a
    // one-character chain further on. With chains "A", "AA", "B" and "BB", AA becomes C and BB
    // becomes D.
    for (const Chain& c : s_.chains) {
        if (c.name.size() == 1) taken[static_cast<unsigned char>(c.name[0])] = true;
        if (c.named) taken[static_cast<unsigned char>(c.shortName)] = true;
    }
    std::size_t next = 0;
    bool reuse = false;
    for (std::size_t k = 0; k < s_.chains.size(); ++k) {
        Chain& c = s_.chains[k];
        if (c.named) continue;
        c.named = true;
        if (c.name.size() == 1) {
            c.shortName = c.name[0];
            continue;
        }
        if (c.name.empty()) {
            // The blank is neither marked as taken nor listed as a renaming, so several unnamed
            // chains share it.
            c.shortName = ' ';
            continue;
        }
        while (!reuse && next < kShortNames.size() && taken[static_cast<unsigned char>(kShortNames[next])]) ++next;
        // Reached once all 62 names are used up. From then on the taken marks are ignored and the
        // names go round in order: of 63 chains with long names, the last is A again. finish lists
        // such repeated names.
        if (next == kShortNames.size()) {
            reuse = true;
            next = 0;
        }
        c.shortName = kShortNames[next++];
        taken[static_cast<unsigned char>(c.shortName)] = true;
        s_.summary.renamedChains.push_back(k);
    }
}

}  // namespace varnelix
