#include "derived/map_router.hpp"

#include <algorithm>
#include <cmath>

#include "derived/map_sizes.hpp"

namespace varnelix::map_layout {

namespace {

// Where a box stands: its place (the first ladder of it), side and lane.
struct BoxPlace {
    int ladder = -1, side = 0, lane = 0;
};

// Lines routed clear of every box but their own ends. A line leaves its
// box's edge facing the columns; out of an outer lane it turns into the
// channel beside that lane and through a gap between the boxes of the
// lanes inside it; to another ladder it goes over (or under) every box and
// ladder between and along beside that ladder's columns. Into the columns it runs
// straight to a mark on the near side of the bases, and through the gap
// between two rows to one beyond them (the far column, or the backbone of
// a single column seen from its base side).
class Router {
public:
    Router(const InterfaceMap& map, const std::vector<LadderLanes>& lanes) : map_(map), lanes_(lanes) {
        places_.resize(map.residues.size());
        for (std::size_t t = 0; t < lanes.size(); ++t)
            for (int side = 0; side < 2; ++side)
                for (std::size_t k = 0; k < lanes[t][static_cast<std::size_t>(side)].size(); ++k)
                    for (const int r : lanes[t][static_cast<std::size_t>(side)][k].boxes)
                        places_[static_cast<std::size_t>(r)] = {static_cast<int>(t), side, static_cast<int>(k)};
    }

    void route(MapLine& line) {
        line.routeLength = 0;
        const MapResidue& r = map_.residues[static_cast<std::size_t>(line.residue)];
        const MapNucleotide& n = map_.nucleotides[static_cast<std::size_t>(line.nucleotide)];
        const BoxPlace& place = places_[static_cast<std::size_t>(line.residue)];
        const MapLadder& target = map_.ladders[static_cast<std::size_t>(n.ladder)];
        const MapRect& mark = n.marks[static_cast<int>(line.mark)];
        const bool fromLeft = place.side == 0;
        const double towards = fromLeft ? 1 : -1;  // from the box to its columns
        const MapPoint exit{fromLeft ? r.box.x + r.box.width : r.box.x, r.box.y + r.box.height / 2};
        add(line, exit);
        const std::vector<Lane>& lanes = lanes_[static_cast<std::size_t>(place.ladder)][static_cast<std::size_t>(place.side)];
        const double channel = place.lane == 0 ? lanes[0].inner + towards * kLaneGap / 4
                                               : lanes[static_cast<std::size_t>(place.lane)].inner + towards * kLaneSpacing / 2;
        if (place.ladder != target.place) {
            // Over (or under) what stands between, and along beside the
            // target's columns on the side facing the box.
            const bool targetLeft = exit.x < target.leftX;
            const double beside = targetLeft ? target.leftX - kLadderSpacing / 2 : target.rightX + kLadderSpacing / 2;
            const double across = passage(std::min(channel, beside), std::max(channel, beside), exit.y, n.y);
            add(line, {channel, exit.y});
            add(line, {channel, across});
            add(line, {beside, across});
            line.waterLeg = line.routeLength;
            enter(line, {beside, n.y}, targetLeft, target, n, mark);
            return;
        }
        MapPoint from = exit;
        if (place.lane > 0) {
            // Along the channel to a height free in every lane inside this one.
            const double free = freeHeight(place, mark.y + mark.height / 2);
            add(line, {channel, exit.y});
            add(line, {channel, free});
            from = {lanes[0].inner + towards * 2, free};
            add(line, from);
        }
        line.waterLeg = line.routeLength - 1;
        enter(line, from, fromLeft, target, n, mark);
    }

private:
    void add(MapLine& line, MapPoint p) {
        if (line.routeLength > 0) {
            const MapPoint& last = line.route[line.routeLength - 1];
            if (last.x == p.x && last.y == p.y) return;
        }
        line.route[line.routeLength++] = p;
    }

