#include "library/model_loop.hpp"

#include <algorithm>
#include <utility>

#include "structure/sections.hpp"

namespace varnelix {

namespace {

AtomTable& tableOf(Structure& s, int t) { return t == 0 ? s.protein : t == 1 ? s.nucleic : s.water; }

// Room for `more` atoms beyond those the table holds, grown by a quarter
// rather than doubled: the kept atoms are most of what a long trajectory
// keeps, and doubling would leave up to as much again unused.
void makeRoom(AtomTable& t, int more) {
    const std::size_t need = static_cast<std::size_t>(t.count + more);
    if (need > t.pos.capacity()) t.reserve(std::max(need, t.pos.capacity() + t.pos.capacity() / 4));
}

void appendAtom(AtomTable& to, const AtomTable& from, int i, int model) {
    to.append(from.pos[i], from.res[i], from.atom[i], from.resName[i], from.chainIndex[i], model, from.altLoc[i],
              from.modified[i], from.insertion[i]);
    to.chain.back() = from.chain[i];
}

}  // namespace

void ModelLoop::model() {
    Structure& s = p_.result.structure;
    int model = 0;  // the model's index in the structure
    for (int t = 0; t < 3; ++t)
        if (tableOf(s, t).count > 0) model = tableOf(s, t).model[0];
    // The model alone, as a structure of one model: the analysis and the
    // coordinate file see what they see of a file of one model.
    std::vector<int> models{s.models[static_cast<std::size_t>(model)]};
    models.swap(s.models);
    for (int t = 0; t < 3; ++t) {
        AtomTable& a = tableOf(s, t);
        std::fill(a.model.begin(), a.model.end(), 0);
    }
    std::fill(s.hydrogens.model.begin(), s.hydrogens.model.end(), 0);
    p_.analyse();
    // Its flip rows are plain values: they outlive the model's tables.
    flips_.insert(flips_.end(), p_.flips.begin(), p_.flips.end());
    p_.numberCoordinates();
    std::vector<WaterBridge> bridges = p_.waterBridges();
    // Serials go on from the model before.
    CoordinateSerials& c = p_.result.serials;
    int last = 0;  // hydrogens come before their donors: the last atom's is the model's last serial
    for (std::vector<int>* v : {&c.protein, &c.nucleic}) {
        for (int& n : *v) {
            last = std::max(last, n);
            n += serial_;
        }
    }
    for (std::vector<int>& v : c.hydrogen)
        for (int& n : v)
            if (n > 0) n += serial_;
    Line line;
    out_.put(line.clear().lit("MODEL").x(5).i(4, models[static_cast<std::size_t>(model)]));
    p_.writeCoordinateFile(out_);
    out_.put(line.clear().lit("ENDMDL"));
    models.swap(s.models);
    serials_.modelFirst.push_back(serial_);

    // What the records and bridges point at is kept, in table order, with
    // the model's index.
    const auto from = p_.result.lists.all();
    for (int t = 0; t < 3; ++t) keptAt_[t].assign(static_cast<std::size_t>(tableOf(s, t).count), -1);
    auto mark = [this](Table t, int i) { keptAt_[t == Table::kProtein ? 0 : 1][static_cast<std::size_t>(i)] = 0; };
    for (std::size_t n = 0; n < from.size(); ++n) {
        for (int k = 0; k < from[n]->count(); ++k) {
            mark(kSectionRows[n].donors, (*from[n])[k].donor);
            mark((*from[n])[k].acceptorTable, (*from[n])[k].acceptor);
        }
    }
    // The nucleic acid of the first model that has one, whole: the pictures
    // draw it, and find its base pairs.
    if (!nucleicKept_ && s.nucleic.count > 0) {
        std::fill(keptAt_[1].begin(), keptAt_[1].end(), 0);
        nucleicKept_ = true;
    }
    for (const WaterBridge& b : bridges) {
        mark(Table::kProtein, b.protein);
        mark(Table::kNucleic, b.nucleic);
        keptAt_[2][static_cast<std::size_t>(b.water)] = 0;
    }
    for (int t = 0; t < 3; ++t) {
        const AtomTable& a = tableOf(s, t);
        makeRoom(kept_[t], static_cast<int>(std::count(keptAt_[t].begin(), keptAt_[t].end(), 0)));
        for (int i = 0; i < a.count; ++i) {
            int& place = keptAt_[t][static_cast<std::size_t>(i)];
            if (place < 0) continue;
            place = kept_[t].count;
            appendAtom(kept_[t], a, i, model);
            if (t < 2) (t == 0 ? serials_.protein : serials_.nucleic).push_back(t == 0 ? c.protein[i] : c.nucleic[i]);
        }
    }
    auto keptAt = [this](Table t, int i) { return keptAt_[t == Table::kProtein ? 0 : 1][static_cast<std::size_t>(i)]; };
    lists_.nucleicHydroxyls = p_.result.lists.nucleicHydroxyls;
    lists_.hydrogenSource = p_.result.lists.hydrogenSource;
    const auto to = lists_.all();
    for (std::size_t n = 0; n < from.size(); ++n) {
        for (int k = 0; k < from[n]->count(); ++k) {
            HBondRecord r = (*from[n])[k];
            r.donor = keptAt(kSectionRows[n].donors, r.donor);
            r.acceptor = keptAt(r.acceptorTable, r.acceptor);
            to[n]->append(r);
            serials_.hydrogen[n].push_back(c.hydrogen[n][static_cast<std::size_t>(k)]);
        }
    }
    for (WaterBridge b : bridges) {
        b.protein = keptAt(Table::kProtein, b.protein);
        b.nucleic = keptAt(Table::kNucleic, b.nucleic);
        b.water = keptAt_[2][static_cast<std::size_t>(b.water)];
        bridges_.push_back(b);
    }
    for (HistidineChoice h : p_.result.lists.histidines) {
        h.model = model;
        lists_.histidines.push_back(h);
    }
    serial_ += last;
    warnings_.cosTheta += p_.result.warnings.cosTheta;
}

void ModelLoop::finish() {
    Structure& s = p_.result.structure;
    s.hydrogens.clear();
    // The kept atoms become the tables as they are: no second copy of them.
    // What they and the serials grew into beyond their size goes back, a
    // column at a time, before the views are derived beside them.
    for (int t = 0; t < 3; ++t) {
        AtomTable& a = tableOf(s, t);
        a = std::move(kept_[t]);
        kept_[t] = AtomTable();
        a.shrink();
    }
    serials_.protein.shrink_to_fit();
    serials_.nucleic.shrink_to_fit();
    for (std::vector<int>& v : serials_.hydrogen) v.shrink_to_fit();
    const auto from = lists_.all();
    const auto to = p_.result.lists.all();
    for (std::size_t n = 0; n < from.size(); ++n) {
        from[n]->shrink();  // the records of every model, kept to the end of the run
        *to[n] = std::move(*from[n]);
    }
    p_.result.lists.histidines = std::move(lists_.histidines);
    p_.result.serials = std::move(serials_);
    p_.result.warnings = warnings_;
    p_.flips = std::move(flips_);
    p_.deriveViews(std::move(bridges_));
}

}  // namespace varnelix
