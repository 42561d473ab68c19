// libFuzzer target: the input is a structure file in any format varnelix
// reads (PDB, mmCIF, either gzip-compressed). It is read from memory and
// taken through the whole run as the command line takes a file: the
// analysis (model by model for an ensemble), the derived views and the
// interface map, and every output but the HTML page (the report, the
// coordinate file, the TSV and JSON tables, the PyMOL script, the SVG map),
// written into one scratch folder. The last byte chooses the settings, so
// that a plain structure file is a seed as it stands: bit 0 protein-protein
// mode (-PP), 1 the extra donors (--all-donors), 2 the waters (--water),
// 3 modified residues read as their parents (--modified), 4 --flips apply,
// 5 --hydrogens input.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "input/read_structure.hpp"
#include "library/write.hpp"
#include "text/error.hpp"

namespace {

using namespace varnelix;

// Made once, removed at exit: the outputs of each input replace those of
// the last. Never freed, so that the exit handler still finds its name.
const std::string& scratchFolder() {
    static const std::string* folder = [] {
        auto* pattern = new std::string((access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                        std::string("/varnelix-fuzz-XXXXXX"));
        if (!mkdtemp(pattern->data())) std::abort();
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] { std::filesystem::remove_all(*folder); }) == 0;
    (void)removedAtExit;
    return *folder;
}

Settings settingsOf(std::uint8_t bits) {
    Settings s;
    s.proteinProtein = (bits & 1) != 0;
    s.allDonors = (bits & 2) != 0;
    s.water = (bits & 4) != 0;
    s.readModified = (bits & 8) != 0;
    s.applyFlips = (bits & 16) != 0;
    s.inputHydrogens = (bits & 32) != 0;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Analyser* analyser = new Analyser();  // reused, as a batch worker reuses its own
    const Settings settings = settingsOf(size > 0 ? data[size - 1] : 0);
    auto open = [data, size] { return openInputMemory(data, size, "fuzz input"); };
    try {
        const OpenedInput in = open();
        const std::string input = "fuzz.pdb";
        OutputRequest every;
        for (const OutputOptionRow& o : kOutputOptions)
            if (o.option != OutputOption::kHtml) every.ask(o.option);
        const StructureJob job{input, outputNames(input, scratchFolder()), every, false};
        StructureOutputs outputs(job, settings);
        const Result& r = analyser->analyse({in, input, open, &outputs.coordinates(), {}, false}, requestFor(settings, every));
        Writer console = Writer::discard();
        outputs.write(r, {"user", "host", "Thu Jan  1 00:00:00 1970"}, console);
    } catch (const Error&) {
        // Input that cannot be read: the run's orderly stop.
    }
    return 0;
}
