// The objects of the tag-database facade: the tag database of the gateway server shown as
// framework objects of the "TAGDB" workspace, so that application objects can refer to a
// network, application or group by a tag-database path and bind controls to them. The
// objects hold no data of their own: each manager reads its list through a private tag data
// source, and makes in the database only what it is asked to make.
//
// OIDs: "INSTALLATION", "P" and the project's position in the gateway's list, "N" and the
// network number, then ",A" and the application, then ",G" and the group (decimal).
#pragma once

#include <cstdint>
#include <string>

#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

class TKelTagDataSource;
class TTagDataBaseWorkSpace;
class TTagProject;
class TTagZarnApplication;
class TTagZarnGroup;
class TTagZarnInstallation;
class TTagZarnNetwork;

KEL_EXCEPTION(ETagKeshFacadeError, Exception)
KEL_EXCEPTION(ETagFacadeProjectNotFoundError, ETagKeshFacadeError)

// An OID attribute whose text is computed on every read.
class TUserDefinedOid : public TOIDAttribute {
  KEL_CLASS(TUserDefinedOid, TOIDAttribute)
 public:
  using inherited::inherited;

  std::function<std::string()> OnGetOid;
  // Called when the text is set; none is assigned by the facade.
  std::function<void(const std::string& Text)> OnSetOid;

  std::string GetAsString() override { return OnGetOid ? OnGetOid() : std::string(); }
  void ParseString(const std::string& text) override {
    if (OnSetOid) OnSetOid(text);
  }
  void Clear() override {}
  TVariant GetAsVariant() override { return TVariant(GetAsString()); }
};

// "%3.3d [$%2.2x] " of an address: how an object without a name shows.
std::string AddressDisplayText(int32_t address);

class TTagZarnObject : public TKeshObject {
  KEL_CLASS(TTagZarnObject, TKeshObject)
 public:
  using inherited::inherited;
  TStringAttribute* TagName = nullptr;
  TIntegerAttribute* Address = nullptr;

  int32_t GetAddress() const { return Address->GetValue(); }
  std::string GetTagName() const { return TagName->GetAsString(); }
  TTagDataBaseWorkSpace* GetTagWorkSpace();

  virtual std::string BuildOid() { return "XXX NOT SET XXX"; }
  // Both, without TagNameChanged; then AfterSetAddressAndName.
  void SetAddressAndName(int32_t address, const std::string& name);
  // The address part (hexadecimal) and the name part of a tag text.
  void SetFromTagText(const std::string& text);
  // The address in hexadecimal without leading zeros, ":" and the name ("38:Lighting").
  std::string GetTagText();
  // The name, or "%3.3d [$%2.2x] " of the address without one.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
  virtual void AddressChanged() {}
  virtual void ValidateAddress(int32_t& value) {}
  virtual void ValidateTagName(std::string& value);
  virtual void TagNameChanged() {}
  virtual void AfterSetAddressAndName() {}

 private:
  bool SettingAddressAndName = false;
};

class TTagLinkedObject : public TTagZarnObject {
  KEL_CLASS(TTagLinkedObject, TTagZarnObject)
 public:
  using inherited::inherited;
};

// The items of one level of the tag database, read through a private data source.
class TTagDataBaseManager : public TKelCollection {
  KEL_CLASS(TTagDataBaseManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;

  TKelTagDataSource* GetDataSource() const { return DataSource; }
  TTagZarnObject* ItemAt(int index) { return dynamic_cast<TTagZarnObject*>(GetItem(index)); }
  TTagZarnObject* FindByAddress(int32_t number);
  // Upper case against upper case.
  TTagZarnObject* FindByTagName(const std::string& name);

 protected:
  void Construct() override;
  void Finalise() override;
  // A new item of class T in the owner's workspace, its parent reference set, appended.
  template <class T>
  T* NewItem(TObjectReferenceAttribute* T::*parent);

 private:
  TKelTagDataSource* DataSource = nullptr;  // owned
};

class TTagProjectManager : public TTagDataBaseManager {
  KEL_CLASS(TTagProjectManager, TTagDataBaseManager)
 public:
  explicit TTagProjectManager(TCollectionManager* manager = nullptr, std::string name = "Projects");
  TTagProject* CreateProject();
  TKeshObject* AddNew() override;
  TTagProject* ProjectAt(int index);
  // One project per item of the project list.
  void Fill();

