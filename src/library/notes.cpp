/*
 * Turns an analysed Result into single lines of text and hands each to the caller's NoteSink; the
 * Result is only read. noteAnalysis runs the helpers in a fixed order, and each decides from the
 * Result alone whether it has anything to say, so an uneventful run yields few lines. The read
 * counts come from the structure's summary, histidines, unplaced donors and clashes from the
 * lists, and flips and network places from the views, so the views have to be derived before the
 * call. Long enumerations stop at ten entries and end with a count of the rest.
 */
#include "library/notes.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "library/summary.hpp"
#include "analysis/polar_hydrogens.hpp"
#include "text/escape.hpp"

namespace varnelix {

namespace {

// "3 residues named HIE, 1 named CYX were not read"; the first ten names.
std::string unreadNamesText(const std::vector<std::pair<std::string, long>>& names) {
    constexpr std::size_t kShown = 10;
    std::string text;
    long total = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Summed before the cut at ten names, so that the verb at the end agrees with the whole
        // number of residues and not just with those shown.
        total += names[k].second;
        if (k >= kShown) continue;
        if (k > 0) text += ", ";
        text += std::to_string(names[k].second);
        // The noun is written after the first count only and agrees with that count: 1 and 3 give
        // "1 residue named CYX, 3 named HIE".
        if (k == 0) text += names[k].second == 1 ? " residue" : " residues";
        text += " named " + tsvEscape(names[k].first);  // a name may hold any byte
    }
    // Counts names, not residues: twelve different names end with "and residues of 2 other names".
    if (names.size() > kShown) text += " and residues of " + std::to_string(names.size() - kShown) + " other names";
    return text + (total == 1 ? " was" : " were") + " not read";
}

// "histidines: 9 HIE, 3 HID, 1 HIP", over every model; ", 2 none" after
// them where the file's hydrogens leave rings without one.
void noteHistidineStates(const std::vector<HistidineChoice>& histidines, const std::string& name,
                         const NoteSink& note) {
    if (histidines.empty()) return;
    // The states index both the counts and kHistidineStateNames, so the enumerators have to keep
    // the order of that table. A name added to the table lengthens the counts with it.
    constexpr int kStates = static_cast<int>(std::size(kHistidineStateNames));
    long count[kStates] = {};
    for (const HistidineChoice& h : histidines) ++count[static_cast<int>(h.state)];
    std::string text = "varnelix: note: " + name + ": histidines: ";
    for (int k = 0; k < kStates; ++k) {
        // A zero is left out for kNone alone; the other states are printed even at zero, as in "9
        // HIE, 0 HID". The comma below goes by k and not by what was printed, so kNone has to stay
        // behind another state or its omission would leave a leading comma.
        if (k == static_cast<int>(HistidineState::kNone) && count[k] == 0) continue;
        text += (k > 0 ? ", " : "") + std::to_string(count[k]) + " " + kHistidineStateNames[k];
    }
    note(text);
}

// The notes of what was read besides the atoms kept.
void noteWhatWasRead(const Result& result, const std::string& name, const SettingNames& names, const NoteSink& note) {
    const Structure& s = result.structure;
    const ReadSummary& r = s.summary;
    const std::string file = "varnelix: ";
    // The option in brackets comes from the caller's SettingNames: the same note reads
    // "--hydrogens input" from the command line and "hydrogens="input"" from Python.
    if (r.hydrogensKept > 0) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogensKept) +
             " hydrogen atoms of the input were read; donors that have them bond through them (" +
             std::string(names.inputHydrogens) + ")");
    }
    // One counter serves both wordings. With the input's hydrogens in use, those still unread are
    // reported as the waters'; otherwise they are reported as the input's, replaced by placed
    // ones.
    if (r.hydrogens > 0 && result.settings.inputHydrogens) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogens) + " hydrogen atoms of waters were not read");
    } else if (r.hydrogens > 0) {
        note(file + "note: " + name + ": " + std::to_string(r.hydrogens) +
             " hydrogen atoms of the input were not read; varnelix places its own");
    }
    // The same count is a note when the names were accepted and a warning when their records were
    // dropped, since only then are atoms missing from the analysis.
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
             std::string(compatName(result.settings.compat)) + ")");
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
        // The entries are indices into s.chains, so the chain table must still be the one the
        // summary was made with.
        for (std::size_t k : r.renamedChains) {
            const Chain& c = s.chains[k];
            if (!map.empty()) map += ", ";
            map += c.name + " as ";
            map += c.shortName;
        }
        note(file + "note: " + name + ": chains written in one column: " + map);
    }
    if (!r.repeatedShortNames.empty()) {
        // Within this block this string hides the SettingNames parameter of the same name.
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
        std::string unread;
        for (const std::string& n : r.modifiedUnreadNames) unread += (unread.empty() ? "" : ", ") + n;
        note(file + "note: " + name + ": " + std::to_string(r.modifiedUnread) +
             " modified residues declared by the file were not read (" + unread +
             "); " + std::string(names.modified) + " reads them as their standard parents");
    }
    if (!r.modifiedConflict.empty()) {
        note(file + "warning: " + name + ": residue " + r.modifiedConflict +
             " is declared modified with different parents; the first declaration is taken");
    }
    // At most one line comes from this chain, the widest finding first: input with nothing usable
    // gets the warning with its counts, not merely the remark that protein is absent. The field
    // r.lines is worded as _atom_site rows for mmCIF and as text lines for PDB.
    if (readNothing(s)) {
        const bool cif = result.format == InputFormat::kMmcif;
        note(file + "warning: " + name + ": no atom of a standard amino acid or nucleotide was read (the " +
             (cif ? "mmCIF" : "PDB") + " input held " +
             (cif ? std::to_string(r.lines) + " _atom_site rows)"
                  : std::to_string(r.lines) + " lines and " + std::to_string(r.atomRecords) +
                        " ATOM or HETATM records)"));
    } else if (r.proteinAtoms == 0) {
        note(file + "note: " + name + ": no protein atom was read; there are no bonds to find");
    } else if (r.nucleicAtoms == 0) {
        // Without nucleic acid there can still be bonds when protein-protein ones are asked for,
        // so the closing remark depends on that setting.
        note(file + "note: " + name + ": no nucleic-acid atom was read" +
             (result.settings.proteinProtein ? "" : "; there are no bonds to find"));
    }
}

