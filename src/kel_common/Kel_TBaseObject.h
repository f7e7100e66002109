// The root class of the libraries: nested update counting and one change event.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Kel_Class.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TBASEObject : public TObject {
  KEL_CLASS(TBASEObject, TObject)
 public:
  TNotifyEvent OnChange;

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

// Debug live-instance registry (active only while a debugger is attached).
void IncrementClassLiveCount(TClass cls);
void DecrementClassLiveCount(TClass cls);
int ClassLiveCountAt(int index);
int TotalLiveInstanceCount();
const std::vector<std::string>& ClassLiveCountLines();
void ReportUnfreedObjects();

// Module start and end of Kel_TBaseObject.
void InitialiseKelTBaseObject();
void FinaliseKelTBaseObject();

// Where ShowDebugMessageBox goes (caption, text). Until the GUI installs the message box,
// the report goes to standard error.
void SetDebugMessageBoxHook(std::function<void(const std::string&, const std::string&)> hook);
