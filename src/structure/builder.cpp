#include "structure/builder.hpp"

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
bool isNucleotide(std::string_view name) { return name.size() == 3 && among(kNucleotides, name.data()); }

ResidueKind residueKind(const char* field) {
    if (among(kAminoAcids, field)) return ResidueKind::kProtein;
    if (among(kNucleotides, field + 1)) return ResidueKind::kNucleic;
    return ResidueKind::kNone;
}

bool isLeftJustifiedNucleotide(const char* field) {
    if (field[0] == ' ' || field[2] != ' ') return false;
    // Columns 19-21 of the name right-justified: "DA " for "DA", " A " for "A".
    const char right[3] = {field[1] == ' ' ? ' ' : field[0], field[1] == ' ' ? field[0] : field[1], ' '};
    return among(kNucleotides, right);
}

bool isHydrogen(std::string_view element, const char* nameField) {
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

StructureBuilder::StructureBuilder(Structure& s) : s_(s) { s_.clear(); }

int StructureBuilder::lookUpChain(std::string_view name) {
    auto [it, added] = chainByName_.try_emplace(std::string(name), static_cast<int>(s_.chains.size()));
    if (added) s_.chains.push_back({std::string(name), ' '});
    lastChain_ = it->second;
    return lastChain_;
}

void StructureBuilder::lookUpModel() {
    const int number = modelNumber_;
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
    if (!blankFirst) ++s_.chainCount;
    lastProteinChain_ = chainAt;
}

void StructureBuilder::finish() {
    // A chain of one character keeps it; every other chain takes, in order
    // of first appearance, the first name no chain has. Past the names there
    // are, they are handed out again.
    bool taken[256] = {};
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
}

void AtomTable::append(Vec3 p, int resNo, Name3 atomName, Name3 residue, int chainAt, int modelAt, char alt) {
    pos.push_back(p);
    res.push_back(resNo);
    atom.push_back(atomName);
    resName.push_back(residue);
    chainIndex.push_back(chainAt);
    chain.push_back(' ');
    model.push_back(modelAt);
    altLoc.push_back(alt);
    ++count;
}

void Structure::clear() {
    protein.clear();
    nucleic.clear();
    chains.clear();
    models.clear();
    chainCount = 0;
    summary = ReadSummary{};
}

}  // namespace varnelix
