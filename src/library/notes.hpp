#pragma once
// The notes and warnings of a structure's run on standard error: what was
// read besides the atoms kept, the histidine states, the flip candidates.
#include <functional>
#include <string>
#include <vector>

#include "library/setting_names.hpp"
#include "output/result.hpp"

namespace varnelix {

// The lines a run writes on standard error besides a failure, each naming
// the file.
using NoteSink = std::function<void(const std::string&)>;

// "models 1-3, 7, 8": the models' numbers, in the order given, runs of three
// or more consecutive numbers as ranges; the first ten runs, then how many
// models more.
std::string modelsText(const std::vector<int>& models);

// Every note of an analysed result, `name` the input as messages name it,
// the settings as `names` names them.
void noteAnalysis(const Result& result, const std::string& name, const SettingNames& names, const NoteSink& note);

}  // namespace varnelix
