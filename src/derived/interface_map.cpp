/*
 * Turns a structure and its derived bonds into a laid-out picture of nucleotides, residue boxes
 * and lines. layoutInterfaceMap runs the steps in order: nucleotides, their pairs, strands, lines,
 * then positions, all gathered in one InterfaceMap that later steps read and extend. Entries refer
 * to each other by index into its vectors, so nucleotides and residues must keep their order once
 * lines point at them.
 */
#include "derived/interface_map.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

#include "derived/map_lanes.hpp"
#include "derived/map_pairing.hpp"
#include "derived/map_router.hpp"
#include "derived/map_stretches.hpp"
#include "derived/map_strands.hpp"

namespace varnelix {

using namespace map_layout;

namespace {

// The secondary pairs of `pairs` as partners, the tertiary ones apart.
void takeBasePairs(const std::vector<BasePair>& pairs, const std::vector<int>& nucleotideOfAtom, InterfaceMap& out) {
    for (const BasePair& p : pairs) {
        const int a = nucleotideOfAtom[static_cast<std::size_t>(p.a)], b = nucleotideOfAtom[static_cast<std::size_t>(p.b)];
        // Set apart before the partners are written, so a tertiary pair never replaces the partner
        // that a secondary pair gave.
        if (p.tertiary) {
            out.tertiary.emplace_back(a, b);
            continue;
        }
        // Written on both sides to keep the relation mutual; this holds only while a nucleotide is
        // in at most one secondary pair, as a later pair would overwrite one side.
        out.nucleotides[static_cast<std::size_t>(a)].partner = b;
        out.nucleotides[static_cast<std::size_t>(b)].partner = a;
    }
}

// The residues that bond, and what each line joins.
void collectLines(const Structure& s, const DerivedViews& views, const std::vector<int>& nucleotideOfAtom,
                  InterfaceMap& out) {
    std::map<ResidueKey, int> residueOf;
    auto residueIndex = [&](int atom) {
        // The size before the push is the new residue's index. A residue met again, by a bond or a
        // water bridge, gets its first index back and so shares one box.
        const auto [it, fresh] = residueOf.try_emplace(residueKey(s.protein, atom), static_cast<int>(out.residues.size()));
        if (fresh) {
            MapResidue r;
            r.atom = atom;
            r.label = residueLabel(s, Table::kProtein, atom);
            out.residues.push_back(std::move(r));
        }
        return it->second;
    };
    for (std::size_t k = 0; k < views.bonds.size(); ++k) {
        const Bond& b = views.bonds[k];
        if (b.donorTable == b.acceptorTable) continue;  // between protein chains (-PP)
        const int protein = b.donorTable == Table::kProtein ? b.donor : b.acceptor;
        const int nucleic = b.donorTable == Table::kNucleic ? b.donor : b.acceptor;
        MapLine line;
        // The index in views.bonds, not in out.bonds: the two drift apart once a bond is skipped.
        // With bond 1 between protein chains, bond 2 becomes out.bonds[1] with source 2.
        line.source = k;
        line.residue = residueIndex(protein);
        line.nucleotide = nucleotideOfAtom[static_cast<std::size_t>(nucleic)];
        line.mark = mapMarkOf(b.classes);
        out.bonds.push_back(line);
    }
    for (std::size_t k = 0; k < views.waterBridges.size(); ++k) {
        const WaterBridge& w = views.waterBridges[k];
        MapLine line;
        line.source = k;
        line.residue = residueIndex(w.protein);
        line.nucleotide = nucleotideOfAtom[static_cast<std::size_t>(w.nucleic)];
        // The protein atom is passed as donor merely to fill the slot: mapMarkOf reads moiety and
        // groove, which do not depend on the direction.
        line.mark = mapMarkOf(classesOf(s, Table::kProtein, w.protein, Table::kNucleic, w.nucleic, views.modifiedOwnPlaces));
        line.besideBond = w.directBond;
        out.bridges.push_back(line);
    }
}

// Of an ensemble, each bond's share of the models that have its contact:
// the same donor and acceptor atom, by chain, number, insertion code and name.
void bondShares(const Structure& s, const DerivedViews& views, std::vector<MapLine>& bonds) {
    // With a single model each share keeps its default of 1.
    if (views.models < 2) return;
    using Atom = std::tuple<int, int, int, char, std::string_view>;
    auto atomOf = [&s](Table t, int i) {
        const AtomTable& a = s.table(t);
        // The name is a view and not a copy, so the keys are good only while the structure's
        // tables stay unchanged.
        return Atom{static_cast<int>(t), a.chainIndex[i], a.res[i], a.insertion[i], a.atom[i].view()};
    };
    std::map<std::pair<Atom, Atom>, std::vector<int>> modelsOf;
    // Pointers into the map's values stay valid as further keys are inserted, which spares a
    // second lookup per bond.
    std::vector<const std::vector<int>*> contact(bonds.size());
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Bond& b = views.bonds[bonds[k].source];
        // The key is ordered: the same two atoms with donor and acceptor exchanged are another
        // contact.
        std::vector<int>& models = modelsOf[{atomOf(b.donorTable, b.donor), atomOf(b.acceptorTable, b.acceptor)}];
        const int model = s.table(b.donorTable).model[b.donor];
        // A model counts once however often it repeats the contact: found in models 1, 2, 2 and 5
        // of 20, it has a share of 3 / 20 = 0.15.
        if (std::find(models.begin(), models.end(), model) == models.end()) models.push_back(model);
        contact[k] = &models;
    }
    // A second pass, because a contact's count is complete only after the last bond has been read.
    for (std::size_t k = 0; k < bonds.size(); ++k)
        bonds[k].share = static_cast<double>(contact[k]->size()) / views.models;
}

// Where everything stands, once the nucleotides, their pairs and the lines
// are known: the ladders of the strands (duplexes, stems and junctions), as
// many as are drawn; the boxes in lanes beside them; the lines between.
void arrangeInterfaceMap(const Strands& strands, InterfaceMap& out) {
    std::vector<Stretch> stretches;
    collectStretches(strands, out.nucleotides, out.structurePairs, stretches, out.rings);
    // Counted before the least contacted are dropped, so the total can be set against the ladders
    // drawn.
    out.stretches = static_cast<int>(stretches.size());
    keepMostContacted(out, stretches);
    // Rows come before lanes, since boxes are placed by the heights of their nucleotides; lines
    // come last, since placing the lanes may still shift the whole picture down.
    placeLadderRows(stretches, out);
    const std::vector<LadderLanes> lanes = placeLanes(out);
    drawLines(out, lanes);
}

}  // namespace

