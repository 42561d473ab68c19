// Numbers read and written in a process whose locale has a comma for the
// decimal point, as a Python host that called locale.setlocale(LC_ALL, "")
// on a German system has: every number and every output file must be what
// the C locale gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "support.hpp"
#include "temp_dir.hpp"
#include "text/line.hpp"
#include "text/numbers.hpp"

namespace varnelix::test {
namespace {

// Runs the test body in the German locale and restores the C locale after.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
            GTEST_SKIP() << "the de_DE.UTF-8 locale is missing (scripts/install-deps generates it)";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, FieldsAreReadAndWrittenWithAPoint) {
    struct Read {
        std::string_view field;
        int implied;
        float value;
    };
    for (const Read& r : std::initializer_list<Read>{
             {"1.5E+01", 0, 15.0f}, {"  -12.375", 0, -12.375f}, {"12375", 3, 12.375f}, {"2.5D-1", 0, 0.25f},
             {"0.1e-50", 0, 0.0f}, {"123456789.25", 0, 123456789.25f}}) {
        SCOPED_TRACE(std::string(r.field));
        float v = -1.0f;
        ASSERT_TRUE(readRealField(r.field, r.implied, v));
        EXPECT_EQ(v, r.value);
    }
    float v = 0.0f;
    EXPECT_FALSE(readRealField("1e999", 0, v));
    EXPECT_EQ(readFreeReal("3.25", v), FreeRead::kValue);
    EXPECT_EQ(v, 3.25f);

    // Past the whole-number path: a large value and many decimals.
    Line line;
    line.f(14, 2, 123456792.0f).lit("|").f(14, 12, 0.1f);
    EXPECT_EQ(line.view(), "  123456792.00|0.100000001490");
    EXPECT_EQ(fixedDecimals(660.0, 1), "660.0");
    EXPECT_EQ(fixedDecimals(-0.125, 2), "-0.12");
}

// Every file of a run with every output, in the German locale, equals the
// same run's in the C locale; the report but for its date and user lines.
TEST_F(CommaLocale, EveryOutputOfARunIsTheCLocales) {
    const fs::path input = fs::path(VARNELIX_COMPLEXES) / "1TRO.pdb";
    auto runIn = [&](const char* locale, const fs::path& dir) {
        std::setlocale(LC_ALL, locale);
        fs::create_directories(dir);
        fs::copy_file(input, dir / input.filename());
        // Run where the input is: the JSON names the input as given.
        const fs::path was = fs::current_path();
        fs::current_path(dir);
        const std::string name = input.filename().string();
        std::vector<const char*> argv{"varnelix", "--tsv", "--json", "--svg", "--pymol", "--water", "--modified",
                                      name.c_str()};
        std::fflush(stdout);
        const int status = run(static_cast<int>(argv.size()), argv.data());
        fs::current_path(was);
        return status;
    };
    TempDir temp;
    const fs::path c = temp.path() / "c", german = temp.path() / "de";
    ASSERT_EQ(runIn("C", c), 0);
    ASSERT_EQ(runIn("de_DE.UTF-8", german), 0);
    std::setlocale(LC_ALL, "C");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(c)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string ours = slurp(entry.path()), theirs = slurp(german / name);
        if (name.ends_with(".out")) {
            const std::vector<std::string> a = linesOf(ours), b = linesOf(theirs);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 3; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "line " << i + 1;
        } else {
            const auto at = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end()).first - ours.begin();
            EXPECT_TRUE(ours == theirs) << "from byte " << at << ": "
                                        << ours.substr(static_cast<std::size_t>(at), 60) << " | "
                                        << theirs.substr(static_cast<std::size_t>(at), 60);
        }
        ++files;
    }
    EXPECT_GE(files, 8);  // the input, report, coordinates, tables, JSON, SVG, script
}

}  // namespace
}  // namespace varnelix::test
