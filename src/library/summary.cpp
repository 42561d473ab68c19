#include "library/summary.hpp"

#include "structure/sections.hpp"

namespace varnelix {

std::vector<SummaryCount> summaryCounts(const Settings& settings, const Result* r, SummaryOf of) {
    std::vector<SummaryCount> counts;
    // The sections of the report: a sixth with --all-donors.
    const std::size_t sections = settings.allDonors ? kSectionRows.size() : kSectionRows.size() - 1;
    for (std::size_t n = 0; n < sections; ++n)
        counts.push_back({kSectionRows[n].name, r ? r->lists.all()[n]->count() : 0});
    // The batch's row had no bonds before the current rules.
    if (of == SummaryOf::kPython || settings.rules().summaryCountsBonds)
        counts.push_back({"bonds", r ? static_cast<long>(r->views.bonds.size()) : 0});
    // Beside them, those that hold at their hydrogens' one places.
    if (settings.rules().hydrogenNetwork) {
        long held = 0;
        if (r)
            for (const NetworkPlace& n : r->views.network) held += n.holds ? 1 : 0;
        counts.push_back({"network_bonds", held});
    }
    if (of == SummaryOf::kPython || settings.water)
        counts.push_back({"water_bridges", r ? static_cast<long>(r->views.waterBridges.size()) : 0});
    return counts;
}

}  // namespace varnelix
