/*
 * Hands the command line to the Qt suite runner for TOlvaGuiLibrary.
 */
#include "olva/gui/OlvaGuiLibrary.h"
#include "support/QtSuiteMain.h"

int main(int argc, char** argv) { return RunQtSuite<TOlvaGuiLibrary>(argc, argv, "Olva"); }
