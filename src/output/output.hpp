#pragma once
// The report, the console summary and the coordinate file with the modelled
// hydrogens.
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
void writeChainCount(Writer& console, int chainCount);

// Every atom read, protein first, each donor atom preceded by the modelled
// hydrogens of its best-position records (list order kept within a donor).
void writeCoordinateFile(Writer& out, const Structure& s, const ResultLists& lists);

// The records of the coordinate file, numbered as they are written.
class CoordinateRecords {
public:
    explicit CoordinateRecords(Writer& out) : out_(out) {}
    void hydrogen(const HBondRecord& r, const AtomTable& t, int i);  // of atom i
    void atom(const AtomTable& t, int i);

private:
    void residue(const AtomTable& t, int i);
    void coordinates(Vec3 v);
    Writer& out_;
    Line line_;
    int serial_ = 0;
};

}  // namespace varnelix
