// Workspaces: the containers in which objects live. A workspace gives each new object its
// OID attribute, lists and indexes its objects by slot, OID and session ID, tracks whether
// anything in it changed, and carries a type, a version, an ID and an agent factory.
#pragma once

#include <cstdint>
#include <string>

#include "kel_common/Kel_TBaseObject.h"

class IKeshObject;
class TCustomKeshObject;
class TIndexedKeshObjectList;
class TKeshAgentFactory;
class TKeshObject;
class TKeshObjectReferenceCollection;
class TKeshStudio;
class TOIDAttribute;

class TKeshWorkSpace : public TBASEObject {
  KEL_CLASS(TKeshWorkSpace, TBASEObject)
 public:
  // With Notify, the studio's WorkSpaceCreated hook runs once the workspace is made.
  explicit TKeshWorkSpace(bool notify = false) : Notify(notify) {}

  TKeshStudio* GetStudio() const { return Studio; }
  TKeshAgentFactory* AgentFactory = nullptr;  // not owned
  std::string Version = "1.0";
  // Written to the studio file when set.
  bool SaveInStudio = false;

  virtual bool GetModified() = 0;
  virtual void SetModified(bool value) = 0;
  virtual std::string GetID() = 0;
  virtual void SetID(const std::string& id) = 0;
  virtual std::string GetBodyXML() { return {}; }
  // GetBodyXML at the end of out.
  virtual void AppendBodyXML(std::string& out) { out += GetBodyXML(); }
  // The class name unless a descendant names its type.
  virtual std::string GetWorkSpaceType() { return ClassName(); }
  virtual TIndexedKeshObjectList* GetObjectList() = 0;
  virtual void RegisterObject(IKeshObject* object) = 0;
  virtual void UnregisterObject(IKeshObject* object) = 0;
  virtual TOIDAttribute* CreateOIDAttribute(TCustomKeshObject* object) = 0;
  virtual TKeshObject* FindObjectByOID(const std::string& oid) = 0;
  virtual void UnbindAllReferrers() = 0;
  virtual void ListObjectPaths(TKeshObjectReferenceCollection* collection, bool clear) = 0;
  virtual void ReindexObject(TKeshObject* object) = 0;
  virtual IKeshObject* FindBySessionID(int32_t sessionID) = 0;
  // Binds the object to this workspace.
  virtual void AdoptObject(IKeshObject* object);
  // Always refused: an object cannot leave its workspace.
  virtual void RemoveObject(IKeshObject* object);
  virtual TKeshObject* ObjectBySessionID(int32_t sessionID) = 0;
  // Whether a new object made without a workspace belongs here.
  virtual bool AcceptsObject(TObject* object) { return false; }

  // Header, body and footer without separators.
  std::string GetXML();
  // The same at the end of out.
  void AppendXML(std::string& out);
  std::string GetXMLHeader();
  std::string GetXMLFooter() { return "</workspace>"; }
  // Type "|" OID.
  std::string GetObjectPath(TKeshObject* object);

  // Registers with the studio / leaves it.
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TKeshStudio* Studio = nullptr;  // a reference on the shared studio
  bool Notify;
};

class TManagedWorkSpace : public TKeshWorkSpace {
  KEL_CLASS(TManagedWorkSpace, TKeshWorkSpace)
 public:
  explicit TManagedWorkSpace(bool notify = false);
  ~TManagedWorkSpace() override;

  bool GetModified() override { return Modified; }
  void SetModified(bool value) override { Modified = value; }
  TIndexedKeshObjectList* GetObjectList() override { return Objects; }
  void RegisterObject(IKeshObject* object) override;
  void UnregisterObject(IKeshObject* object) override;
  // None when absent or being destroyed; a placeholder makes its object.
  TKeshObject* FindObjectByOID(const std::string& oid) override;
  IKeshObject* FindBySessionID(int32_t sessionID) override;
  TKeshObject* ObjectBySessionID(int32_t sessionID) override;
  void ReindexObject(TKeshObject* object) override;
  void ListObjectPaths(TKeshObjectReferenceCollection* collection, bool clear) override;
  // References to every listed object fall back to their OIDs.
  void UnbindAllReferrers() override;

  void BeforeDestruction() override;

 private:
  bool Modified = false;
  TIndexedKeshObjectList* Objects;  // owned, not its objects
};

class TKeshMemoryWorkSpace : public TManagedWorkSpace {
  KEL_CLASS(TKeshMemoryWorkSpace, TManagedWorkSpace)
 public:
  using inherited::inherited;

  std::string GetID() override { return ID; }
  void SetID(const std::string& id) override { ID = id; }
  // A GUID OID named "OID", without a manager, not active.
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject* object) override;

 private:
  std::string ID;
};

class TKeshXMLFileWorkSpace : public TKeshMemoryWorkSpace {
  KEL_CLASS(TKeshXMLFileWorkSpace, TKeshMemoryWorkSpace)
 public:
  using inherited::inherited;

  // Its XML is the workspace's body; not owned.
  TKeshObject* RootObject = nullptr;
  // References to objects of this workspace are written with a comment.
  bool AnnotateReferences = false;

  std::string GetBodyXML() override;
  void AppendBodyXML(std::string& out) override;
};
