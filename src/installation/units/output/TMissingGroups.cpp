/*
 * Carries a unit's group references over to the groups with the same numbers in its current
 * application. MayFollowApplication tells whether a move is due, MoveGroupsToApplication chooses
 * between remapping and resetting, and RemapGroups looks up every number before it changes a
 * reference, so that the question comes before the first change. The handler's answer becomes the
 * create flag of the second lookup.
 */
#include "installation/units/output/TMissingGroups.h"

#include <algorithm>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/units/input/TUpdateBracket.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Look.h"

namespace {

// Button 1 of message 1044.
constexpr int YesButton = 1;

// A null object, or one that is no group, counts as 255, so an empty reference is looked up like
// an unused one.
int32_t GroupNumberOf(TKeshObject* object) {
  auto* group = dynamic_cast<TZarnGroup*>(object);
  return group ? group->GetAddress() : UnusedGroupNumber;
}

}  // namespace

void TMissingGroupsFollower::ConfirmMissingGroups(TObject*, bool& createMissing) {
  // A look only shows the unit: what it names that the application lacks is held by its number
  // (a look makes nothing), and the installer is asked only when he moves the unit himself.
  if (TLook::Standing()) {
    createMissing = true;
    return;
  }
  // CreateMissing stays as the caller set it; RemapGroups passes true, so an earlier Yes still
  // holds.
  if (MissingGroupsAnswered) return;
  createMissing = ErrorManager()->Show(MissingGroupsMessage) == YesButton;
  // A No is not remembered, so the next move with missing groups asks again.
  MissingGroupsAnswered = createMissing;
}

void TMissingGroupsFollower::HookConfirmMissingGroups() {
  // The handler captures this object, so it must not be called after the object is gone.
  OnMissingGroups = [this](TObject* sender, bool& createMissing) {
    ConfirmMissingGroups(sender, createMissing);
  };
  MissingGroupsAnswered = false;
}

bool TMissingGroupsFollower::MayFollowApplication() {
  TZarnUnit* unit = FollowingUnit();
  TZarnApplication* application = unit->GetApplication();
  if (!application) return false;
  // Compare before storing. The ID is stored even when MayRebindGroupsOf refuses, so a repeated
  // notice for the same application returns false then too.
  const bool told = application->GetSessionID() == GroupsApplication;
  GroupsApplication = application->GetSessionID();
  return !told && MayRebindGroupsOf(unit);
}

void TMissingGroupsFollower::MoveGroupsToApplication() {
  TZarnApplication* application = FollowingUnit()->GetApplication();
  if (!IsUnusedObject(application) && application->IsGroupApplication())
    RemapGroups();
  else
    ResetGroupsToUnused();
}

void TMissingGroupsFollower::ResetGroupsToUnused() {
  TZarnUnit* unit = FollowingUnit();
  TZarnApplication* application = unit->GetApplication();
  TUpdateBracket bracket(unit);
  for (TObjectReferenceAttribute* reference : GroupReferences())
    reference->SetObject(application->Groups->GetGroupByNumber(UnusedGroupNumber, true));
}

void TMissingGroupsFollower::RemapGroups() {
  TZarnUnit* unit = FollowingUnit();
  TZarnApplication* application = unit->GetApplication();
  const std::vector<TObjectReferenceAttribute*> references = GroupReferences();
  bool createMissing = true;
  // This lookup creates nothing. With references to 5 and 9 and an application that has only 5,
  // the lookup of 9 gives null and the question is raised once for both.
  const bool anyMissing =
      std::any_of(references.begin(), references.end(), [&](TObjectReferenceAttribute* reference) {
        return !application->Groups->GetGroupByNumber(GroupNumberOf(reference->GetObject()), false);
      });
  if (anyMissing && OnMissingGroups) OnMissingGroups(unit, createMissing);
  TUpdateBracket bracket(unit);
  // Each number is read from the old group before SetObject replaces it. After a No, a missing
  // number's lookup gives null, and that is what its reference receives.
  for (TObjectReferenceAttribute* reference : references)
    reference->SetObject(application->Groups->GetGroupByNumber(
        GroupNumberOf(reference->GetObject()), createMissing));
}
