#pragma once
// A structure's counts as its summary gives them: the batch summary's row
// and Python's Result.summary read this one list, so that a count of the
// same name is the same count in both.
#include <string_view>
#include <vector>

#include "output/result.hpp"

namespace varnelix {

struct SummaryCount {
    std::string_view name;  // the batch summary's column, Python's key
    long value = 0;
};

// Whose summary: the batch's row has the bonds under the current rules and
// the water bridges with --water; Python's has both always.
enum class SummaryOf { kBatch, kPython };

// The records of each section of the report, the bonds (a row each of the
// bonds table), those of them in the hydrogen network and the water bridges, in that order; with no result, the names alone
// (values 0), as the settings have them.
std::vector<SummaryCount> summaryCounts(const Settings& settings, const Result* result, SummaryOf of);

// A structure of which no atom of a standard amino acid or nucleotide was
// read: the run ends in order, with empty outputs, but is no success.
inline bool readNothing(const Structure& s) { return s.summary.proteinAtoms == 0 && s.summary.nucleicAtoms == 0; }

}  // namespace varnelix
