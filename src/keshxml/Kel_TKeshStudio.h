// The process-wide registry of workspaces: resolves object paths (a workspace type, "|" and
// an OID) to objects, gives each object its path and supplies a default workspace.
#pragma once

#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TKeshMemoryWorkSpace;
class TKeshObject;
class TKeshWorkSpace;

using TKeshWorkSpaceCollection = std::vector<TKeshWorkSpace*>;

class TKeshStudio : public TObject {
  KEL_CLASS(TKeshStudio, TObject)
 public:
  // Every user takes a reference and gives it back; the first makes the instance and the
  // last frees it (while any workspace lives, the workspace holds one).
  static TKeshStudio* NewInstance();
  static void FreeInstance();
  // The shared instance, or nil; takes no reference.
  static TKeshStudio* SharedInstance();
  static int ReferenceCount();

  const TKeshWorkSpaceCollection& WorkSpaces() const { return FWorkSpaces; }
  void RegisterWorkSpace(TKeshWorkSpace* workSpace);
  void UnregisterWorkSpace(TKeshWorkSpace* workSpace);

  // Empty or unknown type: the default workspace; else the first of that type (any case).
  TKeshWorkSpace* FindWorkSpace(const std::string& type);
  TKeshObject* FindObject(const std::string& path);
  // Bare OID in the default workspace or a workspace without type, else type "|" OID.
  std::string GetObjectPath(TKeshObject* object);
  // Made on first use.
  TKeshMemoryWorkSpace* DefaultWorkSpace();
  // The first registered workspace that accepts the object, else the default one.
  TKeshWorkSpace* WorkSpaceForObject(TObject* object);
  // Run by workspaces created with Notify.
  virtual void WorkSpaceCreated(TKeshWorkSpace* workSpace) {}

 private:
  TKeshStudio() = default;
  friend void FinaliseKeshStudio();

  TKeshWorkSpaceCollection FWorkSpaces;  // not owned
  TKeshMemoryWorkSpace* FDefaultWorkSpace = nullptr;
};

// A studio reference for one scope.
class TKeshStudioRef {
 public:
  TKeshStudioRef() : Studio(TKeshStudio::NewInstance()) {}
  ~TKeshStudioRef() { TKeshStudio::FreeInstance(); }
  TKeshStudioRef(const TKeshStudioRef&) = delete;
  TKeshStudioRef& operator=(const TKeshStudioRef&) = delete;
  TKeshStudio* operator->() const { return Studio; }
  TKeshStudio* Get() const { return Studio; }

 private:
  TKeshStudio* Studio;
};

// The text before the first "|" when "|" stands after the first character, else empty.
std::string WorkSpaceTypeOfPath(const std::string& path);
// The text after the first "|", or the whole text.
std::string OIDOfPath(const std::string& path);

// Through a passing studio reference.
TKeshWorkSpace* WorkSpaceForNewObject(TObject* object);
std::string ObjectPathOf(TKeshObject* object);
TKeshObject* FindObjectByPath(const std::string& path);

void InitialiseKeshStudio();
// Frees the default workspace and the instance; reports references still held.
void FinaliseKeshStudio();
