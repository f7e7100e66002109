#include "TZarnLearnUnit.h"

#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshEntityManager.h"

void TZarnLearnUnit::Initialise() {
  inherited::Initialise();
  LearnMode = New<TBooleanAttribute>(Attributes(), "LearnMode");
  LearnMode->OnChange = [this](TKeshAttribute*) { OnLearnModeChanged(); };
  LearnAnyApplication = New<TBooleanAttribute>(Attributes(), "LearnAnyApplication");
  LearnAnyApplication->OnChange = [this](TKeshAttribute*) { OnLearnAnyApplicationChanged(); };
  LearnedFlag = New<TBooleanAttribute>(Attributes(), "LearnedFlag");
  LearnedFlagOriginal = New<TBooleanAttribute>(Attributes(), "LearnedFlagOriginal");
}

void TZarnLearnUnit::OnLearnModeChanged() {
  if (!GetLearnMode() && GetLearnAnyApplication()) SetLearnAnyApplication(false);
}

void TZarnLearnUnit::OnLearnAnyApplicationChanged() {
  if (GetLearnAnyApplication() && !GetLearnMode()) SetLearnMode(true);
}

bool TZarnLearnUnit::MayRebindGroups() {
  // An attribute's change brackets the unit too; only a bracket beyond those is the unit's own.
  const bool ownUpdate = GetUpdateCount() > Attributes()->GetUpdateCount();
  return GetState() == fosAlive && !ownUpdate && !IsReadingObjectXML();
}
