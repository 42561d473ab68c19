#pragma once
// Many structures in one run, each on a worker of its own: every structure
// gets the outputs a single run would write; standard output gets one line
// per structure, in input order; a summary table and, with --tsv, one table
// of every bond close the batch.
#include "run/cli.hpp"
#include "library/write.hpp"

namespace varnelix {

// Returns the exit status: 0 when every structure ran, 1 when any failed,
// 2 for a command line that cannot run, 130 when interrupted.
int runBatch(const CommandLine& cmd, const Engine& engine = {});

}  // namespace varnelix
