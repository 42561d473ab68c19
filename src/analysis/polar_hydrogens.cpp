/*
 * Turns the analysis's hydrogen placements and the donor groups' default geometry into records for
 * the protonated structure. placePolarHydrogens first brings the step's records in line with the
 * atom tables and indexes them by atom, then sorts the network's hydrogens into per-donor ranges.
 * With both indexes ready it walks the protein atoms and then the nucleic-acid atoms, models each
 * donor's default hydrogens, and has addDonorHydrogens merge them by name with that donor's range.
 * The index arrays live in PolarHydrogenWork and are refilled on each call, so they describe the
 * current step alone.
 */
#include "analysis/polar_hydrogens.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/protonation.hpp"
#include "donors/nucleic_groups.hpp"
#include "donors/protein_groups.hpp"

namespace varnelix {

namespace {

// In DonorGroup order, the chain start's amine last.
constexpr std::string_view kDonorKindNames[] = {
    "none",
    "Asn ND2", "Gln NE2", "Arg NH1", "Arg NH2", "Ser OG", "Thr OG1", "Tyr OH", "Cys SG", "Lys NZ",
    "His ND1", "His NE2", "Trp NE1", "Arg NE", "backbone N",
    "G N2", "G N1", "U/T N3", "C N4", "A N6", "pseudouridine N1",
    "O2'", "O5'", "O3'",
    "chain-start N",
};
// Ties the table to the enum: a donor group added without its name here stops the build, where
// otherwise later names would shift by one.
static_assert(std::size(kDonorKindNames) == kDonorKindCount);

// The 0 and 1 match the order of `tables` and of the two-element arrays in PolarHydrogenWork, so
// one index serves them all.
int tableIndex(Table t) { return t == Table::kProtein ? 0 : 1; }

// The donor hydrogens one donor's group places, the network's positions in
// place of the defaults where it decided them, appended to `added`.
void addDonorHydrogens(AtomRecords& records, std::size_t donorRecord, unsigned char kind, const GroupHydrogen* placedDefault,
                       int defaults, const std::vector<PlacedHydrogen>& placed, const int* first, const int* last) {
    // Every hydrogen of the call shares the donor record and kind. The name is copied as four raw
    // bytes, with no terminator added.
    auto append = [&](Name4 name, Vec3 pos) {
        AddedHydrogen h;
        h.donor = donorRecord;
        std::memcpy(h.name, name.c, 4);
        h.pos = pos;
        h.kind = kind;
        records.added.push_back(h);
    };
    // Defaults and placed hydrogens are matched by name alone, which works because [first, last)
    // holds only this donor's. With no match the default position stands, so an empty range yields
    // the plain defaults.
    for (int k = 0; k < defaults; ++k) {
        const GroupHydrogen& d = placedDefault[k];
        const PlacedHydrogen* chosen = nullptr;
        for (const int* p = first; p != last; ++p)
            if (placed[static_cast<std::size_t>(*p)].name == d.name) chosen = &placed[static_cast<std::size_t>(*p)];
        // The file's own hydrogen stands among the records already.
        if (chosen && chosen->inputHydrogen) continue;
        append(d.name, chosen ? chosen->position : d.position);
    }
    // Hydrogens the network places beyond the group's default rows.
    for (const int* p = first; p != last; ++p) {
        // A hydrogen whose name is among the defaults was handled above, so only unlisted names
        // are appended here. Without the check a decided hydrogen would be written twice.
        const PlacedHydrogen& h = placed[static_cast<std::size_t>(*p)];
        if (h.inputHydrogen) continue;
        bool listed = false;
        for (int k = 0; k < defaults; ++k) listed = listed || placedDefault[k].name == h.name;
        if (!listed) append(h.name, h.position);
    }
}

}  // namespace

std::string_view donorKindName(unsigned char kind) {
    // A kind past the table gives "?" and is never used as an index.
    return kind < kDonorKindCount ? kDonorKindNames[kind] : std::string_view("?");
}

// The order of the steps matters: the record index and per-donor ranges must be complete before
// either donor loop reads them, and the sort needs both loops' output.
void placePolarHydrogens(Structure& s, const ResultLists& lists, const Settings& settings, PolarHydrogenWork& work) {
    AtomRecords& records = s.records;
    const AtomTable* tables[2] = {&s.protein, &s.nucleic};
    // -1 marks an atom with no record in this step; the donor loops skip such atoms, since an
    // added hydrogen must name its donor's record.
    for (int t = 0; t < 2; ++t) work.recordOf[t].assign(static_cast<std::size_t>(tables[t]->count), -1);
    // The records of this step and the atoms they became; a flip applied
    // turned some of them.
    for (std::size_t r = records.stepStart; r < records.count(); ++r) {
        AtomRecord& rec = records.records[r];
        if (rec.table == RecordTable::kNone) continue;
        const int t = rec.table == RecordTable::kProtein ? 0 : 1;
        // The atom index is checked before it is used, so a record that became no atom of its
        // table is left as it is.
        if (rec.atom < 0 || rec.atom >= tables[t]->count) continue;
        work.recordOf[t][static_cast<std::size_t>(rec.atom)] = static_cast<int>(r);
        const Vec3 at = tables[t]->pos[rec.atom];
        // Only a position that differs is written and marked as moved; a record whose atom stayed
        // put keeps its flag.
        if (!(at == rec.pos)) {
            rec.pos = at;
            rec.moved = true;
        }
    }
    // The network's hydrogens by donor.
    const std::vector<PlacedHydrogen>& placed = lists.placed;
    // Each donor's count goes one slot to the right, so that the running sum turns counts into
    // range starts. With three atoms, two hydrogens on atom 0 and one on atom 2, the array goes
    // from 0,2,0,1 to 0,2,2,3: atom 2 owns slot 2 and atom 1 an empty range.
    for (int t = 0; t < 2; ++t) work.placedFirst[t].assign(static_cast<std::size_t>(tables[t]->count) + 1, 0);
    for (const PlacedHydrogen& h : placed) {
        const int t = tableIndex(h.donorTable);
        if (h.donor >= 0 && h.donor < tables[t]->count) ++work.placedFirst[t][static_cast<std::size_t>(h.donor) + 1];
    }
    for (int t = 0; t < 2; ++t)
        for (std::size_t k = 1; k < work.placedFirst[t].size(); ++k) work.placedFirst[t][k] += work.placedFirst[t][k - 1];
    // Sized for all placed hydrogens. Those with a donor out of range are neither counted nor
    // filed, so their slots stay at the tail, outside the ranges.
    work.placedOrder.assign(placed.size(), 0);
    {
        // Copies serve as write cursors, because placedFirst itself must keep the range starts for
        // placedOf.
        std::vector<int> fill[2] = {work.placedFirst[0], work.placedFirst[1]};
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const int t = tableIndex(placed[k].donorTable);
            if (placed[k].donor < 0 || placed[k].donor >= tables[t]->count) continue;
            // Both tables share placedOrder: the nucleic ranges begin after the protein total,
            // which is the last element of the protein sums. placedOf adds the same base when
            // reading.
            const int base = t == 0 ? 0 : work.placedFirst[0].back();
            work.placedOrder[static_cast<std::size_t>(base + fill[t][static_cast<std::size_t>(placed[k].donor)]++)] =
                static_cast<int>(k);
        }
    }
    // Gives the half-open range of indices into `placed` for atom i of table t; first equals last
    // when the network placed nothing there.
    auto placedOf = [&work](int t, int i, const int*& first, const int*& last) {
        const int base = t == 0 ? 0 : work.placedFirst[0].back();
        first = work.placedOrder.data() + base + work.placedFirst[t][static_cast<std::size_t>(i)];
        last = work.placedOrder.data() + base + work.placedFirst[t][static_cast<std::size_t>(i) + 1];
    };

