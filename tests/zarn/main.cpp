/*
 * Runs the bus model tests through RunSuite, with TZarnLibrary as library.
 */
#include "installation/entity/ZarnLibrary.h"
#include "support/SuiteMain.h"

int main(int argc, char** argv) { return RunSuite<TZarnLibrary>(argc, argv); }
