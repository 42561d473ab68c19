/*
 * Runs one structure from an opened input to finished output files. runStructure opens the
 * outputs, analyseStructure reads and analyses the models while writing the coordinate file, and
 * StructureOutputs::write then makes the report and the other files from the result. All outputs
 * are written to temporary files that are put in place together by the last step, so an error on
 * the way skips that step. The helpers at the top supply the report header's identity and turn the
 * counts gathered while reading into notes for the user.
 */
#include "run/structure_run.hpp"

#include <unistd.h>
#include <pwd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <new>
#include <optional>
#include <utility>

#include "input/read_structure.hpp"
#include "output/interface_svg.hpp"
#include "output/tables.hpp"
#include "output/visual.hpp"
#include "library/model_loop.hpp"
#include "run/signals.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

namespace fs = std::filesystem;

// Reads the whole file into memory, in binary so that the bytes are embedded as they were written.
// Only a failure to open it is reported.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read '" + path + "' back", ErrorKind::kFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// getlogin_r fails where there is no login terminal, as in a scheduled job, so the account of the
// effective user is the second choice. If neither is known the name is empty rather than an error.
std::string loginName() {
    char buf[256];
    if (getlogin_r(buf, sizeof buf) == 0) return buf;
    if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return {};
}

std::string hostName() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return {};
    // A host name too long for the buffer may come back without its terminating zero, so one is
    // put there before the buffer is used as a string.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string dateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char buf[64];
    // strftime returns 0 when the text does not fit and then leaves the buffer undefined, hence
    // the empty result. %e pads a day of one digit with a blank, as in "Mar  3", so the text keeps
    // its width.
    if (!localtime_r(&now, &local) || std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &local) == 0) {
        return {};
    }
    return buf;
}

// "3 residues named HIE, 1 named CYX were not read"; the first ten names.
std::string unreadNamesText(const std::vector<std::pair<std::string, long>>& names) {
    constexpr std::size_t kShown = 10;
    std::string text;
    long total = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Added up before the cut at ten, because the verb at the end has to agree with all the
        // residues and not only with those shown. Twelve names of one residue each give ten names,
        // "and residues of 2 other names" and "were"; a single residue gives "was".
        total += names[k].second;
        if (k >= kShown) continue;
        if (k > 0) text += ", ";
        text += std::to_string(names[k].second);
        if (k == 0) text += names[k].second == 1 ? " residue" : " residues";
        text += " named " + tsvEscape(names[k].first);  // a name may hold any byte
    }
    if (names.size() > kShown) text += " and residues of " + std::to_string(names.size() - kShown) + " other names";
    return text + (total == 1 ? " was" : " were") + " not read";
}

// "histidines: 9 HIE, 3 HID, 1 HIP", over every model.
void noteHistidineStates(const std::vector<HistidineChoice>& histidines, const std::string& name,
                         const NoteSink& note) {
    if (histidines.empty()) return;
    long count[3] = {0, 0, 0};
    // The state is used as an index, so its values must be 0 to 2 in the order of
    // kHistidineStateNames. A state nobody has is still printed, with a count of 0.
    for (const HistidineChoice& h : histidines) ++count[static_cast<int>(h.state)];
    std::string text = "varnelix: note: " + name + ": histidines: ";
    for (int k = 0; k < 3; ++k)
        text += (k > 0 ? ", " : "") + std::to_string(count[k]) + " " + kHistidineStateNames[k];
    note(text);
}

