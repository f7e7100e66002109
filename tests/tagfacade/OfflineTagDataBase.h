// A tag database without the gateway, for tests of what refers to it: a current project in
// the "TAGDB" workspace with networks, applications and groups made directly as facade
// objects, so that references resolve to them by their OIDs. Nothing is read from or made in
// a server: a path that names something missing resolves to none.
#pragma once

#include <cstdint>
#include <string>

#include "tagfacade/TTagDataBaseWorkSpace.h"

class TOfflineTagDataBase {
 public:
  explicit TOfflineTagDataBase(TTagDataBaseWorkSpace* workSpace,
                               const std::string& projectName = "HOME")
      : WorkSpace(workSpace), Project(New<TTagProject>(workSpace)) {
    Project->TagName->SetAsString(projectName);
    WorkSpace->SetCurrentProject(Project);
  }
  ~TOfflineTagDataBase() { FreeAndNil(Project); }
  TOfflineTagDataBase(const TOfflineTagDataBase&) = delete;
  TOfflineTagDataBase& operator=(const TOfflineTagDataBase&) = delete;

  TTagProject* GetProject() const { return Project; }

  // Found or made; a name is given only to an item made here.
  TTagZarnNetwork* Network(int32_t n, const std::string& name = {}) {
    if (auto* found = dynamic_cast<TTagZarnNetwork*>(Project->Networks->FindByAddress(n)))
      return found;
    TTagZarnNetwork* network = Project->Networks->CreateNetwork();
    network->Address->SetValue(n);
    network->TagName->SetAsString(name);
    return network;
  }
  TTagZarnApplication* Application(int32_t n, int32_t a, const std::string& name = {}) {
    TTagZarnNetwork* network = Network(n);
    if (auto* found = dynamic_cast<TTagZarnApplication*>(network->Applications->FindByAddress(a)))
      return found;
    TTagZarnApplication* application = network->Applications->CreateApplication();
    application->Address->SetValue(a);
    application->TagName->SetAsString(name);
    return application;
  }
  TTagZarnGroup* Group(int32_t n, int32_t a, int32_t g, const std::string& name = {}) {
    TTagZarnApplication* application = Application(n, a);
    if (auto* found = dynamic_cast<TTagZarnGroup*>(application->Groups->FindByAddress(g)))
      return found;
    TTagZarnGroup* group = application->Groups->CreateGroup();
    // Set as loading sets it: a name set later renames the group in the database.
    group->SetAddressAndName(g, name);
    return group;
  }

 private:
  TTagDataBaseWorkSpace* WorkSpace;
  TTagProject* Project;
};
