/*
 * Draws an interface map as one SVG text, with the positions already worked out in the
 * InterfaceMap and the wording looked up in the Structure and DerivedViews. interfaceSvg settles
 * the width, then lets helpers append to a single Svg buffer: legend, ladders with their
 * nucleotides, water bridges, bonds, residue boxes. SVG paints in document order, so the order of
 * these calls decides what covers what. Text from the structure goes through xmlText before it
 * reaches the buffer. The indices held by the map point into the views, the structure and the
 * result lists, so all of them must come from the same run.
 */
#include "output/interface_svg.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "geometry/hbond_energy.hpp"
#include "output/tables.hpp"
#include "structure/sections.hpp"
#include "text/escape.hpp"
#include "text/numbers.hpp"

namespace varnelix {

namespace {

constexpr std::string_view kFont = "DejaVu Sans Mono, Menlo, Consolas, Liberation Mono, Courier New, monospace";
constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD

// Coordinates with one decimal: enough for a picture, the same every run.
std::string num(double v) {
    // Trimming comes before the test for "-0", because a small negative value first reads "-0.0":
    // -0.04 becomes "-0.0", then "-0", then "0". Likewise 12.0 gives "12" and 12.34 gives "12.3".
    // The size test keeps the subtraction from wrapping on a short text.
    std::string s = fixedDecimals(v, 1);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    if (s == "-0") s = "0";
    return s;
}

// The length of the XML character at `at`: a byte below 0x80, or a
// well-formed UTF-8 sequence but U+FFFE and U+FFFF; 0 when there is none.
std::size_t xmlCharLength(std::string_view t, std::size_t at) {
    // `at` must lie inside `t`, since its byte is read before any length is known.
    const unsigned char c = static_cast<unsigned char>(t[at]);
    if (c < 0x80) return 1;
    // U+FFFE and U+FFFF are well-formed UTF-8 (EF BF BE and EF BF BF) but not characters of XML,
    // so they are turned down here. The two bytes after the first are read only once n is 3, which
    // puts them within the view.
    const std::size_t n = utf8Length(t.substr(at));
    if (n == 3 && c == 0xef && static_cast<unsigned char>(t[at + 1]) == 0xbf &&
        static_cast<unsigned char>(t[at + 2]) >= 0xbe)
        return 0;
    return n;
}

// Strips blanks at both ends only: " CA " gives "CA", and a name of nothing but blanks gives an
// empty string. The early return is needed because b would otherwise be npos in the substr below.
std::string trimmedName(std::string_view v) {
    const std::size_t b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(v.substr(b, v.find_last_not_of(' ') - b + 1));
}

// "L 10A NH1": the chain's full name, the number with its insertion code, the atom.
std::string atomAddress(const Structure& s, Table t, int i) {
    // A chain named by a single blank adds nothing, but the separating blank stays, so its address
    // starts with a blank, as in " 10 NH1". The insertion code follows the number directly and is
    // left out when blank.
    const AtomTable& a = s.table(t);
    const std::string& chain = s.chains[static_cast<std::size_t>(a.chainIndex[i])].name;
    std::string text = (chain == " " ? std::string() : chain) + " " + std::to_string(a.res[i]);
    if (a.insertion[i] != ' ') text += a.insertion[i];
    return text + " " + trimmedName(a.atom[i].view());
}

// The wording for titles that people read; the data attributes carry atomAddress instead.
std::string atomLabel(const Structure& s, Table t, int i) {
    return residueLabel(s, t, i) + " " + trimmedName(s.table(t).atom[i].view());
}

// "G12": the base's letter, the number and its insertion code; with
// `setApart`, a negative number in parentheses ("A(-73)"), which would
// otherwise read as a pair ("A-73").
std::string nucleotideText(const Structure& s, int atom, bool setApart) {
    // Only the last letter of the residue name is kept, so "DG" 12 reads "G12"; a blank name gives
    // "?12". The insertion code is added before the parentheses, so it ends up inside them: -73
    // with code B reads "A(-73B)" when set apart.
    const AtomTable& a = s.nucleic;
    const std::string name = trimmedName(a.resName[atom].view());
    std::string number = std::to_string(a.res[atom]);
    if (a.insertion[atom] != ' ') number += a.insertion[atom];
    if (setApart && a.res[atom] < 0) number = "(" + number + ")";
    return (name.empty() ? std::string("?") : name.substr(name.size() - 1)) + number;
}

// A single blank stands for a chain without a name and is spelled out here, as a blank heading
// over a strand would show nothing. atomAddress drops the blank instead.
std::string chainName(const Structure& s, int chain) {
    const std::string& n = s.chains[static_cast<std::size_t>(chain)].name;
    return n == " " ? std::string("(no chain name)") : n;
}

// A growing SVG text whose methods return the object, so that a whole element can be written as
// one chain of calls. raw() copies its argument as it is and is meant for markup; anything that
// comes from the structure must go through escaped() or attr(), or a "<" or a quote in a name
// would break the document. Nothing checks that tags are closed: each caller closes what it opens.
class Svg {
public:
    std::string text;

