#include "ZarnUnits.h"

#include "interface/TComputerInterfaceUnit.h"
#include "interface/TZarnComputerInterfaceQaldoAgent.h"

void InitialiseZarnUnits() {
  InitialiseComputerInterfaceUnits();
  InitialiseComputerInterfaceAgents();
}

void FinaliseZarnUnits() {
  FinaliseComputerInterfaceAgents();
  FinaliseComputerInterfaceUnits();
}
