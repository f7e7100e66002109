// The workspace of type "TAGDB" through which application objects refer to networks,
// applications and groups of the bus project on the gateway server, by tag-database OID.
// It resolves an OID within its current project. Resolving only reads: the tag database is
// shared by every program on the gateway, and what a path names and the project lacks is made
// there only when the installer asks for it (MakeMissing). The studio file keeps only its type
// and its ID, the current project's name.
#pragma once

#include <string>

#include "tagfacade/TagKeshFacade.h"
#include "keshxml/Kel_TKeshWorkSpace.h"

class TTagDataBaseWorkSpace : public TManagedWorkSpace {
  KEL_CLASS(TTagDataBaseWorkSpace, TManagedWorkSpace)
 public:
  TTagDataBaseWorkSpace();

  // The facade installation object (a TTagZarnInstallation), which the workspace's owner
  // makes in it, assigns and frees; it forgets itself here when it goes.
  TKeshObject* Installation = nullptr;
  TTagZarnInstallation* GetInstallation() const;

  TTagProject* GetCurrentProject() const { return CurrentProject; }
  // Nothing for the current one; otherwise references fall back to their OIDs, so that they
  // resolve in the new project, and its networks are loaded (a failure leaves none current).
  void SetCurrentProject(TTagProject* project);
  // The last project of that name (any case) becomes current; raises
  // ETagFacadeProjectNotFoundError "Unable to find project \"name\"".
  void SelectProjectByName(const std::string& name);

  std::string GetWorkSpaceType() override { return "TAGDB"; }
  // The current project's name; empty when none.
  std::string GetID() override;
  // Raises: the ID follows the current project.
  void SetID(const std::string& id) override;
  // The OID of a facade object is computed from it every time it is read.
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject* object) override;
  bool AcceptsObject(TObject* object) override;
  // "INSTALLATION", "LOCAL_NETWORK", or a project, network, application or group OID of the
  // current project; none for what cannot be found (an unreachable gateway too). Nothing is
  // made on the gateway.
  TKeshObject* FindObjectByOID(const std::string& oid) override;
  // Whether the OID names an application or group of a network the current project has, and
  // the database lacks it (without the gateway, or for an OID of no application: false).
  // Reads only.
  bool IsMissing(const std::string& oid);
  // The application or group the OID names, made in the database where it lacks it: a missing
  // application in every network of the project, each with its group 255, named by its number
  // (56 "Lighting", 136 "Heating", 202 "CA", 203 "CB", 255 "Unused", else two upper-case
  // hexadecimal digits), a missing group named by its two digits ("Unused" for 255). None when
  // its network is missing; the gateway's refusals pass.
  TKeshObject* MakeMissing(const std::string& oid);

  // A project that goes stops being current.
  void ProjectDestroying(TTagProject* project);

 private:
  TKeshObject* FindFacadeObject(const std::string& oid, bool make);
  TTagProject* CurrentProject = nullptr;
};

// Application a in every network of the project, made where the database lacks it.
void CreateApplicationInAllNetworks(TTagProject* project, int32_t number);
