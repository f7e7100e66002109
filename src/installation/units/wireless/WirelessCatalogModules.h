// Start and end of the wireless catalogue modules. Kept apart from the modules' own headers:
// the wireless key functions share their identifiers with the wired ones, so one source file
// cannot include both catalogues, but the catalogue start must reach both.
#pragma once

// The catalogue workspace and the 29 key commands.
void InitialiseKeyCommands();
void FinaliseKeyCommands();
// The 29 micro functions; after the key commands.
void InitialiseSorrelMicroFunctions();
void FinaliseSorrelMicroFunctions();
// The display texts of the six key-press states.
void InitialiseSorrelKeyPressStates();
void FinaliseSorrelKeyPressStates();
// The 36 micro-function groups; after the micro functions.
void InitialiseSorrelMicroFunctionGroups();
void FinaliseSorrelMicroFunctionGroups();
// The 37 key functions; after the groups.
void RegisterSorrelMacroFunctions();
void FinaliseSorrelMacroFunctions();
// The key-function subsets; after the key functions, without which the start raises.
void InitialiseSorrelMacroFunctionSubsets();
void FinaliseSorrelMacroFunctionSubsets();
// The two remote models with the unit-type factory.
void InitialiseWirelessRemotes();
void FinaliseWirelessRemotes();

// All of the above in the order given, and ended in reverse.
void InitialiseWirelessCatalog();
void FinaliseWirelessCatalog();
