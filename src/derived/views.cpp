#include "derived/views.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "geometry/hbond_energy.hpp"
#include "structure/sections.hpp"

namespace varnelix {

namespace {

struct BondKey {
    int donor, acceptor;
    Name4 hydrogen;
    unsigned char tables;
    bool operator==(const BondKey& o) const {
        return donor == o.donor && acceptor == o.acceptor && hydrogen == o.hydrogen && tables == o.tables;
    }
    bool operator<(const BondKey& o) const {
        if (donor != o.donor) return donor < o.donor;
        if (acceptor != o.acceptor) return acceptor < o.acceptor;
        if (tables != o.tables) return tables < o.tables;
        return std::memcmp(hydrogen.c, o.hydrogen.c, sizeof hydrogen.c) < 0;
    }
};

unsigned char tablesOf(Table donor, Table acceptor) {
    return static_cast<unsigned char>((donor == Table::kProtein ? 0 : 2) | (acceptor == Table::kProtein ? 0 : 1));
}

// The residue of atom i: its model, chain, number, insertion code and name.
using ResidueKey = std::tuple<int, int, int, char, std::string>;
ResidueKey residueKey(const AtomTable& t, int i) {
    return {t.model[i], t.chainIndex[i], t.res[i], t.insertion[i], std::string(t.resName[i].view())};
}

// A residue as the models of an ensemble share it: chain, number,
// insertion code and name.
std::string residueName(const Structure& s, Table t, int i) {
    const AtomTable& a = s.table(t);
    return s.chains[static_cast<std::size_t>(a.chainIndex[i])].name + '\0' + std::to_string(a.res[i]) + a.insertion[i] +
           std::string(a.resName[i].view());
}

// For each residue's partners, the models in which the two residues bond.
void countPartnerModels(const Structure& s, DerivedViews& out) {
    auto pairName = [&s](Table ta, int a, Table tb, int b) {
        std::string first = std::to_string(static_cast<int>(ta)) + residueName(s, ta, a);
        std::string second = std::to_string(static_cast<int>(tb)) + residueName(s, tb, b);
        if (second < first) std::swap(first, second);
        return first + '\1' + second;
    };
    std::map<std::string, std::set<int>> models;  // residue pair: the models that bond it
    for (const Bond& b : out.bonds)
        models[pairName(b.donorTable, b.donor, b.acceptorTable, b.acceptor)].insert(s.table(b.donorTable).model[b.donor]);
    for (ResidueSummary& r : out.residues) {
        r.partnerModels.clear();
        for (const auto& [t, atom] : r.partners)
            r.partnerModels.push_back(static_cast<int>(models.at(pairName(r.table, r.atom, t, atom)).size()));
    }
}

// A bridge whose protein atom and nucleic-acid atom also bond directly,
// whichever of them donates: the water lies beside that bond.
void markDirectBonds(DerivedViews& out, bool mark) {
    std::set<std::pair<int, int>> direct;  // protein atom, nucleic-acid atom
    if (mark && !out.waterBridges.empty()) {
        for (const Bond& b : out.bonds) {
            if (b.donorTable == Table::kProtein && b.acceptorTable == Table::kNucleic) direct.emplace(b.donor, b.acceptor);
            if (b.donorTable == Table::kNucleic && b.acceptorTable == Table::kProtein) direct.emplace(b.acceptor, b.donor);
        }
    }
    for (WaterBridge& w : out.waterBridges) w.directBond = direct.count({w.protein, w.nucleic}) > 0;
}

// Protein residues first, then by first atom: their places are sorted and
// the summaries moved along the cycles of the order, so that no second copy
// of them is made.
void sortResidues(std::vector<ResidueSummary>& residues) {
    std::vector<std::uint32_t> order(residues.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&residues](std::uint32_t x, std::uint32_t y) {
        const ResidueSummary& a = residues[x];
        const ResidueSummary& b = residues[y];
        if (a.table != b.table) return a.table == Table::kProtein;
        return a.atom < b.atom;
    });
    // Place k takes the summary at order[k].
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] == k) continue;
        ResidueSummary first = std::move(residues[k]);
        std::size_t at = k;
        for (;;) {
            const std::size_t from = order[at];
            order[at] = static_cast<std::uint32_t>(at);
            if (from == k) {
                residues[at] = std::move(first);
                break;
            }
            residues[at] = std::move(residues[from]);
            at = from;
        }
    }
}

