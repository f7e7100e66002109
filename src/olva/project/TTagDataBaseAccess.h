// What the data module asks of the tag-database facade and of the gateway's bus projects,
// in one place: the facade's installation, project and network objects are handled here as
// framework objects, and an implementation over the facade answers for them. The program
// gives the data module the implementation over the gateway; tests give one of their own.
#pragma once

#include <string>

class TKeshObject;
class TTagDataBaseWorkSpace;

class TTagDataBaseAccess {
 public:
  virtual ~TTagDataBaseAccess() = default;

  // A new facade installation object in the workspace, listing the gateway's bus projects
  // in its "Projects"; the caller frees it.
  virtual TKeshObject* CreateInstallation(TTagDataBaseWorkSpace* workSpace) = 0;
  // The workspace's current bus project, or none.
  virtual TKeshObject* GetCurrentProject(TTagDataBaseWorkSpace* workSpace) = 0;
  // No effect when unchanged; otherwise the project (or none) becomes current and its
  // networks are loaded, the workspace holding none again when that fails.
  virtual void SetCurrentProject(TTagDataBaseWorkSpace* workSpace, TKeshObject* project) = 0;
  // Clears the current project, then makes the one of that tag name (any case) current;
  // raises ETagFacadeProjectNotFoundError when there is none.
  virtual void SelectProjectByName(TTagDataBaseWorkSpace* workSpace, const std::string& name) = 0;
  // Whether the object is a facade bus project.
  virtual bool IsProject(TKeshObject* object) = 0;
  // The bus project's local network.
  virtual TKeshObject* GetLocalNetwork(TKeshObject* project) = 0;
  // The bus project a facade network belongs to.
  virtual TKeshObject* GetNetworkProject(TKeshObject* network) = 0;
  // True when the gateway reports that the bus project of that name must be transformed
  // before use; raises when the gateway has no such project.
  virtual bool ProjectNeedsUpgrade(const std::string& name) = 0;
};
