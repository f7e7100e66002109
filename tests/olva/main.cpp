/*
 * Hands the arguments to RunSuite, whose result becomes the exit code.
 */
#include "olva/OlvaCoreLibrary.h"
#include "support/SuiteMain.h"

int main(int argc, char** argv) { return RunSuite<TOlvaCoreLibrary>(argc, argv); }
