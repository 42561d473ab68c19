/*
 * Places every donor hydrogen once for the whole network, so that no hydrogen's position is chosen
 * without regard to its neighbours. decide() gathers the scanned hydrogens and those of the file
 * into one list sorted by donor, attaches the acceptors their records name, and finds the pairs
 * that could collide. Each hydrogen first takes the position of its strongest bond sum alone;
 * colliding ones are then joined into sets, which solve() settles together until a round joins
 * nothing new. Both methods share the per-step tables and choice_, which decide() must fill before
 * conflict() or solve() can read them. The outcome is appended to lists.placed.
 */
#include "analysis/network.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/protonation.hpp"


namespace varnelix {

namespace {

// A hydrogen's bonds are one bit each; a nucleic-acid hydrogen accepted by
// more protein atoms than this keeps the first ones its records name.
constexpr int kMaxSiteCandidates = 32;
// The other hydrogens a hydrogen may meet, the nearest donors first: more
// than any structure crowds within reach.
constexpr int kMaxNeighbours = 48;

// A ring nitrogen of a histidine whose chosen state gives it no hydrogen.
bool unprotonatedRingNitrogen(const Structure& s, const ResultLists& lists, Table t, int i) {
    // With no histidine states decided the answer is false, so the scanned hydrogens of both ring
    // nitrogens stay in the network.
    if (t != Table::kProtein || lists.histidines.empty()) return false;
    const AtomTable& p = s.protein;
    if (!(p.resName[i] == Name3("HIS")) || !(p.atom[i] == Name3("ND1") || p.atom[i] == Name3("NE2"))) return false;
    bool known = false;
    return !histidineNitrogenProtonated(lists.histidines, p, i, known);
}

// The sort of sites_ and the binary searches over it rely on this one order: the table first, then
// the atom index within it. Changing it in one place only would make the searches miss donors.
bool donorBefore(Table ta, int a, Table tb, int b) { return ta != tb ? ta < tb : a < b; }

}  // namespace

// Finds the representative of a site's set. The second loop then points every site on the way
// straight at it, so later calls take one step. As sets are joined by hanging the higher root
// under the lower, the root is the lowest site index of its set.
int HydrogenNetwork::root(int site) {
    int r = site;
    while (parent_[static_cast<std::size_t>(r)] != r) r = parent_[static_cast<std::size_t>(r)];
    while (parent_[static_cast<std::size_t>(site)] != r) {
        const int up = parent_[static_cast<std::size_t>(site)];
        parent_[static_cast<std::size_t>(site)] = r;
        site = up;
    }
    return r;
}

// Two positions exclude each other when the hydrogens stand closer than kMinHDist, or when each
// donor would accept the other's hydrogen at the same time. `sa` is a step of p.a and `sb` one of
// p.b, in that order. Both sites need rows in the step tables (firstStep not negative), which
// decide() gives to every site of a pair.
bool HydrogenNetwork::conflict(const Pair& p, int sa, int sb) const {
    const Site& a = sites_[static_cast<std::size_t>(p.a)];
    const Site& b = sites_[static_cast<std::size_t>(p.b)];
    const std::size_t at = static_cast<std::size_t>(a.firstStep + sa), bt = static_cast<std::size_t>(b.firstStep + sb);
    if (atomDistance(position_[at], position_[bt]) < kMinHDist) return true;
    return p.bInA >= 0 && p.aInB >= 0 && (bonds_[at] >> p.bInA & 1u) && (bonds_[bt] >> p.aInB & 1u);
}

void HydrogenNetwork::decide(const Structure& s, AtomPositions at, const std::vector<ScannedHydrogen>& scanned,
                             Cutoffs cut, ResultLists& lists) {
    // The lists are emptied here because the object is used again from call to call; entries left
    // over would carry site indices of the previous call.
    sites_.clear();
    refs_.clear();
    candidates_.clear();
    acceptorAt_.clear();
    donorAcceptor_.clear();
    pairs_.clear();
    coupledSets = searchesCut = 0;

    for (std::size_t k = 0; k < scanned.size(); ++k) {
        const ScannedHydrogen& h = scanned[k];
        // A hydrogen left out here has no site, so its records find none further down and add no
        // candidates, and it does not appear in lists.placed.
        if (unprotonatedRingNitrogen(s, lists, h.donorTable, h.donor)) continue;
        Site site;
        site.donorTable = h.donorTable;
        site.donor = h.donor;
        site.name = h.name;
        // The index leads back to the scan when the positions are computed; a negative value marks
        // a hydrogen of the file, and the rest of the code tells the two kinds apart by it.
        site.scanned = static_cast<int>(k);
        site.bond = h.scan.bond;
        site.steps = h.scan.steps;
        // The middle of the scan, which wins ties: step 2 of 5.
        site.defaultStep = h.scan.steps / 2;
        site.turnsWithPrevious = h.turnsWithPrevious;
        sites_.push_back(site);
    }
    // The file's hydrogens stand where the file has them: one position each.
    for (const ResultList* l : lists.all()) {
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            if (!r.inputHydrogen) continue;
            const Site* last = sites_.empty() ? nullptr : &sites_.back();
            // A hydrogen with several acceptors has several records; those that follow one another
            // make a single site. The test of `scanned` keeps a scanned hydrogen at the end of the
            // list from being taken for the file's.
            if (last && last->scanned < 0 && last->donorTable == l->donorTable() && last->donor == r.donor &&
                last->name == r.name)
                continue;
            Site site;
            site.donorTable = l->donorTable();
            site.donor = r.donor;
            site.name = r.name;
            site.fixed = r.hydrogen;
            site.fixedTorsion = r.torsion;
            site.bond = atomDistance(at.of(site.donorTable)[r.donor], r.hydrogen);
            sites_.push_back(site);
        }
    }
    // The sort must be stable: hydrogens of one donor keep their scan order, and turnsWithPrevious
    // refers to the one directly before.
    std::stable_sort(sites_.begin(), sites_.end(),
                     [](const Site& a, const Site& b) { return donorBefore(a.donorTable, a.donor, b.donorTable, b.donor); });
    if (sites_.empty()) return;
    const int siteCount = static_cast<int>(sites_.size());
    for (int n = 0; n < siteCount; ++n) {
        Site& site = sites_[static_cast<std::size_t>(n)];
        const Site* before = n > 0 ? &sites_[static_cast<std::size_t>(n - 1)] : nullptr;
        // The link holds only if the site before is a scanned hydrogen of the same donor with as
        // many steps, since a group shares one step number. The lead is passed along: if sites 5
        // and 6 both turn with the one before, sites 4, 5 and 6 all get lead 4. Otherwise a site
        // leads itself.
        const bool follows = site.turnsWithPrevious && before && before->scanned >= 0 && before->donorTable == site.donorTable &&
                             before->donor == site.donor && before->steps == site.steps;
        site.groupLead = follows ? before->groupLead : n;
    }
    // True for a follower, and for a lead whose next site follows it; a site that turns by itself
    // is its own lead and gives false.
    auto turnsInGroup = [this](int n) {
        const Site& site = sites_[static_cast<std::size_t>(n)];
        const std::size_t next = static_cast<std::size_t>(n) + 1;
        return site.groupLead != n || (next < sites_.size() && sites_[next].groupLead == n);
    };
    // The binary search finds the first site of the donor, and the few sites after it are told
    // apart by name; -1 when the hydrogen has no site.
    auto siteOf = [this](Table t, int donor, Name4 name) {
        auto it = std::lower_bound(sites_.begin(), sites_.end(), std::pair{t, donor}, [](const Site& a, std::pair<Table, int> key) {
            return donorBefore(a.donorTable, a.donor, key.first, key.second);
        });
        for (; it != sites_.end() && it->donorTable == t && it->donor == donor; ++it)
            if (it->name == name) return static_cast<int>(it - sites_.begin());
        return -1;
    };

