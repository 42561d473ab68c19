#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/json_writer.hpp"
#include "output/tables.hpp"
#include "temp_dir.hpp"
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

// A CIF value never ends its row early nor starts another: quoted where a
// blank, a quote, a leading special character or a reserved word needs it,
// a control character made harmless.
TEST(Tables, CifValuesAreQuotedAsTheyNeed) {
    struct Case {
        const char* what;
        std::string_view text;
        const char* expected;
    };
    const Case cases[] = {
        {"a plain name", "O5'", "O5'"},
        {"nothing", "", "?"},
        {"a question mark", "?", "'?'"},
        {"a dot", ".", "'.'"},
        {"a blank", "A B", "'A B'"},
        {"a leading quote", "'x", "\"'x\""},
        {"a quote before a blank", "it' s", "\"it' s\""},
        {"both quotes before blanks", "a' b\" c", "\n;a' b\" c\n;\n"},
        {"a leading underscore", "_x", "'_x'"},
        {"a leading semicolon", ";x", "';x'"},
        {"a reserved word", "Data_x", "'Data_x'"},
        {"a line break and a tab", "a\nb\tc", "a_b_c"},
        {"a line break among blanks", "a \n;b", "'a _;b'"},
    };
    for (const Case& c : cases) {
        std::string out;
        appendCifValue(out, c.text);
        EXPECT_EQ(out, c.expected) << c.what;
    }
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

// roundedReal gives a real's number by arithmetic; here it must equal its
// text read back, bit for bit (the sign of zero too), or both be NaN.
double readBack(double value, int decimals) {
    const std::string text = realText(value, decimals);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : std::nan("");
}

::testing::AssertionResult numberIsItsText(double value, int decimals) {
    const double expected = readBack(value, decimals), got = roundedReal(value, decimals);
    if (std::isnan(expected) ? std::isnan(got)
                             : std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(got))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << value << " with " << decimals << " decimals: \""
                                         << realText(value, decimals) << "\" reads " << expected << ", arithmetic gives "
                                         << got;
}

// Where rounding can go wrong: the floats and doubles about the ties
// x.xxx5 of each number of decimals, at the sizes the tables hold and far
// past them, and on the ties themselves where they are binary numbers; the edges of a float's range, of its exact whole numbers
// (2^24) and of the text's 24 columns (a whole part of 18 to 22 digits);
// where the printed integer of a double passes 2^53; zeros, subnormals and
// what is not finite.
TEST(Tables, RoundedRealIsItsTextNearTiesAndEdges) {
    std::vector<double> values = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::nan(""),
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                  std::numeric_limits<float>::denorm_min(), 0x1p24, 0x1p24 + 2, 0x1p24 - 1};
    auto withNeighbours = [&values](double v, bool asFloat) {
        for (const double sign : {1.0, -1.0}) {
            if (asFloat) {
                float f = static_cast<float>(sign * v), g = f;
                for (int k = 0; k < 4; ++k, f = std::nextafter(f, -INFINITY), g = std::nextafter(g, INFINITY))
                    values.insert(values.end(), {f, g});
            } else {
                double f = sign * v, g = f;
                for (int k = 0; k < 4; ++k, f = std::nextafter(f, -INFINITY), g = std::nextafter(g, INFINITY))
                    values.insert(values.end(), {f, g});
            }
        }
    };
    for (int d = 1; d <= kMostRealDecimals; ++d) {
        const double unit = std::pow(10.0, -d);
        for (const double whole : {0.0, 1.0, 2.0, 3.0, 9.0, 16.0, 99.0, 179.0, 359.0, 999.0, 4095.0, 65535.0, 1e6})
            for (int k = 0; k < 20; ++k) {
                withNeighbours(whole + (k + 0.5) * unit, true);
                withNeighbours(whole + (std::pow(10.0, d) - 1 - k + 0.5) * unit, false);
            }
        for (int digits = 17; digits <= 23; ++digits) withNeighbours(std::pow(10.0, digits), true);
        // The ties a binary number holds exactly, odd / 2^(d+1); past a whole
        // number too wide for a float, they are a double's.
        for (const double whole : {0.0, 7.0, 0x1p25 + 1, 0x1p30, 1e12 + 7})
            for (int odd = 1; odd < 64; odd += 2) withNeighbours(whole + std::ldexp(odd, -(d + 1)), false);
        withNeighbours(0x1p53 / std::pow(10.0, d), false);
        withNeighbours(0x1p52 / std::pow(10.0, d), false);
    }
    for (int e = -30; e <= 64; ++e) withNeighbours(std::ldexp(1.0, e), false);
    for (int e = -30; e <= 64; ++e) withNeighbours(std::ldexp(1.0, e), true);
    for (const double v : values)
        for (int d = 1; d <= kMostRealDecimals; ++d) ASSERT_TRUE(numberIsItsText(v, d));
    EXPECT_THROW(roundedReal(1.0, 0), std::invalid_argument);
    EXPECT_THROW(roundedReal(1.0, kMostRealDecimals + 1), std::invalid_argument);
}