// Bonds, in order of their first record. They are numbered first, so that
// their vector is made once, of its size; the index goes as soon as they
// are made. Of a trajectory, each is as large as the records.
void collectBonds(const Structure& s, const ResultLists& lists, bool ownPlaces, std::vector<Bond>& bonds) {
    const auto all = lists.all();
    // Records numbered across the lists in report order.
    std::uint32_t first[7] = {0, 0, 0, 0, 0, 0, 0};
    for (std::size_t n = 0; n < all.size(); ++n) first[n + 1] = first[n] + static_cast<std::uint32_t>(all[n]->count());
    const std::uint32_t records = first[all.size()];
    auto listOf = [&first, &all](std::uint32_t g) {
        std::size_t n = 0;
        while (g >= first[n + 1]) ++n;
        return n;
    };
    auto keyOf = [&](std::uint32_t g) {
        const std::size_t n = listOf(g);
        const HBondRecord& r = (*all[n])[static_cast<int>(g - first[n])];
        return BondKey{r.donor, r.acceptor, r.name, tablesOf(kSectionRows[n].donors, r.acceptorTable)};
    };
    // Records of one bond are found by sorting their numbers by key rather
    // than through a hash table: eight bytes a record instead of a node, for
    // a trajectory's records are many.
    std::vector<std::uint32_t> bondOf(records);
    {
        std::vector<std::uint32_t> order(records);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&keyOf](std::uint32_t x, std::uint32_t y) {
            const BondKey a = keyOf(x), b = keyOf(y);
            return a == b ? x < y : a < b;
        });
        // Each record points at the first record of its bond.
        for (std::size_t k = 0; k < order.size(); ++k)
            bondOf[order[k]] = k > 0 && keyOf(order[k]) == keyOf(order[k - 1]) ? bondOf[order[k - 1]] : order[k];
    }
    // Bonds are numbered in order of their first record; a later record's
    // first one is numbered before it is met.
    std::uint32_t count = 0;
    for (std::uint32_t g = 0; g < records; ++g) bondOf[g] = bondOf[g] == g ? count++ : bondOf[bondOf[g]];
    bonds.reserve(count);
    for (std::uint32_t g = 0; g < records; ++g) {
        const std::size_t n = listOf(g);
        const int k = static_cast<int>(g - first[n]);
        const HBondRecord& r = (*all[n])[k];
        const SectionRow& row = kSectionRows[n];
        if (bondOf[g] == bonds.size()) {
            Bond b;
            b.donorTable = row.donors;
            b.donor = r.donor;
            b.hydrogen = r.name;
            b.acceptorTable = r.acceptorTable;
            b.acceptor = r.acceptor;
            b.classes = classesOf(s, row.donors, r.donor, r.acceptorTable, r.acceptor, ownPlaces);
            bonds.push_back(b);
        }
        Bond& b = bonds[bondOf[g]];
        b.sections = static_cast<std::uint8_t>(b.sections | 1u << n);
        if (row.kind == SectionKind::kPlanar) {
            b.planarSection = static_cast<std::int8_t>(n);
            b.planarIndex = k;
        } else {
            b.bestSection = static_cast<std::int8_t>(n);
            b.bestIndex = k;
        }
    }
}

// The summary of a residue on one side of a bond counts its partner: a
// protein residue the class of the nucleotide atom, a nucleotide the part
// of the amino acid.
void countPartner(const Structure& s, const BondClasses& classes, Table side, Table partnerTable, int partner,
                  ResidueSummary& r) {
    if (side == Table::kProtein && partnerTable == Table::kNucleic) {
        switch (classes.moiety) {
            case NucleicMoiety::kPhosphate: ++r.phosphate; break;
            case NucleicMoiety::kSugar: ++r.sugar; break;
            case NucleicMoiety::kBase:
                if (classes.groove == Groove::kMajor) ++r.major;
                if (classes.groove == Groove::kMinor) ++r.minor;
                if (classes.groove == Groove::kPairingEdge) ++r.pairingEdge;
                break;
            case NucleicMoiety::kNone: break;
        }
    } else if (side == Table::kNucleic) {
        (proteinPartOf(s.protein.atom[partner]) == ProteinPart::kMainChain ? r.mainChain : r.sideChain)++;
    }
}

