#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "shell/ShellLibrary.h"
#include "support/QtSuiteMain.h"

int main(int argc, char** argv) {
  // The application object gets its manager as the tag API's module gives it in the program.
  return RunQtSuite<TShellLibrary>(argc, argv, nullptr,
                                   [] { Kel()->Manager = New<TApplicationManager>(); });
}
