/*
 * Checks number and text formatting, parsing and file output against literal answers or a second
 * route to the same result. Output cases build a Line and compare its view; input cases hand a
 * text to a reader and compare the verdict first, the value only after a success. Writer cases put
 * Lines into a file and read it back, so the writer must be closed or destroyed before the file is
 * compared. Larger sweeps take their reference from snprintf, from the same field one column
 * wider, or from the standard charconv functions. The random sweeps start from fixed seeds, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/charconv.hpp"
#include "text/error.hpp"
#include "text/numbers.hpp"
#include "text/writer.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

// make is a plain function pointer, so the table's lambdas may capture nothing and each has to
// build its own Line.
struct FieldCase {
    const char* what;
    std::string (*make)();
    const char* expected;
};

// Copies the view into a string of its own, because the Line inside a table lambda is gone before
// the comparison runs.
std::string show(Line& l) { return std::string(l.view()); }

TEST(OutputFields, FollowTheFixedColumnRules) {
    // A field that does not fit becomes asterisks over its whole width: 358.0 fills F5.1 exactly,
    // while -100.0 needs six characters and gives five asterisks. The zero before the point is
    // given up first, so 0.500 fits F4.3 as .500. Free text gains one blank in front, which is why
    // a single blank comes out as two.
    const FieldCase cases[] = {
        {"I4 of 10000 overflows", [] { Line l; return show(l.i(4, 10000)); }, "****"},
        {"I4 of -1000 overflows", [] { Line l; return show(l.i(4, -1000)); }, "****"},
        {"I4 of -999 fits", [] { Line l; return show(l.i(4, -999)); }, "-999"},
        {"I5 of 100000 overflows", [] { Line l; return show(l.i(5, 100000)); }, "*****"},
        {"I4 of -5", [] { Line l; return show(l.i(4, -5)); }, "  -5"},
        {"I12 of 0", [] { Line l; return show(l.i(12, 0)); }, "           0"},
        {"F8.3 rounds", [] { Line l; return show(l.f(8, 3, 12.3456f)); }, "  12.346"},
        {"F8.3 of -0.25", [] { Line l; return show(l.f(8, 3, -0.25f)); }, "  -0.250"},
        {"F8.3 of 0", [] { Line l; return show(l.f(8, 3, 0.0f)); }, "   0.000"},
        {"F5.1 of 358", [] { Line l; return show(l.f(5, 1, 358.0f)); }, "358.0"},
        {"F5.1 of -30", [] { Line l; return show(l.f(5, 1, -30.0f)); }, "-30.0"},
        {"F5.1 of -100 overflows", [] { Line l; return show(l.f(5, 1, -100.0f)); }, "*****"},
        {"F10.3 rounds up to 180", [] { Line l; return show(l.f(10, 3, 179.9996f)); }, "   180.000"},
        {"F5.2 of 3", [] { Line l; return show(l.f(5, 2, 3.0f)); }, " 3.00"},
        {"F5.2 of 120 overflows", [] { Line l; return show(l.f(5, 2, 120.0f)); }, "*****"},
        {"F7.2 limit", [] { Line l; return show(l.f(7, 2, 9999.99f)); }, "9999.99"},
        {"F8.3 upper limit", [] { Line l; return show(l.f(8, 3, 9999.999f)); }, "9999.999"},
        {"F8.3 lower limit", [] { Line l; return show(l.f(8, 3, -999.999f)); }, "-999.999"},
        {"F8.3 past the lower limit", [] { Line l; return show(l.f(8, 3, -1000.0f)); }, "********"},
        {"F4.3 drops the zero", [] { Line l; return show(l.f(4, 3, 0.5f)); }, ".500"},
        {"F5.3 drops the zero of a negative", [] { Line l; return show(l.f(5, 3, -0.5f)); }, "-.500"},
        {"negative zero keeps its sign", [] { Line l; return show(l.f(8, 3, -0.0001f)); }, "  -0.000"},
        {"exact half rounds to even", [] { Line l; return show(l.f(5, 2, 0.125f)); }, " 0.12"},
        {"not a number", [] { Line l; return show(l.f(5, 1, std::nanf(""))); }, "*****"},
        {"A4 of a 3-character name", [] { Line l; return show(l.a(4, "ND2")); }, " ND2"},
        {"A4 of a hydrogen name", [] { Line l; return show(l.a(4, " H21")); }, " H21"},
        {"A3 cuts", [] { Line l; return show(l.a(3, "GLYX")); }, "GLY"},
        {"fixed-length text is padded", [] { Line l; return show(l.field(5, "ab")); }, "ab   "},
        {"fixed-length text is cut", [] { Line l; return show(l.field(2, "abc")); }, "ab"},
        {"A of nothing", [] { Line l; return show(l.lit("x").a("").lit("y")); }, "xy"},
        {"free-form text then integer",
         [] { Line l; return show(l.freeText("No of HB with planar amino groups of protein is").freeInt(7)); },
         " No of HB with planar amino groups of protein is           7"},
        {"free-form single blank", [] { Line l; return show(l.freeText(" ")); }, "  "},
    };
    // The left side is a std::string, so the texts are compared by content and not by address.
    for (const FieldCase& c : cases) EXPECT_EQ(c.make(), c.expected) << c.what;
}

// value counts only where ok is true; rows that must be refused carry a filler 0.
struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(InputFields, IntegersIgnoreBlanks) {
    // Blanks are dropped wherever they stand, so "1 2 " reads as 12 and a field of blanks as 0. A
    // tab is not a blank and spoils the field, as does a decimal point.
    const IntCase cases[] = {
        {"  12", true, 12}, {" -7 ", true, -7}, {"    ", true, 0}, {"1 2 ", true, 12},
        {"+3  ", true, 3},  {" 1a ", false, 0}, {" -  ", false, 0}, {"1.0 ", false, 0},
        {"\t12 ", false, 0},
    };
    for (const IntCase& c : cases) {
        // No row expects -1, so a reader that reports success without storing a number is caught,
        // even for the blank field that must give 0.
        int v = -1;
        EXPECT_EQ(readIntField(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(InputFields, LongFieldsAndLoneSigns) {
    // Past 96 columns a field is read when its blanks leave a short number.
    const std::string longInt = std::string(100, ' ') + "-4 2" + std::string(20, ' ');
    int i = 0;
    EXPECT_TRUE(readIntField(longInt, i));
    EXPECT_EQ(i, -42);
    // With no blanks to drop, 97 digits stay 97 characters, over the limit, and would not fit an
    // int either.
    EXPECT_FALSE(readIntField(std::string(97, '1'), i));
    EXPECT_FALSE(readIntField("  +  ", i));
    float v = 0.0f;
    // 128 columns shrink to "-2.5" once the blanks go, the one between sign and digit included.
    // The text has its own point, so the 3 implied decimals do not apply.
    EXPECT_TRUE(readRealField(std::string(120, ' ') + "- 2.5" + std::string(3, ' '), 3, v));
    EXPECT_EQ(v, -2.5f);
    EXPECT_FALSE(readRealField(std::string(97, '1'), 3, v));
    // A sign, or a sign and a point, without a digit is an error, unlike a wholly blank field,
    // which reads as zero.
    EXPECT_FALSE(readRealField("    -   ", 3, v));
    EXPECT_FALSE(readRealField("    +.  ", 3, v));
    EXPECT_TRUE(readRealField("  1.00000000001", 3, v));  // eleven decimals: the long way
    EXPECT_EQ(v, 1.0f);
}

// decimals is the number of trailing digits taken as the fraction when the text has no point of
// its own.
struct RealCase {
    const char* text;
    int decimals;
    bool ok;
    float value;
};

TEST(InputFields, RealsFollowTheImpliedDecimalAndExponentRules) {
    // NaN and Inf are refused here although std::from_chars would accept both, so a reader built
    // on it has to turn them away itself.
    const RealCase cases[] = {
        {"  -1.5  ", 3, true, -1.5f},
        {"  11.104", 3, true, 11.104f},
        {"   12345", 3, true, 12.345f},   // no point: the last three digits are the fraction
        {"       5", 3, true, 0.005f},
        {"        ", 3, true, 0.0f},
        {" 1.5E2  ", 3, true, 150.0f},
        {" 1.5e-1 ", 3, true, 0.15f},
        {"  2.5D1 ", 3, true, 25.0f},
        {"  1.5+2 ", 3, true, 150.0f},    // a sign alone starts the exponent
        {"   15E2 ", 3, true, 1.5f},      // implied fraction with an exponent: 0.015E2
        {"   -.25 ", 3, true, -0.25f},
        {"  1 2.5 ", 3, true, 12.5f},
        {"  1.2.3 ", 3, false, 0},
        {"  abc   ", 3, false, 0},
        {"     NaN", 3, false, 0},
        {"     Inf", 3, false, 0},
        {"   1E99 ", 3, false, 0},        // beyond single precision
        {"    1.5E", 3, false, 0},
        {"      . ", 3, false, 0},
    };
    for (const RealCase& c : cases) {
        float v = -7.0f;
        EXPECT_EQ(readRealField(c.text, c.decimals, v), c.ok) << c.text;
        if (c.ok) {
            // Exact equality is meant: "       5" with three decimals must give the float nearest
            // to 0.005, not one a rounding step away.
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(InputFields, EightColumnFieldsReadAsTheSameFieldWithABlankMore) {
    // Eight columns take their own path; with a ninth, blank column the same
    // number goes the general way. Both must agree on every shape.
    std::mt19937 rng(23);
    // Three of the fifteen characters are blanks, so about one column in five drawn from here is
    // empty.
    const char common[] = "   -0123456789.";
    const char rare[] = " +-.eE0123456789x\t";
    // sizeof counts the closing NUL and the distribution includes its upper bound, hence the 2:
    // common holds 15 characters, so the index runs from 0 to 14.
    std::uniform_int_distribution<int> pickCommon(0, sizeof common - 2), pickRare(0, sizeof rare - 2);
    std::uniform_int_distribution<int> coin(0, 9), decimals(0, 4);
    // Eight columns and the NUL. snprintf cuts what is longer, so -99999.0000 arrives as
    // "-99999.0", which supplies fields cut short at the right.
    char field[9];
    for (int k = 0; k < 400000; ++k) {
        if (k % 2 == 0) {
            // A coordinate as written, sometimes cut or padded oddly.
            std::snprintf(field, sizeof field, "%8.*f", decimals(rng),
                          std::uniform_real_distribution<double>(-99999.0, 99999.0)(rng));
            // One printed field in ten gets a character overwritten; the remainder by 8 keeps a
            // draw of 0 to 9 within the columns.
            if (coin(rng) == 0) field[coin(rng) % 8] = common[pickCommon(rng)];
        } else {
            // Each column has one chance in ten of a sign, exponent letter, tab or other rare
            // character, so many fields stay readable while the odd shapes still turn up.
            for (int c = 0; c < 8; ++c) field[c] = coin(rng) == 0 ? rare[pickRare(rng)] : common[pickCommon(rng)];
        }
        const std::string eight(field, 8);
        float a = 7.0f, b = 7.0f;
        const bool okA = readRealField(eight, 3, a);
        const bool okB = readRealField(eight + " ", 3, b);
        // ASSERT ends the test at the first disagreement instead of reporting up to 400000 of
        // them.
        ASSERT_EQ(okA, okB) << "'" << eight << "'";
        if (okA) {
            // The bytes are compared because == holds 0.0 and -0.0 equal and would hide a lost
            // sign.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "'" << eight << "': " << a << " vs " << b;
        }
    }
}

TEST(InputFields, FreeFormNumbers) {
    float v = 9.0f;
    EXPECT_EQ(readFreeReal("3", v), FreeRead::kValue);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(readFreeReal("  2.5E0", v), FreeRead::kValue);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(readFreeReal("2.8,9", v), FreeRead::kValue);
    EXPECT_EQ(v, 2.8f);
    // A separator before any number means no value was given, and v must stay as it was: the check
    // below still finds the 2.8 of the earlier read, so these calls depend on their order.
    EXPECT_EQ(readFreeReal(",4", v), FreeRead::kEmpty);
    EXPECT_EQ(readFreeReal("/", v), FreeRead::kEmpty);
    EXPECT_EQ(v, 2.8f);
    EXPECT_EQ(readFreeReal("abc", v), FreeRead::kBad);
    // Blank text is an error in free form, whereas a blank fixed-column field reads as zero.
    EXPECT_EQ(readFreeReal("   ", v), FreeRead::kBad);
    EXPECT_EQ(readFreeReal("", v), FreeRead::kBad);
    EXPECT_EQ(readFreeReal("-1", v), FreeRead::kValue);
    EXPECT_EQ(v, -1.0f);
}

TEST(Writer, FailedWriteRaisesAnErrorNamingTheFile) {
    // On Linux this device opens normally and then fails each write for lack of space, so create
    // must succeed and the error come later. Systems without it skip the test.
    std::FILE* probe = std::fopen("/dev/full", "w");
    if (!probe) GTEST_SKIP() << "no /dev/full";
    std::fclose(probe);
    Writer w = Writer::create("/dev/full");
    Line line;
    line.lit("x");
    try {
        // The stream buffers, so the failure may show at any later write or at close.
        for (int k = 0; k < 100000; ++k) w.put(line);
        w.close();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
        EXPECT_EQ(e.status(), kExitFailure);
    }
}

TEST(OutputFields, IntegersOfEveryWidthMatchPrintf) {
    // The values stand on both sides of many changes in length. The smallest int is written as a
    // subtraction because 2147483648 alone does not fit an int.
    const int values[] = {0, 1, -1, 9, -9, 10, -10, 99, -99, 100, 999, -999, 1000, 9999, -9999, 10000, 99999,
                          -99999, 100000, 1234567, -1234567, 999999999, 1000000000, -999999999,
                          2147483647, -2147483647 - 1};
    Line line;
    // The longest value, -2147483648, takes 11 characters, so the widths run from too narrow for
    // it to two columns to spare.
    for (int w = 1; w <= 13; ++w) {
        for (int v : values) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%*d", w, v);
            std::string want = buf;
            // printf widens a field but never cuts it, so the overflow rule is added by hand: 1000
            // in width 3 prints four characters and is expected as three asterisks.
            if (static_cast<int>(want.size()) > w) want = std::string(static_cast<std::size_t>(w), '*');
            // The brackets show that the field neither eats into its neighbours nor loses padding,
            // and reusing one Line shows that clear() leaves nothing behind.
            EXPECT_EQ(std::string(line.clear().lit("<").i(w, v).lit(">").view()), "<" + want + ">")
                << "I" << w << " of " << v;
        }
    }
}

// A file that cannot be opened gives an empty text, which fails the comparisons here since they
// expect some content. Binary mode keeps the bytes as written.
std::string fileText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

TEST(Writer, ManyLinesArriveWholeAndInOrder) {
    const test::TempDir temp;
    const std::string path = (temp / "writer_lines.txt").string();
    std::string want;
    {
        Writer w = Writer::create(path);
        Line line;
        for (int k = 0; k < 30000; ++k) {
            // Ends lines with 0 to 6 blanks, so trailing blanks that were trimmed would show up in
            // the comparison.
            line.clear().lit("line").i(8, k).x(k % 7);
            w.put(line);
            // put() ends each line with a newline that is not part of the Line, so the expected
            // text adds it.
            want.append(line.view()).push_back('\n');
        }
        w.close();
    }
    EXPECT_EQ(fileText(path), want);
}

TEST(Writer, AFileLeftWithoutCloseKeepsItsLines) {
    // A run that stops on an error leaves its files with what was put.
    const test::TempDir temp;
    const std::string path = (temp / "writer_unclosed.txt").string();
    {
        Writer w = Writer::create(path);
        Line line;
        w.put(line.clear().lit("header"));
        // The header put before the move must travel along with the stream. Both writers are
        // destroyed at the closing brace, and the emptied one must neither repeat nor lose a line.
        Writer moved(std::move(w));
        moved.put(line.clear().lit("second"));
    }
    EXPECT_EQ(fileText(path), "header\nsecond\n");
}

TEST(OutputFields, Hybrid36PastTheDecimalRange) {
    // Past the decimal range the first character becomes a letter, upper case first: width 5 gains
    // 26 * 36^4 = 43670016 values from A0000 at 100000, so ZZZZZ is 43770015 and a0000 the next.
    // Lower case adds as many again, and then come asterisks. Negative numbers stay decimal.
    const struct { int w, value; const char* text; } cases[] = {
        {5, 99999, "99999"}, {5, 100000, "A0000"}, {5, 100001, "A0001"}, {5, 43770015, "ZZZZZ"},
        {5, 43770016, "a0000"}, {5, 87440031, "zzzzz"}, {5, 87440032, "*****"},
        {4, -1000, "****"}, {4, -999, "-999"}, {4, 9999, "9999"}, {4, 10000, "A000"},
        {4, 2436111, "zzzz"}, {4, 2436112, "****"},
    };
    Line line;
    for (const auto& c : cases) EXPECT_EQ(show(line.clear().hybrid36(c.w, c.value)), c.text) << c.value;
}

TEST(Writer, ALineLongerThanItsCapacityIsRefusedNotCut) {
    const test::TempDir temp;
    const std::string path = (temp / "writer_long.txt").string();
    Writer w = Writer::create(path);
    // The plus before each lambda below turns it into a function pointer, giving the list one
    // element type. The number fields start 3 columns short of the capacity, so widths 5 and 8
    // both run past it.
    Line line;
    // Each way a line grows: text, blanks and number fields.
    for (auto grow : {+[](Line& l) { l.lit(std::string(Line::kCapacity + 1, 'x')); },
                      +[](Line& l) { l.x(static_cast<int>(Line::kCapacity) + 1); },
                      +[](Line& l) { l.x(static_cast<int>(Line::kCapacity) - 3).i(5, 12345); },
                      +[](Line& l) { l.x(static_cast<int>(Line::kCapacity) - 3).f(8, 3, 1.5f); }}) {
        grow(line.clear());
        try {
            w.put(line);
            // ADD_FAILURE lets the loop go on, so the remaining ways of growing are still tried.
            ADD_FAILURE() << "an over-long line was written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // A line of exactly the capacity still goes out whole.
    w.put(line.clear().x(static_cast<int>(Line::kCapacity)));
    w.close();
    // The same writer met all the refusals, so this also proves that none of them left a partial
    // line in the file or made the writer unusable.
    EXPECT_EQ(fileText(path), std::string(Line::kCapacity, ' ') + "\n");
}

TEST(Writer, CreateFailsForAFolderThatDoesNotExist) {
    EXPECT_THROW(Writer::create("/nonexistent-folder/x_HB.out"), Error);
}

}  // namespace
}  // namespace varnelix

// The stand-ins that the browser build (whose libc++ lacks real charconv)
// reads and writes numbers with, held here to std::from_chars and
// std::to_chars: the same nearest float or double, the same end of the
// number, the same out-of-range verdicts, the same digits.
TEST(Charconv, StandInsEqualTheStandardLibrary) {
    // strtof skips leading blanks and takes a plus sign and hexadecimal, none of which from_chars
    // does, so such texts must stop at the same place here. 16777217 lies halfway between two
    // floats and goes to the even one, 16777216.
    std::vector<std::string> texts = {
        "0", "-0", "1", "1.", ".5", "-.5", ".", "-", "", "+1", " 1", "1e", "1e+", "1e5x", "1.5e-3", "1E+38",
        "3.4028235e38", "3.4028236e38", "340282356779733661637539395458142568448", "1e39", "-1e39",
        "1e-38", "1.17549435e-38", "1e-40", "1.4e-45", "7.006492321624085e-46", "7.0064923216240862e-46", "7e-46",
        "1e-46", "0e-999999", "0.000e999999", "1e-999999", "1e999999",
        // Halfway between two floats, and a digit either side of it.
        "1.000000059604644775390625", "1.0000000596046447753906249", "1.0000000596046447753906251",
        "16777217", "16777219", "0.1", "0.3", "2.5", "-20.948", "123456789012345678901234567890",
        "7.038531e-26", "4.9e-324", "1.7976931348623157e308", "1.8e308", "2.2250738585072011e-308",
        "inf", "-Infinity", "nan", "NaN(123)", "infx", "0x1p3", "1,5", "12a", "00012.50", "-000.000e+0000",
        // Either side of the digits and decimals read by one exact division.
        "16777216", "-1677721.6", "16777217.", "1.6777217", "0.0000000001", "0.00000000001", "-0.000",
        "9007199254740992", "9007199254740993", "0.0000000000000000000001", "0.00000000000000000000001",
        "123.4567890123456789", "00000000000000000000012.5",
    };
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::uint32_t> bits;
    char buf[64];
    // Random bit patterns spread over the exponents, tiny and huge floats alike, which evenly
    // drawn values would hardly reach. Patterns for infinity and NaN are skipped.
    for (int k = 0; k < 20000; ++k) {
        float f;
        const std::uint32_t b = bits(random);
        std::memcpy(&f, &b, sizeof f);
        if (!std::isfinite(f)) continue;
        // Short and long decimals of random floats, and of coordinates.
        std::snprintf(buf, sizeof buf, "%.*g", 1 + k % 12, static_cast<double>(f));
        texts.push_back(buf);
        // Gives -1000.000 to 999.999 in steps of a thousandth: a remainder of 1234567 becomes
        // 234.567.
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(b % 2000000) / 1000.0 - 1000.0);
        texts.push_back(buf);
    }
    for (const std::string& t : texts) {
        const char* first = t.data();
        const char* last = first + t.size();
        float want = 42.0f, got = 42.0f;
        const auto expected = std::from_chars(first, last, want);
        const auto actual = varnelix::floatFromCharsByStrtof(first, last, got);
        ASSERT_EQ(static_cast<int>(actual.ec), static_cast<int>(expected.ec)) << t;
        ASSERT_EQ(actual.ptr - first, expected.ptr - first) << t;
        // For NaN only the kind is compared, since its sign and payload bits may differ.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << t;
        } else {
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << ": " << got << " against " << want;
        }
        // Repeated for double because the verdicts differ by type: 1e39 is out of range for a
        // float but an ordinary double.
        double wideWant = 42.0, wideGot = 42.0;
        const auto wideExpected = std::from_chars(first, last, wideWant);
        const auto wideActual = varnelix::doubleFromCharsByStrtod(first, last, wideGot);
        ASSERT_EQ(static_cast<int>(wideActual.ec), static_cast<int>(wideExpected.ec)) << t;
        ASSERT_EQ(wideActual.ptr - first, wideExpected.ptr - first) << t;
        if (!std::isnan(wideWant)) EXPECT_EQ(std::memcmp(&wideGot, &wideWant, sizeof wideGot), 0) << t;
    }
    // Fixed notation of floats widened (as the report writes them) and of
    // doubles, at every number of decimals the writers use, ties included.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.0625, 1e-7, 123456.789, 1e22, 1e300,
                                  -1.7976931348623157e308, 4.9e-324, 0.1, 3.4028234663852886e38};
    for (int k = 0; k < 5000; ++k) {
        float f;
        const std::uint32_t b = bits(random);
        std::memcpy(&f, &b, sizeof f);
        if (std::isfinite(f)) values.push_back(static_cast<double>(f));
    }
    // The largest double has 309 digits before the point; with sign, point and 60 decimals that is
    // 371 characters, so 512 always suffices.
    char want[512], got[512];
    for (double v : values) {
        for (int d : {0, 1, 2, 3, 4, 6, 10, 17, 40, 60}) {
            const auto expected = std::to_chars(want, want + sizeof want, v, std::chars_format::fixed, d);
            const auto actual = varnelix::fixedToCharsByPrintf(got, got + sizeof got, v, d);
            ASSERT_EQ(static_cast<int>(actual.ec), static_cast<int>(expected.ec)) << v << " " << d;
            // The text ends at ptr, as to_chars writes no NUL. The check of ec comes first because
            // ptr marks the end of a number only after a success.
            ASSERT_EQ(std::string(got, actual.ptr), std::string(want, expected.ptr)) << v << " " << d;
        }
    }
    // Too small a buffer is refused alike.
    const auto expected = std::to_chars(want, want + 3, 1234.5, std::chars_format::fixed, 2);
    const auto actual = varnelix::fixedToCharsByPrintf(got, got + 3, 1234.5, 2);
    // 1234.50 needs seven characters and gets three. Only the verdict is compared, since the
    // buffer's content is unspecified after a failure.
    EXPECT_EQ(static_cast<int>(actual.ec), static_cast<int>(expected.ec));
}
