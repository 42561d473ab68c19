#pragma once
// The atoms of an mmCIF file: the _atom_site table of its first data block
// read into neutral rows in file order, and the modified residues of
// _pdbx_struct_mod_residue, on top of the streaming CIF reader.
//
// Each field is the text of its column; a field whose column is absent, or
// whose value is a bare ? or ., is empty. Of an author/label pair the author
// column is taken when the table has it, else the label column (as the
// gemmi library reads a structure).
#include <memory>
#include <string_view>

#include "input/byte_source.hpp"
#include "input/cif_reader.hpp"

namespace varnelix {

struct CifAtom {
    std::string_view group;     // group_PDB ("ATOM", "HETATM")
    std::string_view element;   // type_symbol
    std::string_view atomName;  // auth_atom_id, else label_atom_id
    std::string_view residue;   // auth_comp_id, else label_comp_id
    std::string_view chain;     // auth_asym_id, else label_asym_id
    std::string_view seqId;     // auth_seq_id, else label_seq_id (text, the caller parses)
    std::string_view insCode;   // pdbx_PDB_ins_code
    std::string_view altLoc;    // label_alt_id
    std::string_view x, y, z;   // Cartn_x, Cartn_y, Cartn_z (text)
    std::string_view model;     // pdbx_PDB_model_num
    // Kept only with every record (the protonated structure).
    std::string_view occupancy;   // occupancy
    std::string_view bFactor;     // B_iso_or_equiv
    std::string_view charge;      // pdbx_formal_charge
    std::string_view labelChain;  // label_asym_id
    std::string_view labelSeqId;  // label_seq_id
    std::string_view entity;      // label_entity_id
    long line = 0;              // the line of the row's first value
};

// A row of _pdbx_struct_mod_residue.
struct CifModifiedResidue {
    std::string_view residue;  // auth_comp_id
    std::string_view chain;    // auth_asym_id
    std::string_view seqId;    // auth_seq_id
    std::string_view insCode;  // PDB_ins_code
    std::string_view parent;   // parent_comp_id
    long line = 0;
};

// Receives the rows. The views stay valid only during the call.
class CifAtomSink {
public:
    virtual ~CifAtomSink() = default;
    // False: the atom is not taken now (it begins another model); the
    // reading stops before it and hands it again when it goes on.
    virtual bool onAtom(const CifAtom& atom) = 0;
    virtual void onModifiedResidue(const CifModifiedResidue&) {}
};

// Calls onAtom for every row of the first data block's _atom_site table, in
// file order, and onModifiedResidue for every row of _pdbx_struct_mod_residue.
// The first loop of a category counts; a category given as key-value pairs,
// with no loop of it, is one row (written at the end of the input). Raises
// Error for a syntax error (see readCif), when there is no _atom_site table,
// when it lacks a required column (atom name, residue, chain, sequence
// number: author or label; Cartn_x, Cartn_y, Cartn_z), or when its loop mixes
// in tags of another category.
void readCifAtoms(ByteSource& in, CifAtomSink& sink);

// The same in steps: read() goes on until the sink does not take an atom
// (true) or the input ends (false).
class CifAtomReader {
public:
    CifAtomReader(ByteSource& in, CifAtomSink& sink);
    ~CifAtomReader();
    bool read();

private:
    struct Visitor;
    std::unique_ptr<Visitor> visitor_;
    CifReader reader_;
    bool finished_ = false;
};

}  // namespace varnelix