// "flip candidates: GLN 29 R, ASN 12 A": the residues whose turned amide or
// ring the bonds favour, each once (of an ensemble, with the models that
// favour it); the first ten. Nothing when there are none.
void noteFlipCandidates(const Result& result, const std::string& name, const SettingNames& names,
                        const NoteSink& note) {
    constexpr std::size_t kShown = 10;
    // The label text is the residue's identity here, paired with the models that favour its flip.
    // A vector with a linear search keeps the residues in the order they first appear.
    std::vector<std::pair<std::string, std::vector<int>>> labels;
    for (const FlipRow& f : result.views.flips) {
        if (!f.flip) continue;
        std::string label = tsvEscape(f.residue);
        label.append(" ").append(std::to_string(f.number));
        // The insertion code follows the number without a blank, so GLN 29 with code A in chain R
        // becomes "GLN 29A R".
        if (f.insertion != ' ') label.append(tsvEscape(std::string_view(&f.insertion, 1)));
        if (!f.chain.empty()) label.append(" ").append(tsvEscape(f.chain));
        auto at = std::find_if(labels.begin(), labels.end(), [&label](const auto& l) { return l.first == label; });
        // Only the last model stored is compared, which drops repeats as long as the rows of a
        // model stand together: rows of models 1, 1, 2 give 1, 2, while 1, 2, 1 would list model 1
        // twice.
        if (at == labels.end()) labels.emplace_back(std::move(label), std::vector<int>{f.model});
        else if (at->second.back() != f.model) at->second.push_back(f.model);
    }
    if (labels.empty()) return;
    const bool ensemble = result.structure.models.size() > 1;
    std::string text;
    for (std::size_t k = 0; k < labels.size() && k < kShown; ++k) {
        text += (k > 0 ? ", " : "") + labels[k].first;
        if (ensemble) text += " (" + modelsText(labels[k].second) + ")";
    }
    if (labels.size() > kShown) text += " and " + std::to_string(labels.size() - kShown) + " more";
    note("varnelix: note: " + name +
         (result.settings.applyFlips ? ": flip candidates, analysed turned (" + std::string(names.applyFlips) + "): "
                                     : std::string(": flip candidates: ")) +
         text);
}

