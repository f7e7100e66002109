/*
 * Starts the parts of the bus model in one fixed sequence and ends them in the reverse of it,
 * leaving out the agents and the network synchroniser, which have no end call here.
 */
#include "installation/entity/ZarnModel.h"

#include "installation/entity/TLbxQaldoAgents.h"
#include "installation/entity/TProjectQaldoAgent.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplicationQaldoAgent.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnNetworkSynchroniser.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnReadBack.h"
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
  // Sets the two hooks through which half-made objects are shown and an older project is read
  // again.
  InitialiseZarnReadBack();
}

void FinaliseZarnModel() {
  // Empties both hooks before the other parts end, so that neither can call into a model already
  // partly taken down.
  FinaliseZarnReadBack();
  FinaliseLanguageTypes();
  FinaliseStandardZarnApplications();
  FinaliseUnitTypeFactory();
  FinaliseZarnModelUnit();
  FinaliseZarnInstallation();
}
