// Writes what the documents say of the options, from the option table:
//   varnelix-option-docs reference    the Markdown table of docs/reference.md
//   varnelix-option-docs man          the body of the man page's OPTIONS
//   varnelix-option-docs completion   completions/varnelix.bash
//   varnelix-option-docs outputs      the output table of docs/reference.md,
//                                     from the catalogue of outputs
// scripts/update-docs puts them in place; a test holds the committed files
// to them.
#include <cstdio>
#include <string>
#include <string_view>

#include "run/options.hpp"

namespace {

using varnelix::kOptions;
using varnelix::OptionRow;
using varnelix::OptionValue;

// Splits a list at single blanks, wraps the words in `open` and `close` and puts `between` among
// them: "report apply" with backticks and ", " becomes "`report`, `apply`". An empty list gives an
// empty string, while two blanks in a row would give an empty item.
std::string words(std::string_view list, std::string_view open, std::string_view close, std::string_view between) {
    std::string out;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(' ', at);
        if (end == std::string_view::npos) end = list.size();
        if (!out.empty()) out += between;
        out.append(open).append(list.substr(at, end - at)).append(close);
        at = end + 1;
    }
    return out;
}

std::string valueCell(const OptionRow& row) {
    switch (row.value) {
        case OptionValue::kNone: return "";
        // The placeholder decides the wording: "real" is a real number, and any other numeric
        // option is described as a whole number.
        case OptionValue::kNumber: return row.placeholder == "real" ? "real number" : "whole number";
        case OptionValue::kWords: return words(row.words, "`", "`", ", ");
        case OptionValue::kFile: return "a file";
        case OptionValue::kFolder: return "a folder";
    }
    return "";
}

void reference() {
    std::printf("| option | value | default | meaning |\n|---|---|---|---|\n");
    for (const OptionRow& row : kOptions) {
        std::string name = "`";
        name += row.name;
        // A flag is shown without its placeholder; its value is described in the second column
        // alone.
        if (!varnelix::isFlag(row) && !row.placeholder.empty()) name.append(" ").append(row.placeholder);
        name += "`";
        if (!row.alias.empty()) name.append(", `").append(row.alias).append("`");
        const std::string fallback = row.fallback.empty() ? "" : std::string(row.fallback);
        // The temporary strings behind these c_str() calls live until the whole printf statement
        // ends, so they can be passed directly.
        std::printf("| %s | %s | %s | %s |\n", name.c_str(), valueCell(row).c_str(), fallback.c_str(),
                    varnelix::optionReference(row).c_str());
    }
}

