/*
 * Holds the selected project, network, application, group, level and unit as texts and keeps the
 * registered boxes and the info grid in step with them. A box reports its new value to
 * ComboChanged, and SetByTagType passes it to the Select method of that type, which stores the
 * text, refreshes boxes through RefreshFrom and fires the events. Lists, addresses and existence
 * tests are looked up on request from the selected texts. The list getters fill one shared buffer,
 * List. Boxes are held as plain pointers and must unregister before they go.
 */
#include "tagfacade/TKelTagDataSource.h"

#include <algorithm>

namespace {

// Wraps a field in quotes and doubles the quotes inside it, so that commas and quotes in a name do
// not break the line: a"b becomes "a""b".
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

// Collects info lines of three quoted fields: section letter, description, value. It writes into
// the caller's list by reference, so that list must outlive it.
class TInfoLines {
 public:
  TInfoLines(TTagStrings& lines, bool verbose) : Lines(lines), Verbose(verbose) {}
  void Section(const char* letter) {
    // An empty line parts two sections; the first section of an empty list gets none.
    if (!Lines.empty()) Lines.emplace_back();
    Letter = letter;
  }
  // The value is a callable that is run after the verbose test, so a line that is left out costs
  // no lookup.
  template <class Value>
  void Add(const char* description, Value value, bool verboseOnly = false) {
    if (verboseOnly && !Verbose) return;
    Lines.push_back(Quoted(Letter) + "," + Quoted(description) + "," + Quoted(value()));
  }

 private:
  TTagStrings& Lines;
  bool Verbose;
  std::string Letter;
};

}  // namespace

TKelTagDataSource::TKelTagDataSource(IKeshComponentOwner* owner) : TKeshComponent(owner) {
  SetTagSeparator(":");
  ClearBelow(TTDProject);
}

void TKelTagDataSource::DestroyComponent() {
  // The list is swapped out first: a box that unregisters from within DataSourceDestroyed then
  // changes the empty member, not the vector being walked. The boxes are told before the base
  // class tears the component down.
  std::vector<ITagComboBox*> combos;
  combos.swap(Combos);
  for (ITagComboBox* combo : combos) combo->DataSourceDestroyed(this);
  TKeshComponent::DestroyComponent();
}

// --- Properties

int TKelTagDataSource::GetProjectCount() { return TagTextProjectCount(); }

int TKelTagDataSource::GetNetworkCount() { return NetworkCountByTag(SelectedProject); }

int TKelTagDataSource::GetApplicationCount() { return ApplicationCountByTag(SelectedProject); }

void TKelTagDataSource::SetDataDisplay(TDataDisplay value) {
  DataDisplay = value;
  RefreshAll();
}

void TKelTagDataSource::SetSeperator(const std::string& value) {
  // An unchanged separator ends here and spares the boxes a refresh.
  if (value == GetTagSeparator()) return;
  SetTagSeparator(value);
  RefreshAll();
}

void TKelTagDataSource::SetSortField(TSortField value) {
  // ReRead is true just while RefreshAll runs, and the destructor resets it even when a box throws
  // during the refresh.
  struct TReReading {
    bool& Flag;
    explicit TReReading(bool& flag) : Flag(flag) { Flag = true; }
    ~TReReading() { Flag = false; }
  } reReading(ReRead);
  SortField = value;
  RefreshAll();
}

// --- Selection

std::string TKelTagDataSource::GetSelectedText(int tagType) const {
  switch (tagType) {
    case TTDProject: return SelectedProject;
    case TTDNetwork: return SelectedNetwork;
    case TTDApplication: return SelectedApplication;
    case TTDGroupAddress: return SelectedGroupAddress;
    case TTDLevel: return SelectedLevel;
    case TTDUnitAddress: return SelectedUnitAddress;
    default: return {};
  }
}

// A real change of project also empties the network and the application. With both set before,
// OnChange fires three times: for the network, for the application and for the project itself.
void TKelTagDataSource::SelectProject(const std::string& text) {
  if (text == SelectedProject) return;
  // No project is selected by an empty text: that would make a nameless one.
  if (!text.empty()) SelectProjectByTag(text);
  // Stored before the network and application are emptied, as their refreshes and events already
  // read the new project.
  SelectedProject = text;
  SelectNetwork({});
  SelectApplication({});
  RefreshFrom(TTDProject);
  Fire(OnProjectChange);
  Fire(OnChange);
}

