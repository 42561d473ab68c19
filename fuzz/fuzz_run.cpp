// libFuzzer target: the input is a PDB file. It is read from memory and
// taken through the whole analysis, report and coordinate file included.
// The parity of the last byte turns protein-protein mode on.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "run/pipeline.hpp"
#include "text/error.hpp"

namespace {

using namespace varnelix;

void analyse(Pipeline& p, std::FILE* in) {
    Writer sink = Writer::create("/dev/null");
    p.read(in, "fuzz input");
    p.analyse();
    writeHeader(sink, {"fuzz.pdb", "user", "host", "Thu Jan  1 00:00:00 1970"});
    writeSections(sink, sink, p.structure, p.lists);
    p.writeCoordinateFile(sink);
    writeChainCount(sink, p.structure.chainCount);
    sink.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Pipeline* pipeline = new Pipeline(Settings{});  // sized once, as in a real run
    pipeline->settings = Settings{};
    pipeline->settings.proteinProtein = size > 0 && (data[size - 1] & 1) != 0;

    // fmemopen refuses an empty buffer; an empty file reads the same as "".
    static const char kEmpty[1] = {0};
    std::FILE* in = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "r")
                             : fmemopen(const_cast<char*>(kEmpty), 1, "r");
    if (!in) return 0;
    if (size == 0) std::fgetc(in);  // consume the placeholder byte
    try {
        analyse(*pipeline, in);
    } catch (const Error&) {
        // A field that is not a number: the run's orderly stop.
    }
    std::fclose(in);
    return 0;
}
