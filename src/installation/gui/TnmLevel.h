// The browser nodes of a group's levels (for trigger control the action selectors): the
// levels node with a row per level, and one node per level.
#pragma once

#include "installation/gui/TNodeManager.h"

class TLevel;
class TLevelManager;
class TZarnGroup;

class TnmLevels : public TnmBASE {
  KEL_CLASS(TnmLevels, TnmBASE)
 public:
  TnmLevels();

  bool Adding = false;  // the add dialog of this node is open

  TLevelManager* Levels() const;
  TZarnGroup* Group() const;

  void UpdateTreeNode() override;
  void AddChildNodes(bool& known) override;
  void ShowContent() override;
  TShownObjects ShownObjects() override;
  void Add() override { AddLevelRow(); }
  TPersistableObject* ActiveTarget() override;

  void AddLevelRow();
};

class TnmLevel : public TnmBASE {
  KEL_CLASS(TnmLevel, TnmBASE)
 public:
  TnmLevel();

  TLevel* Level() const;

  void BuildPopupMenu(QMenu* menu) override;
  void UpdateListItem() override;
  // Named as its row: a tree node without a caption would show nothing.
  void UpdateTreeNode() override;
  // The level dialog in edit mode, which saves the level on OK.
  void Edit() override;
  void PrepareDirector(TddFoundationObject* director) override;
  void Delete() override;
  TPersistableObject* ActiveTarget() override;

  void TriggerActionSelector();
  void LevelLabels();

 private:
  void DeleteLevel();
  void SetCaptions();
};

// Opens the group label explorer on one level.
class TLevelGUIAgent : public TObject {
  KEL_CLASS(TLevelGUIAgent, TObject)
 public:
  TLevel* Level = nullptr;  // not owned
  void OpenLabelExplorer();
};
