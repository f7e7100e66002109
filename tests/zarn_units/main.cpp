/*
 * Runs the tests through RunSuite with TZarnUnitsLibrary as its library.
 */
#include "installation/units/ZarnUnitsLibrary.h"
#include "support/SuiteMain.h"

int main(int argc, char** argv) { return RunSuite<TZarnUnitsLibrary>(argc, argv); }
