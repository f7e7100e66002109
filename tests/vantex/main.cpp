/*
 * Runs the bus tests with TVantexLibrary as the suite's library.
 */
#include "support/SuiteMain.h"
#include "vantex/VantexLibrary.h"

int main(int argc, char** argv) { return RunSuite<TVantexLibrary>(argc, argv); }
