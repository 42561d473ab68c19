#include "output/visual.hpp"

#include <algorithm>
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

// The parts of a template between its markers, which must stand in order.
std::vector<std::string_view> splitAt(std::string_view page, std::initializer_list<std::string_view> markers) {
    std::vector<std::string_view> parts;
    for (std::string_view m : markers) {
        const std::size_t at = page.find(m);
        if (at == std::string_view::npos) throw Error("the page template lacks " + std::string(m), ErrorKind::kFile);
        parts.push_back(page.substr(0, at));
        page.remove_prefix(at + m.size());
    }
    parts.push_back(page);
    return parts;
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

const WebAssets& assets() {
    const WebAssets* a = webAssets();
    if (!a) {
        throw Error("this varnelix was built without the HTML report; run scripts/install-deps and build it again",
                    ErrorKind::kFile);
    }
    return *a;
}

}  // namespace

void writePymolScript(Writer& out, const std::string& coordinateFile, const Result& result) {
    const Structure& s = result.structure;
    const ResultLists& lists = result.lists;
    const DerivedViews& views = result.views;
    const CoordinateSerials& serials = result.serials;
    // Several models are loaded as the states of one object, each with its
    // own atoms (the modelled hydrogens differ from model to model).
    const bool states = serials.modelFirst.size() > 1;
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
    // With --flips apply the coordinates and bonds of the candidates are
    // those of the turn; the table names them, the script only says so.
    const long turned = std::count_if(views.flips.begin(), views.flips.end(),
                                      [](const FlipRow& f) { return f.analysedTurned; });
    if (turned > 0) {
        out.text("# --flips apply: " + std::to_string(turned) +
                 " flip candidates are drawn and bonded turned 180 degrees (see the flips table).\n");
    }
    // PyMOL reads serial numbers past 99999 (hybrid-36) as 0: atoms are
    // addressed by their place in the file instead, within their model.
    auto rank = [&](int serial, int model) {
        return std::to_string(serial - 1 - (states ? serials.modelFirst[static_cast<std::size_t>(model)] : 0));
    };
    auto atom = [&](int serial, int model) {
        return "varnelix and rank " + rank(serial, model) +
               (states ? " and state " + std::to_string(model + 1) : std::string());
    };
    auto inState = [&](int model) { return states ? ", state=" + std::to_string(model + 1) : std::string(); };
    // The residues of every bond as sticks, model by model.
    std::map<int, std::set<int>> atoms;  // model: serials
    const auto all = lists.all();
    for (const ResultList* l : all) {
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
        const std::string inState = states ? " and state " + std::to_string(model + 1) : std::string();
        auto flush = [&] {
            if (ids.empty()) return;
            out.text("show sticks, byres (varnelix and rank " + ids + inState + ")\n");
            ids.clear();
        };
        for (int id : serialsOfModel) {
            if (!ids.empty()) ids += '+';
            ids += rank(id, model);
            if (++inLine == 100) {
                flush();
                inLine = 0;
            }
        }
        flush();
    }
    // Each bond whose hydrogen the coordinate file holds (a best position,
    // or the file's own hydrogen) a distance object from it to its acceptor,
    // one group per section, in its model's state.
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
                     atom(serials.hydrogen[n][static_cast<std::size_t>(k)], model) + ", " +
                     atom(serials.atom(l[k].acceptorTable, l[k].acceptor), model) + inState(model) + "\n");
        }
        if (l.count() == 0) continue;
        out.text("group " + name + ", " + name + "_*\n");
        // PyMOL takes a colour as 0xrrggbb.
        out.text("set dash_color, 0x" + std::string(row.colour.substr(1)) + ", " + name + "_*\n");
    }
    // Each water bridge two distances through a pseudoatom at its water.
    if (!views.waterBridges.empty()) {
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
                         detail::decimals(at.y, 3) + ", " + detail::decimals(at.z, 3) + "]" + inState(model) + "\n");
            }
            const std::string name = "water_bridge_" + std::to_string(k + 1);
            out.text("distance " + name + "_protein, " + atom(serials.atom(Table::kProtein, b.protein), model) + ", " +
                     water + inState(model) + "\n");
            out.text("distance " + name + "_nucleic, " + water + ", " +
                     atom(serials.atom(Table::kNucleic, b.nucleic), model) + inState(model) + "\n");
        }
        out.text("show spheres, water_*\nset sphere_scale, 0.25, water_*\n");
        out.text("group water_bridges, water_bridge_* water_*\n");
        out.text("set dash_color, 0x4477aa, water_bridge_*\n");
    }
    out.text("hide labels\norient varnelix\n");
}

bool htmlAvailable() { return webAssets() != nullptr; }

void writeHtmlReport(Writer& out, const RunDescription& run, const Result& result, std::string_view coordinates,
                     std::string_view mapSvg) {
    const WebAssets& web = assets();
    const std::vector<std::string_view> parts =
        splitAt(web.reportTemplate, {"<!--VARNELIX-3DMOL-LICENSE-->", "<!--VARNELIX-3DMOL-->", "<!--VARNELIX-DATA-->"});
    out.text(parts[0]);
    out.text(htmlText(web.viewerLicence));
    out.text("\n");
    out.text(htmlText(web.bundledLicences));
    out.text(parts[1]);
    out.text(web.viewer);
    out.text(parts[2]);
    out.text("<script type=\"application/json\" id=\"varnelix-data\">");
    out.text(pageData(run, result, coordinates, mapSvg));
    out.text("</script>");
    out.text(parts[3]);
}

void writeIndexPage(Writer& out, const std::vector<IndexEntry>& entries) {
    const std::vector<std::string_view> parts = splitAt(assets().indexTemplate, {"<!--VARNELIX-DATA-->"});
    out.text(parts[0]);
    out.text("<script type=\"application/json\" id=\"varnelix-data\">");
    out.text(indexData(entries));
    out.text("</script>");
    out.text(parts[1]);
}

}  // namespace varnelix
