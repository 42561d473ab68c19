/*
 * Takes one structure from opened input to a complete Result held in the Analyser's pipeline. The
 * settings are checked first, then the reader fills the atom tables: a single model goes straight
 * through the pipeline's stages, while several go one by one through a ModelLoop that gathers what
 * is kept. Both paths end in the same derivation of the requested views. The Result is reused from
 * call to call, so its settings and views are overwritten by each run.
 */
#include "library/analyse.hpp"

#include <new>
#include <utility>

#include "geometry/scan.hpp"
#include "library/model_loop.hpp"
#include "output/protonated.hpp"
#include "library/signals.hpp"
#include "text/error.hpp"
#include "text/numbers.hpp"

namespace varnelix {

void deriveRequestedViews(Result& r, Views views) {
    const bool fromBonds = r.settings.rules().basePairsFromBonds;
    // Where the rules find pairs from bonds the map draws those of the
    // tables; else it pairs bases by their N1 and N3 alone.
    if (views.has(View::kMap) && fromBonds) views = views | View::kPairs;
    // Taken out of the request, so that no pairs are derived and r.derived does not report them:
    // kMap with kPairs ends as kMap alone.
    if (!fromBonds) views.bits &= static_cast<std::uint8_t>(~static_cast<unsigned>(View::kPairs));
    if (views.has(View::kResidues)) deriveResidues(r.structure, r.lists, r.views);
    r.pairs.clear();
    r.secondaryStructure.clear();
    if (views.has(View::kPairs)) {
        r.pairs = findBasePairs(r.structure, r.settings);
        r.secondaryStructure = dotBrackets(r.structure, r.pairs);
    }
    r.map = InterfaceMap{};
    // After the pairs, which the layout reads through the pointer.
    if (views.has(View::kMap)) layoutInterfaceMap(r.structure, r.views, fromBonds ? &r.pairs : nullptr, r.map);
    r.derived = views;
}

namespace {

// The versions whose rules examine no flip: "1.0 and 1.1".
std::string versionsWithoutFlips() {
    std::string text;
    for (const CompatRow& row : kCompatRows)
        if (!rulesOf(row.compat).flipsExamined) text += (text.empty() ? "" : " and ") + std::string(row.name);
    return text;
}

}  // namespace

std::string hydrogenFloorText() {
    return "no hydrogen-acceptor distance below " + fixedDecimals(kMinHDist, 1) +
           " Å counts, so no bond could be found";
}

std::string settingsProblem(const Settings& s, const SettingNames& names) {
    const std::string distance = " is out of range: a distance must be greater than 0";
    // Negated comparisons, so that NaN is refused too: it compares false with 0, and a test for <=
    // 0 would let it through.
    if (!(s.maxHydrogenAcceptor > 0.0f)) return std::string(names.hb) + distance;
    if (!(s.maxDonorAcceptor > 0.0f)) return std::string(names.nh) + distance;
    if (s.maxHydrogenAcceptor < kMinHDist) return std::string(names.hb) + " is out of range: " + hydrogenFloorText();
    if (!(s.minAngle >= 0.0f && s.minAngle < 180.0f))
        return std::string(names.ha) + " is out of range: an angle must be at least 0 and below 180";
    // The versions are the command line's alone: Python runs the current rules.
    const Rules rules = s.rules();
    if (s.inputHydrogens && !rules.fileHydrogensUsable)
        return std::string(names.inputHydrogens) + " cannot be given with --compat " +
               std::string(compatName(s.compat)) + ": the records of those versions come from modelled hydrogens only";
    if (s.applyFlips && !rules.flipsExamined)
        return std::string(names.applyFlips) + ": versions " + versionsWithoutFlips() + " (--compat) examine no flip";
    return {};
}

ReadOptions readOptionsOf(const Settings& settings) {
    ReadOptions options;
    options.modified = settings.readModified;
    options.rules = settings.rules();
    options.water = settings.water;
    options.inputHydrogens = settings.inputHydrogens;
    return options;
}

Analyser::Analyser(const Engine& engine) : pipeline_(std::make_unique<Pipeline>(Settings{}, engine)) {}
Analyser::~Analyser() = default;

const Result& Analyser::analyse(const Input& input, const Request& request) {
    // Before the stored result is touched: a refused request leaves that of the call before as it
    // was.
    if (const std::string problem = settingsProblem(request.settings, *input.names); !problem.empty())
        throw Error(problem, ErrorKind::kUsage);
    Pipeline& p = *pipeline_;
    Result& r = p.result;
    r.settings = request.settings;
    r.format = input.opened.format;
    r.compressed = input.opened.compressed;
    const std::string& name = input.name;
    Writer discarded = Writer::discard();
    Writer& coordinates = input.coordinates ? *input.coordinates : discarded;
    auto stopIfAsked = [&] {
        if (input.stopsOnSignal) stopIfSignalled(name.c_str());
    };
    try {
        ReadOptions options = readOptionsOf(r.settings);
        // One model at a time, so that a trajectory needs the memory of one.
        options.byModel = true;
        const bool protonation = request.views.has(View::kProtonation) && r.settings.rules().protonatedStructure;
        options.allRecords = protonation;
        p.protonation = protonation;
        StructureReader reader(input.opened, r.structure, options, input.reopen);
        // The first step always returns true; whether a second model follows is asked of more().
        reader.next();
        stopIfAsked();
        if (!reader.more()) {
            // One model, or the whole input (--modified in mmCIF).
            p.analyse();
            p.placeHydrogens();
            stopIfAsked();
            p.numberCoordinates();
            p.writeCoordinateFile(coordinates);
            p.deriveViews();
        } else {
            ModelLoop models(p, coordinates);
            // The first model is already in the tables, so each pass analyses before it reads on:
            // next() clears them for the model that follows. With three models next() returns true
            // twice here, then false, and model() runs three times.
            do {
                models.model();
                stopIfAsked();
            } while (reader.next());
            // Until here the result holds the last model alone; this moves in the atoms, lists and
            // serials kept from all of them, which the views below are derived from.
            models.finish();
        }
        deriveRequestedViews(r, request.views);
        r.structure.records.pdbMisfit = protonation ? protonatedPdbMisfit(r) : std::string();
        if (input.note) noteAnalysis(r, name, *input.names, input.note);
    } catch (const std::bad_alloc&) {
        // Only a failed allocation is reworded, with the atoms counted so far; an Error raised in
        // the stages passes through unchanged.
        throw Error(name + ": not enough memory for the structure (" +
                        std::to_string(r.structure.summary.proteinAtoms + r.structure.summary.nucleicAtoms) +
                        " atoms read)",
                    ErrorKind::kResources);
    }
    return r;
}

}  // namespace varnelix
