/*
 * Turns arbitrary input text into forms that cannot break the table, script element or CIF row
 * they are written into. The TSV pair shares one loop, which asks utf8Length at each byte of 0x80
 * or above whether a whole sequence may pass. CIF values take another route, since that format has
 * no escapes: the reserved-word and quote checks choose the mildest enclosure that still reads
 * back as one value. The functions share no state, and the appending ones leave what `out` already
 * holds.
 */
#include "text/escape.hpp"

namespace varnelix {

// The text must hold at least one byte, since the lead is read before any size check.
std::size_t utf8Length(std::string_view text) {
    auto at = [text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(0);
    std::size_t n = 0;
    // Four leads narrow this range: E0 80 would begin an overlong form, ED A0 a surrogate, F0 80
    // another overlong form and F4 90 a code point past U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // The size test must come first, as it keeps at(1) and the loop below inside the text.
    if (text.size() < n || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(k) < 0x80 || at(k) > 0xbf) return 0;
    return n;
}

std::string tsvEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendTsvEscaped(out, text);
    return out;
}

void appendTsvEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t k = 0; k < text.size();) {
        const char c = text[k];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Well-formed UTF-8 passes whole; any other byte is escaped, so
            // that the table stays UTF-8 for the readers that insist on it.
            const std::size_t n = utf8Length(text.substr(k));
            if (n > 0) {
                out.append(text.substr(k, n));
                k += n;
                continue;
            }
        }
        // Only one byte is consumed, so a broken sequence is escaped byte by byte and scanning
        // resumes right after it: E2 82 followed by 'A' gives \xe2\x82A.
        ++k;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20 || u >= 0x7f) {
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
}

std::string scriptSafe(std::string json) {
    std::string out;
    out.reserve(json.size() + json.size() / 16);
    for (std::size_t k = 0; k < json.size(); ++k) {
        const char c = json[k];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (c == '\xe2' && k + 2 < json.size() && json[k + 1] == '\x80' && (json[k + 2] == '\xa8' || json[k + 2] == '\xa9')) {
            // These two separators are the three bytes E2 80 A8 and E2 80 A9; the loop's own step
            // passes the first, this branch the other two.
            out += json[k + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            k += 2;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Matches prefixes without regard to case, so "DATA_1" and "loop_x" both count as reserved; the
// words passed in must be lower case.
bool cifReserved(std::string_view v) {
    auto startsWithWord = [v](std::string_view word) {
        if (v.size() < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            char c = v[k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[k]) return false;
        }
        return true;
    };
    return startsWithWord("data_") || startsWithWord("save_") || startsWithWord("loop_") ||
           startsWithWord("global_") || startsWithWord("stop_");
}

// Whether `quote` may enclose the value: no quote of its kind followed by
// a blank inside it (which would end it early).
bool quotable(std::string_view v, char quote) {
    // A quote in the last place is not counted, because the closing quote follows it rather than a
    // blank: a'b and b' pass, a' b does not.
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
        if (v[k] == quote && (v[k + 1] == ' ' || v[k + 1] == '\t')) return false;
    return true;
}

}  // namespace

void appendCifValue(std::string& out, std::string_view value) {
    if (value.empty()) {
        out += '?';
        return;
    }
    // Bare ? and . are CIF's marks for an unknown and an inapplicable value, so text that is just
    // one of them needs quotes to stay text.
    bool bare = !cifReserved(value) && value != "?" && value != ".";
    const char first = value[0];
    if (first == '_' || first == '#' || first == '$' || first == '\'' || first == '"' || first == '[' || first == ']' ||
        first == ';')
        bare = false;
    // Most values (names, numbers) go in as they are, with no copy.
    if (bare) {
        bool plain = true;
        for (const char c : value) {
            const unsigned char u = static_cast<unsigned char>(c);
            plain = plain && u > 0x20 && u != 0x7f;
        }
        if (plain) {
            out += value;
            return;
        }
    }
    std::string clean;
    clean.reserve(value.size());
    for (const char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            clean += '_';
            continue;
        }
        // A blank would split a bare value in two.
        if (c == ' ') bare = false;
        clean += c;
    }
    // A quote the value does not hold, where it can: stricter readers than
    // CIF 1.1's take it too.
    const bool hasSingle = clean.find('\'') != std::string::npos, hasDouble = clean.find('"') != std::string::npos;
    if (bare) {
        out += clean;
    } else if (!hasSingle) {
        out.append(1, '\'').append(clean).append(1, '\'');
    } else if (!hasDouble) {
        out.append(1, '"').append(clean).append(1, '"');
    } else if (quotable(clean, '\'')) {
        // Reached only when both kinds of quote occur: 5'-"x" still goes in single quotes, as its
        // ' stands before a hyphen.
        out.append(1, '\'').append(clean).append(1, '\'');
    } else if (quotable(clean, '"')) {
        out.append(1, '"').append(clean).append(1, '"');
    } else {
        // A line of its own between semicolons: nothing in it can end it.
        out.append("\n;").append(clean).append("\n;\n");
    }
}

}  // namespace varnelix
