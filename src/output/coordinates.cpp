#include <algorithm>
#include <vector>

#include "output/output.hpp"
#include "structure/sections.hpp"

namespace varnelix {

namespace {

// Whether record r of a section of this row gives a hydrogen to the
// coordinate file: a modelled position, or a hydrogen of the file.
bool placesHydrogen(const SectionRow& row, const HBondRecord& r) { return hasHydrogenPosition(row) || r.inputHydrogen; }

// The records of up to three lists that place a hydrogen, in donor order,
// each donor's records those of the first list, then of the second, then of
// the third, each in list order. An entry is k for record k of the first
// list, na + k for record k of the second (na the length of the first), and
// so on. The sweep adds records donor by donor, so a list is usually in
// donor order already, and two lists whose records all place one are
// merged; otherwise the entries are sorted by donor and entry. No per-atom
// table is needed either way.
class DonorOrder {
public:
    void build(const ResultList* const* lists, const SectionRow* const* rows, int count) {
        count_ = 0;
        next_ = 0;
        lastDonor_ = -1;
        bool whole = count <= 2;  // every record of the lists places a hydrogen
        for (int l = 0; l < 3; ++l) {
            lists_[l] = l < count ? lists[l] : nullptr;
            offset_[l] = count_;
            if (!lists_[l]) continue;
            count_ += lists_[l]->count();
            whole = whole && hasHydrogenPosition(*rows[l]);
        }
        offset_[3] = count_;
        entries_.clear();
        if (whole && (!lists_[0] || inDonorOrder(*lists_[0])) && (!lists_[1] || inDonorOrder(*lists_[1]))) {
            entries_.resize(static_cast<std::size_t>(count_));
            const int na = lists_[0] ? lists_[0]->count() : 0, nb = lists_[1] ? lists_[1]->count() : 0;
            const ResultList* a = lists_[0];
            const ResultList* b = lists_[1];
            int i = 0, j = 0, e = 0;
            while (i < na && j < nb) {
                // Equal donors: the first list's record first.
                if ((*b)[j].donor < (*a)[i].donor) entries_[e++] = na + j++;
                else entries_[e++] = i++;
            }
            while (i < na) entries_[e++] = i++;
            while (j < nb) entries_[e++] = na + j++;
            return;
        }
        for (int l = 0; l < 3; ++l) {
            if (!lists_[l]) continue;
            for (int k = 0; k < lists_[l]->count(); ++k)
                if (placesHydrogen(*rows[l], (*lists_[l])[k])) entries_.push_back(offset_[l] + k);
        }
        count_ = static_cast<int>(entries_.size());
        std::sort(entries_.begin(), entries_.end(), [this](int x, int y) {
            const int dx = record(x).donor, dy = record(y).donor;
            return dx != dy ? dx < dy : x < y;
        });
    }

    // The records of `donor`, each with its list (0 to 2) and its place in
    // it; fastest when donors are asked for in increasing order.
    template <class Fn>
    void forEach(int donor, Fn fn) {
        if (donor < lastDonor_) {
            // The atoms of a model asked for after those of a later one.
            next_ = static_cast<int>(std::lower_bound(entries_.begin(), entries_.end(), donor,
                                                      [this](int e, int d) { return record(e).donor < d; }) -
                                     entries_.begin());
        }
        lastDonor_ = donor;
        // A record whose donor is not in the table is passed over.
        while (next_ < count_ && record(entries_[next_]).donor < donor) ++next_;
        while (next_ < count_ && record(entries_[next_]).donor == donor) {
            const int e = entries_[next_++];
            const int l = listOf(e);
            fn(record(e), l, e - offset_[l]);
        }
    }

private:
    static bool inDonorOrder(const ResultList& l) {
        for (int k = 1; k < l.count(); ++k)
            if (l[k].donor < l[k - 1].donor) return false;
        return true;
    }
    int listOf(int entry) const { return entry < offset_[1] ? 0 : entry < offset_[2] ? 1 : 2; }
    const HBondRecord& record(int entry) const {
        const int l = listOf(entry);
        return (*lists_[l])[entry - offset_[l]];
    }

