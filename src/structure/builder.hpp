#pragma once
// The rules every reader applies, in one place, so that a structure gives the
// same tables whichever format it came in: standard residues only, names in
// the PDB columns the comparisons expect, hydrogens left out, chains and
// models numbered in order of first appearance.
#include <string_view>
#include <unordered_map>

#include "structure/atoms.hpp"

namespace varnelix {

enum class ResidueKind { kNone, kProtein, kNucleic };

// `field` is the residue name as PDB columns 18-21 hold it (right-justified
// in 18-20, column 21 blank).
ResidueKind residueKind(const char* field);
// A nucleotide name written from column 18 ("DA ", "A  "), which the
// residue-name rule passes over.
bool isLeftJustifiedNucleotide(const char* field18to20);
// An atom is a hydrogen when its element is H or D; without an element,
// when the first character of its name (columns 13-16) that is neither a
// blank nor a digit is H or D.
bool isHydrogen(std::string_view element, const char* nameField);

class StructureBuilder {
public:
    explicit StructureBuilder(Structure& s);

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
             Vec3 pos) {
        if (model_ < 0) lookUpModel();
        AtomTable& t = kind == ResidueKind::kProtein ? s_.protein : s_.nucleic;
        const char* res = kind == ResidueKind::kProtein ? resField : resField + 1;
        t.append(pos, resNo, Name3::from(nameField + 1), Name3::from(res), chainAt, model_, alt);
        if (kind == ResidueKind::kProtein && chainAt != lastProteinChain_) proteinChainChanges(chainAt);
    }

    // Gives every chain its one-character name once all are known.
    void finish();

private:
    int lookUpChain(std::string_view name);
    void lookUpModel();
    void proteinChainChanges(int chainAt);

    Structure& s_;
    std::unordered_map<std::string, int> chainByName_;
    int lastChain_ = -1;
    int lastProteinChain_ = -1;
    int modelNumber_ = 1;  // of the atoms that follow; 1 until a file says otherwise
    int model_ = -1;       // its index in Structure::models, -1 before its first atom
};

}  // namespace varnelix
