/*
 * Mirrors the tag database as a tree of installation, projects, networks, applications and groups.
 * Each manager asks its own data source for a list of tag texts and makes an object per text;
 * setting address and name then attaches the object's child manager, so loading runs down the
 * tree. Projects only mark their networks for loading, and the first count or item access fetches
 * them with their applications and groups. A missing application or group is created in the
 * database before its object, and a direct rename of a group is written back.
 */
#include "tagfacade/TagKeshFacade.h"

#include <fmt/format.h>

#include "tagfacade/TKelTagDataSource.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TagApi.h"
#include "tagfacade/TagTexts.h"
#include "kel_common/Kel_Strings.h"

namespace {

// The name a missing application is made with.
std::string MissingApplicationName(int32_t number) {
  switch (number) {
    case 56: return "Lighting";
    case 136: return "Heating";
    case 202: return "CA";
    case 203: return "CB";
    case 255: return "Unused";
    default: return TwoDigits(number);
  }
}

// A null network is accepted and ends in the same assertion as a network without a project, so
// callers need no check of their own.
TTagProject* ProjectOfNetwork(TTagZarnNetwork* network) {
  TTagProject* project = network ? network->GetProject() : nullptr;
  KEL_ASSERT(project, "Must have a Project Assigned");
  return project;
}

}  // namespace

// Address 56 gives "056 [$38] "; the trailing space belongs to the text.
std::string AddressDisplayText(int32_t address) {
  return fmt::format("{:03d} [${:02X}] ", address, address);
}

// --- TTagZarnObject

void TTagZarnObject::Initialise() {
  inherited::Initialise();
  SetName("ZarnObject");
  TagName = New<TStringAttribute>(Attributes(), "TagName");
  TagName->OnChanging = [this](TKeshAttribute*, const std::string&, std::string& value, bool&) {
    ValidateTagName(value);
  };
  // SetAddressAndName raises the flag while it fills an object, so names read from the database do
  // not reach TagNameChanged, which for a group would write them back as a rename.
  TagName->OnChange = [this](TKeshAttribute*) {
    if (!SettingAddressAndName) TagNameChanged();
  };
  Address = New<TIntegerAttribute>(Attributes(), "Address");
  Address->OnChanging = [this](TKeshAttribute*, const int32_t&, int32_t& value, bool&) {
    ValidateAddress(value);
  };
  Address->OnChange = [this](TKeshAttribute*) { AddressChanged(); };
}

TTagDataBaseWorkSpace* TTagZarnObject::GetTagWorkSpace() {
  return dynamic_cast<TTagDataBaseWorkSpace*>(TCustomKeshObject::GetWorkSpace());
}

void TTagZarnObject::ValidateTagName(std::string& value) { value = Trim(value); }

// The flag is lowered on failure too, since one left up would silence later renames.
// AfterSetAddressAndName comes last because its overrides attach child managers, which use the tag
// text built from both values; a failure in either setter skips it.
void TTagZarnObject::SetAddressAndName(int32_t address, const std::string& name) {
  SettingAddressAndName = true;
  try {
    Address->SetValue(address);
    TagName->SetAsString(name);
  } catch (...) {
    SettingAddressAndName = false;
    throw;
  }
  SettingAddressAndName = false;
  AfterSetAddressAndName();
}

// "38:Lighting" gives address 56 and the name "Lighting".
void TTagZarnObject::SetFromTagText(const std::string& text) {
  SetAddressAndName(ParseTagAddress(TagTextAddress(text)), TagTextName(text));
}

std::string TTagZarnObject::GetTagText() {
  return fmt::format("{:X}", GetAddress()) + ":" + GetTagName();
}

std::string TTagZarnObject::DoGetDisplayText() {
  std::string name = GetTagName();
  return name.empty() ? AddressDisplayText(GetAddress()) : name;
}

// --- Managers

void TTagDataBaseManager::Construct() {
  inherited::Construct();
  DataSource = New<TKelTagDataSource>();
}

void TTagDataBaseManager::Finalise() {
  inherited::Finalise();
  FreeAndNil(DataSource);
}

// The scan uses the virtual GetCount and GetItem, so on a network manager it first loads a pending
// list. The first match in list order wins, and null means none.
TTagZarnObject* TTagDataBaseManager::FindByAddress(int32_t number) {
  for (int i = 0; i < GetCount(); ++i)
    if (TTagZarnObject* item = ItemAt(i); item && item->GetAddress() == number) return item;
  return nullptr;
}

