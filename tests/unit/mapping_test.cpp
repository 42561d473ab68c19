// What the readers keep of an input, as one table of small hand-made files:
// which mmCIF column gives each field, which rows count, how names land in
// the PDB columns the analysis compares, and the hydrogen rule of both
// formats. Each case lists every atom the tables must hold, in table order.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/read_structure.hpp"

namespace varnelix {
namespace {

// An atom as the tables hold it: table ('P' protein, 'N' nucleic acid),
// atom name as columns 14-16, residue name as the table keeps it, the
// chain's full name and its one column, residue number, alternate location,
// model number and insertion code.
struct Kept {
    char table;
    // Three characters, filled with blanks on the right, since whole text is compared. Column 13
    // is not among them: the SE of a selenium atom starts there, so the table holds "E  ", while
    // the sulfur name SD starts in column 14 and gives "SD ".
    const char* atom;
    // Also three characters with the blanks counted. An amino acid fills them, as ALA does; a
    // nucleotide's are columns 19-21, so DNA gives "DA " and a one-letter RNA name gives " A ".
    const char* residue;
    const char* chain;
    // Equal to the name when that is one letter. A longer name gets a letter that is no chain's
    // own name, not even that of a chain further down the file: with XY, A, LONG, C and AA in this
    // order, XY takes B because A and C are names themselves, then LONG takes D and AA takes E.
    char column;
    int number;
    char alt;
    // The number the file gives, not a position in the list of models: a file whose model 3 comes
    // before its model 1 expects 3 and then 1.
    int model;
    // Last and with a default, so that only an atom with an insertion code has to spell it out.
    char insertion = ' ';
};

// One input and everything that reading it must leave in the tables. The list of atoms has to be
// complete: a row the reader should drop, such as a HETATM row in a file with group_PDB, is tested
// by its absence from the list.
struct Case {
    // Names the case in the trace of a failed check.
    const char* what;
    std::string text;
    // Protein atoms first, then nucleic acid atoms, each group in file order, because keptAtoms()
    // walks the two tables that way. In the PDB hydrogen case O5' is the first line of the file
    // and still the last entry here.
    std::vector<Kept> atoms;
    // Compared in every case, so the default states that no hydrogen was counted. A known element
    // decides: of the seven rows in the case by element, the four with H or D are left out and
    // counted, while HX with element C stays. Without an element the name decides, and even DG of
    // a serine counts as a hydrogen.
    long hydrogens = 0;
    int chainCount = -1;  // -1: not checked
};

// An mmCIF file of one _atom_site loop: `tags` blank-separated, `rows` one
// per line.
std::string cif(const std::string& tags, const std::string& rows) {
    // A loop lists its column names first and then the values in the same order, so each row must
    // follow the order of `tags`. The last row needs its own newline, or the closing # would end
    // up on that row's line.
    std::string text = "data_TEST\n#\nloop_\n";
    std::istringstream in(tags);
    for (std::string tag; in >> tag;) text += "_atom_site." + tag + "\n";
    return text + rows + "#\n";
}

// Both sets of columns, so that a row can contradict itself and show which one is used: label GLY
// C 1 beside author ALA A 101 must give ALA A 101.
const std::string kAuthorAndLabel =
    "group_PDB id type_symbol label_atom_id label_comp_id label_asym_id label_seq_id "
    "auth_atom_id auth_comp_id auth_asym_id auth_seq_id Cartn_x Cartn_y Cartn_z pdbx_PDB_model_num";
// The shorter set a writer uses when author and label columns agree.
const std::string kLabelOnly =
    "group_PDB id type_symbol label_atom_id label_comp_id label_asym_id label_seq_id Cartn_x Cartn_y Cartn_z";
// Has no group_PDB, without which HETATM rows cannot be told from ATOM rows. Cases put that column
// in front or add others at the end, and their rows must carry the extra value in the same place.
const std::string kAtomRow = "id type_symbol auth_atom_id auth_comp_id auth_asym_id auth_seq_id Cartn_x Cartn_y Cartn_z";

// To add a case, give the text and all the atoms it must leave; the counts after them may be
// omitted. Rows often share the same coordinates, since positions are not compared here but in
// CoordinatesReadAsTheirPdbFields.
std::vector<Case> cases() {
    return {
        {"author columns win over label columns",
         cif(kAuthorAndLabel,
             "ATOM 1 N N GLY C 1 N ALA A 101 1.0 2.0 3.0 1\n"
             "ATOM 2 N N1 DA D 1 N1 DG B 7 1.0 2.0 3.0 1\n"),
         {{'P', "N  ", "ALA", "A", 'A', 101, ' ', 1}, {'N', "N1 ", "DG ", "B", 'B', 7, ' ', 1}}},
        {"label columns where the author ones are absent, field by field",
         cif(kLabelOnly + " auth_asym_id",
             "ATOM 1 N N ALA C 5 1.0 2.0 3.0 A\n"
             "ATOM 2 C CA ALA C 5 1.5 2.0 3.0 A\n"),
         {{'P', "N  ", "ALA", "A", 'A', 5, ' ', 1}, {'P', "CA ", "ALA", "A", 'A', 5, ' ', 1}}},
        {"with group_PDB only ATOM rows count",
         cif("group_PDB " + kAtomRow,
             "ATOM 1 N N ALA A 1 1.0 2.0 3.0\n"
             "HETATM 2 N N TRP A 2 4.0 2.0 3.0\n"
             "HETATM 3 O O HOH A 3 7.0 2.0 3.0\n"),
         {{'P', "N  ", "ALA", "A", 'A', 1, ' ', 1}}},
        {"without group_PDB every row of a standard residue counts, the free TRP too",
         cif(kAtomRow,
             "1 N N ALA A 1 1.0 2.0 3.0\n"
             "2 N N TRP A 2 4.0 2.0 3.0\n"
             "3 O O HOH A 3 7.0 2.0 3.0\n"),
         {{'P', "N  ", "ALA", "A", 'A', 1, ' ', 1}, {'P', "N  ", "TRP", "A", 'A', 2, ' ', 1}}},
        {"quoted names lose their quotes; nucleotide names as columns 19-21",
         cif(kAtomRow,
             "1 O \"O5'\" DA B 1 1.0 2.0 3.0\n"
             "2 C 'C5'' DA B 1 2.0 2.0 3.0\n"
             "3 O \"O2'\" A C 2 3.0 2.0 3.0\n"
             "4 P P \"U\" C 3 4.0 2.0 3.0\n"
             "5 O OP1 DT B 4 5.0 2.0 3.0\n"),
         {{'N', "O5'", "DA ", "B", 'B', 1, ' ', 1},
          {'N', "C5'", "DA ", "B", 'B', 1, ' ', 1},
          {'N', "O2'", " A ", "C", 'C', 2, ' ', 1},
          {'N', "P  ", " U ", "C", 'C', 3, ' ', 1},
          {'N', "OP1", "DT ", "B", 'B', 4, ' ', 1}}},
        {"rows with an insertion code are read with it, ? and . are none",
         cif(kAtomRow + " pdbx_PDB_ins_code",
             "1 N N ALA A 1 1.0 2.0 3.0 ?\n"
             "2 N N ALA A 1 1.0 2.0 3.0 A\n"
             "3 N N GLY A 2 1.0 2.0 3.0 .\n"),
         {{'P', "N  ", "ALA", "A", 'A', 1, ' ', 1},
          {'P', "N  ", "ALA", "A", 'A', 1, ' ', 1, 'A'},
          {'P', "N  ", "GLY", "A", 'A', 2, ' ', 1}}},
        {"every alternate location is kept, in file order",
         cif(kAtomRow + " label_alt_id",
             "1 O OG SER A 1 1.0 2.0 3.0 A\n"
             "2 O OG SER A 1 1.2 2.0 3.0 B\n"
             "3 N N SER A 1 1.0 2.0 3.0 .\n"),
         {{'P', "OG ", "SER", "A", 'A', 1, 'A', 1},
          {'P', "OG ", "SER", "A", 'A', 1, 'B', 1},
          {'P', "N  ", "SER", "A", 'A', 1, ' ', 1}}},
        {"models by number, in order of first appearance",
         cif(kAtomRow + " pdbx_PDB_model_num",
             "1 N N ALA A 1 1.0 2.0 3.0 3\n"
             "2 N N ALA A 1 1.0 2.0 3.0 1\n"
             "3 N N6 DA B 1 1.0 2.0 3.0 3\n"),
         {{'P', "N  ", "ALA", "A", 'A', 1, ' ', 3},
          {'P', "N  ", "ALA", "A", 'A', 1, ' ', 1},
          {'N', "N6 ", "DA ", "B", 'B', 1, ' ', 3}}},
        {"longer chain names take, in order of first appearance, a column no other chain uses",
         cif(kAtomRow,
             "1 N N ALA XY 1 1.0 2.0 3.0\n"
             "2 N N ALA A 1 1.0 2.0 3.0\n"
             "3 N N ALA XY 2 1.0 2.0 3.0\n"
             "4 N N ALA LONG 1 1.0 2.0 3.0\n"
             "5 N N1 DC C 1 1.0 2.0 3.0\n"
             "6 N N1 DC AA 1 1.0 2.0 3.0\n"),
         {{'P', "N  ", "ALA", "XY", 'B', 1, ' ', 1},
          {'P', "N  ", "ALA", "A", 'A', 1, ' ', 1},
          {'P', "N  ", "ALA", "XY", 'B', 2, ' ', 1},
          {'P', "N  ", "ALA", "LONG", 'D', 1, ' ', 1},
          {'N', "N1 ", "DC ", "C", 'C', 1, ' ', 1},
          {'N', "N1 ", "DC ", "AA", 'E', 1, ' ', 1}},
         0, 4},
        {"mmCIF hydrogens by element, whatever the name",
         cif(kAtomRow,
             "1 N N SER A 1 1.0 2.0 3.0\n"
             "2 H H SER A 1 1.0 2.0 3.0\n"
             "3 D D SER A 1 1.0 2.0 3.0\n"
             "4 H HG SER A 1 1.0 2.0 3.0\n"
             "5 H \"HO5'\" DA B 1 1.0 2.0 3.0\n"
             "6 O \"O5'\" DA B 1 1.0 2.0 3.0\n"
             "7 C HX SER A 1 1.0 2.0 3.0\n"),
         {{'P', "N  ", "SER", "A", 'A', 1, ' ', 1},
          {'P', "HX ", "SER", "A", 'A', 1, ' ', 1},
          {'N', "O5'", "DA ", "B", 'B', 1, ' ', 1}},
         4},
        {"mmCIF hydrogens by name where the element is absent or unknown",
         cif("id auth_atom_id auth_comp_id auth_asym_id auth_seq_id Cartn_x Cartn_y Cartn_z",
             "1 N SER A 1 1.0 2.0 3.0\n"
             "2 \"HO5'\" DA B 1 1.0 2.0 3.0\n"
             "3 \"H5''\" DA B 1 1.0 2.0 3.0\n"
             "4 \"O5'\" DA B 1 1.0 2.0 3.0\n"
             "5 HB2 SER A 1 1.0 2.0 3.0\n"
             "6 1HB SER A 1 1.0 2.0 3.0\n"
             "7 DG SER A 1 1.0 2.0 3.0\n"),
         {{'P', "N  ", "SER", "A", 'A', 1, ' ', 1}, {'N', "O5'", "DA ", "B", 'B', 1, ' ', 1}},
         5},
        {"unknown element: the name decides",
         cif(kAtomRow,
             "1 ? N SER A 1 1.0 2.0 3.0\n"
             "2 . HA SER A 1 1.0 2.0 3.0\n"),
         {{'P', "N  ", "SER", "A", 'A', 1, ' ', 1}},
         1},
        {"PDB hydrogens by element and, without one, by name: HO5' is not O5'",
         "ATOM      1  O5'  DA B   1       1.000   2.000   3.000  1.00  0.00           O\n"
         "ATOM      2 HO5'  DA B   1       1.000   2.000   3.000  1.00  0.00\n"
         "ATOM      3 HO5'  DA B   1       1.000   2.000   3.000  1.00  0.00           H\n"
         "ATOM      4 H5''  DA B   1       1.000   2.000   3.000\n"
         "ATOM      5 1HB  SER A   2       1.000   2.000   3.000\n"
         "ATOM      6  HG  SER A   2       1.000   2.000   3.000  1.00  0.00           D\n"
         "ATOM      7  DG  SER A   2       1.000   2.000   3.000\n"
         "ATOM      8  OG  SER A   2       1.000   2.000   3.000  1.00  0.00\n"
         "ATOM      9  HX  SER A   2       1.000   2.000   3.000  1.00  0.00           C\n",
         {{'P', "OG ", "SER", "A", 'A', 2, ' ', 1},
          {'P', "HX ", "SER", "A", 'A', 2, ' ', 1},
          {'N', "O5'", "DA ", "B", 'B', 1, ' ', 1}},
         6},
        {"PDB: two-letter element names start in column 13",
         "ATOM      1 SE   MET A   1       1.000   2.000   3.000  1.00  0.00          SE\n"
         "ATOM      2  SD  MET A   1       1.000   2.000   3.000  1.00  0.00           S\n",
         {{'P', "E  ", "MET", "A", 'A', 1, ' ', 1}, {'P', "SD ", "MET", "A", 'A', 1, ' ', 1}}},
        {"mmCIF: a two-letter element puts its name where PDB would",
         cif(kAtomRow,
             "1 SE SE MET A 1 1.0 2.0 3.0\n"
             "2 S SD MET A 1 1.0 2.0 3.0\n"),
         {{'P', "E  ", "MET", "A", 'A', 1, ' ', 1}, {'P', "SD ", "MET", "A", 'A', 1, ' ', 1}}},
        {"PDB models by their MODEL records",
         "MODEL        4\n"
         "ATOM      1  N   ALA A   1       1.000   2.000   3.000\n"
         "ENDMDL\n"
         "MODEL        2\n"
         "ATOM      1  N   ALA A   1       1.000   2.000   3.000\n"
         "ENDMDL\n",
         {{'P', "N  ", "ALA", "A", 'A', 1, ' ', 4}, {'P', "N  ", "ALA", "A", 'A', 1, ' ', 2}}},
    };
}

// Expected and actual atoms both pass through here, so equal text means equal fields, and a
// mismatch prints readably. The quotes make blanks visible: a CA atom begins as P 'CA ' 'ALA'
// chain 'A' as 'A' 5.
std::string show(const Kept& k) {
    std::ostringstream o;
    o << k.table << " '" << k.atom << "' '" << k.residue << "' chain '" << k.chain << "' as '" << k.column << "' "
      << k.number << " alt '" << k.alt << "' model " << k.model;
    // Atoms that differ only in a blank against a set code still give different text, as one of
    // them lacks this ending.
    if (k.insertion != ' ') o << " insertion '" << k.insertion << "'";
    return o.str();
}

std::vector<std::string> keptAtoms(const Structure& s) {
    std::vector<std::string> out;
    // This order of tables is the one the expected lists rely on.
    for (const AtomTable* t : {&s.protein, &s.nucleic}) {
        for (int i = 0; i < t->count; ++i) {
            // Kept holds bare pointers, so these strings must outlive the call of show() below,
            // which returns text of its own.
            const std::string atom(t->atom[i].view()), residue(t->resName[i].view());
            const Chain& c = s.chains[static_cast<std::size_t>(t->chainIndex[i])];
            // Chain and model are stored as indices; they are looked up here so that the
            // comparison sees the full chain name and the file's model number.
            out.push_back(show({t == &s.protein ? 'P' : 'N', atom.c_str(), residue.c_str(), c.name.c_str(),
                                t->chain[i], t->res[i], t->altLoc[i], s.models[static_cast<std::size_t>(t->model[i])],
                                t->insertion[i]}));
        }
    }
    return out;
}

TEST(InputMapping, EachFixtureGivesItsTables) {
    // The loop keeps the returned vector alive to its end, so the text whose pointer is handed to
    // the reader stays valid throughout the body.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // A new structure for each case, so no atoms or counts carry over from the one before.
        auto s = std::make_unique<Structure>();
        // PDB and mmCIF texts get the same name, without an extension, so only the bytes can tell
        // the reader which format it has.
        const OpenedInput in = openInputMemory(c.text.data(), c.text.size(), "fixture");
        readStructure(in, *s);
        std::vector<std::string> want;
        for (const Kept& k : c.atoms) want.push_back(show(k));
        // Compares number, order and content at once. As an EXPECT it lets the hydrogen count and
        // the remaining cases run after a mismatch.
        EXPECT_EQ(keptAtoms(*s), want);
        EXPECT_EQ(s->summary.hydrogens, c.hydrogens);
        if (c.chainCount >= 0) {
            EXPECT_EQ(s->chainCount, c.chainCount);
        }
    }
}

// Coordinates of an mmCIF row round to the float a PDB field of the same
// text gives.
TEST(InputMapping, CoordinatesReadAsTheirPdbFields) {
    // The numbers sit in fixed fields of eight columns here and between blanks in the mmCIF row,
    // with the same digits in both.
    const std::string pdb = "ATOM      1  N   ALA A   1     -11.104   0.135 999.999\n";
    const std::string mm = cif(kAtomRow, "1 N N ALA A 1 -11.104 0.135 999.999\n");
    auto a = std::make_unique<Structure>(), b = std::make_unique<Structure>();
    readStructure(openInputMemory(pdb.data(), pdb.size(), "a.pdb"), *a);
    readStructure(openInputMemory(mm.data(), mm.size(), "a.cif"), *b);
    // Both counts must hold before position 0 is read, so these checks end the test when they
    // fail.
    ASSERT_EQ(a->protein.count, 1);
    ASSERT_EQ(b->protein.count, 1);
    // Exact equality without a tolerance: -11.104 has no exact binary form, so two ways of
    // converting it could differ in the last bit, and that would fail here.
    EXPECT_TRUE(a->protein.pos[0] == b->protein.pos[0]);
}

}  // namespace
}  // namespace varnelix
