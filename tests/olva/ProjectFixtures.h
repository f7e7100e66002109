// The data module over a tag database of its own: bus projects by name, each with a local
// network, a current project whose networks can be made to fail to load, and a test's answer
// to the dialog that asks for a bus project; a fresh folder for project files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "ModelFixtures.h"
#include "kel_common/Kel_Strings.h"
#include "olva/project/TdmResources.h"
#include "support/TempFolder.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"

// Facade objects carry text OIDs ("N254").
class TFakeTagWorkSpace : public TKeshMemoryWorkSpace {
  KEL_CLASS(TFakeTagWorkSpace, TKeshMemoryWorkSpace)
 public:
  using inherited::inherited;
  std::string GetWorkSpaceType() override { return "FAKETAG"; }
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject*) override {
    return New<TStringOid>(nullptr, "OID", "", false);
  }
};

// Lists the bus projects, as the facade's installation does.
class TFakeInstallation : public TTestTagObject {
  KEL_CLASS(TFakeInstallation, TTestTagObject)
 public:
  using inherited::inherited;
  TKeshObjectReferenceCollection* Projects = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    Projects = New<TKeshObjectReferenceCollection>(Collections(), "Projects");
  }
};

// Bus projects, each with its local network, in a workspace of the fake's own: the test stands
// apart from how the facade keeps its objects. The workspace's ID is left to the facade.
class TFakeTagDataBase : public TTagDataBaseAccess {
 public:
  // Bus projects by name, and the address of each one's local network.
  std::vector<std::pair<std::string, int>> ProjectNames = {{"ALPHA", 254}, {"BETA", 1}};
  std::set<std::string> FailingLoads;
  std::set<std::string> OldProjects;
  TKeshObject* Current = nullptr;
  int NetworkLoads = 0;

  ~TFakeTagDataBase() override {
    Networks.clear();
    Projects.clear();
    WorkSpace.reset();
  }

  TKeshObject* CreateInstallation(TTagDataBaseWorkSpace*) override {
    WorkSpace = MakeOwned<TFakeTagWorkSpace>();
    for (size_t i = 0; i < ProjectNames.size(); ++i) {
      Projects.push_back(Make("P" + std::to_string(i), ProjectNames[i].first));
      Networks.push_back(Make("N" + std::to_string(ProjectNames[i].second), "Local Network"));
    }
    auto* installation = New<TFakeInstallation>(WorkSpace.get());
    installation->GetOIDAttribute()->SetAsString("INSTALLATION");
    for (const auto& project : Projects) installation->Projects->Add(project.get());
    return installation;
  }
  TKeshObject* GetCurrentProject(TTagDataBaseWorkSpace*) override { return Current; }
  void SetCurrentProject(TTagDataBaseWorkSpace*, TKeshObject* project) override {
    if (project == Current) return;
    Current = project;
    if (!project) return;
    ++NetworkLoads;
    if (FailingLoads.count(Name(project))) Current = nullptr;
  }
  void SelectProjectByName(TTagDataBaseWorkSpace* workSpace, const std::string& name) override {
    SetCurrentProject(workSpace, nullptr);
    if (TKeshObject* project = Find(name)) return SetCurrentProject(workSpace, project);
    throw ETagFacadeProjectNotFoundError("Unable to find project \"" + name + "\"");
  }
  bool IsProject(TKeshObject* object) override { return IndexOf(object) >= 0; }
  TKeshObject* GetLocalNetwork(TKeshObject* project) override {
    int i = IndexOf(project);
    return i < 0 ? nullptr : Networks[static_cast<size_t>(i)].get();
  }
  TKeshObject* GetNetworkProject(TKeshObject* network) override {
    for (size_t i = 0; i < Networks.size(); ++i)
      if (Networks[i].get() == network) return Projects[i].get();
    return nullptr;
  }
  bool ProjectNeedsUpgrade(const std::string& name) override {
    if (!Find(name)) throw Exception("Project \"" + UpperCase(name) + "\" does not exist");
    return OldProjects.count(UpperCase(name)) > 0;
  }

  TKeshObject* Find(const std::string& name) {
    for (const auto& project : Projects)
      if (SameText(Name(project.get()), Trim(name))) return project.get();
    return nullptr;
  }

 private:
  static std::string Name(TKeshObject* object) {
    return static_cast<TTestTagObject*>(object)->Caption;
  }
  TOwned<TTestTagObject> Make(const std::string& oid, const std::string& caption) {
    auto object = MakeOwned<TTestTagObject>(WorkSpace.get());
    object->GetOIDAttribute()->SetAsString(oid);
    object->Caption = caption;
    return object;
  }
  int IndexOf(TKeshObject* object) {
    for (size_t i = 0; i < Projects.size(); ++i)
      if (Projects[i].get() == object) return static_cast<int>(i);
    return -1;
  }

  TOwned<TFakeTagWorkSpace> WorkSpace;
  std::vector<TOwned<TTestTagObject>> Projects;  // each with the network of the same index
  std::vector<TOwned<TTestTagObject>> Networks;
};

class TProjectTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    auto tagDataBase = std::make_unique<TFakeTagDataBase>();
    TagDataBase = tagDataBase.get();
    DataModule = MakeOwned<TdmResources>(std::move(tagDataBase));
  }
  void TearDown() override {
    SetSelectZarnProjectHook(nullptr);
    CloseUnit();
    DataModule.reset();
    TTempFolderTest::TearDown();
  }

  // A new unit linked in place of the old one, as opening a project makes it.
  TdornFirmwareUnit* NewUnit() {
    CloseUnit();
    Unit = New<TdornFirmwareUnit>(DataModule->GetUnitWorkSpace());
    DataModule->SetFirmwareUnit(Unit);
    return Unit;
  }
  void CloseUnit() {
    if (DataModule) DataModule->SetFirmwareUnit(nullptr);
    FreeAndNil(Unit);
  }
  // Opens the file into a new unit; answers the name the project carries afterwards.
  std::string Open(const std::string& fileName) {
    NewUnit();
    std::string name = fileName;
    DataModule->LoadProject(name);
    Unit->Activate();
    DataModule->GetUnitWorkSpace()->SetModified(false);
    return name;
  }
  std::string PathOf(const std::string& name) const { return Dir + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TFakeTagDataBase* TagDataBase = nullptr;
  TOwned<TdmResources> DataModule;
  TdornFirmwareUnit* Unit = nullptr;
};

// A studio document of the given workspace elements.
inline std::string StudioText(const std::string& workSpaces) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
         "<!DOCTYPE KeshDocument>\r\n<Studio>\r\n" +
         workSpaces + "</Studio>\r\n";
}

inline std::string WorkSpaceText(const std::string& type, const std::string& version,
                                 const std::string& id, const std::string& body) {
  return "<workspace type=\"" + type + "\" version=\"" + version + "\"" +
         (id.empty() ? std::string() : " id=\"" + id + "\"") + ">" + body + "</workspace>\r\n";
}
