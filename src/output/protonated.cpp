/*
 * Writes a structure with its modelled polar hydrogens as mmCIF or as PDB, and tells beforehand
 * whether the PDB columns can hold it. One walk over the atom records decides which of them are
 * written and where the added hydrogens come; the check and both writers hand it their own
 * callbacks, so the atoms checked and counted are the ones written, in the same order. An added
 * hydrogen brings its name, its position and the index of its donor, and takes chain, residue,
 * model, occupancy and the rest from the donor's record. The PDB writer does not repeat the check,
 * so it relies on protonatedPdbMisfit having returned an empty string first; the mmCIF writer has
 * no such condition.
 */
#include "output/protonated.hpp"

#include <charconv>
#include <cstring>

#include "text/charconv.hpp"
#include "text/escape.hpp"
#include "text/line.hpp"
#include "text/numbers.hpp"

namespace varnelix {

namespace {

// The serial is written in five columns. The count held against this limit runs over all models
// and includes the added hydrogens.
constexpr int kMaxPdbSerial = 99999;

// The records written, in order: the input's (a run that models the
// hydrogens leaves out the file's own of protein and nucleic acid), each
// residue followed by the hydrogens added to its donors.
template <class Record, class Hydrogen>
void eachAtom(const Result& r, Record&& record, Hydrogen&& hydrogen) {
    const AtomRecords& rs = r.structure.records;
    const bool fileHydrogens = r.settings.inputHydrogens;
    // This index only moves forward, so rs.added must be in ascending order of donor: one out of
    // order would hold back those behind it.
    std::size_t next = 0;  // into rs.added
    const std::size_t n = rs.count();
    // Compares the fields as text, and the residue name as well, so two residues that share a
    // number but not a name are kept apart.
    auto sameResidue = [&rs](const AtomRecord& a, const AtomRecord& b) {
        return a.model == b.model && rs.field(a, RecordField::kChain) == rs.field(b, RecordField::kChain) &&
               rs.field(a, RecordField::kNumber) == rs.field(b, RecordField::kNumber) &&
               rs.field(a, RecordField::kInsertion) == rs.field(b, RecordField::kInsertion) &&
               rs.field(a, RecordField::kResidue) == rs.field(b, RecordField::kResidue);
    };
    for (std::size_t k = 0; k < n; ++k) {
        const AtomRecord& a = rs.records[k];
        // A hydrogen left out still goes on to the test for the residue's end. If it is the last
        // record of its residue, skipping the rest of the step would attach the added hydrogens to
        // a later residue.
        if (!(a.residueHydrogen && !fileHydrogens)) record(a);
        // The last record has no successor and so ends its residue, which lets the hydrogens of
        // the final residue out too.
        if (k + 1 < n && sameResidue(a, rs.records[k + 1])) continue;
        // With a residue in records 10 to 17 and added hydrogens on donors 10 and 14, nothing is
        // taken until k is 17; then both follow, in the order of the list.
        while (next < rs.added.size() && rs.added[next].donor <= k) {
            const AddedHydrogen& h = rs.added[next++];
            hydrogen(h, rs.records[h.donor]);
        }
    }
}

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

// True of an empty field, which the PDB writer leaves blank.
bool printable(std::string_view v) {
    for (const char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return true;
}

// A formal charge as a number: "2+", "-1", "+1", "1"; false for none that reads.
bool chargeOf(std::string_view text, int& charge) {
    text = trimmed(text);
    if (text.empty()) return false;
    int sign = 1;
    // The sign may stand on either side: "2+" leaves "2" with sign 1, "-1" leaves "1" with sign
    // -1. A leading plus has to go in any case, since std::from_chars does not accept one.
    if (text.back() == '+' || text.back() == '-') {
        sign = text.back() == '-' ? -1 : 1;
        text.remove_suffix(1);
    } else if (text.front() == '+' || text.front() == '-') {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "2x" is refused, and a lone "+" leaves nothing to
    // read. On failure the caller's charge stays as it was.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    charge = sign * value;
    return true;
}

// Reads a whole field as a number, blanks around it and a leading plus allowed. Empty text or
// anything after the number gives false.
bool realOf(std::string_view text, float& value) {
    text = trimmed(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const auto [end, ec] = floatFromChars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Within Fw.d of the PDB columns once rounded.
bool fitsColumns(float v, float below, float above) { return v > below && v < above; }

void appendFixed(std::string& out, float v) {
    // Room for the longest finite float: a sign, 39 digits, the point and three decimals make 44
    // characters.
    char buf[64];
    const auto [end, ec] = fixedToChars(buf, buf + sizeof buf, static_cast<double>(v), 3);
    if (ec == std::errc()) out.append(buf, end);
    else out += '?';
}

// The data block's name: its characters where CIF takes them, else '_'.
std::string blockName(const std::string& name) {
    // Works byte by byte, so "my model(1)" becomes "my_model_1_" and a letter of two UTF-8 bytes
    // becomes two underscores.
    std::string out;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        out += ok ? c : '_';
    }
    return out.empty() ? std::string("structure") : out;
}

// The element of an atom whose record gives none, as a reader of the
// PDB format takes it from the name: from columns 13-14 where the name
// stands in them (a blank or a digit in 13: the letter in 14; a name of four
// characters beginning with H: a hydrogen), else its first letter.
std::string inferredElement(std::string_view name, bool pdbColumns) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (pdbColumns && name.size() == 4) {
        // " CA " gives C and "1HB " gives H. Where column 14 holds no letter the answer is empty,
        // without a search further along the name.
        if (name[0] == ' ' || (name[0] >= '0' && name[0] <= '9')) return letter(name[1]) ? std::string(1, upper(name[1])) : "";
        // Must come before the two-letter case, which would turn the hydrogen "HG11" into Hg.
        if (upper(name[0]) == 'H' || upper(name[0]) == 'D') return "H";
        // Two letters from column 13 on are a two-letter element: "CA  " gives Ca, where " CA "
        // was carbon.
        if (letter(name[0]) && letter(name[1]))
            return std::string(1, upper(name[0])) + static_cast<char>(upper(name[1]) - 'A' + 'a');
    }
    for (const char c : name)
        if (letter(c)) return std::string(1, upper(c));
    return "";
}

// The version is joined in as adjacent string literals, so VARNELIX_VERSION must itself be a
// string literal.
constexpr const char* kHeaderLines[] = {
    "Polar hydrogens of every protein and nucleic-acid donor placed by varnelix " VARNELIX_VERSION
    ", each at the one place the run gives it.",
    "Non-polar hydrogens are not modelled.",
};

// Follows the same setting by which eachAtom drops the input's hydrogens, so the remark agrees
// with the atoms in the file.
std::string sourceOfHydrogens(const Result& r) {
    return r.settings.inputHydrogens
               ? "The hydrogens of the input are kept as read; donors whose residue has them carry no others."
               : "The hydrogens the input gives its protein and nucleic acid are left out: these replace them.";
}

}  // namespace

std::string protonatedPdbMisfit(const Result& r) {
    const AtomRecords& rs = r.structure.records;
    std::string why;
    long atoms = 0;
    // Keeps the first misfit only; later ones leave the message alone. The value is escaped
    // because it may hold the very control characters that made it fail.
    auto check = [&why](bool ok, const char* what, std::string_view value) {
        if (ok || !why.empty()) return;
        why = std::string(what) + " '" + tsvEscape(value) + "' does not fit the PDB format's columns";
    };
    auto checkRecord = [&](const AtomRecord& a, std::string_view name, Vec3 pos) {
        // Counted before the early return. The total matters only when every field fits.
        ++atoms;
        if (!why.empty()) return;
        check(trimmed(name).size() <= 4 && printable(name), "the atom name", name);
        const std::string_view residue = rs.field(a, RecordField::kResidue);
        check(residue.size() <= 3 && printable(residue), "the residue name", residue);
        const std::string_view chain = rs.field(a, RecordField::kChain);
        check(chain.size() <= 1 && printable(chain), "the chain name", chain);
        for (const RecordField f : {RecordField::kAltLoc, RecordField::kInsertion}) {
            const std::string_view v = rs.field(a, f);
            check(v.size() <= 1 && printable(v), f == RecordField::kAltLoc ? "the alternate location" : "the insertion code", v);
        }
        const std::string_view element = rs.field(a, RecordField::kElement);
        check(element.size() <= 2 && printable(element), "the element", element);
        const std::string_view number = rs.field(a, RecordField::kNumber);
        int resNo = 0;
        // Four columns hold -999 to 9999. The range is tested only after the text has been read as
        // an integer.
        check(readIntField(number, resNo) && resNo >= -999 && resNo <= 9999, "the residue number", number);
        for (const float c : {pos.x, pos.y, pos.z}) {
            // Eight columns with three decimals hold -999.999 to 9999.999. A NaN fails both
            // comparisons and is reported as well.
            if (fitsColumns(c, -999.9995f, 9999.9995f) || !why.empty()) continue;
            std::string text;
            appendFixed(text, c);
            check(false, "the coordinate", text);
        }
        // The bounds lie half a hundredth outside what six columns with two decimals hold: 999.997
        // would print as 1000.00, seven characters. An empty field passes and is written as
        // blanks.
        for (const RecordField f : {RecordField::kOccupancy, RecordField::kBFactor}) {
            float v = 0;
            const std::string_view text = rs.field(a, f);
            check(text.empty() || (realOf(text, v) && fitsColumns(v, -99.995f, 999.995f)),
                  f == RecordField::kOccupancy ? "the occupancy" : "the B-factor", text);
        }
        int charge = 0;
        const std::string_view q = rs.field(a, RecordField::kCharge);
        // A charge that cannot be read passes, since the writer leaves its columns blank. Only one
        // that reads but needs more than one digit, such as "12+", is a misfit.
        check(q.empty() || !chargeOf(q, charge) || (charge >= -9 && charge <= 9), "the charge", q);
        check(a.model >= -999 && a.model <= 9999, "the model number", std::to_string(a.model));
    };
    // A hydrogen is checked with its donor's fields but its own name and position, just as it will
    // be written.
    eachAtom(r, [&](const AtomRecord& a) { checkRecord(a, rs.field(a, RecordField::kName), a.pos); },
             [&](const AddedHydrogen& h, const AtomRecord& donor) { checkRecord(donor, std::string_view(h.name, 4), h.pos); });
    if (why.empty() && atoms > kMaxPdbSerial)
        why = std::to_string(atoms) + " atoms are more than the PDB format's serial numbers hold (" +
              std::to_string(kMaxPdbSerial) + ")";
    return why;
}

void writeProtonatedCif(Writer& out, const Result& r, const std::string& dataName) {
    const AtomRecords& rs = r.structure.records;
    const std::string name = blockName(dataName);
    // The cleaned name serves both as the block's name and as _entry.id, so the two agree.
    std::string row = "data_" + name + "\n#\n";
    for (const char* line : kHeaderLines) row += std::string("# ") + line + "\n";
    row += "# " + sourceOfHydrogens(r) + "\n#\n_entry.id ";
    appendCifValue(row, name);
    // The header lines once more, now as data: a CIF parser skips the comments above.
    row += "\n#\nloop_\n_database_PDB_remark.id\n_database_PDB_remark.text\n";
    int remark = 0;
    for (const char* line : kHeaderLines) {
        row += std::to_string(++remark) + " ";
        appendCifValue(row, line);
        row += "\n";
    }
    row += std::to_string(++remark) + " ";
    appendCifValue(row, sourceOfHydrogens(r));
    row += "\n#\nloop_\n";
    // The order here must be the order in which write appends its values below. A loop row is
    // matched to its columns by position alone, so a change in one needs the same change in the
    // other.
    for (const char* column :
         {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id",
          "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
          "B_iso_or_equiv", "pdbx_formal_charge", "auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id",
          "pdbx_PDB_model_num"})
        row += std::string("_atom_site.") + column + "\n";
    out.text(row);
    long serial = 0;
    // In CIF "?" stands for an unknown value and "." for one that does not apply; the alternate
    // location and the label number use the latter when empty.
    auto value = [&row](std::string_view v, const char* none = "?") {
        if (v.empty()) row += none;
        else appendCifValue(row, v);
        row += ' ';
    };
    auto write = [&](const AtomRecord& a, std::string_view atomName, std::string_view element, Vec3 pos, bool fromText,
                     bool charged) {
        // The one buffer serves every row, and value appends to it too, so it must be emptied
        // first.
        row.clear();
        row += a.hetero ? "HETATM " : "ATOM ";
        row += std::to_string(++serial);
        row += ' ';
        value(element);
        value(atomName);
        value(rs.field(a, RecordField::kAltLoc), ".");
        value(rs.field(a, RecordField::kResidue));
        const std::string_view labelChain = rs.field(a, RecordField::kLabelChain);
        // Without a label chain in the input, the chain that also fills auth_asym_id stands in for
        // it.
        value(labelChain.empty() ? rs.field(a, RecordField::kChain) : labelChain);
        value(rs.field(a, RecordField::kEntity));
        value(rs.field(a, RecordField::kLabelNumber), ".");
        value(rs.field(a, RecordField::kInsertion));
        const RecordField xyz[3] = {RecordField::kX, RecordField::kY, RecordField::kZ};
        const float c[3] = {pos.x, pos.y, pos.z};
        // Copying the input's text keeps its precision, where formatting would cut 12.3456 to
        // three decimals. Moved atoms and added hydrogens have no text for their position and are
        // formatted.
        for (int k = 0; k < 3; ++k) {
            // The input's digits, which were read as a number.
            if (fromText) row += rs.field(a, xyz[k]);
            else appendFixed(row, c[k]);
            row += ' ';
        }
        value(rs.field(a, RecordField::kOccupancy));
        value(rs.field(a, RecordField::kBFactor));
        int charge = 0;
        // Written as a signed number: "2+" becomes 2 and "1-" becomes -1. A zero that was read is
        // kept as 0, unlike in the PDB file.
        if (charged && chargeOf(rs.field(a, RecordField::kCharge), charge)) row += std::to_string(charge) + ' ';
        else row += "? ";
        value(rs.field(a, RecordField::kNumber));
        value(rs.field(a, RecordField::kResidue));
        value(rs.field(a, RecordField::kChain));
        value(atomName);
        row += std::to_string(a.model);
        row += '\n';
        out.text(row);
    };
    eachAtom(r,
             [&](const AtomRecord& a) {
                 const std::string_view element = rs.field(a, RecordField::kElement);
                 // A named string, because write receives only a view of it and the characters
                 // must last through the call.
                 const std::string inferred =
                     element.empty() ? inferredElement(rs.field(a, RecordField::kName), rs.pdbColumns) : std::string();
                 write(a, trimmed(rs.field(a, RecordField::kName)), element.empty() ? inferred : element, a.pos, !a.moved,
                       true);
             },
             [&](const AddedHydrogen& h, const AtomRecord& donor) {
                 // The donor's charge belongs to the donor alone, so the hydrogen gets "?" there.
                 write(donor, trimmed(std::string_view(h.name, 4)), "H", h.pos, false, false);
             });
    out.text("#\n");
}

void writeProtonatedPdb(Writer& out, const Result& r) {
    const AtomRecords& rs = r.structure.records;
    Line line;
    for (const char* text : kHeaderLines) out.put(line.clear().lit("REMARK     ").lit(text));
    out.put(line.clear().lit("REMARK     ").lit(sourceOfHydrogens(r)));
    bool ensemble = false;
    // MODEL records are written only if some record's model differs from the first's; a file with
    // one model has none, whatever its number. With no records, front() is not reached.
    for (const AtomRecord& a : rs.records) ensemble = ensemble || a.model != rs.records.front().model;
    int serial = 0;
    int model = 0;
    bool inModel = false;
    auto write = [&](const AtomRecord& a, std::string_view name, bool placedName, std::string_view element, Vec3 pos,
                     bool charged) {
        // The flag is needed because 0 can be a model's own number. A model's records must stand
        // together, or it would be opened a second time.
        if (ensemble && (!inModel || a.model != model)) {
            if (inModel) out.put(line.clear().lit("ENDMDL"));
            out.put(line.clear().lit("MODEL").x(5).i(4, a.model));
            model = a.model;
            inModel = true;
        }
        // The serial runs on through all models without starting again, in line with the count in
        // protonatedPdbMisfit.
        line.clear().lit(a.hetero ? "HETATM" : "ATOM  ").i(5, ++serial).x(1);
        // A placed name already carries its blanks for columns 13 to 16; trimming it would lose
        // the difference between " CA " and "CA  ".
        if (placedName) {
            line.field(4, name);
        } else {
            // Columns 14-16 for a name of up to three characters, unless its
            // element has two letters.
            const std::string_view n = trimmed(name);
            // "CA" of carbon becomes " CA", "CA" of calcium starts in column 13, and "HG11" fills
            // all four columns.
            const bool from13 = n.size() >= 4 || trimmed(element).size() == 2;
            line.field(4, from13 ? n : std::string(" ") + std::string(n));
        }
        line.field(1, rs.field(a, RecordField::kAltLoc));
        line.a(3, rs.field(a, RecordField::kResidue)).x(1).field(1, rs.field(a, RecordField::kChain));
        int resNo = 0;
        readIntField(rs.field(a, RecordField::kNumber), resNo);
        line.i(4, resNo).field(1, rs.field(a, RecordField::kInsertion)).x(3);
        line.f(8, 3, pos.x).f(8, 3, pos.y).f(8, 3, pos.z);
        for (const RecordField f : {RecordField::kOccupancy, RecordField::kBFactor}) {
            float v = 0;
            if (realOf(rs.field(a, f), v)) line.f(6, 2, v);
            else line.x(6);
        }
        // The ten blanks bring the element to columns 77 and 78. Unlike the mmCIF writer, this one
        // does not infer an element the input lacks.
        line.x(10).a(2, trimmed(element));
        int charge = 0;
        // Digit first, then sign: -1 is written "1-". A zero charge leaves the columns blank.
        if (charged && chargeOf(rs.field(a, RecordField::kCharge), charge) && charge != 0)
            line.i(1, charge < 0 ? -charge : charge).lit(charge < 0 ? "-" : "+");
        out.put(line);
    };
    eachAtom(r,
             [&](const AtomRecord& a) {
                 write(a, rs.field(a, RecordField::kName), rs.pdbColumns, rs.field(a, RecordField::kElement), a.pos,
                       true);
             },
             [&](const AddedHydrogen& h, const AtomRecord& donor) {
                 write(donor, std::string_view(h.name, 4), true, "H", h.pos, false);
             });
    // Closes the last model; the earlier ones were closed when the next began.
    if (inModel) out.put(line.clear().lit("ENDMDL"));
    out.put(line.clear().lit("END"));
}

}  // namespace varnelix
