#include "ZarnModel.h"

#include "TStandardZarnApplications.h"
#include "TUnitTypeFactory.h"
#include "TZarnInstallation.h"
#include "TZarnUnit.h"

void InitialiseZarnModel() {
  InitialiseZarnInstallation();
  InitialiseZarnModelUnit();
  EnsureUnitTypeFactory();
  InitialiseStandardZarnApplications();
}

void FinaliseZarnModel() {
  FinaliseStandardZarnApplications();
  FinaliseUnitTypeFactory();
  FinaliseZarnModelUnit();
  FinaliseZarnInstallation();
}
