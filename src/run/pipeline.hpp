#pragma once
// The stages of one run over storage allocated once: read, analyse, write.
// The command-line run, the fuzz target and the benchmark share them.
#include "analysis/analysis.hpp"
#include "derived/interface_map.hpp"
#include "derived/water.hpp"
#include "output/output.hpp"

namespace varnelix {

// The search index and the coordinate writer of a run. The program uses the
// grid and the donor-ordered writer; the tests and the benchmark put their
// literal references in their place.
struct Engine {
    IndexFactory makeIndex = makeGridIndex;
    void (*writeCoordinates)(Writer&, const Structure&, const ResultLists&, const CoordinateSerials&) =
        writeCoordinateFile;
};

class Pipeline {
public:
    explicit Pipeline(const Settings& settings, const Engine& engine = {})
        : settings(settings), engine(engine), analysis(structure, this->settings, lists, warnings, engine.makeIndex) {}
    // The analysis refers to the members: a pipeline stays where it was made.
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Empties the lists and the warning count, then runs the protein sweep.
    void analyse() {
        lists.reset();
        lists.nucleicHydroxyls = settings.allDonors;  // its section is written even with no protein
        lists.hydrogenSource = settings.inputHydrogens;
        warnings = Warnings{};
        if (structure.protein.count < 1) return;
        analysis.prepare();
        sweep(analysis);
    }

    // The serial numbers of the coordinate file, for it and for the files
    // that point into it; after the analysis.
    void numberCoordinates() { serials = coordinateSerials(structure, lists); }
    // The bonds, residue summaries, (with --water) water bridges of the
    // records and the interface map; after the analysis.
    void deriveViews() {
        deriveViews(settings.water ? findWaterBridges(structure, settings.maxDonorAcceptor,
                                                      settings.chemistHydrogens, engine.makeIndex)
                                   : std::vector<WaterBridge>{});
    }
    // With the water bridges found already (model by model).
    void deriveViews(std::vector<WaterBridge> bridges) {
        varnelix::deriveViews(structure, lists, std::move(bridges), views,
                              settings.chemistHydrogens ? PersistenceKey::kAtomPair : PersistenceKey::kHydrogen,
                              settings.chemistHydrogens);
        layoutInterfaceMap(structure, views, map);
    }
    void writeCoordinateFile(Writer& out) { engine.writeCoordinates(out, structure, lists, serials); }

    Structure structure;
    // Written model by model as the models were read (run/model_stream):
    // the tables then hold only the atoms that the records point at.
    bool coordinatesWritten = false;
    ResultLists lists;
    CoordinateSerials serials;
    DerivedViews views;
    InterfaceMap map;
    Warnings warnings;
    Settings settings;  // read by the analysis; may change between runs
    Engine engine;
    Analysis analysis;
};

}  // namespace varnelix