// "3 clashes: 2 donor-acceptor pairs under 2.5 A, 1 of heavy atoms under
// 2.2 A", over every model; nothing when there are none.
void noteClashes(const std::vector<Clash>& clashes, const std::string& name, const NoteSink& note) {
    if (clashes.empty()) return;
    // Indexed by the clash kind: 0 is reported as donor-acceptor and 1 as heavy-atom. A further
    // kind needs a longer array and its own words below.
    long count[2] = {0, 0};
    for (const Clash& c : clashes) ++count[static_cast<int>(c.kind)];
    const long all = count[0] + count[1];
    // The two distances are fixed text, not read from a setting, so they have to be changed by
    // hand along with the limits of the clash search.
    note("varnelix: note: " + name + ": " + std::to_string(all) + (all == 1 ? " clash" : " clashes") +
         " (atoms too close to be bonded): " + std::to_string(count[0]) +
         " donor-acceptor under 2.5 A, " + std::to_string(count[1]) + " heavy-atom under 2.2 A");
}

// A name of the fixed columns without its padding.
std::string_view blankless(std::string_view v) {
    // For " NE " the first non-blank is at 1 and the last at 2, giving two characters, "NE". A
    // field of blanks gives an empty view. The result points into the caller's characters and must
    // not outlive them.
    const std::size_t first = v.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : v.substr(first, v.find_last_not_of(' ') + 1 - first);
}

// "no hydrogen placed on ARG 42 A NE: its reference atoms lie on a line":
// the donors whose hydrogens no plane places, the first ten.
void noteUnplacedDonors(const Result& result, const std::string& name, const NoteSink& note) {
    if (result.lists.unplaced.empty()) return;
    // A donor visited again (by the flips, or among other acceptors) once.
    std::vector<UnplacedDonor> unplaced = result.lists.unplaced;
    // Sorting comes first because unique removes only neighbours that are equal, and both use the
    // same key. It works on a copy, so the result's list keeps its order while the note follows
    // the keys.
    std::sort(unplaced.begin(), unplaced.end(), [](const UnplacedDonor& a, const UnplacedDonor& b) { return a.key() < b.key(); });
    unplaced.erase(std::unique(unplaced.begin(), unplaced.end(),
                               [](const UnplacedDonor& a, const UnplacedDonor& b) { return a.key() == b.key(); }),
                   unplaced.end());
    constexpr std::size_t kShown = 10;
    const Structure& s = result.structure;
    std::string text;
    for (std::size_t k = 0; k < unplaced.size() && k < kShown; ++k) {
        const UnplacedDonor& d = unplaced[k];
        text += k > 0 ? ", " : "";
        text += tsvEscape(blankless(d.residue.view())) + " " + std::to_string(d.res);
        if (d.insertion != ' ') text += tsvEscape(std::string_view(&d.insertion, 1));
        const std::string& chain = s.chains[static_cast<std::size_t>(d.chainIndex)].name;
        if (!chain.empty()) text += " " + tsvEscape(chain);
        text += " " + tsvEscape(blankless(d.atom.view()));
        if (d.altLoc != ' ') text += " (location " + tsvEscape(std::string_view(&d.altLoc, 1)) + ")";
        // Here the model is an index into s.models, whose entry is the number shown; the flip
        // rows, by contrast, carry a number that is printed as it stands.
        if (s.models.size() > 1) text += " (model " + std::to_string(s.models[static_cast<std::size_t>(d.model)]) + ")";
    }
    if (unplaced.size() > kShown) text += " and " + std::to_string(unplaced.size() - kShown) + " more";
    note("varnelix: note: " + name + ": no hydrogen placed on " + text +
         (unplaced.size() == 1 ? ": its reference atoms lie on a line" : ": their reference atoms lie on a line"));
}

