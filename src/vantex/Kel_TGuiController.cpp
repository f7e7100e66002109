/*
 * Controls ask for a refresh through their TControlElement, which keeps a reference to the shared
 * controller for its whole life. A request runs at once when the bus is idle and no lock is held;
 * otherwise the element waits in Queue until the last Unlock or the bus's idle hook drains it. The
 * instance and its user count are plain globals without synchronisation.
 */
#include "vantex/Kel_TGuiController.h"

#include <algorithm>

#include "vantex/Kel_TVantex.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TBaseObject.h"

namespace {

TGuiController* Shared = nullptr;
int SharedUsers = 0;

bool BusIdle() { return !Vantex() || Vantex()->IsIdle(); }

}  // namespace

TGuiController* TGuiController::NewInstance() {
  if (!Shared) {
    Shared = new TGuiController;
    Shared->AfterConstruction();
    if (Vantex()) {
      TGuiController* owner = Shared;
      // The hook is installed once, with the instance, so the bus must already exist then for its
      // idle signal to drain the queue.
      Vantex()->OnIdle = [owner] { GuiControllerBusIdle(owner); };
    }
  }
  ++SharedUsers;
  return Shared;
}

void TGuiController::FreeInstance() {
  if (this != Shared || SharedUsers <= 0) return;
  if (--SharedUsers > 0) return;
  Queue.clear();
  // The hook holds a raw pointer to this instance, so it goes before the object is freed.
  if (Vantex()) Vantex()->OnIdle = nullptr;
  Shared = nullptr;
  FreeObject(this);
}

TGuiController* TGuiController::SharedInstance() { return Shared; }
int TGuiController::ReferenceCount() { return SharedUsers; }

void TGuiController::Lock() { LockCount = kel::CheckedAdd(LockCount, 1); }

void TGuiController::Unlock() {
  LockCount = LockCount > 0 ? LockCount - 1 : 0;
  if (LockCount > 0) return;
  if (BusIdle()) ProcessQueue();
}

void TGuiController::RequestRefresh(TControlElement* element) {
  if (!element) return;
  if (!BusIdle() || IsLocked()) {
    Pending = true;
    // An element waits once however often it asks: requests A, B, A leave A, B.
    if (std::find(Queue.begin(), Queue.end(), element) == Queue.end()) Queue.push_back(element);
  } else {
    element->DoRefresh();
  }
}

void TGuiController::ProcessQueue() {
  if (IsLocked()) return;
  // The entry leaves the queue before its refresh runs: a handler that frees its element
  // or queues it again must not make the loop drop the next element.
  while (!Queue.empty()) {
    TControlElement* element = Queue.front();
    Queue.erase(Queue.begin());
    element->DoRefresh();
  }
  Pending = false;
}

void TGuiController::RemoveElement(TControlElement* element) {
  // Queue holds raw pointers, so a dying element must leave it or a later drain would call into
  // freed memory.
  Queue.erase(std::remove(Queue.begin(), Queue.end(), element), Queue.end());
}

void GuiControllerBusIdle(TGuiController* controller) {
  if (controller && controller->Pending) controller->ProcessQueue();
}

TGuiControllerLock::~TGuiControllerLock() noexcept(false) {
  // More exceptions in flight than at construction means the scope is being unwound, where an
  // exception escaping a destructor would terminate the program.
  if (std::uncaught_exceptions() > Unwinding) {
    try {
      Ref->Unlock();
    } catch (...) {}
  } else {
    Ref->Unlock();
  }
}

TControlElement::TControlElement() : FController(TGuiController::NewInstance()) {}

TControlElement::~TControlElement() {
  FController->RemoveElement(this);
  FController->FreeInstance();
}

void TControlElement::RequestRefresh() { FController->RequestRefresh(this); }

void TControlElement::DoRefresh() {
  if (OnRefresh) OnRefresh(this);
}

std::string CheckGuiControllerLocks() {
  if (!Shared || Shared->GetLockCount() <= 0) return {};
  return "Dangling locks for TGuiController class (" + std::to_string(Shared->GetLockCount()) + ")";
}

void InitialiseGuiController() {}

void FinaliseGuiController() {
  std::string report = CheckGuiControllerLocks();
  if (!report.empty()) ShowDebugMessageBox("Error", report);
}
