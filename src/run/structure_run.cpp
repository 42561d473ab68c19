#include "run/structure_run.hpp"

#include <unistd.h>
#include <pwd.h>

#include <ctime>
#include <new>
#include <utility>

#include "input/read_structure.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

std::string loginName() {
    char buf[256];
    if (getlogin_r(buf, sizeof buf) == 0) return buf;
    if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return {};
}

std::string hostName() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string dateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char buf[64];
    if (!localtime_r(&now, &local) || std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &local) == 0) {
        return {};
    }
    return buf;
}

// The notes of what was read besides the atoms kept.
void noteWhatWasRead(const Structure& s, const OpenedInput& input, const std::string& name, const NoteSink& note) {
    const ReadSummary& r = s.summary;
    const std::string file = "varnelix: ";
    if (r.hydrogens > 0) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogens) +
             " hydrogen atoms of the input were not read; varnelix places its own");
    }
    if (r.leftJustified > 0) {
        note(file + "warning: " + name + ": " + std::to_string(r.leftJustified) +
             " ATOM records have a nucleotide name left-justified in columns 18-20 (such as 'DA ' for ' DA')"
             " and were not read; right-justify the names to read them");
    }
    if (!r.renamedChains.empty()) {
        std::string map;
        for (std::size_t k : r.renamedChains) {
            const Chain& c = s.chains[k];
            if (!map.empty()) map += ", ";
            map += c.name + " as ";
            map += c.shortName;
        }
        note(file + "note: " + name + ": chains written in one column: " + map);
    }
    if (!r.repeatedShortNames.empty()) {
        std::string names;
        for (char c : r.repeatedShortNames) {
            if (!names.empty()) names += ' ';
            names += c;
        }
        note(file + "warning: " + name + ": " + std::to_string(s.chains.size()) +
             " chains, more than the fixed-column files can tell apart; these chain names stand for several: " +
             names);
    }
    if (s.protein.count == 0 && s.nucleic.count == 0) {
        const bool cif = input.format == InputFormat::kMmcif;
        note(file + "warning: " + name + ": no atom of a standard amino acid or nucleotide was read (the " +
             (cif ? "mmCIF" : "PDB") + " input held " +
             (cif ? std::to_string(r.lines) + " _atom_site rows)"
                  : std::to_string(r.lines) + " lines and " + std::to_string(r.atomRecords) +
                        " ATOM or HETATM records)"));
    }
}

}  // namespace

HeaderIdentity currentIdentity() { return {loginName(), hostName(), dateText()}; }

void runStructure(Pipeline& p, const OpenedInput& input, const std::string& inputName, const OutputNames& names,
                  const HeaderIdentity& who, Writer& console, const NoteSink& note) {
    Writer coordinates = Writer::create(names.coordinates);
    Writer report = Writer::create(names.report);
    writeHeader(report, {inputName, who.login, who.host, who.date});
    // Every stage allocates as the structure demands, the writers too.
    try {
        readStructure(input, p.structure);
        noteWhatWasRead(p.structure, input, inputName, note);
        p.analyse();
        Line line;
        for (std::int64_t k = 0; k < p.warnings.cosTheta; ++k) console.put(line.clear().lit(kCosWarning));
        writeSections(report, console, p.structure, p.lists);
        p.writeCoordinateFile(coordinates);
    } catch (const std::bad_alloc&) {
        throw Error("varnelix: " + inputName + ": not enough memory for the structure (" +
                    std::to_string(p.structure.protein.count + p.structure.nucleic.count) + " atoms read)");
    }
    // Output files that did not reach the disk stop the run before the chain
    // count, which closes a finished run.
    coordinates.close();
    report.close();
}

}  // namespace varnelix
