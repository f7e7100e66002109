// The root of the bus model in the gateway workspace: the installation with the projects the
// server knows, each project with its networks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_ScopeEnd.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoObject.h"

class TLbxGraphicCollection;
class TProject;
class TProjectGraphics;
class TQaldoPatchCatalog;
class TQaldoUnitCatalog;
class TZarnInstallation;
class TZarnNetwork;
class TZarnNetworkManager;

KEL_EXCEPTION(ENoAvailableNetworkNumbers, Exception)
KEL_EXCEPTION(EProjectAlreadyExists, EQaldoObjectException)

class TInstaller : public TZarnNonPersistantObject {
  KEL_CLASS(TInstaller, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* Name = nullptr;

 protected:
  void Initialise() override;
};

// The server host's description.
class TInstallationDetail : public TZarnNonPersistantObject {
  KEL_CLASS(TInstallationDetail, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* SystemLocation = nullptr;
  TStringAttribute* HardwarePlatform = nullptr;
  TStringAttribute* HostName = nullptr;  // "<unknown>" by default
  TStringAttribute* OSName = nullptr;
  TStringAttribute* OSVersion = nullptr;
  TStringAttribute* HardwareLocation = nullptr;
  TStringAttribute* MaintenanceEmail = nullptr;
  TObjectAttribute* Installer = nullptr;  // a TInstaller

 protected:
  void Initialise() override;
};

// The projects of an installation; a project is made only by CreateProject.
class TProjectManager : public TKelCollection {
  KEL_CLASS(TProjectManager, TKelCollection)
 public:
  explicit TProjectManager(TCollectionManager* manager = nullptr, std::string name = "Projects");

  TProject* CreateProject();
  // Always an assertion failure.
  TKeshObject* AddNew() override;
  TProject* ProjectAt(int index);
  // Ignoring case.
  TProject* FindByName(const std::string& name);
  void ClearActiveFlags();

 protected:
  void Construct() override;
};

// References to projects (not a set). Projects it makes itself are owned by it, since nothing
// else holds them.
class TProjectReferenceManager : public TKeshObjectReferenceCollection {
  KEL_CLASS(TProjectReferenceManager, TKeshObjectReferenceCollection)
 public:
  explicit TProjectReferenceManager(TCollectionManager* manager = nullptr,
                                    std::string name = "ProjectsWithOpenNetworks");

  // Adds new projects or deletes the last references until the count is n; answers n.
  virtual int SetCount(int n);
  virtual TProject* AddNew();
  void AddReference(TProject* project);

 protected:
  void Construct() override;
  void Finalise() override;

 private:
  std::vector<TProject*> Made;  // owned
};

// Index of the project among the collection's references, or -1.
int ReferenceIndexOf(TKeshObjectReferenceCollection* collection, TProject* project);

enum : uint8_t {
  psUnloaded = 0,
  psLoaded = 1,
  psStarted = 2,
  psTransformed = 4,
  psTransformRequired = 5
};

class TProject : public TQaldoObject {
  KEL_CLASS(TProject, TQaldoObject)
 public:
  using inherited::inherited;
  TZarnNetworkManager* Networks = nullptr;
  TObjectAttribute* Graphics = nullptr;  // a TProjectGraphics, made when first asked for
  uint8_t State = psUnloaded;
  bool NetworksLoaded = false;
  // The connection (TQaldoCommunicator::ConnectionNumber) the networks were read on; none where
  // they were not read from the gateway.
  uint32_t ReadOnConnection = 0;
  // The name "ProjectRename" gives the project.
  std::string NewName;
  int32_t SaveBatchDepth = 0;
  bool SaveDeferred = false;
  // The gateway holds changes in its memory that its project file has not taken: set by a
  // road that saved (TSaveRoad), cleared when a project save goes through.
  bool SaveOwed = false;

  TZarnInstallation* GetInstallation();
  TProjectGraphics* GetGraphics();
  bool GetActive() const { return Active; }
  // Made active, the project is the only active one of its installation.
  void SetActive(bool value);
  std::string GetStateName();
  // From 254 down; raises ENoAvailableNetworkNumbers when every number is taken.
  int32_t NextFreeNetworkNumber();
  void RebuildUnitModels();
  // A "ProjectSave" inside a batch is deferred to the batch's end; any other request sent
  // inside the batch cancels the deferred save.
  void BeginSaveBatch() { ++SaveBatchDepth; }
  void EndSaveBatch();
  void SaveWith(const TRequestList& requests) override;
  std::string DoGetDisplayText() override { return GetTagName(); }

 protected:
  void Initialise() override;

 private:
  bool Active = false;
};

class TZarnInstallation : public TQaldoObject {
  KEL_CLASS(TZarnInstallation, TQaldoObject)
 public:
  using inherited::inherited;
  TProjectManager* Projects = nullptr;
  TProjectReferenceManager* ProjectsWithOpenNetworks = nullptr;
  TStringAttribute* Version = nullptr;
  TStringAttribute* Modified = nullptr;
  TObjectAttribute* InstallationDetail = nullptr;  // a TInstallationDetail

  TQaldoUnitCatalog* GetUnitCatalog() const { return UnitCatalog; }
  TQaldoPatchCatalog* GetPatchCatalog() const { return PatchCatalog; }
  TInstallationDetail* GetInstallationDetail();

  bool LoadProjects();
  void LoadProjectsWithOpenNetworks();
  // Exactly "system".
  TProject* FindSystemProject();
  virtual void InstallationDetailChanged() { Changed(); }

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  TQaldoUnitCatalog* UnitCatalog = nullptr;    // owned
  TQaldoPatchCatalog* PatchCatalog = nullptr;  // owned
};

// The project's save batch for the guard's lifetime (none without a project). It ends on every
// path: a batch left open holds back every later "ProjectSave" of the project for good.
class TSaveBatch {
 public:
  explicit TSaveBatch(TProject* project) : Ending(Begun(project)) {}

 private:
  struct TEndBatch {
    TProject* Project;
    void operator()() const {
      if (Project) Project->EndSaveBatch();
    }
  };
  static TEndBatch Begun(TProject* project) {
    if (project) project->BeginSaveBatch();
    return {project};
  }
  TScopeEnd<TEndBatch> Ending;
};

// The installation of the object's gateway workspace, or none.
TZarnInstallation* InstallationOf(TKeshObject* object);
// "ProjectSave" to the project that holds the network, when there is one.
void SaveProjectOfNetwork(TZarnNetwork* network);

// Module start: every gateway workspace made from now on owns an installation.
void InitialiseZarnInstallation();
void FinaliseZarnInstallation();