TTagZarnObject* TTagDataBaseManager::FindByTagName(const std::string& name) {
  const std::string upper = UpperCase(name);
  for (int i = 0; i < GetCount(); ++i)
    if (TTagZarnObject* item = ItemAt(i); item && UpperCase(item->GetTagName()) == upper)
      return item;
  return nullptr;
}

// The item comes back without address and name, which the caller must set next. Its parent
// reference has to be in place by then, because for a network or application that step leads to
// the child manager's Attach, which walks up the reference to select the project.
template <class T>
T* TTagDataBaseManager::NewItem(TObjectReferenceAttribute* T::*parent) {
  TKeshObject* owner = GetKeshObject();
  KEL_ASSERT(owner, "Collection has no owner object");
  T* item = New<T>(owner->TCustomKeshObject::GetWorkSpace());
  (item->*parent)->SetObject(owner);
  Append(item);
  Changed();
  return item;
}

TTagProjectManager::TTagProjectManager(TCollectionManager* manager, std::string name)
    : TTagDataBaseManager(manager, std::move(name)) {}

void TTagProjectManager::Construct() {
  inherited::Construct();
  TagText = "Project";
}

TTagProject* TTagProjectManager::CreateProject() { return NewItem(&TTagProject::Installation); }

TKeshObject* TTagProjectManager::AddNew() { return CreateProject(); }

TTagProject* TTagProjectManager::ProjectAt(int index) {
  return dynamic_cast<TTagProject*>(GetItem(index));
}

void TTagProjectManager::Fill() {
  const TTagStrings items = GetDataSource()->GetProjectList();
  for (const std::string& item : items) CreateProject()->SetFromTagText(item);
}

TTagZarnNetworkManager::TTagZarnNetworkManager(TCollectionManager* manager, std::string name)
    : TTagDataBaseManager(manager, std::move(name)) {}

void TTagZarnNetworkManager::Construct() {
  inherited::Construct();
  TagText = "ZarnNetwork";
}

TTagZarnNetwork* TTagZarnNetworkManager::CreateNetwork() {
  return NewItem(&TTagZarnNetwork::Project);
}

TKeshObject* TTagZarnNetworkManager::AddNew() { return CreateNetwork(); }

TTagZarnNetwork* TTagZarnNetworkManager::NetworkAt(int index) {
  return dynamic_cast<TTagZarnNetwork*>(GetItem(index));
}

// The mark is down during Clear, so that a count or item access made by it cannot load the list
// being dropped. The tag text is copied now and used at load time, and the mark goes up only when
// it is in place.
void TTagZarnNetworkManager::Attach(TTagProject* project) {
  Project = project;
  LoadPending = false;
  Clear();
  ProjectTagText = project->GetTagText();
  LoadPending = true;
}

void TTagZarnNetworkManager::LoadIfNeeded() {
  if (!LoadPending) return;
  // Lowered before loading, since the collection code beneath CreateNetwork may ask for the count
  // or an item and would otherwise enter the load again.
  LoadPending = false;
  // A collection being destroyed answers from what it holds; no new networks may be made in it.
  if (GetState() == fosDestroying) return;
  try {
    GetDataSource()->SelectProject(ProjectTagText);
    const TTagStrings items = GetDataSource()->GetNetworkList();
    for (const std::string& item : items) CreateNetwork()->SetFromTagText(item);
  } catch (...) {
    LoadPending = true;
    throw;
  }
}

int TTagZarnNetworkManager::GetCount() {
  LoadIfNeeded();
  return inherited::GetCount();
}

TKeshObject* TTagZarnNetworkManager::GetItem(int index) {
  LoadIfNeeded();
  return inherited::GetItem(index);
}

TTagZarnApplicationManager::TTagZarnApplicationManager(TCollectionManager* manager,
                                                       std::string name)
    : TTagDataBaseManager(manager, std::move(name)) {}

void TTagZarnApplicationManager::Construct() {
  inherited::Construct();
  TagText = "ZarnApplication";
}

TTagZarnApplication* TTagZarnApplicationManager::CreateApplication() {
  KEL_ASSERT(dynamic_cast<TTagZarnNetwork*>(GetKeshObject()), "Must have a network Assigned");
  return NewItem(&TTagZarnApplication::Network);
}

TKeshObject* TTagZarnApplicationManager::AddNew() { return CreateApplication(); }

TTagZarnApplication* TTagZarnApplicationManager::ApplicationAt(int index) {
  return dynamic_cast<TTagZarnApplication*>(GetItem(index));
}

