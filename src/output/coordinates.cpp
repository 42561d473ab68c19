#include <algorithm>
#include <vector>

#include "output/output.hpp"

namespace varnelix {

namespace {

// The records of one or two lists in donor order, each donor's records
// those of the first list then of the second, each in list order. An entry
// is k for a record of the first list, kListCapacity + k for one of the
// second. The sweep adds records donor by donor, so a list is usually in
// donor order already and the two are merged; otherwise the entries are
// sorted by donor and entry. No per-atom table is needed either way.
class DonorOrder {
public:
    explicit DonorOrder(int* entries) : entries_(entries) {}

    void build(const ResultList& a, const ResultList* b) {
        lists_[0] = &a;
        lists_[1] = b;
        const int na = a.count(), nb = b ? b->count() : 0;
        count_ = na + nb;
        next_ = 0;
        if (inDonorOrder(a) && (!b || inDonorOrder(*b))) {
            int i = 0, j = 0, e = 0;
            while (i < na && j < nb) {
                // Equal donors: the first list's record first.
                if ((*b)[j].donor < a[i].donor) entries_[e++] = kListCapacity + j++;
                else entries_[e++] = i++;
            }
            while (i < na) entries_[e++] = i++;
            while (j < nb) entries_[e++] = kListCapacity + j++;
            return;
        }
        for (int k = 0; k < na; ++k) entries_[k] = k;
        for (int k = 0; k < nb; ++k) entries_[na + k] = kListCapacity + k;
        std::sort(entries_, entries_ + count_, [this](int x, int y) {
            const int dx = record(x).donor, dy = record(y).donor;
            return dx != dy ? dx < dy : x < y;
        });
    }

    // The records of `donor`; donors must be asked for in increasing order.
    template <class Fn>
    void forEach(int donor, Fn fn) {
        // A record whose donor is not in the table is passed over.
        while (next_ < count_ && record(entries_[next_]).donor < donor) ++next_;
        while (next_ < count_ && record(entries_[next_]).donor == donor) fn(record(entries_[next_++]));
    }

private:
    static bool inDonorOrder(const ResultList& l) {
        for (int k = 1; k < l.count(); ++k)
            if (l[k].donor < l[k - 1].donor) return false;
        return true;
    }
    const HBondRecord& record(int entry) const {
        return entry < kListCapacity ? (*lists_[0])[entry] : (*lists_[1])[entry - kListCapacity];
    }

    int* entries_;
    int count_ = 0;
    int next_ = 0;
    const ResultList* lists_[2] = {nullptr, nullptr};
};

}  // namespace

void CoordinateRecords::hydrogen(const HBondRecord& r, const AtomTable& t, int i) {
    line_.clear().lit("HETATM").i(5, ++serial_).x(1).a(4, r.name.view()).x(1);
    residue(t, i);
    coordinates(r.hydrogen);
}

void CoordinateRecords::atom(const AtomTable& t, int i) {
    line_.clear().lit("ATOM").x(2).i(5, ++serial_).x(2).a(3, t.atom[i].view()).x(1);
    residue(t, i);
    coordinates(t.pos[i]);
}

void CoordinateRecords::residue(const AtomTable& t, int i) {
    line_.a(3, t.resName[i].view()).x(1).a(1, std::string_view(&t.chain[i], 1)).i(4, t.res[i]).x(4);
}

void CoordinateRecords::coordinates(Vec3 v) { out_.put(line_.f(8, 3, v.x).f(8, 3, v.y).f(8, 3, v.z)); }

void writeCoordinateFile(Writer& out, const Structure& s, const ResultLists& lists) {
    CoordinateRecords w(out);
    std::vector<int> entries(2 * kListCapacity);
    DonorOrder order(entries.data());
    const AtomTable& p = s.protein;
    order.build(lists.nonplanarProtein, &lists.rotatable);
    for (int i = 0; i < p.count; ++i) {
        order.forEach(i, [&](const HBondRecord& r) { w.hydrogen(r, p, i); });
        w.atom(p, i);
    }

    const AtomTable& n = s.nucleic;
    order.build(lists.nonplanarNucleic, nullptr);
    for (int i = 0; i < n.count; ++i) {
        order.forEach(i, [&](const HBondRecord& r) { w.hydrogen(r, n, i); });
        w.atom(n, i);
    }
}

}  // namespace varnelix
