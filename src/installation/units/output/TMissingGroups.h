// What an output unit needs to carry its groups along when it moves to another application:
// the groups of the same numbers there, those the application lacks made only when the user
// agrees (message 1044), asked until the first Yes after the unit's reset.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "keshxml/Kel_TObjectAttribute.h"

class TObject;
class TZarnApplication;
class TZarnUnit;

// Numbered message that asks whether groups missing in the new application are made.
inline constexpr int32_t MissingGroupsMessage = 1044;

// Asked before the unit's groups move to an application that lacks some of their numbers;
// CreateMissing (true on entry) says whether those are made there.
using TMissingGroupsEvent = std::function<void(TObject* Sender, bool& CreateMissing)>;

class TMissingGroupsFollower {
 public:
  TMissingGroupsEvent OnMissingGroups;
  // The missing-groups question was answered Yes since the last reset.
  bool MissingGroupsAnswered = false;

  // The default OnMissingGroups: message 1044 unless answered Yes before.
  void ConfirmMissingGroups(TObject* Sender, bool& CreateMissing);
  // Group applications other than 255 keep the numbers; any other puts every group on 255.
  void MoveGroupsToApplication();
  // Every group to the primary application's group of its number (255 for none).
  void RemapGroups();
  // Every group to the primary application's group 255.
  void ResetGroupsToUnused();
  // The references of the groups that follow, in the order they are looked at.
  virtual std::vector<TObjectReferenceAttribute*> GroupReferences() = 0;

 protected:
  virtual ~TMissingGroupsFollower() = default;
  // The unit whose groups follow its primary application.
  virtual TZarnUnit* FollowingUnit() = 0;
  // The default handler hooked and the answer forgotten.
  void HookConfirmMissingGroups();
  // Whether the groups follow the application change now: once per application (its change
  // is told again when the reference's own update closes), and not while a read or an XML
  // load sets the application (they set the groups there themselves).
  bool MayFollowApplication();

 private:
  // The session ID of the application the groups were last moved to or set in.
  int32_t GroupsApplication = 0;
};
