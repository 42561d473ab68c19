/*
 * Sorts residue and atom names by their fixed PDB columns and gathers atoms into a protein and a
 * nucleic-acid table, with chains and models numbered as they first appear. Declared modified
 * residues are kept by chain, number and insertion code, and their atoms are stored under the
 * parent's name. Constructing the builder empties the structure, atoms are then added, and
 * finish() has to come last: until it runs, the rows hold a blank chain character and the summary
 * has no totals.
 */
#include "structure/builder.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace varnelix {

namespace {

constexpr std::array<Name3, 20> kAminoAcids = {
    "GLY", "ALA", "VAL", "LEU", "ILE", "MET", "PRO", "PHE", "TRP", "SER",
    "THR", "ASN", "GLN", "TYR", "LYS", "CYS", "ARG", "HIS", "ASP", "GLU"};

// As columns 19-21 hold them.
constexpr std::array<Name3, 9> kNucleotides = {
    "DA ", " A ", "DT ", " T ", "DG ", " G ", "DC ", " C ", " U "};

// Compares exactly three bytes, blanks and case included, so `p` needs three readable characters
// but no terminator. " A " and "A  " are different names here.
template <std::size_t N>
bool among(const std::array<Name3, N>& names, const char* p) {
    for (const Name3& n : names)
        if (std::memcmp(n.c, p, 3) == 0) return true;
    return false;
}

// The one-character names a chain may be given, in the order they are handed out.
constexpr std::string_view kShortNames = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

bool isAminoAcid(std::string_view name) { return name.size() == 3 && among(kAminoAcids, name.data()); }
// Takes the padded form only: "DA " is found, while "DA" fails the length test.
bool isNucleotide(std::string_view name) { return name.size() == 3 && among(kNucleotides, name.data()); }

// Reads four characters. An amino acid is compared from the first and a nucleotide from the
// second, so " DA " gives "DA " and "  A " gives " A ", both nucleic.
ResidueKind residueKind(const char* field) {
    if (among(kAminoAcids, field)) return ResidueKind::kProtein;
    if (among(kNucleotides, field + 1)) return ResidueKind::kNucleic;
    return ResidueKind::kNone;
}

bool isLeftJustifiedNucleotide(const char* field) {
    // A blank first column means the name is already right-justified, and a filled third one means
    // a three-letter name; neither is a left-justified nucleotide.
    if (field[0] == ' ' || field[2] != ' ') return false;
    // Columns 19-21 of the name right-justified: "DA " for "DA", " A " for "A".
    const char right[3] = {field[1] == ' ' ? ' ' : field[0], field[1] == ' ' ? field[0] : field[1], ' '};
    return among(kNucleotides, right);
}

bool isHydrogen(std::string_view element, const char* nameField) {
    std::size_t b = 0, e = element.size();
    while (b < e && element[b] == ' ') ++b;
    while (e > b && element[e - 1] == ' ') --e;
    // A stated element settles the matter without a look at the name: "HG" has two letters, so
    // mercury is not taken for a hydrogen.
    if (e > b) return e - b == 1 && (element[b] == 'H' || element[b] == 'D');
    // Without an element, "1HB " passes over the digit and stops at H, while " CA " stops at C. A
    // name of blanks and digits alone is no hydrogen.
    for (int k = 0; k < 4; ++k) {
        const char c = nameField[k];
        if (c == ' ' || (c >= '0' && c <= '9')) continue;
        return c == 'H' || c == 'D';
    }
    return false;
}

// Pads to the layout residueKind expects: "DA" is copied to offset 1 and gives " DA ", with the
// fourth character blank. A name over three characters is refused and `field` stays untouched.
bool residueField(std::string_view name, char (&field)[4]) {
    if (name.size() > 3) return false;
    field[0] = field[1] = field[2] = field[3] = ' ';
    name.copy(field + 3 - name.size(), name.size());
    return true;
}

void ModifiedResidues::declare(std::string_view chain, int number, char insertion, std::string_view name,
                               std::string_view parent) {
    Entry e;
    e.name = std::string(name);
    if (residueField(parent, e.parentField)) e.kind = residueKind(e.parentField);
    const auto key = std::make_tuple(std::string(chain), number, insertion);
    // The first declaration of a position stands. A later one for the same chain, number and
    // insertion code changes nothing in the entry and is only compared with it below.
    const auto [it, added] = entries_.try_emplace(key, e);
    if (added) {
        if (std::find(names_.begin(), names_.end(), e.name) == names_.end()) names_.push_back(e.name);
        return;
    }
    const bool sameParent = std::string_view(it->second.parentField, 4) == std::string_view(e.parentField, 4);
    // Repeating the same parent is harmless; only a different one is a conflict, and just the
    // first is kept, worded like "MSE 12A of chain B".
    if (!sameParent && conflict_.empty()) {
        conflict_ = it->second.name + " " + std::to_string(number) + (insertion == ' ' ? "" : std::string(1, insertion)) +
                    " of chain " + std::string(chain);
    }
}

// The name must match as well as the position, otherwise the result is null. The entry is returned
// writable because its flags and name index are filled in while atoms are read.
ModifiedResidues::Entry* ModifiedResidues::find(std::string_view chain, int number, char insertion,
                                                std::string_view name) {
    const auto it = entries_.find(std::make_tuple(std::string(chain), number, insertion));
    if (it == entries_.end() || it->second.name != name) return nullptr;
    return &it->second;
}

// Ignores the position, so true means only that some declaration uses this name; find() still has
// to confirm the residue.
bool ModifiedResidues::mayName(std::string_view name) const {
    for (const std::string& n : names_)
        if (n == name) return true;
    return false;
}

StructureBuilder::StructureBuilder(Structure& s, bool readModified) : s_(s), readModified_(readModified) {
    s_.clear();
    setModel(1);
}

int StructureBuilder::lookUpChain(std::string_view name) {
    // The current size is the index a new chain will get; for a known name try_emplace keeps the
    // old index. The push below must follow at once to keep the two in step.
    auto [it, added] = chainByName_.try_emplace(std::string(name), static_cast<int>(s_.chains.size()));
    if (added) s_.chains.push_back({std::string(name), ' '});
    lastChain_ = it->second;
    return lastChain_;
}

// A number seen before gets its old index back: models 1, 2, 1 give indices 0, 1, 0.
void StructureBuilder::lookUpModel(int number) {
    lastModelNumber_ = number;
    for (std::size_t k = 0; k < s_.models.size(); ++k) {
        if (s_.models[k] == number) {
            model_ = static_cast<int>(k);
            return;
        }
    }
    model_ = static_cast<int>(s_.models.size());
    s_.models.push_back(number);
}

void StructureBuilder::proteinChainChanges(int chainAt) {
    // The count starts from a blank chain name: a first chain without a name
    // is no change.
    const bool blankFirst = lastProteinChain_ < 0 && s_.chains[static_cast<std::size_t>(chainAt)].name == " ";
    // Counts changes of chain along the protein atoms, not distinct chains: A, B, A adds three.
    if (!blankFirst) ++s_.chainCount;
    lastProteinChain_ = chainAt;
}

void StructureBuilder::addModified(ModifiedResidues::Entry& e, const char* nameField, int chainAt, int resNo, char alt,
                                   Vec3 pos) {
    // Index 0 stands for "not looked up yet", which works because Structure::clear() puts an empty
    // name in slot 0. Residues of the same name share one slot.
    if (e.nameAt == 0) {
        const auto at = std::find(s_.modifiedNames.begin(), s_.modifiedNames.end(), e.name);
        e.nameAt = static_cast<std::uint16_t>(at - s_.modifiedNames.begin());
        if (at == s_.modifiedNames.end()) s_.modifiedNames.push_back(e.name);
    }
    e.read = true;
    add(e.kind, e.parentField, nameField, chainAt, resNo, alt, pos, e.nameAt);
}

void StructureBuilder::finish() {
    ReadSummary& r = s_.summary;
    for (const auto& [key, e] : modified_.entries()) {
        if (e.read) ++r.modifiedRead;
        // Only residues that were met, have a usable parent and were not read count as unread. The
        // count is per residue but the names are listed once: two unread MSE give 2 and one name.
        if (!e.seen || e.read || e.kind == ResidueKind::kNone) continue;
        ++r.modifiedUnread;
        if (std::find(r.modifiedUnreadNames.begin(), r.modifiedUnreadNames.end(), e.name) == r.modifiedUnreadNames.end())
            r.modifiedUnreadNames.push_back(e.name);
    }
    r.modifiedConflict = modified_.conflict();

    // A chain of one character keeps it; every other chain takes, in order
    // of first appearance, the first name no chain has. Past the names there
    // are, they are handed out again.
    bool taken[256] = {};
    // Marked for all chains before any name is handed out, so that a long name early on cannot
    // take the letter of a later chain. With "AA", "A", "BB" the short names are B, A, C.
    for (const Chain& c : s_.chains)
        if (c.name.size() == 1) taken[static_cast<unsigned char>(c.name[0])] = true;
    std::size_t next = 0;
    bool reuse = false;
    for (std::size_t k = 0; k < s_.chains.size(); ++k) {
        Chain& c = s_.chains[k];
        if (c.name.size() == 1) {
            c.shortName = c.name[0];
            continue;
        }
        if (c.name.empty()) {
            c.shortName = ' ';
            continue;
        }
        while (!reuse && next < kShortNames.size() && taken[static_cast<unsigned char>(kShortNames[next])]) ++next;
        // After the 62nd name the search starts over at A and no longer looks at `taken`, since
        // every name is in use by then.
        if (next == kShortNames.size()) {
            reuse = true;
            next = 0;
        }
        c.shortName = kShortNames[next++];
        taken[static_cast<unsigned char>(c.shortName)] = true;
        s_.summary.renamedChains.push_back(k);
    }
    // Which one-character names stand for more than one chain.
    int uses[256] = {};
    // Blank counts like any other character, so several chains without a name are reported as a
    // repeated blank.
    for (const Chain& c : s_.chains) ++uses[static_cast<unsigned char>(c.shortName)];
    for (int ch = 0; ch < 256; ++ch)
        if (uses[ch] > 1) s_.summary.repeatedShortNames.push_back(static_cast<char>(ch));
    for (AtomTable* t : {&s_.protein, &s_.nucleic})
        for (int i = 0; i < t->count; ++i)
            t->chain[static_cast<std::size_t>(i)] = s_.chains[static_cast<std::size_t>(t->chainIndex[static_cast<std::size_t>(i)])].shortName;
}

void AtomTable::clear() {
    count = 0;
    pos.clear();
    res.clear();
    atom.clear();
    resName.clear();
    chainIndex.clear();
    chain.clear();
    model.clear();
    altLoc.clear();
    modified.clear();
}

// Every column grows by one entry together with `count`, so one index addresses the same atom in
// all of them. The chain character waits for finish().
void AtomTable::append(Vec3 p, int resNo, Name3 atomName, Name3 residue, int chainAt, int modelAt, char alt,
                       std::uint16_t modifiedAt) {
    pos.push_back(p);
    res.push_back(resNo);
    atom.push_back(atomName);
    resName.push_back(residue);
    chainIndex.push_back(chainAt);
    chain.push_back(' ');
    model.push_back(modelAt);
    altLoc.push_back(alt);
    modified.push_back(modifiedAt);
    ++count;
}

void Structure::clear() {
    protein.clear();
    nucleic.clear();
    chains.clear();
    models.clear();
    modifiedNames.assign(1, std::string());
    chainCount = 0;
    summary = ReadSummary{};
}

}  // namespace varnelix
