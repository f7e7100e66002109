/*
 * Carries out the data module's tag-database requests by passing them to the workspace, the facade
 * objects and the tag API, recovering the concrete facade type from the general TKeshObject by a
 * checked cast.
 */
#include "olva/project/TTagFacadeAccess.h"

#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TagApi.h"
#include "tagfacade/TagTexts.h"

TKeshObject* TTagFacadeAccess::CreateInstallation(TTagDataBaseWorkSpace* workSpace) {
  return New<TTagZarnInstallation>(workSpace);
}

TKeshObject* TTagFacadeAccess::GetCurrentProject(TTagDataBaseWorkSpace* workSpace) {
  return workSpace->GetCurrentProject();
}

void TTagFacadeAccess::SetCurrentProject(TTagDataBaseWorkSpace* workSpace, TKeshObject* project) {
  // An object that is no bus project casts to null and so has the same effect as passing none.
  workSpace->SetCurrentProject(dynamic_cast<TTagProject*>(project));
}

void TTagFacadeAccess::SelectProjectByName(TTagDataBaseWorkSpace* workSpace,
                                           const std::string& name) {
  workSpace->SelectProjectByName(name);
}

bool TTagFacadeAccess::IsProject(TKeshObject* object) {
  return dynamic_cast<TTagProject*>(object) != nullptr;
}

TKeshObject* TTagFacadeAccess::GetLocalNetwork(TKeshObject* project) {
  auto* tagProject = dynamic_cast<TTagProject*>(project);
  // Null or an object of another type gives null instead of an error; GetNetworkProject works the
  // same way.
  return tagProject ? tagProject->GetLocalNetwork() : nullptr;
}

TKeshObject* TTagFacadeAccess::GetNetworkProject(TKeshObject* network) {
  auto* tagNetwork = dynamic_cast<TTagZarnNetwork*>(network);
  return tagNetwork ? tagNetwork->GetProject() : nullptr;
}

bool TTagFacadeAccess::ProjectNeedsUpgrade(const std::string& name) {
  std::string projectName;
  TagTextToNameBuffer(name, projectName);
  // The answer is the result of loading the networks, so this asks for more work than a lookup by
  // name.
  return LoadProjectNetworks(FindProjectByName(projectName));
}
