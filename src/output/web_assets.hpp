#pragma once
// The page templates and the 3-D viewer, built into the program so that a
// report is one file that needs nothing else.
#include <string_view>

namespace varnelix {

struct WebAssets {
    std::string_view reportTemplate;  // web/report.html
    std::string_view indexTemplate;   // web/index.html
    std::string_view viewer;          // 3Dmol.js, minified
    std::string_view viewerLicence;   // its licence
    std::string_view bundledLicences; // the licences of what its build bundles
};

// Null when the program was built without them (no web/node_modules).
const WebAssets* webAssets();

}  // namespace varnelix