// A dense sweep: a million floats in the ranges of the tables' columns
// (distances, angles, torsions, coordinates), floats of any bits, and the
// doubles of the statistics (shares, means) and of any bits.
TEST(Tables, RoundedRealIsItsTextOverAMillionValues) {
    std::mt19937_64 random(20261215);
    auto uniform = [&random](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    const double ranges[][2] = {{0, 10}, {0, 180}, {-360, 360}, {-1000, 1000}, {-1e5, 1e5}};
    for (int k = 0; k < 1000000; ++k) {
        const double* range = ranges[k % 5];
        const float v = static_cast<float>(uniform(range[0], range[1]));
        ASSERT_TRUE(numberIsItsText(v, 1 + k % kMostRealDecimals));
    }
    for (int k = 0; k < 200000; ++k) {
        const auto bits = static_cast<std::uint32_t>(random());
        ASSERT_TRUE(numberIsItsText(std::bit_cast<float>(bits), 1 + k % kMostRealDecimals));
        ASSERT_TRUE(numberIsItsText(std::bit_cast<double>(random()), 1 + k % kMostRealDecimals));
        const int models = 2 + static_cast<int>(random() % 200);
        ASSERT_TRUE(numberIsItsText(static_cast<double>(random() % (models + 1)) / models, 3));
        ASSERT_TRUE(numberIsItsText(uniform(0, 200), 3));
    }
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
    auto with = [](std::span<const Column> c, bool source, std::span<const Column> strengths = {}) {
        std::vector<Column> all(c.begin(), c.end());
        if (source) all.push_back(kHydrogenSourceColumn);
        all.insert(all.end(), strengths.begin(), strengths.end());
        return all;
    };
    const Case cases[] = {
        {"record", with(kRecordColumns, true, kRecordStrengthColumns), {"hydrogen_source", "energy"}},
        {"bond", with(kBondColumns, true, kBondStrengthColumns), {"hydrogen_source", "planar_energy", "best_energy"}},
        {"clash", with(kClashColumns, false), {}},
        {"residue_summary", with(kResidueColumns, false), {}},
        {"water_bridge", with(kWaterColumns, false), {"direct_bond"}},
        {"persistent_bond", with(kPersistenceColumns, false), {}},
        {"flip", with(kFlipColumns, false), {}},
        {"base_pair", with(kPairColumns, false), {}},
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


// The writer, walked through a document member by member, must give the
// bytes of nlohmann's dump of the same tree, in both layouts: invalid UTF-8
// replaced, not-finite reals as null, empty and nested containers, and text
// handed on to a file in pieces equal to the text made whole.
void walk(const nlohmann::ordered_json& v, JsonWriter& out) {
    switch (v.type()) {
        case nlohmann::json::value_t::object:
            out.beginObject();
            for (const auto& [k, member] : v.items()) {
                out.key(k);
                walk(member, out);
            }
            out.endObject();
            break;
        case nlohmann::json::value_t::array:
            out.beginArray();
            for (const auto& element : v) walk(element, out);
            out.endArray();
            break;
        case nlohmann::json::value_t::string: out.text(v.get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: out.integer(v.get<std::int64_t>()); break;
        case nlohmann::json::value_t::number_float: out.real(v.get<double>()); break;
        case nlohmann::json::value_t::boolean: out.boolean(v.get<bool>()); break;
        default: out.null(); break;
    }
}

// Where two long texts part, rather than a diff of them whole.
::testing::AssertionResult sameText(const std::string& got, const std::string& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    std::size_t k = 0;
    while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
    const std::size_t from = k < 40 ? 0 : k - 40;
    return ::testing::AssertionFailure() << "they part at byte " << k << ": got '" << got.substr(from, 80)
                                         << "', expected '" << expected.substr(from, 80) << "'";
}

TEST(JsonWriter, GivesTheBytesOfDumpOnAwkwardDocuments) {
    using Json = nlohmann::ordered_json;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Json awkward = {
        {"invalid utf-8", std::string("a\xff\xc3(\xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80 cut \xe2\x82")},
        {"controls and quotes", std::string("\t\n\r\x01\x1f\x7f \"q\" \\ </script> \xe2\x80\xa8") + std::string(1, '\0')},
        {"kept utf-8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"reals", {0.0, -0.0, 0.1, 2.438, 1e21, 1e-7, 123456789.125, -3.0, nan, inf, -inf}},
        {"integers", {0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}},
        {"empty object", Json::object()},
        {"empty array", Json::array()},
        {"nested", {Json::array(), {Json::array(), {1, {{"k", Json::object()}}}}, Json::object(), nullptr}},
        {"flags", {true, false, nullptr}},
        {std::string("key \xff\t"), "a key of odd bytes"},
    };
    // A table-like array long enough to be handed on in several pieces.
    Json rows = Json::array();
    for (int k = 0; k < 5000; ++k) rows.push_back({{"section", "planar_protein"}, {"n", k}, {"x", k / 7.0}, {"h", nullptr}});
    awkward["rows"] = rows;
    const Json cases[] = {awkward, Json::object(), Json::array(), Json("only text"), Json(nan), rows};
    const auto replace = Json::error_handler_t::replace;
    for (const Json& doc : cases) {
        JsonWriter indented(JsonWriter::Layout::kIndented), compact(JsonWriter::Layout::kCompact);
        walk(doc, indented);
        walk(doc, compact);
        const std::string expected = doc.dump(1, '\t', false, replace);
        EXPECT_TRUE(sameText(indented.take(), expected));
        EXPECT_TRUE(sameText(compact.take(), doc.dump(-1, ' ', false, replace)));
        // A whole value dumped at a depth lays out as the members walked.
        JsonWriter nested(JsonWriter::Layout::kIndented);
        nested.beginObject().key("a").beginArray().value(doc).endArray().endObject();
        EXPECT_TRUE(sameText(nested.take(), Json({{"a", {doc}}}).dump(1, '\t', false, replace)));

        test::TempDir dir;
        const std::string path = (dir / "doc.json").string();
        {
            Writer file = Writer::create(path);
            JsonWriter streamed(file, JsonWriter::Layout::kIndented);
            walk(doc, streamed);
            streamed.flush();
            file.close();
        }
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(sameText(std::string(std::istreambuf_iterator<char>(in), {}), expected));
    }
}

// Rows streamed to the JSON and TSV sinks as a builder hands them on: the
// cells' kinds, a missing value, text that needs escaping, a real that has
// no digits in its cell.
TEST(JsonWriter, RowSinksWriteEachCellAsItsColumnAsks) {
    static constexpr Column kColumns[] = {textColumn("name", ""), integerColumn("n", ""), realColumn("x", 3, ""),
                                          optional(realColumn("y", 1, ""))};
    const std::string odd("A\t\xff" "B");
    const Cell rows[][4] = {
        {{Value::Kind::kText, odd}, {Value::Kind::kInteger, {}, -7}, {Value::Kind::kReal, {}, 0, 2.4375f}, {}},
        {{Value::Kind::kText, ""}, {Value::Kind::kInteger, {}, 0}, {Value::Kind::kReal, {}, 0, 1e30f},
         {Value::Kind::kReal, {}, 0, -0.04f}},
    };
    auto stream = [&rows](RowSink& sink, std::size_t count) {
        sink.begin(kColumns);
        for (std::size_t r = 0; r < count; ++r) sink.row(rows[r]);
        sink.end();
    };
    JsonWriter json(JsonWriter::Layout::kCompact);
    json.beginObject();
    JsonRowSink rowsSink(json, [](std::size_t row, JsonWriter& out) { out.key("row").integer(static_cast<std::int64_t>(row)); });
    json.key("t");
    stream(rowsSink, 2);
    JsonRowSink emptySink(json);
    json.key("t");
    stream(emptySink, 0);
    json.endObject();
    EXPECT_EQ(json.take(),
              "{\"t\":[{\"name\":\"A\\t\xef\xbf\xbd" "B\",\"n\":-7,\"x\":2.438,\"y\":null,\"row\":0},"
              "{\"name\":\"\",\"n\":0,\"x\":null,\"y\":-0.0,\"row\":1}],\"t\":[]}");

    std::string tsv;
    TsvSink tsvSink(tsv, "in\tput");
    stream(tsvSink, 2);
    EXPECT_EQ(tsv, "in\\tput\tA\\t\\xffB\t-7\t2.438\t\n"
                   "in\\tput\t\t0\t" + std::string(24, '*') + "\t-0.0\n");
}

}  // namespace
}  // namespace varnelix