    // The candidates of each hydrogen: the acceptors its records name (a pair
    // accepted at any position of a scan is accepted at its best one).
    int order = 0;
    for (const ResultList* l : lists.all()) {
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            const int site = siteOf(l->donorTable(), r.donor, r.name);
            // A record counts only for a site of its own kind, so a record of a hydrogen from the
            // file adds nothing to a scanned one of the same name, nor the other way round.
            if (site < 0 || (sites_[static_cast<std::size_t>(site)].scanned < 0) != r.inputHydrogen) continue;
            // An acceptor of one hydrogen of a group that turns together is
            // a candidate of each: the group's step decides which bonds it.
            const int lead = sites_[static_cast<std::size_t>(site)].groupLead;
            for (int g = lead; g < siteCount && sites_[static_cast<std::size_t>(g)].groupLead == lead; ++g)
                refs_.push_back({g, order++, r.acceptorTable, r.acceptor});
        }
    }
    // `order` differs for every entry, so the result is fully determined, and the candidates of a
    // site stay in the order of their records. That order decides which are kept when there are
    // too many.
    std::sort(refs_.begin(), refs_.end(),
              [](const Candidate& a, const Candidate& b) { return a.site != b.site ? a.site < b.site : a.order < b.order; });
    for (std::size_t k = 0; k < refs_.size();) {
        const int siteIndex = refs_[k].site;
        Site& site = sites_[static_cast<std::size_t>(siteIndex)];
        site.firstCandidate = static_cast<int>(candidates_.size());
        const Vec3 donor = at.of(site.donorTable)[site.donor];
        for (; k < refs_.size() && refs_[k].site == siteIndex; ++k) {
            const Candidate& c = refs_[k];
            // A full site treats every further acceptor as seen. The limit matters beyond speed: a
            // candidate's place in the list is its bit number in a 32-bit mask.
            bool seen = site.candidates >= kMaxSiteCandidates;
            for (int e = site.firstCandidate; e < site.firstCandidate + site.candidates && !seen; ++e)
                seen = candidates_[static_cast<std::size_t>(e)].table == c.table && candidates_[static_cast<std::size_t>(e)].atom == c.atom;
            if (seen) continue;
            candidates_.push_back(c);
            const Vec3 a = at.of(c.table)[c.atom];
            acceptorAt_.push_back(a);
            // This distance does not change as the hydrogen turns, so it is measured once here and
            // read at every step.
            donorAcceptor_.push_back(atomDistance(donor, a));
            ++site.candidates;
        }
    }

    // The hydrogens that may meet: of different donors of one model and no
    // two different alternate locations, near enough to come within 1.6 A,
    // or each a candidate of the other.
    auto mayMeet = [&s](const Site& a, const Site& b) {
        if (a.donorTable == b.donorTable && a.donor == b.donor) return false;
        const AtomTable& ta = a.donorTable == Table::kProtein ? s.protein : s.nucleic;
        const AtomTable& tb = b.donorTable == Table::kProtein ? s.protein : s.nucleic;
        // A blank alternate location goes with any other: ' ' may meet 'A' or 'B', and 'A' may
        // meet 'A', but 'A' never meets 'B', as the two are not present together.
        const char la = ta.altLoc[a.donor], lb = tb.altLoc[b.donor];
        return ta.model[a.donor] == tb.model[b.donor] && (la == ' ' || lb == ' ' || la == lb);
    };
    float maxBond = 0.0f;
    for (const Site& site : sites_) maxBond = std::max(maxBond, site.bond);
    // A hydrogen lies one bond length from its donor, so donors further apart than both bonds plus
    // kMinHDist cannot bring their hydrogens too close. With bonds of 1.0 and a minimum of 1.6 the
    // reach is 3.6. The longest bond is taken twice so that one cell width serves all pairs.
    const float reach = maxBond + maxBond + kMinHDist;
    auto donorAt = [&at, this](int n) {
        const Site& site = sites_[static_cast<std::size_t>(n)];
        return at.of(site.donorTable)[site.donor];
    };
    // Donors in cells as wide as the reach, each with its nearest others.
    auto axis = [reach](float v) { return static_cast<std::int64_t>(std::floor(v / reach)) + (1 << 20); };
    // Each coordinate gets 21 bits. The 1 << 20 added on each axis keeps cell numbers from going
    // negative, which would spill into the bits of the other axes: at a reach of 3.6, x = -5.0
    // falls in cell -2 and is stored as 1048574.
    auto cellKey = [](std::int64_t x, std::int64_t y, std::int64_t z) { return x << 42 | y << 21 | z; };
    cells_.resize(static_cast<std::size_t>(siteCount));
    for (int n = 0; n < siteCount; ++n) {
        const Vec3 p = donorAt(n);
        cells_[static_cast<std::size_t>(n)] = {cellKey(axis(p.x), axis(p.y), axis(p.z)), n};
    }
    std::sort(cells_.begin(), cells_.end());
    for (int a = 0; a < siteCount; ++a) {
        const Site& sa = sites_[static_cast<std::size_t>(a)];
        const Vec3 da = donorAt(a);
        near_.clear();
        // No pair in question is further apart than one cell width, so the donor's own cell and
        // the 26 around it hold all its neighbours. The bond lengths of the two sites then set the
        // exact limit.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const std::int64_t key = cellKey(axis(da.x) + dx, axis(da.y) + dy, axis(da.z) + dz);
                    // Site indices start at 0, so searching with -1 lands on the first entry of
                    // the cell.
                    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair<std::int64_t, int>{key, -1});
                    for (; it != cells_.end() && it->first == key; ++it) {
                        const int b = it->second;
                        if (b == a) continue;
                        const Site& sb = sites_[static_cast<std::size_t>(b)];
                        const float d = atomDistance(da, donorAt(b));
                        if (mayMeet(sa, sb) && d <= sa.bond + sb.bond + kMinHDist) near_.push_back({d, b});
                    }
                }
            }
        }
        // Past a crowd no structure holds, the nearest only.
        if (near_.size() > static_cast<std::size_t>(kMaxNeighbours)) {
            std::partial_sort(near_.begin(), near_.begin() + kMaxNeighbours, near_.end());
            near_.resize(static_cast<std::size_t>(kMaxNeighbours));
        }
        // The lower site always goes first. A pair found from both sides is entered twice and
        // reduced to one below; one that the crowd limit drops on one side still stands if the
        // other side lists it.
        for (const auto& [d, b] : near_) pairs_.push_back({std::min(a, b), std::max(a, b), -1, -1});
    }
    // Adds pairs that are linked by a bond, whatever their distance. Looking only from the lower
    // site is enough: an exchange of bonds needs each donor among the other's candidates, so the
    // lower one names the higher.
    for (int a = 0; a < siteCount; ++a) {
        const Site& sa = sites_[static_cast<std::size_t>(a)];
        for (int c = 0; c < sa.candidates; ++c) {
            const Candidate& e = candidates_[static_cast<std::size_t>(sa.firstCandidate + c)];
            auto it = std::lower_bound(sites_.begin(), sites_.end(), std::pair{e.table, e.atom}, [](const Site& x, std::pair<Table, int> key) {
                return donorBefore(x.donorTable, x.donor, key.first, key.second);
            });
            for (; it != sites_.end() && it->donorTable == e.table && it->donor == e.atom; ++it) {
                const int b = static_cast<int>(it - sites_.begin());
                if (a < b && mayMeet(sa, *it)) pairs_.push_back({a, b, -1, -1});
            }
        }
    }
    std::sort(pairs_.begin(), pairs_.end(), [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end(), [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
                 pairs_.end());
    // Finds which bit of one site's bond mask stands for the other's donor, or -1 when it is no
    // candidate. conflict() tests for an exchange of bonds only if both directions have a bit.
    auto indexAmong = [this](const Site& of, const Site& donor) {
        for (int c = 0; c < of.candidates; ++c) {
            const Candidate& e = candidates_[static_cast<std::size_t>(of.firstCandidate + c)];
            if (e.table == donor.donorTable && e.atom == donor.donor) return c;
        }
        return -1;
    };
    for (Pair& p : pairs_) {
        p.bInA = indexAmong(sites_[static_cast<std::size_t>(p.a)], sites_[static_cast<std::size_t>(p.b)]);
        p.aInB = indexAmong(sites_[static_cast<std::size_t>(p.b)], sites_[static_cast<std::size_t>(p.a)]);
    }

    // Every position of every hydrogen and the bonds it makes there, kept
    // for the hydrogens that may meet another; alone, each takes its
    // strongest position, among equals the default one, then the first.
    choice_.resize(static_cast<std::size_t>(siteCount));
    kept_.assign(static_cast<std::size_t>(siteCount), 0);
    // Members of a group need their rows even when they meet nobody, because the group's sum is
    // read from the tables.
    for (const Pair& p : pairs_) kept_[static_cast<std::size_t>(p.a)] = kept_[static_cast<std::size_t>(p.b)] = 1;
    for (int n = 0; n < siteCount; ++n)
        if (turnsInGroup(n)) kept_[static_cast<std::size_t>(n)] = 1;
    int steps = 0;
    for (int n = 0; n < siteCount; ++n) {
        Site& site = sites_[static_cast<std::size_t>(n)];
        // Sites with rows share the tables end to end: with 10, 10 and 5 steps and the second site
        // alone, the starts are 0, -1 and 10, and 15 rows are needed.
        site.firstStep = kept_[static_cast<std::size_t>(n)] ? steps : -1;
        if (site.firstStep >= 0) steps += site.steps;
    }
    position_.resize(static_cast<std::size_t>(steps));
    torsion_.resize(static_cast<std::size_t>(steps));
    strength_.resize(static_cast<std::size_t>(steps));
    bonds_.resize(static_cast<std::size_t>(steps));
    Warnings unseen;  // the scans counted their cosines already
    for (int n = 0; n < siteCount; ++n) {
        Site& site = sites_[static_cast<std::size_t>(n)];
        const Vec3 donor = at.of(site.donorTable)[site.donor];
        const ScanSpec* scan = site.scanned >= 0 ? &scanned[static_cast<std::size_t>(site.scanned)].scan : nullptr;
        PlacementFrame frame{};
        // The frame depends only on the fixed atoms, the angle and the bond length, so it is built
        // once per hydrogen and only the torsion changes from step to step.
        if (scan) frame = placementFrame(scan->third, scan->bonded, scan->donor, scan->angle, scan->bond);
        float torsion = scan ? scan->start : site.fixedTorsion;
        int best = 0;
        float strongest = 0.0f;
        for (int step = 0; step < site.steps; ++step) {
            const Vec3 h = scan ? place(frame, torsion) : site.fixed;
            float sum = 0.0f;
            std::uint32_t made = 0;
            for (int c = 0; c < site.candidates; ++c) {
                const std::size_t e = static_cast<std::size_t>(site.firstCandidate + c);
                const HBondMeasure m = measure(donor, h, acceptorAt_[e], site.bond, unseen);
                if (!networkAccepted(m.dist, m.angle, donorAcceptor_[e], cut)) continue;
                sum = sum + bondStrength(donorAcceptor_[e], m.angle);
                // Bit c stands for candidate c of this site, the numbering that bInA and aInB use.
                made |= 1u << c;
            }
            if (site.firstStep >= 0) {
                const std::size_t slot = static_cast<std::size_t>(site.firstStep + step);
                position_[slot] = h;
                torsion_[slot] = torsion;
                strength_[slot] = sum;
                bonds_[slot] = made;
            }
            // Step 0 is taken unconditionally so that there is always a place. An equal sum
            // replaces the best only at the default step: for sums 1, 1, 1, 0, 1 with default 2,
            // step 0 is taken first, then step 2, and step 4 changes nothing. A hydrogen that
            // bonds nowhere thus stands at its default.
            if (step == 0 || sum > strongest || (sum == strongest && step == site.defaultStep)) {
                best = step;
                strongest = sum;
                site.place = h;
                site.placeTorsion = torsion;
            }
            if (scan) torsion = torsion + kTorsionStep;
        }
        choice_[static_cast<std::size_t>(n)] = best;
    }

    // A group that turns together takes the step of its strongest sum, among
    // equals its default one, then the first; its hydrogens stand there.
    for (int n = 0; n < siteCount; ++n) {
        const Site& lead = sites_[static_cast<std::size_t>(n)];
        // Only leads of real groups pass, so each group is handled once. Its members lie next to
        // each other in sites_, which is why a start and an end are enough to describe it.
        if (lead.groupLead != n || !turnsInGroup(n)) continue;
        int end = n + 1;
        while (end < siteCount && sites_[static_cast<std::size_t>(end)].groupLead == n) ++end;
        int best = 0;
        float strongest = 0.0f;
        for (int step = 0; step < lead.steps; ++step) {
            float sum = 0.0f;
            for (int g = n; g < end; ++g) sum = sum + strengthAt(g, step);
            if (step == 0 || sum > strongest || (sum == strongest && step == lead.defaultStep)) {
                best = step;
                strongest = sum;
            }
        }
        // This overrides the choices the members made alone; from here on they hold the same step,
        // and solve() does not change it.
        for (int g = n; g < end; ++g) choice_[static_cast<std::size_t>(g)] = best;
    }

    // Hydrogens whose places collide are coupled, and each coupled set is
    // decided again together, until no two sets collide.
    parent_.resize(static_cast<std::size_t>(siteCount));
    // Every hydrogen starts as a set of its own.
    for (int n = 0; n < siteCount; ++n) parent_[static_cast<std::size_t>(n)] = n;
    dirty_.assign(static_cast<std::size_t>(siteCount), 0);
    localOf_.assign(static_cast<std::size_t>(siteCount), -1);
    for (;;) {
        bool merged = false;
        for (const Pair& p : pairs_) {
            const int ra = root(p.a), rb = root(p.b);
            // Pairs already in one set are passed over, as solve() weighs them together. Every
            // round that goes on therefore joins at least two sets, and since there are only
            // siteCount of them the loop must end.
            if (ra == rb || !conflict(p, choice_[static_cast<std::size_t>(p.a)], choice_[static_cast<std::size_t>(p.b)])) continue;
            parent_[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
            // The mark goes on the surviving root. If that root is itself joined to a lower one
            // later in the round, the lower one is marked in turn, so the final root of every
            // changed set is marked.
            dirty_[static_cast<std::size_t>(std::min(ra, rb))] = 1;
            merged = true;
        }
        if (!merged) break;
        // Members of each set to decide, in donor order.
        decideOrder_.clear();
        for (int n = 0; n < siteCount; ++n)
            if (dirty_[static_cast<std::size_t>(root(n))]) decideOrder_.push_back(n);
        // Brings the members of each set together. Being stable, it leaves them in ascending site
        // order within the set, which solve() takes as its donor order.
        std::stable_sort(decideOrder_.begin(), decideOrder_.end(), [this](int a, int b) { return root(a) < root(b); });
        std::vector<int>& set = members_;
        for (std::size_t k = 0; k < decideOrder_.size();) {
            const int r = root(decideOrder_[k]);
            set.clear();
            for (; k < decideOrder_.size() && root(decideOrder_[k]) == r; ++k) set.push_back(decideOrder_[k]);
            solve(set);
            ++coupledSets;
        }
        // Cleared only after all sets are solved; the next round then decides again only the sets
        // that new collisions have enlarged.
        for (int n = 0; n < siteCount; ++n) dirty_[static_cast<std::size_t>(n)] = 0;
    }


    // Sites are written in donor order. One with rows is read from the tables at its final step;
    // one without keeps the place it found alone, as nothing could disturb it.
    for (int n = 0; n < siteCount; ++n) {
        const Site& site = sites_[static_cast<std::size_t>(n)];
        Vec3 place = site.place;
        float torsion = site.placeTorsion;
        if (site.firstStep >= 0) {
            const std::size_t step = static_cast<std::size_t>(site.firstStep + choice_[static_cast<std::size_t>(n)]);
            place = position_[step];
            torsion = torsion_[step];
        }
        lists.placed.push_back({site.donorTable, site.donor, site.name, place, torsion, site.scanned < 0, site.bond});
    }
}

// Decides one coupled set and writes the steps into choice_. A greedy pass gives a first answer;
// for sets of up to kNetworkExactSet members a search then looks for a stronger one. Members are
// addressed by their position k in the set, and localOf_ translates from site to k.
void HydrogenNetwork::solve(const std::vector<int>& members) {
    const int n = static_cast<int>(members.size());
    for (int k = 0; k < n; ++k) localOf_[static_cast<std::size_t>(members[static_cast<std::size_t>(k)])] = k;
    auto siteAt = [&members](int k) { return members[static_cast<std::size_t>(k)]; };
    // Each member's positions, strongest first; among equals its default
    // one, then in scan order.
    std::vector<int>& order = order_;
    order.clear();
    orderStart_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 0; k < n; ++k) {
        const int site = siteAt(k);
        const Site& s = sites_[static_cast<std::size_t>(site)];
        // The options of member k run from orderStart_[k] up to, but not including, orderStart_[k
        // + 1].
        orderStart_[static_cast<std::size_t>(k)] = static_cast<int>(order.size());
        // A hydrogen that turns with others keeps their step: the others
        // are decided around it.
        if (s.groupLead != site || (static_cast<std::size_t>(site) + 1 < sites_.size() &&
                                    sites_[static_cast<std::size_t>(site) + 1].groupLead == site)) {
            order.push_back(choice_[static_cast<std::size_t>(site)]);
            continue;
        }
        for (int step = 0; step < s.steps; ++step) order.push_back(step);
        // With strengths 0.5, 0.5 and 0.9 and default step 1, the order becomes 2, 1, 0. The first
        // entry is thus the member's best, which top() reads, and the search relies on the falling
        // order to stop early.
        std::stable_sort(order.begin() + orderStart_[static_cast<std::size_t>(k)], order.end(), [&](int x, int y) {
            const float fx = strengthAt(site, x), fy = strengthAt(site, y);
            if (fx != fy) return fx > fy;
            return x == s.defaultStep && y != s.defaultStep;
        });
    }
    orderStart_[static_cast<std::size_t>(n)] = static_cast<int>(order.size());
    auto top = [&](int k) { return strengthAt(siteAt(k), order[static_cast<std::size_t>(orderStart_[static_cast<std::size_t>(k)])]); };
    // Each member's pairs with the other members, those with earlier ones first.
    local_.clear();
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        const int la = localOf_[static_cast<std::size_t>(pairs_[p].a)], lb = localOf_[static_cast<std::size_t>(pairs_[p].b)];
        if (la < 0 || lb < 0) continue;
        // Each pair is entered once for either member, so that each finds all its partners in its
        // own stretch of local_.
        local_.push_back({std::max(la, lb), std::min(la, lb), static_cast<int>(p)});
        local_.push_back({std::min(la, lb), std::max(la, lb), static_cast<int>(p)});
    }
    std::sort(local_.begin(), local_.end());
    // Counts are stored one place ahead and then summed: members with 2, 1 and 1 partners give the
    // starts 0, 2, 3, 4.
    adjacencyStart_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const LocalPair& l : local_) ++adjacencyStart_[static_cast<std::size_t>(l.member) + 1];
    for (int k = 0; k < n; ++k) adjacencyStart_[static_cast<std::size_t>(k) + 1] += adjacencyStart_[static_cast<std::size_t>(k)];
    // Whether member k at `step` meets an assigned member; with `earlier`,
    // only the members before it are looked at.
    assigned_.assign(static_cast<std::size_t>(n), -1);
    auto meets = [&](int k, int step, bool earlier) {
        for (int e = adjacencyStart_[static_cast<std::size_t>(k)]; e < adjacencyStart_[static_cast<std::size_t>(k) + 1]; ++e) {
            const LocalPair& l = local_[static_cast<std::size_t>(e)];
            // Partners are sorted by number, so the first later one ends the look at earlier ones.
            if (earlier && l.other > k) break;
            const int otherStep = assigned_[static_cast<std::size_t>(l.other)];
            if (otherStep < 0) continue;
            const Pair& p = pairs_[static_cast<std::size_t>(l.pair)];
            // conflict() expects the step of p.a first, and member k may be either side of the
            // pair.
            if (p.a == siteAt(k) ? conflict(p, step, otherStep) : conflict(p, otherStep, step)) return true;
        }
        return false;
    };
    // The greedy start: the strongest alone first, each at its strongest
    // position that meets none placed before it.
    greedy_.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) greedy_[static_cast<std::size_t>(k)] = k;
    std::stable_sort(greedy_.begin(), greedy_.end(), [&](int x, int y) { return top(x) > top(y); });
    for (const int k : greedy_) {
        // If every position meets a member already placed, the strongest one stands.
        int pick = order[static_cast<std::size_t>(orderStart_[static_cast<std::size_t>(k)])];
        for (int e = orderStart_[static_cast<std::size_t>(k)]; e < orderStart_[static_cast<std::size_t>(k) + 1]; ++e) {
            if (!meets(k, order[static_cast<std::size_t>(e)], false)) {
                pick = order[static_cast<std::size_t>(e)];
                break;
            }
        }
        assigned_[static_cast<std::size_t>(k)] = pick;
    }
    // The answer so far: what the search has to beat, and the result if it finds nothing stronger
    // or is not run.
    bestAssigned_ = assigned_;
    if (n <= kNetworkExactSet) {
        float best = 0.0f;
        // Added in member order, as the search adds its own sums, so that the same assignment
        // gives the same total and does not count as stronger through rounding.
        for (int k = 0; k < n; ++k) best = best + strengthAt(siteAt(k), bestAssigned_[static_cast<std::size_t>(k)]);
        // Branch and bound, members in donor order; what the members after
        // one could add at most bounds each branch.
        remaining_.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        // remaining_[k] is the most that members k to the last could add if none of them got in
        // another's way.
        for (int k = n - 1; k >= 0; --k) remaining_[static_cast<std::size_t>(k)] = remaining_[static_cast<std::size_t>(k) + 1] + top(k);
        value_.assign(static_cast<std::size_t>(n) + 1, 0.0f);
        next_.assign(static_cast<std::size_t>(n) + 1, 0);
        assigned_.assign(static_cast<std::size_t>(n), -1);
        long tried = 0;
        int depth = 0;
        next_[0] = orderStart_[0];
        // The search goes down one member per level without recursion: next_ holds the next option
        // to try at each level and value_ the sum of the levels above. A level that runs out of
        // options frees its member and steps back up.
        while (depth >= 0) {
            if (depth == n) {
                if (value_[static_cast<std::size_t>(n)] > best) {
                    best = value_[static_cast<std::size_t>(n)];
                    bestAssigned_ = assigned_;
                }
                --depth;
                continue;
            }
            const std::size_t d = static_cast<std::size_t>(depth);
            if (next_[d] >= orderStart_[d + 1]) {
                assigned_[d] = -1;
                --depth;
                continue;
            }
            const int step = order[static_cast<std::size_t>(next_[d]++)];
            const float with = value_[d] + strengthAt(siteAt(depth), step);
            // With a best of 2.0, 0.5 gathered so far and at most 0.7 to come, an option of 0.9
            // reaches 2.1 and is tried, while one of 0.6 reaches only 1.8 and closes the level. An
            // equal total does not pass, so among equals the assignment found first stays.
            if (!(with + remaining_[d + 1] > best)) {
                next_[d] = orderStart_[d + 1];  // the rest are no stronger
                continue;
            }
            // Bounds the work on a crowded set; bestAssigned_ then holds the strongest answer
            // found up to this point.
            if (++tried > kNetworkSearchLimit) {
                ++searchesCut;
                break;
            }
            assigned_[d] = -1;
            if (meets(depth, step, true)) continue;
            assigned_[d] = step;
            value_[d + 1] = with;
            ++depth;
            if (depth < n) next_[static_cast<std::size_t>(depth)] = orderStart_[static_cast<std::size_t>(depth)];
        }
    } else {
        ++searchesCut;
    }
    // localOf_ has to go back to -1 here, or the next set would take these sites for its own
    // members.
    for (int k = 0; k < n; ++k) {
        choice_[static_cast<std::size_t>(siteAt(k))] = bestAssigned_[static_cast<std::size_t>(k)];
        localOf_[static_cast<std::size_t>(siteAt(k))] = -1;
    }
}

}  // namespace varnelix