// The pattern of the Select methods: an equal text returns at once, which also ends the loop when
// a refreshed box reports the same value back. The text is stored before the refresh and the
// events, so boxes and handlers that ask this object see the new selection.
void TKelTagDataSource::SelectNetwork(const std::string& text) {
  if (text == SelectedNetwork) return;
  SelectedNetwork = text;
  RefreshFrom(TTDNetwork);
  Fire(OnNetworkChange);
  Fire(OnChange);
}

void TKelTagDataSource::SelectApplication(const std::string& text) {
  if (text == SelectedApplication) return;
  SelectedApplication = text;
  RefreshFrom(TTDApplication);
  Fire(OnApplicationChange);
  Fire(OnChange);
}

void TKelTagDataSource::SelectGroupAddress(const std::string& text) {
  if (text == SelectedGroupAddress) return;
  SelectedGroupAddress = text;
  RefreshFrom(TTDGroupAddress);
  Fire(OnGroupAddressChange);
  Fire(OnChange);
}

void TKelTagDataSource::SelectLevel(const std::string& text) {
  if (text == SelectedLevel) return;
  SelectedLevel = text;
  // The refresh starts at the group type, so group boxes are read again along with the level
  // boxes.
  RefreshFrom(TTDGroupAddress);
  Fire(OnLevelChange);
  Fire(OnChange);
}

void TKelTagDataSource::SelectUnitAddress(const std::string& text) {
  if (text == SelectedUnitAddress) return;
  SelectedUnitAddress = text;
  RefreshFrom(TTDGroupAddress);
  Fire(OnUnitAddressChange);
  Fire(OnChange);
}

void TKelTagDataSource::SetByTagType(int tagType, const std::string& text) {
  switch (tagType) {
    case TTDProject: SelectProject(text); break;
    case TTDNetwork: SelectNetwork(text); break;
    case TTDApplication: SelectApplication(text); break;
    case TTDGroupAddress: SelectGroupAddress(text); break;
    case TTDLevel: SelectLevel(text); break;
    case TTDUnitAddress: SelectUnitAddress(text); break;
    // An unknown type is ignored, as GetSelectedText answers it with an empty text.
    default: break;
  }
}

// Empties the selections under the given type without refreshing boxes or firing events, unlike
// the Select methods. Type 2, for example, keeps the network and the application and clears group,
// level and unit; from 5 on nothing is cleared. The project is left alone in every case.
void TKelTagDataSource::ClearBelow(int tagType) {
  if (tagType == 0) SelectedNetwork.clear();
  if (tagType < 2) SelectedApplication.clear();
  if (tagType < 3) SelectedGroupAddress.clear();
  if (tagType < 4) SelectedLevel.clear();
  if (tagType < 5) SelectedUnitAddress.clear();
}

// --- Lists

const TTagStrings& TKelTagDataSource::GetProjectList() {
  // List is shared by the list getters, and the caller gets a reference to it: the next call of
  // any of them replaces the content, so a caller that needs two lists must copy the first.
  FillProjectList(List, SortField);
  return List;
}

const TTagStrings& TKelTagDataSource::GetNetworkList() {
  FillNetworkList(SelectedProject, List, SortField);
  return List;
}

const TTagStrings& TKelTagDataSource::GetApplicationList() {
  FillApplicationList(SelectedProject, List, SortField);
  return List;
}

const TTagStrings& TKelTagDataSource::GetGroupList() {
  // Emptied up front, so that an incomplete selection yields an empty list and not the remains of
  // the previous getter.
  List.clear();
  if (!SelectedProject.empty() && !SelectedNetwork.empty() && !SelectedApplication.empty())
    FillGroupList(SelectedProject, SelectedNetwork, SelectedApplication, List, SortField);
  return List;
}

const TTagStrings& TKelTagDataSource::GetLevelList() {
  List.clear();
  // Without a group there are no levels to list (its empty address is no number).
  if (!SelectedProject.empty() && !SelectedNetwork.empty() && !SelectedApplication.empty() &&
      !SelectedGroupAddress.empty())
    FillLevelList(SelectedProject, SelectedNetwork, SelectedApplication, SelectedGroupAddress, List,
                  SortField);
  return List;
}

const TTagStrings& TKelTagDataSource::GetListOfType(int tagType) {
  switch (tagType) {
    case TTDProject: return GetProjectList();
    case TTDNetwork: return GetNetworkList();
    case TTDApplication: return GetApplicationList();
    case TTDGroupAddress: return GetGroupList();
    case TTDLevel: return GetLevelList();
    // Types without a list of their own, the unit address among them, get an empty one.
    default: List.clear(); return List;
  }
}

// --- The selected items

