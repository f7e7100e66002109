#include "ZarnUnits.h"

#include "input/Kel_TKeyMacroFunction.h"
#include "input/Kel_TKeyMacroFunctionSubset.h"
#include "input/Kel_TKeyMicroFunction.h"
#include "input/Kel_TKeyMicroFunctionGroup.h"
#include "interface/TComputerInterfaceUnit.h"
#include "interface/TZarnComputerInterfaceQaldoAgent.h"

void InitialiseZarnUnits() {
  InitialiseComputerInterfaceUnits();
  InitialiseComputerInterfaceAgents();
  // The key-function catalogue, each part on the one before it.
  InitialiseKeyMicroFunctions();
  InitialiseKeyPressStages();
  InitialiseKeyMicroFunctionGroups();
  InitialiseKeyMacroFunctions();
  InitialiseKeyMacroFunctionSubsets();
}

void FinaliseZarnUnits() {
  FinaliseKeyMacroFunctionSubsets();
  FinaliseKeyMacroFunctions();
  FinaliseKeyMicroFunctionGroups();
  FinaliseKeyPressStages();
  FinaliseKeyMicroFunctions();
  FinaliseComputerInterfaceAgents();
  FinaliseComputerInterfaceUnits();
}
