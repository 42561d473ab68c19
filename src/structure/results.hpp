#pragma once
// The append-only lists of accepted hydrogen bonds, one per report section.
// They grow with the structure and never drop a record.
#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/scan.hpp"
#include "structure/atoms.hpp"

namespace varnelix {

struct HBondRecord {
    float dist = 0;     // donor-acceptor, heavy atoms
    float hdist = 0;    // hydrogen-acceptor
    float angle = 0;    // donor-hydrogen-acceptor
    float torsion = 0;
    Vec3 hydrogen;      // best-position lists only
    Name4 name;         // hydrogen
    int donor = 0;      // index in the list's donor table
    int acceptor = 0;   // index in `acceptorTable`
    Table acceptorTable = Table::kNucleic;
    bool inputHydrogen = false;  // the file's hydrogen, at `hydrogen` whatever the section (--hydrogens input)
    float planarTorsion = 0;  // of the hydrogen's group; the best position's deviation is counted from it
};

class ResultList {
public:
    ResultList(const char* label, Table donorTable) : label_(label), donorTable_(donorTable) {}

    void reset() { records_.clear(); }
    void append(const HBondRecord& r) { records_.push_back(r); }
    // Gives back the room the list grew into beyond its records.
    void shrink() { records_.shrink_to_fit(); }
    // Drops the records `keep` refuses; the others keep their order.
    template <class Keep>
    void keepIf(Keep keep) {
        records_.erase(std::remove_if(records_.begin(), records_.end(), [&keep](const HBondRecord& r) { return !keep(r); }),
                       records_.end());
    }
    int count() const { return static_cast<int>(records_.size()); }
    const HBondRecord& operator[](int k) const { return records_[static_cast<std::size_t>(k)]; }
    const char* label() const { return label_; }
    Table donorTable() const { return donorTable_; }

private:
    const char* label_;
    Table donorTable_;
    // In blocks: a list grows by one, never by copying what it holds into
    // twice the room, so that the records of a long trajectory take little
    // more than their own size.
    std::deque<HBondRecord> records_;
};

// The lists of a run in report order: the first five always, the sixth only
// in a run that models the nucleic-acid hydroxyls.
template <class List>
class Sections {
public:
    Sections(std::array<List*, 6> lists, std::size_t count) : lists_(lists), count_(count) {}
    List* const* begin() const { return lists_.data(); }
    List* const* end() const { return lists_.data() + count_; }
    std::size_t size() const { return count_; }
    List* operator[](std::size_t n) const { return lists_[n]; }

private:
    std::array<List*, 6> lists_;
    std::size_t count_;
};

// Which ring nitrogens of a histidine carry a hydrogen: ND1 (HID), NE2
// (HIE), both (HIP) or, as the file's own hydrogens may say, neither (both
// accept).
enum class HistidineState : unsigned char { kHie, kHid, kHip, kNone };
inline constexpr const char* kHistidineStateNames[] = {"HIE", "HID", "HIP", "none"};

// The state of one histidine, by values that outlive a model's atom tables.
struct HistidineChoice {
    int model = 0;  // index into Structure::models
    int chainIndex = 0;
    int res = 0;
    char insertion = ' ';
    char altLoc = ' ';  // of its ring nitrogens
    HistidineState state = HistidineState::kHie;
    bool stated = false;  // by its residue name or the file's hydrogens, not by the bonds
    bool tie = false;     // HIE for want of more bonds in another state
};

// A donor given no hydrogen because its reference atoms lie on one line
// (a deposited arginine with CD-NE-CZ at 180 degrees): no plane through
// them says where its hydrogens go. Plain values, as a histidine's state.
struct UnplacedDonor {
    int model = 0;  // index into Structure::models
    Table table = Table::kProtein;
    int chainIndex = 0;
    int res = 0;
    char insertion = ' ';
    char altLoc = ' ';
    Name3 residue, atom;
    auto key() const { return std::tuple(model, table, chainIndex, res, insertion, altLoc, atom.view()); }
};

// A modelled polar hydrogen at the one place a run gives it (the hydrogen
// network): every hydrogen of every donor it decides, bonding or not. The
// protonated structure and the network's bonds read it.
struct PlacedHydrogen {
    Table donorTable = Table::kProtein;
    int donor = 0;  // atom index in its table
    Name4 name;
    Vec3 position;
    float torsion = 0;           // as the records count it
    bool inputHydrogen = false;  // the file's own (--hydrogens input)
    float bond = 0;              // donor-hydrogen, as its angles are measured
};

// Two atoms closer than any hydrogen bond lets them come: a donor and an
// acceptor under 2.5 A, or heavy atoms of the protein and the nucleic acid
// under 2.2 A (with -PP also a donor and an acceptor of two protein chains).
enum class ClashKind : unsigned char { kDonorAcceptor, kHeavyAtoms };
inline constexpr const char* kClashKindNames[] = {"donor-acceptor", "heavy-atoms"};
// kClashDonorAcceptor (geometry/scan.hpp), 2.5 A, for a donor and an acceptor;
inline constexpr float kClashHeavyAtoms = 2.2f;  // A, strictly closer, for any other pair

struct Clash {
    int protein = 0;  // a protein atom: of a pair of two, the earlier in the table
    Table otherTable = Table::kNucleic;
    int other = 0;
    float distance = 0;
    ClashKind kind = ClashKind::kDonorAcceptor;
};

// The order of a run's clashes: by protein atom, then the other's table and
// atom, so that a pair is found by halving.
inline bool clashBefore(const Clash& a, const Clash& b) {
    if (a.protein != b.protein) return a.protein < b.protein;
    if (a.otherTable != b.otherTable) return a.otherTable < b.otherTable;
    return a.other < b.other;
}

// The clash of two atoms, either way round; null for a pair that does not
// clash. `clashes` in clashBefore's order, as ResultLists holds them.
inline const Clash* findClash(const std::vector<Clash>& clashes, Table tableA, int a, Table tableB, int b) {
    if (tableA != Table::kProtein) {
        std::swap(tableA, tableB);
        std::swap(a, b);
    }
    if (tableA != Table::kProtein) return nullptr;  // two nucleic-acid atoms never clash
    if (tableB == Table::kProtein && b < a) std::swap(a, b);
    const Clash key{a, tableB, b, 0, ClashKind::kDonorAcceptor};
    const auto at = std::lower_bound(clashes.begin(), clashes.end(), key, clashBefore);
    return at != clashes.end() && !clashBefore(key, *at) ? &*at : nullptr;
}

struct ResultLists {
    ResultList planarProtein{"planar protein", Table::kProtein};
    ResultList planarNucleic{"planar nucleic-acid", Table::kNucleic};
    ResultList nonplanarProtein{"nonplanar protein", Table::kProtein};
    ResultList nonplanarNucleic{"nonplanar nucleic-acid", Table::kNucleic};
    ResultList rotatable{"rotatable-group", Table::kProtein};
    ResultList rotatableNucleic{"rotatable nucleic-acid", Table::kNucleic};
    // Whether the sixth list is a section of the outputs (--all-donors). A
    // run without it writes the five sections it always wrote.
    bool nucleicHydroxyls = false;
    // One per histidine of the protein, in table order; empty under
    // --compat 1.0 and 1.1, which chose no state.
    std::vector<HistidineChoice> histidines;
    // One place per modelled hydrogen, in donor order; empty under the
    // versions before the network.
    std::vector<PlacedHydrogen> placed;
    // The pairs too close to be bonds, in clashBefore's order; empty under
    // the versions that name none.
    std::vector<Clash> clashes;
    // The donors left without a hydrogen for want of a plane, each once,
    // for the notes.
    std::vector<UnplacedDonor> unplaced;
    // Whether the outputs say where each record's hydrogen came from
    // (--hydrogens input). A run without it writes what it always did.
    bool hydrogenSource = false;

