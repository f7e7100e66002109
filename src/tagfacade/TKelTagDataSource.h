// A selection in the gateway's tag database (project, network, application, group address,
// level and unit address, each a tag text) that answers questions about the selected items,
// hands out sorted lists for it, and keeps its registered tag combo boxes filled and in step:
// choosing an item in one box refills the boxes below it. The tag-database facade uses data
// sources without boxes as list providers.
#pragma once

#include <string>
#include <vector>

#include "tagfacade/TagTexts.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshComponent.h"

class TKelTagDataSource;

// What the data source asks of a combo box registered with it.
class ITagComboBox {
 public:
  virtual TTagDataType GetTagType() const = 0;
  // Refills its items and selects the data source's current text for its type.
  virtual void RefreshFromDataSource() = 0;
  // The data source goes; the box forgets it.
  virtual void DataSourceDestroyed(TKelTagDataSource* dataSource) = 0;

 protected:
  ~ITagComboBox() = default;
};

// A grid that shows the info lines of a data source.
class ITagInfoGrid {
 public:
  virtual void ShowInfoLines(const TTagStrings& lines) = 0;

 protected:
  ~ITagInfoGrid() = default;
};

class TKelTagDataSource : public TKeshComponent {
  KEL_CLASS(TKelTagDataSource, TKeshComponent)
 public:
  // The module-wide separator becomes a colon again.
  explicit TKelTagDataSource(IKeshComponentOwner* owner = nullptr);

  // --- Properties
  int GetProjectCount();
  int GetNetworkCount();
  int GetApplicationCount();
  TDataDisplay GetDataDisplay() const { return DataDisplay; }
  // Refreshes every registered box.
  void SetDataDisplay(TDataDisplay value);
  std::string GetSeperator() const { return GetTagSeparator(); }
  // A different text refreshes every registered box.
  void SetSeperator(const std::string& value);
  bool Verbose = false;
  TSortField GetSortField() const { return SortField; }
  void SetSortField(TSortField value);
  // True while a change of the sort field refreshes the boxes.
  bool GetReRead() const { return ReRead; }
  // Receives the info lines after each refresh; not owned.
  ITagInfoGrid* InfoGrid = nullptr;
  TNotifyEvent OnChange, OnProjectChange, OnNetworkChange, OnApplicationChange,
      OnGroupAddressChange, OnLevelChange, OnUnitAddressChange;

  // --- Selection
  const std::string& GetSelectedProject() const { return SelectedProject; }
  const std::string& GetSelectedNetwork() const { return SelectedNetwork; }
  const std::string& GetSelectedApplication() const { return SelectedApplication; }
  const std::string& GetSelectedGroupAddress() const { return SelectedGroupAddress; }
  const std::string& GetSelectedLevel() const { return SelectedLevel; }
  const std::string& GetSelectedUnitAddress() const { return SelectedUnitAddress; }
  // The selection of a tag type (0 to 5); empty for others.
  std::string GetSelectedText(int tagType) const;
  // Each does nothing for the text already stored. The project setter selects (or makes)
  // the project on the gateway and empties the network and application selections.
  void SelectProject(const std::string& text);
  void SelectNetwork(const std::string& text);
  void SelectApplication(const std::string& text);
  void SelectGroupAddress(const std::string& text);
  void SelectLevel(const std::string& text);
  void SelectUnitAddress(const std::string& text);
  // The setter of the type (0 to 5); other types do nothing.
  void SetByTagType(int tagType, const std::string& text);
  // Empties the selections below the type, without events.
  void ClearBelow(int tagType);

  // --- Lists for the selection, sorted; valid until the next call.
  const TTagStrings& GetProjectList();
  const TTagStrings& GetNetworkList();
  const TTagStrings& GetApplicationList();
  // Empty unless project, network and application are selected.
  const TTagStrings& GetGroupList();
  // Empty unless a group address is selected as well.
  const TTagStrings& GetLevelList();
  // The list of a tag type 0 to 4; empty for others.
  const TTagStrings& GetListOfType(int tagType);

  // --- The selected items
  std::string GetProjectName() const { return TagTextName(SelectedProject); }
  std::string GetNetworkName() const { return TagTextName(SelectedNetwork); }
  std::string GetNetworkAddress();
  std::string GetApplicationName() const { return TagTextName(SelectedApplication); }
  std::string GetApplicationAddress();
  std::string GetGroupAddressName() const { return TagTextName(SelectedGroupAddress); }
  std::string GetGroupAddressAddress();
  std::string GetLevelName() const { return TagTextName(SelectedLevel); }
  std::string GetLevelAddress();
  bool ProjectExists();
  bool NetworkNameExists();
  bool NetworkAddressExists();
  bool ApplicationNameExists();
  bool ApplicationAddressExists();
  bool GroupAddressNameExists();
  bool GroupAddressAddressExists();
  bool LevelNameExists();
  int GetGroupCount();
  int GetLevelCount();
  std::string GetLocalNetworkName();
  std::string GetLocalNetworkAddress();
  std::string GetNextGroupAddress();

  // --- Boxes
  // Added once; the boxes stay sorted by tag type.
  void RegisterCombo(ITagComboBox* combo);
  void UnregisterCombo(ITagComboBox* combo);
  const std::vector<ITagComboBox*>& GetCombos() const { return Combos; }
  // Refreshes the boxes of that type and below (all for 6), then shows the info.
  void RefreshFrom(int tagType);
  void RefreshAll() { RefreshFrom(TDDUnDefined); }
  // A box's choice: applied once more through SetByTagType.
  void ComboChanged(ITagComboBox* combo, const std::string& value);
  // A box was clicked: the info shows the sections down to its type.
  void ComboClicked(ITagComboBox* combo);
  int GetLastClickedType() const { return LastClickedType; }

  // --- Info lines: each three quoted fields (section letter, description, value).
  TTagStrings BuildInfo();
  void ShowInfo(ITagInfoGrid* grid);

 protected:
  void DestroyComponent() override;

 private:
  void Fire(const TNotifyEvent& event) {
    if (event) event(this);
  }

  TDataDisplay DataDisplay = TDDHexAndTag;
  TSortField SortField = TSFAddress;
  bool ReRead = false;
  std::string SelectedProject, SelectedNetwork, SelectedApplication, SelectedGroupAddress,
      SelectedLevel, SelectedUnitAddress;
  std::vector<ITagComboBox*> Combos;  // not owned
  TTagStrings List;
  int LastClickedType = TTDProject;
};
