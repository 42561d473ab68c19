// libFuzzer target: the input is a structure file in any format varnelix
// reads (PDB, mmCIF, either gzip-compressed). It is read from memory and
// taken through the whole analysis, report and coordinate file included.
// The last byte's lowest bit turns protein-protein mode on, its next bit
// the extra donors (--all-donors).
#include <cstdint>
#include <memory>

#include "input/read_structure.hpp"
#include "run/pipeline.hpp"
#include "text/error.hpp"

namespace {

using namespace varnelix;

void analyse(Pipeline& p, const OpenedInput& in) {
    Writer sink = Writer::create("/dev/null");
    readStructure(in, p.structure);
    p.analyse();
    writeHeader(sink, {"fuzz.pdb", "user", "host", "Thu Jan  1 00:00:00 1970"});
    writeSections(sink, sink, p.structure, p.lists);
    p.numberCoordinates();
    p.writeCoordinateFile(sink);
    writeChainCount(sink, p.structure.chainCount);
    sink.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Pipeline* pipeline = new Pipeline(Settings{});  // reused, as a batch worker reuses its own
    pipeline->settings = Settings{};
    pipeline->settings.proteinProtein = size > 0 && (data[size - 1] & 1) != 0;
    pipeline->settings.allDonors = size > 0 && (data[size - 1] & 2) != 0;
    try {
        const OpenedInput in = openInputMemory(data, size, "fuzz input");
        analyse(*pipeline, in);
    } catch (const Error&) {
        // Input that cannot be read: the run's orderly stop.
    }
    return 0;
}