// "bonds: 12 in the hydrogen network, of 14": the bonds that hold at their
// hydrogens' one places beside every bond of the records; nothing when all
// of them do.
void noteNetworkBonds(const Result& result, const std::string& name, const NoteSink& note) {
    const DerivedViews& v = result.views;
    // The places are meant to match the bonds one for one; when the sizes differ there is nothing
    // to compare, and no note is written.
    if (!result.settings.rules().hydrogenNetwork || v.network.size() != v.bonds.size()) return;
    std::size_t held = 0;
    for (const NetworkPlace& n : v.network) held += n.holds ? 1 : 0;
    // Also covers a result without bonds, where both numbers are 0.
    if (held == v.bonds.size()) return;
    note("varnelix: note: " + name + ": bonds: " + std::to_string(held) + " in the hydrogen network, of " +
         std::to_string(v.bonds.size()));
}

}  // namespace

std::string modelsText(const std::vector<int>& models) {
    constexpr std::size_t kShown = 10;
    // An empty list would give "models " with nothing after it; the flip note passes at least one
    // model.
    std::string text = models.size() == 1 ? "model " : "models ";
    std::size_t runs = 0, k = 0;
    while (k < models.size()) {
        // Extends the run while numbers rise by one. For 1, 2, 3, 7, 8 the first pass gives "1-3";
        // the second finds a pair, is cut back to 7 alone, and 8 starts a run of its own. A pair
        // therefore uses two of the ten places.
        std::size_t end = k + 1;
        while (end < models.size() && models[end] == models[end - 1] + 1) ++end;
        // Tested before the run is written, while k is still the first model not shown, so the
        // remainder counts models and not runs: twelve models with gaps between them end with "and
        // 2 more".
        if (runs == kShown) {
            text += " and " + std::to_string(models.size() - k) + " more";
            break;
        }
        if (end - k == 2) end = k + 1;  // two apart read better than a range
        text += (runs > 0 ? ", " : "") + std::to_string(models[k]);
        if (end - k > 1) text += "-" + std::to_string(models[end - 1]);
        ++runs;
        k = end;
    }
    return text;
}

namespace {

// "protonated structure: 2214 polar hydrogens placed (1102 backbone N, ...)",
// and why no PDB file was written when none could be.
void noteProtonation(const Result& result, const std::string& name, const NoteSink& note) {
    if (!result.derived.has(View::kProtonation) || !result.settings.rules().protonatedStructure) return;
    const AtomRecords& records = result.structure.records;
    // A hydrogen whose kind lies outside the table is left out of the breakdown but stays in the
    // total, which is taken from the size of the list.
    long perKind[kDonorKindCount] = {};
    for (const AddedHydrogen& h : records.added)
        if (h.kind < kDonorKindCount) ++perKind[h.kind];
    std::string kinds;
    for (int k = 0; k < kDonorKindCount; ++k) {
        if (perKind[k] == 0) continue;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(perKind[k]) + " " +
                 std::string(donorKindName(static_cast<unsigned char>(k)));
    }
    std::string text = "varnelix: note: " + name + ": protonated structure: " + std::to_string(records.added.size()) +
                       " polar hydrogens placed" + (kinds.empty() ? "" : " (" + kinds + ")");
    if (result.settings.inputHydrogens) {
        long kept = 0;
        for (const AtomRecord& r : records.records) kept += r.residueHydrogen ? 1 : 0;
        text += "; " + std::to_string(kept) + " hydrogens of the input kept as read";
    }
    note(text + "; non-polar hydrogens are not modelled");
    // A second line of its own, with the reason as the records give it; an empty reason means
    // there is nothing to report.
    if (!records.pdbMisfit.empty())
        note("varnelix: note: " + name + ": the protonated structure is written as mmCIF only: " + records.pdbMisfit);
}

}  // namespace

// The order of the calls is the order of the lines the user sees: what was read, then what was
// chosen or found, then what was written.
void noteAnalysis(const Result& result, const std::string& name, const SettingNames& names, const NoteSink& note) {
    noteWhatWasRead(result, name, names, note);
    noteHistidineStates(result.lists.histidines, name, note);
    noteUnplacedDonors(result, name, note);
    noteFlipCandidates(result, name, names, note);
    noteClashes(result.lists.clashes, name, note);
    noteNetworkBonds(result, name, note);
    noteProtonation(result, name, note);
}

}  // namespace varnelix
