// The residue dictionary: its rows agree with the donor geometry rows they
// key, every variant names a standard residue, and the one classification
// the readers share picks the rule each kind of residue name needs.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "chemistry/residues.hpp"
#include "donors/nucleic_groups.hpp"
#include "donors/protein_groups.hpp"
#include "input/builder.hpp"

namespace varnelix {
namespace {

// The atom a donor key's geometry row places hydrogens on; blank for a key
// without a row of the side it is used on.
Name3 donorAtomOfKey(DonorGroup g, ResidueKind kind) {
    if (kind == ResidueKind::kProtein) {
        const ProteinGroup* p = proteinGroup(g);
        return p ? donorAtomOf(*p) : Name3();
    }
    if (const NucleicGroup* b = nucleicGroup(g)) return b->donor;
    if (const NucleicHydroxyl* h = nucleicHydroxyl(g)) return h->donor;
    return Name3();
}

std::string text(Name3 n) { return std::string(n.view()); }

TEST(ResidueDictionary, EveryDonorKeyNamesAGeometryRowForItsOwnAtom) {
    std::set<DonorGroup> used;
    for (const ResidueRow& r : residueRows()) {
        for (const auto* atoms : {&r.own, &r.shared}) {
            std::set<std::string> names;
            for (const AtomRow& a : *atoms) {
                EXPECT_TRUE(names.insert(text(a.name)).second) << text(r.name) << " lists " << text(a.name) << " twice";
                if (a.donor == DonorGroup::kNone) continue;
                used.insert(a.donor);
                EXPECT_EQ(text(donorAtomOfKey(a.donor, r.kind)), text(a.name)) << text(r.name) << " " << text(a.name);
            }
        }
    }
    for (const VariantRow& v : variantRows()) {
        const ResidueRow* standard = standardResidueOfField(v.standard);
        ASSERT_NE(standard, nullptr) << v.name << " is read as " << v.standard << ", which no row holds";
        for (const AtomChange& c : v.changes) {
            const bool listed = isStandardAtom(standard->name, c.atom);
            EXPECT_TRUE(listed) << v.name << " changes " << text(c.atom) << ", which its standard residue lacks";
            if (c.donor == DonorGroup::kNone) continue;
            used.insert(c.donor);
            EXPECT_EQ(text(donorAtomOfKey(c.donor, standard->kind)), text(c.atom)) << v.name;
        }
    }
    // A geometry row no residue reaches is a rule lost from the dictionary.
    for (int k = 1; k < kDonorGroupCount; ++k)
        EXPECT_TRUE(used.count(static_cast<DonorGroup>(k))) << "donor group " << k << " is keyed by no atom";
}

TEST(ResidueDictionary, NucleotidesHaveOneGlycosidicNitrogenAndDonorsThatDoNotAccept) {
    int nucleotides = 0;
    for (const ResidueRow& r : residueRows()) {
        if (r.kind != ResidueKind::kNucleic) continue;
        ++nucleotides;
        int glycosidic = 0;
        for (const auto* atoms : {&r.own, &r.shared}) {
            for (const AtomRow& a : *atoms) {
                glycosidic += a.glycosidic;
                EXPECT_FALSE(isBaseGroup(a.donor) && a.acceptor) << text(r.name) << " " << text(a.name);
                EXPECT_FALSE(a.glycosidic && a.acceptor) << text(r.name) << " " << text(a.name);
                if (a.moiety == NucleicMoiety::kBase) {
                    EXPECT_NE(r.base, ' ') << text(r.name);
                }
            }
        }
        EXPECT_EQ(glycosidic, 1) << text(r.name);
    }
    EXPECT_EQ(nucleotides, 9);
}

// Names both readers meet, as columns 18-21 hold them.
TEST(ResidueDictionary, ClassificationPicksTheRuleOfEachName) {
    const struct {
        const char* field;  // null: the name does not fit the columns
        const char* name;
        bool water, simulationNamesRead;
        ResidueRule rule;
        ResidueKind kind;
        const char* readAs;  // columns 18-21 of the residue it is read as
    } cases[] = {
        {"ALA ", "ALA", false, true, ResidueRule::kStandard, ResidueKind::kProtein, "ALA "},
        {" DA ", "DA", false, true, ResidueRule::kStandard, ResidueKind::kNucleic, " DA "},
        {"  U ", "U", false, true, ResidueRule::kStandard, ResidueKind::kNucleic, "  U "},
        {"DA  ", "DA", false, true, ResidueRule::kLeftJustified, ResidueKind::kNucleic, " DA "},
        {"G   ", "G", false, true, ResidueRule::kLeftJustified, ResidueKind::kNucleic, "  G "},
        {"HOH ", "HOH", true, true, ResidueRule::kWater, ResidueKind::kWater, "HOH "},
        {"HOH ", "HOH", false, true, ResidueRule::kOther, ResidueKind::kNone, nullptr},
        {"HID ", "HID", false, true, ResidueRule::kSimulation, ResidueKind::kProtein, "HIS "},
        {" RA5", "RA5", false, true, ResidueRule::kSimulation, ResidueKind::kNucleic, "  A "},
        {nullptr, "RA5", false, true, ResidueRule::kSimulation, ResidueKind::kNucleic, "  A "},
        {"HID ", "HID", false, false, ResidueRule::kOther, ResidueKind::kNone, nullptr},
        // Read as its parent only when the file declares it modified.
        {"PSU ", "PSU", false, true, ResidueRule::kOther, ResidueKind::kNone, nullptr},
        {"MSE ", "MSE", true, true, ResidueRule::kOther, ResidueKind::kNone, nullptr},
    };
    for (const auto& c : cases) {
        char rightJustified[4];
        const ResidueClass r = classifyResidue(c.field, c.name, c.water, c.simulationNamesRead, rightJustified);
        EXPECT_EQ(r.rule, c.rule) << c.name;
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.field ? std::string(r.field, 4) : std::string("null"), c.readAs ? c.readAs : "null") << c.name;
    }
}

// An atom no row lists, of a modified residue read as its parent, keeps the
// rules by name: selenomethionine's selenium accepts as a sulphur does.
TEST(ResidueDictionary, UnlistedAtomsTakeTheRulesByName) {
    const ResidueRow* met = residueRow(Name3("MET"));
    const ResidueRow* u = residueRow(Name3(" U "));
    ASSERT_TRUE(met && u);
    EXPECT_TRUE(atomRow(met, ResidueKind::kProtein, Name3("SE "), nullptr).acceptor);
    EXPECT_FALSE(atomRow(met, ResidueKind::kProtein, Name3("CE1"), nullptr).acceptor);
    EXPECT_EQ(atomRow(met, ResidueKind::kProtein, Name3("SE "), nullptr).part, ProteinPart::kSideChain);
    const AtomRow f = atomRow(u, ResidueKind::kNucleic, Name3("F5 "), nullptr);
    EXPECT_TRUE(f.acceptor);
    EXPECT_EQ(f.moiety, NucleicMoiety::kBase);
    EXPECT_FALSE(atomRow(u, ResidueKind::kNucleic, Name3("C5A"), nullptr).acceptor);
    // Pseudouridine's N1 carries a hydrogen, uracil's is glycosidic.
    const AtomRow n1 = atomRow(u, ResidueKind::kNucleic, Name3("N1 "), variantRow("PSU"));
    EXPECT_EQ(n1.donor, DonorGroup::kPseudouridineImino);
    EXPECT_FALSE(n1.glycosidic);
    EXPECT_TRUE(atomRow(u, ResidueKind::kNucleic, Name3("N1 "), nullptr).glycosidic);
}

// A modified base's row places the atoms that stand elsewhere than their
// parent's namesakes: each on its parent's base, in a pair as an atom of
// that base. Pseudouridine's ring is uracil's turned over about N3-C6.
TEST(ResidueDictionary, ModifiedBasesPlaceTheirOwnAtoms) {
    for (const VariantRow& v : variantRows()) {
        const ResidueRow* parent = standardResidueOfField(v.standard);
        for (const AtomPlace& p : v.places) {
            ASSERT_TRUE(parent && parent->kind == ResidueKind::kNucleic) << v.name;
            EXPECT_TRUE(isStandardAtom(parent->name, p.atom)) << v.name << " " << text(p.atom);
            EXPECT_TRUE(isStandardAtom(parent->name, p.pairsAs)) << v.name << " " << text(p.pairsAs);
            EXPECT_EQ(p.moiety, NucleicMoiety::kBase) << v.name << " " << text(p.atom);
        }
    }
    const struct {
        const char* atom;
        Groove groove;  // with the base's own places
        const char* pairsAs;
        Groove asUracil;  // by the name alone
    } psu[] = {
        {"O4 ", Groove::kMinor, "O2 ", Groove::kMajor},    {"O2 ", Groove::kMajor, "O4 ", Groove::kMinor},
        {"N1 ", Groove::kMajor, "C5 ", Groove::kNone},     {"N3 ", Groove::kPairingEdge, "N3 ", Groove::kPairingEdge},
        {"C1'", Groove::kNone, "C1'", Groove::kNone},
    };
    for (const char* name : {"PSU", "P2U"}) {
        const auto held = std::make_unique<Structure>();
        Structure& s = *held;
        s.modifiedNames.push_back(name);
        for (const auto& a : psu) s.nucleic.append({}, 1, Name3::from(a.atom), Name3(" U "), 0, 0, ' ', 1, ' ');
        for (int j = 0; j < s.nucleic.count; ++j) {
            const NucleicPlace own = nucleicPlace(s, j, true), byName = nucleicPlace(s, j, false);
            EXPECT_EQ(own.groove, psu[j].groove) << name << " " << psu[j].atom;
            EXPECT_EQ(text(own.pairsAs), psu[j].pairsAs) << name << " " << psu[j].atom;
            EXPECT_EQ(byName.groove, psu[j].asUracil) << name << " " << psu[j].atom;
            EXPECT_EQ(text(byName.pairsAs), psu[j].atom) << name;
        }
    }
}

}  // namespace
}  // namespace varnelix
