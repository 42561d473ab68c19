/*
 * Takes one structure from its opened input to its finished files. runStructure stages the
 * outputs, has the analyser write the coordinate file through one of them, then hands the result
 * to write(), which fills the report and the other catalogue rows and commits the whole set. The
 * writers are held by catalogue index, and an empty slot is an output this run does not write or
 * cannot decide yet. Commit comes last, so an exception on the way puts no file in place.
 */
#include "library/write.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "output/interface_svg.hpp"
#include "output/json.hpp"
#include "output/visual.hpp"
#include "library/signals.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they were written. The file's writer must be closed first, or its
// last part may be absent from the text.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read '" + path + "' back", ErrorKind::kFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The two files the run writes itself.
constexpr std::size_t kReport = outputIndex("report"), kCoordinates = outputIndex("coordinates");
// outputIndex gives kOutputCount for an unknown key, so renaming either row stops the build here
// instead of indexing past writers_.
static_assert(kReport < kOutputCount && kCoordinates < kOutputCount);

}  // namespace

StructureOutputs::StructureOutputs(const StructureJob& job, const Settings& settings) : job_(job) {
    for (std::size_t k = 0; k < kOutputCount; ++k) {
        const OutputRow& row = kOutputCatalogue[k];
        // With 0 models and rows known before reading only, the persistence table and the
        // protonated PDB keep empty slots until write().
        if (knownBeforeReading(row) && outputExists(row, job.outputs, settings, 0))
            writers_[k].emplace(files_.open(job.names.of(row)));
    }
}

// The slot is read unchecked: it is filled because a request starts with its kAlways bit set and
// ask() only adds bits.
Writer& StructureOutputs::coordinates() { return *writers_[kCoordinates]; }

void StructureOutputs::write(const Result& r, const HeaderIdentity& who, Writer& console) {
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
        // Covers the report and count lines only; memory that runs out further down leaves as a
        // plain bad_alloc.
        throw Error(job_.input + ": not enough memory for the structure (" +
                        std::to_string(r.structure.summary.proteinAtoms + r.structure.summary.nucleicAtoms) +
                        " atoms read)",
                    ErrorKind::kResources);
    }
    // Closed before anything else, since fileText may read this file back below.
    coordinates().close();
    report.close();
    // A result analysed for other outputs than these would write them wrong.
    const Views views = viewsOf(job_.outputs, r.settings);
    // A subset test: extra views in the result do no harm, but if residues and pairs are needed
    // and only residues were derived, it raises.
    if ((r.derived.bits & views.bits) != views.bits)
        throw std::logic_error(job_.input + ": the result lacks views its outputs read; request them");
    const RunDescription run{job_.input, r.format, r.compressed, r.settings, outputNamesAsked(job_.outputs)};
    // What the files embed is made once for all of them: one picture of the
    // interface for the file and the page.
    Embeds embeds = Embeds::kNothing;
    // The maximum works because each Embeds value includes the one before it: --svg with --html
    // gives kCoordinatesAndMap. Rows not opened yet are missed here, which is harmless while both
    // of them embed nothing.
    for (std::size_t k = 0; k < kOutputCount; ++k)
        if (writers_[k]) embeds = std::max(embeds, kOutputCatalogue[k].embeds);
    const std::string map = embeds != Embeds::kNothing ? interfaceSvg(r) : std::string();
    // Read under its temporary name, as the final one does not hold this run's file before
    // commit().
    const std::string coordinateText =
        embeds == Embeds::kCoordinatesAndMap ? fileText(files_.temporaryOf(job_.names.of("coordinates"))) : std::string();
    const std::string coordinateFile = fs::path(job_.names.of("coordinates")).filename().string();
    // The context holds views of these local strings, so they must outlive the loop below.
    const OutputContext context{r, run, coordinateFile, coordinateText, map};
    // A negative count cast directly would become a huge number and pass for an ensemble.
    const std::size_t models = static_cast<std::size_t>(std::max(r.views.models, 0));
    for (std::size_t k = 0; k < kOutputCount; ++k) {
        const OutputRow& row = kOutputCatalogue[k];
        if (k == kReport || k == kCoordinates) continue;
        // The rows left open by the constructor are decided now: 20 models open the persistence
        // table, 1 leaves its slot empty and the row is skipped.
        if (!knownBeforeReading(row) &&
            outputExists(row, job_.outputs, r.settings, models, r.structure.records.pdbMisfit.empty()))
            writers_[k].emplace(files_.open(job_.names.of(row)));
        if (!writers_[k]) continue;
        // Only the report and the coordinate file have neither table nor writer, and both were
        // skipped above; another such row would call a null pointer here.
        if (row.table) writeTsvTable(*writers_[k], *row.table, r);  // each row reaches the file as it is made
        else row.writer(*writers_[k], context);
        writers_[k]->close();
    }
    // The counts must reach standard output before the files are put in place.
    console.flush();
    // The last look for a signal: one found here raises before any output is put in place.
    if (job_.stopsOnSignal) stopIfSignalled(job_.input.c_str());
    files_.commit();
}

void makeOutputFolder(const std::string& dir, const SettingNames& names) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder test catches a path that exists as something else without an error code; the
    // message then says "not a folder".
    if (ec || !fs::is_directory(dir)) {
        throw Error(std::string(names.outputFolder) + ": cannot make '" + dir + "': " +
                        (ec ? ec.message() : "not a folder"),
                    ErrorKind::kFile);
    }
}

const Result& runStructure(Analyser& analyser, const OpenedInput& input, const StructureJob& job,
                           const Settings& settings, const HeaderIdentity& who, Writer& console,
                           const NoteSink& note) {
    // Every output is opened before any work, so that one that cannot be
    // made stops the run at once; none is put in place before all are whole.
    StructureOutputs outputs(job, settings);
    // The lambda holds job by reference and is good only while job stands. requestFor takes the
    // views from the same outputs that write() checks against the result.
    const Result& r = analyser.analyse({input, job.input, [&job] { return openInputFile(job.input); },
                                        &outputs.coordinates(), note, job.stopsOnSignal},
                                       requestFor(settings, job.outputs));
    outputs.write(r, who, console);
    return r;
}

}  // namespace varnelix
