#pragma once
// The tables as one JSON document, for scripts (<stem>_HB.json) and as the
// data of the HTML pages.
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.hpp"
#include "output/tables.hpp"

namespace varnelix {

// What the JSON file says of the run besides the records.
struct RunDescription {
    std::string input;
    InputFormat format = InputFormat::kPdb;
    bool compressed = false;
    Settings settings;
    std::vector<std::string> outputs;  // the files written: "report", "coordinates", "tsv", "json", "pymol", "html"
};
std::string formatName(InputFormat f);

// The whole JSON document, written to `out` as its tables are made.
void writeJsonDocument(Writer& out, const RunDescription& run, const Result& result);
// The same document as a text.
std::string jsonDocument(const RunDescription& run, const Result& result);

// The data of the HTML report: the JSON document with the serial numbers of
// each record's atoms in the coordinate file, that file's text, and the
// interface map's SVG with the classes of its lines; safe inside a script
// element.
std::string pageData(const RunDescription& run, const Result& result, std::string_view coordinates,
                     std::string_view mapSvg);

// One structure of a batch, for the index page.
struct IndexEntry {
    std::string name;    // the input as given
    std::string report;  // its HTML report, relative to the index
    bool ok = false;              // it ran, and its report is there
    std::string_view status;      // "ok", "empty" (it read nothing), "failed", "skipped"; empty: by `ok`
    std::string error;
    int counts[6] = {0, 0, 0, 0, 0, 0};
    std::size_t sections = 5;  // the counts that are sections of the run
    std::vector<double> proteinDeviations, nucleicDeviations;
};
std::string indexData(const std::vector<IndexEntry>& entries);

}  // namespace varnelix
