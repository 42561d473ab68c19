#include "run/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "output/tables.hpp"
#include "output/visual.hpp"
#include "library/signals.hpp"
#include "library/summary.hpp"
#include "library/write.hpp"
#include "text/error.hpp"
#include "text/numbers.hpp"

namespace varnelix {

namespace {

namespace fs = std::filesystem;

// A WebAssembly build without threads (the browser app) runs the batch on
// the calling thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif

using Clock = std::chrono::steady_clock;

struct Outcome {
    // kEmpty: it ran, but read no atom of a standard amino acid or
    // nucleotide; kSkipped: a file of a folder that is not read.
    enum class Status { kNotRun, kOk, kEmpty, kFailed, kSkipped };
    Status status = Status::kNotRun;
    std::string error;
    InputFormat format = InputFormat::kPdb;
    bool compressed = false;
    long atoms = 0;
    std::size_t chains = 0, models = 0;
    int counts[6] = {0, 0, 0, 0, 0, 0};
    std::vector<SummaryCount> summary;  // the counts of its row of the summary
    int chainCount = 0;
    long hydrogens = 0;
    long modified = 0;
    long waterBridges = 0;
    double seconds = 0.0;
    std::vector<double> proteinDeviations, nucleicDeviations;  // for the index page
    std::vector<std::string> tables;  // its rows of the combined tables as TSV, until they are written
};

// A structure that ran (its outputs written), whether or not it read anything.
bool ran(const Outcome& o) { return o.status == Outcome::Status::kOk || o.status == Outcome::Status::kEmpty; }

// Its word in the summary's status column and the index page.
std::string_view statusName(Outcome::Status status) {
    switch (status) {
        case Outcome::Status::kOk: return "ok";
        case Outcome::Status::kEmpty: return "empty";
        case Outcome::Status::kFailed: return "failed";
        case Outcome::Status::kSkipped: return "skipped";
        case Outcome::Status::kNotRun: break;
    }
    return "not run";
}

// The deviations of the non-planar records, as the tables give them, for
// the index page.
class DeviationSink final : public RowSink {
public:
    DeviationSink(std::vector<double>& protein, std::vector<double>& nucleic) : protein_(protein), nucleic_(nucleic) {}
    void begin(std::span<const Column> columns) override {
        auto at = [columns](std::string_view name) {
            std::size_t c = 0;
            while (c < columns.size() && columns[c].name != name) ++c;
            return c;
        };
        deviation_ = at("deviation");
        side_ = at("donor_side");
        decimals_ = columns[deviation_].decimals;
    }
    void row(std::span<const Cell> cells) override {
        const Cell& v = cells[deviation_];
        if (v.kind != Value::Kind::kReal) return;
        const bool protein = cells[side_].text == sideName(Table::kProtein);
        (protein ? protein_ : nucleic_).push_back(roundedReal(v.real, decimals_));
    }

private:
    std::vector<double>& protein_;
    std::vector<double>& nucleic_;
    std::size_t deviation_ = 0, side_ = 0;
    int decimals_ = 0;
};

std::vector<std::string> namesFrom(const std::string& list) {
    std::vector<std::string> names;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (list != "-") {
        file.open(list);
        if (!file) throw Error("--from: cannot open '" + list + "'", ErrorKind::kFile);
        in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    if (in->bad()) throw Error("--from: cannot read '" + list + "'", ErrorKind::kFile);
    return names;
}

// A file of a batch: its name, and why it is not read (empty: it is read).
struct BatchFile {
    std::string name;
    std::string notRead;
};

// The file name in lower case, without a last ".gz".
std::string plainName(const fs::path& path) {
    std::string name = path.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) name.resize(name.size() - 3);
    return name;
}

bool endsWith(const std::string& name, std::string_view end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The files of a folder, sorted by name: its structure files (.pdb .ent .cif
// .mmcif, each also .gz), and every other file with why it is not read. What
// varnelix wrote there (the outputs of its structure files, a batch's
// tables), hidden files and subfolders are passed over.
std::vector<BatchFile> filesIn(const std::string& folder) {
    static constexpr std::string_view kExtensions[] = {".pdb", ".ent", ".cif", ".mmcif"};
    std::vector<fs::path> structures, others;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (it->path().filename().string().front() == '.') continue;
        const std::string name = plainName(it->path());
        bool structure = false;
        for (std::string_view ext : kExtensions) structure = structure || endsWith(name, ext);
        (structure ? structures : others).push_back(it->path());
    }
    if (ec) throw Error("cannot read the folder '" + folder + "': " + ec.message(), ErrorKind::kFile);
    std::set<std::string> written = {"varnelix-summary.tsv", "varnelix-index.html"};
    for (const OutputRow& row : kOutputCatalogue) {
        if (!row.batchFile.empty()) written.emplace(row.batchFile);
        for (const fs::path& structure : structures)
            written.insert(fs::path(outputNames(structure.string()).of(row)).filename().string());
    }
    std::vector<BatchFile> found;
    for (const fs::path& path : structures) {
        if (written.count(path.filename().string()) == 0) found.push_back({path.string(), {}});
    }
    for (const fs::path& path : others) {
        if (written.count(path.filename().string()) > 0) continue;
        found.push_back({path.string(), endsWith(plainName(path), ".bcif")
                                            ? "BinaryCIF is not read; give varnelix the mmCIF (.cif) file of the entry"
                                            : "not a structure file by its name (.pdb, .ent, .cif or .mmcif, each "
                                              "also .gz)"});
    }
    std::sort(found.begin(), found.end(), [](const BatchFile& a, const BatchFile& b) { return a.name < b.name; });
    return found;
}

// Two inputs whose outputs would have one name: refused before anything runs.
void refuseSharedOutputs(const std::vector<std::string>& files, const std::string& outDir) {
    std::map<fs::path, std::size_t> byReport;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const fs::path report = fs::absolute(outputNames(files[k], outDir).of("report")).lexically_normal();
        const auto [it, added] = byReport.emplace(report, k);
        if (!added) {
            throw Error("'" + files[it->second] + "' and '" + files[k] + "' would both write '" + report.string() +
                            "'; give them other names or run them apart",
                        ErrorKind::kUsage);
        }
    }
}

class Batch {
public:
    Batch(const CommandLine& cmd, const Engine& engine, const std::vector<BatchFile>& files)
        : cmd_(cmd), engine_(engine), files_(namesOf(files)), outcomes_(files_.size()),
          who_(currentIdentity()), progress_(isatty(STDERR_FILENO) == 1) {
        // The files not read are done with before the others start.
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (files[k].notRead.empty()) continue;
            outcomes_[k].status = Outcome::Status::kSkipped;
            outcomes_[k].error = files[k].notRead;
            ++finished_;
        }
    }

