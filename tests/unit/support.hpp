#pragma once
// Small file helpers shared by the tests that run whole complexes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varnelix::test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The real complexes of the repository, in name order.
inline std::vector<fs::path> complexes() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VARNELIX_COMPLEXES))
        if (e.path().extension() == ".pdb") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace varnelix::test
