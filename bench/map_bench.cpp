// The time of the interface map (layout and SVG) on one structure, after its
// analysis: figures, not a test. scripts/bench runs it on a duplex of 200
// copies of a complex (tests/tools/long_duplex.py), a stand-in for the
// nucleic acid of a ribosome.
//
//   map_bench STRUCTURE [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "input/read_structure.hpp"
#include "output/interface_svg.hpp"
#include "run/pipeline.hpp"
#include "text/error.hpp"

int main(int argc, char** argv) {
    using namespace varnelix;
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_bench STRUCTURE [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        Settings settings;
        settings.water = true;
        auto p = std::make_unique<Pipeline>(settings);
        ReadOptions options;
        options.water = true;
        readStructureFile(argv[1], p->result.structure, options);
        p->analyse();
        p->numberCoordinates();
        p->deriveViews();
        using Clock = std::chrono::steady_clock;
        std::vector<double> layout, svg;
        std::size_t bytes = 0;
        for (int k = 0; k < runs; ++k) {
            InterfaceMap map;
            const auto start = Clock::now();
            p->result.findPairs();
            layoutInterfaceMap(p->result.structure, p->result.views, &p->result.pairs, map);
            const auto laid = Clock::now();
            bytes = interfaceSvg(p->result.structure, p->result.views, map).size();
            const auto written = Clock::now();
            layout.push_back(std::chrono::duration<double, std::milli>(laid - start).count());
            svg.push_back(std::chrono::duration<double, std::milli>(written - laid).count());
        }
        std::sort(layout.begin(), layout.end());
        std::sort(svg.begin(), svg.end());
        const InterfaceMap& m = p->result.map;
        std::size_t drawn = 0;
        for (const MapLine& l : m.bonds) drawn += isDrawn(m, l) ? 1 : 0;
        std::printf("interface map of %s: %zu nucleotides, %zu residues that bond, %zu bonds (%zu drawn), "
                    "%zu water bridges, %zu of %d stretches drawn\n",
                    argv[1], m.nucleotides.size(), m.residues.size(), m.bonds.size(), drawn, m.bridges.size(),
                    m.ladders.size(), m.stretches);
        std::printf("  layout %8.1f ms   SVG %8.1f ms   (median of %d; SVG of %.1f MiB)\n", layout[layout.size() / 2],
                    svg[svg.size() / 2], runs, static_cast<double>(bytes) / (1024.0 * 1024.0));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
