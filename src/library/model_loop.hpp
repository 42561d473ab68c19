#pragma once
// An ensemble or a trajectory, model by model as the reader yields them:
// each model is analysed and its block of the coordinate file written, and
// only the atoms its findings (records, water bridges) point at are kept,
// with the nucleic acid of the first model. Memory then holds one model's
// tables and the records, whatever the number of models; the records,
// serials and views are those of reading the file whole.
#include <vector>

#include "library/pipeline.hpp"

namespace varnelix {

class ModelLoop {
public:
    // Models are read into p.structure; `coordinates` receives their blocks.
    ModelLoop(Pipeline& p, Writer& coordinates) : p_(p), out_(coordinates) {}

    // The tables hold one model of several, all read: analyses it, writes
    // its block and keeps what its findings point at.
    void model();
    // After the last model: the kept atoms, findings and serials become the
    // pipeline's tables, lists and serials, and the views are derived.
    void finish();

private:
    static constexpr int kKeptTables = 3;  // protein, nucleic acid, water
    Pipeline& p_;
    Writer& out_;
    bool nucleicKept_ = false;
    int serial_ = 0;  // of the last record written
    int chainCount_ = 0;  // the most protein chains of a model so far: the file's count
    AtomTable kept_[kKeptTables];
    std::vector<int> keptAt_[kKeptTables];  // per atom of the model read: its place in kept_, -1 for none
    ResultLists lists_;
    CoordinateSerials serials_;
    std::vector<WaterBridge> bridges_;
    Warnings warnings_;
    std::vector<FlipRow> flips_;

    void writeBlock();
    void keep(int model, const std::vector<WaterBridge>& bridges);
};

}  // namespace varnelix
