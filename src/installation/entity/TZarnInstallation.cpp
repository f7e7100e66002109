/*
 * Forms the upper part of the bus model: an installation holding projects, each with its networks
 * and graphics. The maker registered at module start builds an installation for a gateway
 * workspace, and Initialise then creates its collections, catalogs and host details. Loads go out
 * as named requests through LoadWith. Saves pass through TProject::SaveWith, which shares a depth
 * counter and a deferred flag with EndSaveBatch, so that a run of project saves inside a batch
 * ends as one.
 */
#include "installation/entity/TZarnInstallation.h"

#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"

// --- TInstaller, TInstallationDetail

void TInstaller::Initialise() {
  inherited::Initialise();
  SetName("Installer");
  Name = New<TStringAttribute>(Attributes(), "Name");
}

void TInstallationDetail::Initialise() {
  inherited::Initialise();
  SetName("InstallationDetail");
  SystemLocation = New<TStringAttribute>(Attributes(), "SystemLocation");
  HardwarePlatform = New<TStringAttribute>(Attributes(), "HardwarePlatform");
  HostName = New<TStringAttribute>(Attributes(), "HostName");
  HostName->SetAsString("<unknown>");
  OSName = New<TStringAttribute>(Attributes(), "OSName");
  OSVersion = New<TStringAttribute>(Attributes(), "OSVersion");
  HardwareLocation = New<TStringAttribute>(Attributes(), "HardwareLocation");
  MaintenanceEmail = New<TStringAttribute>(Attributes(), "MaintenanceEmail");
  Installer = New<TObjectAttribute>(Attributes(), "Installer");
  Installer->SetObject(New<TInstaller>(TCustomKeshObject::GetWorkSpace()));
}

// --- TProjectManager

TProjectManager::TProjectManager(TCollectionManager* manager, std::string name)
    : TKelCollection(manager, std::move(name)) {}

void TProjectManager::Construct() {
  inherited::Construct();
  TagText = "Project";
}

TProject* TProjectManager::CreateProject() { return AddNewInOwnerWorkSpace<TProject>(this); }

// Overrides the general way of adding, so that code holding this collection by its base type
// cannot make a project past CreateProject.
TKeshObject* TProjectManager::AddNew() {
  KEL_ASSERT(false, "Projects are made only by CreateProject");
  return nullptr;
}

TProject* TProjectManager::ProjectAt(int index) { return dynamic_cast<TProject*>(GetItem(index)); }

TProject* TProjectManager::FindByName(const std::string& name) {
  return FindByTagNameIgnoringCase<TProject>(this, name);
}

// SetActive(false) does not call back into this method, so the loop cannot recurse. It relies on
// every item being a TProject, since ProjectAt answers null for anything else.
void TProjectManager::ClearActiveFlags() {
  for (int i = 0; i < GetCount(); ++i) ProjectAt(i)->SetActive(false);
}

// --- TProjectReferenceManager

TProjectReferenceManager::TProjectReferenceManager(TCollectionManager* manager, std::string name)
    : TKeshObjectReferenceCollection(manager, std::move(name)) {}

void TProjectReferenceManager::Construct() {
  inherited::Construct();
  TagText = "ProjectsWithOpenNetworks";
}

// The projects made here are still alive while the inherited part runs, and are freed only
// afterwards.
void TProjectReferenceManager::Finalise() {
  inherited::Finalise();
  for (TProject* project : Made) FreeObject(project);
  Made.clear();
}

// Going from 2 to 5 makes three new projects; going from 5 to 2 deletes indexes 4, 3 and 2.
// Deleting drops the reference only: a project made here stays in Made, and so in memory, until
// Finalise. n must not be negative.
int TProjectReferenceManager::SetCount(int n) {
  while (GetCount() < n) AddNew();
  while (GetCount() > n) Delete(GetCount() - 1);
  KEL_ASSERT(GetCount() == n, "The project reference count could not be set");
  return n;
}

TProject* TProjectReferenceManager::AddNew() {
  TKeshObject* owner = GetKeshObject();
  KEL_ASSERT(owner, "Collection has no owner object");
  auto* project = New<TProject>(owner->TCustomKeshObject::GetWorkSpace());
  // Recorded as owned before it is referenced; projects that come in through AddReference are
  // never put in Made and so are not freed here.
  Made.push_back(project);
  AddReference(project);
  return project;
}

void TProjectReferenceManager::AddReference(TProject* project) { Add(project); }

int ReferenceIndexOf(TKeshObjectReferenceCollection* collection, TProject* project) {
  return collection->IndexOf(project);
}

// --- TProject

void TProject::Initialise() {
  inherited::Initialise();
  SetName("Project");
  // A project is named on the server by its name; the placeholder it gets stays.
  GetOIDAttribute()->Freeze();
  Networks = New<TZarnNetworkManager>(Collections(), "Networks");
  Graphics = New<TObjectAttribute>(Attributes(), "Graphics");
}

TZarnInstallation* TProject::GetInstallation() {
  return dynamic_cast<TZarnInstallation*>(GetParent());
}

// The first call makes the graphics, stores them in the attribute and links them back to this
// project; later calls find that same object.
TProjectGraphics* TProject::GetGraphics() {
  auto* graphics = dynamic_cast<TProjectGraphics*>(Graphics->GetObject());
  if (graphics) return graphics;
  graphics = New<TProjectGraphics>(TCustomKeshObject::GetWorkSpace());
  Graphics->SetObject(graphics);
  graphics->SetProject(this);
  return graphics;
}

