#pragma once
// Pictures of the bonds: a PyMOL script over the coordinate file, and a
// self-contained HTML report with a 3-D view, the records and plots.
#include <string>
#include <string_view>
#include <vector>

#include "output/json.hpp"

namespace varnelix {

// `coordinateFile` is the coordinate file's name beside the script. Atoms
// are chosen by their place in that file, never by names; the waters of
// the bridges, which the file does not hold, are placed as pseudoatoms.
void writePymolScript(Writer& out, const std::string& coordinateFile, const Result& result);

// False when the program was built without the page templates.
bool htmlAvailable();
// `coordinates`, the coordinate file's text; `mapSvg`, the interface map.
void writeHtmlReport(Writer& out, const RunDescription& run, const Result& result, std::string_view coordinates,
                     std::string_view mapSvg);
void writeIndexPage(Writer& out, const std::vector<IndexEntry>& entries);

}  // namespace varnelix
