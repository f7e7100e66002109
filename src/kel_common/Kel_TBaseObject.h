// The root class of the libraries: nested update counting and one change event.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_SparseEvent.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TBASEObject : public TObject {
  KEL_CLASS(TBASEObject, TObject)
 public:
  TSparseEvent<void(TObject* Sender)> OnChange;

  virtual void BeginUpdate();
  virtual void Changed();
  virtual void EndUpdate();
  bool IsUpdating() const { return UpdateCount > 0; }
  int GetUpdateCount() const { return UpdateCount; }

  // Live-instance counting runs here, once the most-derived class is known.
  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  int UpdateCount = 0;
};

// Debug live-instance registry (active only while a debugger is attached): one line
// "<class name>=<live count>" per class seen, in the order the classes were first seen.
void IncrementClassLiveCount(TClass cls);
void DecrementClassLiveCount(TClass cls);
// The count of line index; raises EListError for an index that has no line.
int ClassLiveCountAt(int index);
int TotalLiveInstanceCount();
std::vector<std::string> ClassLiveCountLines();
void ReportUnfreedObjects();

// Module start and end of Kel_TBaseObject.
void InitialiseKelTBaseObject();
void FinaliseKelTBaseObject();

// Where ShowDebugMessageBox goes (caption, text). Until the GUI installs the message box,
// the report goes to standard error.
void SetDebugMessageBoxHook(std::function<void(const std::string&, const std::string&)> hook);
// The developer's box with an OK button (the live-instance report, a workspace freed while
// it still owns objects).
void ShowDebugMessageBox(const std::string& caption, const std::string& text);
