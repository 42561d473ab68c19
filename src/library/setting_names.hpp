#pragma once
// How a caller names the settings in its messages and notes: the command
// line by its options, Python by its arguments.
#include <string_view>

namespace varnelix {

struct SettingNames {
    std::string_view hb, ha, nh;      // the cut-offs
    std::string_view modified;        // declared modified residues read as their parents
    std::string_view inputHydrogens;  // donors bond through the file's hydrogens
    std::string_view applyFlips;      // flip candidates analysed turned
    std::string_view outputFolder;    // where the outputs are written
};
inline constexpr SettingNames kCommandLineNames{"-HB", "-HA", "-NH", "--modified", "--hydrogens input",
                                                "--flips apply", "--out-dir"};
inline constexpr SettingNames kPythonNames{"hb", "ha", "nh", "modified=True", "hydrogens=\"input\"",
                                           "flips=\"apply\"", "folder"};

}  // namespace varnelix