// The backbone is decided by moiety alone; the groove matters just for the rest. An atom on the
// pairing edge, or with no class at all, falls through to kBase.
MapMark mapMarkOf(const BondClasses& c) {
    switch (c.moiety) {
        case NucleicMoiety::kPhosphate: return MapMark::kPhosphate;
        case NucleicMoiety::kSugar: return MapMark::kSugar;
        default: break;
    }
    if (c.groove == Groove::kMajor) return MapMark::kMajor;
    if (c.groove == Groove::kMinor) return MapMark::kMinor;
    return MapMark::kBase;
}

void layoutInterfaceMap(const Structure& s, const DerivedViews& views, const std::vector<BasePair>* pairs,
                        InterfaceMap& out) {
    // Clears whatever an earlier layout left, as the steps below append to these vectors.
    out = InterfaceMap{};
    const std::vector<int> nucleotideOfAtom = collectNucleotides(s.nucleic, out.nucleotides);
    out.structurePairs = pairs != nullptr;
    // The pointer chooses the mode, not the number of pairs: an empty list still takes this
    // branch.
    if (pairs) {
        takeBasePairs(*pairs, nucleotideOfAtom, out);
        // Comes after the pairs, which are found through atoms that were read; a nucleotide not
        // read has no atom to be looked up by.
        addUnread(s, out.nucleotides);
    } else {
        pairByEdgeAtoms(s.nucleic, nucleotideOfAtom, out.nucleotides);
    }
    Strands strands;
    collectStrands(s, out.nucleotides, strands);
    if (pairs) findBreaks(s, strands, out);
    // Must precede the arranging, which needs the lines to tell which stretches are most contacted
    // and where each box belongs.
    collectLines(s, views, nucleotideOfAtom, out);
    if (pairs) bondShares(s, views, out.bonds);
    arrangeInterfaceMap(strands, out);
}

}  // namespace varnelix
