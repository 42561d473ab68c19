/*
 * Hands the command line to the run and returns its status.
 */
#include "run/run.hpp"

int main(int argc, char** argv) { return varnelix::run(argc, argv); }