    const Rules rules = settings.rules();
    const AtomPositions at = positionsOf(s);
    work.roles.assign(s, rules.modifiedKeepChemistry);
    work.fileHydrogens.prepare(s, at, settings.inputHydrogens);
    DonorModelling m(s, work.scratch, work.warnings);
    m.at = at;
    m.rules = rules;
    m.allDonors = true;  // a protonated structure has every donor's hydrogens
    GroupHydrogen defaults[kMaxGroupHydrogens];
    // Marks where this call's hydrogens begin, so the final sort leaves those of earlier steps in
    // place.
    const std::size_t addedBefore = records.added.size();

    const AtomTable& p = s.protein;
    // A cysteine bonded to another by its SG carries no hydrogen there.
    work.thiols.clear();
    // Gathered before the donor loop, so that the disulfide test compares one SG with the other
    // thiols and not with the whole protein.
    for (int i = 0; i < p.count; ++i)
        if (work.roles.protein[static_cast<std::size_t>(i)].donor == DonorGroup::kCysThiol) work.thiols.push_back(i);
    auto disulfide = [&](int i) {
        constexpr float kDisulfide = 2.5f;  // S-S bonds are 2.05 A
        // An SG is not compared with itself, which would always be in range, nor with one of
        // another model, whose coordinates may overlap.
        for (const int k : work.thiols)
            if (k != i && p.model[k] == p.model[i] && atomDistance(p.pos[k], p.pos[i]) <= kDisulfide) return true;
        return false;
    };
    for (int i = 0; i < p.count; ++i) {
        const DonorGroup key = work.roles.protein[static_cast<std::size_t>(i)].donor;
        const ProteinGroup* g = proteinGroup(key);
        if (!g) continue;
        if (key == DonorGroup::kCysThiol && disulfide(i)) continue;
        const int rec = work.recordOf[0][static_cast<std::size_t>(i)];
        if (rec < 0 || work.fileHydrogens.residueHasHydrogens(Table::kProtein, i)) continue;
        if (key == DonorGroup::kHisNd1 || key == DonorGroup::kHisNe2) {
            bool known = false;
            // Carrying nitrogens go on to placement. One that does not carry is skipped when the
            // state is known; when it is not, ND1 is skipped and NE2 still gets its hydrogen,
            // which gives HIE.
            const bool carries = histidineNitrogenProtonated(lists.histidines, p, i, known);
            // Without a choice the ring is HIE.
            if (!carries && (known || key == DonorGroup::kHisNd1)) continue;
        }
        // Set by the modelling when the atom turns out to start a chain; the hydrogens are then
        // counted as the chain-start amine and not under the atom's own group.
        bool chainStart = false;
        const int n = placeProteinHydrogens(m, *g, i, defaults, &chainStart);
        const int* first;
        const int* last;
        placedOf(0, i, first, last);
        addDonorHydrogens(records, static_cast<std::size_t>(rec),
                          chainStart ? kChainStartAmine : static_cast<unsigned char>(key), defaults, n, placed, first,
                          last);
    }
    const AtomTable& na = s.nucleic;
    for (int j = 0; j < na.count; ++j) {
        const DonorGroup key = work.roles.nucleic[static_cast<std::size_t>(j)].donor;
        if (key == DonorGroup::kNone) continue;
        const int rec = work.recordOf[1][static_cast<std::size_t>(j)];
        if (rec < 0 || work.fileHydrogens.residueHasHydrogens(Table::kNucleic, j)) continue;
        int n = 0;
        // Base groups are looked up first, then hydroxyls; a key that is neither has no geometry
        // to place from and is passed over.
        if (const NucleicGroup* g = nucleicGroup(key)) {
            n = placeNucleicHydrogens(m, *g, j, defaults);
        } else if (const NucleicHydroxyl* h = nucleicHydroxylOf(na, j, key)) {
            n = placeNucleicHydroxyl(m, *h, j, defaults);
        } else {
            continue;
        }
        const int* first;
        const int* last;
        placedOf(1, j, first, last);
        addDonorHydrogens(records, static_cast<std::size_t>(rec), static_cast<unsigned char>(key), defaults, n, placed,
                          first, last);
    }
    // Protein and nucleic acid may alternate in the file: in record order.
    std::stable_sort(records.added.begin() + static_cast<std::ptrdiff_t>(addedBefore), records.added.end(),
                     [](const AddedHydrogen& a, const AddedHydrogen& b) { return a.donor < b.donor; });
}

}  // namespace varnelix
