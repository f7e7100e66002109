/*
 * Runs the dialogs for the group set in Group, which both methods need: EditGroup hands it to the
 * edit dialog, and EditLabels loads the languages before opening the label explorer.
 */
#include "installation/gui/Kel_TZarnGroupGUIAgent.h"

#include <QDialog>

#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/Kel_TddGroupLbxExplorer.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"

bool TZarnGroupGUIAgent::EditGroup() {
  KEL_ASSERT(Group, "Assertion failure");
  TOwned<TddGroup> director(New<TddGroup>());
  director->AddMode = false;
  director->Group = Group;
  director->Application = Group->GetApplication();
  director->LongDescription = LongDescription;
  director->Noun = "Group";
  return director->Execute();
}

void TZarnGroupGUIAgent::EditLabels() {
  // The network's language types are loaded before the group's tags are read; a group without a
  // network skips this.
  if (TZarnNetwork* network = Group->GetNetwork()) network->LoadLanguageTypes();
  Group->LoadLanguagesFromTags(true);
  TOwned<TddGroupLbxExplorer> explorer(New<TddGroupLbxExplorer>());
  explorer->SetGroup(Group);
  explorer->Execute();
}