// The selections narrow from project to network before the list is read. The source is this
// manager's own, so they do not disturb another manager's.
void TTagZarnApplicationManager::Attach(TTagZarnNetwork* network) {
  Clear();
  TKelTagDataSource* source = GetDataSource();
  source->SelectProject(ProjectOfNetwork(network)->GetTagText());
  source->SelectNetwork(network->GetTagText());
  const TTagStrings items = source->GetApplicationList();
  for (const std::string& item : items) CreateApplication()->SetFromTagText(item);
}

// The check covers the whole project, not just this network. The database entry is made before the
// object, so an exception from that call leaves this list unchanged.
TTagZarnApplication* TTagZarnApplicationManager::CreateMissingApplication(int32_t number) {
  auto* network = dynamic_cast<TTagZarnNetwork*>(GetKeshObject());
  KEL_ASSERT(network, "Must have a network Assigned");
  const std::string project = ProjectOfNetwork(network)->GetTagName();
  if (TagApplicationAddressExists(project, TwoDigits(number))) return nullptr;
  const std::string name = MissingApplicationName(number);
  // Made in every network of the project, each with its group 255.
  TagCreateApplication(project, TwoDigits(number), name);
  TTagZarnApplication* application = CreateApplication();
  // This attaches Groups, which empties it and reads the groups from the database, so it must come
  // before CreateMissingGroup, which also needs the application's address. The result of that call
  // is ignored, as null only says that group 255 exists already.
  application->SetAddressAndName(number, name);
  application->Groups->CreateMissingGroup(255);
  return application;
}

TTagZarnGroupManager::TTagZarnGroupManager(TCollectionManager* manager, std::string name)
    : TTagDataBaseManager(manager, std::move(name)) {}

void TTagZarnGroupManager::Construct() {
  inherited::Construct();
  TagText = "ZarnGroup";
}

TTagZarnGroup* TTagZarnGroupManager::CreateGroup() {
  KEL_ASSERT(dynamic_cast<TTagZarnApplication*>(GetKeshObject()),
             "Must have a Application Assigned");
  return NewItem(&TTagZarnGroup::Application);
}

TKeshObject* TTagZarnGroupManager::AddNew() { return CreateGroup(); }

TTagZarnGroup* TTagZarnGroupManager::GroupAt(int index) {
  return dynamic_cast<TTagZarnGroup*>(GetItem(index));
}

void TTagZarnGroupManager::Attach(TTagZarnApplication* application) {
  Clear();
  TTagZarnNetwork* network = application->GetNetwork();
  KEL_ASSERT(network, "Must have a network Assigned");
  TKelTagDataSource* source = GetDataSource();
  source->SelectProject(ProjectOfNetwork(network)->GetTagText());
  source->SelectNetwork(network->GetTagText());
  source->SelectApplication(application->GetTagText());
  const TTagStrings items = source->GetGroupList();
  // Loading ends at this level: a group keeps the empty AfterSetAddressAndName.
  for (const std::string& item : items) CreateGroup()->SetFromTagText(item);
}

TTagZarnGroup* TTagZarnGroupManager::CreateMissingGroup(int32_t number) {
  auto* application = dynamic_cast<TTagZarnApplication*>(GetKeshObject());
  KEL_ASSERT(application, "Must have a Application Assigned");
  TTagZarnNetwork* network = application->GetNetwork();
  KEL_ASSERT(network, "Must have a network Assigned");
  const std::string project = ProjectOfNetwork(network)->GetTagName();
  const std::string name = number == 255 ? "Unused" : TwoDigits(number);
  // Existence is tested by address within this network and application; the group's name plays no
  // part, so a group found under another name still gives null.
  if (TagGroupAddressExists(project, network->GetTagName(), TwoDigits(application->GetAddress()),
                            TwoDigits(number)))
    return nullptr;
  TagCreateGroup(project, network->GetTagName(), TwoDigits(application->GetAddress()),
                 TwoDigits(number), name);
  TTagZarnGroup* group = CreateGroup();
  group->SetAddressAndName(number, name);
  return group;
}

// --- Objects

void TTagZarnInstallation::Initialise() {
  inherited::Initialise();
  SetName("ZarnInstallation");
  Projects = New<TTagProjectManager>(Collections(), "Projects");
}

void TTagZarnInstallation::Constructed() {
  inherited::Constructed();
  Projects->Fill();
}

void TTagZarnInstallation::Destroying() {
  TTagDataBaseWorkSpace* workSpace = GetTagWorkSpace();
  // Only the registered installation clears the pointer; another one going away must leave it
  // alone.
  if (workSpace && workSpace->Installation == this) workSpace->Installation = nullptr;
  inherited::Destroying();
}