    int run() {
        openCombined();
        const unsigned cores = std::thread::hardware_concurrency();
        std::size_t jobs = cmd_.jobs > 0 ? static_cast<std::size_t>(cmd_.jobs) : (cores > 0 ? cores : 1);
        if (jobs > files_.size()) jobs = files_.size() > 0 ? files_.size() : 1;
        start_ = Clock::now();
        if (!kWorkerThreads) {
            // One structure after another on this thread, printed as a
            // threaded batch prints them.
            work();
            printInOrder(1);
            return finish();
        }
        std::vector<std::thread> workers;
        for (std::size_t k = 0; k < jobs; ++k) {
            try {
                workers.emplace_back([this] { work(); });
            } catch (const std::system_error& e) {
                // As many workers as the system gives; none is an error.
                if (workers.empty()) throw Error(std::string("cannot start a worker thread: ") + e.what(), ErrorKind::kResources);
                break;
            }
        }
        try {
            printInOrder(workers.size());
        } catch (...) {
            // A combined table that cannot be written: no structure is
            // started after it, and the error ends the batch.
            failed_.store(true);
            for (std::thread& t : workers) t.join();
            throw;
        }
        for (std::thread& t : workers) t.join();
        return finish();
    }

private:
    static std::vector<std::string> namesOf(const std::vector<BatchFile>& files) {
        std::vector<std::string> names;
        for (const BatchFile& f : files) names.push_back(f.name);
        return names;
    }

