#include "output/visual.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "output/web_assets.hpp"
#include "text/error.hpp"

namespace varnelix {

namespace {

// A Python expression for a name of any bytes: hexadecimal, so nothing in
// it can end the string or become code.
std::string pythonName(const std::string& name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        hex += kHex[u >> 4];
        hex += kHex[u & 15];
    }
    return "bytes.fromhex(\"" + hex + "\").decode(\"utf-8\", \"surrogateescape\")";
}

std::string htmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

// A page template written with what replaces each of its markers, which
// stand once each and in this order: the parts between them are found
// first, so that nothing is written of a template that lacks one.
struct Insert {
    std::string_view marker;
    std::function<void()> write;
};

void fillTemplate(Writer& out, std::string_view page, std::initializer_list<Insert> inserts) {
    std::vector<std::string_view> parts;
    for (const Insert& insert : inserts) {
        const std::size_t at = page.find(insert.marker);
        if (at == std::string_view::npos)
            throw Error("the page template lacks " + std::string(insert.marker), ErrorKind::kFile);
        parts.push_back(page.substr(0, at));
        page.remove_prefix(at + insert.marker.size());
    }
    std::size_t k = 0;
    for (const Insert& insert : inserts) {
        out.text(parts[k++]);
        insert.write();
    }
    out.text(page);
}

void dataElement(Writer& out, const std::string& json) {
    out.text("<script type=\"application/json\" id=\"varnelix-data\">");
    out.text(json);
    out.text("</script>");
}

const WebAssets& assets() {
    const WebAssets* a = webAssets();
    if (!a) {
        throw Error("this varnelix was built without the HTML report; run scripts/install-deps and build it again",
                    ErrorKind::kFile);
    }
    return *a;
}

}  // namespace

namespace {

// How the script addresses an atom: by its rank, serial - 1, within its
// model's block, a model a state. PyMOL reads serial numbers past 99999
// (hybrid-36) as 0, so serials are never used.
struct PymolAtoms {
    const CoordinateSerials& serials;
    bool states;  // several models: loaded as the states of one object

    std::string rank(int serial, int model) const {
        return std::to_string(serial - 1 - (states ? serials.modelFirst[static_cast<std::size_t>(model)] : 0));
    }
    std::string atom(int serial, int model) const {
        return "varnelix and rank " + rank(serial, model) +
               (states ? " and state " + std::to_string(model + 1) : std::string());
    }
    std::string inState(int model) const { return states ? ", state=" + std::to_string(model + 1) : std::string(); }
};

// Each model with its own atoms, as a state (the modelled hydrogens differ
// from model to model).
void writeLoading(Writer& out, const std::string& coordinateFile, bool states) {
    out.text(
        "# varnelix: the hydrogen bonds of the coordinate file beside this script.\n"
        "# Run it with: pymol <this file>. Atoms are chosen by their rank, their place in\n"
        "# the coordinate file from 0 (in its model's block, a model a state), which\n"
        "# PyMOL reads whatever the number of atoms.\n"
        "python\n"
        "import os\n"
        "from pymol import cmd\n"
        "cmd.load(os.path.join(os.path.dirname(os.path.abspath(__script__)), " +
        pythonName(coordinateFile) + "), \"varnelix\"" + (states ? ", discrete=1" : "") +
        ")\n"
        "python end\n"
        "hide everything, varnelix\n"
        "show cartoon, varnelix\n"
        "set cartoon_ring_mode, 3\n");
}

// With --flips apply the coordinates and bonds of the candidates are those
// of the turn; the table names them, the script only says so.
void writeFlipNote(Writer& out, const DerivedViews& views) {
    const long turned = std::count_if(views.flips.begin(), views.flips.end(),
                                      [](const FlipRow& f) { return f.analysedTurned; });
    if (turned > 0) {
        out.text("# --flips apply: " + std::to_string(turned) +
                 " flip candidates are drawn and bonded turned 180 degrees (see the flips table).\n");
    }
}

// The residues of every bond as sticks, model by model, a hundred atoms a
// selection.
void writeBondedResidues(Writer& out, const Result& result, const PymolAtoms& pymol) {
    const Structure& s = result.structure;
    const CoordinateSerials& serials = result.serials;
    std::map<int, std::set<int>> atoms;  // model: serials
    for (const ResultList* l : result.lists.all()) {
        const AtomTable& donors = s.table(l->donorTable());
        for (int k = 0; k < l->count(); ++k) {
            const HBondRecord& r = (*l)[k];
            const int model = donors.model[r.donor];
            atoms[model].insert(serials.atom(l->donorTable(), r.donor));
            atoms[model].insert(serials.atom(r.acceptorTable, r.acceptor));
        }
    }
    for (const auto& [model, serialsOfModel] : atoms) {
        std::string ids;
        int inLine = 0;
        const std::string inState = pymol.states ? " and state " + std::to_string(model + 1) : std::string();
        auto flush = [&] {
            if (ids.empty()) return;
            out.text("show sticks, byres (varnelix and rank " + ids + inState + ")\n");
            ids.clear();
        };
        for (int id : serialsOfModel) {
            if (!ids.empty()) ids += '+';
            ids += pymol.rank(id, model);
            if (++inLine == 100) {
                flush();
                inLine = 0;
            }
        }
        flush();
    }
}

// Each bond whose hydrogen the coordinate file holds (a best position, or
// the file's own hydrogen) a distance object from it to its acceptor, one
// group per section in the section's colour, in its model's state.
void writeBondDistances(Writer& out, const Result& result, const PymolAtoms& pymol) {
    const Structure& s = result.structure;
    const CoordinateSerials& serials = result.serials;
    const auto all = result.lists.all();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const SectionRow& row = kSectionRows[n];
        const std::vector<int>& hydrogens = serials.hydrogen[n];
        if (!hasHydrogenPosition(row) && std::count(hydrogens.begin(), hydrogens.end(), 0) == std::ssize(hydrogens))
            continue;
        const ResultList& l = *all[n];
        const AtomTable& donors = s.table(l.donorTable());
        const std::string name(row.name);
        for (int k = 0; k < l.count(); ++k) {
            if (hydrogens[static_cast<std::size_t>(k)] == 0) continue;
            const int model = donors.model[l[k].donor];
            out.text("distance " + name + "_" + std::to_string(k + 1) + ", " +
                     pymol.atom(serials.hydrogen[n][static_cast<std::size_t>(k)], model) + ", " +
                     pymol.atom(serials.atom(l[k].acceptorTable, l[k].acceptor), model) + pymol.inState(model) + "\n");
        }
        if (l.count() == 0) continue;
        out.text("group " + name + ", " + name + "_*\n");
        // PyMOL takes a colour as 0xrrggbb.
        out.text("set dash_color, 0x" + std::string(row.colour.substr(1)) + ", " + name + "_*\n");
    }
}

