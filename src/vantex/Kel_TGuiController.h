// One shared controller that defers control refreshes while it is locked or while the bus
// is delivering, and then runs each deferred refresh once, in first-request order.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TControlElement;

class TGuiController : public TObject {
  KEL_CLASS(TGuiController, TObject)
 public:
  // Every user takes its own reference and gives it back; the first makes the instance
  // and the last frees it.
  static TGuiController* NewInstance();
  void FreeInstance();

  void Lock();
  void Unlock();
  bool IsLocked() const { return LockCount > 0; }
  int32_t GetLockCount() const { return LockCount; }
  bool IsPending() const { return Pending; }

  void RequestRefresh(TControlElement* element);
  void ProcessQueue();
  void RemoveElement(TControlElement* element);

  // The shared instance, or nil; takes no reference.
  static TGuiController* SharedInstance();
  static int ReferenceCount();

 private:
  TGuiController() = default;
  friend void GuiControllerBusIdle(TGuiController* controller);

  std::vector<TControlElement*> Queue;  // not owned
  bool Pending = false;
  int32_t LockCount = 0;
};

// The bus's idle hook: a pending queue is processed.
void GuiControllerBusIdle(TGuiController* controller);

// A reference to the shared controller for one scope.
class TGuiControllerRef {
 public:
  TGuiControllerRef() : Controller(TGuiController::NewInstance()) {}
  ~TGuiControllerRef() { Controller->FreeInstance(); }
  TGuiControllerRef(const TGuiControllerRef&) = delete;
  TGuiControllerRef& operator=(const TGuiControllerRef&) = delete;
  TGuiController* operator->() const { return Controller; }
  TGuiController* Get() const { return Controller; }

 private:
  TGuiController* Controller;
};

// Lock for one scope: refreshes requested inside run when the last lock goes. The unlock
// runs refresh handlers; while another exception is already on its way, theirs is dropped.
class TGuiControllerLock {
 public:
  TGuiControllerLock() : Unwinding(std::uncaught_exceptions()) { Ref->Lock(); }
  ~TGuiControllerLock() noexcept(false);
  TGuiControllerLock(const TGuiControllerLock&) = delete;
  TGuiControllerLock& operator=(const TGuiControllerLock&) = delete;

 private:
  TGuiControllerRef Ref;
  int Unwinding;
};

// The per-control handle through which refreshes are requested.
class TControlElement : public TObject {
  KEL_CLASS(TControlElement, TObject)
 public:
  TControlElement();
  ~TControlElement() override;
  TControlElement(const TControlElement&) = delete;
  TControlElement& operator=(const TControlElement&) = delete;

  std::function<void(TControlElement* Sender)> OnRefresh;
  TGuiController* Controller() const { return FController; }

  void RequestRefresh();
  void DoRefresh();

 private:
  TGuiController* FController;
};

// Run when the module ends: the text of the report about locks still held, or empty.
std::string CheckGuiControllerLocks();

void InitialiseGuiController();
// Shows the report about locks still held in the developer's box.
void FinaliseGuiController();