// Residues: every distinct donor-acceptor atom pair, once for each side, and
// every water bridge. The indexes are local: they go before the summaries
// are counted across models and sorted, as of a trajectory they are as large
// as the summaries.
void summariseResidues(const Structure& s, DerivedViews& out) {
    std::map<ResidueKey, std::size_t> protein, nucleic;
    auto residueOf = [&](Table t, int atom) -> ResidueSummary& {
        auto& byKey = t == Table::kProtein ? protein : nucleic;
        auto [it, fresh] = byKey.try_emplace(residueKey(s.table(t), atom), out.residues.size());
        if (fresh) {
            ResidueSummary r;
            r.table = t;
            r.atom = atom;
            out.residues.push_back(r);
        } else if (atom < out.residues[it->second].atom) {
            out.residues[it->second].atom = atom;
        }
        return out.residues[it->second];
    };
    auto addPartner = [&](ResidueSummary& r, Table t, int atom) {
        // A residue is named by its first atom; compare by residue.
        const ResidueKey key = residueKey(s.table(t), atom);
        for (const auto& [pt, pa] : r.partners)
            if (pt == t && residueKey(s.table(pt), pa) == key) return;
        r.partners.emplace_back(t, atom);
    };
    // Each pair once, with whether any of its bonds holds in the network.
    std::map<std::tuple<int, int, int, int>, bool> pairs;
    const bool network = out.network.size() == out.bonds.size();
    for (std::size_t k = 0; k < out.bonds.size(); ++k) {
        const Bond& b = out.bonds[k];
        const auto key = std::make_tuple(static_cast<int>(b.donorTable), b.donor, static_cast<int>(b.acceptorTable), b.acceptor);
        bool& holds = pairs.try_emplace(key, false).first->second;
        holds = holds || (network && out.network[k].holds);
    }
    std::map<std::tuple<int, int, int, int>, bool> seen;
    for (const Bond& b : out.bonds) {
        const auto key = std::make_tuple(static_cast<int>(b.donorTable), b.donor, static_cast<int>(b.acceptorTable), b.acceptor);
        if (!seen.emplace(key, true).second) continue;
        const bool holds = pairs[key];
        const Table sides[2] = {b.donorTable, b.acceptorTable};
        const int atoms[2] = {b.donor, b.acceptor};
        for (int side = 0; side < 2; ++side) {
            ResidueSummary& r = residueOf(sides[side], atoms[side]);
            ++r.bonds;
            r.networkBonds += holds ? 1 : 0;
            countPartner(s, b.classes, sides[side], sides[1 - side], atoms[1 - side], r);
        }
        // Partners after both residues exist: a reference into the vector
        // would not survive its growth.
        addPartner(residueOf(sides[0], atoms[0]), sides[1], atoms[1]);
        addPartner(residueOf(sides[1], atoms[1]), sides[0], atoms[0]);
    }
    for (const WaterBridge& w : out.waterBridges) {
        ++residueOf(Table::kProtein, w.protein).waterBridges;
        ++residueOf(Table::kNucleic, w.nucleic).waterBridges;
    }
}

// Each histidine that bonds, with the state the analysis chose for it.
void attachHistidineStates(const Structure& s, const ResultLists& lists, std::vector<ResidueSummary>& residues) {
    const AtomTable& p = s.protein;
    for (ResidueSummary& r : residues) {
        if (r.table != Table::kProtein) continue;
        for (const HistidineChoice& h : lists.histidines) {
            if (h.model == p.model[r.atom] && h.chainIndex == p.chainIndex[r.atom] && h.res == p.res[r.atom] &&
                h.insertion == p.insertion[r.atom]) {
                r.histidineState = static_cast<int>(h.state);
                break;
            }
        }
    }
}

// A bond of a contact, as one model has it.
struct ContactGeometry {
    int model;
    float dist, angle;  // as the records hold them; summed in double
};

