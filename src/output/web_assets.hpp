#pragma once
// The page templates, what they share and the 3-D viewer, built into the
// program so that a report is one file that needs nothing else.
#include <string_view>

namespace varnelix {

// One view of each file of output/web_assets.def, named as it names it.
struct WebAssets {
#define VARNELIX_WEB_ASSET(name, path) std::string_view name;
#include "output/web_assets.def"
#undef VARNELIX_WEB_ASSET
};

// Null when the program was built without them (no web/node_modules).
const WebAssets* webAssets();

}  // namespace varnelix
