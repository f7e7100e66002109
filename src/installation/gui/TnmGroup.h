// The browser nodes of an application's groups: the groups node with a row per group (its
// level and the last unit that set it), one node per group with a row per unit that uses it,
// and the dependency rows themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installation/gui/TNodeManager.h"

class TZarnApplication;
class TZarnGroup;
class TZarnGroupManager;
class TZarnUnit;

class TnmGroups : public TnmBASE {
  KEL_CLASS(TnmGroups, TnmBASE)
 public:
  TnmGroups();

  bool LevelsRequested = false;
  bool Adding = false;  // an add dialog of this node is open

  TZarnGroupManager* Groups() const;
  TZarnApplication* Application() const;

  void UpdateTreeNode() override;
  void AddChildNodes(bool& known) override;
  void ShowContent() override;
  TShownObjects ShownObjects() override;
  void Add() override { AddGroupRow(); }
  void BuildPopupMenu(QMenu* menu) override;
  TPersistableObject* ActiveTarget() override;

  // One group through the group dialog; a row for it.
  void AddGroupRow();
  // Several groups through the groups-add dialog; a row for each.
  void AddGroupRows();
};

class TnmGroup : public TnmBASE {
  KEL_CLASS(TnmGroup, TnmBASE)
 public:
  TnmGroup();

  bool RowUpdating = false;

  TZarnGroup* Group() const;

  void UpdateListItem() override;
  void UpdateTreeNode() override;
  void AddChildNodes(bool& known) override;
  void ShowContent() override;
  void Delete() override;
  void BuildPopupMenu(QMenu* menu) override;
  TPersistableObject* ActiveTarget() override;
  // The group dialog in edit mode on this group.
  void PrepareDirector(TddFoundationObject* director) override;

  void GroupLabels();
  void SetGroupOn();
  void SetGroupOff();
  void ModifyLastUnit();

 private:
  void DeleteGroup();
  // The group has a levels node below it.
  bool ShowsLevels();
};

// A database unit whose programming uses the group (kind 0) or that describes a use of it
// (kind 3).
class TnmGroupDependency : public TnmBASE {
  KEL_CLASS(TnmGroupDependency, TnmBASE)
 public:
  static constexpr int KindProgramming = 0;
  static constexpr int KindDescribed = 3;

  TnmGroupDependency();

  int Kind = KindProgramming;
  TZarnUnit* Unit = nullptr;  // not owned
  std::string Description;

  void SetDescription(const std::string& text) { Description = text; }
  void UpdateListItem() override;
  void Edit() override;
};

// The level column's text: "Off", "On", "Ramped to 128 (50%)" or "Not Known".
std::string GroupLevelText(int32_t value);

// The group node's message.
void InitialiseGroupNodeMessages();
void FinaliseGroupNodeMessages();
