/*
 * Holds the command line's options as constant data, with the few functions that turn a row into
 * text. Each row of kOptions ties a spelling to its Option value, to the kind of value that
 * follows it and to its descriptions, so a reader of the table needs no list of its own. The texts
 * of output options are not kept here: optionHelp and optionReference first ask the catalogue of
 * outputs by the row's name, and fall back on the row's own text when it has no entry. Nothing
 * here changes at run time, so there is no order of calls to keep.
 */
#pragma once
// The program's one option table. The parser, the help text, the man page's
// OPTIONS, the bash completion and the option reference (docs/reference.md)
// are all made from it, so that none can name an option the others lack.
#include <string>
#include <string_view>

#include "output/catalogue.hpp"

namespace varnelix {

// The values run in the order of the rows of kOptions, from kHB to kHelp, and each row also names
// its own value. A new option therefore needs a value here and a row there.
enum class Option {
    kHB, kHA, kNH, kPP,
    kAllDonors, kTsv, kJson, kPymol, kHtml, kSvg, kProtonated, kModified, kWater, kFlips, kCompat, kHydrogens,
    kBatch, kFrom, kJobs, kOutDir, kVersion, kVerbose, kHelp
};

// What the completion offers after an option.
enum class OptionValue { kNone, kNumber, kWords, kFile, kFolder };

// Rows are filled by position, and seven of the nine fields are string views, so two strings in
// the wrong order still compile and only show up as wrong text. The views own nothing; they stay
// valid because the table is built from string literals. A placeholder is given exactly when the
// option takes a value, and words only for kWords. The fallback is wording for a reader, such as
// "beside the input", and not necessarily something that could be typed as the value.
struct OptionRow {
    std::string_view name;         // "-HB" (any letter case) or "--tsv"
    std::string_view alias;        // another spelling, or empty
    Option option;
    OptionValue value;
    std::string_view placeholder;  // the value's name in the help text and the reference
    std::string_view words;        // for kWords: the values, blank-separated
    std::string_view fallback;     // the default, as the reference shows it
    // --help: a flag's lines of the usage text ('\n' between them), a long
    // option's one line after its name. Empty for an output option, whose
    // texts are its outputs' (optionHelp).
    std::string_view help;
    // The reference and the man page: Markdown with `code` and *emphasis* only.
    std::string_view reference;
};

// Tells the short options in capitals from the long ones by shape alone: "-HB" has three
// characters and no second dash, "--tsv" has five. The test of the second character keeps a long
// name of one letter, which also has three characters, from counting as a flag. The alias is not
// looked at, so the row of "--help" is no flag although it can be written "-h".
constexpr bool isFlag(const OptionRow& row) { return row.name.size() == 3 && row.name[1] != '-'; }

// Neighbouring literals in a row are joined without a separator, so the blank or '\n' between two
// pieces has to stand inside one of them. The help of -HB and -HA ends with a line break and that
// of -NH and -PP does not; whoever prints these texts has to allow for both. The six rows from
// --tsv to --svg and --protonated leave help and reference empty because their texts come from the
// catalogue. For -PP the words are only what is worth offering: as its reference says, another
// argument after it is taken too.
inline constexpr OptionRow kOptions[] = {
    {"-HB", "", Option::kHB, OptionValue::kNumber, "real", "", "3.0",
     " -HB [real]   Upper cut-off distance between modelled hydrogen atom and\n"
     "              hydrogen bond acceptor [DEFAULT = 3.0]\n",
     "Upper cut-off of the hydrogen–acceptor distance, in Å, at least 1.6 (no distance below 1.6 Å counts, so a lower cut-off is refused)."},
    {"-HA", "", Option::kHA, OptionValue::kNumber, "real", "", "90.0",
     " -HA [real]   Lower cut-off angle between HB donor, modelled hydrogen\n"
     "              atom and HB acceptor [DEFAULT = 90.0]\n",
     "Lower cut-off of the donor–hydrogen–acceptor angle, in degrees, from 0 to below 180; the angle must be "
     "strictly greater."},
    {"-NH", "", Option::kNH, OptionValue::kNumber, "real", "", "3.5",
     " -NH [real]   Upper cut-off distance between HB donor (non-hydrogen)\n"
     "              and HB acceptor [DEFAULT = 3.5]",
     "Upper cut-off of the donor–acceptor distance between the heavy atoms, in Å."},
    {"-PP", "", Option::kPP, OptionValue::kWords, "[bool]", "1 0 yes no true false", "off",
     " -PP [bool] Whether protein-protein interaction is requested",
     "Also take protein atoms of other chains as acceptors, when the file has more than one protein chain. "
     "`1`, `yes` or `true` after it turns the mode on, `0`, `no` or `false` leaves it off; any other argument "
     "after it is its value all the same, and ignored."},
    {"--all-donors", "", Option::kAllDonors, OptionValue::kNone, "", "", "",
     "also model the 2'-, 3'- and 5'-hydroxyls of nucleic acids and N-terminal amines",
     "Also model the 2'-, 3'- and 5'-hydroxyls of the sugars and the amines of chain starts: a sixth report "
     "section, `rotatable_nucleic`."},
    {"--tsv", "", Option::kTsv, OptionValue::kNone, "", "", "", "", ""},
    {"--json", "", Option::kJson, OptionValue::kNone, "", "", "", "", ""},
    {"--pymol", "", Option::kPymol, OptionValue::kNone, "", "", "", "", ""},
    {"--html", "", Option::kHtml, OptionValue::kNone, "", "", "", "", ""},
    {"--svg", "", Option::kSvg, OptionValue::kNone, "", "", "", "", ""},
    {"--protonated", "", Option::kProtonated, OptionValue::kNone, "", "", "", "", ""},
    {"--modified", "", Option::kModified, OptionValue::kNone, "", "", "",
     "read the modified residues the file declares as their standard parents",
     "Read the modified residues the file declares (`MODRES`, `_pdbx_struct_mod_residue`) as their standard "
     "parents."},
    {"--water", "", Option::kWater, OptionValue::kNone, "", "", "",
     "also find the waters that bridge protein and nucleic acid",
     "Also read the waters (HOH, WAT, DOD, H2O) and find those that bridge protein and nucleic acid."},
    {"--flips", "", Option::kFlips, OptionValue::kWords, "MODE", "report apply", "report",
     "report (default): name the amides and histidine rings the bonds favour turned; apply: analyse them turned",
     "Every asparagine, glutamine and histidine with a side-chain atom within 4.0 Å of the nucleic acid is also "
     "analysed with its amide or ring turned 180°; it is a flip candidate when turned it makes more bonds, or a "
     "donor–donor or acceptor–acceptor contact fewer without a bond fewer. `report` names the candidates; "
     "`apply` analyses them turned and writes them turned into `<stem>_HB.pdb`, not with `--compat 1.0` or "
     "`1.1`."},
    {"--compat", "", Option::kCompat, OptionValue::kWords, "V", "1.0 1.1 1.2", "",
     "give the records of version V, 1.0 or 1.1 (see the reference: what is counted as a hydrogen bond)",
     "Give the records of version `1.0` or `1.1` byte for byte (see "
     "`docs/compatibility.md`); the current version's number names the current rules."},
    {"--hydrogens", "", Option::kHydrogens, OptionValue::kWords, "H", "model input", "model",
     "model: model every donor's hydrogens [DEFAULT]; input: donors whose hydrogens the file gives bond through them",
     "Where the donors' hydrogens come from. `model`: every donor's hydrogens are modelled; `input`: the "
     "hydrogens of the file (H or D, by any naming; NMR ensembles, neutron structures, simulation frames, "
     "protonated models) are kept, and every donor that has some bonds through them as they stand, one record "
     "per hydrogen and acceptor, without a scan; donors without them are modelled. `input` not with "
     "`--compat 1.0` or `1.1`."},
    {"--batch", "", Option::kBatch, OptionValue::kNone, "", "", "",
     "run every structure named (any number of them)",
     "Run every structure named, and the structure files of every folder named (see Batch runs in `docs/guide.md`)."},
    {"--from", "", Option::kFrom, OptionValue::kFile, "LIST", "", "",
     "take the structure names from LIST, one per line (- for standard input); a batch",
     "Read structure names from the file `LIST`, one per line (`-`: standard input; blank lines and a CR before "
     "the line end are dropped); implies `--batch`; names given as arguments come first."},
    {"--jobs", "", Option::kJobs, OptionValue::kNumber, "N", "", "the number of cores",
     "run N structures of a batch at once [DEFAULT = the number of cores]",
     "Run `N` structures of a batch at once, 1 to 1024."},
    {"--out-dir", "", Option::kOutDir, OptionValue::kFolder, "DIR", "", "beside the input",
     "write every output into DIR, made when missing",
     "Write every output into `DIR`, made with its parents when missing."},
    {"--version", "", Option::kVersion, OptionValue::kNone, "", "", "",
     "print the version",
     "Print `varnelix` and its version; with `--verbose`, the notices of the software it carries."},
    {"--verbose", "", Option::kVerbose, OptionValue::kNone, "", "", "",
     "with --version, also print the notices of the software varnelix carries",
     "With `--version`, also print the notices of the software varnelix carries."},
    {"--help", "-h", Option::kHelp, OptionValue::kNone, "", "", "",
     "print this text",
     "Print the usage text and the long options, one line each."},
};

// The texts of a row, an output option's made from the catalogue of outputs.
inline std::string optionHelp(const OptionRow& row) {
    // The catalogue wins: when it knows the name, the row's own help is not read, so text added to
    // such a row would not appear. The lookup goes by name, neither by alias nor by Option, so the
    // spelling must agree in both tables. An output row missing from the catalogue would come out
    // with an empty help.
    if (const OutputOptionRow* o = outputOptionOf(row.name)) return outputOptionHelp(o->option);
    // Copied into a string because the catalogue's texts are made on the spot, and both branches
    // must return the same type.
    return std::string(row.help);
}
// Goes the same way as optionHelp, with the Markdown text in place of the plain one. The two must
// keep using the same lookup, or an option could take one text from the catalogue and the other
// from its row.
inline std::string optionReference(const OptionRow& row) {
    if (const OutputOptionRow* o = outputOptionOf(row.name)) return outputOptionReference(o->option);
    return std::string(row.reference);
}

}  // namespace varnelix
