#include "derived/map_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "derived/map_sizes.hpp"

namespace varnelix::map_layout {

namespace {

// Positions of boxes in one lane, in order, each at least a pitch below the
// one before, as near as can be to where they want to be: the least-squares
// answer, by pooling adjacent violators (linear).
std::vector<double> spreadBoxes(const std::vector<double>& wanted) {
    struct Block {
        double sum;
        int count;
        double mean() const { return sum / count; }
    };
    std::vector<Block> blocks;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        blocks.push_back({wanted[k] - static_cast<double>(k) * kBoxPitch, 1});
        while (blocks.size() > 1 && blocks[blocks.size() - 2].mean() > blocks.back().mean()) {
            blocks[blocks.size() - 2].sum += blocks.back().sum;
            blocks[blocks.size() - 2].count += blocks.back().count;
            blocks.pop_back();
        }
    }
    std::vector<double> placed;
    for (const Block& b : blocks)
        for (int c = 0; c < b.count; ++c) placed.push_back(b.mean() + static_cast<double>(placed.size()) * kBoxPitch);
    return placed;
}

double labelWidth(const std::string& label) {
    std::size_t characters = 0;  // code points: continuation bytes do not count
    for (const char c : label)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++characters;
    return kBoxPadding + kCharWidth * static_cast<double>(characters);
}

// The marks of a nucleotide whose column's outer edge is at `outer`;
// mirrored in a right column.
void placeMarks(MapNucleotide& n, double outer) {
    const double y = n.y;
    auto span = [&](double from, double width) { return n.right ? outer - from - width : outer + from; };
    n.marks[static_cast<int>(MapMark::kPhosphate)] = {span(1, 10), y - 5, 10, 10};
    n.marks[static_cast<int>(MapMark::kSugar)] = {span(16, 11), y - 5.5, 11, 11};
    n.marks[static_cast<int>(MapMark::kMajor)] = {span(32, 40), y - 8, 40, 8};
    n.marks[static_cast<int>(MapMark::kMinor)] = {span(32, 40), y, 40, 8};
    n.marks[static_cast<int>(MapMark::kBase)] = {span(32, 40), y - 8, 40, 16};
}

// Where a residue's box would stand.
struct Wish {
    int ladder = -1;
    bool right = false;
    double y = 0;
};

// Each box beside the place of ladders it touches most, on the side of the
// column it touches most (of a single column: backbone left, base right).
void chooseLadders(const InterfaceMap& map, std::vector<Wish>& wishes) {
    std::vector<std::map<int, std::pair<int, int>>> touches(map.residues.size());  // ladder: (left, right)
    for (const auto* lines : {&map.bonds, &map.bridges}) {
        for (const MapLine& line : *lines) {
            const MapNucleotide& n = map.nucleotides[static_cast<std::size_t>(line.nucleotide)];
            if (n.ladder < 0) continue;
            const bool single = map.ladders[static_cast<std::size_t>(n.ladder)].rightChain < 0;
            const bool right = single ? line.mark != MapMark::kPhosphate && line.mark != MapMark::kSugar : n.right;
            auto& t = touches[static_cast<std::size_t>(line.residue)][map.ladders[static_cast<std::size_t>(n.ladder)].place];
            ++(right ? t.second : t.first);
        }
    }
    for (std::size_t r = 0; r < map.residues.size(); ++r) {
        int most = 0;
        for (const auto& [ladder, sides] : touches[r]) {
            if (sides.first + sides.second <= most) continue;
            most = sides.first + sides.second;
            wishes[r].ladder = ladder;
            wishes[r].right = sides.second > sides.first;
        }
    }
}

// Each box at the mean height of what it touches in its place.
void wantedHeights(const InterfaceMap& map, std::vector<Wish>& wishes) {
    std::vector<double> sum(map.residues.size(), 0);
    std::vector<int> count(map.residues.size(), 0);
    for (const auto* lines : {&map.bonds, &map.bridges}) {
        for (const MapLine& line : *lines) {
            const MapNucleotide& n = map.nucleotides[static_cast<std::size_t>(line.nucleotide)];
            if (n.ladder < 0 || map.ladders[static_cast<std::size_t>(n.ladder)].place != wishes[static_cast<std::size_t>(line.residue)].ladder)
                continue;
            sum[static_cast<std::size_t>(line.residue)] += n.y;
            ++count[static_cast<std::size_t>(line.residue)];
        }
    }
    for (std::size_t r = 0; r < map.residues.size(); ++r)
        if (count[r] > 0) wishes[r].y = sum[r] / count[r] - kBoxHeight / 2;
}

// The boxes that wish to stand on one side of ladder `ladder`, dealt by
// height into as many lanes (at most four) as they need to stay near the
// height they want, then spread down each lane; x is left for placeLanesAndColumns.
void fillLanes(const std::vector<Wish>& wishes, int ladder, bool right, double ladderHeight,
               std::vector<MapResidue>& residues, std::vector<Lane>& lanes) {
    std::vector<int> boxes;
    for (std::size_t r = 0; r < residues.size(); ++r)
        if (wishes[r].ladder == ladder && wishes[r].right == right) boxes.push_back(static_cast<int>(r));
    std::stable_sort(boxes.begin(), boxes.end(), [&](int a, int b) {
        return wishes[static_cast<std::size_t>(a)].y < wishes[static_cast<std::size_t>(b)].y;
    });
    const double room = std::max(kBoxPitch, ladderHeight - 2 * kHeaderHeight);
    const std::size_t count =
        boxes.empty() ? 0 : std::min<std::size_t>(4, static_cast<std::size_t>(std::ceil(static_cast<double>(boxes.size()) * kBoxPitch / room)));
    lanes.resize(count);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        Lane& lane = lanes[k % count];
        lane.boxes.push_back(boxes[k]);
        lane.width = std::max(lane.width, labelWidth(residues[static_cast<std::size_t>(boxes[k])].label));
    }
    for (Lane& lane : lanes) {
        std::vector<double> wanted;
        for (int r : lane.boxes) wanted.push_back(wishes[static_cast<std::size_t>(r)].y);
        const std::vector<double> placed = spreadBoxes(wanted);
        for (std::size_t k = 0; k < lane.boxes.size(); ++k) {
            MapResidue& box = residues[static_cast<std::size_t>(lane.boxes[k])];
            box.drawn = true;
            box.box = {0, placed[k], labelWidth(box.label), kBoxHeight};
        }
    }
}

