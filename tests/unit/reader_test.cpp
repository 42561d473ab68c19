/*
 * Feeds small structure texts from memory through the reader and checks what lands in the protein
 * and nucleic tables, the chain count and the summary. Most PDB tests overwrite columns of one
 * good atom line, read the result through a shared helper and compare the tables, so each case
 * differs from an accepted line in a known place. Input the reader refuses comes back as a thrown
 * Error, whose text must name the line and columns. The last tests call the reader directly,
 * because they pass options that keep every atom record, and they hold PDB and mmCIF to the same
 * expected fields.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/read_structure.hpp"
#include "text/error.hpp"

namespace varnelix {
namespace {

// Owns the Structure on the heap, so returning a Read hands over a pointer and leaves the tables
// where they are.
struct Read {
    std::unique_ptr<Structure> s = std::make_unique<Structure>();
};

// The name given here is the one error messages print, so the test of a bad number expects
// "test.pdb". An Error from the reader passes through to the caller.
Read readText(const std::string& text) {
    Read r;
    const OpenedInput in = openInputMemory(text.data(), text.size(), "test.pdb");
    readStructure(in, *r.s);
    return r;
}

// Ends at column 54, the last of the z field, so it has no occupancy or later fields. Tests that
// append text to it start at column 55.
const std::string kAla = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504";

// Columns count from 1, as in the PDB format, and the text overwrites as many characters as it
// has: with(kAla, 23, "   5") changes residue 1 to 5 and moves nothing. The line is taken by
// value, so kAla stays as it was. A replacement shorter than its field leaves the rest of the old
// field standing, hence the padded strings in the calls.
std::string with(std::string line, std::size_t column, const std::string& text) {
    line.replace(column - 1, text.size(), text);
    return line;
}

TEST(PdbReader, ReadsAProteinAtomByItsColumns) {
    Read r = readText(kAla + "\n");
    const AtomTable& p = r.s->protein;
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(r.s->nucleic.count, 0);
    EXPECT_EQ(p.atom[0], Name3("N  "));
    EXPECT_EQ(p.resName[0], Name3("ALA"));
    EXPECT_EQ(p.chain[0], 'A');
    EXPECT_EQ(p.res[0], 1);
    // Compared exactly: the parsed field must be the very float that the literal gives, with no
    // tolerance for a less precise conversion.
    EXPECT_EQ(p.pos[0].x, 11.104f);
    EXPECT_EQ(p.pos[0].y, 6.134f);
    EXPECT_EQ(p.pos[0].z, -6.504f);
    EXPECT_EQ(r.s->chainCount, 1);
}

TEST(PdbReader, InsertionCodesAreReadAndLeftJustifiedNucleotidesNamed) {
    Read coded = readText(with(kAla, 27, "A") + "\n");
    ASSERT_EQ(coded.s->protein.count, 1);
    EXPECT_EQ(coded.s->protein.insertion[0], 'A');
    EXPECT_EQ(readText(kAla + "\n").s->protein.insertion[0], ' ');

    // Each field starts at column 18, one to the left of where a nucleotide name normally begins.
    // "DA  " is moved to its usual form, while "DA X" is refused because column 21 is not blank,
    // and "DU  " because that name is not read even when shifted.
    const struct {
        const char* field;  // columns 18-21
        const char* name;   // as the table holds it; null: not read
    } names[] = {{"DA  ", "DA "}, {"A   ", " A "}, {"U   ", " U "}, {"DU  ", nullptr}, {"DA X", nullptr}};
    for (const auto& n : names) {
        Read r = readText(with("ATOM      1  N6  DA  B   1      11.104   6.134  -6.504", 18, n.field) + "\n");
        if (!n.name) {
            EXPECT_EQ(r.s->nucleic.count, 0) << n.field;
            continue;
        }
        ASSERT_EQ(r.s->nucleic.count, 1) << n.field;
        EXPECT_EQ(r.s->nucleic.resName[0], Name3::from(n.name)) << n.field;
        EXPECT_EQ(r.s->summary.leftJustified, 1);
    }
}

TEST(PdbReader, ResiduesOfUnknownNamesOnAtomRecordsAreCountedOnce) {
    const std::string hie = with(with(kAla, 18, "UNL"), 23, "   5");
    // Residue 5 has two UNL atoms and comes again after the MODEL line, yet counts once; with
    // residue 6 that makes 2. LIG differs in name and insertion code and adds its own entry. The
    // water on a HETATM record adds none.
    Read r = readText(hie + "\n" + with(hie, 13, " CA ") + "\n" + with(hie, 23, "   6") + "\n" +
                      with(with(kAla, 18, "LIG"), 27, "B") + "\n" + "MODEL        2\n" + hie + "\n" +
                      with(with(kAla, 1, "HETATM"), 18, "HOH") + "\n");
    const std::vector<std::pair<std::string, long>> want{{"UNL", 2}, {"LIG", 1}};
    EXPECT_EQ(r.s->summary.unreadNames, want);
}

// Residue names of simulation packages are read as their standard residues,
// the file's name kept beside them; CHARMM's nucleotide names are DNA, or RNA
// where the residue holds O2'.
TEST(PdbReader, SimulationNamesAreReadAsStandardResidues) {
    const std::string atom = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504";
    // Right-justifies the number in columns 23-26, so 4 becomes "   4". The number must have at
    // most four digits, or the unsigned pad length wraps round.
    auto line = [&](const char* residue, const char* name, int number) {
        return with(with(with(atom, 18, residue), 13, name), 23, (std::string(4 - std::to_string(number).size(), ' ') +
                                                                  std::to_string(number))) + "\n";
    };
    // Residues 6 and 7 are both ADE, but just 7 holds O2'. Its N6 comes before that atom and must
    // still end up as RNA, so the choice between DNA and RNA has to reach back to atoms of the
    // residue already read.
    Read r = readText(line("HID", " ND1", 1) + line("HIE", " NE2", 2) + line("CYX", " SG ", 3) + line("DA5", " N6 ", 4) +
                      line("RU3", " N3 ", 5) + line("ADE", " N6 ", 6) + line("ADE", " N6 ", 7) +
                      line("ADE", " O2'", 7) + line("THY", " N3 ", 8));
    const Structure& s = *r.s;
    ASSERT_EQ(s.protein.count, 3);
    ASSERT_EQ(s.nucleic.count, 6);
    const char* protein[][2] = {{"HIS", "HID"}, {"HIS", "HIE"}, {"CYS", "CYX"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.protein.resName[i], Name3::from(protein[i][0]));
        // The table holds an index into modifiedNames for each atom, which is how the file's own
        // name is found again beside the standard one.
        EXPECT_EQ(s.modifiedNames[s.protein.modified[i]], protein[i][1]);
    }
    const char* nucleic[][2] = {{"DA ", "DA5"}, {" U ", "RU3"}, {"DA ", "ADE"}, {" A ", "ADE"}, {" A ", "ADE"},
                                {"DT ", "THY"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s.nucleic.resName[i], Name3::from(nucleic[i][0])) << i;
        EXPECT_EQ(s.modifiedNames[s.nucleic.modified[i]], nucleic[i][1]) << i;
    }
    // Counts are of residues, not atoms: ADE has three atoms here in two residues and is noted
    // with 2. As one of them is DNA and the other RNA, the note gives both readings.
    const std::vector<std::pair<std::string, long>> noted{{"HID as HIS", 1}, {"HIE as HIS", 1}, {"CYX as CYS", 1},
                                                          {"DA5 as DA", 1},  {"RU3 as U", 1},   {"ADE as DA or A", 2},
                                                          {"THY as DT or T", 1}};
    EXPECT_EQ(s.summary.simulationNames, noted);
    EXPECT_TRUE(s.summary.unreadNames.empty());
}

TEST(PdbReader, IgnoresWhatIsNotAnAcceptedAtomRecord) {
    // Each line has good coordinates, so just the record type or the residue name can be the
    // reason it is left out. The first shows that a standard residue name does not save a HETATM
    // record, the second that names are matched by case.
    const std::string ignored[] = {
        "HETATM    1  N   ALA A   1      11.104   6.134  -6.504",
        with(kAla, 18, "ala"),
        with(kAla, 18, "UNK"),
        with(kAla, 18, "XYZ"),
        "ATOM      1  N    DU B   1      11.104   6.134  -6.504",
    };
    for (const std::string& line : ignored) {
        Read r = readText(line + "\n");
        EXPECT_EQ(r.s->protein.count + r.s->nucleic.count, 0) << line;
    }
}

TEST(PdbReader, NucleotideNamesAreTakenFromColumns19To21) {
    // In the first line the chain and the number touch, "B1234", so splitting at blanks would not
    // separate them; the fields have to be cut by column.
    Read r = readText(
        "ATOM      1  N7   DG B1234      1.000   2.000   3.000\n"
        "ATOM      2  N7    G C   5      1.000   2.000   3.000\n"
        "ATOM      3 C1'   DC B   6      1.000   2.000   3.000\n");
    const AtomTable& n = r.s->nucleic;
    ASSERT_EQ(n.count, 3);
    EXPECT_EQ(n.resName[0], Name3("DG "));
    EXPECT_EQ(n.chain[0], 'B');
    EXPECT_EQ(n.res[0], 1234);
    EXPECT_EQ(n.resName[1], Name3(" G "));
    EXPECT_EQ(n.atom[2], Name3("1' "));  // a name from column 13 loses its first character
    EXPECT_EQ(r.s->chainCount, 0);           // nucleic-acid atoms do not count chains
}

TEST(PdbReader, CountsChangesOfChainAlongTheProteinAtoms) {
    // '|' starts another model: the count is one model's, that of the model
    // with the most, never the models' added up.
    auto chains = [](const std::string& ids) {
        std::string text;
        int model = 1;
        for (char c : ids) {
            if (c == '|') text += "ENDMDL\nMODEL     " + std::to_string(++model) + "\n";
            else text += with(kAla, 22, std::string(1, c)) + "\n";
        }
        return readText(text).s->chainCount;
    };
    // ABA gives 3 because a return to an earlier chain is another change. Blank identifiers add
    // nothing, so " A" gives 1. In "A|AB" the second model has the most, 2, and "A|B|C" stays at 1
    // although three letters occur.
    const struct {
        const char* ids;
        int count;
    } cases[] = {
        {"AABB", 2}, {"ABA", 3}, {"  ", 0}, {" A", 1},
        {"AB|AB|AB", 2}, {"AB|A", 2}, {"A|AB", 2}, {" A| A", 1}, {"A|B|C", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(chains(c.ids), c.count) << "'" << c.ids << "'";
}

TEST(PdbReader, KeepsAlternateLocationsAsSeparateAtoms) {
    // The two lines differ in column 17 alone. Equal name, residue and position must not merge
    // them.
    Read r = readText(with(kAla, 17, "A") + "\n" + with(kAla, 17, "B") + "\n");
    EXPECT_EQ(r.s->protein.count, 2);
}

TEST(PdbReader, ShortLinesCrLfEndsAndLongLines) {
    // The first line stops after x, at column 38, and its CR must not be taken for part of a
    // field. The second runs past 10000 characters, so the third checks that reading resumes at
    // the next real line and not somewhere in the overlong one.
    Read r = readText("ATOM      1  N   ALA A   7      11.104\r\n" + kAla + std::string(10000, 'x') + "\r\n" +
                      kAla + "\r\n");
    const AtomTable& p = r.s->protein;
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.res[0], 7);
    EXPECT_EQ(p.pos[0].x, 11.104f);
    EXPECT_EQ(p.pos[0].y, 0.0f);  // missing fields read as blank
    EXPECT_EQ(p.pos[1].z, -6.504f);
    EXPECT_EQ(p.pos[2].z, -6.504f);
}

TEST(PdbReader, LinesSplitAcrossReadBlocksReadAsWhole) {
    // The reader takes its input in blocks of 64 KiB: put a short CRLF line,
    // a full line and an overlong one across the first block end at every
    // split point, the CR and the LF included.
    const std::string shortLine = "ATOM      1  N   ALA A   7      11.104\r\n";
    // Padded to 80 columns, 82 bytes with the CR and LF. The residue number stays 1, while the
    // short line has 7 and the long one 9, so the number tells which probe was read.
    const std::string fullLine = with(kAla, 1, "ATOM  ") + std::string(80 - kAla.size(), ' ') + "\r\n";
    const std::string longLine = with(kAla, 23, "   9") + std::string(100, 'y') + "\r\n";
    for (const std::string* probe : {&shortLine, &fullLine, &longLine}) {
        // The split is the number of the probe's bytes that fall in the first block: at 0 the
        // probe begins the second block, at its full size it ends the first one exactly.
        for (std::size_t split = 0; split <= probe->size(); ++split) {
            std::string text;
            const std::size_t block = 65536;
            while (text.size() + 82 < block - split) text += "REMARK" + std::string(74, '.') + "\n";
            // The loop above stops with 2 to 82 bytes left to fill, so this line has 1 to 81
            // letters and its LF. Without that margin the unsigned count could wrap round to a
            // huge length.
            text += std::string(block - split - text.size() - 1, 'r') + "\n";
            ASSERT_EQ(text.size() + split, block);
            text += *probe + kAla;  // the last line without an LF
            Read r = readText(text);
            const AtomTable& p = r.s->protein;
            // One atom is the probe and the other the line after it. A probe cut in two, or a
            // following line swallowed with it, would change the count or the values below.
            ASSERT_EQ(p.count, 2) << "split " << split;
            EXPECT_EQ(p.res[0], probe == &shortLine ? 7 : probe == &longLine ? 9 : 1) << "split " << split;
            EXPECT_EQ(p.pos[0].x, 11.104f) << "split " << split;
            EXPECT_EQ(p.pos[0].y, probe == &shortLine ? 0.0f : 6.134f) << "split " << split;
            EXPECT_EQ(p.pos[1].z, -6.504f) << "split " << split;
        }
    }
}

TEST(PdbReader, BadNumberNamesTheLineAndTheColumns) {
    try {
        readText("HEADER\n" + with(kAla, 39, "   6.a34") + "\n");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.printed(), "varnelix: test.pdb, line 2, columns 39-46: '   6.a34' is not a number");
        EXPECT_EQ(e.status(), kExitFailure);
    }
    // The same field in an ignored line is never looked at.
    EXPECT_EQ(readText("HETATM" + with(kAla, 39, "   6.a34").substr(6) + "\n").s->protein.count, 0);
}

TEST(PdbReader, ReadsEveryLineWhateverTheLength) {
    // Past the 100000 lines a fixed capacity once held.
    std::string text;
    text.reserve(82L * 100001);
    for (int k = 0; k < 100000; ++k) text += "REMARK\n";
    // The atom comes last, so finding it proves that the reader got through all the lines before
    // it.
    text += kAla + "\n";
    Read r = readText(text);
    EXPECT_EQ(r.s->protein.count, 1);
    EXPECT_EQ(r.s->summary.lines, 100001);
}

TEST(PdbReader, EmptyInput) {
    // No bytes at all is not an error: the reader returns normally and the tables stay empty.
    Read r = readText("");
    EXPECT_EQ(r.s->protein.count, 0);
    EXPECT_EQ(r.s->nucleic.count, 0);
}

}  // namespace
}  // namespace varnelix

namespace varnelix {
namespace {

// Every atom record, kept on request with the text of its fields as read,
// whatever the analysis makes of it: a water, a ligand, a hydrogen of the
// protein (left out of the tables), each of both formats alike.
TEST(AtomRecords, KeptAsReadInBothFormats) {
    const std::string pdb =
        "ATOM      1  N  AALA A   1      11.104   6.134  -6.504  0.60 12.50           N  \n"
        "ATOM      2  H  AALA A   1      11.904   6.134  -6.504  0.60 12.50           H  \n"
        "HETATM    3 ZN    ZN B 101       1.000   2.000   3.000  1.00 20.00          ZN2+\n"
        "HETATM    4  O   HOH C 201      -1.000  -2.000  -3.000  0.50  9.99           O  \n";
    // The same four atoms as the PDB text. A "." or "?" stands for no value and must read as an
    // empty field. The zinc and the water have no label_seq_id, so their numbers 101 and 201 can
    // come from auth_seq_id alone.
    const std::string cif =
        "data_x\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
        "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n"
        "_atom_site.pdbx_formal_charge\n_atom_site.auth_seq_id\n_atom_site.auth_asym_id\n"
        "ATOM 1 N N A ALA A 1 11.104 6.134 -6.504 0.60 12.50 ? 1 A\n"
        "ATOM 2 H H A ALA A 1 11.904 6.134 -6.504 0.60 12.50 ? 1 A\n"
        "HETATM 3 ZN ZN . ZN B . 1.000 2.000 3.000 1.00 20.00 2 101 B\n"
        "HETATM 4 O O . HOH C . -1.000 -2.000 -3.000 0.50 9.99 ? 201 C\n";
    for (const std::string* text : {&pdb, &cif}) {
        const bool isPdb = text == &pdb;
        SCOPED_TRACE(isPdb ? "PDB" : "mmCIF");
        Structure s;
        const OpenedInput in = openInputMemory(text->data(), text->size(), isPdb ? "t.pdb" : "t.cif");
        ReadOptions options;
        options.allRecords = true;
        readStructure(in, s, options);
        const AtomRecords& r = s.records;
        ASSERT_EQ(r.count(), 4u);
        EXPECT_EQ(s.protein.count, 1);  // the hydrogen and the others stay out of the tables
        // One table serves both formats, since the fields are kept as text: "0.60" must not turn
        // into "0.6". The charge differs, because the PDB columns hold "2+" where the mmCIF item
        // holds "2".
        const struct {
            RecordField field;
            std::string_view value[4];
        } rows[] = {
            {RecordField::kAltLoc, {"A", "A", "", ""}},
            {RecordField::kResidue, {"ALA", "ALA", "ZN", "HOH"}},
            {RecordField::kChain, {"A", "A", "B", "C"}},
            {RecordField::kNumber, {"1", "1", "101", "201"}},
            {RecordField::kX, {"11.104", "11.904", "1.000", "-1.000"}},
            {RecordField::kOccupancy, {"0.60", "0.60", "1.00", "0.50"}},
            {RecordField::kBFactor, {"12.50", "12.50", "20.00", "9.99"}},
            {RecordField::kElement, {"N", "H", "ZN", "O"}},
            {RecordField::kCharge, {"", "", isPdb ? "2+" : "2", ""}},
        };
        for (const auto& row : rows)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(r.field(r.records[k], row.field), row.value[k]) << "record " << k << " field "
                                                                         << static_cast<int>(row.field);
        // The PDB name keeps all four columns with their blanks, unlike the trimmed fields above;
        // mmCIF has no columns to keep.
        EXPECT_EQ(r.field(r.records[0], RecordField::kName), isPdb ? " N  " : "N");
        // A record whose atom entered a table points to its row there: table and index together
        // lead to protein atom 0.
        EXPECT_EQ(r.records[0].table, RecordTable::kProtein);
        EXPECT_EQ(r.records[0].atom, 0);
        EXPECT_TRUE(r.records[1].residueHydrogen);
        EXPECT_FALSE(r.records[2].residueHydrogen);
        EXPECT_TRUE(r.records[2].hetero);
        EXPECT_EQ(r.records[3].pos, (Vec3{-1.0f, -2.0f, -3.0f}));
    }
    // Without the option nothing is kept.
    Structure s;
    const OpenedInput in = openInputMemory(pdb.data(), pdb.size(), "t.pdb");
    readStructure(in, s);
    EXPECT_EQ(s.records.count(), 0u);
}

// An occupancy that is not a number is named, with its place, only when
// every record is kept: the analysis never reads it.
TEST(AtomRecords, AnOccupancyThatIsNotANumberIsNamed) {
    // The bad occupancy fills columns 55-60, and the fields before it are good, so the error can
    // come from that field alone.
    const std::string pdb = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  x.60 12.50           N  \n";
    Structure s;
    ReadOptions options;
    options.allRecords = true;
    const OpenedInput in = openInputMemory(pdb.data(), pdb.size(), "t.pdb");
    try {
        readStructure(in, s, options);
        FAIL() << "read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("t.pdb, line 1, columns 55-60"), std::string::npos) << e.what();
    }
    const OpenedInput again = openInputMemory(pdb.data(), pdb.size(), "t.pdb");
    // Reads into the same Structure the failed read was given, now with default options. A count
    // of 1 shows that the bad occupancy is no obstacle and that no atom of the failed read is left
    // in the table.
    readStructure(again, s);
    EXPECT_EQ(s.protein.count, 1);
}

}  // namespace
}  // namespace varnelix
