/*
 * Runs the Qt test suite for TKeshGuiLibrary and returns its result.
 */
#include "keshgui/KeshGuiLibrary.h"
#include "support/QtSuiteMain.h"

int main(int argc, char** argv) { return RunQtSuite<TKeshGuiLibrary>(argc, argv); }
