#pragma once
// The report, the console summary and the coordinate file with the modelled
// hydrogens.
#include <memory>
#include <string>

#include "structure/results.hpp"
#include "text/format.hpp"

namespace varnelix {

struct HeaderData {
    std::string fileName;  // the input name as given on the command line
    std::string login;     // empty when unknown
    std::string host;
    std::string date;      // "Www Mmm dd hh:mm:ss yyyy"
};

void writeHeader(Writer& report, const HeaderData& h);
// The five sections; each count line goes to the report and then the console.
void writeSections(Writer& report, Writer& console, const Structure& s, const ResultLists& lists);
void writeChainCount(Writer& console, int nchain);

// Hydrogen records of each heavy atom, found through the best-position
// lists put in donor order (list order kept within a donor).
class CoordinateWriter {
public:
    CoordinateWriter();
    void write(Writer& out, const Structure& s, const ResultLists& lists);

private:
    // Small: kept apart from the capacity tables, so that it does not
    // touch a large page of its own.
    std::unique_ptr<int[]> entries_;
};

// The same file found by scanning the three lists for every heavy atom: the
// reference the indexed writer is tested and measured against.
void writeCoordinatesLiteral(Writer& out, const Structure& s, const ResultLists& lists);

}  // namespace varnelix