std::string TKelTagDataSource::GetNetworkAddress() {
  return NetworkAddressByTag(SelectedProject, SelectedNetwork);
}

std::string TKelTagDataSource::GetApplicationAddress() {
  return ApplicationAddressByTag(SelectedProject, SelectedApplication);
}

std::string TKelTagDataSource::GetGroupAddressAddress() {
  return GroupAddressByTag(SelectedProject, SelectedNetwork, SelectedApplication,
                           SelectedGroupAddress);
}

std::string TKelTagDataSource::GetLevelAddress() {
  return LevelAddressByTag(SelectedProject, SelectedNetwork, SelectedApplication,
                           SelectedGroupAddress, SelectedLevel);
}

bool TKelTagDataSource::ProjectExists() { return ProjectExistsByTag(SelectedProject); }

bool TKelTagDataSource::NetworkNameExists() {
  return NetworkNameExistsByTag(SelectedProject, SelectedNetwork);
}

bool TKelTagDataSource::NetworkAddressExists() {
  return NetworkAddressExistsByTag(SelectedProject, SelectedNetwork);
}

bool TKelTagDataSource::ApplicationNameExists() {
  return ApplicationNameExistsByTag(SelectedProject, SelectedApplication);
}

bool TKelTagDataSource::ApplicationAddressExists() {
  return ApplicationAddressExistsByTag(SelectedProject, SelectedApplication);
}

bool TKelTagDataSource::GroupAddressNameExists() {
  return GroupNameExistsByTag(SelectedProject, SelectedNetwork, SelectedApplication,
                              SelectedGroupAddress);
}

bool TKelTagDataSource::GroupAddressAddressExists() {
  return GroupAddressExistsByTag(SelectedProject, SelectedNetwork, SelectedApplication,
                                 SelectedGroupAddress);
}

bool TKelTagDataSource::LevelNameExists() {
  return LevelNameExistsByTag(SelectedProject, SelectedNetwork, SelectedApplication,
                              SelectedGroupAddress, SelectedLevel);
}

int TKelTagDataSource::GetGroupCount() {
  return GroupCountByTag(SelectedProject, SelectedNetwork, SelectedApplication);
}

int TKelTagDataSource::GetLevelCount() {
  return LevelCountByTag(SelectedProject, SelectedNetwork, SelectedApplication,
                         SelectedGroupAddress);
}

std::string TKelTagDataSource::GetLocalNetworkName() {
  return LocalNetworkNameByTag(SelectedProject);
}

std::string TKelTagDataSource::GetLocalNetworkAddress() {
  // Two lookups: the name of the project's local network first, then the address for that name.
  // The selected network plays no part.
  return NetworkAddressByTag(SelectedProject, GetLocalNetworkName());
}

std::string TKelTagDataSource::GetNextGroupAddress() {
  return FreeGroupAddressByTag(SelectedProject, SelectedNetwork, SelectedApplication);
}

// --- Boxes

void TKelTagDataSource::RegisterCombo(ITagComboBox* combo) {
  // A box that is already registered is not added twice; the call then merely sorts again.
  if (combo && std::find(Combos.begin(), Combos.end(), combo) == Combos.end())
    Combos.push_back(combo);
  // Null entries must go before the sort, which calls GetTagType on the entries.
  Combos.erase(std::remove(Combos.begin(), Combos.end(), nullptr), Combos.end());
  // By selection: the first box of the smallest type moves forward.
  for (size_t i = 0; i + 1 < Combos.size(); ++i) {
    // A selection sort by type: 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3. RefreshFrom walks this
    // order, so boxes of smaller types are refreshed before those of larger ones.
    size_t smallest = i;
    for (size_t j = i + 1; j < Combos.size(); ++j)
      if (Combos[j]->GetTagType() < Combos[smallest]->GetTagType()) smallest = j;
    std::swap(Combos[i], Combos[smallest]);
  }
}

void TKelTagDataSource::UnregisterCombo(ITagComboBox* combo) {
  // A box that was never registered changes nothing.
  Combos.erase(std::remove(Combos.begin(), Combos.end(), combo), Combos.end());
}

void TKelTagDataSource::RefreshFrom(int tagType) {
  // A box may refresh the selection and so the list of boxes: walk a copy.
  std::vector<ITagComboBox*> combos = Combos;
  // TDDUnDefined takes in the boxes of all types; any other value takes its own type and the
  // larger ones. A box that has left Combos since the copy was made is not refreshed.
  for (ITagComboBox* combo : combos)
    if ((tagType == TDDUnDefined || combo->GetTagType() >= tagType) &&
        std::find(Combos.begin(), Combos.end(), combo) != Combos.end())
      combo->RefreshFromDataSource();
  // The grid comes after the boxes, so it shows the selection as their refreshes left it.
  if (InfoGrid) ShowInfo(InfoGrid);
}

