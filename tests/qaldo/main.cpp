// The gateway client's fixtures start and end the client's own modules around each test, on
// the framework the suite starts.
#include "keshxml/KeshXmlLibrary.h"
#include "support/SuiteMain.h"

int main(int argc, char** argv) { return RunSuite<TKeshXmlLibrary>(argc, argv); }
