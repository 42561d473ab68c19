#include <gtest/gtest.h>

#include <string>

#include "output/tables.hpp"

namespace varnelix {
namespace {

// What the end-to-end tables tests do not reach through a real input: every
// shape of a byte sequence that is or is not well-formed UTF-8.
TEST(TsvEscape, ControlCharactersAndBytesOutsideUtf8BecomeEscapes) {
    struct Case {
        const char* what;
        std::string text, expected;
    };
    const Case cases[] = {
        {"plain text", "NE2 'x\" y", "NE2 'x\" y"},
        {"backslash", "a\\b", "a\\\\b"},
        {"tab, line feed, carriage return", "\t\n\r", "\\t\\n\\r"},
        {"other control characters and DEL", std::string("\x01\x1b\x7f", 3) + std::string(1, '\0'),
         "\\x01\\x1b\\x7f\\x00"},
        {"two-, three- and four-byte characters", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"bytes that never begin a character", "\xff\xfe\xc0\xc1\xf5", "\\xff\\xfe\\xc0\\xc1\\xf5"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"an overlong form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"the highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"a character cut by the end", "a\xe2\x82", "a\\xe2\\x82"},
        {"a character cut by another", "\xe2\x82\xc3\xa9", "\\xe2\\x82\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(tsvEscape(c.text), c.expected) << c.what;
}

}  // namespace
}  // namespace varnelix
