#pragma once
// The library's face, its first half: one structure read and analysed into a
// complete Result, with the views the request asks for. The command line,
// the batch, Python, the fuzz target and the benchmarks all come through
// here (and library/write.hpp for the files).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "input/byte_source.hpp"
#include "input/read_structure.hpp"
#include "library/notes.hpp"
#include "library/pipeline.hpp"
#include "library/setting_names.hpp"
#include "output/result.hpp"

namespace varnelix {

// What the caller asks of a structure: the settings of the analysis and the
// views to derive beyond the records, bonds, water bridges and persistence.
struct Request {
    Settings settings;
    Views views;
};

// Why a hydrogen-acceptor cut-off below the floor of every scan is refused.
std::string hydrogenFloorText();

// What is wrong with the settings, for the message of the caller's error,
// each setting named as the caller names it; empty when they can be run.
// The one check of the settings: the command line reads its values in
// range, Python passes them as given.
std::string settingsProblem(const Settings& settings, const SettingNames& names = kCommandLineNames);

// The input of one structure.
struct Input {
    const OpenedInput& opened;
    std::string name;                     // as messages name it
    std::function<OpenedInput()> reopen;  // opens it again (mmCIF declaring modified residues late)
    // The coordinate file, written as the models are read (a trajectory
    // keeps one model's atoms); none when null.
    Writer* coordinates = nullptr;
    NoteSink note;                        // notes and warnings on what was read; none when empty
    bool stopsOnSignal = false;           // a stop signal ends the run between its stages
    const SettingNames* names = &kCommandLineNames;  // how the messages and notes name the settings
};

// The views asked for, made anew in a result whose records and views are
// derived (a reused result holds those of the structure before); what the
// analysis does after its last stage.
void deriveRequestedViews(Result& r, Views views);

// What the reader is asked for by the settings of a run.
ReadOptions readOptionsOf(const Settings& settings);

// The analysis of one structure after another, and the storage of its
// result: the atom tables live in an arena that does not move, which the
// next structure reuses (a batch's worker keeps one Analyser; Python one a
// result).
class Analyser {
public:
    explicit Analyser(const Engine& engine = {});
    ~Analyser();
    Analyser(const Analyser&) = delete;
    Analyser& operator=(const Analyser&) = delete;

    // Reads and analyses `input`, a structure of several models model by
    // model; raises Error (the settings' problem, input that cannot be read,
    // a stop signal). The result is complete for the request and stands,
    // unchanged, until the next call.
    const Result& analyse(const Input& input, const Request& request);

private:
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace varnelix
