// The time of the interface map (base pairs, layout and SVG) on one
// structure, after its analysis: figures, not a test. scripts/bench runs it
// on a duplex of 200 copies of a complex (tests/tools/long_duplex.py), a
// stand-in for the nucleic acid of a ribosome, and on 19 copies of an RNA
// domain (tests/tools/rna_copies.py, 3,002 nucleotides).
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
#include "library/pipeline.hpp"
#include "text/error.hpp"

// Reads and analyses one structure untimed, then repeats the three steps of its map and prints the
// median time of each, with counts of what the map holds. Each step feeds the next: the base pairs
// go into the layout, and the laid-out map into the SVG. The same map object serves every round,
// and the counts are taken from it after the last one.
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
        // readStructureFile is given these options and not the settings, so water has to be
        // switched on in both.
        options.water = true;
        readStructureFile(argv[1], p->result.structure, options);
        p->analyse();
        p->numberCoordinates();
        // The layout and the SVG take result.views, so the views must be derived before the loop.
        p->deriveViews();
        using Clock = std::chrono::steady_clock;
        std::vector<double> pairs, layout, svg;
        std::size_t bytes = 0;
        InterfaceMap map;
        for (int k = 0; k < runs; ++k) {
            // Four clock readings bound three steps, each step starting at the reading that ended
            // the one before.
            const auto found = Clock::now();
            p->result.pairs = findBasePairs(p->result.structure, p->result.settings);
            const auto start = Clock::now();
            layoutInterfaceMap(p->result.structure, p->result.views, &p->result.pairs, map);
            const auto laid = Clock::now();
            // Only the length is kept, for the size printed at the end.
            bytes = interfaceSvg(p->result.structure, p->result.views, map).size();
            const auto written = Clock::now();
            pairs.push_back(std::chrono::duration<double, std::milli>(start - found).count());
            layout.push_back(std::chrono::duration<double, std::milli>(laid - start).count());
            svg.push_back(std::chrono::duration<double, std::milli>(written - laid).count());
        }
        std::sort(pairs.begin(), pairs.end());
        std::sort(layout.begin(), layout.end());
        std::sort(svg.begin(), svg.end());
        const InterfaceMap& m = map;
        std::size_t drawn = 0;
        for (const MapLine& l : m.bonds) drawn += isDrawn(m, l) ? 1 : 0;
        std::printf("interface map of %s: %zu nucleotides, %zu residues that bond, %zu bonds (%zu drawn), "
                    "%zu water bridges, %zu of %d stretches drawn\n",
                    argv[1], m.nucleotides.size(), m.residues.size(), m.bonds.size(), drawn, m.bridges.size(),
                    m.ladders.size(), m.stretches);
        // The lists are sorted, so the middle entry is the median. With an even number of runs it
        // is the upper of the two middle ones: index 2 of 4.
        std::printf("  base pairs %8.1f ms (%zu)   layout %8.1f ms   SVG %8.1f ms   (median of %d; SVG of %.1f MiB)\n",
                    pairs[pairs.size() / 2], p->result.pairs.size(), layout[layout.size() / 2], svg[svg.size() / 2],
                    runs, static_cast<double>(bytes) / (1024.0 * 1024.0));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.printed().c_str());
        return 1;
    }
    return 0;
}