void TTagProject::Initialise() {
  inherited::Initialise();
  SetName("ZarnProject");
  Networks = New<TTagZarnNetworkManager>(Collections(), "Networks");
  Installation = New<TObjectReferenceAttribute>(Attributes(), "Installation");
  LocalNetwork = New<TObjectReferenceAttribute>(Attributes(), "LocalNetwork");
  LocalNetwork->SetXMLValue("TAGDB|LOCAL_NETWORK");
}

void TTagProject::Destroying() {
  if (TTagDataBaseWorkSpace* workSpace = GetTagWorkSpace()) workSpace->ProjectDestroying(this);
  inherited::Destroying();
}

TTagZarnInstallation* TTagProject::GetInstallation() {
  return dynamic_cast<TTagZarnInstallation*>(Installation->GetObject());
}

// Null when the reference leads to nothing or to an object that is no network. Setting the path
// again first lets a call after a failed resolve try anew.
TTagZarnNetwork* TTagProject::GetLocalNetwork() {
  // A resolve that found nothing gave the path up: it always names the local network.
  if (LocalNetwork->GetReference()->GetRefState() == rsUnbound)
    LocalNetwork->SetXMLValue("TAGDB|LOCAL_NETWORK");
  return dynamic_cast<TTagZarnNetwork*>(LocalNetwork->GetObject());
}

void TTagProject::AfterSetAddressAndName() { Networks->Attach(this); }

void TTagZarnNetwork::Initialise() {
  inherited::Initialise();
  SetName("ZarnNetwork");
  Applications = New<TTagZarnApplicationManager>(Collections(), "Applications");
  Project = New<TObjectReferenceAttribute>(Attributes(), "Project");
}

TTagProject* TTagZarnNetwork::GetProject() {
  return Project ? dynamic_cast<TTagProject*>(Project->GetObject()) : nullptr;
}

// The project's local network is compared by identity, so asking for a display text can resolve
// that reference. An unnamed local network 254 shows as "254 [$FE]  (Local Network)", the first of
// the two spaces before the bracket coming from the address text.
std::string TTagZarnNetwork::DoGetDisplayText() {
  std::string text = inherited::DoGetDisplayText();
  TTagProject* project = GetProject();
  if (project && project->GetLocalNetwork() == this) text += " (Local Network)";
  return text;
}

// Unlike a project, a network reads its applications at once, and through them their groups.
void TTagZarnNetwork::AfterSetAddressAndName() { Applications->Attach(this); }

void TTagZarnApplication::Initialise() {
  inherited::Initialise();
  SetName("ZarnApplication");
  Groups = New<TTagZarnGroupManager>(Collections(), "Groups");
  Network = New<TObjectReferenceAttribute>(Attributes(), "Network");
}

// Network 254 and application 56 give "N254,A56"; the project is not part of the text.
std::string TTagZarnApplication::BuildOid() {
  TTagZarnNetwork* network = GetNetwork();
  return network ? network->BuildOid() + ",A" + std::to_string(GetAddress()) : std::string();
}

TTagZarnNetwork* TTagZarnApplication::GetNetwork() {
  return Network ? dynamic_cast<TTagZarnNetwork*>(Network->GetObject()) : nullptr;
}

void TTagZarnApplication::AfterSetAddressAndName() { Groups->Attach(this); }

void TTagZarnGroup::Initialise() {
  inherited::Initialise();
  SetName("ZarnGroup");
  Application = New<TObjectReferenceAttribute>(Attributes(), "Application");
}

// Group 1 in application 56 of network 254 gives "N254,A56,G1".
std::string TTagZarnGroup::BuildOid() {
  TTagZarnApplication* application = GetApplication();
  return application ? application->BuildOid() + ",G" + std::to_string(GetAddress())
                     : std::string();
}

TTagZarnApplication* TTagZarnGroup::GetApplication() {
  return Application ? dynamic_cast<TTagZarnApplication*>(Application->GetObject()) : nullptr;
}

// The group is identified by its address, so the new name can be passed although the old one is
// already replaced. Without a complete chain of parents there is no database path, and nothing is
// sent.
void TTagZarnGroup::TagNameChanged() {
  TTagZarnApplication* application = GetApplication();
  TTagZarnNetwork* network = application ? application->GetNetwork() : nullptr;
  TTagProject* project = network ? network->GetProject() : nullptr;
  if (!project) return;
  TagRenameGroup(project->GetTagName(), network->GetTagName(), TwoDigits(application->GetAddress()),
                 TwoDigits(GetAddress()), GetTagName());
}