    Svg& raw(std::string_view t) {
        text += t;
        return *this;
    }
    Svg& escaped(std::string_view t) {
        text += xmlText(t);
        return *this;
    }
    // ` name="value"`, the value escaped.
    Svg& attr(std::string_view name, std::string_view value) {
        text += ' ';
        text += name;
        text += "=\"";
        text += xmlText(value);
        text += '"';
        return *this;
    }
    // Numbers pass through num(), so indices cast to double come out whole (12, not 12.0), while
    // finer values lose all but one decimal. A caller that needs two decimals formats the text
    // itself and uses the overload above.
    Svg& attr(std::string_view name, double value) { return attr(name, std::string_view(num(value))); }
    Svg& rect(const MapRect& r) {
        return attr("x", r.x).attr("y", r.y).attr("width", r.width).attr("height", r.height);
    }
    // The default size equals the font-size that interfaceSvg sets on the root element, so it is
    // inherited and not written. Changing one of the two means changing the other.
    Svg& label(double x, double y, std::string_view anchor, std::string_view value, double size = 11) {
        raw("<text").attr("x", x).attr("y", y).attr("text-anchor", anchor);
        if (size != 11) attr("font-size", size);
        return raw(">").escaped(value).raw("</text>\n");
    }
};

// A bond's line: 0.8 wide without strength, 3.2 at DREIDING's full well
// depth, in proportion between.
constexpr double kThinnestBond = 0.8, kWidestBond = 3.2;
// Attraction is a negative energy, hence the sign change. Half the well depth gives 0.8 + 2.4 *
// 0.5 = 2.0; an energy of zero or above stays at 0.8, and one deeper than the well stays at 3.2.
double bondWidth(float energy) {
    const double strength = std::clamp(-static_cast<double>(energy) / kHbondWellDepth, 0.0, 1.0);
    return kThinnestBond + (kWidestBond - kThinnestBond) * strength;
}

// The stronger of a bond's two positions, kcal/mol.
float bondEnergy(const Bond& b, const ResultLists& lists) {
    // A negative section means that the bond was not found at that position, so it is passed over.
    // The minimum starts from 0, so a repulsive position never counts: energies of 0.4 and -2.1
    // give -2.1, and 0.4 alone gives 0. The indices refer to records in `lists`, which must be the
    // lists the bonds were derived from.
    const auto all = lists.all();
    float energy = 0;
    for (const auto& [section, index] : {std::pair{b.planarSection, b.planarIndex}, std::pair{b.bestSection, b.bestIndex}}) {
        if (section < 0) continue;
        const HBondRecord& r = (*all[static_cast<std::size_t>(section)])[index];
        energy = std::min(energy, hbondEnergy(r.dist, r.angle));
    }
    return energy;
}

constexpr std::string_view kStrengthLegend = "wider: stronger";
// 44 is the distance from the first sample line to its text, 6.7 the width allowed per character
// and 16 the gap after it. For the 15 characters of the text this gives 44 + 100.5 + 16 = 160.5.
constexpr double strengthLegendWidth() { return 44 + 6.7 * static_cast<double>(kStrengthLegend.size()) + 16; }
// Where the legend's second row ends before the count of stretches: the
// strength's sample comes after the water bridges' (legend below).
constexpr double secondRowEnd(bool besideBonds, bool strengths) {
    // 600 and 360 repeat the values `next` takes in legend(), and the two must change together,
    // because interfaceSvg uses this sum to make the picture wide enough. With the strengths it
    // comes to 520.5, or 760.5 when the entry for bridges beside bonds is there too.
    return (besideBonds ? 600 : 360) + (strengths ? strengthLegendWidth() : 0);
}

void legend(Svg& svg, const InterfaceMap& map, bool besideBonds, bool strengths) {
    // The first row has no fixed columns: each entry moves x on by its sample, the estimated width
    // of its title and a gap. A title of 10 characters takes 22 + 67 + 16 = 105.
    double x = 12;
    for (const MapClassRow& c : kMapClasses) {
        svg.raw("<line").attr("x1", x).attr("y1", 18).attr("x2", x + 18).attr("y2", 18).attr("stroke", c.colour)
            .attr("stroke-width", 2.5).raw("/>\n");
        svg.label(x + 22, 22, "start", c.title);
        x += 22 + 6.7 * static_cast<double>(c.title.size()) + 16;
    }
    svg.raw("<line x1=\"12\" y1=\"38\" x2=\"30\" y2=\"38\" stroke=\"#555555\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n");
    svg.label(34, 42, "start", "only at a pyramidal position");
    svg.raw("<circle cx=\"252\" cy=\"38\" r=\"3\"").attr("fill", kMapWaterColour).raw("/>\n");
    svg.label(260, 42, "start", "water bridge");
    // The x at which the next optional entry of the second row starts. Each optional entry moves
    // it on, so the entries have to be written in this order, the same one that secondRowEnd adds
    // up.
    double next = 360;
    if (besideBonds) {
        svg.raw("<circle cx=\"352\" cy=\"38\" r=\"3\" fill=\"#ffffff\"").attr("stroke", kMapWaterColour)
            .raw(" stroke-width=\"1.2\"/>\n");
        svg.label(360, 42, "start", "water bridge beside a direct bond");
        next = 600;
    }
    if (strengths) {
        // Two samples, the thinnest and the widest line, drawn 22 apart and each 18 long, which
        // leaves 4 between them.
        for (const auto& [from, width] : {std::pair{next, kThinnestBond}, std::pair{next + 22, kWidestBond}})
            svg.raw("<line").attr("x1", from).attr("y1", 38).attr("x2", from + 18).attr("y2", 38)
                .attr("stroke", "#555555").attr("stroke-width", width).raw("/>\n");
        svg.label(next + 44, 42, "start", kStrengthLegend);
        next += strengthLegendWidth();
    }
    // Written only when some stretches were left out of the drawing; a map that shows them all
    // needs no note.
    if (static_cast<std::size_t>(map.stretches) > map.ladders.size()) {
        svg.label(next, 42, "start",
                  "drawn: the " + std::to_string(map.ladders.size()) + " most contacted stretches of " +
                      std::to_string(map.stretches));
    }
}

// A nucleotide that was not read: its own name in a grey box, in its place.
void unreadNucleotide(Svg& svg, const Structure& s, const InterfaceMap& map, std::size_t k) {
    const MapNucleotide& n = map.nucleotides[k];
    const UnreadResidue& u = s.summary.unreadResidues[static_cast<std::size_t>(n.unread)];
    const std::string address = nucleotideAddress(u.chain, u.number, u.insertion);
    const std::string label = u.name + " " + std::to_string(u.number) + (u.insertion != ' ' ? std::string(1, u.insertion) : "") +
                              (u.chain == " " || u.chain.empty() ? std::string() : " " + u.chain);
    const MapRect& p = n.marks[static_cast<int>(MapMark::kPhosphate)];
    const MapRect& b = n.marks[static_cast<int>(MapMark::kBase)];
    // The grey box reaches from the outer edge of the phosphate mark to that of the base mark.
    // Taking the minimum and maximum makes this work in either column, whichever of the two marks
    // lies further left.
    const double left = std::min(p.x, b.x), right = std::max(p.x + p.width, b.x + b.width);
    svg.raw("<g class=\"nucleotide unread\"").attr("data-nucleotide", label).attr("data-address", address)
        .attr("data-index", static_cast<double>(k))
        .raw(">\n<title>").escaped(label + " (not read)").raw("</title>\n<rect class=\"unread\"")
        .attr("x", left).attr("y", b.y).attr("width", right - left).attr("height", b.height)
        .raw(" rx=\"2\" fill=\"#e4e4e4\" stroke=\"#999999\"/>\n");
    svg.label((left + right) / 2, b.y + b.height / 2 + 3, "middle", u.name, 9);
    svg.raw("</g>\n");
}

void nucleotide(Svg& svg, const Structure& s, const InterfaceMap& map, std::size_t k) {
    const MapNucleotide& n = map.nucleotides[k];
    // Has to come before anything that reads n.atom: the text for an unread nucleotide is taken
    // from the summary's list of unread residues, not from the atom table.
    if (n.unread >= 0) return unreadNucleotide(svg, s, map, k);
    const std::string label = residueLabel(s, Table::kNucleic, n.atom);
    svg.raw("<g class=\"nucleotide\"").attr("data-nucleotide", label).attr("data-index", static_cast<double>(k))
        .raw(">\n<title>").escaped(label).raw("</title>\n");
    auto mark = [&](MapMark m) -> const MapRect& { return n.marks[static_cast<int>(m)]; };
    const MapRect& p = mark(MapMark::kPhosphate);
    svg.raw("<circle class=\"phosphate\"").attr("cx", p.x + p.width / 2).attr("cy", p.y + p.height / 2)
        .attr("r", p.width / 2).attr("fill", mapClassOf(MapMark::kPhosphate).tint)
        .attr("stroke", mapClassOf(MapMark::kPhosphate).colour).raw("/>\n");
    const MapRect& g = mark(MapMark::kSugar);
    const double cx = g.x + g.width / 2, cy = g.y + g.height / 2, r = g.width / 2;
    // A pentagon, point up.
    const double px[5] = {0, 0.951, 0.588, -0.588, -0.951}, py[5] = {-1, -0.309, 0.809, 0.809, -0.309};
    std::string points;
    // The vertices lie 72 degrees apart, clockwise from the top, as y grows downwards in SVG. For
    // a sugar mark 10 wide centred on 50,50 the first point is 50,45 and the second 54.8,48.5.
    for (int v = 0; v < 5; ++v) {
        if (v > 0) points += ' ';
        points += num(cx + r * px[v]);
        points += ',';
        points += num(cy + r * py[v]);
    }
    svg.raw("<polygon class=\"sugar\"").attr("points", points).attr("fill", mapClassOf(MapMark::kSugar).tint)
        .attr("stroke", mapClassOf(MapMark::kSugar).colour).raw("/>\n");
    for (const MapMark m : {MapMark::kMajor, MapMark::kMinor}) {
        svg.raw("<rect").attr("class", mapClassOf(m).name).rect(mark(m)).attr("fill", mapClassOf(m).tint).raw("/>\n");
    }
    const MapRect& b = mark(MapMark::kBase);
    // Outlined but not filled, so that whatever is already drawn beneath it still shows.
    svg.raw("<rect class=\"base\"").rect(b).attr("fill", "none").attr("stroke", "#555555").raw("/>\n");
    svg.label(b.x + b.width / 2, b.y + b.height / 2 + 3, "middle", nucleotideText(s, n.atom, map.structurePairs), 9);
    svg.raw("</g>\n");
}

// A pair drawn opposite: a rung between the two bases.
void rung(Svg& svg, const Structure& s, const InterfaceMap& map, int a, int b) {
    const MapRect& from = map.nucleotides[static_cast<std::size_t>(a)].marks[static_cast<int>(MapMark::kBase)];
    const MapRect& to = map.nucleotides[static_cast<std::size_t>(b)].marks[static_cast<int>(MapMark::kBase)];
    // The line runs from the right edge of a's base to the left edge of b's, so `a` must be the
    // nucleotide in the left column; swapped, the line would cross both boxes. The addresses are
    // written only for maps of structure pairs.
    svg.raw("<line class=\"pair\"");
    if (map.structurePairs) {
        svg.attr("data-a", nucleotideAddress(s, map.nucleotides[static_cast<std::size_t>(a)].atom))
            .attr("data-b", nucleotideAddress(s, map.nucleotides[static_cast<std::size_t>(b)].atom));
    }
    svg.attr("x1", from.x + from.width).attr("y1", from.y + from.height / 2)
        .attr("x2", to.x).attr("y2", to.y + to.height / 2).raw(" stroke=\"#888888\" stroke-width=\"2\"/>\n");
}

// A stem of a chain's secondary structure: its rungs in one group, and a
// hairpin's loop closed by an arc below them.
void stem(Svg& svg, const Structure& s, const InterfaceMap& map, const MapLadder& l, double left, double right,
          double bottom) {
    svg.raw("<g class=\"helix\"").attr("data-chain", chainName(s, l.leftChain)).raw(">\n");
    for (const auto& [a, b] : l.rungs) rung(svg, s, map, a, b);
    svg.raw("</g>\n");
    if (!l.folded) return;
    // Half an ellipse, as wide as the distance between the columns and 12 deep; the sweep flag 0
    // makes it bulge downwards on the way from left to right. With left 40, right 160 and bottom
    // 200 it starts at y 186, has radii 60 and 12, and reaches down to 198.
    const double y = bottom - 14;
    std::string d = "M" + num(left) + "," + num(y) + " A" + num((right - left) / 2) + "," + num(12) + " 0 0 0 " +
                    num(right) + "," + num(y);
    svg.raw("<path class=\"hairpin\" fill=\"none\" stroke=\"#888888\" stroke-width=\"1.5\"").attr("d", d).raw("/>\n");
}

void ladder(Svg& svg, const Structure& s, const InterfaceMap& map, const MapLadder& l) {
    const double top = l.y + 18, bottom = l.y + l.height - 8;
    const double left = l.leftX + 36, right = l.rightX - 36;
    // The ends of the strands; a piece of a wrapped duplex goes on above or
    // below ("..."); a folded chain turns at its loop.
    constexpr std::string_view kGoesOn = "\xe2\x8b\xae";  // U+22EE, vertical ellipsis
    svg.label(left, top - 6, "middle", chainName(s, l.leftChain), 10);
    // A stem gets its chain's name but no strand ends, so it leaves here, after the first label
    // and before the 5' and 3' marks. Below, the left strand reads 5' to 3' downwards and the
    // right one the other way, which is why their marks are swapped.
    if (l.stem) return stem(svg, s, map, l, left, right, bottom);
    svg.label(left, top + 6, "middle", l.continuesAbove ? kGoesOn : "5'", 9);
    if (!l.folded) svg.label(left, bottom, "middle", l.continuesBelow ? kGoesOn : "3'", 9);
    if (l.rightChain >= 0) {
        svg.label(right, top - 6, "middle", chainName(s, l.rightChain), 10);
        svg.label(right, top + 6, "middle", l.continuesAbove ? kGoesOn : "3'", 9);
        if (!l.folded) svg.label(right, bottom, "middle", l.continuesBelow ? kGoesOn : "5'", 9);
    }
    if (l.folded) {
        const double y = bottom - 18;
        // A quadratic curve under the loop, from one column to the other.
        std::string d;
        // Start, control point and end of the curve, joined by the separators chosen by k: left
        // 40, right 160 and y 100 give "M40,100 Q100,116 160,100". A quadratic curve reaches only
        // halfway to its control point, so this one goes down to 108.
        const double points[6] = {left, y, (left + right) / 2, y + 16, right, y};
        for (int k = 0; k < 6; ++k) {
            d += k == 0 ? "M" : k == 2 ? " Q" : k == 4 ? " " : ",";
            d += num(points[k]);
        }
        svg.raw("<path class=\"fold\" fill=\"none\" stroke=\"#888888\" stroke-width=\"1.5\"").attr("d", d).raw("/>\n");
    }
    // The group is opened under the same condition that closes it after the rungs. The two tests
    // must stay alike, or the tags no longer match.
    if (map.structurePairs && !l.rungs.empty()) {
        svg.raw("<g class=\"helix\"").attr("data-chain", chainName(s, l.leftChain));
        if (l.rightChain >= 0 && l.rightChain != l.leftChain) svg.attr("data-partner-chain", chainName(s, l.rightChain));
        svg.raw(">\n");
    }
    for (const auto& [a, b] : l.rungs) rung(svg, s, map, a, b);
    if (map.structurePairs && !l.rungs.empty()) svg.raw("</g>\n");
}

// A multi-branch loop's ring and the tertiary pairs (a thin dashed line
// between the two bases): drawn before the nucleotides, whose marks then lie
// over them where they pass.
void ringsAndTertiaryPairs(Svg& svg, const Structure& s, const InterfaceMap& map) {
    // A ring through the loop's nucleotides in order, from the closing
    // stem's foot through the branches' heads hanging below it and back.
    for (const std::vector<int>& ring : map.rings) {
        // A negative ladder marks a nucleotide without a place in the picture. One such member
        // drops the whole ring, since a path through the rest would show a loop that is not there.
        // A ring must not be empty, as its first and last members are read below.
        const bool drawn = std::all_of(ring.begin(), ring.end(), [&](int n) {
            return map.nucleotides[static_cast<std::size_t>(n)].ladder >= 0;
        });
        if (!drawn) continue;
        std::string d;
        for (const int n : ring) {
            const MapRect& b = map.nucleotides[static_cast<std::size_t>(n)].marks[static_cast<int>(MapMark::kBase)];
            d += (d.empty() ? "M" : " L") + num(b.x + b.width / 2) + "," + num(b.y + b.height / 2);
        }
        d += " Z";
        const MapNucleotide& first = map.nucleotides[static_cast<std::size_t>(ring.front())];
        svg.raw("<path class=\"ring\" fill=\"none\" stroke=\"#aaaaaa\" stroke-width=\"1\" stroke-dasharray=\"1 3\"")
            .attr("data-chain", chainName(s, first.chain)).attr("data-a", nucleotideAddress(s, first.atom))
            .attr("data-b", nucleotideAddress(s, map.nucleotides[static_cast<std::size_t>(ring.back())].atom))
            .attr("d", d).raw("><title>multi-branch loop</title></path>\n");
    }
    for (const auto& [a, b] : map.tertiary) {
        const MapNucleotide& x = map.nucleotides[static_cast<std::size_t>(a)];
        const MapNucleotide& y = map.nucleotides[static_cast<std::size_t>(b)];
        // With either end missing from the picture there is nowhere for the line to go, so the
        // pair is left out.
        if (x.ladder < 0 || y.ladder < 0) continue;
        const MapRect& from = x.marks[static_cast<int>(MapMark::kBase)];
        const MapRect& to = y.marks[static_cast<int>(MapMark::kBase)];
        svg.raw("<line class=\"pair tertiary\"").attr("data-a", nucleotideAddress(s, x.atom))
            .attr("data-b", nucleotideAddress(s, y.atom)).attr("x1", from.x + from.width / 2)
            .attr("y1", from.y + from.height / 2).attr("x2", to.x + to.width / 2).attr("y2", to.y + to.height / 2)
            .raw(" stroke=\"#888888\" stroke-width=\"0.8\" stroke-dasharray=\"2 2\"/>\n");
    }
}

// A chain's break: two short strokes across the backbone between the rows
// of the neighbours, where both stand in one column.
void chainBreaks(Svg& svg, const InterfaceMap& map) {
    for (const auto& [a, b] : map.breaks) {
        const MapNucleotide& x = map.nucleotides[static_cast<std::size_t>(a)];
        const MapNucleotide& y = map.nucleotides[static_cast<std::size_t>(b)];
        // The strokes go halfway between the two rows, which lies on the backbone only if both
        // neighbours stand in the same ladder and the same column. Any other break is not drawn.
        if (x.ladder < 0 || x.ladder != y.ladder || x.right != y.right) continue;
        const MapRect& p = x.marks[static_cast<int>(MapMark::kPhosphate)];
        const double cx = p.x + p.width / 2, cy = (x.y + y.y) / 2;
        std::string d;
        // Two parallel strokes, 5 apart and rising to the right. For cx 50 and cy 100 the path is
        // "M43,99.5 L57,95.5 M43,104.5 L57,100.5".
        for (const double shift : {-2.5, 2.5}) {
            d += (d.empty() ? "M" : " M") + num(cx - 7) + "," + num(cy + shift + 2) + " L" + num(cx + 7) + "," +
                 num(cy + shift - 2);
        }
        svg.raw("<path class=\"chain-break\" fill=\"none\" stroke=\"#1d2430\" stroke-width=\"1.2\"").attr("d", d)
            .raw("><title>chain break</title></path>\n");
    }
}

// A line's route as SVG points; a bridge's with its water on its leg.
std::string routePoints(const MapLine& line, bool water) {
    std::string points;
    auto add = [&points](double x, double y) {
        if (!points.empty()) points += ' ';
        points += num(x);
        points += ',';
        points += num(y);
    };
    for (std::size_t k = 0; k < line.routeLength; ++k) {
        add(line.route[k].x, line.route[k].y);
        // The water is added after the point that starts its leg, and so before the one that ends
        // it: with three points and waterLeg 1 the order is first, second, water, third.
        if (water && k == line.waterLeg) add(line.waterX, line.waterY);
    }
    return points;
}

// Bit n of the mask stands for row n of kSectionRows, so a mask of 5 names rows 0 and 2, in table
// order and with a blank between them.
std::string sectionNames(unsigned sections) {
    std::string names;
    for (std::size_t n = 0; n < kSectionRows.size(); ++n)
        if (sections & (1u << n)) {
            if (!names.empty()) names += ' ';
            names += kSectionRows[n].name;
        }
    return names;
}

}  // namespace

// Makes any byte string fit for both element text and quoted attribute values. Bytes that are not
// well-formed UTF-8, and control characters XML does not allow, become U+FFFD; valid multi-byte
// characters are copied whole. For example "a<", then byte 01, then "b" gives "a&lt;", U+FFFD,
// "b".
std::string xmlText(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t k = 0; k < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[k]);
        const std::size_t n = xmlCharLength(t, k);
        if (n == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            out += kReplacement;
            // Moves on by one byte only, since a broken sequence has no known length. The next
            // byte is tested afresh, so a valid character right after a bad byte is kept.
            ++k;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Tab, newline and carriage return are written as references because an XML parser
            // turns the bare characters into blanks inside an attribute value.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out.append(t.substr(k, n));
        }
        k += n;
    }
    return out;
}

