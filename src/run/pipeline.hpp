#pragma once
// The stages of one run over storage allocated once: read, analyse, write.
// The command-line run, the fuzz target and the benchmark share them.
#include "analysis/analysis.hpp"
#include "analysis/flips.hpp"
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
        : settings(settings), engine(engine), analysis(structure, this->settings, lists, warnings, engine.makeIndex),
          flipExamination(engine.makeIndex) {}
    // The analysis refers to the members: a pipeline stays where it was made.
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Empties the lists and the warning count, then runs the protein sweep;
    // then the amides and rings near the nucleic acid are examined turned
    // (not under --compat 1.0 or 1.1), and with --flips apply the flip
    // candidates stay turned and their records are those of the turn.
    void analyse() {
        sweepOnce();
        flips.clear();
        if (settings.chemistHydrogens) examineFlips();
    }

    // The serial numbers of the coordinate file, for it and for the files
    // that point into it; after the analysis.
    void numberCoordinates() { serials = coordinateSerials(structure, lists); }
    // The bonds, (with --water) water bridges of the records and their
    // persistence over the models; after the analysis.
    void deriveViews() {
        deriveViews(settings.water ? findWaterBridges(structure, settings.maxDonorAcceptor,
                                                      settings.chemistHydrogens, engine.makeIndex)
                                   : std::vector<WaterBridge>{});
    }
    // With the water bridges found already (model by model).
    void deriveViews(std::vector<WaterBridge> bridges) {
        varnelix::deriveViews(structure, lists, std::move(bridges), views,
                              settings.chemistHydrogens ? PersistenceKey::kAtomPair : PersistenceKey::kHydrogen,
                              settings.chemistHydrogens, false);
        views.flips = flips;
        residuesDerived_ = mapLaidOut_ = false;
        map = InterfaceMap{};
    }
    // The residue summaries of the views, once, for the outputs that show
    // them: of a trajectory they are as many as the records.
    void deriveResidues() {
        if (residuesDerived_) return;
        varnelix::deriveResidues(structure, lists, views);
        residuesDerived_ = true;
    }
    // The picture of the interface, from the views: only the page and the
    // SVG file draw it, and it holds a line per bond of every model.
    void layoutMap() {
        if (mapLaidOut_) return;
        layoutInterfaceMap(structure, views, map);
        mapLaidOut_ = true;
    }
    void writeCoordinateFile(Writer& out) { engine.writeCoordinates(out, structure, lists, serials); }

    Structure structure;
    // The residues examined for a flip, of every model analysed.
    std::vector<FlipRow> flips;
    ResultLists lists;
    CoordinateSerials serials;
    DerivedViews views;
    InterfaceMap map;  // empty until layoutMap()
    Warnings warnings;
    Settings settings;  // read by the analysis; may change between runs
    Engine engine;
    Analysis analysis;
    FlipExamination flipExamination;

private:
    bool residuesDerived_ = false;
    bool mapLaidOut_ = false;
    void sweepOnce() {
        lists.reset();
        lists.nucleicHydroxyls = settings.allDonors;  // its section is written even with no protein
        lists.hydrogenSource = settings.inputHydrogens;
        warnings = Warnings{};
        if (structure.protein.count < 1) return;
        analysis.prepare();
        sweep(analysis);
    }
    // The whole analysis again with every examined residue turned, so that
    // every rule of the sweep applies to both orientations alike.
    void examineFlips() {
        FlipExamination& f = flipExamination;
        if (!f.find(structure)) return;
        f.count(structure, lists, false);
        ResultLists deposited = std::move(lists);
        const Warnings depositedWarnings = warnings;
        f.place(structure, true);
        sweepOnce();
        f.count(structure, lists, true);
        const int candidates = f.decide();
        if (settings.applyFlips && candidates > 0) {
            if (candidates < f.examined()) {
                f.place(structure, false);
                sweepOnce();
            }
        } else {
            f.placeDeposited(structure);
            lists = std::move(deposited);
            warnings = depositedWarnings;
        }
        f.rows(structure, settings.applyFlips, flips);
    }
};

}  // namespace varnelix
