// The tag API's module gives the application object its manager, so the suite starts it with
// the application object, under one application object of Qt (offscreen) for the combo boxes.
#include "support/QtSuiteMain.h"
#include "tagfacade/gui/TagFacadeGuiLibrary.h"

int main(int argc, char** argv) { return RunQtSuite<TTagFacadeGuiLibrary>(argc, argv); }