// Across the models of an ensemble: each contact by its atoms' names. A
// hydrogen's name says which of a group's places it took, which may change
// from model to model for the same contact. `geometry` gets, per contact,
// each of its bonds.
void groupContacts(const Structure& s, const ResultLists& lists, PersistenceKey persistenceKey, DerivedViews& out,
                   std::vector<std::vector<ContactGeometry>>& geometry) {
    const auto all = lists.all();
    auto atomKey = [&s](Table t, int i) { return residueName(s, t, i) + std::string(s.table(t).atom[i].view()); };
    std::map<std::string, std::size_t> byName;
    for (std::size_t k = 0; k < out.bonds.size(); ++k) {
        const Bond& b = out.bonds[k];
        const std::string hydrogen =
            persistenceKey == PersistenceKey::kHydrogen ? std::string(b.hydrogen.view()) : std::string();
        const std::string key =
            atomKey(b.donorTable, b.donor) + '\1' + hydrogen + '\1' + atomKey(b.acceptorTable, b.acceptor);
        auto [it, fresh] = byName.try_emplace(key, out.persistence.size());
        if (fresh) {
            PersistentBond p;
            p.first = k;
            out.persistence.push_back(p);
            geometry.emplace_back();
        }
        std::vector<Name4>& carried = out.persistence[it->second].hydrogens;
        if (std::find(carried.begin(), carried.end(), b.hydrogen) == carried.end()) carried.push_back(b.hydrogen);
        const bool best = b.bestSection >= 0;
        const HBondRecord& r = (*all[static_cast<std::size_t>(best ? b.bestSection : b.planarSection)])[best ? b.bestIndex : b.planarIndex];
        geometry[it->second].push_back({s.table(b.donorTable).model[b.donor], r.hdist, r.angle});
    }
}

// Of each contact: its models, and the mean and range of its geometry.
void measureContacts(const std::vector<std::vector<ContactGeometry>>& geometry, DerivedViews& out) {
    for (std::size_t p = 0; p < out.persistence.size(); ++p) {
        PersistentBond& pb = out.persistence[p];
        const auto& g = geometry[p];
        // A model counts once, however many alternate locations bond in it.
        std::vector<int> models;
        for (const ContactGeometry& e : g)
            if (std::find(models.begin(), models.end(), e.model) == models.end()) models.push_back(e.model);
        pb.models = static_cast<int>(models.size());
        pb.minDist = pb.maxDist = g[0].dist;
        pb.minAngle = pb.maxAngle = g[0].angle;
        double sumDist = 0, sumAngle = 0;
        for (const ContactGeometry& e : g) {
            const double d = e.dist, a = e.angle;
            sumDist += d;
            sumAngle += a;
            pb.minDist = std::min(pb.minDist, d);
            pb.maxDist = std::max(pb.maxDist, d);
            pb.minAngle = std::min(pb.minAngle, a);
            pb.maxAngle = std::max(pb.maxAngle, a);
        }
        pb.meanDist = sumDist / static_cast<double>(g.size());
        pb.meanAngle = sumAngle / static_cast<double>(g.size());
        if (2 * pb.models >= out.models) ++out.persistentBonds;
    }
}

// The contacts of an ensemble, most persistent first; none of one model.
void derivePersistence(const Structure& s, const ResultLists& lists, PersistenceKey persistenceKey, DerivedViews& out) {
    out.persistence.clear();
    out.persistentBonds = 0;
    if (out.models < 2) return;
    std::vector<std::vector<ContactGeometry>> geometry;
    groupContacts(s, lists, persistenceKey, out, geometry);
    measureContacts(geometry, out);
    std::stable_sort(out.persistence.begin(), out.persistence.end(),
                     [](const PersistentBond& a, const PersistentBond& b) { return a.models > b.models; });
}

}  // namespace

std::string residueLabel(const Structure& s, Table t, int atom) {
    const AtomTable& a = s.table(t);
    std::string name(a.resName[atom].view());
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    std::string label = name + " " + std::to_string(a.res[atom]);
    if (a.insertion[atom] != ' ') label += a.insertion[atom];
    const std::string& chain = s.chains[static_cast<std::size_t>(a.chainIndex[atom])].name;
    if (chain != " ") label += " " + chain;
    return label;
}

