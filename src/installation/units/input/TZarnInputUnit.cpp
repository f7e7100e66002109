/*
 * Carries an input unit's area group over to a new application: ApplicationChanged, when rebinding
 * is allowed and there is an application, calls ReassignAreaGroup, which looks the old group's
 * number up among the new application's groups.
 */
#include "installation/units/input/TZarnInputUnit.h"

#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "keshxml/Kel_TKeshEntityManager.h"

void TZarnInputUnit::Initialise() {
  inherited::Initialise();
  AreaGroup = New<TObjectReferenceAttribute>(Attributes(), "AreaGroup");
  StatusReportInterval = New<TIntegerAttribute>(Attributes(), "StatusReportInterval");
}

TZarnGroup* TZarnInputUnit::GetAreaGroup() {
  return dynamic_cast<TZarnGroup*>(AreaGroup->GetObject());
}

void TZarnInputUnit::SetAreaGroup(TZarnGroup* group) { AreaGroup->SetObject(group); }

void TZarnInputUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  if (MayRebindGroups() && GetApplication()) ReassignAreaGroup();
}

void TZarnInputUnit::ReassignAreaGroup() {
  TZarnApplication* application = GetApplication();
  if (!application) return;
  TZarnGroup* current = GetAreaGroup();
  // The number must be taken before SetAreaGroup replaces the group that carries it.
  const int32_t number = current ? current->GetAddress() : UnusedGroupNumber;
  SetAreaGroup(application->Groups->GetGroupByNumber(number, true));
}
