#include "installation/entity/TZarnNetworkQaldoAgent.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcNet.h"
#include "qaldo/commands/TqdcPP.h"
#include "qaldo/commands/TqdcProject.h"

using namespace zarn_agent;

namespace {

const char* const StatusOk = "ok";

std::function<void(const std::string&)>& NewUnitFoundNotice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

TStatusNotReadNotice& StatusNotReadNotice() {
  static TStatusNotReadNotice notice;
  return notice;
}

// Each step a replace-all that ignores case, in the order the server's XML needs them.
const std::pair<const char*, const char*> NetworkXmlWrappers[] = {
    {"<Application>", "<Applications><Application>"},
    {"</Application>", "</Application></Applications>"},
};
const std::pair<const char*, const char*> NetworkXmlItemWrappers[] = {
    {"<Group>", "<Groups><Group>"},
    {"</Group>", "</Group></Groups>"},
    {"<Level Value=", "<Levels><Level Value="},
    {"</Level>", "</Level></Levels>"},
    {"<Unit>", "<Units><Unit>"},
    {"</Unit>", "</Unit></Units>"},
    {"<NetVar>", "<NetVars><NetVar>"},
    {"</NetVar>", "</NetVar></NetVars>"},
    {"<Output>", "<Outputs><Output>"},
    {"</Output>", "</Output></Outputs>"},
    {"<ProgramBlock", "<ProgramBlocks><ProgramBlock"},
    {"/><ProgramBlock", "/></ProgramBlocks><ProgramBlock"},
    {"/><CatalogNumber>", "/></ProgramBlocks><CatalogNumber>"},
};

// The text between each "<Languages><OID>" and the next "</OID>" removed.
std::string DropLanguageOids(const std::string& text) {
  const std::string open = "<languages><oid>", close = "</oid>";
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  std::string out;
  size_t at = 0;
  for (size_t found; (found = lower.find(open, at)) != std::string::npos;) {
    const size_t content = found + open.size();
    const size_t end = lower.find(close, content);
    if (end == std::string::npos) break;
    out.append(text, at, content - at);
    at = end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace

std::string CalculatorAdvice(int32_t supply, int32_t consumption, double impedance) {
  std::string advice;
  if (supply < consumption)
    advice = std::to_string((static_cast<int64_t>(consumption) - supply) / 200 + 1) +
             " power supplies required";
  if (impedance > 1000) advice += " 1 burden required";
  return advice;
}

namespace {

// The item lists of the server's XML wrapped as the object XML has them, and what is not
// printable left out.
std::string WrapNetworkItems(std::string text) {
  for (const auto& [from, to] : NetworkXmlItemWrappers)
    text = ReplaceAllText(std::move(text), from, to, true);
  return text;
}

std::string PrintableTrimmed(const std::string& text) {
  std::string printable;
  for (char ch : text)
    if (auto code = static_cast<unsigned char>(ch); code >= 32 && code <= 127) printable += ch;
  return Trim(printable);
}

}  // namespace

std::string ConvertNetworkXML(const std::string& reply) {
  std::string text = reply;
  for (const auto& [from, to] : NetworkXmlWrappers)
    text = ReplaceAllText(std::move(text), from, to, true);
  text = DropLanguageOids(text);
  text = ReplaceAllText(std::move(text), "<Languages><OID></OID>", "<Languages>", true);
  text = WrapNetworkItems(std::move(text));
  const size_t start = text.find("<N");
  if (start != std::string::npos) {
    const size_t end = text.find("</Network>", start);
    text = end == std::string::npos ? text.substr(start) : text.substr(start, end + 10 - start);
  }
  return PrintableTrimmed(text);
}

std::string ConvertNetworkItemXML(const std::string& reply) {
  std::string text = PrintableTrimmed(WrapNetworkItems(reply));
  // The lists below the object are wrapped, the object itself is no list's item: a group read
  // by itself is a group, not a list of one.
  for (size_t i = 0; i + 1 < std::size(NetworkXmlItemWrappers); i += 2) {
    const std::string_view open = NetworkXmlItemWrappers[i].second;
    const std::string_view close = NetworkXmlItemWrappers[i + 1].second;
    if (!close.starts_with("</")) continue;  // a program block's list is opened by its neighbour
    const std::string_view list = open.substr(0, open.find('>') + 1);
    const std::string_view endList = close.substr(close.rfind("</"));
    if (text.starts_with(open) && text.ends_with(close)) {
      text = text.substr(list.size(), text.size() - list.size() - endList.size());
      break;
    }
  }
  // A level read by itself carries its value as its element's XML attribute, which is no
  // value of the object it is read into: it becomes the value's element.
  const std::string_view level = "<Level Value=\"";
  if (const size_t end = text.find('"', level.size());
      text.starts_with(level) && end != std::string::npos && text.compare(end, 2, "\">") == 0)
    text = "<Level><Value>" + text.substr(level.size(), end - level.size()) + "</Value>" +
           text.substr(end + 2);
  return text;
}

namespace {

// The address as the database wrote it, read as a bus number: the model's own reading takes any
// number and fails on text that is none with a conversion error naming nothing.
void ReadDatabaseAddress(const char* name, TQaldoObject* object) {
  std::string text = object->Address->GetAsString();
  // "NA" and no address are the model's own 0 and 255.
  if (text == "NA" || text.empty()) return;
  if (const size_t slash = text.rfind('/'); slash != std::string::npos && slash > 0)
    text.erase(0, slash + 1);
  ReadUnitNumber(name, text, UnitByte);
}

}  // namespace

void ReadNetworkNumber(TZarnNetwork* network) { network->CheckNumber(); }

namespace {

// Each object of the list that TakeBusObject refuses left out of it.
template <class List>
void LeaveOutRefused(List* list, TRefusals& refusals) {
  for (int i = 0; i < list->GetCount();)
    if (TakeBusObject(dynamic_cast<TQaldoObject*>(list->GetItem(i)), refusals))
      ++i;
    else
      list->Delete(i);
}

// The labels of a group or level: each tag, and each flavour of its languages, whose language
// or flavour the database gave as none a label can have left out.
void LeaveOutRefusedLabels(TGroupTagLbxCollection* tags, TGroupLanguageCollection* languages,
                           TRefusals& refusals) {
  LeaveOutRefused(tags, refusals);
  for (int i = 0; i < languages->GetCount(); ++i)
    LeaveOutRefused(languages->GetItem(i)->Flavours, refusals);
}

}  // namespace

bool TakeBusObject(TQaldoObject* object, TRefusals& refusals) {
  if (auto* network = dynamic_cast<TZarnNetwork*>(object)) {
    if (!refusals.Take([network] { ReadNetworkNumber(network); })) return false;
    LeaveOutBeyondBus(network, refusals);
    return true;
  }
  if (auto* unit = dynamic_cast<TZarnUnit*>(object))
    return refusals.Take([unit] { ReadDatabaseAddress("Unit Address", unit); });
  if (auto* application = dynamic_cast<TZarnApplication*>(object)) {
    if (!refusals.Take([application] { ReadDatabaseAddress("Application Address", application); }))
      return false;
    LeaveOutRefused(application->Groups, refusals);
    return true;
  }
  if (auto* group = dynamic_cast<TZarnGroup*>(object)) {
    if (!refusals.Take([group] { ReadDatabaseAddress("Group Address", group); })) return false;
    LeaveOutRefused(group->Levels, refusals);
    LeaveOutRefusedLabels(group->TagsLbx, group->Languages, refusals);
    return true;
  }
  // A level is a value the bus carries for the group, and its number names it in every path:
  // one byte each.
  if (auto* level = dynamic_cast<TLevel*>(object)) {
    if (!refusals.Take([level] {
          ReadDatabaseAddress("Level Address", level);
          level->Value->Check();
        }))
      return false;
    LeaveOutRefusedLabels(level->TagsLbx, level->Languages, refusals);
    return true;
  }
  // Whichever read brings it (the project's, the network's, the folder's), an entry that stands
  // for no language stays out, unrefused: it is no number the bus could not have.
  if (auto* entry = dynamic_cast<TNetworkLanguageType*>(object))
    return refusals.Take([entry] { entry->ID->Check(); }) && entry->StandsForALanguage();
  if (auto* tag = dynamic_cast<TGroupTagLbx*>(object))
    return refusals.Take([tag] {
      tag->LanguageID->Check();
      tag->FlavourID->Check();
    });
  if (auto* flavour = dynamic_cast<TGroupLanguageFlavour*>(object))
    return refusals.Take([flavour] { flavour->Flavour->Check(); });
  return true;
}

void LeaveOutBeyondBus(TZarnNetwork* network, TRefusals& refusals) {
  LeaveOutRefused(network->Units, refusals);
  LeaveOutRefused(network->Applications, refusals);
  // Derived once every entry was judged: not from one whose number is still to be refused.
  TZarnNetwork::TLanguageChoice judging(network);
  LeaveOutRefused(network->Languages, refusals);
}

void SetNewUnitFoundNotice(std::function<void(const std::string&)> notice) {
  NewUnitFoundNotice() = std::move(notice);
}

void SetStatusNotReadNotice(TStatusNotReadNotice notice) {
  StatusNotReadNotice() = std::move(notice);
}

// --- scan cache

void TCachedPhysicalUnit::Initialise() {
  inherited::Initialise();
  SetName("CachedZarnUnit");
  SerialNo = New<TStringAttribute>(Attributes(), "SerialNo");
  Application = New<TStringAttribute>(Attributes(), "Application");
  Groups = New<TStringAttribute>(Attributes(), "Groups");
  Voltage = New<TFloatAttribute>(Attributes(), "Voltage");
  Burden = New<TStringAttribute>(Attributes(), "Burden");
  Clock = New<TStringAttribute>(Attributes(), "Clock");
  Version = New<TStringAttribute>(Attributes(), "Version");
  Type = New<TStringAttribute>(Attributes(), "Type");
}

void TCachedNetwork::Initialise() {
  inherited::Initialise();
  SetName("Network");
  Units = New<TCachedPhysicalUnitManager>(Collections(), "Units");
}

// --- TZarnNetworkQaldoAgent

TZarnNetwork* TZarnNetworkQaldoAgent::GetNetwork() {
  auto* network = dynamic_cast<TZarnNetwork*>(Target);
  KEL_ASSERT(network, "The network agent serves networks");
  return network;
}

void TZarnNetworkQaldoAgent::ActivateProject() {
  if (TProject* project = GetNetwork()->GetProject()) project->LoadWith({"SetActive"});
}

void TZarnNetworkQaldoAgent::SaveProject() { SaveProjectOfNetwork(GetNetwork()); }

std::string TZarnNetworkQaldoAgent::ProjectAddress() {
  TProject* project = GetNetwork()->GetProject();
  return project ? project->Address->GetAsString() : std::string();
}

void TZarnNetworkQaldoAgent::LoadWith(const TRequestList& requests) {
  TQaldoAgent::LoadWith(requests);
  if (HasRequest("GenerateAddress", requests)) GenerateAddress();
  if (HasRequest("LoadStatus", requests)) LoadStatus();
  if (HasRequest("CalculatorTest", requests)) CalculatorTest();
  if (HasRequest("XMLReload", requests)) XMLReload();
  if (HasRequest("NetworkOpen", requests)) NetworkOpen();
  if (HasRequest("NetworkClose", requests)) NetworkClose();
  if (HasRequest("CancelLock", requests)) CancelLock();
  if (HasRequest("NETLOADDB", requests)) LoadNetworkDatabase();
  if (HasRequest("NetFlush", requests)) {
    auto command = MakeCommand<TqdcNetFlush>(GetCommunicator());
    command->Network = GetNetwork()->GetObjectPath();
    command->Execute();
  }
  if (HasRequest("SyncNetworkAtAddress255", requests)) SyncNew(255);
  if (HasRequest("SyncNetworkForNewUnits", requests)) SyncNew(-1);
}

void TZarnNetworkQaldoAgent::SaveWith(const TRequestList& requests) {
  TZarnNetwork* network = GetNetwork();
  if (HasRequest("SetNetworkLanguage", requests)) {
    SetNetworkLanguage();
    return;
  }
  if (HasRequest("GenerateAddress", requests) || network->Address->GetAsString().empty())
    GenerateAddress();
  if (HasRequest("CreateNetwork", requests) || network->HasPlaceholderOid()) CreateNetwork();
  if (HasRequest("NetworkNoSync", requests)) {
    auto command = MakeCommand<TqdcSet>(GetCommunicator());
    command->Target = network->GetObjectPath();
    command->Value = "autosync no";
    command->Execute();
  }
  TQaldoAgent::SaveWith(requests);
  if (HasRequest("NetworkSave", requests))
    if (MakeCommand<TqdcDBSave>(GetCommunicator())->Execute() == TQaldoCommand::erCompleted)
      SaveProject();
  if (HasRequest("UpdateNetProjectName", requests)) UpdateNetProjectName();
  if (HasRequest("ReaddressNetwork", requests)) ReaddressNetwork();
}

namespace {

// The take-back may run on a connection of its own, once the link stands again.
void UseProject(TQaldoCommunicator* on, const std::string& project) {
  auto use = MakeCommand<TqdcProjectUse>(on);
  use->ProjectName = project;
  use->Execute();
}

// A value of the project database; none where the gateway answered that it holds none. A read
// that tells nothing raises (ReadFindsHeld): a take-back that reads a refusal as "none" would
// take a network the database holds for gone.
std::string DatabaseValue(TQaldoCommunicator* on, const std::string& path) {
  auto get = MakeCommand<TqdcDBGet>(on);
  get->Path = path;
  return ReadFindsHeld(*get) ? get->Value : std::string();
}

void SetNetworkNumber(TQaldoCommunicator* on, const std::string& path, const std::string& number) {
  auto set = MakeCommand<TqdcDBSet>(on);
  set->Path = path + "/NetworkNumber";
  set->Value = number;
  if (set->Execute() != TQaldoCommand::erCompleted)
    throw EKeshPersistenceException("Failed to set Value");
}

// A network's new number put back on both sides of the gateway, as far as each holds what this
// program wrote: the project database's network where it holds the new number (its address,
// then its number), then the running network where it runs under it. Where the database
// cannot have the old number back (another network took it meanwhile), both sides keep the
// new one: true.
bool PutNetworkNumberBack(TQaldoCommunicator* on, const std::string& project,
                          const std::string& path, const std::string& before,
                          const std::string& after) {
  UseProject(on, project);
  const std::string address = DatabaseValue(on, path + "/Address");
  if (address != before && address != after)
    throw Exception("The project database holds the network at " +
                    (address.empty() ? std::string("no address") : "Network Number " + address));
  if (address == after) {
    // The database's rename ran, after the running network's: both run under the new number.
    auto rename = MakeCommand<TqdcDBRenameNet>(on);
    rename->SetOldName(path);
    rename->SetNewName(before);
    try {
      rename->Execute();
    } catch (const EQaldoCommandTimeOut&) {
      throw;
    } catch (const EQaldoCommandError&) {
      if (DatabaseValue(on, path + "/NetworkNumber") != after) SetNetworkNumber(on, path, after);
      return true;
    }
  }
  const std::string number = DatabaseValue(on, path + "/NetworkNumber");
  if (number.empty() || number == after) SetNetworkNumber(on, path, before);
  // The running side knows its networks by number alone. The database holds this network
  // under the old number now, so a network it holds under the new one is another's (the
  // gateway started again from its database, and another program gave it that number): what
  // runs under the new number is that network, and stays as it is.
  const std::string other = "//" + project + "/" + after;
  if (!DatabaseValue(on, other + "/Address").empty())
    throw Exception("The project database holds network \"" +
                    DatabaseValue(on, other + "/TagName") + "\" under Network Number " + after +
                    ", and this network under Network Number " + before +
                    ": the running network under Network Number " + after + " is left as it is");
  auto renameBack = [&] {
    auto running = MakeCommand<TqdcNetRename>(on);
    running->SetOldName(after);
    running->SetNewName(before);
    running->Execute();
  };
  try {
    renameBack();
  } catch (const EQaldoCommandTimeOut&) {
    throw;
  } catch (const EQaldoCommandError& e) {
    // No network runs under the new number: the rename never reached it, or the gateway
    // started again from its database.
    if (LowerCase(e.Message).find("not found") != std::string::npos) return false;
    const std::exception_ptr refused = std::current_exception();
    // The old number runs already: another program's read or open of this network started it
    // anew from the database, which holds this network alone under it, while what this
    // program renamed still runs under the new number. That second start of the same network
    // goes, so that the renamed one, with what runs on it, takes its number back.
    try {
      auto close = MakeCommand<TqdcNetClose>(on);
      close->Network = before;
      close->TimeOut = TZarnNetworkQaldoAgent::CloseTimeOut;
      close->Execute();
      auto drop = MakeCommand<TqdcNetDelete>(on);
      drop->Network = before;
      drop->Execute();
    } catch (const EQaldoCommandTimeOut&) {
      throw;
    } catch (const EQaldoCommandError&) {
      // Nothing runs under the old number: the refusal was of another kind.
      std::rethrow_exception(refused);
    }
    renameBack();
  }
  return false;
}

// A network deleted from the running side put back there where the project database still
// holds it, running again where it ran (opened runs once the gateway took the open); where the
// database answered that it let it go, both sides are without it: true. A read of the database
// that tells nothing raises (EQaldoNothingTold): the take-back waits for an answer, as on a
// silent gateway.
bool PutNetworkBack(TQaldoCommunicator* on, const std::string& project, const std::string& path,
                    bool running, const std::function<void()>& opened) {
  UseProject(on, project);
  // The running side's delete went by number: where another program deleted this network
  // and gave its number to another one, the delete took that one off. The running side
  // takes back what the database holds, whichever way it went, also when the read below
  // tells nothing.
  MakeCommand<TqdcNetLoadDB>(on)->Execute();
  // It runs again at once where it ran, whatever the read then tells: a network the database
  // let go is not on the running side to open.
  if (running) {
    auto open = MakeCommand<TqdcNetOpen>(on);
    open->Network = path;
    open->TimeOut = TZarnNetworkQaldoAgent::OpenTimeOut;
    try {
      open->Execute();
      if (open->ResultCode == qrcDone) opened();
    } catch (const std::exception& e) {
      // Its bus does not answer, or it is gone: it stays closed, as the installer's Close
      // leaves it.
      if (IsUnknownOutcome(e)) throw;
    }
  }
  auto read = MakeCommand<TqdcDBGet>(on);
  read->Path = path + "/Address";
  return !ReadFindsHeld(*read);
}

}  // namespace

void TZarnNetworkQaldoAgent::Delete() {
  TZarnNetwork* network = GetNetwork();
  // The take-back runs the network again where the gateway ran it: a network it never answered
  // about is asked first, and one it still leaves unknown is put back running.
  network->ReadStatusIfUnknown();
  const bool running = network->MayRun();
  NetworkClose();
  const std::string named = "network \"" + network->GetTagName() + "\"";
  // The running side and the project database let the network go together, or both keep it.
  TSaveRoad road("The gateway", network->GetProject());
  TSaveRoad::TTwoSided removal;
  removal.Communicator = GetCommunicator();
  removal.Running = {"RunningNetwork", "the deletion of " + named + " from its running side",
                     [&] { DeleteNetwork(); }};
  removal.Database = {{"Network", "the deletion of " + named + " from the project database",
                       [&] { TQaldoAgent::Delete(); }}};
  removal.TakeBack = [project = ProjectAddress(), path = network->GetObjectPath(), running,
                      space = network->GetWorkSpace(),
                      oid = network->GetOIDText()](TQaldoCommunicator* on) {
    // Also when the take-back waited for a later action, or the read after the open tells
    // nothing, the model shows the network running as the gateway took its open.
    return PutNetworkBack(on, project, path, running, [space, oid] {
      RunHeldRepairModelStep(ModelStepOn(space, oid, false, [](TQaldoObject* found) {
        if (auto* network = dynamic_cast<TZarnNetwork*>(found)) network->OpenTaken();
      }));
    });
  };
  removal.Object = HeldObjectOf(network);
  removal.SavedProject = ProjectAddress();
  removal.AsWas = named + " on its running side and in the project database";
  removal.Whole = named + " on neither its running side nor in the project database";
  removal.Apart = "the project database holds " + named + " while its running side may not";
  // The take-back's box tells what became of its read.
  removal.ReadBack = [&, space = network->GetWorkSpace(), oid = network->GetOIDText()] {
    try {
      LoadStatus(true);
    } catch (const std::exception& e) {
      // The box tells a refusal of the read as the notice would, once: after the open the
      // take-back made, whose step in the model waits for the road's end, so that the views
      // after it do not tell it again.
      if (!IsConnectionLoss(e) && !EndsTheRoadAsSilence(e))
        RunHeldRepairModelStep(ModelStepOn(space, oid, false, [](TQaldoObject* found) {
          if (auto* read = dynamic_cast<TZarnNetwork*>(found)) read->FirstStatusFailure();
        }));
      throw;
    }
  };
  // The database let the network go before a take-back could run: the delete stands, the
  // running side takes what the database holds, and the model lets the network go too, once
  // nothing the installer has open uses it.
  removal.Gone = [project = ProjectAddress()](TQaldoCommunicator* on) {
    UseProject(on, project);
    MakeCommand<TqdcNetLoadDB>(on)->Execute();
  };
  removal.StoodLater = [space = network->GetWorkSpace(), oid = network->GetOIDText()] {
    RunHeldRepairModelStep(ModelStepOn(space, oid, true, [](TQaldoObject* found) {
      if (auto* deleted = dynamic_cast<TZarnNetwork*>(found)) deleted->Free();
    }));
  };
  road.SaveOnBothSides(removal);
  road.Run([&] { SaveProject(); });
}

void TZarnNetworkQaldoAgent::LoadNetworkList() {
  NetworkNumbers.clear();
  auto command = MakeCommand<TqdcNetList>(GetCommunicator());
  if (command->Execute() != TQaldoCommand::erCompleted) return;
  for (const std::string& line : command->NetworkLines) {
    const size_t at = line.find("network=");
    if (at == std::string::npos) continue;
    std::string value = line.substr(at + 8);
    value = value.substr(0, value.find_first_of("= "));
    // A number no network on the bus can have is refused, not passed over: a new network's
    // number is chosen from what this list leaves free.
    NetworkNumbers.push_back(ReadUnitNumber("network", value, UnitByte));
  }
}

void TZarnNetworkQaldoAgent::GenerateAddress() {
  TZarnNetwork* network = GetNetwork();
  if (network->GetNetworkNumber() >= 1) {
    network->SetAddress(network->GetNetworkNumber());
    return;
  }
  LoadNetworkList();
  for (int32_t number = 254; number >= 1; --number)
    if (std::find(NetworkNumbers.begin(), NetworkNumbers.end(), number) == NetworkNumbers.end()) {
      network->SetAddress(number);
      return;
    }
  throw Exception("Could not generate a valid network address");
}

void TZarnNetworkQaldoAgent::CreateNetwork() {
  TZarnNetwork* network = GetNetwork();
  ActivateProject();
  TProject* project = network->GetProject();
  std::string path;
  if (project && !project->HasPlaceholderOid()) {
    path = project->GetObjectPath();
  } else {
    path = ProjectAddress();
    if (path.empty()) throw Exception("Could not form a valid project identifier");
  }
  // The network stands on the gateway whole, its interface with it, or not at all: a number
  // another network holds ("Address 253 in use") takes the new one off again. What fails
  // after it follows it.
  TSaveRoad road(true, project);
  road.Save([&] {
    AddWholeOrTakeInTheirs(*this, project, path, "Network", [&] {
      WriteServerValue("NetworkNumber", std::to_string(network->GetNetworkNumber()), true);
      WriteServerValue("Address", network->GetAddressDecimal(), true);
      WriteServerValue("TagName", network->GetTagName(), true);
      if (TNetworkInterface* link = network->GetInterface()) link->SaveWith({"CreateInterface"});
    });
  });
  road.Run([&] {
    MakeCommand<TqdcNetworkSave>(GetCommunicator())->Execute();
    SaveProject();
  });
}

std::string TZarnNetworkQaldoAgent::ReadStatusValue(const std::string& name) {
  auto command = MakeCommand<TqdcGet>(GetCommunicator());
  command->Target = "//" + ProjectAddress() + "/!" + GetNetwork()->GetOIDText();
  command->Parameter = name;
  command->TimeOut = StatusTimeOut;
  try {
    command->Execute();
  } catch (const EqdcGetBadObject&) {
    // The gateway answered that it runs no such network.
    return InterfaceStateClosed;
  }
  // An answer that names no value tells nothing of the network.
  if (command->Value.empty()) throw UnknownReply(Trim(command->RepliesText()));
  return command->Value;
}

void TZarnNetworkQaldoAgent::LoadStatus(bool roadTells) {
  TZarnNetwork* network = GetNetwork();
  std::optional<std::string> interfaceState;
  std::string state;
  try {
    interfaceState = ReadStatusValue("InterfaceState");
    state = ReadStatusValue("State");
  } catch (const std::exception& e) {
    // The run the gateway answered is its answer, whatever the read of the rest met: another
    // program may have opened or closed the network. Only a run that changed is taken, so that
    // a refusal of the rest that lasts is told once, and again in the words of the new run.
    if (interfaceState && *interfaceState != network->GetInterfaceState()) {
      network->RunStateAnswered(*interfaceState);
      network->Changed();
    }
    // Only the gateway's answer about the network changes what the model holds of it: a read
    // refused, unanswered or unreadable leaves the network as it was (a running network stays
    // running, its units shown) and is told as its own failure. A lost connection is the
    // gateway watch's to tell.
    if (roadTells || IsConnectionLoss(e) || EndsTheRoadAsSilence(e) || !StatusNotReadNotice())
      throw;
    StatusNotReadNotice()(network, e);
    return;
  }
  network->RunStateAnswered(*interfaceState);
  network->SetStatus(state);
  network->Changed();
  if (network->GetStatus() == StatusOk) network->SetNetFailMessage("");
}

void TZarnNetworkQaldoAgent::NetworkOpen() {
  TZarnNetwork* network = GetNetwork();
  if (network->GetInterfaceState() != InterfaceStateOpening) LoadStatus();
  if (network->Runs()) return;
  ActivateProject();
  auto command = MakeCommand<TqdcNetOpen>(GetCommunicator());
  command->Network = network->GetObjectPath();
  TNetworkInterface* link = network->GetInterface();
  command->TimeOut = link && link->GetInterfaceType() == nitDorn ? ModemOpenTimeOut : OpenTimeOut;
  if (OnOpenProgress)
    command->SetLineCallback(
        [this, network](const std::string& line) { OnOpenProgress(this, network, line); });
  command->Execute();
  if (command->ResultCode == qrcDone) network->OpenTaken();
}

void TZarnNetworkQaldoAgent::NetworkClose() {
  TZarnNetwork* network = GetNetwork();
  ExpectFoundUnitsFree(network);
  ActivateProject();
  auto command = MakeCommand<TqdcNetClose>(GetCommunicator());
  command->Network = network->GetObjectPath();
  command->TimeOut = CloseTimeOut;
  if (command->Execute() != TQaldoCommand::erCompleted) return;
  network->PhysicalUnits->Clear();
  network->SetStatus(InterfaceStateClosed);
  network->RunStateAnswered(InterfaceStateClosed);
}

void TZarnNetworkQaldoAgent::CancelLock() {
  TZarnNetwork* network = GetNetwork();
  // Cancelling is the way out of a lock that went wrong: it never raises, also when the
  // connection is gone and the project cannot be activated.
  WithCleanup(
      [&] {
        try {
          ActivateProject();
        } catch (...) {}
        for (const std::string& prefix : {std::string("/db/"), std::string()}) try {
            auto command = MakeCommand<TqdcppCancelLock>(GetCommunicator());
            command->Network = prefix + network->GetObjectPath();
            command->Execute();
          } catch (...) {}
      },
      [&] {
        network->SetLiveLockName("");
        network->SetDatabaseLockName("");
        network->LiveLock.UseCount = 0;
        network->DatabaseLock.UseCount = 0;
      });
}

void TZarnNetworkQaldoAgent::CalculatorTest() {
  TZarnNetwork* network = GetNetwork();
  WithCleanup(
      [&] {
        auto command = MakeCommand<TqdcCalculator>(GetCommunicator());
        command->Network = network->GetObjectPath();
        if (command->Execute() != TQaldoCommand::erCompleted) return;
        TCalculatorResults* results = network->GetCalculatorResults();
        results->UnitsCalculated->SetValue(command->UnitsCalculated);
        results->UnitsNotCalculated->SetValue(command->UnitsNotCalculated);
        results->Impedance->SetValue(command->Impedance);
        results->CurrentSupply->SetValue(command->SupplyMilliAmps);
        results->CurrentConsumption->SetValue(command->ConsumptionMilliAmps);
        std::string result = command->ResultText;
        // The verdict becomes what the network needs to pass.
        if (result.find("FAILED") != std::string::npos)
          result = CalculatorAdvice(command->SupplyMilliAmps, command->ConsumptionMilliAmps,
                                    command->Impedance);
        results->ResultString->SetAsString(result);
      },
      [&] { network->UnitsChanged = false; });
}

void TZarnNetworkQaldoAgent::XMLReload() {
  TZarnNetwork* network = GetNetwork();
  ExpectFoundUnitsFree(network);
  ActivateProject();
  auto command = MakeCommand<TqdcDBGetXML>(GetCommunicator());
  command->Path = network->GetObjectPath();
  // A read that tells nothing raises: it never empties the network.
  if (!ReadFindsHeld(*command)) return;
  // Every object of the network is named by its number: under one no bus can have, nothing of
  // the read is taken, as a project's load leaves such a network out whole, and the network
  // stands again as it was. The units found on the bus are no database objects: they stay out
  // of both texts, and such a read gives back the same objects, still the bus's, with all the
  // scan and the reads since learnt of them; a read that stands clears them, as ever.
  std::vector<TZarnUnit*> bus;
  while (network->PhysicalUnits->GetCount() > 0) {
    bus.push_back(network->PhysicalUnits->UnitAt(0));
    network->PhysicalUnits->Extract(0);
  }
  const std::string held = GetXMLText(network);
  auto take = [network](const std::string& xml) {
    for (int i = network->Units->GetCount() - 1; i >= 0; --i) network->Units->Delete(i);
    network->Applications->Clear();
    network->SetAsXML(xml);
  };
  auto standAsItWas = [&] {
    take(held);
    for (TZarnUnit* unit : bus) network->PhysicalUnits->Add(unit);
  };
  TRefusals refusals;
  bool refused = false;
  try {
    take(ConvertNetworkXML(WithoutWhatAwaitsAnswer(GetCommunicator(), command->Xml)));
    refused = !TakeBusObject(network, refusals);
  } catch (...) {
    standAsItWas();
    throw;
  }
  if (refused)
    standAsItWas();
  else
    for (TZarnUnit* unit : bus) unit->Free();
  refusals.RaiseAny();
}

void TZarnNetworkQaldoAgent::SetNetworkLanguage() {
  TZarnNetwork* network = GetNetwork();
  std::vector<TZarnApplication*> applications;
  // A key unit whose application the bus cannot have is told by name once the applications
  // of the others have the language.
  TRefusals refusals;
  for (int i = 0; i < network->PhysicalUnits->GetCount(); ++i) {
    TZarnUnit* unit = network->PhysicalUnits->UnitAt(i);
    if (!TQaldoUnitCatalog::IsLbxKeyUnitType(unit->GetUnitType())) continue;
    unit->LoadWith({"ResyncUnitQuick"});
    if (!refusals.Take([unit] { unit->LoadWith({"PhysicalApplication"}); })) continue;
    if (TZarnApplication* application = unit->GetApplication();
        application &&
        std::find(applications.begin(), applications.end(), application) == applications.end())
      applications.push_back(application);
  }
  for (TZarnApplication* application : applications)
    application->SaveWith({"SaveLbxLanguageToApplication"});
  refusals.RaiseAny();
}

void TZarnNetworkQaldoAgent::UpdateNetProjectName() {
  TZarnNetwork* network = GetNetwork();
  TProject* project = network->GetProject();
  auto command = MakeCommand<TqdcNetProjectIdentifySet>(GetCommunicator());
  command->SetNetwork(network->GetObjectPath());
  command->SetProjectName(UpperCase(project ? project->GetTagName() : std::string()));
  try {
    command->Execute();
  } catch (const EQaldoErrorNoUnitToSetProjectName&) {
    throw Exception("Can't find unit on the Network to set project name in");
  }
}

void TZarnNetworkQaldoAgent::ReaddressNetwork() {
  TZarnNetwork* network = GetNetwork();
  const std::string number = std::to_string(network->NewNetworkNumber);
  const std::string before = std::to_string(network->GetNetworkNumber());
  const std::string path = network->GetObjectPath();
  const std::string newNumber = "Network Number " + number;
  // The running network and the project database take the new number together or not at all,
  // and the model shows it once both have it. Each command that changes the gateway is a save
  // of its own: once the number stood, whatever fails after it (the interface, the project's
  // own save) is told with it.
  TSaveRoad road("The gateway", network->GetProject());
  TSaveRoad::TTwoSided renumber;
  renumber.Communicator = GetCommunicator();
  renumber.Running = {"RunningNetwork", newNumber + " of the running network", [&] {
                        auto rename = MakeCommand<TqdcNetRename>(GetCommunicator());
                        rename->SetOldName(path);
                        rename->SetNewName(number);
                        rename->Execute();
                      }};
  renumber.Database = {
      {"Address", newNumber + " as the network's address in the project database",
       [&] {
         auto renameInDatabase = MakeCommand<TqdcDBRenameNet>(GetCommunicator());
         renameInDatabase->SetOldName(path);
         renameInDatabase->SetNewName(number);
         renameInDatabase->Execute();
       }},
      {"NetworkNumber", newNumber + " as the network's number in the project database",
       [&] { WriteServerValue("NetworkNumber", number, true); }}};
  renumber.TakeBack = [project = ProjectAddress(), path, before, number](TQaldoCommunicator* on) {
    return PutNetworkNumberBack(on, project, path, before, number);
  };
  renumber.Lead = "the new ";
  renumber.Object = HeldObjectOf(network);
  renumber.Object.Addresses.push_back(number);
  renumber.SavedProject = ProjectAddress();
  renumber.AsWas =
      "Network Number " + before + " on the running network and in the project database";
  renumber.Whole = newNumber + " on the running network and in the project database";
  renumber.Apart = "the running network may run under " + newNumber +
                   " while the project database holds Network Number " + before;
  // The network's number follows its address.
  renumber.Stood = [&] { network->SetAddress(network->NewNetworkNumber); };
  renumber.StoodLater = [space = network->GetWorkSpace(), oid = network->GetOIDText(),
                         to = network->NewNetworkNumber] {
    if (auto* renumbered = dynamic_cast<TZarnNetwork*>(space->FindObjectByOID(oid))) {
      renumbered->SetAddress(to);
      renumbered->Changed();
    }
  };
  road.SaveOnBothSides(renumber);
  road.SaveValues({{"Interface", "Network Interface", [&] {
                      if (TNetworkInterface* link = network->GetInterface())
                        SaveInterfaceChange(link, [&] {
                          if (!IsBridged(link->GetInterfaceType())) return;
                          const std::string address = link->InterfaceAddress->GetAsString();
                          if (size_t at = address.find("/p/"); at != std::string::npos)
                            link->InterfaceAddress->SetAsString(address.substr(0, at + 3) + number);
                        });
                    }}});
  road.Run([&] { SaveProject(); });
}

void TZarnNetworkQaldoAgent::NewUnitFound(const std::string& found, const std::string& type,
                                          const std::string& version, const std::string& serial) {
  TZarnNetwork* network = GetNetwork();
  // An address no unit on the bus can have makes no row, and nothing to add to the database.
  const int32_t address = zarn_agent::FoundUnitAddress(found);
  // A unit the list holds already (the same type at the address; its serial may read
  // otherwise once the unit has been asked) is not new, whatever the gateway says: one unit
  // on the bus is one row.
  for (int i = 0; i < network->PhysicalUnits->GetCount(); ++i) {
    TZarnUnit* known = network->PhysicalUnits->UnitAt(i);
    if (known && known->GetUnitAddress() == address && known->GetUnitType() == UpperCase(type))
      return;
  }
  KEL_ASSERT(UnitTypeFactory(), "The unit type factory has not been made");
  TZarnUnit* unit =
      UnitTypeFactory()->CreateUnitIn(network->TCustomKeshObject::GetWorkSpace(), type, version);
  network->PhysicalUnits->Add(unit);
  unit->SetPhysical(true);
  unit->SetNewlyFound(true);
  unit->SetUnitType(UpperCase(type));
  unit->SetUnitAddress(address);
  unit->SetAddress(address);
  unit->SetFirmwareVersion(version);
  if (serial != "{none}") unit->SetSerialNumber(serial);
  unit->LoadWith({"ResyncUnitQuick"});
  unit->LoadWith({"Partname"});
  if (NewUnitFoundNotice()) NewUnitFoundNotice()("New Unit Found at " + std::to_string(address));
}

void TZarnNetworkQaldoAgent::SyncNew(int32_t address) {
  auto command = MakeCommand<TqdcNetSyncNew>(GetCommunicator());
  command->Network = GetNetwork()->GetObjectPath();
  command->UnitAddress = address;
  command->TimeOut = SyncNewTimeOut;
  // The units after a refused one are found as well; the refusals are told at the end.
  zarn_agent::TRefusals refusals;
  command->SetNewUnitCallback([this, &refusals](TObject*, const std::string& found,
                                                const std::string& type, const std::string& version,
                                                const std::string& serial) {
    refusals.Take([&] { NewUnitFound(found, type, version, serial); });
  });
  command->Execute();
  refusals.RaiseAny();
}

void TZarnNetworkQaldoAgent::DeleteNetwork() {
  auto command = MakeCommand<TqdcNetDelete>(GetCommunicator());
  command->Network = std::to_string(GetNetwork()->GetNetworkNumber());
  command->Execute();
}

void TZarnNetworkQaldoAgent::ReadUnitApplications() {
  TZarnNetwork* network = GetNetwork();
  auto command = MakeCommand<TqdcGetAsterisk>(GetCommunicator());
  command->Target =
      "//" + ProjectAddress() + "/" + std::to_string(network->GetNetworkNumber()) + "/p";
  command->Parameter = "Application";
  command->Execute();
  // A unit whose application no bus can have keeps the one it had; the others are read, and
  // the refusals are told once they are.
  TRefusals refusals;
  for (const std::string& line : command->Replies) {
    if (line.find("Application=") == std::string::npos) continue;
    size_t at = 0;
    for (int slash = 0; slash < 5 && at != std::string::npos; ++slash) {
      at = line.find('/', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) continue;
    const std::string tail = line.substr(at);
    const std::string address = Trim(tail.substr(0, tail.find(':')));
    const size_t equals = tail.find('=');
    int32_t number = 0;
    if (equals == std::string::npos || !refusals.Take([&] {
          number = ReadUnitNumber("Application", Trim(tail.substr(equals + 1)), UnitByte);
        }))
      continue;
    for (int i = 0; i < network->Units->GetCount(); ++i)
      if (TZarnUnit* unit = network->Units->UnitAt(i); unit->GetAddressDecimal() == address)
        unit->SetApplication(network->ApplicationOrHeld(number));
  }
  refusals.RaiseAny();
}

void TZarnNetworkQaldoAgent::LoadAllUnitGroups(TRefusals& refusals) {
  TZarnNetwork* network = GetNetwork();
  // A unit whose groups hold a number no bus can have keeps those that stand.
  for (int i = 0; i < network->Units->GetCount(); ++i)
    refusals.TakeOrSkip([unit = network->Units->UnitAt(i)] { unit->LoadWith({"Groups"}); });
}

void TZarnNetworkQaldoAgent::LoadNetworkDatabase() {
  ActivateProject();
  MakeCommand<TqdcNetLoadDB>(GetCommunicator())->Execute();
}

void TZarnNetworkQaldoAgent::Learn(int32_t address, int32_t count) {
  try {
    auto command = MakeCommand<TqdcNetLearn>(GetCommunicator());
    command->Network = GetNetwork()->GetObjectPath();
    command->SetStartAddress(address);
    command->SetCount(count);
    command->SetOption(1);
    command->Execute();
  } catch (...) {}
}

void TZarnNetworkQaldoAgent::LearnUnitRange(int32_t address) { Learn(address, 128); }

void TZarnNetworkQaldoAgent::LearnSingleUnit(int32_t address) { Learn(address, 1); }

// --- the unit tree

namespace {
std::function<bool(TZarnNetwork*)> FoundUnitEdited;
}  // namespace

void SetFoundUnitEditedCheck(std::function<bool(TZarnNetwork*)> check) {
  FoundUnitEdited = std::move(check);
}

void ExpectFoundUnitsFree(TZarnNetwork* network) {
  KEL_ASSERT(!FoundUnitEdited || !FoundUnitEdited(network),
             "A dialog edits a found unit that a road was about to free");
}

TOwned<TCachedNetwork> ReadUnitTree(TZarnNetworkQaldoAgent* agent) {
  TZarnNetwork* network = agent->GetNetwork();
  TOwned<TCachedNetwork> cached(New<TCachedNetwork>(network->TCustomKeshObject::GetWorkSpace()));
  auto command = MakeCommand<TqdcTreeXML>(agent->GetCommunicator());
  command->Network = std::to_string(network->GetNetworkNumber());
  command->TimeOut = TZarnNetworkQaldoAgent::TreeTimeOut;
  command->Execute();
  std::string xml = ReplaceAllText(command->Xml, "<Unit>", "<Units><Unit>", false);
  xml = ReplaceAllText(std::move(xml), "</Unit>", "</Unit></Units>", false);
  // Read as an empty bus, a broken answer would free every found unit unseen.
  try {
    cached->SetAsXML(xml);
  } catch (const std::exception&) {
    throw EUnitTreeUnreadable();
  }
  return cached;
}

void LoadPhysicalUnitsFromTree(TZarnNetworkQaldoAgent* agent) {
  TZarnNetwork* network = agent->GetNetwork();
  TKeshWorkSpace* workSpace = network->TCustomKeshObject::GetWorkSpace();
  TOwned<TCachedNetwork> cached = ReadUnitTree(agent);
  KEL_ASSERT(UnitTypeFactory(), "The unit type factory has not been made");
  // A unit at an address no bus can have is left out. A unit on an application no bus can have
  // is on the bus all the same: it is listed without that application, which is read from the
  // unit again when asked for. The refusals are told once the others are in.
  zarn_agent::TRefusals refusals;
  for (int i = 0; i < cached->Units->GetCount(); ++i) {
    TCachedPhysicalUnit* found = cached->Units->UnitAt(i);
    int32_t address = 0;
    if (!refusals.Take(
            [&] { address = zarn_agent::FoundUnitAddress(found->Address->GetAsString()); }))
      continue;
    std::string applications = found->Application->GetAsString();
    if (applications.empty()) applications = "255";
    const std::vector<std::string> items = SplitListItems(Trim(applications));
    std::vector<int32_t> numbers(items.size(), -1);
    zarn_agent::TRefusals applicationRefusals;
    for (size_t item = 0; item < items.size(); ++item)
      applicationRefusals.Take(
          [&] { numbers[item] = ReadUnitNumber("Application", items[item], UnitByte); });
    refusals.Take([&] { applicationRefusals.RaiseAny(); });
    TZarnUnit* unit = UnitTypeFactory()->CreateUnitIn(workSpace, found->Type->GetAsString(),
                                                      found->Version->GetAsString());
    if (!unit) continue;
    unit->SetUnitType(found->Type->GetAsString());
    unit->SetUnitAddress(address);
    unit->SetAddress(address);
    unit->Voltage = found->Voltage->GetValue();
    unit->SetBurden(found->Burden->GetAsString() == "yes");
    unit->SetClockGenEnable(found->Clock->GetAsString() == "yes");
    unit->SetFirmwareVersion(found->Version->GetAsString());
    if (found->SerialNo->GetAsString() != "{none}")
      unit->SetSerialNumber(found->SerialNo->GetAsString());
    auto application = [&](size_t item) {
      return item < numbers.size() && numbers[item] >= 0 ? network->ApplicationOrHeld(numbers[item])
                                                         : nullptr;
    };
    unit->SetApplication(application(0));
    unit->SetApplication2(application(1));
    // The scan tells what it refused: the unit's next showing meets it again untold.
    unit->ApplicationsRefused = applicationRefusals.Texts;
    unit->ApplicationsRead = unit->ApplicationsRefused.empty();
    network->PhysicalUnits->Add(unit);
    const std::string groups = found->Groups->GetAsString();
    TOwned<TZarnUnitQaldoAgent> unitAgent(New<TZarnUnitQaldoAgent>());
    unitAgent->Target = unit;
    // The unit stands with every group that stands; a group no bus can have is told.
    refusals.Take([&] { unitAgent->LoadWith({"CachedPhysicalGroups", groups}); });
    unitAgent->LoadWith({"Partname", groups});
  }
  for (int i = 0; i < network->PhysicalUnits->GetCount(); ++i)
    network->PhysicalUnits->UnitAt(i)->SetPhysical(true);
  refusals.RaiseAny();
}

void InitialiseZarnNetworkAgent() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The bus model's agent factory has not been made");
  factory->RegisterAgent(TZarnNetwork::StaticClass(), TZarnNetworkQaldoAgent::StaticClass());
  for (const char* verb :
       {"GenerateAddress", "LoadStatus", "CalculatorTest", "XMLReload", "CreateNetwork",
        "NetworkOpen", "NetworkClose", "CancelLock", "NetworkSave", "SetNetworkLanguage"})
    factory->RegisterVerb(verb);
}
