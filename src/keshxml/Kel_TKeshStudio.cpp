/*
 * Keeps one counted studio instance and, in it, the list of live workspaces that object paths are
 * resolved against. A path is split at its first bar: with a type it goes to a single workspace,
 * without one it is tried on the registered workspaces in turn. The free functions near the end
 * hold a studio reference just for the call, so with no other user the instance is made and freed
 * around them.
 */
#include "keshxml/Kel_TKeshStudio.h"

#include <algorithm>

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "platform/Environment.h"

namespace {
TKeshStudio* SharedStudio = nullptr;
int SharedStudioUsers = 0;
}  // namespace

TKeshStudio* TKeshStudio::NewInstance() {
  if (!SharedStudio) {
    SharedStudio = new TKeshStudio;
    SharedStudio->AfterConstruction();
  }
  ++SharedStudioUsers;
  return SharedStudio;
}

void TKeshStudio::FreeInstance() {
  if (!SharedStudio || SharedStudioUsers <= 0) return;
  if (--SharedStudioUsers > 0) return;
  TKeshStudio* studio = SharedStudio;
  // Cleared before the free, so that SharedInstance already answers nil while the studio is being
  // destroyed.
  SharedStudio = nullptr;
  FreeObject(studio);
}

TKeshStudio* TKeshStudio::SharedInstance() { return SharedStudio; }
int TKeshStudio::ReferenceCount() { return SharedStudioUsers; }

void TKeshStudio::RegisterWorkSpace(TKeshWorkSpace* workSpace) { FWorkSpaces.push_back(workSpace); }

void TKeshStudio::UnregisterWorkSpace(TKeshWorkSpace* workSpace) {
  FWorkSpaces.erase(std::remove(FWorkSpaces.begin(), FWorkSpaces.end(), workSpace),
                    FWorkSpaces.end());
  // Whoever frees the default workspace, its pointer is dropped here, and the next
  // DefaultWorkSpace call makes a new one.
  if (workSpace == FDefaultWorkSpace) FDefaultWorkSpace = nullptr;
}

TKeshMemoryWorkSpace* TKeshStudio::DefaultWorkSpace() {
  // A workspace takes a studio reference as it is made, so from here on the instance outlives its
  // passing users.
  if (!FDefaultWorkSpace) FDefaultWorkSpace = New<TKeshMemoryWorkSpace>(false);
  return FDefaultWorkSpace;
}

TKeshWorkSpace* TKeshStudio::FindWorkSpace(const std::string& type) {
  if (!type.empty())
    for (TKeshWorkSpace* ws : FWorkSpaces)
      if (SameText(ws->GetWorkSpaceType(), type)) return ws;
  return DefaultWorkSpace();
}

TKeshObject* TKeshStudio::FindObject(const std::string& path) {
  std::string type = WorkSpaceTypeOfPath(path);
  std::string oid = OIDOfPath(path);
  // Objects not given an identity yet all have the empty one: an empty path names none of them.
  if (oid.empty()) return nullptr;
  // An unknown type is looked up in the default workspace only; the other workspaces are not
  // tried.
  if (!type.empty()) return FindWorkSpace(type)->FindObjectByOID(oid);
  // A workspace may register or go while it is searched (a placeholder makes its object).
  TKeshWorkSpaceCollection workSpaces = FWorkSpaces;
  for (TKeshWorkSpace* ws : workSpaces) {
    // Compares addresses only, so a workspace freed since the copy was taken is skipped without
    // being touched.
    if (std::find(FWorkSpaces.begin(), FWorkSpaces.end(), ws) == FWorkSpaces.end()) continue;
    if (TKeshObject* found = ws->FindObjectByOID(oid)) return found;
  }
  return nullptr;
}

std::string TKeshStudio::GetObjectPath(TKeshObject* object) {
  KEL_ASSERT(object && object->GetWorkSpace(), "Assertion failure");
  TKeshWorkSpace* ws = object->GetWorkSpace();
  // A memory workspace's type is its class name, not empty, so the default one needs its own test
  // to give bare OIDs.
  if (!ws->GetWorkSpaceType().empty() && ws != FDefaultWorkSpace) return ws->GetObjectPath(object);
  return object->GetOIDText();
}

TKeshWorkSpace* TKeshStudio::WorkSpaceForObject(TObject* object) {
  for (TKeshWorkSpace* ws : FWorkSpaces)
    if (ws->AcceptsObject(object)) return ws;
  return DefaultWorkSpace();
}

std::string WorkSpaceTypeOfPath(const std::string& path) {
  auto bar = path.find('|');
  // "A|B|C" gives the type "A" and the OID "B|C"; "|42" gives no type and the OID "42".
  return bar != std::string::npos && bar > 0 ? path.substr(0, bar) : std::string();
}

std::string OIDOfPath(const std::string& path) {
  auto bar = path.find('|');
  return bar == std::string::npos ? path : path.substr(bar + 1);
}

TKeshWorkSpace* WorkSpaceForNewObject(TObject* object) {
  TKeshStudioRef studio;
  return studio->WorkSpaceForObject(object);
}

std::string ObjectPathOf(TKeshObject* object) {
  TKeshStudioRef studio;
  return studio->GetObjectPath(object);
}

TKeshObject* FindObjectByPath(const std::string& path) {
  TKeshStudioRef studio;
  return studio->FindObject(path);
}

void InitialiseKeshStudio() {}

void FinaliseKeshStudio() {
  if (!SharedStudio) return;
  if (SharedStudio->FDefaultWorkSpace) {
    TKeshMemoryWorkSpace* ws = SharedStudio->FDefaultWorkSpace;
    SharedStudio->FDefaultWorkSpace = nullptr;
    FreeObject(ws);  // gives back its reference; may free the instance
  }
  // Freeing the default workspace may have given back the last reference, and FreeInstance has
  // then cleared the pointer.
  if (!SharedStudio) return;
  if (SharedStudioUsers > 0 && plat::DebuggerPresent())
    ShowDebugMessageBox("Error", "Dangling reference count for TKeshStudio class (" +
                                     std::to_string(SharedStudioUsers) + ")");
  TKeshStudio* studio = SharedStudio;
  SharedStudio = nullptr;
  // With the count at zero, a late FreeInstance returns at once instead of freeing again.
  SharedStudioUsers = 0;
  FreeObject(studio);
}
