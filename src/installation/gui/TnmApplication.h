// The browser nodes of a network's bus applications: the applications node, one node per
// application with its log and its groups below it, and the log's rows, one per group event.
#pragma once

#include <cstdint>

#include "installation/gui/TNodeManager.h"
#include "kel_common/Kel_TObjectManager.h"

class TApplicationLog;
class TApplicationLogEntry;
class TKeshObject;
class TZarnApplication;
class TZarnApplicationManager;
class TZarnGroup;
class TZarnGroupGUIAgent;
class TZarnNetwork;

class TnmApplications : public TnmBASE {
  KEL_CLASS(TnmApplications, TnmBASE)
 public:
  TnmApplications();

  TZarnApplicationManager* Applications() const;
  TZarnNetwork* Network() const;

  void UpdateTreeNode() override;
  // Never a row.
  void UpdateListItem() override {}
  void AddChildNodes(bool& known) override;
  void ShowContent() override;
  TShownObjects ShownObjects() override;
  void Add() override { AddApplication(); }
  TPersistableObject* ActiveTarget() override;

  // The application dialog on a new application; on OK it joins the network with its group 255.
  void AddApplication();
};

class TnmApplication : public TnmBASE {
  KEL_CLASS(TnmApplication, TnmBASE)
 public:
  TnmApplication();

  TZarnApplication* Application() const;

  void UpdateTreeNode() override;
  void BuildPopupMenu(QMenu* menu) override;
  void UpdateListItem() override;
  void AddChildNodes(bool& known) override;
  void ShowContent() override;
  void Add() override {}
  void Edit() override { EditApplication(); }
  void Delete() override;
  TPersistableObject* ActiveTarget() override;

  void EditApplication();

 private:
  void DeleteApplication();
};

class TnmApplicationLog : public TnmBASE {
  KEL_CLASS(TnmApplicationLog, TnmBASE)
 public:
  TnmApplicationLog();

  TZarnApplication* Application = nullptr;
  bool GroupLevelsRequested = false;
  bool FillingContent = false;

  TApplicationLog* Log() const;
  // "Application Log", or "Application Log (disabled)" while the log is switched off.
  static std::string LogCaption();

  void UpdateTreeNode() override;
  void ShowContent() override;
  void BuildPopupMenu(QMenu* menu) override;
  // The toolbar's copies of Pause and Resume take the log's state.
  void UpdateSelectionState() override;

  void ClearLog();
  void PauseLog();
  void ResumeLog();

 protected:
  void UpdatedOutsideWork() override;
  // The entries that came become rows: nothing is read.
  TStepNeeds UpdateOutsideWorkNeeds() const override { return TStepNeeds::View; }

 private:
  // Pause and Resume, in the tree's popup menu and the toolbar.
  void EnablePauseItems(bool paused);
  bool ShownInList() const;
  void AddLogRow(TKeshObject* entry);
};

class TnmApplicationMessage : public TnmBASE {
  KEL_CLASS(TnmApplicationMessage, TnmBASE)
 public:
  TnmApplicationMessage();

  TZarnApplication* Application = nullptr;

  TApplicationLogEntry* Entry() const;
  // The entry's group found by its OID; none without OID or group.
  TZarnGroup* Group() const;

  void UpdateListItem() override;
  void BuildPopupMenu(QMenu* menu) override;

  void ModifyUnit();
  void ModifyGroup();
  void GroupLabels();

 private:
  // An agent on the entry's group; none, after telling so, without a group.
  TOwned<TZarnGroupGUIAgent> GroupAgent();
};

// One application number and the node manager class registered for it.
class TApplicationNodeManagerRegistration : public TBASEObject {
  KEL_CLASS(TApplicationNodeManagerRegistration, TBASEObject)
 public:
  int32_t Number = 0;
  TClass NodeManagerClass = nullptr;  // a TnmApplication class
};

class TApplicationNodeManagerFactory
    : public TTypedObjectManager<TApplicationNodeManagerRegistration> {
  KEL_CLASS(TApplicationNodeManagerFactory,
            TTypedObjectManager<TApplicationNodeManagerRegistration>)
 public:
  void Register(int32_t number, TClass nodeManagerClass);
  // The first registration's class for the number makes it; else a plain TnmApplication.
  TnmApplication* CreateNodeManager(int32_t number);
};

// The process-wide factory; no module registers in it.
TApplicationNodeManagerFactory* ApplicationNodeManagerFactory();
void InitialiseApplicationNodeManagerFactory();
void FinaliseApplicationNodeManagerFactory();

// The log row's messages.
void InitialiseApplicationLogMessages();
void FinaliseApplicationLogMessages();