std::string interfaceSvg(const Structure& s, const DerivedViews& views, const InterfaceMap& map,
                         const ResultLists* strengths) {
    bool besideBonds = false;
    // Found before anything is written, as both the width and the legend depend on it. Only
    // bridges that are drawn count, so the legend never explains a mark that is not in the
    // picture.
    for (const MapLine& line : map.bridges) besideBonds = besideBonds || (line.besideBond && isDrawn(map, line));
    // The strength's sample widens a narrow picture rather than leave it.
    const double width = strengths ? std::max(map.width, secondRowEnd(besideBonds, true)) : map.width;
    Svg svg;
    // The XML declaration must be the very first text of the document; nothing may be added to the
    // buffer before it.
    svg.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"interface-map\" version=\"1.1\"")
        .attr("width", width).attr("height", map.height)
        .attr("viewBox", "0 0 " + num(width) + " " + num(map.height))
        .attr("font-family", kFont).attr("font-size", 11).attr("fill", "#1d2430").raw(">\n");
    svg.raw("<rect class=\"background\" x=\"0\" y=\"0\"").attr("width", width).attr("height", map.height)
        .raw(" fill=\"#ffffff\"/>\n");

    legend(svg, map, besideBonds, strengths != nullptr);

    svg.raw("<g class=\"ladders\">\n");
    for (const MapLadder& l : map.ladders) ladder(svg, s, map, l);
    ringsAndTertiaryPairs(svg, s, map);
    // Nucleotides follow the rungs, rings and tertiary pairs so that their marks cover the lines.
    // k counts the nucleotides without a place too, so data-index stays the index into
    // map.nucleotides.
    for (std::size_t k = 0; k < map.nucleotides.size(); ++k)
        if (map.nucleotides[k].ladder >= 0) nucleotide(svg, s, map, k);
    chainBreaks(svg, map);
    svg.raw("</g>\n");

    // Lines under the boxes, water bridges under the bonds.
    svg.raw("<g class=\"bridges\">\n");
    for (const MapLine& line : map.bridges) {
        if (!isDrawn(map, line)) continue;
        // line.source is the bridge's index in views.waterBridges. It is also written as
        // data-bridge, so a drawn line can be traced back to its entry.
        const WaterBridge& w = views.waterBridges[line.source];
        const MapClassRow& c = mapClassOf(line.mark);
        const double wx = line.waterX, wy = line.waterY;
        svg.raw("<g class=\"water-bridge\"").attr("data-protein", atomAddress(s, Table::kProtein, w.protein))
            .attr("data-nucleic", atomAddress(s, Table::kNucleic, w.nucleic))
            .attr("data-bridge", static_cast<double>(line.source)).attr("data-box", line.residue)
            .attr("data-nucleotide", line.nucleotide)
            .attr("data-model", s.models[static_cast<std::size_t>(s.water.model[w.water])])
            .attr("data-class", c.name);
        // Written only if the views looked for direct bonds; a missing attribute thus differs from
        // "no".
        if (views.bridgeDirectBonds) svg.attr("data-direct-bond", w.directBond ? "yes" : "no");
        svg.raw(">\n<title>")
            .escaped(atomLabel(s, Table::kProtein, w.protein) + " \xc2\xb7 water \xc2\xb7 " +
                     atomLabel(s, Table::kNucleic, w.nucleic) + " (" + std::string(c.title) +
                     (w.directBond ? "; beside a direct bond" : "") + ")")
            .raw("</title>\n<polyline fill=\"none\"")
            .attr("points", routePoints(line, true))
            .attr("stroke", kMapWaterColour).raw(" stroke-width=\"1\" stroke-dasharray=\"1 2\"/>\n<circle class=\"water\"")
            .attr("cx", wx).attr("cy", wy).attr("r", 3);
        // Beside a direct bond: an open ring, bent off the bond's line.
        if (w.directBond) svg.attr("fill", "#ffffff").attr("stroke", kMapWaterColour).attr("stroke-width", 1.2);
        else svg.attr("fill", kMapWaterColour);
        svg.raw("/>\n</g>\n");
    }
    svg.raw("</g>\n<g class=\"bonds\">\n");
    for (const MapLine& line : map.bonds) {
        if (!isDrawn(map, line)) continue;
        const Bond& b = views.bonds[line.source];
        const MapClassRow& c = mapClassOf(line.mark);
        // Found only at the best position of a nonplanar amino group.
        const bool pyramidal = b.planarSection < 0 && b.bestSection >= 0 &&
                               kSectionRows[static_cast<std::size_t>(b.bestSection)].kind == SectionKind::kBestPosition;
        const std::string sections = sectionNames(b.sections);
        // The 0 is only a filler: without the lists neither the width nor data-energy uses it.
        const float energy = strengths ? bondEnergy(b, *strengths) : 0.0f;
        svg.raw("<polyline class=\"bond\" fill=\"none\"").attr("points", routePoints(line, false))
            .attr("stroke", c.colour);
        // Formatted here with two decimals, because the overload for numbers would round to one
        // and let bonds of different strength share a width: 2.04 and 1.96 would both read 2.
        if (strengths) svg.attr("stroke-width", std::string_view(fixedDecimals(bondWidth(energy), 2)));
        else svg.attr("stroke-width", 1.6);
        if (pyramidal) svg.attr("stroke-dasharray", "4 3");
        // Of an ensemble, as strong as the share of models with the contact.
        if (map.structurePairs && views.models > 1)
            svg.attr("stroke-opacity", std::string_view(fixedDecimals(std::max(0.2, line.share), 2)))
                .attr("data-share", std::string_view(fixedDecimals(line.share, 2)));
        svg.attr("data-donor", atomAddress(s, b.donorTable, b.donor))
            .attr("data-acceptor", atomAddress(s, b.acceptorTable, b.acceptor))
            .attr("data-bond", static_cast<double>(line.source)).attr("data-box", line.residue)
            .attr("data-nucleotide", line.nucleotide)
            .attr("data-model", s.models[static_cast<std::size_t>(s.table(b.donorTable).model[b.donor])])
            .attr("data-sections", sections).attr("data-class", c.name);
        if (strengths) svg.attr("data-energy", std::string_view(realText(energy, 3)));
        svg.raw("><title>")
            .escaped(atomLabel(s, b.donorTable, b.donor) + " \xc2\xb7 " + trimmedName(b.hydrogen.view()) + " \xe2\x86\x92 " +
                     atomLabel(s, b.acceptorTable, b.acceptor) + " (" + std::string(c.title) + "; " + sections + ")")
            .raw("</title></polyline>\n");
    }
    svg.raw("</g>\n<g class=\"residues\">\n");
    // r is the index into map.residues, so a box that is not drawn leaves a gap in the data-box
    // numbers instead of shifting those after it. The boxes come last and so cover the ends of the
    // lines.
    for (std::size_t r = 0; r < map.residues.size(); ++r) {
        const MapResidue& box = map.residues[r];
        if (!box.drawn) continue;
        svg.raw("<g class=\"residue\"").attr("data-residue", box.label).attr("data-box", static_cast<double>(r))
            .raw(">\n<title>").escaped(box.label).raw("</title>\n<rect").rect(box.box)
            .raw(" rx=\"3\" fill=\"#f3f5f8\" stroke=\"#1d2430\"/>\n");
        svg.label(box.box.x + box.box.width / 2, box.box.y + box.box.height / 2 + 4, "middle", box.label);
        svg.raw("</g>\n");
    }
    svg.raw("</g>\n</svg>\n");
    // A member of a local object is not moved on return by itself; without std::move the whole
    // text would be copied.
    return std::move(svg.text);
}

}  // namespace varnelix
