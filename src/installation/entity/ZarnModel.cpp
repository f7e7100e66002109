#include "ZarnModel.h"

#include "TLbxQaldoAgents.h"
#include "TProjectQaldoAgent.h"
#include "TStandardZarnApplications.h"
#include "TUnitTypeFactory.h"
#include "TZarnApplicationQaldoAgent.h"
#include "TZarnInstallation.h"
#include "TZarnNetworkQaldoAgent.h"
#include "TZarnNetworkSynchroniser.h"
#include "TZarnUnit.h"
#include "TZarnUnitQaldoAgent.h"
#include "qaldo/TLanguageTag.h"

void InitialiseZarnModel() {
  InitialiseZarnInstallation();
  InitialiseZarnModelUnit();
  InitialiseZarnUnitAgents();
  EnsureUnitTypeFactory();
  InitialiseStandardZarnApplications();
  InitialiseLanguageTypes();
  InitialiseProjectAgents();
  InitialiseZarnApplicationAgents();
  InitialiseLbxAgents();
  InitialiseNetworkSynchroniser();
  InitialiseZarnNetworkAgent();
}

void FinaliseZarnModel() {
  FinaliseLanguageTypes();
  FinaliseStandardZarnApplications();
  FinaliseUnitTypeFactory();
  FinaliseZarnModelUnit();
  FinaliseZarnInstallation();
}