// Each water bridge two distances through a pseudoatom at its water.
void writeWaterBridges(Writer& out, const Result& result, const PymolAtoms& pymol) {
    const Structure& s = result.structure;
    const DerivedViews& views = result.views;
    const CoordinateSerials& serials = result.serials;
    if (views.waterBridges.empty()) return;
    // Waters are numbered in the order of the bridges, which are by water.
    std::map<int, int> placed;
    for (std::size_t k = 0; k < views.waterBridges.size(); ++k) {
        const WaterBridge& b = views.waterBridges[k];
        const int model = s.water.model[b.water];
        const auto [at, first] = placed.try_emplace(b.water, static_cast<int>(placed.size()) + 1);
        const std::string water = "water_" + std::to_string(at->second);
        if (first) {
            const Vec3 at = s.water.pos[b.water];
            out.text("pseudoatom " + water + ", pos=[" + detail::decimals(at.x, 3) + ", " +
                     detail::decimals(at.y, 3) + ", " + detail::decimals(at.z, 3) + "]" + pymol.inState(model) + "\n");
        }
        const std::string name = "water_bridge_" + std::to_string(k + 1);
        out.text("distance " + name + "_protein, " + pymol.atom(serials.atom(Table::kProtein, b.protein), model) + ", " +
                 water + pymol.inState(model) + "\n");
        out.text("distance " + name + "_nucleic, " + water + ", " +
                 pymol.atom(serials.atom(Table::kNucleic, b.nucleic), model) + pymol.inState(model) + "\n");
    }
    out.text("show spheres, water_*\nset sphere_scale, 0.25, water_*\n");
    out.text("group water_bridges, water_bridge_* water_*\n");
    out.text("set dash_color, 0x4477aa, water_bridge_*\n");
}

}  // namespace

void writePymolScript(Writer& out, const std::string& coordinateFile, const Result& result) {
    const PymolAtoms pymol{result.serials, result.serials.modelFirst.size() > 1};
    writeLoading(out, coordinateFile, pymol.states);
    writeFlipNote(out, result.views);
    writeBondedResidues(out, result, pymol);
    writeBondDistances(out, result, pymol);
    writeWaterBridges(out, result, pymol);
    out.text("hide labels\norient varnelix\n");
}

bool htmlAvailable() { return webAssets() != nullptr; }

void writeHtmlReport(Writer& out, const RunDescription& run, const Result& result, std::string_view coordinates,
                     std::string_view mapSvg) {
    const WebAssets& web = assets();
    fillTemplate(out, web.reportTemplate,
                 {{"<!--VARNELIX-COMMON-CSS-->", [&] { out.text(web.commonStyle); }},
                  {"<!--VARNELIX-3DMOL-LICENSE-->",
                   [&] {
                       out.text(htmlText(web.viewerLicence));
                       out.text("\n");
                       out.text(htmlText(web.bundledLicences));
                   }},
                  {"<!--VARNELIX-3DMOL-->", [&] { out.text(web.viewer); }},
                  {"<!--VARNELIX-DATA-->", [&] { dataElement(out, pageData(run, result, coordinates, mapSvg)); }},
                  {"<!--VARNELIX-COMMON-JS-->", [&] { out.text(web.commonScript); }}});
}

void writeIndexPage(Writer& out, const std::vector<IndexEntry>& entries) {
    const WebAssets& web = assets();
    fillTemplate(out, web.indexTemplate,
                 {{"<!--VARNELIX-COMMON-CSS-->", [&] { out.text(web.commonStyle); }},
                  {"<!--VARNELIX-DATA-->", [&] { dataElement(out, indexData(entries)); }},
                  {"<!--VARNELIX-COMMON-JS-->", [&] { out.text(web.commonScript); }}});
}

}  // namespace varnelix
