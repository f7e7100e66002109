#include "ZarnModel.h"

#include "TProjectQaldoAgent.h"
#include "TStandardZarnApplications.h"
#include "TUnitTypeFactory.h"
#include "TZarnApplicationQaldoAgent.h"
#include "TZarnInstallation.h"
#include "TZarnUnit.h"

void InitialiseZarnModel() {
  InitialiseZarnInstallation();
  InitialiseZarnModelUnit();
  EnsureUnitTypeFactory();
  InitialiseStandardZarnApplications();
  InitialiseProjectAgents();
  InitialiseZarnApplicationAgents();
}

void FinaliseZarnModel() {
  FinaliseStandardZarnApplications();
  FinaliseUnitTypeFactory();
  FinaliseZarnModelUnit();
  FinaliseZarnInstallation();
}
