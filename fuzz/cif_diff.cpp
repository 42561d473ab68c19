// Differential libFuzzer target: the same bytes read by the gemmi library's
// CIF parser and by varnelix's streaming reader and _atom_site mapping.
// Either both refuse them, or both give the same _atom_site rows value by
// value and the same atoms; anything else stops the run. A gzip input is
// inflated for gemmi first, and read by varnelix as a file would be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input_gemmi_rows.hpp"

namespace {

using varnelix::test::AtomSiteRead;

// Inflated bytes of a gzip input, or false when they cannot be had or are
// too many to be worth a run.
bool inflate(const std::uint8_t* data, std::size_t size, std::string& out) {
    constexpr std::size_t kMaxInflated = 1 << 20;
    try {
        varnelix::OpenedInput in = varnelix::openInputMemory(data, size, "fuzz input");
        char buf[4096];
        for (std::size_t n; (n = in.source->read(buf, sizeof buf)) > 0;) {
            out.append(buf, n);
            if (out.size() > kMaxInflated) return false;
        }
    } catch (const varnelix::Error&) {
        return false;
    }
    return true;
}

void describe(const char* who, const std::optional<AtomSiteRead>& read) {
    if (!read) {
        std::fprintf(stderr, "%s: refused\n", who);
        return;
    }
    std::fprintf(stderr, "%s: %zu tags, %zu rows, %zu atoms; tags:", who, read->tags.size(), read->rows.size(),
                 read->atoms.size());
    for (const std::string& t : read->tags) std::fprintf(stderr, " %s", t.c_str());
    std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t length = size;
    std::string inflated;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        if (!inflate(data, size, inflated)) return 0;
        text = inflated.data();
        length = inflated.size();
    }
    const std::optional<AtomSiteRead> theirs = varnelix::test::gemmi_side::read(text, length);
    const std::optional<AtomSiteRead> ours =
        varnelix::test::varnelix_side::read(reinterpret_cast<const char*>(data), size);
    if (theirs != ours) {
        describe("gemmi", theirs);
        describe("varnelix", ours);
        if (theirs && ours) {
            for (std::size_t i = 0; i < theirs->rows.size() && i < ours->rows.size(); ++i) {
                if (theirs->rows[i] == ours->rows[i] && theirs->atoms[i] == ours->atoms[i]) continue;
                std::fprintf(stderr, "first difference in row %zu\n", i + 1);
                break;
            }
        }
        std::abort();
    }
    return 0;
}
