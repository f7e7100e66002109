/*
 * Runs the dialogs that edit an application or add groups and levels to it, and saves what was
 * added. The static methods make a short-lived agent, fill in its fields and call the matching
 * member, so Application must be set before a member is called directly. A single add checks for a
 * free address, builds the object under a local owner, runs the dialog, and only on OK puts the
 * object into the model and saves it. AddGroups takes many groups from one dialog, saves them one
 * by one and returns those that stood.
 */
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"

#include <QDialog>

#include <string>
#include <vector>

#include "installation/gui/Kel_TddApplication.h"
#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/Kel_TddGroupsAdd.h"
#include "installation/gui/Kel_TddLevel.h"
#include "installation/gui/TNodeManager.h"
#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "qaldo/TQaldoObject.h"

namespace {

constexpr int32_t NoFreeAddress = 2271;
constexpr const char* NoApplication = "Application parameter is not assigned";

// Falls back to a plain noun while the table of standard applications is not there, so that
// messages and dialogs have a word to show.
std::string GroupNounOf(TZarnApplication* application) {
  return StandardZarnApplications()
             ? StandardZarnApplications()->GroupNoun(application->GetNumber())
             : "Group";
}

std::string LevelNounOf(TZarnApplication* application) {
  return StandardZarnApplications()
             ? StandardZarnApplications()->LevelNoun(application->GetNumber())
             : "Level";
}

// The qualified call takes the TCustomKeshObject version, even where a derived class overrides or
// hides it.
TKeshWorkSpace* WorkSpaceOf(TKeshObject* object) {
  return object->TCustomKeshObject::GetWorkSpace();
}

// The groups the variable holds, taken out and freed one by one; the variable is left empty.
void FreeGroups(TKeshCollectionVariable* groups) {
  // Each group leaves the collection before it is freed, so the collection never holds a dangling
  // pointer. Item 0 is taken each time because the rest move up.
  while (groups->GetCount() > 0) {
    TKeshObject* group = groups->GetItem(0);
    groups->Remove(group);
    FreeObject(group);
  }
  groups->Clear();
}

}  // namespace

// The agent is freed on return; the group it hands back is not tied to it.
TZarnGroup* TZarnApplicationGUIAgent::AddGroupTo(TZarnApplication* application,
                                                 const std::string& longDescription) {
  TOwned<TZarnApplicationGUIAgent> agent(New<TZarnApplicationGUIAgent>());
  agent->Application = application;
  agent->LongDescription = longDescription;
  return agent->AddGroup();
}

TKeshCollectionVariable* TZarnApplicationGUIAgent::AddGroupsTo(TZarnApplication* application,
                                                               const std::string& longDescription) {
  TOwned<TZarnApplicationGUIAgent> agent(New<TZarnApplicationGUIAgent>());
  agent->Application = application;
  agent->LongDescription = longDescription;
  return agent->AddGroups();
}

TLevel* TZarnApplicationGUIAgent::AddLevelTo(TZarnGroup* group, TZarnApplication* application,
                                             const std::string& longDescription) {
  TOwned<TZarnApplicationGUIAgent> agent(New<TZarnApplicationGUIAgent>());
  agent->Application = application;
  agent->LongDescription = longDescription;
  return agent->AddLevel(group);
}

// Runs the dialog on the application itself and saves nothing of its own; the answer is the
// dialog's.
bool TZarnApplicationGUIAgent::EditApplication() {
  TOwned<TddApplication> director(New<TddApplication>());
  director->Application = Application;
  director->AddMode = false;
  return director->Execute();
}

TZarnGroup* TZarnApplicationGUIAgent::AddGroup() {
  KEL_ASSERT(Application, NoApplication);
  // A negative number means that no address is left. Otherwise it serves as both address and name:
  // 5 gives address 5 and the name "Group 5".
  const int32_t number = Application->Groups->FirstFreeNumber();
  if (number < 0) {
    ErrorManager()->ShowError(NoFreeAddress, {GroupNounOf(Application)});
    return nullptr;
  }
  TOwned<TZarnGroup> group(New<TZarnGroup>(WorkSpaceOf(Application)));
  group->SetAddress(number);
  group->TagName->SetAsString("Group " + std::to_string(number));
  TOwned<TddGroup> director(New<TddGroup>());
  director->AddMode = true;
  director->Group = group.get();
  director->Application = Application;
  director->Noun = GroupNounOf(Application);
  director->LongDescription = LongDescription;
  // On Cancel the local owner frees the group, which has not yet joined the application, so
  // nothing has to be taken out.
  if (!director->Execute()) return nullptr;
  // Released before it joins the model, so that the local owner does not free a group the
  // application refers to, whatever the save then does.
  TZarnGroup* added = group.release();
  Application->Groups->Add(added);
  added->GroupManager = Application->Groups;
  // A group that stood is shown, whatever failed after it.
  SaveTellingWhatStood([&] { SaveNewOrTakeOut(added, {"GroupSave"}); });
  return added;
}

