#pragma once
// Escaping of text from the input for the formats it is written into: TSV
// cells (and the console lines that quote a name), and JSON inside an HTML
// script element.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnelix {

// A value for a TSV cell: backslash, tab, line breaks and other control
// characters written as \\, \t, \n, \r and \xHH; so is every byte that is
// not part of well-formed UTF-8, so the table is always UTF-8.
std::string tsvEscape(std::string_view text);
// The same, appended to `out`: a table's cells cost no string each.
void appendTsvEscaped(std::string& out, std::string_view text);
// The length of the well-formed UTF-8 sequence of two bytes or more that
// `text` starts with (no overlong forms, surrogates or code points past
// U+10FFFF); 0 for none.
std::size_t utf8Length(std::string_view text);

// A value for a CIF (mmCIF) file, appended to `out`: bare where it can be,
// else in single or double quotes, else (a value holding both "' " and
// "\" ") as a text field; an empty value is '?'. CIF has no escapes: a
// control character (a line break among them) becomes '_', so that no
// value can end its row or begin another.
void appendCifValue(std::string& out, std::string_view value);

// JSON made safe inside an HTML script element: "<", ">", "&", U+2028 and
// U+2029 written as \u escapes, so no value can end the element.
std::string scriptSafe(std::string json);

}  // namespace varnelix
