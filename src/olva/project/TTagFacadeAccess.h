// The data module's access to the tag database over the tag-database facade and the tag API
// of the gateway connection: what the program gives the data module.
#pragma once

#include "olva/project/TTagDataBaseAccess.h"

class TTagFacadeAccess : public TTagDataBaseAccess {
 public:
  // The installation reads the gateway's project list when it is made.
  TKeshObject* CreateInstallation(TTagDataBaseWorkSpace* workSpace) override;
  TKeshObject* GetCurrentProject(TTagDataBaseWorkSpace* workSpace) override;
  void SetCurrentProject(TTagDataBaseWorkSpace* workSpace, TKeshObject* project) override;
  void SelectProjectByName(TTagDataBaseWorkSpace* workSpace, const std::string& name) override;
  bool IsProject(TKeshObject* object) override;
  TKeshObject* GetLocalNetwork(TKeshObject* project) override;
  TKeshObject* GetNetworkProject(TKeshObject* network) override;
  // The name part of a tag text names the gateway's project; raises EQaldoAccessException
  // when there is none.
  bool ProjectNeedsUpgrade(const std::string& name) override;
};
