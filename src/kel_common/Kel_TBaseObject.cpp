/*
 * Implements nested update counting with its change event, and a debugging registry that counts
 * the living objects of each class. Counting starts once InitialiseKelTBaseObject has made the
 * registry and happens only while a debugger is attached; without a registry the counting calls do
 * nothing. FinaliseKelTBaseObject reports what is still alive and then drops the registry. The
 * report goes to standard error and to a box that another layer may install.
 */
#include "kel_common/Kel_TBaseObject.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kel_common/Kel_Exception.h"
#include "platform/Environment.h"

namespace {

// Both lists run in parallel: Lines[i] belongs to Classes[i]. The count exists only as the text
// after "=", and entries are not removed, so an index stays valid while the registry lives.
struct TLiveRegistry {
  std::vector<TClass> Classes;
  std::vector<std::string> Lines;
};

// Objects may be made and freed outside the GUI thread (the gateway's worker), so the
// registry is locked.
std::recursive_mutex RegistryLock;
TLiveRegistry* Registry = nullptr;

// The caller must hold RegistryLock, as the lists may grow on another thread.
int IndexOfClass(TClass cls) {
  if (!Registry) return -1;
  for (size_t i = 0; i < Registry->Classes.size(); ++i)
    if (Registry->Classes[i] == cls) return static_cast<int>(i);
  return -1;
}

TDebugMessageBoxHook DebugBoxHook;

}  // namespace

void TBASEObject::BeginUpdate() { UpdateCount = kel::CheckedAdd(UpdateCount, 1); }

// Does not look at UpdateCount, so a direct call notifies even inside an update.
void TBASEObject::Changed() {
  if (OnChange) OnChange(this);
}

void TBASEObject::EndUpdate() {
  UpdateCount = kel::CheckedSub(UpdateCount, 1);
  // Only the outermost EndUpdate notifies: after two BeginUpdate calls the count goes 2, 1, 0 and
  // Changed runs once, whether or not anything was altered.
  if (UpdateCount == 0) Changed();
}

void TBASEObject::AfterConstruction() {
  if (plat::DebuggerPresent()) IncrementClassLiveCount(ClassType());
}

void TBASEObject::BeforeDestruction() {
  if (plat::DebuggerPresent()) DecrementClassLiveCount(ClassType());
}

void IncrementClassLiveCount(TClass cls) {
  // ClassLiveCountAt takes the same lock again further down, which is why the mutex has to be
  // recursive.
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  if (!Registry) return;
  int i = IndexOfClass(cls);
  if (i < 0) {
    Registry->Classes.push_back(cls);
    Registry->Lines.push_back(cls->ClassName() + "=1");
  } else {
    // The new count is made from the old line: "TItem=2" is read back as 2 and written as
    // "TItem=3".
    Registry->Lines[static_cast<size_t>(i)] =
        cls->ClassName() + "=" + std::to_string(kel::CheckedAdd(ClassLiveCountAt(i), 1));
  }
}

// A class that was never counted (made before the registry existed, or while no debugger
// was attached) has no line to lower.
void DecrementClassLiveCount(TClass cls) {
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  int i = IndexOfClass(cls);
  if (i < 0) return;
  Registry->Lines[static_cast<size_t>(i)] =
      cls->ClassName() + "=" + std::to_string(kel::CheckedSub(ClassLiveCountAt(i), 1));
}

int ClassLiveCountAt(int index) {
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  if (!Registry || index < 0 || index >= static_cast<int>(Registry->Lines.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  const std::string& line = Registry->Lines[static_cast<size_t>(index)];
  auto eq = line.find('=');
  if (eq == std::string::npos) return 0;
  // Ten characters are enough for the largest int, 2147483647.
  return std::atoi(line.substr(eq + 1, 10).c_str());
}

int TotalLiveInstanceCount() {
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  int total = 0;
  if (Registry)
    for (size_t i = 0; i < Registry->Lines.size(); ++i)
      total = kel::CheckedAdd(total, ClassLiveCountAt(static_cast<int>(i)));
  return total;
}

std::vector<std::string> ClassLiveCountLines() {
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  return Registry ? Registry->Lines : std::vector<std::string>{};
}

void SetDebugMessageBoxHook(TDebugMessageBoxHook hook) { DebugBoxHook = std::move(hook); }

TMsgDlgBtn ShowDebugMessageBox(const std::string& caption, const std::string& text,
                               TMsgDlgButtons buttons) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (!DebugBoxHook) return TMsgDlgBtn::OK;
  // Calls a copy, so the hook may install another or clear it while it runs without destroying the
  // function being executed.
  TDebugMessageBoxHook hook = DebugBoxHook;
  return hook(caption, text, buttons);
}

void ReportUnfreedObjects() {
  std::vector<std::string> lines;
  {
    // The lock covers only this block. Held any longer, it would stop other threads from making or
    // freeing counted objects while the box is open.
    std::lock_guard<std::recursive_mutex> g(RegistryLock);
    if (!Registry || !plat::DebuggerPresent() || TotalLiveInstanceCount() == 0) return;
    lines = Registry->Lines;
  }
  bool leak = false;
  for (auto& line : lines)
    if (line.find("=0") == std::string::npos) leak = true;
  if (!leak) return;
  // The per-class lines are the debug output the box points to.
  for (auto& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
  ShowDebugMessageBox("Kel Debug", "Unfreed Objects. Check Debug Output");
}

void InitialiseKelTBaseObject() {
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  // A repeated call keeps the registry and its counts.
  if (!Registry) Registry = new TLiveRegistry;
}

void FinaliseKelTBaseObject() {
  // Must come before the delete, since the report reads the registry, and before the lock, so that
  // the box is not shown under it.
  ReportUnfreedObjects();
  std::lock_guard<std::recursive_mutex> g(RegistryLock);
  delete Registry;
  // Objects destroyed after this point find no registry and are not counted.
  Registry = nullptr;
}