// Markdown's `code` and *emphasis* as bold and italic, and the characters
// roff gives a meaning of its own escaped.
std::string roff(std::string_view text) {
    std::string out;
    // Two toggles hold the state: a mark opens its font and the next one of its kind returns to
    // roman. Marks must come in pairs, or the rest of the text stays bold or italic. "`--tsv` *x*"
    // becomes "\fB\-\-tsv\fR \fIx\fR".
    bool code = false, emphasis = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (text[i] == '`') {
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (text[i] == '*' && !code) {
            // Inside code an asterisk is ordinary text and falls through to the last branch.
            out += emphasis ? "\\fR" : "\\fI";
            emphasis = !emphasis;
        } else if (text[i] == '\\') {
            out += "\\e";
        } else if (text[i] == '-') {
            // A bare hyphen may be typeset as a typographic one; the escaped form keeps option
            // names such as --tsv copyable from the page.
            out += "\\-";
        } else if (rest.rfind("–", 0) == 0) {
            out += "\\(en";
            // These characters take several bytes, and the loop's own ++i accounts for one, so the
            // index moves on by the size less one. Without this the remaining bytes would be
            // output as stray characters.
            i += std::string_view("–").size() - 1;
        } else if (rest.rfind("Å", 0) == 0) {
            out += "\\(oA";
            i += std::string_view("Å").size() - 1;
        } else if (rest.rfind("°", 0) == 0) {
            out += "\\(de";
            i += std::string_view("°").size() - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

void man() {
    std::printf("Each flag may be written in any letter case; the argument after a flag is\n"
                "its value, never the file name.\n");
    // An entry is a .TP request, a line with the tag and a line with the description; roff relies
    // on that order. An option with fixed choices shows them, joined by "|", in place of its
    // placeholder.
    for (const OptionRow& row : kOptions) {
        std::string item = "\\fB" + roff(row.name) + "\\fR";
        if (row.value == OptionValue::kWords)
            item += " " + words(row.words, "\\fB", "\\fR", "|");
        else if (!row.placeholder.empty())
            item += " \\fI" + roff(row.placeholder) + "\\fR";
        if (!row.alias.empty()) item += ", \\fB" + roff(row.alias) + "\\fR";
        std::string text = roff(varnelix::optionReference(row));
        if (!row.fallback.empty()) text += " Default: " + roff(row.fallback) + ".";
        std::printf(".TP\n%s\n%s\n", item.c_str(), text.c_str());
    }
}

// An empty text stays an empty table cell instead of a bare pair of backticks.
std::string cell(std::string_view text) {
    std::string out;
    if (!text.empty()) out.append("`").append(text).append("`");
    return out;
}

// The versions whose rules lack `rule`: "`--compat 1.0` or `1.1`".
std::string versionsWithout(bool varnelix::Rules::*rule) {
    std::string text;
    // The inner brackets are needed: "!" binds tighter than ".*" and would otherwise apply to the
    // Rules object instead of the chosen member. The first version found opens with "--compat",
    // later ones are joined with "or".
    for (const varnelix::CompatRow& row : varnelix::kCompatRows)
        if (!(varnelix::rulesOf(row.compat).*rule))
            text += (text.empty() ? "`--compat " : " or `") + std::string(row.name) + "`";
    return text;
}

void outputs() {
    using varnelix::Presence;
    std::printf("| file | asked by | written | JSON | Python | batch | what |\n|---|---|---|---|---|---|---|\n");
    for (const varnelix::OutputRow& row : varnelix::kOutputCatalogue) {
        // Stays null for an output that no option asks for, and the table then says "always".
        const varnelix::OutputOptionRow* option = nullptr;
        for (const varnelix::OutputOptionRow& o : varnelix::kOutputOptions)
            if (o.option == row.option) option = &o;
        std::string when;
        switch (row.presence) {
            case Presence::kAlways: break;
            case Presence::kWater: when = "with `--water`"; break;
            case Presence::kEnsemble: when = "of an ensemble"; break;
            case Presence::kFlipsExamined:
            case Presence::kBasePairsFromBonds:
            case Presence::kClashesNamed:
            case Presence::kProtonated:
                // These outputs depend on a rule of the chosen version, so ruleOf supplies the
                // member and the versions are worked out from the compat table. A new version
                // there changes this text without an edit here.
                when = "not under " + versionsWithout(varnelix::ruleOf(row.presence));
                break;
            case Presence::kProtonatedPdb:
                when = "when the structure fits the PDB format, not under " + versionsWithout(varnelix::ruleOf(row.presence));
                break;
        }
        // A string_view need not end in a null character, so its length is passed as the
        // precision, which printf expects as an int.
        std::printf("| `<stem>%.*s` | %s | %s | %s | %s | %s | %.*s |\n", int(row.suffix.size()), row.suffix.data(),
                    option ? cell(option->flag).c_str() : "always", when.c_str(), cell(row.jsonKey).c_str(),
                    cell(row.pythonName).c_str(), cell(row.batchFile).c_str(), int(row.doc.size()), row.doc.data());
    }
}

void completion() {
    std::printf("# bash completion for varnelix: its options, and file names where a file or\n"
                "# folder is wanted. Made by scripts/update-docs from the option table.\n"
                "_varnelix() {\n"
                "    local cur prev\n"
                "    cur=${COMP_WORDS[COMP_CWORD]}\n"
                "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                "    case \"$prev\" in\n");
    for (const OptionRow& row : kOptions) {
        // The case statement looks at the word before the cursor, so it has entries just for
        // options that take a value.
        if (row.value == OptionValue::kNone) continue;
        std::string pattern(row.name);
        if (varnelix::isFlag(row)) {
            // Every letter case of the two letters.
            const char a = row.name[1], b = row.name[2];
            // Right for capital letters only, as the table spells its flags; for -HB the four
            // spellings give the pattern "-HB|-hb|-Hb|-hB".
            const auto lower = [](char c) { return char(c - 'A' + 'a'); };
            const char spellings[4][2] = {{a, b}, {lower(a), lower(b)}, {a, lower(b)}, {lower(a), b}};
            pattern.clear();
            for (const auto& letters : spellings) {
                if (!pattern.empty()) pattern.push_back('|');
                pattern.push_back('-');
                // The pair of letters has no terminating null, so the count must be given.
                pattern.append(letters, 2);
            }
        }
        std::string action;
        switch (row.value) {
            case OptionValue::kNone: break;
            // A number has nothing to suggest; returning here keeps file names from being offered
            // in its place.
            case OptionValue::kNumber: action = "return 0"; break;
            case OptionValue::kWords:
                action = "COMPREPLY=($(compgen -W \"" + std::string(row.words) + "\" -- \"$cur\")); return 0";
                break;
            case OptionValue::kFile: action = "COMPREPLY=($(compgen -f -- \"$cur\")); return 0"; break;
            case OptionValue::kFolder: action = "COMPREPLY=($(compgen -d -- \"$cur\")); return 0"; break;
        }
        std::printf("        %s) %s ;;\n", pattern.c_str(), action.c_str());
    }
    std::string names;
    for (const OptionRow& row : kOptions) names.append(names.empty() ? "" : " ").append(row.name);
    // Reached in the script when the previous word wants no value: a dash brings up the option
    // names, anything else the structure files. The "!" in the -X pattern drops names that do not
    // match, so folders are added by a second compgen to let the user descend into them.
    std::printf("    esac\n"
                "    if [[ \"$cur\" == -* ]]; then\n"
                "        COMPREPLY=($(compgen -W \"%s\" -- \"$cur\"))\n"
                "        return 0\n"
                "    fi\n"
                "    COMPREPLY=($(compgen -f -X '!*.@(pdb|ent|cif|mmcif|pdb.gz|ent.gz|cif.gz|mmcif.gz|PDB|CIF)' -- "
                "\"$cur\")\n"
                "               $(compgen -d -- \"$cur\"))\n"
                "}\n"
                "complete -o filenames -F _varnelix varnelix\n",
                names.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is expected; any other number leaves `what` empty and ends in the usage
    // message. That message goes to standard error, so redirected output does not pick it up.
    const std::string_view what = argc == 2 ? argv[1] : "";
    if (what == "reference") {
        reference();
    } else if (what == "man") {
        man();
    } else if (what == "completion") {
        completion();
    } else if (what == "outputs") {
        outputs();
    } else {
        std::fprintf(stderr, "usage: varnelix-option-docs reference|man|completion|outputs\n");
        return 2;
    }
    return 0;
}
