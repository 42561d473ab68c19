/*
 * Checks the compatibility versions from two sides: which rules each one switches on, and which
 * names select it. The first test reads every flag of the rules that rulesOf returns for each
 * version and compares it with a hand-written truth table, then checks that default settings pick
 * the current version. The second takes version names to enum values and back, and rebuilds the
 * list of earlier versions from kCompatRows to compare it with the words of the --compat option.
 * The tests share no state and can run in either order.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "run/options.hpp"
#include "structure/compat.hpp"
#include "structure/settings.hpp"
#include "varnelix_version.hpp"

namespace varnelix {
namespace {

// What each rule is under 1.0, 1.1, 1.2 and the current version: the records of
// each version (docs/compatibility.md) depend on every entry.
TEST(Compat, EachVersionFollowsItsRules) {
    // Give each flag exactly one row, as the size check below compares only the number of rows
    // with the number of bools. That check also relies on Rules holding nothing but bool members.
    const struct {
        const char* name;
        // A pointer to member lets one loop read any flag from any Rules value, so a new rule
        // needs a row here but no new assertion.
        bool Rules::*rule;
        bool v1_0, v1_1, v1_2, current;
    } rows[] = {
        {"insertionCodesRead", &Rules::insertionCodesRead, false, true, true, true},
        {"leftJustifiedNucleotidesRead", &Rules::leftJustifiedNucleotidesRead, false, true, true, true},
        {"simulationNamesRead", &Rules::simulationNamesRead, false, true, true, true},
        {"glycosidicNitrogensAccept", &Rules::glycosidicNitrogensAccept, true, false, false, false},
        {"basesDonateToAnyAtom", &Rules::basesDonateToAnyAtom, true, false, false, false},
        {"proteinProteinKeepsHandOffs", &Rules::proteinProteinKeepsHandOffs, false, true, true, true},
        {"modifiedKeepChemistry", &Rules::modifiedKeepChemistry, false, true, true, true},
        {"pdbHydrogenNames", &Rules::pdbHydrogenNames, false, false, true, true},
        {"refAtomsOfOwnChainAndLocation", &Rules::refAtomsOfOwnChainAndLocation, false, false, true, true},
        {"oneHistidineState", &Rules::oneHistidineState, false, false, true, true},
        {"flipsExamined", &Rules::flipsExamined, false, false, true, true},
        {"basePairsFromBonds", &Rules::basePairsFromBonds, false, false, true, true},
        {"persistencePerAtomPair", &Rules::persistencePerAtomPair, false, false, true, true},
        {"waterBridgesHaveGeometry", &Rules::waterBridgesHaveGeometry, false, false, true, true},
        {"waterBridgesMarkDirectBonds", &Rules::waterBridgesMarkDirectBonds, false, false, true, true},
        {"fileHydrogensUsable", &Rules::fileHydrogensUsable, false, false, true, true},
        {"hydrogenNetwork", &Rules::hydrogenNetwork, false, false, false, true},
        {"choicesByStrength", &Rules::choicesByStrength, false, false, false, true},
        {"bondStrengths", &Rules::bondStrengths, false, false, false, true},
        {"clashesNamed", &Rules::clashesNamed, false, false, false, true},
        {"summaryCountsBonds", &Rules::summaryCountsBonds, false, false, false, true},
        {"amideHydrogen1CisToOxygen", &Rules::amideHydrogen1CisToOxygen, false, false, false, true},
        {"ammoniumThreeHydrogens", &Rules::ammoniumThreeHydrogens, false, false, false, true},
        {"modifiedBasesOwnPlaces", &Rules::modifiedBasesOwnPlaces, false, false, false, true},
        {"histidineWithoutRingHydrogens", &Rules::histidineWithoutRingHydrogens, false, false, false, true},
        {"fileTorsionsFullTurn", &Rules::fileTorsionsFullTurn, false, false, false, true},
        {"referencesOnOneLinePlaceNothing", &Rules::referencesOnOneLinePlaceNothing, false, false, false, true},
        {"protonatedStructure", &Rules::protonatedStructure, false, false, false, true},
    };
    // A rule added without its row here would go unheld.
    static_assert(sizeof(Rules) == std::size(rows) * sizeof(bool));
    // The checks do not stop at a mismatch, so one run reports every wrong entry, by rule and
    // version.
    for (const auto& r : rows) {
        EXPECT_EQ(rulesOf(Compat::k1_0).*r.rule, r.v1_0) << r.name << " under 1.0";
        EXPECT_EQ(rulesOf(Compat::k1_1).*r.rule, r.v1_1) << r.name << " under 1.1";
        EXPECT_EQ(rulesOf(Compat::k1_2).*r.rule, r.v1_2) << r.name << " under 1.2";
        EXPECT_EQ(rulesOf(Compat::kCurrent).*r.rule, r.current) << r.name << " under the current version";
    }
    // A run asks for the current rules unless told otherwise.
    EXPECT_EQ(Settings{}.compat, Compat::kCurrent);
}

// The names --compat takes and the outputs print, each to its version and back.
TEST(Compat, VersionsAreNamedByOneTable) {
    // The current version takes its name from the version macro, so this row follows a version
    // change by itself.
    const struct {
        const char* name;
        Compat compat;
    } named[] = {{"1.0", Compat::k1_0}, {"1.1", Compat::k1_1}, {"1.2", Compat::k1_2}, {VARNELIX_VERSION, Compat::kCurrent}};
    for (const auto& n : named) {
        EXPECT_EQ(compatNamed(n.name), n.compat) << n.name;
        EXPECT_EQ(compatName(n.compat), n.name);
    }
    // Names must match whole: "1" is only a prefix, "1.0 " has a trailing blank, and the enum-like
    // "current" is no name. "1.3" can stay here only while VARNELIX_VERSION is something else.
    for (const char* unknown : {"", "1", "1.3", "1.0 ", "v1.0", "current"})
        EXPECT_FALSE(compatNamed(unknown).has_value()) << "'" << unknown << "'";
    // The completion offers the earlier versions, as the table names them.
    std::string earlier;
    // The separator goes in only once the string has content, so rows 1.0, 1.1 and 1.2 in that
    // order give "1.0 1.1 1.2" with no blank at either end.
    for (const CompatRow& row : kCompatRows)
        if (row.compat != Compat::kCurrent) earlier += (earlier.empty() ? "" : " ") + std::string(row.name);
    // The comparison is of whole strings, so the option's words must keep the table's order and
    // single blanks.
    for (const OptionRow& row : kOptions)
        if (row.option == Option::kCompat) EXPECT_EQ(row.words, earlier);
}

}  // namespace
}  // namespace varnelix