// Returns null when no address is free or the dialog is cancelled.
TKeshCollectionVariable* TZarnApplicationGUIAgent::AddGroups() {
  KEL_ASSERT(Application, NoApplication);
  TOwned<TKeshCollectionVariable> groups(New<TKeshCollectionVariable>(nullptr));
  if (Application->Groups->FirstFreeNumber() < 0) {
    ErrorManager()->ShowError(NoFreeAddress, {GroupNounOf(Application)});
    return nullptr;
  }
  TOwned<TddGroupsAdd> director(New<TddGroupsAdd>());
  director->Result = groups.get();
  director->Application = Application;
  director->LongDescription = LongDescription;
  bool ok = false;
  try {
    ok = director->Execute();
  } catch (...) {
    // The dialog may have put groups into the collection before it failed. They are not in the
    // application yet, so they are freed here.
    FreeGroups(groups.get());
    throw;
  }
  if (!ok) {
    FreeGroups(groups.get());
    return nullptr;
  }
  std::vector<TZarnGroup*> made;
  for (int i = 0; i < groups->GetCount(); ++i)
    made.push_back(dynamic_cast<TZarnGroup*>(groups->GetItem(i)));
  // The groups the gateway took are shown; one it refused or never got left the model.
  auto keepStood = [&] {
    // Rebuilds the result from made, on success and failure alike. A group still carrying its
    // placeholder id was not taken and is freed: of three groups with the second refused, the
    // first and third remain.
    groups->Clear();
    for (TZarnGroup* group : made) {
      if (!group) continue;
      if (group->HasPlaceholderOid())
        FreeObject(group);
      else
        groups->Add(group);
    }
  };
  // A group the gateway refuses stops no other: every refusal is told at the end, once.
  TZarnNetwork* network = Application->GetNetwork();
  // An application without a network goes on with a null project.
  TProject* project = network ? network->GetProject() : nullptr;
  TSaveRoad road(true, project);
  TEachObject each;
  try {
    RunOverEachObject(project, road, each, "added", [&] {
      for (TZarnGroup*& saved : made) {
        // The words are what a refusal is told with: a group named "Group 5" at address 5 reads:
        // group "Group 5" (5).
        const std::string words =
            "group \"" + saved->GetTagName() + "\" (" + saved->GetAddressDecimal() + ")";
        each.Do(words, [&] {
          // The group joins the application before its save, as in AddGroup, and SaveNewOrTakeOut
          // deals with it if the save fails.
          Application->Groups->Add(saved);
          saved->GroupManager = Application->Groups;
          road.Save([&] { SaveNewOrTakeOut(saved, {"GroupSave"}); });
          return true;
        });
      }
    });
  } catch (...) {
    keepStood();
    throw;
  }
  keepStood();
  return groups.release();
}

// Takes the same course as AddGroup, but in the levels of the given group, which must not be null.
// The "none free" message takes its noun from the application, the dialog from the group's levels.
TLevel* TZarnApplicationGUIAgent::AddLevel(TZarnGroup* group) {
  KEL_ASSERT(Application, NoApplication);
  const int32_t value = group->Levels->FirstFreeValue();
  if (value < 0) {
    ErrorManager()->ShowError(NoFreeAddress, {LevelNounOf(Application)});
    return nullptr;
  }
  TOwned<TLevel> level(New<TLevel>(WorkSpaceOf(Application)));
  level->SetAddress(value);
  level->TagName->SetAsString("Level " + std::to_string(value));
  TOwned<TddLevel> director(New<TddLevel>());
  director->AddMode = true;
  director->Group = group;
  director->Level = level.get();
  director->Noun = group->Levels->GetLevelNoun();
  director->LongDescription = LongDescription;
  if (!director->Execute()) return nullptr;
  // From here the level belongs to the group's levels and must no longer be freed by the local
  // owner.
  TLevel* added = level.release();
  group->Levels->Add(added);
  // A level that stood is shown, whatever failed after it.
  SaveTellingWhatStood([&] { SaveNewOrTakeOut(added, {}); });
  return added;
}
