/*
 * Settles which ring nitrogens of each histidine carry a hydrogen and removes the bond records
 * that contradict it. chooseHistidineStates gathers the rings from the atom table, reduces the
 * bond records to distinct contacts, and tallies for each nitrogen what it donates and accepts. A
 * stated name is tried first, then the file's hydrogens, then the tallies; the states must all be
 * settled before the lists are filtered, since a record may join two rings. The choices end up in
 * the result lists, where histidineNitrogenProtonated looks them up by residue.
 */
#include "analysis/protonation.hpp"

#include <algorithm>
#include <tuple>

#include "geometry/scan.hpp"

namespace varnelix {

namespace {

// Two spellings lead to each state; a name outside the table states nothing.
constexpr struct {
    std::string_view variant;
    HistidineState state;
} kStatedForms[] = {
    {"HID", HistidineState::kHid}, {"HSD", HistidineState::kHid}, {"HIE", HistidineState::kHie},
    {"HSE", HistidineState::kHie}, {"HIP", HistidineState::kHip}, {"HSP", HistidineState::kHip},
};

// Used as array indices and as the low bit of a ringOf entry, so they must stay 0 and 1.
constexpr int kNd1 = 0, kNe2 = 1;

// For the two neutral states the comparison is true when nitrogen and state agree: ND1 with HID
// (true == true) or NE2 with HIE (false == false). HIP is answered before it and kNone earlier
// still, as neither fits that test.
bool protonated(HistidineState state, int nitrogen) {
    if (state == HistidineState::kNone) return false;
    return state == HistidineState::kHip || (nitrogen == kNd1) == (state == HistidineState::kHid);
}

// A histidine's two ring nitrogens (-1 where the file lacks one).
struct Ring {
    HistidineChoice choice;
    int nitrogen[2] = {-1, -1};
    // Indexed by nitrogen, like the arrays around it; counts distinct partner atoms, not records.
    int donates[2] = {0, 0};
    int accepts[2] = {0, 0};
    float donatesStrength[2] = {0.0f, 0.0f};  // summed over the distinct pairs
    float acceptsStrength[2] = {0.0f, 0.0f};
};

// The alternate location is part of the identity, so two locations of one histidine are separate
// rings with their own states.
bool sameResidue(const HistidineChoice& c, const AtomTable& p, int i) {
    return c.model == p.model[i] && c.chainIndex == p.chainIndex[i] && c.res == p.res[i] &&
           c.insertion == p.insertion[i] && c.altLoc == p.altLoc[i];
}

// Bonds a contact of a ring nitrogen: its ring, which nitrogen, whether it
// donates, and the other atom; the strongest of its records.
struct Contact {
    // Ring and nitrogen lead the key, and the donating flag keeps apart a pair that bonds in both
    // directions.
    std::tuple<int, int, bool, Table, int> key;
    float strength;
};

}  // namespace

// `state` is written only on a match, so a caller's value survives a false return.
bool statedHistidineState(std::string_view variant, HistidineState& state) {
    for (const auto& f : kStatedForms) {
        if (f.variant == variant) {
            state = f.state;
            return true;
        }
    }
    return false;
}

bool histidineNitrogenProtonated(const std::vector<HistidineChoice>& histidines, const AtomTable& p, int i,
                                 bool& known) {
    known = false;
    const int nitrogen = p.atom[i] == Name3("ND1") ? kNd1 : p.atom[i] == Name3("NE2") ? kNe2 : -1;
    if (nitrogen < 0 || !(p.resName[i] == Name3("HIS"))) return false;
    for (const HistidineChoice& c : histidines) {
        if (sameResidue(c, p, i)) {
            // After a tie the return value still follows HIE, but `known` is false, so the caller
            // can tell a weak choice from a settled one.
            known = !c.tie;
            return protonated(c.state, nitrogen);
        }
    }
    return false;
}

void chooseHistidineStates(const Structure& s, const InputHydrogens& fileHydrogens, bool noneWithoutRingHydrogens,
                           ResultLists& lists, bool byStrength) {
    const AtomTable& p = s.protein;
    std::vector<Ring> rings;
    // Of every protein atom: its ring times two plus the nitrogen, or -1.
    std::vector<int> ringOf(static_cast<std::size_t>(p.count), -1);
    for (int i = 0; i < p.count; ++i) {
        if (!(p.resName[i] == Name3("HIS"))) continue;
        const int nitrogen = p.atom[i] == Name3("ND1") ? kNd1 : p.atom[i] == Name3("NE2") ? kNe2 : -1;
        if (nitrogen < 0) continue;
        // The other nitrogen of its residue comes a few atoms before, after
        // the other location's atoms at most.
        std::size_t r = rings.size();
        // Looks back over the last four rings at most: with ten rings, indices 9 down to 6. This
        // keeps the pass linear, yet finds the ring even when atoms of other locations lie between
        // its two nitrogens.
        for (std::size_t k = rings.size(); k > 0 && k + 4 > rings.size(); --k) {
            if (sameResidue(rings[k - 1].choice, p, i)) {
                r = k - 1;
                break;
            }
        }
        // No ring matched, so this is the residue's first nitrogen. The other stays at -1 unless
        // it turns up later.
        if (r == rings.size()) {
            Ring ring;
            ring.choice = {p.model[i], p.chainIndex[i], p.res[i], p.insertion[i], p.altLoc[i]};
            rings.push_back(ring);
        }
        rings[r].nitrogen[nitrogen] = i;
        // Packs ring and nitrogen into one number: NE2 of ring 3 is stored as 7, and 7 / 2 and 7 %
        // 2 give back 3 and 1.
        ringOf[static_cast<std::size_t>(i)] = static_cast<int>(r) * 2 + nitrogen;
    }
    if (rings.empty()) return;

    // Each bond of a ring nitrogen once, whatever hydrogens and sections
    // record it.
    std::vector<Contact> contacts;
    for (const ResultList* l : lists.all()) {
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            const float strength = bondStrength(r.dist, r.angle);
            // The two tests are independent: a bond between two histidine rings adds a contact to
            // each, donating for one and accepting for the other.
            if (l->donorTable() == Table::kProtein && ringOf[static_cast<std::size_t>(r.donor)] >= 0) {
                const int at = ringOf[static_cast<std::size_t>(r.donor)];
                contacts.push_back({{at / 2, at % 2, true, r.acceptorTable, r.acceptor}, strength});
            }
            if (r.acceptorTable == Table::kProtein && ringOf[static_cast<std::size_t>(r.acceptor)] >= 0) {
                const int at = ringOf[static_cast<std::size_t>(r.acceptor)];
                contacts.push_back({{at / 2, at % 2, false, l->donorTable(), r.donor}, strength});
            }
        }
    }
    // The strongest record of each pair first, the others dropped.
    std::sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) {
        // Equal keys must lie side by side for std::unique, which keeps the first of each run; the
        // descending strength makes that the strongest.
        return a.key != b.key ? a.key < b.key : a.strength > b.strength;
    });
    contacts.erase(std::unique(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) { return a.key == b.key; }),
                   contacts.end());
    for (const Contact& contact : contacts) {
        const auto& [ring, nitrogen, donates, table, atom] = contact.key;
        Ring& at = rings[static_cast<std::size_t>(ring)];
        // The flag picks the array and the nitrogen the slot, for the count here and for the
        // strength below.
        ++(donates ? at.donates : at.accepts)[nitrogen];
        float& sum = (donates ? at.donatesStrength : at.acceptsStrength)[nitrogen];
        sum = sum + contact.strength;
    }

    for (Ring& ring : rings) {
        HistidineChoice& c = ring.choice;
        // A ring is created only from a nitrogen found, so at least one index is valid and `any`
        // is never -1.
        const int any = ring.nitrogen[kNd1] >= 0 ? ring.nitrogen[kNd1] : ring.nitrogen[kNe2];
        // A stated name outranks the file's hydrogens and the bonds; the `continue` keeps the
        // later rules from overwriting it.
        if (statedHistidineState(s.modifiedNames[p.modified[any]], c.state)) {
            c.stated = true;
            continue;
        }
        // The file's hydrogens, where it gives some to either nitrogen.
        bool carries[2] = {false, false};
        // The index is tested first because an absent nitrogen is -1 and must not be looked up.
        for (int n : {kNd1, kNe2})
            carries[n] = ring.nitrogen[n] >= 0 && carriesFileHydrogens(fileHydrogens, ring.nitrogen[n]);
        if (carries[kNd1] || carries[kNe2]) {
            c.state = carries[kNd1] && carries[kNe2] ? HistidineState::kHip
                      : carries[kNd1]                ? HistidineState::kHid
                                                     : HistidineState::kHie;
            c.stated = true;
            continue;
        }
        // A residue the file gives hydrogens, none of them on the ring: the
        // file says neither nitrogen carries one.
        if (noneWithoutRingHydrogens && fileHydrogens.residueHasHydrogens(Table::kProtein, any)) {
            c.state = HistidineState::kNone;
            c.stated = true;
            continue;
        }
        if (byStrength) {
            // The summed strength of the bonds each state allows.
            const float hid = ring.donatesStrength[kNd1] + ring.acceptsStrength[kNe2];
            const float hie = ring.donatesStrength[kNe2] + ring.acceptsStrength[kNd1];
            const float hip = ring.donatesStrength[kNd1] + ring.donatesStrength[kNe2];
            // HIP beats HID only if NE2 donates more than it accepts, and HIE only if ND1 does,
            // since the shared term cancels. Equal sums fall through to HIE.
            c.state = hip > hid && hip > hie ? HistidineState::kHip : hid > hie ? HistidineState::kHid : HistidineState::kHie;
            c.tie = c.state == HistidineState::kHie && hie == hid;
            continue;
        }
        // Each state sums what its protonated nitrogens donate and its bare ones accept. If ND1
        // donates once and NE2 accepts once, hid is 2, hie 0 and hip 1, so HID wins; if both
        // donate once and accept nothing, hip is 2 against 1 and 1.
        const int hid = ring.donates[kNd1] + ring.accepts[kNe2];
        const int hie = ring.donates[kNe2] + ring.accepts[kNd1];
        const int hip = ring.donates[kNd1] + ring.donates[kNe2];
        c.state = hip > hid && hip > hie ? HistidineState::kHip : hid > hie ? HistidineState::kHid : HistidineState::kHie;
        // Also true for a ring without bonds, where all three sums are 0 and HIE stands by
        // default.
        c.tie = c.state == HistidineState::kHie && hie == hid;
    }

    for (ResultList* l : lists.all()) {
        const bool proteinDonors = l->donorTable() == Table::kProtein;
        // A record must pass at both ends: its donor nitrogen has to be protonated and its
        // acceptor nitrogen bare. Atoms outside the rings have -1 in ringOf and pass.
        l->keepIf([&](const HBondRecord& r) {
            if (proteinDonors) {
                const int at = ringOf[static_cast<std::size_t>(r.donor)];
                if (at >= 0 && !protonated(rings[static_cast<std::size_t>(at / 2)].choice.state, at % 2)) return false;
            }
            if (r.acceptorTable == Table::kProtein) {
                const int at = ringOf[static_cast<std::size_t>(r.acceptor)];
                if (at >= 0 && protonated(rings[static_cast<std::size_t>(at / 2)].choice.state, at % 2)) return false;
            }
            return true;
        });
    }
    // Appended in the order the rings were first met in the atom table; entries already in the
    // list stay.
    for (const Ring& ring : rings) lists.histidines.push_back(ring.choice);
}

}  // namespace varnelix
