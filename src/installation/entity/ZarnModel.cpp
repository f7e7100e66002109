#include "ZarnModel.h"

#include "TLbxQaldoAgents.h"
#include "TProjectQaldoAgent.h"
#include "TStandardZarnApplications.h"
#include "TUnitTypeFactory.h"
#include "TZarnApplicationQaldoAgent.h"
#include "TZarnInstallation.h"
#include "TZarnNetworkSynchroniser.h"
#include "TZarnUnit.h"
#include "qaldo/TLanguageTag.h"

void InitialiseZarnModel() {
  InitialiseZarnInstallation();
  InitialiseZarnModelUnit();
  EnsureUnitTypeFactory();
  InitialiseStandardZarnApplications();
  InitialiseLanguageTypes();
  InitialiseProjectAgents();
  InitialiseZarnApplicationAgents();
  InitialiseLbxAgents();
  InitialiseNetworkSynchroniser();
}

void FinaliseZarnModel() {
  FinaliseLanguageTypes();
  FinaliseStandardZarnApplications();
  FinaliseUnitTypeFactory();
  FinaliseZarnModelUnit();
  FinaliseZarnInstallation();
}