    void work() {
        Analyser analyser(engine_);
        for (;;) {
            if (stopSignal() != 0 || outputBroken_.load() || failed_.load()) break;
            const std::size_t k = next_++;
            if (k >= files_.size()) break;
            if (outcomes_[k].status == Outcome::Status::kSkipped) continue;  // set before the workers began
            Outcome o = runOne(analyser, files_[k]);
            std::lock_guard<std::mutex> lock(mutex_);
            outcomes_[k] = std::move(o);
            ++finished_;
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ++idle_;
        changed_.notify_all();
    }

    Outcome runOne(Analyser& analyser, const std::string& name) {
        Outcome o;
        const Clock::time_point start = Clock::now();
        try {
            const OpenedInput in = openInputFile(name);
            if (!in.source) throw Error("cannot open '" + name + "': " + in.whyNot, ErrorKind::kFile);
            o.format = in.format;
            o.compressed = in.compressed;
            // A structure in progress when a stop signal comes is finished.
            const StructureJob job{name, outputNames(name, cmd_.outDir), cmd_.outputs, false};
            Writer console = Writer::discard();
            const Result& r = runStructure(analyser, in, job, cmd_.settings, who_, console,
                                           [this](const std::string& text) { note(text); });
            const Structure& s = r.structure;
            o.atoms = s.summary.proteinAtoms + s.summary.nucleicAtoms;
            o.chains = s.chains.size();
            o.models = s.models.size();
            o.chainCount = s.chainCount;
            o.hydrogens = s.summary.hydrogens;
            o.modified = s.summary.modifiedRead;
            o.waterBridges = static_cast<long>(r.views.waterBridges.size());
            const auto lists = r.lists.all();
            for (std::size_t n = 0; n < lists.size(); ++n) o.counts[n] = lists[n]->count();
            o.summary = summaryCounts(cmd_.settings, &r, SummaryOf::kBatch);
            // The rows of the combined tables, each made by the catalogue's builder
            // and kept as TSV text; the index page's deviations are read off the
            // records as they are made.
            const bool html = cmd_.outputs.has(OutputOption::kHtml);
            DeviationSink deviations(o.proteinDeviations, o.nucleicDeviations);
            bool recordsSeen = false;
            for (const OutputRow* row : combinedRows()) {
                TsvSink tsv(o.tables.emplace_back(), name);
                RowTee both(tsv, deviations);
                const bool records = html && row->table == &kRecordsTable;
                recordsSeen = recordsSeen || records;
                streamTable(*row->table, r, records ? static_cast<RowSink&>(both) : tsv);
            }
            if (html && !recordsSeen) streamTable(kRecordsTable, r, deviations);
            o.status = readNothing(s) ? Outcome::Status::kEmpty : Outcome::Status::kOk;
        } catch (const Error& e) {
            o.status = Outcome::Status::kFailed;
            o.error = e.what();
        } catch (const std::bad_alloc&) {
            o.status = Outcome::Status::kFailed;
            o.error = name + ": not enough memory for the structure";
        } catch (const std::exception& e) {
            o.status = Outcome::Status::kFailed;
            o.error = name + ": " + e.what();
        }
        o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return o;
    }

    // The outputs of every structure with a batch table of their rows, in
    // catalogue order: the order of a structure's Outcome::tables.
    std::vector<const OutputRow*> combinedRows() const {
        std::vector<const OutputRow*> rows;
        for (const OutputRow& row : kOutputCatalogue)
            if (!row.batchFile.empty() && knownBeforeReading(row) && outputExists(row, cmd_.outputs, cmd_.settings, 0))
                rows.push_back(&row);
        return rows;
    }

    void openCombined() {
        const std::string folder = cmd_.outDir.empty() ? std::string() : cmd_.outDir + "/";
        for (const OutputRow* row : combinedRows()) {
            combined_.push_back(Writer::createWhole(folder + std::string(row->batchFile)));
            writeTsvHeader(combined_.back(), row->table->columns(cmd_.settings), "structure");
        }
    }

    // A structure's rows, behind its name, as it comes in input order.
    void writeCombinedRows(std::size_t k) {
        Outcome& o = outcomes_[k];
        if (ran(o)) {
            for (std::size_t n = 0; n < o.tables.size() && n < combined_.size(); ++n)
                combined_[n].text(o.tables[n]);
        }
        o.tables = {};
    }

    // Takes printing_ alone, and workers call it without mutex_, which keeps to the lock order.
    // The progress line is wiped first so that the note starts on a clean line.
    void note(const std::string& text) {
        std::lock_guard<std::mutex> lock(printing_);
        clearProgress();
        std::fprintf(stderr, "%s\n", text.c_str());
    }

    // Standard output in input order, as the structures finish.
    void printInOrder(std::size_t jobs) {
        std::size_t printed = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        while (printed < files_.size()) {
            // Wakes for the next slot in order, not for just any result: if 1 and 2 finish while 0
            // is running, nothing is printed; when 0 arrives, the inner loop prints all three and
            // progress is redrawn once.
            changed_.wait(lock, [&] {
                return outcomes_[printed].status != Outcome::Status::kNotRun || idle_ == jobs;
            });
            // Nothing later can be waiting, because indices are claimed in rising order and
            // claimed ones are run to the end.
            if (outcomes_[printed].status == Outcome::Status::kNotRun) break;  // stopped before it
            while (printed < files_.size() && outcomes_[printed].status != Outcome::Status::kNotRun) {
                printLine(files_[printed], outcomes_[printed]);
                writeCombinedRows(printed);
                ++printed;
            }
            showProgress();
        }
    }

    // One line whatever the name or the error holds: an error may quote a
    // value of the input, line breaks included.
    void printLine(const std::string& name, const Outcome& o) {
        std::lock_guard<std::mutex> lock(printing_);
        clearProgress();
        if (outputBroken_.load()) return;
        if (o.status == Outcome::Status::kSkipped) return;  // a note named it, and why
        const std::string shownName = tsvEscape(name);
        int written;
        if (ran(o)) {
            std::string counts;
            for (std::size_t n = 0; n < sections(); ++n) counts.append(" ").append(std::to_string(o.counts[n]));
            written = std::printf("%s  HB%s  chains %d\n", shownName.c_str(), counts.c_str(), o.chainCount);
        } else {
            written = std::printf("%s  failed: %s\n", shownName.c_str(), tsvEscape(o.error).c_str());
        }
        // A reader that went away: no structure is started after it.
        if (written < 0 || std::fflush(stdout) != 0) {
            outputError_ = errno;
            outputBroken_.store(true);
        }
    }

    // The report sections of every structure of the batch.
    std::size_t sections() const { return cmd_.settings.allDonors ? 6 : 5; }

    // Called with mutex_ held.
    void showProgress() {
        if (!progress_) return;
        std::lock_guard<std::mutex> lock(printing_);
        std::size_t failed = 0;
        for (const Outcome& o : outcomes_) failed += o.status == Outcome::Status::kFailed;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        // Failed structures count as finished. With 5 of 20 done in 10 s, the rate is 0.5/s and 15
        // / 0.5 = 30 s are left; the tests for zero avoid a division by 0.
        const double rate = elapsed > 0 ? static_cast<double>(finished_) / elapsed : 0.0;
        const double left = rate > 0 ? static_cast<double>(files_.size() - finished_) / rate : 0.0;
        std::fprintf(stderr, "\r%zu/%zu done, %zu failed, %.1f/s, %.0f s left ", finished_, files_.size(), failed,
                     rate, left);
        progressShown_ = true;
    }

    // Called with printing_ held.
    void clearProgress() {
        if (!progressShown_) return;
        // Back to the start of the line, then erase to its end, so a shorter text leaves no
        // remains of the longer one.
        std::fprintf(stderr, "\r\033[K");
        progressShown_ = false;
    }

    int finish() {
        {
            std::lock_guard<std::mutex> lock(printing_);
            clearProgress();
        }
        const std::string folder = cmd_.outDir.empty() ? std::string() : cmd_.outDir + "/";
        writeSummary(folder + "varnelix-summary.tsv");
        for (Writer& out : combined_) out.close();
        if (cmd_.outputs.has(OutputOption::kHtml)) writeIndex(folder + "varnelix-index.html");
        std::size_t failed = 0, notRun = 0;
        for (const Outcome& o : outcomes_) {
            failed += o.status == Outcome::Status::kFailed;
            notRun += o.status == Outcome::Status::kNotRun;
        }
        if (notRun > 0) {
            std::fprintf(stderr, "varnelix: interrupted: %zu of %zu structures were not run\n", notRun,
                         files_.size());
        }
        if (stopSignal() != 0) return stopStatus(stopSignal());
        if (outputBroken_.load()) {
            std::fprintf(stderr, "varnelix: cannot write 'standard output': %s\n", std::strerror(outputError_));
            return kExitFailure;
        }
        return failed > 0 ? kExitFailure : kExitOk;
    }

    void writeSummary(const std::string& path) {
        Writer out = Writer::createWhole(path);
        std::string header = "file\tformat\tatoms\tchains\tmodels";
        const std::vector<SummaryCount> counts = summaryCounts(cmd_.settings, nullptr, SummaryOf::kBatch);
        for (const SummaryCount& c : counts) header.append("\t").append(c.name);
        out.text(header + "\thydrogens_skipped\tmodified_residues\tseconds\tstatus\terror\n");
        for (std::size_t k = 0; k < files_.size(); ++k) {
            const Outcome& o = outcomes_[k];
            const bool ok = ran(o);
            std::string row = tsvEscape(files_[k]);
            auto cell = [&row](const std::string& v) {
                row += '\t';
                row += v;
            };
            if (ok) {
                cell(formatName(o.format) + (o.compressed ? "+gzip" : ""));
                cell(std::to_string(o.atoms));
                cell(std::to_string(o.chains));
                cell(std::to_string(o.models));
                for (const SummaryCount& c : o.summary) cell(std::to_string(c.value));
                cell(std::to_string(o.hydrogens));
                cell(std::to_string(o.modified));
            } else {
                for (std::size_t c = 0; c < counts.size() + 6; ++c) cell({});
            }
            cell(ok || o.status == Outcome::Status::kFailed ? fixedDecimals(o.seconds, 3) : "");
            cell(std::string(statusName(o.status)));
            cell(tsvEscape(o.error));
            row += '\n';
            out.text(row);
        }
        out.close();
    }

    // One row per structure, linking to its report, relative to the index.
    void writeIndex(const std::string& path) {
        const fs::path folder = fs::absolute(path).parent_path();
        std::vector<IndexEntry> entries(files_.size());
        for (std::size_t k = 0; k < files_.size(); ++k) {
            const Outcome& o = outcomes_[k];
            IndexEntry& e = entries[k];
            e.name = files_[k];
            e.ok = ran(o);
            // One not run is a failure on the page, which says why.
            e.status = o.status == Outcome::Status::kNotRun ? "failed" : statusName(o.status);
            e.error = o.status == Outcome::Status::kNotRun ? "not run" : o.error;
            if (e.ok) e.report = fs::absolute(outputNames(files_[k], cmd_.outDir).of("html")).lexically_relative(folder).string();
            std::copy(std::begin(o.counts), std::end(o.counts), e.counts);
            e.sections = sections();
            e.proteinDeviations = o.proteinDeviations;
            e.nucleicDeviations = o.nucleicDeviations;
        }
        Writer out = Writer::createWhole(path);
        writeIndexPage(out, entries);
        out.close();
    }

    const CommandLine& cmd_;
    const Engine& engine_;
    const std::vector<std::string> files_;
    std::vector<Outcome> outcomes_;
    const HeaderIdentity who_;
    const bool progress_;
    Clock::time_point start_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;  // outcomes_, finished_, idle_
    std::condition_variable changed_;
    std::size_t finished_ = 0;
    std::size_t idle_ = 0;
    std::mutex printing_;  // standard output and standard error
    bool progressShown_ = false;
    std::atomic<bool> outputBroken_{false};  // a write to standard output failed
    std::atomic<bool> failed_{false};        // a combined table could not be written
    std::vector<Writer> combined_;           // as combinedRows() lists them
    int outputError_ = 0;
};

}  // namespace

int runBatch(const CommandLine& cmd, const Engine& engine) {
    std::vector<std::string> named = cmd.files;
    if (!cmd.fromList.empty()) {
        std::vector<std::string> listed = namesFrom(cmd.fromList);
        named.insert(named.end(), listed.begin(), listed.end());
    }
    std::vector<BatchFile> files;
    for (const std::string& name : named) {
        std::error_code ec;
        if (!fs::is_directory(name, ec)) {
            files.push_back({name, {}});
            continue;
        }
        const std::vector<BatchFile> inside = filesIn(name);
        files.insert(files.end(), inside.begin(), inside.end());
    }
    std::vector<std::string> read;
    for (const BatchFile& f : files) {
        if (f.notRead.empty()) read.push_back(f.name);
        else std::fprintf(stderr, "%s\n", withProgramName("note: " + tsvEscape(f.name) + ": not read: " + f.notRead).c_str());
    }
    if (read.empty()) throw Error("the batch names no structure", ErrorKind::kUsage);
    refuseSharedOutputs(read, cmd.outDir);
    if (!cmd.outDir.empty()) makeOutputFolder(cmd.outDir);

    Batch batch(cmd, engine, files);
    return batch.run();
}

}  // namespace varnelix
