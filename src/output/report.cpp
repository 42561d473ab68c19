/*
 * Turns a finished run into the fixed-column text of the report and the short console summary. The
 * caller supplies the writers, and the result is only read. Each function builds its text in one
 * Line that is cleared and refilled, so a line has to be put before the next clear. The header,
 * the sections and the chain count are separate calls that share no state, so their order in the
 * output is the order of the calls.
 */
#include <string_view>

#include "output/output.hpp"
#include "output/result.hpp"
#include "structure/sections.hpp"

namespace varnelix {

namespace {

// A field of `width` columns, blank-padded or cut, up to and including its
// first blank; nothing when it holds none.
std::string_view upToBlank(std::string_view value, std::size_t width, char (&field)[64]) {
    std::size_t n = value.size() < width ? value.size() : width;
    // With width 50, "1abc.pdb" gives nine characters, its eight and one blank, while "my
    // file.pdb" gives only "my ". An empty value gives a single blank. The width may not exceed
    // the 64 characters of the field.
    for (std::size_t k = 0; k < width; ++k) field[k] = k < n ? value[k] : ' ';
    for (std::size_t k = 0; k < width; ++k)
        if (field[k] == ' ') return {field, k + 1};
    return {};
}

constexpr std::string_view kEquals50 = "==================================================";
constexpr std::string_view kEquals51 = "===================================================";

// The residue's insertion code stands in the column after its number, a
// blank one of the two that follow it.
void atomFields(Line& line, const AtomTable& t, int i) {
    line.a(4, t.atom[i].view()).x(1).a(3, t.resName[i].view()).x(1)
        .a(1, std::string_view(&t.chain[i], 1)).x(1).i(4, t.res[i]).a(1, std::string_view(&t.insertion[i], 1));
}

}  // namespace

void writeHeader(Writer& report, const HeaderData& h) {
    // The views returned by upToBlank point into these buffers, so each value has its own.
    char name[64], login[64], host[64];
    Line line;
    report.put(line.clear().lit(" Calculation done for PDB-ID: ").a(upToBlank(h.fileName, 50, name)));
    report.put(line.clear().lit(" by user: ").a(upToBlank(h.login, 30, login))
                   .lit(" on Computer: ").a(upToBlank(h.host, 30, host)));
    report.put(line.clear().x(40).field(30, h.date));
    report.put(line.clear().freeText(kEquals50));
    report.put(line.clear().freeText(" "));
}

void writeSections(Writer& report, Writer& console, const Result& r) {
    const Structure& s = r.structure;
    const ResultLists& lists = r.lists;
    Line line;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) {
        // Lists and section rows are paired by index alone, so both must keep the same order.
        const SectionRow& sec = kSectionRows[n];
        const ResultList& list = *all[n];
        report.put(line.clear().freeText(sec.heading));
        if (sec.emptyLineAfterHeading) report.put(line.clear().freeText(" "));
        // Donors share one table per list; the acceptor's table is chosen per record.
        const AtomTable& donors = s.table(list.donorTable());
        for (int k = 0; k < list.count(); ++k) {
            // Hides the Result of the same name within the loop.
            const HBondRecord& r = list[k];
            line.clear().f(8, 3, r.dist).x(3).a(4, r.name.view()).x(1);
            atomFields(line, donors, r.donor);
            line.x(1);
            atomFields(line, s.table(r.acceptorTable), r.acceptor);
            line.x(1).f(8, 3, r.hdist).x(2).f(10, 3, r.angle).x(2).f(5, 1, r.torsion);
            report.put(line);
        }
        // An empty list still gets its heading and a count of 0.
        if (sec.countInI4) line.clear().lit(" ").lit(sec.countText).i(4, list.count());
        else line.clear().freeText(sec.countText).freeInt(list.count());
        report.put(line);
        console.put(line);
        report.put(line.clear().freeText(kEquals51));
        if (sec.emptyLineAfter) report.put(line.clear().freeText(" "));
    }
}

void writeChainCount(Writer& console, int chainCount) {
    Line line;
    console.put(line.clear().freeText("No of chains present in the file").freeInt(chainCount));
}

}  // namespace varnelix