// The notes of what was read besides the atoms kept.
void noteWhatWasRead(const Pipeline& p, const OpenedInput& input, const std::string& name, const NoteSink& note) {
    const Structure& s = p.result.structure;
    const ReadSummary& r = s.summary;
    const std::string file = "varnelix: ";
    if (r.hydrogensKept > 0) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogensKept) +
             " hydrogen atoms of the input were read; donors that have them bond through them (--hydrogens input)");
    }
    // The meaning of this count depends on the setting. With --hydrogens input the ones left out
    // are those of waters, and this note can follow the one above; otherwise they are the input's
    // hydrogens that modelled ones replace.
    if (r.hydrogens > 0 && p.result.settings.inputHydrogens) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogens) + " hydrogen atoms of waters were not read");
    } else if (r.hydrogens > 0) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogens) +
             " hydrogen atoms of the input were not read; varnelix places its own");
    }
    // The same count gives a note or a warning: the records were read under a corrected name, or
    // they were dropped and the user has to mend the file.
    if (r.leftJustified > 0 && r.leftJustifiedRead) {
        note(file + "note: " + name + ": " + std::to_string(r.leftJustified) +
             " ATOM records have a nucleotide name left-justified in columns 18-20 (such as 'DA ' for ' DA');"
             " they were read as the nucleotides they name");
    } else if (r.leftJustified > 0) {
        note(file + "warning: " + name + ": " + std::to_string(r.leftJustified) +
             " ATOM records have a nucleotide name left-justified in columns 18-20 (such as 'DA ' for ' DA')"
             " and were not read; right-justify the names to read them");
    }
    if (r.insertionSkipped > 0) {
        note(file + "note: " + name + ": " + std::to_string(r.insertionSkipped) +
             " ATOM records of residues with an insertion code were not read (--compat " +
             std::string(compatName(p.result.settings.compat)) + ")");
    }
    if (!r.unreadNames.empty()) note(file + "note: " + name + ": " + unreadNamesText(r.unreadNames));
    if (!r.simulationNames.empty()) {
        std::string mapped;
        for (const auto& [label, count] : r.simulationNames)
            mapped += (mapped.empty() ? "" : ", ") + std::to_string(count) + " " + label;
        note(file + "note: " + name + ": residues of simulation names read as standard ones: " + mapped);
    }
    if (!r.renamedChains.empty()) {
        std::string map;
        // The entries are indexes into the structure's chains, so the names are looked up there: a
        // chain AA written as B appears as "AA as B".
        for (std::size_t k : r.renamedChains) {
            const Chain& c = s.chains[k];
            if (!map.empty()) map += ", ";
            map += c.name + " as ";
            map += c.shortName;
        }
        note(file + "note: " + name + ": chains written in one column: " + map);
    }
    if (!r.repeatedShortNames.empty()) {
        std::string names;
        for (char c : r.repeatedShortNames) {
            if (!names.empty()) names += ' ';
            names += c;
        }
        note(file + "warning: " + name + ": " + std::to_string(s.chains.size()) +
             " chains, more than the fixed-column files can tell apart; these chain names stand for several: " +
             names);
    }
    if (r.modifiedUnread > 0) {
        std::string names;
        for (const std::string& n : r.modifiedUnreadNames) names += (names.empty() ? "" : ", ") + n;
        note(file + "note: " + name + ": " + std::to_string(r.modifiedUnread) +
             " modified residues declared by the file were not read (" + names +
             "); --modified reads them as their standard parents");
    }
    if (!r.modifiedConflict.empty()) {
        note(file + "warning: " + name + ": residue " + r.modifiedConflict +
             " is declared modified with different parents; the first declaration is taken");
    }
    // The three cases exclude one another, and the one with neither kind of atom must be tested
    // first, or it would be reported as missing protein only. It tells how much the input held, so
    // that an empty file can be told from one with unknown residue names.
    if (r.proteinAtoms == 0 && r.nucleicAtoms == 0) {
        const bool cif = input.format == InputFormat::kMmcif;
        note(file + "warning: " + name + ": no atom of a standard amino acid or nucleotide was read (the " +
             (cif ? "mmCIF" : "PDB") + " input held " +
             (cif ? std::to_string(r.lines) + " _atom_site rows)"
                  : std::to_string(r.lines) + " lines and " + std::to_string(r.atomRecords) +
                        " ATOM or HETATM records)"));
    } else if (r.proteinAtoms == 0) {
        note(file + "note: " + name + ": no protein atom was read; there are no bonds to find");
    } else if (r.nucleicAtoms == 0) {
        // With -PP on, bonds between protein chains are still possible, so the remark that there
        // is nothing to find is left out.
        note(file + "note: " + name + ": no nucleic-acid atom was read" +
             (p.result.settings.proteinProtein ? "" : "; there are no bonds to find"));
    }
}

