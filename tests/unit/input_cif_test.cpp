// The CIF reader on small texts: tables and rows as the visitor sees them,
// syntax errors with their lines, and the _atom_site mapping. Every text is
// also read one and three bytes at a time, so that tokens straddle the
// reader's refills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/cif_atom_site.hpp"
#include "input/cif_reader.hpp"
#include "input_support.hpp"
#include "text/error.hpp"

namespace varnelix {
namespace {

// Tables as text: "<kind> <category> [tags]", then "<line>: <values>" with
// bare values in [], quoted ones and text fields in {}, nulls as ? and .,
// then "end".
class Dump : public CifVisitor {
public:
    // Copies the header into out and keeps the number of tags for the rows that follow, so it has
    // to run before row() does. With no rows, as for "loop_ _z.a" alone, the dump is just the
    // header and "end".
    bool beginTable(std::string_view category, const std::vector<std::string>& tags,
                    CifTableKind kind) override {
        // Any kind other than pairs and loop prints as mixed. For "loop_ _x.a _y.b" the expected
        // header is "mixed _x [a _y.b]": a tag of the table's own category comes without its
        // prefix, one of another category with its full name.
        out += kind == CifTableKind::kPairs ? "pairs " : kind == CifTableKind::kLoop ? "loop " : "mixed ";
        // An empty category leaves two spaces before the bracket, which is why the case for tags
        // without a '.' expects "pairs  [" and "loop  [".
        out += std::string(category) + " [";
        for (std::size_t i = 0; i < tags.size(); ++i) out += (i ? " " : "") + tags[i];
        out += "]\n";
        // row() gets a bare pointer with no count, so this width is the only bound on how many
        // values it may read.
        width_ = tags.size();
        return true;
    }
    bool row(const CifValue* values, long line) override {
        out += std::to_string(line) + ":";
        for (std::size_t i = 0; i < width_; ++i) {
            const CifValue& v = values[i];
            // The null flags are tested before the text, so a bare ? or . prints without brackets.
            // A quoted '?' carries neither flag and reaches the last branch as {?}, which keeps
            // the two apart in the expected strings.
            if (v.unknown) out += " ?";
            else if (v.inapplicable) out += " .";
            else out += (v.quoted ? " {" : " [") + escaped(v.text) + (v.quoted ? "}" : "]");
        }
        out += "\n";
        return true;
    }
    void endTable() override { out += "end\n"; }
    std::string out;

private:
    // Shows line breaks inside a value as visible escapes, so a row stays on one line of the dump
    // and a CR LF kept in a text field can be told from a plain LF.
    static std::string escaped(std::string_view text) {
        std::string s;
        // The one-character string gives both arms of the inner conditional a common type; a plain
        // char beside a string literal would not compile.
        for (char c : text) s += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
        return s;
    }
    std::size_t width_ = 0;
};

// The dump of a text, or its error message; the same whatever the reads.
std::string dumpOf(const std::string& text) {
    std::string first;
    // The first size exceeds the text, and is still 1 rather than 0 for the empty text. One byte
    // at a time puts a read boundary inside every token longer than one character; three moves the
    // boundaries to other places.
    for (std::size_t chunk : {text.size() + 1, std::size_t{1}, std::size_t{3}}) {
        // Each pass needs a new source and a new dump, since reading uses up the one and fills the
        // other. The name "t.cif" is what the expected messages repeat.
        test::ChunkedSource source(text, chunk, "t.cif");
        Dump dump;
        try {
            readCif(source, dump);
        } catch (const Error& e) {
            // Replaces the dump instead of adding to it, so tables reported before the error
            // vanish and the result is the message alone, however much had been reported by then.
            dump.out = e.printed();
        }
        // A non-empty result of the whole-text pass becomes the reference for the passes with
        // small reads.
        if (first.empty()) first = dump.out;
        // This has to be an EXPECT: the fatal ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_EQ(dump.out, first) << "read " << chunk << " bytes at a time";
    }
    return first;
}

// Both helpers return either a dump or an error message as one string, so the same struct serves
// the tests of good and of bad input.
struct Case {
    const char* what;
    std::string text;
    std::string expected;
};

TEST(CifReader, TablesAndValues) {
    const std::vector<Case> cases = {
        {"a quote closes only before white space",
         "data_x\nloop_\n_atom_site.label_atom_id\n_atom_site.id\n'O5'' 1\n\"O5'\" 2\n'a'b' 3\n\"\" ''\n",
         "loop _atom_site [label_atom_id id]\n5: {O5'} [1]\n6: {O5'} [2]\n7: {a'b} [3]\n8: {} {}\nend\n"},
        {"text fields and pairs, one table per run of a category",
         "data_x\n_struct.title\n;First line\n second line\n;\n"
         "_struct.pdbx_descriptor 'DNA (5'-D(*CP*GP)-3')'\n_cell.length_a 10.0\n_cell.name '\xc3\x85'\n",
         "pairs _struct [title pdbx_descriptor]\n3: {First line\\n second line} {DNA (5'-D(*CP*GP)-3')}\nend\n"
         "pairs _cell [length_a name]\n7: [10.0] {\xc3\x85}\nend\n"},
        {"comments, nulls, letter case",
         "# leading comment\nDATA_X\nLOOP_ # comment after the keyword\n_Atom_Site.Group_PDB _atom_site.Cartn_X\n"
         "ATOM ?  # trailing\nHETATM .\n'?' \".\"\na#b c\n'q'#comment\n.5\n",
         "loop _atom_site [group_pdb cartn_x]\n5: [ATOM] ?\n6: [HETATM] .\n7: {?} {.}\n8: [a#b] [c]\n9: {q} [.5]\nend\n"},
        {"CR LF lines, a text field, ';' inside a line, stop_",
         "data_x\r\nloop_\r\n_a.b\r\n_a.c\r\n;one\r\ntwo\r\n;\r\n ;x\r\nstop_\r\n_b.d 'v'\r\n",
         "loop _a [b c]\n5: {one\\r\\ntwo} [;x]\nend\npairs _b [d]\n10: {v}\nend\n"},
        {"an empty text field", "data_x\n_a.b\n;\n;\n_a.c\n;\r\n;\n",
         "pairs _a [b c]\n3: {} {}\nend\n"},
        {"frames and later blocks are checked, not reported",
         "data_first\n_a.b 1\nsave_frame1\n_c.d 2\nloop_ _e.f 3 4\nsave_\n_a.c 5\ndata_second\n_a.b 6\n",
         "pairs _a [b]\n2: [1]\nend\npairs _a [c]\n7: [5]\nend\n"},
        {"global_, a mixed loop, an empty loop, no final line break",
         "global_\nloop_ _x.a _y.b\n1 2\nloop_ _z.a\nloop_ _w.v 7",
         "mixed _x [a _y.b]\n3: [1] [2]\nend\nloop _z [a]\nend\nloop _w [v]\n5: [7]\nend\n"},
        {"rows across lines take the line of their first value",
         "data_x\nloop_ _a.b _a.c\n1\n2 3\n4\n", "loop _a [b c]\n3: [1] [2]\n4: [3] [4]\nend\n"},
        {"tags without a '.' have no category",
         "data_x\n_cell_length_a 5\n_atom_site 1\nloop_ _foo _bar.x\n1 2\n",
         "pairs  [_cell_length_a _atom_site]\n2: [5] [1]\nend\nloop  [_foo _bar.x]\n5: [1] [2]\nend\n"},
        {"reserved words end a loop", "data_x\nloop_ _a.b\nx\ndata_y\n", "loop _a [b]\n3: [x]\nend\n"},
    };
    for (const Case& c : cases) {
        // Names the case in every failure below it, including those raised inside dumpOf, whose
        // own message tells only the read size.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dumpOf(c.text), c.expected);
    }
}

// The line named depends on the error. An unterminated text field is reported where it opens (3),
// and a loop with 3 values for 2 tags at its loop_ (2), not at the last value. Text after a
// closing ';' is reported where it stands (4).
TEST(CifReader, SyntaxErrorsNameTheLine) {
    // Every case continues this prefix directly with its line number, so the comparison covers the
    // whole printed message.
    const std::string at = "varnelix: t.cif, line ";
    // In the control character case the literal is split after \x0c because a hex escape takes all
    // hex digits that follow, and would swallow the 1.
    const std::vector<Case> cases = {
        {"unterminated quote", "data_x\n_a.b 'abc\n_a.c 1\n", at + "2: unterminated quoted value: 'abc"},
        {"quote not closed before white space", "data_x\n_a.b 'it's'x\n", at + "2: unterminated quoted value: 'it's'x"},
        {"unterminated text field", "data_x\n_a.b\n;text\nmore\n",
         at + "3: unterminated text field (no later line begins with ';')"},
        {"text after a closing ';'", "data_x\n_a.b\n;t\n;x\n", at + "4: text after the ';' that closes a text field"},
        {"loop not a whole number of rows", "data_x\nloop_\n_a.b\n_a.c\n1 2\n3\n",
         at + "2: the loop has 3 values for its 2 tags, not a whole number of rows"},
        {"value without a tag", "data_x\n_a.b 1\n2\n", at + "3: value '2' without a tag"},
        {"tag without a value", "data_x\n_a.b\n_a.c 1\n", at + "2: _a.b has no value"},
        {"tag at the end", "data_x\n_a.b ", at + "2: _a.b has no value"},
        {"empty", "", at + "1: no data_ block (the file holds no CIF items)"},
        {"comments only", "# only\n\n", at + "2: no data_ block (the file holds no CIF items)"},
        {"items before data_", "_a.b 1\ndata_x\n", at + "1: expected a data_ block heading, found tag _a.b"},
        {"duplicate tag", "data_x\n_a.b 1\n_A.B 2\n", at + "3: duplicate tag _A.B"},
        {"duplicate tag in a loop", "data_x\n_a.b 1\nloop_ _a.c _a.b\n", at + "3: duplicate tag _a.b"},
        {"duplicate block", "data_x\n_a.b 1\ndata_X\n", at + "3: duplicate block data_X"},
        {"loop_ without tags", "data_x\nloop_\n1\n", at + "2: loop_ without tags"},
        {"loop tag at the end without a line break", "data_x\nloop_\n_a.b",
         at + "3: the file ends right after tag _a.b"},
        {"stop_ alone", "data_x\nstop_\n", at + "2: stop_ without a loop before it"},
        {"frame not closed", "data_x\nsave_f\n_a.b 1\n", at + "2: frame save_f is not closed by save_"},
        {"frame in a frame", "data_x\nsave_f\nsave_g\n", at + "3: frame save_g inside frame save_f"},
        {"save_ alone", "data_x\nsave_\n", at + "2: save_ without a frame to close"},
        {"word beginning with a reserved word", "data_x\nloop_x\n", at + "2: loop_x begins with a reserved word"},
        {"frame reference", "data_x\n_a.b $ref\n", at + "2: a value may not begin with '$' (a save-frame reference)"},
        {"non-ASCII outside quotes", "data_x\n_a.b caf\xc3\xa9\n", at + "2: a byte outside ASCII (0xc3) outside quotes"},
        {"control character", "data_x\n_a.b\x0c" "1\n", at + "2: unexpected control character (0x0c)"},
        {"lone underscore", "data_x\n_ 1\n", at + "2: a '_' without a tag name"},
        {"error in a later block", "data_x\n_a.b 1\ndata_y\n_c.d 'open\n", at + "4: unterminated quoted value: 'open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dumpOf(c.text), c.expected);
    }
}

// A text field and a row larger than the reader's first block are kept
// whole; the rows after them read on.
TEST(CifReader, RowsLargerThanTheBlock) {
    const std::string big(200000, 'x');
    const std::string text = "data_x\nloop_ _a.b _a.c\n1\n;" + big + "\n" + big + "\n;\n2 " + big + "\n";
    Dump dump;
    // At no more than 4093 bytes a read, each run of 200000 characters needs at least 49 reads.
    test::ChunkedSource source(text, 4093, "t.cif");
    // Nothing catches an Error here, so one that is thrown fails the test.
    readCif(source, dump);
    EXPECT_EQ(dump.out, "loop _a [b c]\n3: [1] {" + big + "\\n" + big + "}\n7: [2] [" + big + "]\nend\n");
}

// ---- the _atom_site mapping

class AtomDump : public CifAtomSink {
public:
    // Each field is followed by a bar, so empty ones remain countable: "4: ||CA|GLY|A|1|||0|0|0||"
    // has no group, element, insertion code, alternate location or model.
    bool onAtom(const CifAtom& a) override {
        out += std::to_string(a.line) + ": ";
        // The expected strings rely on this order; a field added or moved here changes every atom
        // line in the tests.
        for (std::string_view f : {a.group, a.element, a.atomName, a.residue, a.chain, a.seqId, a.insCode,
                                   a.altLoc, a.x, a.y, a.z, a.model})
            out += std::string(f) + "|";
        out += "\n";
        return true;
    }
    // Writes to the same string as onAtom, so the dump also records the order in which the two
    // kinds of call arrive.
    void onModifiedResidue(const CifModifiedResidue& m) override {
        out += "modified " + std::to_string(m.line) + ": ";
        for (std::string_view f : {m.residue, m.chain, m.seqId, m.insCode, m.parent}) out += std::string(f) + "|";
        out += "\n";
    }
    std::string out;
};

// Reads the text in one piece only; splitting tokens over reads is left to dumpOf.
std::string atomsOf(const std::string& text) {
    test::ChunkedSource source(text, text.size() + 1, "t.cif");
    AtomDump dump;
    try {
        readCifAtoms(source, dump);
    } catch (const Error& e) {
        // Returns the message alone and drops any atoms dumped before the error.
        return e.printed();
    }
    return dump.out;
}

TEST(CifAtomSite, FieldsFromAuthorElseLabelColumns) {
    // The four tags share one line and end with a line break, so this string counts as one line in
    // the expected numbers: the first case has its rows at 16 and 17.
    const std::string kLabels =
        "_atom_site.label_atom_id _atom_site.label_comp_id _atom_site.label_asym_id _atom_site.label_seq_id\n";
    // In the last case the second loop lacks most required columns, yet it must neither add an
    // atom nor raise an error.
    const std::vector<Case> cases = {
        {"author columns win over label ones; nulls read empty, a quoted ? does not",
         "data_t\nloop_\n_atom_site.group_PDB\n_atom_site.type_symbol\n" + kLabels +
             "_atom_site.pdbx_PDB_ins_code\n_atom_site.label_alt_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
             "_atom_site.Cartn_z\n_atom_site.auth_seq_id\n_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n"
             "_atom_site.auth_atom_id\n_atom_site.pdbx_PDB_model_num\n"
             "ATOM N N DG A 1 ? . 1.0 2.0 3.0 10 DG T N 1\n"
             "HETATM ? \"O5'\" DG A . A B 1.5 -2 3e1 11 '?' T \"O5'\" 2\n",
         "16: ATOM|N|N|DG|T|10|||1.0|2.0|3.0|1|\n17: HETATM||O5'|?|T|11|A|B|1.5|-2|3e1|2|\n"},
        {"label columns alone, no group_PDB, no model",
         "data_t\nloop_ " + kLabels + "_atom_site.Cartn_x _atom_site.Cartn_y _atom_site.Cartn_z\nCA GLY A 1 0 0 0\n",
         "4: ||CA|GLY|A|1|||0|0|0||\n"},
        {"pairs gathered across the block make one atom, at the end",
         "data_t\n_atom_site.group_PDB ATOM\n_atom_site.auth_atom_id CA\n_atom_site.auth_comp_id MSE\n"
         "_cell.length_a 1\n_atom_site.auth_asym_id A\n_atom_site.auth_seq_id 5\n_atom_site.Cartn_x 1\n"
         "_atom_site.Cartn_y 2\n_atom_site.Cartn_z 3\nloop_\n_pdbx_struct_mod_residue.auth_comp_id\n"
         "_pdbx_struct_mod_residue.auth_asym_id\n_pdbx_struct_mod_residue.auth_seq_id\n"
         "_pdbx_struct_mod_residue.PDB_ins_code\n_pdbx_struct_mod_residue.parent_comp_id\nMSE A 5 ? MET\n",
         "modified 17: MSE|A|5||MET|\n2: ATOM||CA|MSE|A|5|||1|2|3||\n"},
        {"the first loop counts",
         "data_t\nloop_ " + kLabels + "_atom_site.Cartn_x _atom_site.Cartn_y _atom_site.Cartn_z\nCA GLY A 1 0 0 0\n"
             "loop_ _atom_site.auth_atom_id\nCB\n",
         "4: ||CA|GLY|A|1|||0|0|0||\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(atomsOf(c.text), c.expected);
    }
}

// Errors about the table as a whole name the file but no line; only the syntax error has one. The
// missing-column cases have no rows, so the tags alone must be enough to refuse the table.
TEST(CifAtomSite, TablesThatCannotBeRead) {
    const std::string coordinates = "_atom_site.Cartn_x _atom_site.Cartn_y _atom_site.Cartn_z";
    // Leaves out the residue number so that a case can add auth_seq_id or go without it. The space
    // at the end matters, as the next tag is appended directly.
    const std::string names = "_atom_site.auth_atom_id _atom_site.auth_comp_id _atom_site.auth_asym_id ";
    const std::vector<Case> cases = {
        {"no _atom_site", "data_t\n_cell.length_a 1\n", "varnelix: t.cif: no _atom_site table in the first data block"},
        {"a tag _atom_site without a '.'", "data_t\n_atom_site 1\n",
         "varnelix: t.cif: no _atom_site table in the first data block"},
        {"_atom_site in a later block only", "data_t\n_cell.length_a 1\ndata_u\nloop_ _atom_site.id 1\n",
         "varnelix: t.cif: no _atom_site table in the first data block"},
        {"no Cartn_y", "data_t\nloop_ " + names + "_atom_site.auth_seq_id _atom_site.Cartn_x _atom_site.Cartn_z\n",
         "varnelix: t.cif: the _atom_site table has no Cartn_y column"},
        {"no residue number", "data_t\nloop_ " + names + coordinates + "\n",
         "varnelix: t.cif: the _atom_site table has no residue number (auth_seq_id or label_seq_id) column"},
        {"tags of another category", "data_t\nloop_ " + names + "_atom_site.auth_seq_id " + coordinates + " _x.y\n",
         "varnelix: t.cif: the _atom_site loop has tags of other categories"},
        {"a syntax error", "data_t\n_cell.a '1\n", "varnelix: t.cif, line 2: unterminated quoted value: '1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(atomsOf(c.text), c.expected);
    }
}

}  // namespace
}  // namespace varnelix
