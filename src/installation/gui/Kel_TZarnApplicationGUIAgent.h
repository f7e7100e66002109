// Runs the add and edit dialogs of one bus application for the browser's nodes and the unit
// dialogs: edits the application, or adds a group, several groups or a level to it. An add proposes the
// lowest free address with a numbered name and, on OK, appends and saves the new object;
// on Cancel it frees it. The agent owns nothing.
#pragma once

#include <string>

#include "kel_common/Kel_Class.h"

class TKeshCollectionVariable;
class TLevel;
class TZarnApplication;
class TZarnGroup;

class TZarnApplicationGUIAgent : public TObject {
  KEL_CLASS(TZarnApplicationGUIAgent, TObject)
 public:
  TZarnApplication* Application = nullptr;  // not owned
  // Given to the dialogs as their long description; empty: their standard texts.
  std::string LongDescription;

  // The new group or level, or none.
  static TZarnGroup* AddGroupTo(TZarnApplication* application, const std::string& longDescription);
  // The new groups, the caller's to free; or none.
  static TKeshCollectionVariable* AddGroupsTo(TZarnApplication* application,
                                              const std::string& longDescription);
  static TLevel* AddLevelTo(TZarnGroup* group, TZarnApplication* application,
                            const std::string& longDescription);

  // True on OK.
  bool EditApplication();
  TZarnGroup* AddGroup();
  TKeshCollectionVariable* AddGroups();
  TLevel* AddLevel(TZarnGroup* group);
};