// The type of the box alone decides which selection changes, so several boxes of one type drive
// the same selection.
void TKelTagDataSource::ComboChanged(ITagComboBox* combo, const std::string& value) {
  SetByTagType(combo->GetTagType(), value);
}

// Notes how deep BuildInfo goes; the grid itself is not redrawn until the next refresh or
// ShowInfo.
void TKelTagDataSource::ComboClicked(ITagComboBox* combo) { LastClickedType = combo->GetTagType(); }

// --- Info

TTagStrings TKelTagDataSource::BuildInfo() {
  TTagStrings lines;
  // The project section is always built; the deeper ones depend on the type last clicked. A click
  // on an application box, for instance, gives the sections P, N and A, while G and L are left out
  // along with their lookups.
  TInfoLines info(lines, Verbose);
  // References suffice for these short names, as Add runs the lambdas before it returns.
  const std::string& p = SelectedProject;
  const std::string& n = SelectedNetwork;
  const std::string& a = SelectedApplication;
  const std::string& g = SelectedGroupAddress;
  const std::string& l = SelectedLevel;
  info.Section("P");
  info.Add("Project Name And Index", [&] { return p; });
  info.Add("Project Name", [&] { return GetProjectName(); });
  info.Add(
      "Project Exists", [&] { return BoolText(ProjectExists()); }, true);
  info.Add("Network Count", [&] { return std::to_string(GetNetworkCount()); });
  info.Add("Application Count", [&] { return std::to_string(GetApplicationCount()); });
  info.Add("Local Network ", [&] { return GetLocalNetworkName(); });
  info.Add("Local Network Address", [&] { return GetLocalNetworkAddress(); });
  if (LastClickedType >= TTDNetwork) {
    info.Section("N");
    info.Add(
        "Network Address and Name", [&] { return n; }, true);
    info.Add("Network Name", [&] { return GetNetworkName(); });
    info.Add("Network Address", [&] { return GetNetworkAddress(); });
    info.Add(
        "Network Description Exists", [&] { return BoolText(NetworkNameExists()); }, true);
    info.Add(
        "Network Address Exists", [&] { return BoolText(NetworkAddressExists()); }, true);
  }
  if (LastClickedType >= TTDApplication) {
    info.Section("A");
    info.Add(
        "Application Address and Name", [&] { return a; }, true);
    info.Add("Application Name", [&] { return GetApplicationName(); });
    info.Add("Application Address", [&] { return GetApplicationAddress(); });
    info.Add(
        "Application Description Exists", [&] { return BoolText(ApplicationNameExists()); }, true);
    info.Add(
        "Application Address Exists", [&] { return BoolText(ApplicationAddressExists()); }, true);
    info.Add("Group Count (In Application)", [&] { return std::to_string(GetGroupCount()); });
    info.Add("Next Group Address (In Application)", [&] { return GetNextGroupAddress(); });
  }
  // This section and the next look up groups and levels with the full chain of selected texts,
  // from the project down.
  if (LastClickedType >= TTDGroupAddress) {
    info.Section("G");
    info.Add(
        "Group Address Address and Name", [&] { return g; }, true);
    info.Add("Group Address Name", [&] { return GetGroupAddressName(); });
    info.Add("Group Address Address", [&] { return GetGroupAddressAddress(); });
    info.Add(
        "Group Address Description Exists", [&] { return BoolText(GroupAddressNameExists()); },
        true);
    info.Add(
        "Group Address Address Exists", [&] { return BoolText(GroupAddressAddressExists()); },
        true);
    info.Add("Level Count (In Group)", [&] { return std::to_string(GetLevelCount()); });
  }
  if (LastClickedType >= TTDLevel) {
    info.Section("L");
    info.Add(
        "Level Address and Name", [&] { return l; }, true);
    info.Add("Level Name", [&] { return GetLevelName(); });
    info.Add("Level Address", [&] { return GetLevelAddress(); });
    info.Add(
        "Level Description Exists", [&] { return BoolText(LevelNameExists()); }, true);
  }
  return lines;
}

// Builds the lines anew at each call and hands them over whole; without a grid nothing is looked
// up.
void TKelTagDataSource::ShowInfo(ITagInfoGrid* grid) {
  if (grid) grid->ShowInfoLines(BuildInfo());
}
