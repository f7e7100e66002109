/*
 * Starts the wireless catalogue modules one by one, each after those it builds on, and ends them
 * in reverse, so that no module outlives what it refers to.
 */
#include "installation/units/wireless/WirelessCatalogModules.h"

void InitialiseWirelessCatalog() {
  InitialiseKeyCommands();
  InitialiseSorrelMicroFunctions();
  InitialiseSorrelKeyPressStates();
  InitialiseSorrelMicroFunctionGroups();
  RegisterSorrelMacroFunctions();
  InitialiseSorrelMacroFunctionSubsets();
  InitialiseWirelessRemotes();
}

void FinaliseWirelessCatalog() {
  FinaliseWirelessRemotes();
  FinaliseSorrelMacroFunctionSubsets();
  FinaliseSorrelMacroFunctions();
  FinaliseSorrelMicroFunctionGroups();
  FinaliseSorrelKeyPressStates();
  FinaliseSorrelMicroFunctions();
  FinaliseKeyCommands();
}