 protected:
  void Construct() override;
};

// Loaded on first use, or when its project becomes current.
class TTagZarnNetworkManager : public TTagDataBaseManager {
  KEL_CLASS(TTagZarnNetworkManager, TTagDataBaseManager)
 public:
  explicit TTagZarnNetworkManager(TCollectionManager* manager = nullptr,
                                  std::string name = "Networks");
  TTagZarnNetwork* CreateNetwork();
  TKeshObject* AddNew() override;
  TTagZarnNetwork* NetworkAt(int index);
  // Remembers the project, empties itself and marks itself for loading.
  void Attach(TTagProject* project);
  bool NeedsLoading() const { return LoadPending; }
  // A failed load leaves the mark for another attempt.
  void LoadIfNeeded();
  int GetCount() override;
  TKeshObject* GetItem(int index) override;

 protected:
  void Construct() override;

 private:
  TTagProject* Project = nullptr;
  std::string ProjectTagText;
  bool LoadPending = false;
};

class TTagZarnApplicationManager : public TTagDataBaseManager {
  KEL_CLASS(TTagZarnApplicationManager, TTagDataBaseManager)
 public:
  explicit TTagZarnApplicationManager(TCollectionManager* manager = nullptr,
                                      std::string name = "Applications");
  TTagZarnApplication* CreateApplication();
  TKeshObject* AddNew() override;
  TTagZarnApplication* ApplicationAt(int index);
  // Empties itself and reads the network's applications.
  void Attach(TTagZarnNetwork* network);
  // Makes application a in the database (in every network of the project) and here, unless
  // the project has it already: then none.
  TTagZarnApplication* CreateMissingApplication(int32_t number);

 protected:
  void Construct() override;
};

class TTagZarnGroupManager : public TTagDataBaseManager {
  KEL_CLASS(TTagZarnGroupManager, TTagDataBaseManager)
 public:
  explicit TTagZarnGroupManager(TCollectionManager* manager = nullptr, std::string name = "Groups");
  TTagZarnGroup* CreateGroup();
  TKeshObject* AddNew() override;
  TTagZarnGroup* GroupAt(int index);
  // Empties itself and reads the application's groups.
  void Attach(TTagZarnApplication* application);
  // Makes group g in the database and here, unless the database has it: then none.
  TTagZarnGroup* CreateMissingGroup(int32_t number);

 protected:
  void Construct() override;
};

class TTagZarnInstallation : public TTagLinkedObject {
  KEL_CLASS(TTagZarnInstallation, TTagLinkedObject)
 public:
  using inherited::inherited;
  TTagProjectManager* Projects = nullptr;
  std::string BuildOid() override { return "INSTALLATION"; }

 protected:
  void Initialise() override;
  // The project list is read when the installation is made (a connection is needed).
  void Constructed() override;
  void Destroying() override;
};

class TTagProject : public TTagLinkedObject {
  KEL_CLASS(TTagProject, TTagLinkedObject)
 public:
  using inherited::inherited;
  TTagZarnNetworkManager* Networks = nullptr;
  TObjectReferenceAttribute* Installation = nullptr;
  // Always names "TAGDB|LOCAL_NETWORK": the current project's local network.
  TObjectReferenceAttribute* LocalNetwork = nullptr;

  std::string BuildOid() override { return "P" + std::to_string(GetAddress()); }
  TTagZarnInstallation* GetInstallation();
  TTagZarnNetwork* GetLocalNetwork();

 protected:
  void Initialise() override;
  void Destroying() override;
  void AfterSetAddressAndName() override;
};

class TTagZarnNetwork : public TTagLinkedObject {
  KEL_CLASS(TTagZarnNetwork, TTagLinkedObject)
 public:
  using inherited::inherited;
  TTagZarnApplicationManager* Applications = nullptr;
  TObjectReferenceAttribute* Project = nullptr;

  std::string BuildOid() override { return "N" + std::to_string(GetAddress()); }
  TTagProject* GetProject();
  // " (Local Network)" follows the name of the project's local network.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
  void AfterSetAddressAndName() override;
};

class TTagZarnApplication : public TTagLinkedObject {
  KEL_CLASS(TTagZarnApplication, TTagLinkedObject)
 public:
  using inherited::inherited;
  TTagZarnGroupManager* Groups = nullptr;
  TObjectReferenceAttribute* Network = nullptr;

  // Empty without a network.
  std::string BuildOid() override;
  TTagZarnNetwork* GetNetwork();

 protected:
  void Initialise() override;
  void AfterSetAddressAndName() override;
};

class TTagZarnGroup : public TTagZarnObject {
  KEL_CLASS(TTagZarnGroup, TTagZarnObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Application = nullptr;

  // Empty without an application.
  std::string BuildOid() override;
  TTagZarnApplication* GetApplication();

 protected:
  void Initialise() override;
  // Renames the group in the database.
  void TagNameChanged() override;
};
