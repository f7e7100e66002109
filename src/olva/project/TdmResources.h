// The data module: the one owner of the open project. It holds the unit workspace with its
// tag-database workspace, the facade installation object through which the gateway's bus
// projects are listed, the links that the main window, the project tree and the pages bind
// to, and the studio-file component that reads and writes project files. It decides how a
// file is recognised, which bus project it selects, how files of older versions are brought
// up to the current version "3.0", and what is raised when a file cannot be used.
//
// The unit itself belongs to whoever opens projects: it is linked here and becomes the unit
// workspace's root object. The image lists of the GUI live with the GUI.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "olva/project/TTagDataBaseAccess.h"
#include "keshxml/Kel_TKeshComponent.h"
#include "kel_common/Kel_Class.h"

class TdornFirmwareUnit;
class TdornWorkSpace;
class TKeshElement;
class TKeshExpressionLink;
class TKeshObject;
class TKeshObjectLink;
class TKeshWorkSpace;
class TKeshXMLPersistence;
class TKeshXMLProcessor;
class TTagDataBaseWorkSpace;

// The name of a project never saved: a project made from a template carries it.
inline constexpr const char* UntitledProjectName = "Untitled.olv";

// Asks the user for a bus project when the one a file names is missing: the chosen facade
// project, or none when the user cancelled. The GUI installs its dialog; without one, none.
using TSelectZarnProjectHook = std::function<TKeshObject*()>;
void SetSelectZarnProjectHook(TSelectZarnProjectHook hook);
TKeshObject* SelectZarnProjectDialog();

class TdmResources : public TObject, public IKeshComponentOwner {
  KEL_CLASS(TdmResources, TObject)
 public:
  // The access to the facade is the module's for life.
  explicit TdmResources(std::unique_ptr<TTagDataBaseAccess> tagAccess = nullptr);

  // Components.
  TKeshObjectLink* FirmwareUnitLink = nullptr;
  TKeshObjectLink* InstallationLink = nullptr;
  TKeshObjectLink* CurrentProjectLink = nullptr;
  TKeshExpressionLink* UnitNetworkLink = nullptr;
  TKeshXMLPersistence* KeshXMLPersistence = nullptr;

  // Shows and hides the wait cursor while a bus project loads; the GUI sets it.
  std::function<void(bool busy)> OnWaitCursor;

  TdornFirmwareUnit* GetFirmwareUnit() const;
  void SetFirmwareUnit(TdornFirmwareUnit* unit);
  TdornWorkSpace* GetUnitWorkSpace() const { return UnitWorkSpace; }
  TTagDataBaseWorkSpace* GetTagWorkSpace() const;
  TKeshObject* GetInstallation() const { return Installation; }
  TTagDataBaseAccess* GetTagAccess() const { return TagAccess.get(); }
  TKeshObject* GetCurrentProject() const;
  void SelectZarnProject(TKeshObject* project);

  // Loads the file into the linked unit. On return the name is the one the project now
  // carries: "Untitled.olv" for a template, the name without extension for a first-format
  // file. Any failure leaves the project without a file name and passes on.
  void LoadProject(std::string& fileName);
  // Writes the project file whole and clears the modified flags. A failed write leaves the
  // previous file, the flags and the project's name as they were.
  void SaveProject(const std::string& fileName);
  // The project's file name; empty when none.
  const std::string& GetFileName() const;
  bool ProjectNeedsUpgrade(const std::string& busProjectName);

  bool ComponentDestroying() const override { return Destroying; }
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  void DataModuleCreate();
  void DataModuleDestroy();

  void FirmwareUnitLinkKeshObjectChange(TObject* sender, TKeshObject* object);
  void FirmwareUnitLinkKeshObjectDestroyed(TObject* sender, TKeshObject* object);
  void CurrentProjectLinkKeshObjectChange(TObject* sender, TKeshObject* object);
  void UnitNetworkLinkValueChange(TObject* sender, TKeshElement* element,
                                  const std::string& newValue);
  void KeshXMLPersistenceLocateWorkSpace(TObject* sender, TKeshWorkSpace*& workSpace,
                                         const std::string& type, const std::string& version,
                                         const std::string& id);
  void KeshXMLPersistenceNonKeshXMLFile(TObject* sender, TKeshXMLProcessor* processor, bool& abort);
  void KeshXMLPersistenceInvalidXMLFile(TObject* sender, TKeshXMLProcessor* processor, bool& abort);

  // The steps that bring an older unit up to the current version; each runs the next.
  void UpgradeFromVersion10(TObject* sender, bool& abort);
  void UpgradeFromVersion20(TObject* sender, bool& abort);
  void UpgradeFromVersion24(TObject* sender, bool& abort);
  TdornFirmwareUnit* UnitToUpgrade() const;

  std::unique_ptr<TTagDataBaseAccess> TagAccess;
  TdornWorkSpace* UnitWorkSpace = nullptr;  // owned
  TKeshObject* Installation = nullptr;      // owned
  // Set once a load has read a unit; a studio document without one is no project.
  bool UnitRead = false;
  bool Destroying = false;
};

// The program's data module; none outside its life.
TdmResources* dmResources();
