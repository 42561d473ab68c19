#include <algorithm>

#include "output/output.hpp"

namespace varnelix {

namespace {

// Entries of the donor index: a record of the first list is k, one of the
// second list kListCapacity + k.
class DonorIndex {
public:
    DonorIndex(int* first, int* byDonor) : first_(first), byDonor_(byDonor) {}

    // Records of `a` then of `b` (may be null), by donor, each in list order.
    void build(int donors, const ResultList& a, const ResultList* b) {
        std::fill(first_, first_ + donors + 1, 0);
        auto count = [&](const ResultList& l) {
            for (int k = 0; k < l.count(); ++k) ++first_[l[k].donor + 1];
        };
        count(a);
        if (b) count(*b);
        for (int d = 0; d < donors; ++d) first_[d + 1] += first_[d];
        // Fill from the end of each donor's range backwards, so that entries
        // land in list order without a cursor array.
        auto place = [&](const ResultList& l, int offset) {
            for (int k = l.count() - 1; k >= 0; --k) byDonor_[--first_[l[k].donor + 1]] = offset + k;
        };
        if (b) place(*b, kListCapacity);
        place(a, 0);
        // first_[d + 1] now marks the start of donor d; shift back by one.
        for (int d = 0; d < donors; ++d) first_[d] = first_[d + 1];
        first_[donors] = a.count() + (b ? b->count() : 0);
        lists_[0] = &a;
        lists_[1] = b;
    }

    template <class Fn>
    void forEach(int donor, Fn fn) const {
        for (int e = first_[donor]; e < first_[donor + 1]; ++e) {
            const int entry = byDonor_[e];
            fn(entry < kListCapacity ? (*lists_[0])[entry] : (*lists_[1])[entry - kListCapacity]);
        }
    }

private:
    int* first_;
    int* byDonor_;
    const ResultList* lists_[2] = {nullptr, nullptr};
};

class RecordWriter {
public:
    explicit RecordWriter(Writer& out) : out_(out) {}

    void hydrogen(const HBondRecord& r, const AtomTable& t, int i) {
        line_.clear().lit("HETATM").i(5, ++serial_).x(1).a(4, r.name.view()).x(1);
        residue(t, i);
        coordinates(r.hydrogen);
    }
    void atom(const AtomTable& t, int i) {
        line_.clear().lit("ATOM").x(2).i(5, ++serial_).x(2).a(3, t.atom[i].view()).x(1);
        residue(t, i);
        coordinates(t.pos[i]);
    }

private:
    void residue(const AtomTable& t, int i) {
        line_.a(3, t.resName[i].view()).x(1).a(1, std::string_view(&t.chain[i], 1)).i(4, t.res[i]).x(4);
    }
    void coordinates(Vec3 v) {
        out_.put(line_.f(8, 3, v.x).f(8, 3, v.y).f(8, 3, v.z));
    }
    Writer& out_;
    Line line_;
    int serial_ = 0;
};

}  // namespace

CoordinateWriter::CoordinateWriter()
    : first_(zeroedArray<int>(kMaxAtoms + 1)), byDonor_(zeroedArray<int>(2 * kListCapacity)) {}

void CoordinateWriter::write(Writer& out, const Structure& s, const ResultLists& lists) {
    RecordWriter w(out);
    DonorIndex index(first_.get(), byDonor_.get());

    const AtomTable& p = s.protein;
    index.build(p.count, lists.nonplanarProtein, &lists.rotatable);
    for (int i = 0; i < p.count; ++i) {
        index.forEach(i, [&](const HBondRecord& r) { w.hydrogen(r, p, i); });
        w.atom(p, i);
    }

    const AtomTable& n = s.nucleic;
    index.build(n.count, lists.nonplanarNucleic, nullptr);
    for (int i = 0; i < n.count; ++i) {
        index.forEach(i, [&](const HBondRecord& r) { w.hydrogen(r, n, i); });
        w.atom(n, i);
    }
}

void writeCoordinatesLiteral(Writer& out, const Structure& s, const ResultLists& lists) {
    RecordWriter w(out);
    const AtomTable& p = s.protein;
    for (int i = 0; i < p.count; ++i) {
        for (const ResultList* l : {&lists.nonplanarProtein, &lists.rotatable})
            for (int k = 0; k < l->count(); ++k)
                if ((*l)[k].donor == i) w.hydrogen((*l)[k], p, i);
        w.atom(p, i);
    }
    const AtomTable& n = s.nucleic;
    const ResultList& l = lists.nonplanarNucleic;
    for (int i = 0; i < n.count; ++i) {
        for (int k = 0; k < l.count(); ++k)
            if (l[k].donor == i) w.hydrogen(l[k], n, i);
        w.atom(n, i);
    }
}

}  // namespace varnelix
