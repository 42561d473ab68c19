#pragma once
// The stages of one run over storage allocated once: analyse the structure
// read into the result, number its coordinate file, derive the views. The
// run loop (Analyser, library/analyse.hpp) drives them; the writers read the
// result.
#include "analysis/analysis.hpp"
#include "analysis/clashes.hpp"
#include "analysis/flips.hpp"
#include "analysis/polar_hydrogens.hpp"
#include "derived/interface_map.hpp"
#include "derived/water.hpp"
#include "output/output.hpp"
#include "output/result.hpp"

namespace varnelix {

// The search index and the coordinate writer of a run, and how much of the
// protein the flip examination sweeps turned. The program uses the grid, the
// donor-ordered writer and the neighbourhood of the examined residues; the
// tests and the benchmark put their literal references in their place.
struct Engine {
    IndexFactory makeIndex = makeGridIndex;
    void (*writeCoordinates)(Writer&, const Structure&, const ResultLists&, const CoordinateSerials&) =
        writeCoordinateFile;
    bool wholeTurnedSweep = false;
};

class Pipeline {
public:
    explicit Pipeline(const Settings& settings, const Engine& engine = {})
        : engine(engine), analysis(result.structure, result.settings, result.lists, result.warnings, engine.makeIndex),
          flipExamination(engine.makeIndex), clashSearch(engine.makeIndex) {
        result.settings = settings;
    }
    // The analysis refers to the members: a pipeline stays where it was made.
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Empties the lists and the warning count, then runs the protein sweep;
    // then the amides and rings near the nucleic acid are examined turned
    // (where the rules examine flips), and with --flips apply the flip
    // candidates stay turned and their records are those of the turn.
    // Last, where the rules name them, the clashes of the tables as they
    // then stand.
    void analyse() {
        sweepOnce();
        flips.clear();
        const Rules rules = result.settings.rules();
        if (rules.flipsExamined) examineFlips();
        if (rules.clashesNamed && result.structure.protein.count > 0)
            clashSearch.find(result.structure, analysis.roles, analysis.proteinPass(), result.lists.clashes);
    }

    // With the protonated structure asked for, the polar hydrogens of the
    // step's donors placed for it; after the analysis, while the tables
    // hold the step's atoms.
    void placeHydrogens() {
        if (protonation) placePolarHydrogens(result.structure, result.lists, result.settings, polarHydrogens_);
    }
    bool protonation = false;  // the request asks for the protonated structure

    // The serial numbers of the coordinate file, for it and for the files
    // that point into it; after the analysis.
    void numberCoordinates() { result.serials = coordinateSerials(result.structure, result.lists); }
    // The bonds, (with --water) water bridges of the records and their
    // persistence over the models; after the analysis.
    void deriveViews() { deriveViews(waterBridges()); }
    // The water bridges of the tables with --water, none without.
    std::vector<WaterBridge> waterBridges() const {
        const Settings& settings = result.settings;
        return settings.water ? findWaterBridges(result.structure, settings.maxDonorAcceptor,
                                                 settings.rules().waterBridgesHaveGeometry, engine.makeIndex)
                              : std::vector<WaterBridge>{};
    }
    // With the water bridges found already (model by model).
    void deriveViews(std::vector<WaterBridge> bridges) {
        const Rules rules = result.settings.rules();
        const Cutoffs cutoffs{result.settings.maxHydrogenAcceptor, result.settings.minAngle};
        varnelix::deriveViews(result.structure, result.lists, std::move(bridges), result.views,
                              rules.persistencePerAtomPair ? PersistenceKey::kAtomPair : PersistenceKey::kHydrogen,
                              rules.waterBridgesMarkDirectBonds, false, rules.hydrogenNetwork ? &cutoffs : nullptr,
                              rules.modifiedBasesOwnPlaces);
        result.views.flips = flips;
    }
    void writeCoordinateFile(Writer& out) {
        engine.writeCoordinates(out, result.structure, result.lists, result.serials);
    }

    // What the run found; its settings are read by the analysis and may
    // change between runs.
    Result result;
    // The residues examined for a flip, of the model analysed last (of
    // every model, once the run loop is done).
    std::vector<FlipRow> flips;

private:
    Engine engine;
    Analysis analysis;
    FlipExamination flipExamination;
    ClashSearch clashSearch;
    std::vector<int> turnedVisits_;  // the protein atoms the turned sweep visits
    PolarHydrogenWork polarHydrogens_;
    // Over the atoms at `at` (the tables' own unless given).
    void sweepOnce(const AtomPositions* at = nullptr, const std::vector<int>* only = nullptr) {
        const Settings& settings = result.settings;
        ResultLists& lists = result.lists;
        lists.reset();
        lists.nucleicHydroxyls = settings.allDonors;  // its section is written even with no protein
        lists.hydrogenSource = settings.inputHydrogens;
        result.warnings = Warnings{};
        if (result.structure.protein.count < 1) return;
        analysis.prepare(at ? *at : positionsOf(result.structure));
        sweep(analysis, only);
    }
    // The analysis again with every examined residue turned, in a copy of
    // the protein's positions that the examination holds, so that every
    // rule of the sweep applies to both orientations alike. Only the atoms
    // whose records the counts read are visited: those within reach of the
    // examined nitrogens and oxygens, and of the histidines whose states
    // decide those records (a ring nitrogen in reach has its partners within
    // twice the cut-off and the other nitrogen's 2.2 A further). Records the
    // outputs show come from a sweep of every atom of the tables.
    void examineFlips() {
        FlipExamination& f = flipExamination;
        Structure& structure = result.structure;
        ResultLists& lists = result.lists;
        Warnings& warnings = result.warnings;
        if (!f.find(structure)) return;
        f.count(structure, positionsOf(structure), lists, false);
        ResultLists deposited = std::move(lists);
        const Warnings depositedWarnings = warnings;
        const AtomPositions turned = f.turnedPositions(structure);
        if (engine.wholeTurnedSweep) {
            sweepOnce(&turned);
        } else {
            f.neighbourhood(structure, turned, 2.0f * result.settings.maxDonorAcceptor + 2.5f, turnedVisits_);
            sweepOnce(&turned, &turnedVisits_);
        }
        f.count(structure, turned, lists, true);
        f.dropTurnedPositions();
        const int candidates = f.decide(result.settings.rules().choicesByStrength);
        if (result.settings.applyFlips && candidates > 0) {
            f.applyTo(structure);
            // Every residue examined is a candidate: the whole turned sweep
            // was of the tables as they now stand.
            if (candidates < f.examined() || !engine.wholeTurnedSweep) sweepOnce();
        } else {
            lists = std::move(deposited);
            warnings = depositedWarnings;
        }
        f.rows(structure, result.settings.applyFlips, flips);
    }
};

}  // namespace varnelix
