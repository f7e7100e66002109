/*
 * Hands the command line to RunSuite for TKeshXmlLibrary; its result is the exit code.
 */
#include "keshxml/KeshXmlLibrary.h"
#include "support/SuiteMain.h"

int main(int argc, char** argv) { return RunSuite<TKeshXmlLibrary>(argc, argv); }