std::string nucleotideAddress(std::string_view chain, int number, char insertion) {
    std::string text = (chain.empty() || chain == " " ? std::string() : std::string(chain) + " ") + std::to_string(number);
    if (insertion != ' ') text += insertion;
    return text;
}

std::string nucleotideAddress(const Structure& s, int atom) {
    const AtomTable& a = s.nucleic;
    return nucleotideAddress(s.chains[static_cast<std::size_t>(a.chainIndex[atom])].name, a.res[atom], a.insertion[atom]);
}

void deriveResidues(const Structure& s, const ResultLists& lists, DerivedViews& out) {
    out.residues.clear();
    summariseResidues(s, out);
    attachHistidineStates(s, lists, out.residues);
    if (s.models.size() > 1) countPartnerModels(s, out);
    sortResidues(out.residues);
}

void placeBonds(const Structure& s, const ResultLists& lists, Cutoffs cut, DerivedViews& out) {
    out.network.assign(out.bonds.size(), NetworkPlace{});
    // The placed hydrogens by donor and name; of an ensemble the models'
    // follow each other, each in donor order.
    const std::vector<PlacedHydrogen>& placed = lists.placed;
    std::vector<std::uint32_t> order(placed.size());
    std::iota(order.begin(), order.end(), 0u);
    auto before = [](Table ta, int a, Name4 na, Table tb, int b, Name4 nb) {
        if (ta != tb) return ta < tb;
        if (a != b) return a < b;
        return std::string_view(na.c, 4) < std::string_view(nb.c, 4);
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const PlacedHydrogen &a = placed[x], &b = placed[y];
        return before(a.donorTable, a.donor, a.name, b.donorTable, b.donor, b.name);
    });
    Warnings unseen;  // the analysis counted its cosines
    for (std::size_t k = 0; k < out.bonds.size(); ++k) {
        const Bond& b = out.bonds[k];
        auto it = std::lower_bound(order.begin(), order.end(), 0u, [&](std::uint32_t x, std::uint32_t) {
            const PlacedHydrogen& h = placed[x];
            return before(h.donorTable, h.donor, h.name, b.donorTable, b.donor, b.hydrogen);
        });
        if (it == order.end()) continue;
        const PlacedHydrogen& h = placed[*it];
        if (h.donorTable != b.donorTable || h.donor != b.donor || !(h.name == b.hydrogen)) continue;
        const Vec3 donor = (b.donorTable == Table::kProtein ? s.protein : s.nucleic).pos[static_cast<std::size_t>(b.donor)];
        const Vec3 acceptor =
            (b.acceptorTable == Table::kProtein ? s.protein : s.nucleic).pos[static_cast<std::size_t>(b.acceptor)];
        const HBondMeasure m = measure(donor, h.position, acceptor, h.bond, unseen);
        const float donorAcceptor = atomDistance(donor, acceptor);
        NetworkPlace& n = out.network[k];
        n.placed = true;
        n.hydrogen = h.position;
        n.hydrogenAcceptor = m.dist;
        n.angle = m.angle;
        n.energy = hbondEnergy(donorAcceptor, m.angle);
        n.holds = networkAccepted(m.dist, m.angle, donorAcceptor, cut);
    }
}

void deriveViews(const Structure& s, const ResultLists& lists, std::vector<WaterBridge> bridges, DerivedViews& out,
                 PersistenceKey persistenceKey, bool bridgeDirectBonds, bool residues, const Cutoffs* network,
                 bool modifiedOwnPlaces) {
    out.bonds.clear();
    out.network.clear();
    out.residues.clear();
    out.waterBridges = std::move(bridges);
    out.bridgeDirectBonds = bridgeDirectBonds;
    out.modifiedOwnPlaces = modifiedOwnPlaces;
    collectBonds(s, lists, modifiedOwnPlaces, out.bonds);
    if (network) placeBonds(s, lists, *network, out);
    markDirectBonds(out, bridgeDirectBonds);
    if (residues) deriveResidues(s, lists, out);
    out.models = static_cast<int>(std::max<std::size_t>(s.models.size(), 1));
    derivePersistence(s, lists, persistenceKey, out);
}

}  // namespace varnelix
