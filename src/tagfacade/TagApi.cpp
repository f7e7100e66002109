/*
 * Answers flat calls, by name or hexadecimal address, from the bus model held in one process-wide
 * workspace. A call usually goes from the project to the network, application, group and level,
 * looking each up afresh, so no model pointer is kept here between calls. ConnectGateway has to
 * come first: it makes the workspace, connects and loads the projects, and the look-ups raise
 * while there is no connection. Host and port live beside the workspace and are copied into each
 * new one. Look-ups named Find mostly return null for a missing object, while the Require helpers
 * turn that into an exception.
 */
#include "tagfacade/TagApi.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcProject.h"

namespace {

// Null until EnsureGatewayWorkspace makes it and null again after FreeGatewayWorkspace.
// Installation() reads through it on each call, so replacing the workspace leaves no stale
// installation pointer in this module.
TQaldoWorkSpace* WorkSpace = nullptr;  // owned
// Kept apart from the communicator so that the chosen host outlives a freed workspace and reaches
// the next one.
std::string Host = "localhost";
int Port = TQaldoCommunicator::PlainPort;

constexpr int ResultWidth = 32;
constexpr int ProjectNameWidth = 8;
// The group made along with each new application. It is also the excluded upper bound when a free
// group number is sought, so that search covers 0 to 254.
constexpr int32_t UnusedNumber = 255;

// The argument trimmed and the stored name compared in upper case; the stored name is not
// trimmed.
bool MatchesName(const std::string& stored, const std::string& argument) {
  // For example, the argument " lamp " matches a stored "Lamp", but a stored " Lamp" is compared
  // as " LAMP" and no argument can match it.
  return UpperCase(stored) == UpperCase(Trim(argument));
}

std::string UpperTrimmed(const std::string& text) { return UpperCase(Trim(text)); }

// The connection check has to come before the cast, since WorkSpace may be null;
// IsGatewayConnected covers that case too.
TZarnInstallation* Installation() {
  RequireGatewayConnection();
  auto* installation = dynamic_cast<TZarnInstallation*>(WorkSpace->Installation);
  KEL_ASSERT(installation, "The gateway workspace has no installation");
  return installation;
}

// Valid indexes run from 0 to count - 1, so an empty list refuses every index. It guards plain
// vector access, which checks nothing itself.
void CheckIndex(int index, int count) {
  if (index < 0 || index >= count)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// The message quotes the name as it was compared: " lan " is reported as "LAN".
TZarnNetwork* RequireNetworkByName(TProject* project, const std::string& network) {
  TZarnNetwork* found = FindNetworkByName(project, network);
  if (!found)
    throw EQaldoAccessException("Network \"" + UpperTrimmed(network) + "\" does not exist");
  return found;
}

// The project is looked up first, so a missing project raises its own error before the network
// name is considered.
TZarnNetwork* RequireNetwork(const std::string& project, const std::string& network) {
  return RequireNetworkByName(FindProjectByName(project), network);
}

// A new application saved into the server's database, with its group 255. One made on demand
// is the server's own where another program made it already. What the server never took
// leaves the model again.
TZarnApplication* MakeApplication(TZarnNetwork* network, int32_t number, const std::string& name,
                                  bool onDemand) {
  TZarnApplication* application = network->Applications->CreateApplication();
  // Name and number are set before the save below, so the application is first saved with both in
  // place.
  application->TagName->SetAsString(name);
  application->SetAddress(number);
  // Once the application stood, its group 255 follows it.
  TSaveRoad road(true, network->GetProject());
  road.Save([&] {
    SaveNewOrTakeOut(application, onDemand ? TRequestList{"UseServerObject"} : TRequestList{});
  });
  // The true flag makes the group when it is missing; with false, as in FindGroupInApplication,
  // GetGroup is a look-up alone.
  road.Run([&] { application->Groups->GetGroup(UnusedNumber, true); });
  return application;
}

TZarnGroup* FindGroupInApplication(TZarnApplication* application, int32_t number) {
  return application->Groups->GetGroup(number, false);
}

// The group, which must exist; the application is made when missing.
TZarnGroup* RequireGroup(const std::string& project, const std::string& network,
                         const std::string& application, const std::string& group) {
  // False keeps a missing group from being made, so the null is turned into an error here and
  // callers can use the result without a test.
  TZarnGroup* found = FindGroupByAddress(project, network, application, group, false);
  if (!found) throw EQaldoAccessException("Group does not exist");
  return found;
}

// Another group of the application already carries the trimmed name.
void CheckGroupNameFree(TZarnApplication* application, const std::string& name,
                        TZarnGroup* except) {
  // A rename passes the group itself as the exception, so giving it the name it already has is not
  // refused. A creation passes null, and every group of the application counts.
  if (application->Groups->FindByTagNameExcept(Trim(name), except))
    throw ETagDLL_TagNameAlreadyExists("Group with the tag name \"" + Trim(name) +
                                       "\" already exists");
}

}  // namespace

// --- Helpers

int32_t HexArgument(const std::string& text) { return StrToInt("$" + Trim(text)); }

// Text longer than the width is returned whole, not cut. "Hall" at width 8 gets four blanks. The
// length is counted in bytes, so a character stored in several bytes takes up more of the width
// than it shows.
std::string PadResult(const std::string& text, int width) {
  std::string padded = text;
  // The size test also protects the subtraction, which is unsigned and would wrap round for longer
  // text.
  if (static_cast<int>(padded.size()) < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// Two digits are the least, not the most: 10 gives "0A" and 300 would give "12C", each followed by
// blanks up to 32 characters.
std::string AddressResult(int32_t number) { return PadResult(fmt::format("{:02X}", number)); }

// --- Module state

TQaldoWorkSpace* GatewayWorkspace() { return WorkSpace; }

bool HasGatewayWorkspace() { return WorkSpace != nullptr; }

void RaiseNoGatewayConnection() { throw EQaldoAccessException("No Connection to Qaldo present"); }

void RequireGatewayConnection() {
  if (!IsGatewayConnected()) RaiseNoGatewayConnection();
}

// An existing workspace is kept as it is, even when Host or Port has changed since. The new one is
// left unconnected; connecting is up to ConnectGateway.
void EnsureGatewayWorkspace() {
  if (WorkSpace) return;
  WorkSpace = New<TQaldoWorkSpace>();
  // The factory may be absent, at start or at shutdown, so it is tested each time it is used.
  if (UnitTypeFactory()) UnitTypeFactory()->WorkSpace = WorkSpace;
  // Host and port must be in the communicator before ConnectGateway tries to connect with them.
  WorkSpace->Communicator->SetHost(Host);
  WorkSpace->Communicator->Port = Port;
}

// The order matters: the connection is closed while the communicator still exists, then the
// factory lets go of the workspace, and only then is it freed.
void FreeGatewayWorkspace() {
  if (!WorkSpace) return;
  if (WorkSpace->Communicator->IsConnected()) WorkSpace->Communicator->Disconnect();
  // Cleared only while the factory still points at this workspace, which would otherwise dangle; a
  // different workspace set there is left alone.
  if (UnitTypeFactory() && UnitTypeFactory()->WorkSpace == WorkSpace)
    UnitTypeFactory()->WorkSpace = nullptr;
  // Setting the pointer to null as well makes a second call return at once and lets
  // EnsureGatewayWorkspace build a new one.
  FreeAndNil(WorkSpace);
}

const std::string& GetGatewayHost() { return Host; }

// Takes effect with the next workspace made; an existing communicator keeps the port it was given.
void SetGatewayPort(int port) { Port = port; }

// --- Connection

void ConnectGateway() {
  EnsureGatewayWorkspace();
  TQaldoCommunicator* communicator = WorkSpace->Communicator;
  // When already connected, neither the repairs nor the loading of projects is repeated.
  if (communicator->IsConnected()) return;
  if (communicator->TryConnectOrStartServer()) {
    // What a lost connection left half made goes first, before anything reads it.
    RunHeldRepairs(communicator);
    // Reached only after a successful connection. Otherwise the workspace stays, unconnected, and
    // callers learn of it from IsGatewayConnected.
    dynamic_cast<TZarnInstallation*>(WorkSpace->Installation)->LoadProjects();
  }
}

void DisconnectGateway() { FreeGatewayWorkspace(); }

// The null test comes first, so this can be asked at any time, also before a workspace was made.
bool IsGatewayConnected() { return WorkSpace && WorkSpace->Communicator->IsConnected(); }

void SetGatewayHost(const std::string& host) {
  // Both facts are noted before the workspace may be freed, because neither can be read from it
  // afterwards.
  const bool existed = WorkSpace != nullptr;
  bool wasConnected = false;
  if (existed) {
    wasConnected = IsGatewayConnected();
    if (WorkSpace->Communicator->Host != host) FreeGatewayWorkspace();
  }
  // Set before EnsureGatewayWorkspace, which copies it into the new communicator. Without an
  // earlier workspace the host is merely remembered.
  Host = host;
  if (existed) {
    // For an unchanged host the workspace was not freed, so this call and, if it was connected,
    // ConnectGateway return without doing anything.
    EnsureGatewayWorkspace();
    if (wasConnected) ConnectGateway();
  }
}

// --- Projects

int GetProjectCount() { return Installation()->Projects->GetCount(); }

namespace {

// Only the refused number format ends here. Other failures pass, among them
// ETransformProjectRequired, which LoadProjectNetworks turns into its result.
void LoadNetworksLeavingOutRefused(TProject* project) {
  try {
    project->LoadWith({"Networks"});
  } catch (const EQaldoUnitParameterFormatError&) {
    // A network, unit, application, group or level at a number no bus can have was left out of
    // the lists, the rest of the project read: nothing can choose it, and the project needs no
    // upgrade. The database's own editor tells it; here it only is not offered.
  }
}

}  // namespace

bool ProjectNameExists(const std::string& project) {
  TProjectManager* projects = Installation()->Projects;
  for (int i = 0; i < projects->GetCount(); ++i)
    if (MatchesName(projects->ProjectAt(i)->GetTagName(), project)) return true;
  return false;
}

bool SelectOrCreateProject(const std::string& project) {
  TProjectManager* projects = Installation()->Projects;
  for (int i = 0; i < projects->GetCount(); ++i) {
    TProject* item = projects->ProjectAt(i);
    if (MatchesName(item->GetTagName(), project)) {
      // A project that must be upgraded first raises from here to the caller, unlike in
      // LoadProjectNetworks.
      LoadNetworksLeavingOutRefused(item);
      return true;
    }
  }
  // The project agent acts only on named requests: the new project lives in the workspace.
  TProject* created = projects->CreateProject();
  created->TagName->SetAsString(project);
  created->Save();
  return true;
}

void GetProjectNameByIndex(int index, std::string& buffer) {
  buffer = PadResult(Installation()->Projects->ProjectAt(index)->GetTagName(), ProjectNameWidth);
}

// The first match in list order wins. It never returns null, which is why callers use the result
// directly. It asks for no networks to be loaded; SelectOrCreateProject and LoadProjectNetworks do
// that.
TProject* FindProjectByName(const std::string& project) {
  TProjectManager* projects = Installation()->Projects;
  for (int i = 0; i < projects->GetCount(); ++i)
    if (TProject* item = projects->ProjectAt(i); MatchesName(item->GetTagName(), project))
      return item;
  throw EQaldoAccessException("Project \"" + UpperTrimmed(project) + "\" does not exist");
}

// The result is not a success flag: false covers both a finished load and a null project, and true
// means that the upgrade is needed.
bool LoadProjectNetworks(TProject* project) {
  if (!project) return false;
  try {
    LoadNetworksLeavingOutRefused(project);
  } catch (const ETransformProjectRequired&) {
    return true;
  }
  return false;
}

// --- Networks

int GetNetworkCount(const std::string& project) {
  return FindProjectByName(project)->Networks->GetCount();
}

// False means that the network is missing; a missing project raises instead.
bool NetworkNameExists(const std::string& project, const std::string& network) {
  return FindNetworkByName(FindProjectByName(project), network) != nullptr;
}

bool NetworkAddressExists(const std::string& project, const std::string& address) {
  return FindNetworkByAddress(FindProjectByName(project), address) != nullptr;
}

void GetNetworkNameByIndex(const std::string& project, int index, std::string& buffer) {
  buffer = PadResult(FindProjectByName(project)->Networks->NetworkAt(index)->GetTagName());
}

void GetLocalNetworkName(const std::string& project, std::string& buffer) {
  TZarnNetworkManager* networks = FindProjectByName(project)->Networks;
  for (int i = 0; i < networks->GetCount(); ++i) {
    TZarnNetwork* network = networks->NetworkAt(i);
    TNetworkInterface* networkInterface = network->GetInterface();
    // A network without an interface gets an empty caption, which differs from "BRIDGE", so it
    // counts as local.
    std::string caption =
        networkInterface ? networkInterface->GetInterfaceTypeCaption() : std::string();
    if (UpperCase(caption) != "BRIDGE") {
      buffer = PadResult(network->GetTagName());
      return;
    }
  }
  buffer = PadResult({});
}

void GetNetworkAddressByName(const std::string& project, const std::string& network,
                             std::string& buffer) {
  buffer = AddressResult(RequireNetwork(project, network)->GetAddress());
}

TZarnNetwork* FindNetworkByName(TProject* project, const std::string& network) {
  TZarnNetworkManager* networks = project->Networks;
  for (int i = 0; i < networks->GetCount(); ++i)
    if (TZarnNetwork* item = networks->NetworkAt(i); MatchesName(item->GetTagName(), network))
      return item;
  return nullptr;
}

TZarnNetwork* FindNetworkByAddress(TProject* project, const std::string& address) {
  // Read as hexadecimal, so "10" seeks network 16. It is parsed before the loop, so malformed text
  // raises even when the project has no networks.
  const int32_t number = HexArgument(address);
  TZarnNetworkManager* networks = project->Networks;
  for (int i = 0; i < networks->GetCount(); ++i)
    if (TZarnNetwork* item = networks->NetworkAt(i); item->GetAddress() == number) return item;
  return nullptr;
}

// --- Applications

void CollectProjectApplications(TProject* project, std::vector<TZarnApplication*>& applications) {
  KEL_ASSERT(project, "Project must be assigned");
  // The caller's vector may be reused. It receives pointers into the model and does not own them.
  applications.clear();
  TZarnNetworkManager* networks = project->Networks;
  for (int n = 0; n < networks->GetCount(); ++n) {
    TZarnApplicationManager* items = networks->NetworkAt(n)->Applications;
    for (int a = 0; a < items->GetCount(); ++a) {
      TZarnApplication* application = items->ApplicationAt(a);
      // One the gateway holds without its address is no application number of the project.
      const std::optional<int32_t> number = NumberHeld(application);
      if (!number) continue;
      // The first holder of a number stays. If network one has 56 and network two has 56 and 57,
      // the list becomes 56 from network one, then 57 from network two.
      const bool seen =
          std::any_of(applications.begin(), applications.end(),
                      [&](TZarnApplication* gathered) { return HeldAtNumber(gathered, *number); });
      if (!seen) applications.push_back(application);
    }
  }
}

namespace {

// Gathered anew on each call, in network order and then application order. An index from one call
// therefore fits the next only while the model stays unchanged.
std::vector<TZarnApplication*> ProjectApplications(const std::string& project) {
  std::vector<TZarnApplication*> applications;
  CollectProjectApplications(FindProjectByName(project), applications);
  return applications;
}

TZarnApplication* DistinctApplicationByNumber(const std::string& project, int32_t number) {
  for (TZarnApplication* application : ProjectApplications(project))
    if (HeldAtNumber(application, number)) return application;
  return nullptr;
}

// Searches the distinct applications, so the first network's name counts. If 56 is "Lighting" in
// the first network and "Lamps" in the second, "Lamps" is not found through 56.
TZarnApplication* DistinctApplicationByName(const std::string& project, const std::string& name) {
  for (TZarnApplication* application : ProjectApplications(project))
    if (MatchesName(application->GetTagName(), name)) return application;
  return nullptr;
}

}  // namespace

int GetApplicationCount(const std::string& project) {
  return static_cast<int>(ProjectApplications(project).size());
}

void GetApplicationNameByIndex(const std::string& project, int index, std::string& buffer) {
  std::vector<TZarnApplication*> applications = ProjectApplications(project);
  // Has to precede the vector access below, which does no range check.
  CheckIndex(index, static_cast<int>(applications.size()));
  buffer = PadResult(applications[static_cast<size_t>(index)]->GetTagName());
}

void GetApplicationAddressByName(const std::string& project, const std::string& application,
                                 std::string& buffer) {
  // GetAddress can be read directly, because applications held without a number were left out of
  // the gathered list.
  if (TZarnApplication* found = DistinctApplicationByName(project, application))
    buffer = AddressResult(found->GetAddress());
}

bool ApplicationAddressExists(const std::string& project, const std::string& address) {
  const int32_t number = HexArgument(address);
  return DistinctApplicationByNumber(project, number) != nullptr;
}

bool ApplicationNameExists(const std::string& project, const std::string& application) {
  return DistinctApplicationByName(project, application) != nullptr;
}

void CreateApplicationInProject(const std::string& project, const std::string& address,
                                const std::string& name) {
  RequireGatewayConnection();
  // The text is hexadecimal but the message below shows decimal: "38" is reported as address "56".
  const int32_t number = HexArgument(address);
  if (ApplicationAddressExists(project, address))
    throw EQaldoAccessException("Cannot create an Application at address \"" +
                                std::to_string(number) +
                                "\", as an application already exists at that address");
  // The check above spans the project, so one network that has the number is enough to refuse the
  // creation in all of them.
  TZarnNetworkManager* networks = FindProjectByName(project)->Networks;
  // Networks are served in order, and an exception ends the loop with the earlier ones already
  // done. A project without networks gets nothing.
  for (int i = 0; i < networks->GetCount(); ++i)
    MakeApplication(networks->NetworkAt(i), number, Trim(name), false);
}

TZarnApplication* FindApplicationByAddress(TZarnNetwork* network, int32_t number) {
  return network->Applications->Find(number);
}

TZarnApplication* FindOrCreateApplication(TZarnNetwork* network, const std::string& address,
                                          bool create) {
  const int32_t number = HexArgument(address);
  // An existing application is returned whatever create says; the flag matters only for a missing
  // one.
  if (TZarnApplication* found = FindApplicationByAddress(network, number)) return found;
  if (!create) throw EQaldoAccessException("Auto create of application failed");
  // Named as the number is named elsewhere in the project.
  TProject* project = network->GetProject();
  std::string name = project ? ApplicationNameByAddress(project->GetTagName(), address)
                             : "Application " + std::to_string(number);
  // Passed as made on demand, so an application that another program has made meanwhile is taken
  // over.
  return MakeApplication(network, number, name, true);
}

std::string ApplicationNameByAddress(const std::string& project, const std::string& address) {
  const int32_t number = HexArgument(address);
  // The fallback name uses the decimal number: address "38" gives "Application 56" when no network
  // of the project has it.
  if (TZarnApplication* found = DistinctApplicationByNumber(project, number))
    return found->GetTagName();
  return "Application " + std::to_string(number);
}

// --- Groups

int GetGroupCount(const std::string& project, const std::string& network,
                  const std::string& application) {
  TZarnNetwork* found = RequireNetwork(project, network);
  TZarnApplication* item = FindApplicationByAddress(found, HexArgument(application));
  // A missing application counts as having no groups and is not made by asking, unlike in
  // FindGroupByAddress.
  return item ? item->Groups->GetCount() : 0;
}

void GetGroupNameByIndex(const std::string& project, const std::string& network,
                         const std::string& application, int index, std::string& buffer) {
  TZarnNetwork* found = RequireNetwork(project, network);
  TZarnApplication* item = FindApplicationByAddress(found, HexArgument(application));
  if (!item)
    throw EQaldoAccessException("group at index \"" + std::to_string(index) + "\" does not exist");
  buffer = PadResult(item->Groups->GroupAt(index)->GetTagName());
}

void GetGroupAddressByName(const std::string& project, const std::string& network,
                           const std::string& application, const std::string& group,
                           std::string& buffer) {
  // A missing application already raises inside this call, so null here means that the application
  // exists without such a group name.
  TZarnGroup* found = FindGroupByName(project, network, application, group);
  if (!found)
    throw EQaldoAccessException("Group \"" + Trim(group) + "\" does not exist in application \"" +
                                std::to_string(HexArgument(application)) + "\"");
  // One the gateway holds without its address has a name but no address to give: blanks.
  const std::optional<int32_t> number = NumberHeld(found);
  buffer = number ? AddressResult(*number) : PadResult({});
}

bool GroupAddressExists(const std::string& project, const std::string& network,
                        const std::string& application, const std::string& group) {
  // Although this is a question, it makes a missing application, because FindGroupByAddress does
  // so even when create is false.
  return FindGroupByAddress(project, network, application, group, false) != nullptr;
}

bool GroupNameExists(const std::string& project, const std::string& network,
                     const std::string& application, const std::string& group) {
  // A missing application raises here rather than giving false, since FindGroupByName does not
  // make one.
  return FindGroupByName(project, network, application, group) != nullptr;
}

void GetFreeGroupAddress(const std::string& project, const std::string& network,
                         const std::string& application, std::string& buffer) {
  RequireGatewayConnection();
  TZarnApplication* item =
      FindOrCreateApplication(RequireNetwork(project, network), application, true);
  // The lowest gap wins: with 0, 1 and 3 in use the result is "02". When all 255 numbers are taken
  // the buffer is left untouched and the call raises.
  for (int32_t number = 0; number < UnusedNumber; ++number)
    if (!GroupAddressInUse(item, number)) {
      buffer = AddressResult(number);
      return;
    }
  throw EQaldoAccessException("An empty group address was not found");
}

void CreateGroupInApplication(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group,
                              const std::string& name) {
  RequireGatewayConnection();
  TZarnApplication* item =
      FindOrCreateApplication(RequireNetwork(project, network), application, true);
  // The name is judged before the number, so when both are taken the name error is raised. An
  // application made just above stays even if the group is then refused.
  CheckGroupNameFree(item, name, nullptr);
  const int32_t number = HexArgument(group);
  if (GroupAddressInUse(item, number))
    throw EQaldoAccessException("Group with that address already exists");
  TZarnGroup* created = item->Groups->CreateGroup();
  // As with a new application, number and name are in place before the first save.
  created->SetAddress(number);
  created->TagName->SetAsString(Trim(name));
  SaveNewOrTakeOut(created, {});
}

void RenameGroupInApplication(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group,
                              const std::string& name) {
  // With create set, renaming a group that does not exist makes it first and then names it.
  TZarnGroup* found = FindGroupByAddress(project, network, application, group, true);
  TQaldoObjectChange change(found);
  // Judged after the held repairs and the read again of an older model, as the gateway holds it.
  change.Save({}, [&] {
    // Throwing inside the callback leaves the name unset. Passing the group itself allows a change
    // of case alone, such as "hall" to "Hall".
    CheckGroupNameFree(found->GetApplication(), name, found);
    found->TagName->SetAsString(Trim(name));
  });
}

TZarnGroup* FindGroupByAddress(const std::string& project, const std::string& network,
                               const std::string& application, const std::string& group,
                               bool create) {
  RequireGatewayConnection();
  TZarnApplication* item =
      FindOrCreateApplication(RequireNetwork(project, network), application, true);
  const int32_t number = HexArgument(group);
  if (TZarnGroup* found = FindGroupInApplication(item, number)) return found;
  if (!create) return nullptr;
  // Reached only when the look-up above found nothing and the caller asked for creation.
  return item->Groups->GetGroup(number, true);
}

TZarnGroup* FindGroupByName(const std::string& project, const std::string& network,
                            const std::string& application, const std::string& group) {
  RequireGatewayConnection();
  // False makes a missing application raise, so null from this method always means that no group
  // has the name.
  TZarnApplication* item =
      FindOrCreateApplication(RequireNetwork(project, network), application, false);
  for (int i = 0; i < item->Groups->GetCount(); ++i)
    if (TZarnGroup* found = item->Groups->GroupAt(i); MatchesName(found->GetTagName(), group))
      return found;
  return nullptr;
}

bool GroupAddressInUse(TZarnApplication* application, int32_t number) {
  return FindGroupInApplication(application, number) != nullptr;
}

// --- Levels

int GetLevelCount(const std::string& project, const std::string& network,
                  const std::string& application, const std::string& group) {
  // RequireGroup raises for a missing group, so a count of 0 means a group that exists without
  // levels.
  return RequireGroup(project, network, application, group)->Levels->GetCount();
}

void GetLevelNameByIndex(const std::string& project, const std::string& network,
                         const std::string& application, const std::string& group, int index,
                         std::string& buffer) {
  buffer = PadResult(
      RequireGroup(project, network, application, group)->Levels->LevelAt(index)->GetTagName());
}

void GetLevelAddressByName(const std::string& project, const std::string& network,
                           const std::string& application, const std::string& group,
                           const std::string& level, std::string& buffer) {
  // A missing group raises its own error inside this call; the message below is for a group that
  // lacks the level.
  TLevel* found = FindLevelByName(project, network, application, group, level);
  if (!found) throw EQaldoAccessException("Level description does not exist");
  buffer = AddressResult(found->GetAddress());
}

bool LevelNameExists(const std::string& project, const std::string& network,
                     const std::string& application, const std::string& group,
                     const std::string& level) {
  return FindLevelByName(project, network, application, group, level) != nullptr;
}

TLevel* FindLevelByName(const std::string& project, const std::string& network,
                        const std::string& application, const std::string& group,
                        const std::string& level) {
  TLevelManager* levels = RequireGroup(project, network, application, group)->Levels;
  // The loop does not stop at a match, so a later level replaces an earlier one: with "Off" at
  // indexes 0 and 3, the one at 3 is returned. Groups, networks and projects take the first match
  // instead.
  TLevel* last = nullptr;
  for (int i = 0; i < levels->GetCount(); ++i)
    if (TLevel* item = levels->LevelAt(i); MatchesName(item->GetTagName(), level)) last = item;
  return last;
}

// --- Module

void InitialiseTagApi() {
  // Set again although the variables start with these values, because FinaliseTagApi clears the
  // host and SetGatewayPort may have changed the port.
  Host = "localhost";
  Port = TQaldoCommunicator::PlainPort;
}

void FinaliseTagApi() {
  // The application disconnects after its message loop; a workspace left over goes here.
  FreeGatewayWorkspace();
  // The port is left as it is. InitialiseTagApi or SetGatewayHost has to run before a new
  // workspace gets a host again.
  Host.clear();
}
