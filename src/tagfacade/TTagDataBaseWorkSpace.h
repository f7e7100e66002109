// The workspace of type "TAGDB" through which application objects refer to networks,
// applications and groups of the bus project on the gateway server, by tag-database OID.
//
// So far it holds what the application's own model needs: its type, version and flags, the
// facade installation object it serves, the current project's name as its ID, and objects
// with text OIDs that references resolve to. Building the facade objects from the gateway
// server comes with the tag API.
#pragma once

#include <string>

#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TKeshWorkSpace.h"

KEL_EXCEPTION(ETagKeshFacadeError, Exception)
KEL_EXCEPTION(ETagFacadeProjectNotFoundError, ETagKeshFacadeError)

class TTagDataBaseWorkSpace : public TManagedWorkSpace {
  KEL_CLASS(TTagDataBaseWorkSpace, TManagedWorkSpace)
 public:
  TTagDataBaseWorkSpace();

  // The facade installation object; created and freed by the workspace's owner.
  TKeshObject* Installation = nullptr;
  // The tag name of the current bus project; empty when none is current.
  std::string CurrentProjectName;

  std::string GetWorkSpaceType() override { return "TAGDB"; }
  std::string GetID() override { return CurrentProjectName; }
  // The ID follows the current project; setting it raises.
  void SetID(const std::string& id) override;
  // Facade objects carry text OIDs ("N254,A56,G3").
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject* object) override;
};