    std::vector<int> entries_;
    int count_ = 0;
    int offset_[4] = {0, 0, 0, 0};  // the first entry of each list, and one past the last
    int lastDonor_ = -1;
    int next_ = 0;
    const ResultList* lists_[3] = {nullptr, nullptr, nullptr};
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
// table t, in report order (at most three: the best positions, the
// rotatable groups and, when it holds hydrogens of the file, the planar
// section before them).
struct HydrogenSections {
    int section[3] = {-1, -1, -1};
    int count = 0;
};

HydrogenSections hydrogenSections(const ResultLists& lists, Table t) {
    HydrogenSections h;
    const auto all = lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (kSectionRows[n].donors != t) continue;
        bool places = hasHydrogenPosition(kSectionRows[n]);
        // Only a run that bonds through the file's hydrogens has any.
        for (int k = 0; !places && lists.hydrogenSource && k < all[n]->count(); ++k)
            places = (*all[n])[k].inputHydrogen;
        if (places) h.section[h.count++] = static_cast<int>(n);
    }
    return h;
}

}  // namespace

// The atoms of each table in the order of the coordinate file: model by
// model. A structure of one model keeps table order, with no list to build.
struct FileOrder {
    std::vector<int> atoms[2];       // protein, nucleic acid; empty: table order
    std::vector<int> modelBegin[2];  // per model and one past the last, into atoms
    int atom(int t, int k) const { return atoms[t].empty() ? k : atoms[t][static_cast<std::size_t>(k)]; }
};

FileOrder fileOrder(const Structure& s) {
    FileOrder o;
    const std::size_t models = std::max<std::size_t>(s.models.size(), 1);
    const AtomTable* tables[2] = {&s.protein, &s.nucleic};
    for (int t = 0; t < 2; ++t) {
        const AtomTable& a = *tables[t];
        std::vector<int>& begin = o.modelBegin[t];
        if (models == 1) {
            begin = {0, a.count};
            continue;
        }
        begin.assign(models + 1, 0);
        for (int i = 0; i < a.count; ++i) ++begin[static_cast<std::size_t>(a.model[i]) + 1];
        for (std::size_t m = 1; m <= models; ++m) begin[m] += begin[m - 1];
        o.atoms[t].resize(static_cast<std::size_t>(a.count));
        std::vector<int> next(begin.begin(), begin.end() - 1);
        for (int i = 0; i < a.count; ++i) o.atoms[t][static_cast<std::size_t>(next[static_cast<std::size_t>(a.model[i])]++)] = i;
    }
    return o;
}

CoordinateSerials coordinateSerials(const Structure& s, const ResultLists& lists) {
    CoordinateSerials c;
    const auto all = lists.all();
    const Table tables[2] = {Table::kProtein, Table::kNucleic};
    const FileOrder order = fileOrder(s);
    // Hydrogens in front of each donor, then each atom's serial after them.
    std::vector<int> hydrogens[2];
    for (int t = 0; t < 2; ++t) {
        const std::size_t n = static_cast<std::size_t>(s.table(tables[t]).count);
        (t == 0 ? c.protein : c.nucleic).assign(n, 0);
        hydrogens[t].assign(n, 0);
        const HydrogenSections h = hydrogenSections(lists, tables[t]);
        for (int k = 0; k < h.count; ++k) {
            const std::size_t n = static_cast<std::size_t>(h.section[k]);
            const ResultList& l = *all[n];
            for (int r = 0; r < l.count(); ++r)
                if (placesHydrogen(kSectionRows[n], l[r])) ++hydrogens[t][static_cast<std::size_t>(l[r].donor)];
        }
    }
    const std::size_t models = order.modelBegin[0].size() - 1;
    int serial = 0;
    c.modelFirst.assign(models, 0);
    for (std::size_t m = 0; m < models; ++m) {
        c.modelFirst[m] = serial;
        for (int t = 0; t < 2; ++t) {
            std::vector<int>& serials = t == 0 ? c.protein : c.nucleic;
            for (int k = order.modelBegin[t][m]; k < order.modelBegin[t][m + 1]; ++k) {
                const std::size_t i = static_cast<std::size_t>(order.atom(t, k));
                serial += hydrogens[t][i];
                serials[i] = ++serial;
            }
        }
    }
    // Within a donor: the records of its first section, then of the next,
    // each in list order, as the coordinate file writes them. A donor's
    // hydrogens end just before it: each record takes the first of those
    // still left.
    for (std::size_t n = 0; n < all.size(); ++n) {
        const ResultList& l = *all[n];
        c.hydrogen[n].assign(static_cast<std::size_t>(l.count()), 0);
        const int t = kSectionRows[n].donors == Table::kProtein ? 0 : 1;
        const std::vector<int>& serials = t == 0 ? c.protein : c.nucleic;
        std::vector<int>& left = hydrogens[t];
        for (int k = 0; k < l.count(); ++k) {
            if (!placesHydrogen(kSectionRows[n], l[k])) continue;
            const std::size_t d = static_cast<std::size_t>(l[k].donor);
            c.hydrogen[n][static_cast<std::size_t>(k)] = serials[d] - left[d]--;
        }
    }
    return c;
}

void writeCoordinateFile(Writer& out, const Structure& s, const ResultLists& lists, const CoordinateSerials& serials) {
    CoordinateRecords w(out);
    const auto all = lists.all();
    const FileOrder order = fileOrder(s);
    const std::size_t models = order.modelBegin[0].size() - 1;
    // A structure of several models is written as MODEL ... ENDMDL blocks;
    // one of a single model as before, without them.
    const bool blocks = s.models.size() > 1;
    DonorOrder orders[2];
    HydrogenSections sections[2];
    const Table tables[2] = {Table::kProtein, Table::kNucleic};
    for (int t = 0; t < 2; ++t) {
        sections[t] = hydrogenSections(lists, tables[t]);
        const HydrogenSections& h = sections[t];
        const ResultList* lists[3];
        const SectionRow* rows[3];
        for (int k = 0; k < h.count; ++k) {
            lists[k] = all[static_cast<std::size_t>(h.section[k])];
            rows[k] = &kSectionRows[static_cast<std::size_t>(h.section[k])];
        }
        orders[t].build(lists, rows, h.count);
    }
    Line line;
    for (std::size_t m = 0; m < models; ++m) {
        if (blocks) out.put(line.clear().lit("MODEL").x(5).i(4, s.models[m]));
        for (int t = 0; t < 2; ++t) {
            const AtomTable& atoms = s.table(tables[t]);
            for (int k = order.modelBegin[t][m]; k < order.modelBegin[t][m + 1]; ++k) {
                const int i = order.atom(t, k);
                orders[t].forEach(i, [&](const HBondRecord& r, int list, int n) {
                    w.hydrogen(r, atoms, i, serials.hydrogen[sections[t].section[list]][static_cast<std::size_t>(n)]);
                });
                w.atom(atoms, i, serials.atom(tables[t], i));
            }
        }
        if (blocks) out.put(line.clear().lit("ENDMDL"));
    }
}

}  // namespace varnelix
