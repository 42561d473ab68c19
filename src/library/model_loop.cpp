#include "library/model_loop.hpp"

#include <algorithm>
#include <utility>

#include "structure/sections.hpp"

namespace varnelix {

namespace {

constexpr int kWaterTable = 2;  // of the kept tables, after protein and nucleic acid

int keptTableOf(Table t) { return t == Table::kProtein ? 0 : 1; }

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

// Every reference to a model's atoms, or to the model, that its findings
// hold: each is handed to `refs.atom(kept table, index)` or
// `refs.model(index)` on a copy of the item that holds it, and the item then
// to `keep`. The one list of them: the atoms to keep are marked through it
// and the kept items pointed at the kept atoms through it, so that no
// reference is kept unmapped. The lists and each item are bound member by
// member, so that a member added to them fails to compile here until it is
// carried (or seen to hold no reference).
template <class References, class Keep>
void eachReference(const ResultLists& lists, const std::vector<WaterBridge>& bridges,
                   const std::vector<FlipRow>& flips, References&& refs, Keep&& keep) {
    [[maybe_unused]] const auto& [planarProtein, planarNucleic, nonplanarProtein, nonplanarNucleic, rotatable,
                                  rotatableNucleic, nucleicHydroxyls, histidines, placed, clashes, unplaced, hydrogenSource] = lists;
    const auto sections = lists.all();
    for (std::size_t n = 0; n < sections.size(); ++n) {
        for (int k = 0; k < sections[n]->count(); ++k) {
            HBondRecord r = (*sections[n])[k];
            [[maybe_unused]] auto& [dist, hdist, angle, torsion, hydrogen, name, donor, acceptor, acceptorTable,
                                    inputHydrogen, planarTorsion] = r;
            refs.atom(keptTableOf(kSectionRows[n].donors), donor);
            refs.atom(keptTableOf(acceptorTable), acceptor);
            keep(n, k, r);
        }
    }
    for (WaterBridge b : bridges) {
        [[maybe_unused]] auto& [water, protein, nucleic, proteinWater, waterNucleic, angle, directBond] = b;
        refs.atom(kWaterTable, water);
        refs.atom(keptTableOf(Table::kProtein), protein);
        refs.atom(keptTableOf(Table::kNucleic), nucleic);
        keep(b);
    }
    for (HistidineChoice h : histidines) {
        [[maybe_unused]] auto& [model, chainIndex, res, insertion, altLoc, state, stated, tie] = h;
        refs.model(model);
        keep(h);
    }
    for (UnplacedDonor d : unplaced) {
        [[maybe_unused]] auto& [model, table, chainIndex, res, insertion, altLoc, residue, atom] = d;
        refs.model(model);
        keep(d);
    }
    for (PlacedHydrogen h : placed) {
        [[maybe_unused]] auto& [donorTable, donor, name, position, torsion, inputHydrogen, bond] = h;
        refs.atom(keptTableOf(donorTable), donor);
        keep(h);
    }
    // Of one model, and in clashBefore's order still: the kept atoms keep
    // table order and each model's follow the one before.
    for (Clash c : clashes) {
        [[maybe_unused]] auto& [protein, otherTable, other, distance, kind] = c;
        refs.atom(keptTableOf(Table::kProtein), protein);
        refs.atom(keptTableOf(otherTable), other);
        keep(c);
    }
    // Plain values, the model by its number: nothing to point anew.
    for (const FlipRow& f : flips) {
        [[maybe_unused]] const auto& [model, chain, residue, number, insertion, bondsDeposited, likeDeposited,
                                      bondsTurned, likeTurned, strengthDeposited, strengthTurned, flip, analysedTurned] = f;
        keep(f);
    }
}

template <class... F>
struct Overloads : F... {
    using F::operator()...;
};
// Spelled out for the compilers without aggregate deduction (emscripten's).
template <class... F>
Overloads(F...) -> Overloads<F...>;

}  // namespace

void ModelLoop::model() {
    Structure& s = p_.result.structure;
    int model = 0;  // the model's index in the structure
    for (int t = 0; t < kKeptTables; ++t)
        if (tableOf(s, t).count > 0) model = tableOf(s, t).model[0];
    // The model alone, as a structure of one model: the analysis and the
    // coordinate file see what they see of a file of one model.
    for (int t = 0; t < kKeptTables; ++t) {
        AtomTable& a = tableOf(s, t);
        std::fill(a.model.begin(), a.model.end(), 0);
    }
    std::fill(s.hydrogens.model.begin(), s.hydrogens.model.end(), 0);
    std::vector<int> models{s.models[static_cast<std::size_t>(model)]};
    models.swap(s.models);
    chainCount_ = std::max(chainCount_, s.chainCount);  // this model's (-PP's protein pass reads it)
    p_.analyse();
    p_.placeHydrogens();
    p_.numberCoordinates();
    const std::vector<WaterBridge> bridges = p_.waterBridges();
    writeBlock();
    models.swap(s.models);
    keep(model, bridges);
}

// Its block of the coordinate file, serials going on from the model before.
void ModelLoop::writeBlock() {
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
    out_.put(line.clear().lit("MODEL").x(5).i(4, p_.result.structure.models[0]));
    p_.writeCoordinateFile(out_);
    out_.put(line.clear().lit("ENDMDL"));
    serials_.modelFirst.push_back(serial_);
    serial_ += last;
}

// What the findings point at is kept, in table order, with the model's
// index; the findings are kept pointing at it.
void ModelLoop::keep(int model, const std::vector<WaterBridge>& bridges) {
    Structure& s = p_.result.structure;
    const ResultLists& found = p_.result.lists;
    const CoordinateSerials& c = p_.result.serials;
    for (int t = 0; t < kKeptTables; ++t) keptAt_[t].assign(static_cast<std::size_t>(tableOf(s, t).count), -1);
    struct Mark {
        ModelLoop& loop;
        void atom(int t, int i) const { loop.keptAt_[t][static_cast<std::size_t>(i)] = 0; }
        void model(int) const {}
    };
    eachReference(found, bridges, p_.flips, Mark{*this}, [](auto&&...) {});
    // The nucleic acid of the first model that has one, whole: the pictures
    // draw it, and find its base pairs.
    if (!nucleicKept_ && s.nucleic.count > 0) {
        std::fill(keptAt_[1].begin(), keptAt_[1].end(), 0);
        nucleicKept_ = true;
    }
    for (int t = 0; t < kKeptTables; ++t) {
        const AtomTable& a = tableOf(s, t);
        makeRoom(kept_[t], static_cast<int>(std::count(keptAt_[t].begin(), keptAt_[t].end(), 0)));
        for (int i = 0; i < a.count; ++i) {
            int& place = keptAt_[t][static_cast<std::size_t>(i)];
            if (place < 0) continue;
            place = kept_[t].count;
            appendAtom(kept_[t], a, i, model);
            if (t < kWaterTable) (t == 0 ? serials_.protein : serials_.nucleic).push_back(t == 0 ? c.protein[i] : c.nucleic[i]);
        }
    }
    struct Remap {
        ModelLoop& loop;
        int index;
        void atom(int t, int& i) const { i = loop.keptAt_[t][static_cast<std::size_t>(i)]; }
        void model(int& m) const { m = index; }
    };
    lists_.nucleicHydroxyls = found.nucleicHydroxyls;
    lists_.hydrogenSource = found.hydrogenSource;
    const auto to = lists_.all();
    eachReference(found, bridges, p_.flips, Remap{*this, model},
                  Overloads{[&](std::size_t n, int k, const HBondRecord& r) {
                                to[n]->append(r);
                                serials_.hydrogen[n].push_back(c.hydrogen[n][static_cast<std::size_t>(k)]);
                            },
                            [this](const WaterBridge& b) { bridges_.push_back(b); },
                            [this](const HistidineChoice& h) { lists_.histidines.push_back(h); },
                            [this](const PlacedHydrogen& h) { lists_.placed.push_back(h); },
                            [this](const Clash& c) { lists_.clashes.push_back(c); },
                            [this](const UnplacedDonor& d) { lists_.unplaced.push_back(d); },
                            [this](const FlipRow& f) { flips_.push_back(f); }});
    warnings_.cosTheta += p_.result.warnings.cosTheta;
}

void ModelLoop::finish() {
    Structure& s = p_.result.structure;
    s.hydrogens.clear();
    s.chainCount = chainCount_;
    // The kept atoms become the tables as they are: no second copy of them.
    // What they and the serials grew into beyond their size goes back, a
    // column at a time, before the views are derived beside them.
    for (int t = 0; t < kKeptTables; ++t) {
        AtomTable& a = tableOf(s, t);
        a = std::move(kept_[t]);
        kept_[t] = AtomTable();
        a.shrink();
    }
    serials_.protein.shrink_to_fit();
    serials_.nucleic.shrink_to_fit();
    for (std::vector<int>& v : serials_.hydrogen) v.shrink_to_fit();
    for (ResultList* list : lists_.all()) list->shrink();  // the records of every model, kept to the end of the run
    p_.result.lists = std::move(lists_);
    p_.result.serials = std::move(serials_);
    p_.result.warnings = warnings_;
    p_.flips = std::move(flips_);
    p_.deriveViews(std::move(bridges_));
}

}  // namespace varnelix
