#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "output/tables.hpp"
#include "text/escape.hpp"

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

// A real's text rounds its exact binary value half to even, as the report
// does, for the floats of the records and the doubles of a statistic alike;
// its number is that text's.
TEST(Tables, RealsRoundAsTheReportAndReadBackAsTheirText) {
    struct Case {
        double value;
        int decimals;
        const char* text;
        double number;
    };
    const Case cases[] = {
        {2.4375f, 3, "2.438", 2.438},  // a float on a tie: to the even digit
        {0.0625, 3, "0.062", 0.062},  // a share on a tie
        {1.0 / 3.0, 3, "0.333", 0.333},  // a double that no float equals
        {2.0 / 3.0, 3, "0.667", 0.667},
        {2.4345f, 3, "2.434", 2.434},  // the float below 2.4345, as the report prints it
        {-0.04f, 1, "-0.0", -0.0},
        {16.0f, 1, "16.0", 16.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(realText(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(roundedReal(c.value, c.decimals), c.number) << c.value;
    }
    EXPECT_TRUE(std::signbit(roundedReal(-0.04f, 1)));
    EXPECT_TRUE(std::isnan(roundedReal(std::numeric_limits<double>::infinity(), 3)));
}

// The JSON Schema is written by hand, with the enums and the conditions of
// each section; every column of a table must be in it, required unless a run
// may leave it out, with the JSON type its values take (null where a row may
// lack a value).
TEST(Tables, TheJsonSchemaGivesEveryColumnWithItsType) {
    std::ifstream in(VARNELIX_TEST_DATA "/../../docs/varnelix.schema.json");
    ASSERT_TRUE(in);
    const nlohmann::json schema = nlohmann::json::parse(in);
    const nlohmann::json& defs = schema.at("$defs");
    auto resolved = [&defs](nlohmann::json p) {
        while (p.contains("$ref")) {
            const std::string ref = p["$ref"];
            p = defs.at(ref.substr(std::string("#/$defs/").size()));
        }
        return p;
    };
    auto typesOf = [](const nlohmann::json& p) {
        std::set<std::string> types;
        if (p.contains("type")) {
            if (p["type"].is_string()) types.insert(p["type"].get<std::string>());
            else
                for (const auto& t : p["type"]) types.insert(t.get<std::string>());
        }
        std::vector<nlohmann::json> values;
        if (p.contains("const")) values.push_back(p["const"]);
        if (p.contains("enum")) values.insert(values.end(), p["enum"].begin(), p["enum"].end());
        for (const nlohmann::json& v : values)
            types.insert(v.is_null() ? "null" : v.is_string() ? "string" : v.is_number_integer() ? "integer" : "number");
        return types;
    };
    struct Case {
        const char* def;
        std::vector<Column> columns;
        std::set<std::string_view> optionalKeys;  // left out by some runs
    };
    auto with = [](std::span<const Column> c, bool source) {
        std::vector<Column> all(c.begin(), c.end());
        if (source) all.push_back(kHydrogenSourceColumn);
        return all;
    };
    const Case cases[] = {
        {"record", with(kRecordColumns, true), {"hydrogen_source"}},
        {"bond", with(kBondColumns, true), {"hydrogen_source"}},
        {"residue_summary", with(kResidueColumns, false), {}},
        {"water_bridge", with(kWaterColumns, false), {"direct_bond"}},
        {"persistent_bond", with(kPersistenceColumns, false), {}},
        {"flip", with(kFlipColumns, false), {}},
    };
    for (const Case& c : cases) {
        const nlohmann::json& def = defs.at(c.def);
        std::vector<std::string> required;
        for (const Column& column : c.columns)
            if (!c.optionalKeys.count(column.name)) required.emplace_back(column.name);
        EXPECT_EQ(def.at("required").get<std::vector<std::string>>(), required) << c.def;
        for (const Column& column : c.columns) {
            const std::string name(column.name);
            ASSERT_TRUE(def.at("properties").contains(name)) << c.def << " " << name;
            std::set<std::string> expected{column.type == ColumnType::kText      ? "string"
                                           : column.type == ColumnType::kInteger ? "integer"
                                                                                 : "number"};
            if (column.optional) expected.insert("null");
            EXPECT_EQ(typesOf(resolved(def["properties"][name])), expected) << c.def << " " << name;
        }
    }
}

}  // namespace
}  // namespace varnelix