    // From `from`, beside the columns, to the mark.
    void enter(MapLine& line, MapPoint from, bool fromLeft, const MapLadder& l, const MapNucleotide& n, const MapRect& mark) {
        add(line, from);
        const bool single = l.rightChain < 0;
        // The edge of the bases nearest the box: marks up to it are in reach.
        const double nearEdge = fromLeft ? l.leftX + 32 : (single ? l.rightX : l.rightX - 32);
        const double facing = fromLeft ? mark.x : mark.x + mark.width;
        if (fromLeft ? facing <= nearEdge + 0.01 : facing >= nearEdge - 0.01) {
            add(line, {facing, mark.y + mark.height / 2});
            return;
        }
        // Through the gap between the mark's row and the one above (a major-
        // groove or sugar mark: their top edges) or below (a minor-groove mark).
        bool above = from.y <= n.y;
        if (line.mark == MapMark::kMajor || line.mark == MapMark::kSugar) above = true;
        if (line.mark == MapMark::kMinor) above = false;
        const double gap = n.y + (above ? -kRowPitch / 2 : kRowPitch / 2);
        const double side = fromLeft ? l.leftX - 6 : l.rightX + 6;
        const double centre = mark.x + mark.width / 2;
        add(line, {side, gap});
        add(line, {centre, gap});
        add(line, {centre, above ? mark.y : mark.y + mark.height});
    }

    // A height to run level from x `from` to `to`: above or below every box
    // and ladder between them, whichever the shorter way from `start` to `end`.
    double passage(double from, double to, double start, double end) const {
        double top = start, bottom = start;
        auto within = [&](double x, double width) { return x < to && x + width > from; };
        for (const MapResidue& r : map_.residues)
            if (r.drawn && within(r.box.x, r.box.width)) {
                top = std::min(top, r.box.y);
                bottom = std::max(bottom, r.box.y + r.box.height);
            }
        for (const MapLadder& l : map_.ladders)
            if (within(l.x, l.width)) {
                top = std::min(top, l.y);
                bottom = std::max(bottom, l.y + l.height);
            }
        top = std::max(kTop, top) - 5;  // under the legend
        bottom += 5;
        return std::abs(start - top) + std::abs(top - end) <= std::abs(start - bottom) + std::abs(bottom - end) ? top : bottom;
    }

    // The height nearest `wanted` that no box of the lanes inside `place`
    // covers (with a pixel to spare), for a line across them.
    double freeHeight(const BoxPlace& place, double wanted) {
        covered_.clear();
        const std::vector<Lane>& lanes = lanes_[static_cast<std::size_t>(place.ladder)][static_cast<std::size_t>(place.side)];
        for (int k = 0; k < place.lane; ++k)
            for (const int r : lanes[static_cast<std::size_t>(k)].boxes) {
                const MapRect& b = map_.residues[static_cast<std::size_t>(r)].box;
                covered_.emplace_back(b.y - 1, b.y + b.height + 1);
            }
        std::sort(covered_.begin(), covered_.end());
        double best = 0, bestDistance = -1;
        auto consider = [&](double y) {
            const double d = std::abs(y - wanted);
            if (bestDistance < 0 || d < bestDistance) {
                best = y;
                bestDistance = d;
            }
        };
        double reach = -1e300;  // the lowest bottom of the intervals so far
        for (std::size_t k = 0; k < covered_.size(); ++k) {
            const auto [top, bottom] = covered_[k];
            if (top > reach) {
                if (k == 0) consider(std::min(wanted, top - 2));
                else consider(std::clamp(wanted, reach, top));
            }
            reach = std::max(reach, bottom);
        }
        consider(std::max(wanted, reach + 2));
        return best;
    }

    const InterfaceMap& map_;
    const std::vector<LadderLanes>& lanes_;
    std::vector<BoxPlace> places_;
    std::vector<std::pair<double, double>> covered_;  // reused by every line
};

}  // namespace

void drawLines(InterfaceMap& out, const std::vector<LadderLanes>& lanes) {
    Router router(out, lanes);
    for (auto* lines : {&out.bonds, &out.bridges}) {
        for (MapLine& line : *lines) {
            if (!isDrawn(out, line)) continue;
            router.route(line);
            line.x1 = line.route[0].x;
            line.y1 = line.route[0].y;
            line.x2 = line.route[line.routeLength - 1].x;
            line.y2 = line.route[line.routeLength - 1].y;
            for (std::size_t k = 0; k < line.routeLength; ++k) out.height = std::max(out.height, line.route[k].y + kMargin);
        }
    }
    for (MapLine& line : out.bridges) {
        if (!isDrawn(out, line)) continue;
        const MapPoint a = line.route[line.waterLeg], b = line.route[line.waterLeg + 1];
        line.waterX = (a.x + b.x) / 2;
        line.waterY = (a.y + b.y) / 2;
        if (!line.besideBond) continue;
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        if (length == 0) continue;
        const double sign = dx >= 0 ? 1 : -1;
        line.waterX += sign * dy / length * kMapBridgeBend;
        line.waterY -= sign * dx / length * kMapBridgeBend;
    }
}

}  // namespace varnelix::map_layout