// "flip candidates: GLN 29 R, ASN 12 A": the residues whose turned amide or
// ring the bonds favour, each once (with the number of models of an
// ensemble that favour it); the first ten. Nothing when there are none.
void noteFlipCandidates(const Pipeline& p, const std::string& name, const NoteSink& note) {
    constexpr std::size_t kShown = 10;
    std::vector<std::pair<std::string, int>> labels;
    for (const FlipRow& f : p.flips) {
        if (!f.flip) continue;
        // The label is also the key for counting, so it holds everything that tells residues
        // apart: name, number, insertion code when not blank, and chain. A residue favoured in
        // three models gives three rows and one label, printed as "GLN 29 R (3 models)". Labels
        // keep the order in which they first appeared.
        std::string label = tsvEscape(f.residue);
        label.append(" ").append(std::to_string(f.number));
        if (f.insertion != ' ') label.append(tsvEscape(std::string_view(&f.insertion, 1)));
        if (!f.chain.empty()) label.append(" ").append(tsvEscape(f.chain));
        auto at = std::find_if(labels.begin(), labels.end(), [&label](const auto& l) { return l.first == label; });
        if (at == labels.end()) labels.emplace_back(std::move(label), 1);
        else ++at->second;
    }
    if (labels.empty()) return;
    std::string text;
    for (std::size_t k = 0; k < labels.size() && k < kShown; ++k) {
        text += (k > 0 ? ", " : "") + labels[k].first;
        if (labels[k].second > 1) text += " (" + std::to_string(labels[k].second) + " models)";
    }
    if (labels.size() > kShown) text += " and " + std::to_string(labels.size() - kShown) + " more";
    note("varnelix: note: " + name +
         (p.result.settings.applyFlips ? ": flip candidates, analysed turned (--flips apply): " : ": flip candidates: ") +
         text);
}

}  // namespace

HeaderIdentity currentIdentity() { return {loginName(), hostName(), dateText()}; }

namespace {

// The two files the run writes itself.
constexpr std::size_t kReport = outputIndex("report"), kCoordinates = outputIndex("coordinates");
// Both positions are used to index writers_ without a further check, so a name that gave no place
// in the catalogue has to stop the build.
static_assert(kReport < kOutputCount && kCoordinates < kOutputCount);

}  // namespace

// Opens only the outputs whose need can be told before the input is read; the number of models is
// not known yet and is given as 0. The rest are opened in write. The coordinate file and the
// report must be among those opened here, since both are used without asking whether they exist.
StructureOutputs::StructureOutputs(const StructureJob& job, const Settings& settings) : job_(job) {
    for (std::size_t k = 0; k < kOutputCount; ++k) {
        const OutputRow& row = kOutputCatalogue[k];
        if (knownBeforeReading(row) && outputExists(row, job.outputs, settings, 0))
            writers_[k].emplace(files_.open(job.names.of(row)));
    }
}

Writer& StructureOutputs::coordinates() { return *writers_[kCoordinates]; }

// Called once the analysis is over and the coordinate file is filled. The report comes first, then
// the views the other outputs need, then those outputs, and last the step that puts all files in
// place.
void StructureOutputs::write(Result& r, InputFormat format, bool compressed, const HeaderIdentity& who,
                             Writer& console) {
    Writer& report = *writers_[kReport];
    try {
        writeHeader(report, {job_.input, who.login, who.host, who.date});
        Line line;
        for (std::int64_t k = 0; k < r.warnings.cosTheta; ++k) console.put(line.clear().lit(kCosWarning));
        writeSections(report, console, r);
        if (r.views.models > 1) {
            console.put(line.clear().freeText("Models in the file").freeInt(r.views.models)
                            .freeText(" HB present in at least half of them").freeInt(r.views.persistentBonds));
        }
    } catch (const std::bad_alloc&) {
        // Names the input and its size, which a bare allocation failure would not. It covers the
        // report only, not the views and files made further down.
        throw Error(job_.input + ": not enough memory for the structure (" +
                        std::to_string(r.structure.summary.proteinAtoms + r.structure.summary.nucleicAtoms) +
                        " atoms read)",
                    ErrorKind::kResources);
    }
    // Must be closed before its text is read back below, or the part still in the writer's buffer
    // would be missing from the embedded copy.
    coordinates().close();
    report.close();
    const Views views = viewsOf(job_.outputs, r.settings);
    // Residues, pairs and map are worked out only when a requested output shows them, because for
    // a long trajectory they can be large.
    if (views.has(View::kResidues)) r.deriveResidues();
    if (views.has(View::kPairs)) r.findPairs();
    if (views.has(View::kMap)) r.layoutMap();
    const RunDescription run{job_.input, format, compressed, r.settings, outputNamesAsked(job_.outputs)};
    // What the files embed is made once for all of them: one picture of the
    // interface for the file and the page.
    Embeds embeds = Embeds::kNothing;
    for (std::size_t k = 0; k < kOutputCount; ++k)
        if (writers_[k]) embeds = std::max(embeds, kOutputCatalogue[k].embeds);
    const std::string map = embeds != Embeds::kNothing ? interfaceSvg(r) : std::string();
    // Read from the temporary file, since nothing has its final name before the commit.
    const std::string coordinateText =
        embeds == Embeds::kCoordinatesAndMap ? fileText(files_.temporaryOf(job_.names.of("coordinates"))) : std::string();
    // Only the last part of the path, so that "out/x_HB.pdb" becomes "x_HB.pdb".
    const std::string coordinateFile = fs::path(job_.names.of("coordinates")).filename().string();
    const OutputContext context{r, run, coordinateFile, coordinateText, map};
    // A negative count would become a huge number in the unsigned type, so it is raised to 0
    // first.
    const std::size_t models = static_cast<std::size_t>(std::max(r.views.models, 0));
    for (std::size_t k = 0; k < kOutputCount; ++k) {
        const OutputRow& row = kOutputCatalogue[k];
        if (k == kReport || k == kCoordinates) continue;
        // The number of models is known now, so the outputs that depend on it can be decided and
        // opened. One that is not wanted leaves its writer empty and is passed over below.
        if (!knownBeforeReading(row) && outputExists(row, job_.outputs, r.settings, models))
            writers_[k].emplace(files_.open(job_.names.of(row)));
        if (!writers_[k]) continue;
        if (row.table) writeTsvTable(*writers_[k], *row.table, r);  // each row reaches the file as it is made
        else row.writer(*writers_[k], context);
        writers_[k]->close();
    }
    // The counts must reach standard output before the files are put in place.
    console.flush();
    if (job_.stopsOnSignal) stopIfSignalled(job_.input.c_str());
    // Has to stay last: an exception or a stop before it means that the files are not put in
    // place.
    files_.commit();
}

