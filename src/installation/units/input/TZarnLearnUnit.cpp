/*
 * Creates the learn settings and couples LearnMode with LearnAnyApplication through their change
 * handlers, each of which corrects the other setting.
 */
#include "installation/units/input/TZarnLearnUnit.h"

#include "installation/units/input/TUpdateBracket.h"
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
  // The nested change ends by itself: LearnAnyApplication is then false, so the condition in
  // OnLearnAnyApplicationChanged fails and nothing is set back.
  if (!GetLearnMode() && GetLearnAnyApplication()) SetLearnAnyApplication(false);
}

void TZarnLearnUnit::OnLearnAnyApplicationChanged() {
  if (GetLearnAnyApplication() && !GetLearnMode()) SetLearnMode(true);
}

bool TZarnLearnUnit::MayRebindGroups() { return MayRebindGroupsOf(this); }
