#include "Kel_TBaseObject.h"

#include <cstdlib>
#include <cstdio>

#include "Kel_Exception.h"
#include "platform/Environment.h"

namespace {

struct TLiveRegistry {
  std::vector<TClass> Classes;
  std::vector<std::string> Lines;
};

TLiveRegistry* Registry = nullptr;

int IndexOfClass(TClass cls) {
  if (!Registry) return -1;
  for (size_t i = 0; i < Registry->Classes.size(); ++i)
    if (Registry->Classes[i] == cls) return static_cast<int>(i);
  return -1;
}

}  // namespace

void TBASEObject::BeginUpdate() { UpdateCount = kel::CheckedAdd(UpdateCount, 1); }

void TBASEObject::Changed() {
  if (OnChange) OnChange(this);
}

void TBASEObject::EndUpdate() {
  UpdateCount = kel::CheckedSub(UpdateCount, 1);
  if (UpdateCount == 0) Changed();
}

void TBASEObject::AfterConstruction() {
  if (plat::DebuggerPresent()) IncrementClassLiveCount(ClassType());
}

void TBASEObject::BeforeDestruction() {
  if (plat::DebuggerPresent()) DecrementClassLiveCount(ClassType());
}

void IncrementClassLiveCount(TClass cls) {
  if (!Registry) return;
  int i = IndexOfClass(cls);
  if (i < 0) {
    Registry->Classes.push_back(cls);
    Registry->Lines.push_back(cls->ClassName() + "=1");
  } else {
    Registry->Lines[i] = cls->ClassName() + "=" + std::to_string(ClassLiveCountAt(i) + 1);
  }
}

void DecrementClassLiveCount(TClass cls) {
  int i = IndexOfClass(cls);
  if (i < 0) return;
  Registry->Lines[i] = cls->ClassName() + "=" + std::to_string(ClassLiveCountAt(i) - 1);
}

int ClassLiveCountAt(int index) {
  const std::string& line = Registry->Lines.at(index);
  auto eq = line.find('=');
  if (eq == std::string::npos) return 0;
  return std::atoi(line.substr(eq + 1, 10).c_str());
}

int TotalLiveInstanceCount() {
  int total = 0;
  if (Registry)
    for (size_t i = 0; i < Registry->Lines.size(); ++i) total += ClassLiveCountAt(static_cast<int>(i));
  return total;
}

const std::vector<std::string>& ClassLiveCountLines() {
  static const std::vector<std::string> none;
  return Registry ? Registry->Lines : none;
}

namespace {
std::function<void(const std::string&, const std::string&)> DebugBoxHook;
}

void SetDebugMessageBoxHook(std::function<void(const std::string&, const std::string&)> hook) {
  DebugBoxHook = std::move(hook);
}

void ReportUnfreedObjects() {
  if (!Registry) return;
  if (plat::DebuggerPresent() && TotalLiveInstanceCount() != 0) {
    bool leak = false;
    for (auto& line : Registry->Lines)
      if (line.find("=0") == std::string::npos) leak = true;
    if (leak) {
      for (auto& line : Registry->Lines) std::fprintf(stderr, "%s\n", line.c_str());
      if (DebugBoxHook)
        DebugBoxHook("Kel Debug", "Unfreed Objects. Check Debug Output");
      else
        std::fprintf(stderr, "Kel Debug: Unfreed Objects. Check Debug Output\n");
    }
  }
}

void InitialiseKelTBaseObject() {
  if (!Registry) Registry = new TLiveRegistry;
}

void FinaliseKelTBaseObject() {
  ReportUnfreedObjects();
  delete Registry;
  Registry = nullptr;
}
