// The root class of the libraries: nested update counting and one change event.
#pragma once

#include <cstdint>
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

// The button kinds of the developer's box, in the order of their bits in a set.
enum class TMsgDlgBtn : uint8_t {
  Yes,
  No,
  OK,
  Cancel,
  Abort,
  Retry,
  Ignore,
  All,
  NoToAll,
  YesToAll,
  Help
};
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons MsgDlgBit(TMsgDlgBtn kind) {
  return static_cast<TMsgDlgButtons>(1u << static_cast<unsigned>(kind));
}

// Shows the developer's box (caption, text, button kinds) and answers the button pressed.
using TDebugMessageBoxHook = std::function<TMsgDlgBtn(
    const std::string& caption, const std::string& text, TMsgDlgButtons buttons)>;
// Installed by the GUI layer (or a test); empty: nothing but the error stream.
void SetDebugMessageBoxHook(TDebugMessageBoxHook hook);
// The developer's box (the live-instance report, a workspace freed while it still owns objects,
// dangling references at shut-down). The line always goes to standard error as well, so that a
// report is kept where no box can be shown; without a box the answer is OK.
TMsgDlgBtn ShowDebugMessageBox(const std::string& caption, const std::string& text,
                               TMsgDlgButtons buttons = MsgDlgBit(TMsgDlgBtn::OK));