// Translates the run's settings for the reader. Reading model by model is not set here;
// analyseStructure adds that itself.
ReadOptions readOptionsOf(const Settings& settings) {
    ReadOptions options;
    options.modified = settings.readModified;
    options.rules = settings.rules();
    options.water = settings.water;
    options.inputHydrogens = settings.inputHydrogens;
    return options;
}

Result& analyseStructure(Pipeline& p, const OpenedInput& input, const InputContext& context, Writer& coordinates) {
    const std::string& name = context.name;
    // A caller may give no sink; one that does nothing takes its place, so the code below can call
    // it without a test.
    const NoteSink note = context.note ? context.note : [](const std::string&) {};
    auto stopIfAsked = [&] {
        if (context.stopsOnSignal) stopIfSignalled(name.c_str());
    };
    try {
        ReadOptions options = readOptionsOf(p.result.settings);
        // One model at a time, so that a trajectory needs the memory of one.
        options.byModel = true;
        StructureReader reader(input, p.result.structure, options, context.reopen);
        // Reads the first model into the pipeline's structure; more() then tells whether a single
        // pass will do or the models need the loop.
        reader.next();
        stopIfAsked();
        if (!reader.more()) {
            // One model, or the whole input (--modified in mmCIF).
            p.analyse();
            stopIfAsked();
            // The serial numbers depend on the analysis, and the coordinate file is written with
            // them, so this step stands between the two.
            p.numberCoordinates();
            p.writeCoordinateFile(coordinates);
            p.deriveViews();
        } else {
            ModelLoop models(p, coordinates);
            // The first model has been read already, so the body runs before the next read. With
            // three models, model() runs three times and the third next() in the loop ends it.
            do {
                models.model();
                stopIfAsked();
            } while (reader.next());
            models.finish();
        }
        // The notes come after the last model, when the counts and the flip candidates of the
        // whole input are complete.
        noteWhatWasRead(p, input, name, note);
        noteHistidineStates(p.result.lists.histidines, name, note);
        noteFlipCandidates(p, name, note);
    } catch (const std::bad_alloc&) {
        throw Error(name + ": not enough memory for the structure (" +
                        std::to_string(p.result.structure.summary.proteinAtoms + p.result.structure.summary.nucleicAtoms) +
                        " atoms read)",
                    ErrorKind::kResources);
    }
    return p.result;
}

void runStructure(Pipeline& p, const OpenedInput& input, const StructureJob& job, const HeaderIdentity& who,
                  Writer& console, const NoteSink& note) {
    // Every output is opened before any work, so that one that cannot be
    // made stops the run at once; none is put in place before all are whole.
    StructureOutputs outputs(job, p.result.settings);
    // The input can be opened again through the function passed here. It holds the job by
    // reference, which is sound because the job outlives this call.
    analyseStructure(p, input, {job.input, job.stopsOnSignal, note, [&job] { return openInputFile(job.input); }},
                     outputs.coordinates());
    outputs.write(p.result, input.format, input.compressed, who, console);
}

}  // namespace varnelix