    void reset() {
        for (ResultList* l : {&planarProtein, &planarNucleic, &nonplanarProtein, &nonplanarNucleic, &rotatable,
                              &rotatableNucleic})
            l->reset();
        histidines.clear();
        placed.clear();
        clashes.clear();
        unplaced.clear();
    }
    // The sections of the outputs, in report order.
    Sections<ResultList> all() {
        return {{&planarProtein, &planarNucleic, &nonplanarProtein, &nonplanarNucleic, &rotatable, &rotatableNucleic},
                sectionCount()};
    }
    Sections<const ResultList> all() const {
        return {{&planarProtein, &planarNucleic, &nonplanarProtein, &nonplanarNucleic, &rotatable, &rotatableNucleic},
                sectionCount()};
    }
    std::size_t sectionCount() const { return nucleicHydroxyls ? 6 : 5; }
};

// An asparagine, glutamine or histidine examined for a flip (analysis/flips),
// as plain values: a row outlives the tables of its model when an ensemble
// is read model by model.
struct FlipRow {
    int model = 0;        // the model's number
    std::string chain;    // full name
    std::string residue;  // without padding
    int number = 0;
    char insertion = ' ';
    int bondsDeposited = 0, likeDeposited = 0;
    int bondsTurned = 0, likeTurned = 0;
    float strengthDeposited = 0, strengthTurned = 0;  // summed over the bonds counted
    bool flip = false;      // the turned orientation is the better one
    bool analysedTurned = false;  // its records are of the turned orientation (--flips apply)
};

}  // namespace varnelix
