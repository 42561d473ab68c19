#pragma once
// The report, the console summary and the coordinate file with the modelled
// hydrogens.
#include <string>
#include <vector>

#include "structure/results.hpp"
#include "text/writer.hpp"

namespace varnelix {

struct HeaderData {
    std::string fileName;  // the input name as given on the command line
    std::string login;     // empty when unknown
    std::string host;
    std::string date;      // "Www Mmm dd hh:mm:ss yyyy"
};

void writeHeader(Writer& report, const HeaderData& h);
// The sections (five, or six with the nucleic-acid hydroxyls); each count
// line goes to the report and then the console.
struct Result;
void writeSections(Writer& report, Writer& console, const Result& r);
void writeChainCount(Writer& console, int chainCount);

// The serial numbers the coordinate file gives every atom and every modelled
// hydrogen: computed once, written by the coordinate file and pointed with
// by the PyMOL script (as PyMOL's rank, serial - 1) and the page, so that
// all three name one atom alike.
struct CoordinateSerials {
    std::vector<int> protein, nucleic;  // per atom of each table
    std::vector<int> hydrogen[6];       // per record of each section, in report order; 0 in the planar lists
    // Per model, the serial before its block's first record: PyMOL counts
    // the rank of an atom within its model's state.
    std::vector<int> modelFirst;
    int atom(Table t, int i) const {
        return (t == Table::kProtein ? protein : nucleic)[static_cast<std::size_t>(i)];
    }
};
CoordinateSerials coordinateSerials(const Structure& s, const ResultLists& lists);

// Every atom read, protein first, each donor atom preceded by the modelled
// hydrogens of its best-position records (list order kept within a donor),
// each line numbered with its serial.
void writeCoordinateFile(Writer& out, const Structure& s, const ResultLists& lists, const CoordinateSerials& serials);

// The records of the coordinate file.
class CoordinateRecords {
public:
    explicit CoordinateRecords(Writer& out) : out_(out) {}
    void hydrogen(const HBondRecord& r, const AtomTable& t, int i, int serial);  // of atom i
    void atom(const AtomTable& t, int i, int serial);

private:
    void residue(const AtomTable& t, int i);
    void coordinates(Vec3 v);
    Writer& out_;
    Line line_;
};

}  // namespace varnelix