void TProject::SetActive(bool value) {
  // The flags are cleared before this project's own is set, because the clearing reaches this
  // project too. Without an installation only its own flag changes.
  if (value)
    if (TZarnInstallation* installation = GetInstallation())
      installation->Projects->ClearActiveFlags();
  Active = value;
  Changed();
}

std::string TProject::GetStateName() {
  switch (State) {
    case psUnloaded: return "Unloaded";
    case psLoaded: return "Loaded";
    case psStarted: return "Started";
    // psTransformed and psTransformRequired have no name here and give an empty string.
    default: return {};
  }
}

// With 254 and 252 taken the answer is 253, so gaps are filled from the top. The number is not
// reserved: a second call gives the same one until a network bearing it is in Networks.
int32_t TProject::NextFreeNetworkNumber() {
  for (int32_t number = 254; number >= 1; --number)
    if (!Networks->FindByNumber(number)) return number;
  throw ENoAvailableNetworkNumbers("No more networks can be added to this project");
}

void TProject::RebuildUnitModels() {
  for (int i = 0; i < Networks->GetCount(); ++i) Networks->NetworkAt(i)->RebuildUnitModels();
}

void TProject::EndSaveBatch() {
  KEL_ASSERT(SaveBatchDepth > 0, "EndSaveBatch without BeginSaveBatch");
  --SaveBatchDepth;
  // Only the outermost end sends the save: with two nested batches the inner end takes the depth
  // from 2 to 1 and sends nothing. The depth is already 0 here, so SaveWith passes the request on
  // instead of deferring it again.
  if (SaveBatchDepth == 0 && SaveDeferred) {
    SaveDeferred = false;
    SaveWith({"ProjectSave"});
  }
}

void TProject::SaveWith(const TRequestList& requests) {
  if (SaveBatchDepth > 0) {
    // The request list is held back whole, and the batch's end sends "ProjectSave" alone.
    if (HasRequest("ProjectSave", requests)) {
      SaveDeferred = true;
      return;
    }
    // A "ProjectSave" followed by another request leaves nothing to send at the batch's end,
    // unless a further "ProjectSave" comes after it.
    SaveDeferred = false;
  }
  inherited::SaveWith(requests);
  // Reached only when the inherited save returns; if it throws, SaveOwed stays as it was.
  if (HasRequest("ProjectSave", requests)) SaveOwed = false;
}

// --- TZarnInstallation

void TZarnInstallation::Initialise() {
  inherited::Initialise();
  SetName("Installation");
  TKeshWorkSpace* workSpace = TCustomKeshObject::GetWorkSpace();
  Projects = New<TProjectManager>(Collections(), "Projects");
  ProjectsWithOpenNetworks =
      New<TProjectReferenceManager>(Collections(), "ProjectsWithOpenNetworks");
  UnitCatalog = New<TQaldoUnitCatalog>(workSpace);
  PatchCatalog = New<TQaldoPatchCatalog>(workSpace);
  Version = New<TStringAttribute>(Attributes(), "Version");
  Modified = New<TStringAttribute>(Attributes(), "Modified");
  InstallationDetail = New<TObjectAttribute>(Attributes(), "InstallationDetail");
  InstallationDetail->SetObject(New<TInstallationDetail>(workSpace));
  // Hooked up after the first SetObject, so filling the attribute during initialisation does not
  // call InstallationDetailChanged.
  InstallationDetail->OnChange = [this](TKeshAttribute*) { InstallationDetailChanged(); };
}

// The catalogs are held in plain fields rather than in Collections(), so they are freed by hand.
void TZarnInstallation::Finalise() {
  FreeAndNil(PatchCatalog);
  FreeAndNil(UnitCatalog);
  inherited::Finalise();
}

TInstallationDetail* TZarnInstallation::GetInstallationDetail() {
  return dynamic_cast<TInstallationDetail*>(InstallationDetail->GetObject());
}

// An exception from the first load keeps the second from being sent; the answer is true whenever
// both return.
bool TZarnInstallation::LoadProjects() {
  LoadWith({"Projects"});
  LoadProjectsWithOpenNetworks();
  return true;
}

void TZarnInstallation::LoadProjectsWithOpenNetworks() { LoadWith({"ProjectsWithOpenNetworks"}); }

TProject* TZarnInstallation::FindSystemProject() {
  return FirstItem<TProject>(Projects,
                             [](TProject* project) { return project->GetTagName() == "system"; });
}

// Answers null for a null object, for a workspace of another kind and for one without an
// installation, so callers test only the result.
TZarnInstallation* InstallationOf(TKeshObject* object) {
  auto* workSpace =
      object ? dynamic_cast<TQaldoWorkSpace*>(object->TCustomKeshObject::GetWorkSpace()) : nullptr;
  return workSpace ? dynamic_cast<TZarnInstallation*>(workSpace->Installation) : nullptr;
}

// Goes through TProject::SaveWith, so inside an open batch the save waits for the batch's end.
void SaveProjectOfNetwork(TZarnNetwork* network) {
  if (TProject* project = network ? network->GetProject() : nullptr)
    project->SaveWith({"ProjectSave"});
}

void InitialiseZarnInstallation() {
  SetQaldoInstallationMaker(
      [](TQaldoWorkSpace* workSpace) -> TZarnObject* { return New<TZarnInstallation>(workSpace); });
}

void FinaliseZarnInstallation() { SetQaldoInstallationMaker(nullptr); }
