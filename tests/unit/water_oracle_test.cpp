// Water bridges of real complexes against every triple of atoms their files
// hold: protein atom, water oxygen, nucleic-acid atom, enumerated by brute
// force from the coordinates as the file gives them and judged by the rules
// of README (Where each bond lands: Water bridges) written out afresh here.
// The program's water table must hold exactly those triples, with their
// distances and angles as printed; so must it for an ensemble, whose models
// are analysed one at a time as they are read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.hpp"
#include "temp_dir.hpp"

namespace varnelix {
namespace {

struct FileAtom {
    int model = 1;
    std::string chain, residue, number, insertion, altloc, atom;
    double x = 0, y = 0, z = 0;
};

std::string trimmed(const std::string& text) {
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

// The ATOM and HETATM records of a PDB file, hydrogens left out, each with
// the model it stands in.
std::vector<FileAtom> fileAtoms(const std::string& text) {
    std::vector<FileAtom> atoms;
    int model = 1;
    for (std::string line : test::linesOf(text)) {
        if (line.rfind("MODEL", 0) == 0) model = std::atoi(line.substr(10).c_str());
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        line.resize(80, ' ');
        FileAtom a;
        a.model = model;
        a.atom = trimmed(line.substr(12, 4));
        a.altloc = trimmed(line.substr(16, 1));
        a.residue = trimmed(line.substr(17, 3));
        a.chain = trimmed(line.substr(21, 1));
        a.number = trimmed(line.substr(22, 4));
        a.insertion = trimmed(line.substr(26, 1));
        a.x = std::atof(line.substr(30, 8).c_str());
        a.y = std::atof(line.substr(38, 8).c_str());
        a.z = std::atof(line.substr(46, 8).c_str());
        const std::string element = trimmed(line.substr(76, 2));
        if (element == "H" || element == "D" || (element.empty() && a.atom[0] == 'H')) continue;
        atoms.push_back(a);
    }
    return atoms;
}

bool oneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

bool isWater(const FileAtom& a) { return oneOf(a.residue, {"HOH", "WAT", "DOD", "H2O"}); }
bool isAminoAcid(const FileAtom& a) {
    return oneOf(a.residue, {"GLY", "ALA", "VAL", "LEU", "ILE", "MET", "PRO", "PHE", "TRP", "SER", "THR", "ASN", "GLN",
                             "TYR", "LYS", "CYS", "ARG", "HIS", "ASP", "GLU"});
}
bool isNucleotide(const FileAtom& a) { return oneOf(a.residue, {"DA", "DC", "DG", "DT", "A", "C", "G", "U"}); }

// Protein atoms that can take part: every oxygen and sulphur accepts; the
// nitrogens that carry a hydrogen donate (the backbone's but proline's, and
// those of the side chains), and histidine's ring nitrogens accept as well.
bool proteinCanBond(const FileAtom& a) {
    if (a.atom[0] == 'O' || a.atom[0] == 'S') return true;
    if (a.atom == "N") return a.residue != "PRO";
    return (a.residue == "ARG" && oneOf(a.atom, {"NE", "NH1", "NH2"})) || (a.residue == "ASN" && a.atom == "ND2") ||
           (a.residue == "GLN" && a.atom == "NE2") || (a.residue == "HIS" && oneOf(a.atom, {"ND1", "NE2"})) ||
           (a.residue == "LYS" && a.atom == "NZ") || (a.residue == "TRP" && a.atom == "NE1");
}

// Nucleic-acid atoms that can take part: oxygens and nitrogens, but the
// nitrogen that carries the sugar, which neither donates nor accepts.
bool nucleicCanBond(const FileAtom& a) {
    if (a.atom[0] == 'O') return true;
    if (a.atom[0] != 'N') return false;
    const bool purine = oneOf(a.residue, {"DA", "DG", "A", "G"});
    return a.atom != (purine ? "N9" : "N1");
}

double distance(const FileAtom& a, const FileAtom& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Degrees at b between a and c.
double angleAt(const FileAtom& a, const FileAtom& b, const FileAtom& c) {
    const double u[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, v[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    const double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (distance(a, b) * distance(c, b));
    return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / M_PI;
}

// How the water table names a bridge.
std::string keyOf(const FileAtom& p, const FileAtom& w, const FileAtom& n) {
    std::ostringstream k;
    k << p.model << " " << p.chain << "/" << p.residue << "/" << p.number << p.insertion << "/" << p.altloc << "/"
      << p.atom << " ~ " << w.chain << "/" << w.number << w.insertion << "/" << w.altloc << " ~ " << n.chain << "/"
      << n.residue << "/" << n.number << n.insertion << "/" << n.altloc << "/" << n.atom;
    return k.str();
}

struct Measured {
    double proteinWater, waterNucleic, angle;
};

struct OracleCase {
    const char* entry;
    std::vector<std::string> flags;
    double cutoff;  // -NH
    int models = 1;  // more: an ensemble, its models read and analysed one at a time
};

void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.entry << " -NH " << c.cutoff << ", " << c.models << " model(s)"; }

class WaterBridgeOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(WaterBridgeOracle, TheWaterTableHoldsEveryTripleTheCoordinatesGiveAndNoOther) {
    const OracleCase& c = GetParam();
    test::TempDir dir;
    std::string input = std::string(VARNELIX_COMPLEXES) + "/" + c.entry + ".pdb", stem = c.entry;
    if (c.models > 1) {
        stem += "_models";
        input = (dir / (stem + ".pdb")).string();
        test::writeFile(input, test::ensembleOf(test::slurp(std::string(VARNELIX_COMPLEXES) + "/" + c.entry + ".pdb"), c.models));
    }
    std::vector<std::string> args = c.flags;
    args.insert(args.end(), {"--tsv", "--water", "--out-dir", dir.path().string(), input});
    const test::RunOutputs run = test::runCaptured(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;

    // Bounds on the far side of a rounding step are left to either side: the
    // program measures in float, this in double.
    constexpr double kMinContact = 2.5, kMinAngle = 75.0, kMaxAngle = 140.0, kEdge = 1e-4;
    auto near = [](double value, double bound, double edge) { return std::fabs(value - bound) < edge; };
    const std::vector<FileAtom> atoms = fileAtoms(test::slurp(input));
    std::vector<const FileAtom*> protein, water, nucleic;
    for (const FileAtom& a : atoms) {
        if (isWater(a)) water.push_back(&a);
        else if (isAminoAcid(a) && proteinCanBond(a)) protein.push_back(&a);
        else if (isNucleotide(a) && nucleicCanBond(a)) nucleic.push_back(&a);
    }
    std::map<std::string, Measured> expected;
    std::set<std::string> either;
    for (const FileAtom* w : water) {
        for (const FileAtom* p : protein) {
            if (p->model != w->model) continue;
            const double pw = distance(*p, *w);
            if (pw > c.cutoff + kEdge || pw < kMinContact - kEdge) continue;
            for (const FileAtom* n : nucleic) {
                if (n->model != w->model) continue;
                const double wn = distance(*w, *n);
                if (wn > c.cutoff + kEdge || wn < kMinContact - kEdge) continue;
                const double angle = angleAt(*p, *w, *n);
                if (angle < kMinAngle - 1e-3 || angle > kMaxAngle + 1e-3) continue;
                const std::string key = keyOf(*p, *w, *n);
                expected[key] = {pw, wn, angle};
                if (near(pw, c.cutoff, kEdge) || near(wn, c.cutoff, kEdge) || near(pw, kMinContact, kEdge) ||
                    near(wn, kMinContact, kEdge) || near(angle, kMinAngle, 1e-3) || near(angle, kMaxAngle, 1e-3))
                    either.insert(key);
            }
        }
    }
    ASSERT_FALSE(expected.empty()) << "a complex without bridges checks nothing";

    std::set<std::string> reported;
    for (const auto& row : test::tsvRows(test::slurp(dir / (stem + "_HB_water.tsv")))) {
        auto atom = [&row](const std::string& side) {
            FileAtom a;
            a.model = std::atoi(row.at("model").c_str());
            a.chain = row.at(side + "_chain");
            a.residue = side == "water" ? "" : row.at(side + "_residue");
            a.number = row.at(side + "_number");
            a.insertion = row.at(side + "_insertion");
            a.altloc = row.at(side + "_altloc");
            a.atom = side == "water" ? "" : row.at(side + "_atom");
            return a;
        };
        const FileAtom p = atom("protein"), n = atom("nucleic");
        const FileAtom w = atom("water");
        const std::string key = keyOf(p, w, n);  // a water by its place alone, as the table names it
        const auto found = expected.find(key);
        reported.insert(key);
        if (found == expected.end()) {
            ADD_FAILURE() << "reported, but no such triple lies within the bounds: " << key;
            continue;
        }
        const Measured& m = found->second;
        // Equal as printed, three decimals for a distance and one for the
        // angle: half a printed step apart at most, and what float gives
        // where double rounds the other way.
        EXPECT_NEAR(std::atof(row.at("protein_water").c_str()), m.proteinWater, 0.0005 + 1e-5) << key;
        EXPECT_NEAR(std::atof(row.at("water_nucleic").c_str()), m.waterNucleic, 0.0005 + 1e-5) << key;
        EXPECT_NEAR(std::atof(row.at("angle").c_str()), m.angle, 0.05 + 1e-3) << key;
    }
    for (const auto& [key, m] : expected)
        if (!reported.count(key) && !either.count(key))
            ADD_FAILURE() << "not reported: " << key << " at " << m.proteinWater << ", " << m.waterNucleic << ", "
                          << m.angle << " degrees";
}

INSTANTIATE_TEST_SUITE_P(
    Complexes, WaterBridgeOracle,
    testing::Values(OracleCase{"1TRO", {}, 3.5}, OracleCase{"1TRO", {"-NH", "3.2"}, 3.2}, OracleCase{"1TRO", {}, 3.5, 3},
                    OracleCase{"1A74", {}, 3.5}, OracleCase{"1EA4", {}, 3.5}, OracleCase{"2IRF", {}, 3.5},
                    OracleCase{"3CRO", {}, 3.5}, OracleCase{"5UGO", {}, 3.5}),
    [](const testing::TestParamInfo<OracleCase>& info) {
        return std::string(info.param.entry) + (info.param.flags.empty() ? "" : "_NH_3_2") +
               (info.param.models > 1 ? "_models" : "");
    });

}  // namespace
}  // namespace varnelix
