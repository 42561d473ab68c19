// libFuzzer target: the input is a PDB file. It is read from memory and
// taken through the whole analysis, report and coordinate file included.
// The parity of the last byte turns protein-protein mode on.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "output/output.hpp"
#include "protein/sweep.hpp"
#include "text/error.hpp"

namespace {

using namespace varnelix;

// Sized once, as in a real run; every input starts from a reset.
struct Storage {
    Storage() : analysis(structure, settings, lists, warnings) {}
    Structure structure;
    ResultLists lists;
    Warnings warnings;
    Settings settings;
    Analysis analysis;
    CoordinateWriter coordinates;
};

void analyse(Storage& st, std::FILE* in) {
    Writer sink = Writer::create("/dev/null");
    readPdb(in, "fuzz input", st.structure);
    st.lists.reset();
    st.warnings = Warnings{};
    if (st.structure.protein.count >= 1) {
        st.analysis.prepare(SearchMode::kGrid);
        sweep(st.analysis);
    }
    writeHeader(sink, {"fuzz.pdb", "user", "host", "Thu Jan  1 00:00:00 1970"});
    writeSections(sink, sink, st.structure, st.lists);
    st.coordinates.write(sink, st.structure, st.lists);
    writeChainCount(sink, st.structure.nchain);
    sink.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Storage* storage = new Storage;
    storage->settings = Settings{};
    storage->settings.ipp = size > 0 && (data[size - 1] & 1) != 0;

    // fmemopen refuses an empty buffer; an empty file reads the same as "".
    static const char kEmpty[1] = {0};
    std::FILE* in = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "r")
                             : fmemopen(const_cast<char*>(kEmpty), 1, "r");
    if (!in) return 0;
    if (size == 0) std::fgetc(in);  // consume the placeholder byte
    try {
        analyse(*storage, in);
    } catch (const Error&) {
        // A field that is not a number: the run's orderly stop.
    }
    std::fclose(in);
    return 0;
}
