#include <algorithm>
#include <vector>

#include "output/output.hpp"
#include "structure/sections.hpp"

namespace varnelix {

namespace {

// The records of one or two lists in donor order, each donor's records
// those of the first list then of the second, each in list order. An entry
// is k for record k of the first list, n + k for record k of the second (n
// the length of the first). The sweep adds records donor by donor, so a list is usually in
// donor order already and the two are merged; otherwise the entries are
// sorted by donor and entry. No per-atom table is needed either way.
class DonorOrder {
public:
    void build(const ResultList& a, const ResultList* b) {
        lists_[0] = &a;
        lists_[1] = b;
        const int na = a.count(), nb = b ? b->count() : 0;
        count_ = na + nb;
        first_ = na;
        next_ = 0;
        entries_.resize(static_cast<std::size_t>(count_));
        if (inDonorOrder(a) && (!b || inDonorOrder(*b))) {
            int i = 0, j = 0, e = 0;
            while (i < na && j < nb) {
                // Equal donors: the first list's record first.
                if ((*b)[j].donor < a[i].donor) entries_[e++] = na + j++;
                else entries_[e++] = i++;
            }
            while (i < na) entries_[e++] = i++;
            while (j < nb) entries_[e++] = na + j++;
            return;
        }
        for (int k = 0; k < na; ++k) entries_[k] = k;
        for (int k = 0; k < nb; ++k) entries_[na + k] = na + k;
        std::sort(entries_.begin(), entries_.end(), [this](int x, int y) {
            const int dx = record(x).donor, dy = record(y).donor;
            return dx != dy ? dx < dy : x < y;
        });
    }

    // The records of `donor`, each with its list (0 or 1) and its place in
    // it; donors must be asked for in increasing order.
    template <class Fn>
    void forEach(int donor, Fn fn) {
        // A record whose donor is not in the table is passed over.
        while (next_ < count_ && record(entries_[next_]).donor < donor) ++next_;
        while (next_ < count_ && record(entries_[next_]).donor == donor) {
            const int e = entries_[next_++];
            fn(record(e), e < first_ ? 0 : 1, e < first_ ? e : e - first_);
        }
    }

private:
    static bool inDonorOrder(const ResultList& l) {
        for (int k = 1; k < l.count(); ++k)
            if (l[k].donor < l[k - 1].donor) return false;
        return true;
    }
    const HBondRecord& record(int entry) const {
        return entry < first_ ? (*lists_[0])[entry] : (*lists_[1])[entry - first_];
    }

    std::vector<int> entries_;
    int count_ = 0;
    int first_ = 0;  // entries from here on are of the second list
    int next_ = 0;
    const ResultList* lists_[2] = {nullptr, nullptr};
};

}  // namespace

void CoordinateRecords::hydrogen(const HBondRecord& r, const AtomTable& t, int i, int serial) {
    line_.clear().lit("HETATM").hybrid36(5, serial).x(1).a(4, r.name.view()).x(1);
    residue(t, i);
    coordinates(r.hydrogen);
}

void CoordinateRecords::atom(const AtomTable& t, int i, int serial) {
    line_.clear().lit("ATOM").x(2).hybrid36(5, serial).x(2).a(3, t.atom[i].view()).x(1);
    residue(t, i);
    coordinates(t.pos[i]);
}

void CoordinateRecords::residue(const AtomTable& t, int i) {
    line_.a(3, t.resName[i].view()).x(1).a(1, std::string_view(&t.chain[i], 1)).hybrid36(4, t.res[i])
        .a(1, std::string_view(&t.insertion[i], 1)).x(3);
}

void CoordinateRecords::coordinates(Vec3 v) { out_.put(line_.f(8, 3, v.x).f(8, 3, v.y).f(8, 3, v.z)); }

namespace {

// The sections of a run that give the hydrogens in front of the donors of
// table t, in report order (at most two: the best positions, the rotatable
// groups).
struct HydrogenSections {
    int section[2] = {-1, -1};
    int count = 0;
};

HydrogenSections hydrogenSections(std::size_t sections, Table t) {
    HydrogenSections h;
    for (std::size_t n = 0; n < sections; ++n)
        if (kSectionRows[n].donors == t && hasHydrogenPosition(kSectionRows[n])) h.section[h.count++] = static_cast<int>(n);
    return h;
}

}  // namespace

CoordinateSerials coordinateSerials(const Structure& s, const ResultLists& lists) {
    CoordinateSerials c;
    const auto all = lists.all();
    const Table tables[2] = {Table::kProtein, Table::kNucleic};
    // Hydrogens in front of each donor, then each atom's serial after them.
    std::vector<int> firstHydrogen[2];
    int serial = 0;
    for (int t = 0; t < 2; ++t) {
        std::vector<int>& serials = t == 0 ? c.protein : c.nucleic;
        serials.assign(static_cast<std::size_t>(s.table(tables[t]).count), 0);
        const HydrogenSections h = hydrogenSections(all.size(), tables[t]);
        std::vector<int> before(serials.size(), 0);
        for (int k = 0; k < h.count; ++k) {
            const ResultList& l = *all[static_cast<std::size_t>(h.section[k])];
            for (int r = 0; r < l.count(); ++r) ++before[static_cast<std::size_t>(l[r].donor)];
        }
        firstHydrogen[t].resize(serials.size());
        for (std::size_t i = 0; i < serials.size(); ++i) {
            firstHydrogen[t][i] = serial + 1;
            serial += before[i];
            serials[i] = ++serial;
        }
    }
    // Within a donor: the records of its first section, then of its second,
    // each in list order, as the coordinate file writes them.
    for (std::size_t n = 0; n < all.size(); ++n) {
        const ResultList& l = *all[n];
        c.hydrogen[n].assign(static_cast<std::size_t>(l.count()), 0);
        if (!hasHydrogenPosition(kSectionRows[n])) continue;
        std::vector<int>& next = firstHydrogen[kSectionRows[n].donors == Table::kProtein ? 0 : 1];
        for (int k = 0; k < l.count(); ++k) c.hydrogen[n][static_cast<std::size_t>(k)] = next[static_cast<std::size_t>(l[k].donor)]++;
    }
    return c;
}

void writeCoordinateFile(Writer& out, const Structure& s, const ResultLists& lists, const CoordinateSerials& serials) {
    CoordinateRecords w(out);
    DonorOrder order;
    const auto all = lists.all();
    for (const Table t : {Table::kProtein, Table::kNucleic}) {
        const AtomTable& atoms = s.table(t);
        const HydrogenSections h = hydrogenSections(all.size(), t);
        static const ResultList kNone{"none", Table::kProtein};
        const ResultList& first = h.count > 0 ? *all[static_cast<std::size_t>(h.section[0])] : kNone;
        order.build(first, h.count > 1 ? all[static_cast<std::size_t>(h.section[1])] : nullptr);
        for (int i = 0; i < atoms.count; ++i) {
            order.forEach(i, [&](const HBondRecord& r, int list, int k) {
                w.hydrogen(r, atoms, i, serials.hydrogen[h.section[list]][static_cast<std::size_t>(k)]);
            });
            w.atom(atoms, i, serials.atom(t, i));
        }
    }
}

}  // namespace varnelix
