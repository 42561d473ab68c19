/*
 * Decides which asparagine, glutamine and histidine side chains near nucleic acid fit better after
 * half a turn. `find` picks the residues and works out their turned positions. `count` then fills
 * one of two slots per residue, 0 for the positions as they stand and 1 for the turned ones, from
 * the hydrogen bonds found there. `decide` compares the slots and sets the flag that `applyTo` and
 * `rows` read. Residues hold ranges into shared atom lists, which the next `find` empties, and
 * `count` reuses the nucleic-acid index that `find` built.
 */
#include "analysis/flips.hpp"

#include <algorithm>

#include "analysis/protonation.hpp"
#include "geometry/scan.hpp"
#include "donors/protein_groups.hpp"
#include "chemistry/residues.hpp"
#include "donors/nucleic_groups.hpp"

namespace varnelix {

namespace {

constexpr float kNearNucleic = 4.0f;   // a side-chain atom this near the nucleic acid: examined
// Has to stay at or below kNearNucleic: `count` looks for these contacts in the index that `find`
// builds with that reach.
constexpr float kLikeContact = 3.2f;   // two donors or two acceptors this near: a like-atom contact

// What a residue turns: the axis (from, to; the turn goes about the bond
// from `from` to `to`, `to` being the pivot), the atoms turned, and of them
// the nitrogens and oxygens.
struct FlipRule {
    Name3 residue;
    Name3 from, to;
    Name3 turned[4];
    int turnedCount;
    Name3 polar[2];
};
// In the two amides the oxygen and the nitrogen roughly trade places. In histidine the ring beyond
// CG turns as a whole, so each nitrogen comes to lie about where a carbon was.
constexpr FlipRule kFlipRules[] = {
    {"ASN", "CB ", "CG ", {"OD1", "ND2"}, 2, {"OD1", "ND2"}},
    {"GLN", "CG ", "CD ", {"OE1", "NE2"}, 2, {"OE1", "NE2"}},
    {"HIS", "CB ", "CG ", {"ND1", "CD2", "CE1", "NE2"}, 4, {"ND1", "NE2"}},
};

const FlipRule* flipRuleOf(Name3 residue) {
    for (const FlipRule& r : kFlipRules)
        if (r.residue == residue) return &r;
    return nullptr;
}

bool isOneOf(Name3 atom, const Name3* names, int count) {
    for (int k = 0; k < count; ++k)
        if (names[k] == atom) return true;
    return false;
}

// Donor and acceptor by the rules of the analysis. An atom that can be both
// (a sugar hydroxyl; a histidine nitrogen where no state was chosen) turns
// its hydrogen to suit and makes no like-atom contact.
enum class Polarity { kNone, kDonor, kAcceptor, kBoth };

Polarity proteinPolarity(const Structure& s, int i) {
    const AtomRow a = proteinAtom(s, i);
    const bool donor = a.donor != DonorGroup::kNone;
    return donor && a.acceptor ? Polarity::kBoth : donor ? Polarity::kDonor : a.acceptor ? Polarity::kAcceptor
                                                                                         : Polarity::kNone;
}

Polarity nucleicPolarity(const Structure& s, int j) {
    const AtomTable& n = s.nucleic;
    // The first character of the name is taken as the element, so carbon and phosphorus leave
    // before any role is looked up.
    const char element = n.atom[j].c[0];
    if (element != 'N' && element != 'O') return Polarity::kNone;
    const AtomRow a = nucleicAtom(s, j);
    if (!a.acceptor && a.donor == DonorGroup::kNone) return Polarity::kNone;
    // What gets this far donates or accepts. A base's donor group decides first, even if the row
    // also accepts; then a hydroxyl counts as both, and the rest as acceptors.
    if (isBaseGroup(a.donor)) return Polarity::kDonor;
    return nucleicHydroxylOf(n, j, a.donor) ? Polarity::kBoth : Polarity::kAcceptor;
}

// By number alone, not name: a residue whose alternate locations carry
// other names is examined as one.
bool sameResidueNumber(const AtomTable& p, int a, int b) {
    return p.model[a] == p.model[b] && p.chainIndex[a] == p.chainIndex[b] && p.res[a] == p.res[b] &&
           p.insertion[a] == p.insertion[b];
}

// The atom named `name` in [first, end) of alternate location `alt`, else
// of none, else of any; -1 when the residue has none.
int axisAtom(const AtomTable& p, int first, int end, Name3 name, char alt) {
    // For an atom of location 'B', a CG present as 'A' and 'B' gives the 'B' one, while a CB
    // present just once with a blank location gives that one. The turned atom thus gets an axis of
    // its own conformer where there is one. Among equal matches the last is taken.
    int own = -1, blank = -1, any = -1;
    for (int k = first; k < end; ++k) {
        if (!(p.atom[k] == name)) continue;
        if (p.altLoc[k] == alt) own = k;
        if (p.altLoc[k] == ' ') blank = k;
        any = k;
    }
    return own >= 0 ? own : blank >= 0 ? blank : any;
}

}  // namespace

// The fields compared here must be those of operator==, or equal pairs would not end up side by
// side for std::unique. Strength is in neither, so several records of one atom pair count as the
// same pair.
bool FlipExamination::Pair::operator<(const Pair& o) const {
    if (residue != o.residue) return residue < o.residue;
    if (donorTable != o.donorTable) return donorTable < o.donorTable;
    if (donor != o.donor) return donor < o.donor;
    if (acceptorTable != o.acceptorTable) return acceptorTable < o.acceptorTable;
    return acceptor < o.acceptor;
}

bool FlipExamination::Pair::operator==(const Pair& o) const {
    return residue == o.residue && donorTable == o.donorTable && donor == o.donor &&
           acceptorTable == o.acceptorTable && acceptor == o.acceptor;
}

// False means there is nothing to examine, and the residue list is then empty. Atoms of one
// residue must stand together in the protein table, since a residue is read as an unbroken run.
bool FlipExamination::find(const Structure& s) {
    residues_.clear();
    atoms_.clear();
    turned_.clear();
    const AtomTable& p = s.protein;
    const AtomTable& n = s.nucleic;
    if (p.count == 0 || n.count == 0) return false;
    bool any = false;
    // Looks for a residue that can turn before the index is built, as without one the index would
    // serve nothing.
    for (int i = 0; i < p.count && !any; ++i) any = flipRuleOf(p.resName[i]) != nullptr;
    if (!any) return false;
    if (!nucleic_) nucleic_ = makeIndex_();
    eligible_.assign(static_cast<std::size_t>(n.count), 1);
    nucleic_->build(n, kNearNucleic, eligible_);

    for (int first = 0, end = 0; first < p.count; first = end) {
        end = first + 1;
        while (end < p.count && sameResidueNumber(p, first, end)) ++end;
        const FlipRule* rule = flipRuleOf(p.resName[first]);
        if (!rule) continue;
        // Main-chain atoms do not count as near, because the turn leaves them where they are.
        bool near = false;
        for (int k = first; k < end && !near; ++k)
            near = !isMainChainAtom(p.atom[k]) && nucleic_->within(p.pos[k], p.model[k]).count > 0;
        if (!near) continue;
        Residue r;
        r.first = first;
        r.turned = static_cast<int>(turned_.size());
        bool axis = true;
        for (int k = first; k < end; ++k) {
            // Each alternate location of a turned atom passes here by itself and gets its own axis
            // and its own entry.
            if (!isOneOf(p.atom[k], rule->turned, rule->turnedCount)) continue;
            const int from = axisAtom(p, first, end, rule->from, p.altLoc[k]);
            const int to = axisAtom(p, first, end, rule->to, p.altLoc[k]);
            // One atom without an axis rules out the residue, since turning the others alone would
            // tear the group apart.
            if (from < 0 || to < 0) {
                axis = false;
                break;
            }
            // Half a turn about the unit axis, the pivot held.
            const Vec3 pivot = p.pos[to];
            // The part of the offset along the axis stays and the rest changes sign: with the axis
            // along x, (1, 2, 0) becomes (1, -2, 0). At 180 degrees the sense of the rotation
            // makes no difference.
            const Vec3 turnedOffset = rotate(rotationAbout(normalized(pivot - p.pos[from]), 180.0f), p.pos[k] - pivot);
            turned_.push_back({k, {pivot.x + turnedOffset.x, pivot.y + turnedOffset.y, pivot.z + turnedOffset.z}});
        }
        r.turnedEnd = static_cast<int>(turned_.size());
        // Entries already added for a dropped residue are taken back, so that `turned_` holds
        // atoms of kept residues alone. A residue with none of its turning atoms present is
        // dropped too.
        if (!axis || r.turnedEnd == r.turned) {
            turned_.resize(static_cast<std::size_t>(r.turned));
            continue;
        }
        r.nitrogenOxygen = static_cast<int>(atoms_.size());
        for (int k = first; k < end; ++k)
            if (isOneOf(p.atom[k], rule->polar, 2)) atoms_.push_back(k);
        r.nitrogenOxygenEnd = static_cast<int>(atoms_.size());
        residues_.push_back(r);
    }
    return !residues_.empty();
}

// Turns the examined residues together in one copy of the protein's positions; the structure is
// untouched. The result points into that copy and into the structure's nucleic acid, so it holds
// until the next call here or a change to the structure's table.
AtomPositions FlipExamination::turnedPositions(const Structure& s) {
    turnedProtein_.assign(s.protein.pos.begin(), s.protein.pos.end());
    for (const TurnedAtom& t : turned_) turnedProtein_[static_cast<std::size_t>(t.atom)] = t.turned;
    return {turnedProtein_.data(), s.nucleic.pos.data()};
}

// `at` and `lists` must describe the same positions, and `turned` must say which ones, as it picks
// the slot written. The other slot keeps its values.
void FlipExamination::count(const Structure& s, AtomPositions at, const ResultLists& lists, bool turned) {
    const int side = turned ? 1 : 0;
    const AtomTable& p = s.protein;
    residueOf_.assign(static_cast<std::size_t>(p.count), -1);
    for (std::size_t r = 0; r < residues_.size(); ++r)
        for (int a = residues_[r].nitrogenOxygen; a < residues_[r].nitrogenOxygenEnd; ++a)
            residueOf_[static_cast<std::size_t>(atoms_[static_cast<std::size_t>(a)])] = static_cast<int>(r);
    // Bonds: distinct donor-acceptor atom pairs of the records that involve
    // the residue's nitrogens and oxygens.
    pairs_.clear();
    for (const ResultList* list : lists.all()) {
        for (int k = 0; k < list->count(); ++k) {
            const HBondRecord& rec = (*list)[k];
            // Both ends of a record are tried, and the residue is part of the pair. A bond between
            // two examined residues is therefore credited to each, while one inside a single
            // residue gives two equal entries that are merged below.
            for (const auto& [table, atom] : {std::pair{list->donorTable(), rec.donor},
                                              std::pair{rec.acceptorTable, rec.acceptor}}) {
                if (table != Table::kProtein) continue;
                const int r = residueOf_[static_cast<std::size_t>(atom)];
                if (r >= 0)
                    pairs_.push_back({r, list->donorTable(), rec.donor, rec.acceptorTable, rec.acceptor,
                                      bondStrength(rec.dist, rec.angle)});
            }
        }
    }
    // The strongest record of each pair first.
    std::sort(pairs_.begin(), pairs_.end(),
              [](const Pair& a, const Pair& b) { return a == b ? a.strength > b.strength : a < b; });
    // Keeps the first of each run of equal pairs. Two records of one pair with strengths 0.9 and
    // 0.4 thus count as one bond of 0.9.
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    for (Residue& r : residues_) {
        r.bonds[side] = r.like[side] = 0;
        r.strength[side] = 0.0f;
    }
    for (const Pair& pair : pairs_) {
        Residue& r = residues_[static_cast<std::size_t>(pair.residue)];
        ++r.bonds[side];
        r.strength[side] = r.strength[side] + pair.strength;
    }
    // Like-atom contacts with the nucleic acid's nitrogens and oxygens.
    for (Residue& r : residues_) {
        for (int a = r.nitrogenOxygen; a < r.nitrogenOxygenEnd; ++a) {
            const int i = atoms_[static_cast<std::size_t>(a)];
            Polarity own = proteinPolarity(s, i);
            // A histidine nitrogen is what its chosen state makes it.
            bool known = false;
            const bool protonated = histidineNitrogenProtonated(lists.histidines, p, i, known);
            if (known) own = protonated ? Polarity::kDonor : Polarity::kAcceptor;
            // Leaves out atoms with no role and those that can be both, which make no like-atom
            // contact.
            if (own != Polarity::kDonor && own != Polarity::kAcceptor) continue;
            // The query point comes from `at`, so it is the turned place on the turned side, while
            // the nucleic acid is the same for both. The index reaches 4.0, hence the distance
            // test below: a donor 3.0 from another donor counts, one at 3.5 does not.
            const NeighbourIndex::Hits near = nucleic_->within(at.protein[i], p.model[i]);
            for (int h = 0; h < near.count; ++h)
                if (near.hit[h].dist <= kLikeContact && nucleicPolarity(s, near.hit[h].atom) == own) ++r.like[side];
        }
    }
}

// Collects the protein atoms within `reach` of an examined nitrogen or oxygen, in the positions of
// `at`. The flags first admit every atom to the index, then are cleared to mark those found.
void FlipExamination::neighbourhood(const Structure& s, AtomPositions at, float reach, std::vector<int>& out) {
    const AtomTable& p = s.protein;
    if (!protein_) protein_ = makeIndex_();
    visit_.assign(static_cast<std::size_t>(p.count), 1);
    protein_->build(p, at.protein, reach, visit_);
    std::vector<char>& visit = visit_;  // the index read it only while it was built
    visit.assign(static_cast<std::size_t>(p.count), 0);
    for (const int i : atoms_) {
        const NeighbourIndex::Hits near = protein_->within(at.protein[i], p.model[i]);
        for (int h = 0; h < near.count; ++h) visit[static_cast<std::size_t>(near.hit[h].atom)] = 1;
        // The examined atom is marked directly, so its place in the list does not hang on the
        // query returning it.
        visit[static_cast<std::size_t>(i)] = 1;
    }
    out.clear();
    // Reading the marks in table order gives ascending indices, each once, however many queries
    // met the atom.
    for (int i = 0; i < p.count; ++i)
        if (visit[static_cast<std::size_t>(i)]) out.push_back(i);
}

// Needs both slots filled by `count` since the last `find`. Bonds are weighed by their summed
// strength or by their number, with like-atom contacts in either case, and the result is how many
// residues are to be turned.
int FlipExamination::decide(bool byStrength) {
    int candidates = 0;
    for (Residue& r : residues_) {
        r.flip = byStrength ? turnedIsStronger(r.strength[0], r.like[0], r.strength[1], r.like[1])
                            : turnedIsBetter(r.bonds[0], r.like[0], r.bonds[1], r.like[1]);
        candidates += r.flip;
    }
    return candidates;
}

// Writes the stored positions instead of rotating again, so a second call changes nothing more.
// The protein table must still have the atom order that `find` saw.
void FlipExamination::applyTo(Structure& s) const {
    for (const Residue& r : residues_) {
        if (!r.flip) continue;
        for (int k = r.turned; k < r.turnedEnd; ++k) {
            const TurnedAtom& t = turned_[static_cast<std::size_t>(k)];
            s.protein.pos[static_cast<std::size_t>(t.atom)] = t.turned;
        }
    }
}

// Adds one row per examined residue, turned or not, after whatever `out` already holds.
void FlipExamination::rows(const Structure& s, bool applied, std::vector<FlipRow>& out) const {
    const AtomTable& p = s.protein;
    for (const Residue& r : residues_) {
        const std::size_t i = static_cast<std::size_t>(r.first);
        const Chain& c = s.chains[static_cast<std::size_t>(p.chainIndex[i])];
        FlipRow row;
        row.model = s.models[static_cast<std::size_t>(p.model[i])];
        // A chain named by a single blank is reported with an empty name.
        row.chain = c.name == " " ? std::string() : c.name;
        std::string_view name = p.resName[i].view();
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        row.residue = std::string(name);
        row.number = p.res[i];
        row.insertion = p.insertion[i];
        row.bondsDeposited = r.bonds[0];
        row.likeDeposited = r.like[0];
        row.bondsTurned = r.bonds[1];
        row.likeTurned = r.like[1];
        row.strengthDeposited = r.strength[0];
        row.strengthTurned = r.strength[1];
        row.flip = r.flip;
        // `flip` is the verdict; this one says whether it was also carried out, so it stays false
        // when the caller did not apply the turns.
        row.analysedTurned = applied && r.flip;
        out.push_back(std::move(row));
    }
}

}  // namespace varnelix