double columnsWidth(const MapLadder& l) { return l.rightChain >= 0 ? 2 * kColumnWidth + kPairGap : kColumnWidth; }

// The left lanes from `x`, outermost first, their boxes right-aligned towards
// the columns; then the columns of the ladders [first, last) of one place,
// one under another, then the right lanes. Returns where the next place
// starts.
double placeLanesAndColumns(std::vector<Lane>& left, std::vector<Lane>& right, double x, MapLadder* first,
                            MapLadder* last, std::vector<MapResidue>& residues) {
    double leftLanes = 0;
    for (const Lane& lane : left) leftLanes += lane.width + kLaneSpacing;
    double laneRight = x + leftLanes - kLaneSpacing;
    for (Lane& lane : left) {
        lane.inner = laneRight;
        for (int r : lane.boxes) {
            MapRect& b = residues[static_cast<std::size_t>(r)].box;
            b.x = laneRight - b.width;
        }
        laneRight -= lane.width + kLaneSpacing;
    }
    double columns = 0;
    for (const MapLadder* l = first; l != last; ++l) columns = std::max(columns, columnsWidth(*l));
    const double columnsX = x + (left.empty() ? 0 : leftLanes - kLaneSpacing + kLaneGap);
    for (MapLadder* l = first; l != last; ++l) {
        l->x = l->leftX = columnsX;
        l->width = columnsWidth(*l);
        l->rightX = l->x + l->width;
    }
    double laneLeft = columnsX + columns + kLaneGap;
    for (Lane& lane : right) {
        lane.inner = laneLeft;
        for (int r : lane.boxes) residues[static_cast<std::size_t>(r)].box.x = laneLeft;
        laneLeft += lane.width + kLaneSpacing;
    }
    return (right.empty() ? columnsX + columns : laneLeft - kLaneSpacing) + kLadderSpacing;
}

// The places side by side, each between its lanes of boxes, and the marks
// of their nucleotides. Returns the right edge of the last.
double placeLadders(const std::vector<Wish>& wishes, InterfaceMap& out, std::vector<LadderLanes>& lanes) {
    double x = kMargin;
    lanes.resize(out.ladders.size());
    for (std::size_t t = 0; t < out.ladders.size();) {
        std::size_t end = t + 1;
        while (end < out.ladders.size() && out.ladders[end].place == static_cast<int>(t)) ++end;
        double top = out.ladders[t].y, bottom = top;
        for (std::size_t u = t; u < end; ++u) bottom = std::max(bottom, out.ladders[u].y + out.ladders[u].height);
        LadderLanes& sides = lanes[t];
        for (int side = 0; side < 2; ++side)
            fillLanes(wishes, static_cast<int>(t), side == 1, bottom - top, out.residues, sides[side]);
        x = placeLanesAndColumns(sides[0], sides[1], x, out.ladders.data() + t, out.ladders.data() + end, out.residues);
        t = end;
    }
    for (MapNucleotide& n : out.nucleotides) {
        if (n.ladder < 0) continue;
        const MapLadder& l = out.ladders[static_cast<std::size_t>(n.ladder)];
        placeMarks(n, n.right ? l.rightX : l.leftX);
    }
    return x - kLadderSpacing;
}

// Boxes pushed above the ladders move everything down; then the picture's size.
void fitPicture(double right, InterfaceMap& out) {
    double top = kTop, bottom = kTop;
    for (const MapResidue& r : out.residues)
        if (r.drawn) {
            top = std::min(top, r.box.y);
            bottom = std::max(bottom, r.box.y + r.box.height);
        }
    for (const MapLadder& l : out.ladders) bottom = std::max(bottom, l.y + l.height);
    const double shift = kTop - top;
    if (shift > 0) {
        for (MapResidue& r : out.residues) r.box.y += shift;
        for (MapLadder& l : out.ladders) l.y += shift;
        for (MapNucleotide& n : out.nucleotides) {
            n.y += shift;
            for (MapRect& m : n.marks) m.y += shift;
        }
    }
    out.width = std::max(right + kMargin, 660.0);  // room for the legend
    out.height = bottom + shift + kMargin;
}

}  // namespace

std::vector<LadderLanes> placeLanes(InterfaceMap& out) {
    std::vector<Wish> wishes(out.residues.size());
    chooseLadders(out, wishes);
    wantedHeights(out, wishes);
    std::vector<LadderLanes> lanes;
    fitPicture(placeLadders(wishes, out, lanes), out);
    return lanes;
}

}  // namespace varnelix::map_layout
