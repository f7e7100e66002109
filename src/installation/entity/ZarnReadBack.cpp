#include "installation/entity/ZarnReadBack.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>
#include <pugixml.hpp>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TBaseObject.h"
#include "kel_common/Kel_TextLines.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshObjectList.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/ModelStep.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAgent.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"

namespace {

// The owner's list of the objects of a kind, and how one read from the gateway's XML becomes
// an object of the model there: none when its own number is none the bus can have, and then
// refused in the refusals, as is each object below it left out for its number.
struct TObjectsBelow {
  TKeshObjectCollection* Objects = nullptr;
  std::function<TQaldoObject*(const std::string& xml, zarn_agent::TRefusals& refusals)> TakeIn;
};

// The object read into the list kept where the bus can name it, else taken out again.
TQaldoObject* KeptOnTheBus(TKeshObjectCollection* list, TQaldoObject* object,
                           zarn_agent::TRefusals& refusals) {
  if (TakeBusObject(object, refusals)) return object;
  list->Delete(list->IndexOf(object));
  return nullptr;
}

// An item of the gateway's XML read into a new object of the list.
TObjectsBelow ItemsBelow(TKeshObjectCollection* list) {
  return {list, [list](const std::string& xml, zarn_agent::TRefusals& refusals) -> TQaldoObject* {
            auto* object = dynamic_cast<TQaldoObject*>(list->AddNew());
            object->SetAsXML(ConvertNetworkItemXML(xml));
            return KeptOnTheBus(list, object, refusals);
          }};
}

TObjectsBelow ListBelow(TQaldoObject* owner, const std::string& kind) {
  if (auto* network = dynamic_cast<TZarnNetwork*>(owner)) {
    if (kind == "Unit")
      return {network->Units,
              [network](const std::string& xml, zarn_agent::TRefusals& refusals) -> TQaldoObject* {
                TZarnUnitManager* units = network->Units;
                TZarnUnit* unit = units->CreateUnit();
                unit->SetAsXML(xml);
                if (!KeptOnTheBus(units, unit, refusals)) return nullptr;
                const int index = units->IndexOf(unit);
                // The unit takes the model class of its type.
                units->RebuildUnitAt(index, true);
                return units->UnitAt(index);
              }};
    if (kind == "Application") return ItemsBelow(network->Applications);
    if (kind == "Language")
      return {network->Languages,
              [network](const std::string& xml, zarn_agent::TRefusals& refusals) -> TQaldoObject* {
                return network->TakeInLanguageEntry(xml, refusals);
              }};
  }
  if (auto* application = dynamic_cast<TZarnApplication*>(owner); application && kind == "Group")
    return ItemsBelow(application->Groups);
  if (auto* group = dynamic_cast<TZarnGroup*>(owner)) {
    if (kind == "Level") return ItemsBelow(group->Levels);
    if (kind == "TagLbx") return ItemsBelow(group->TagsLbx);
  }
  if (auto* level = dynamic_cast<TLevel*>(owner); level && kind == "TagLbx")
    return ItemsBelow(level->TagsLbx);
  if (auto* project = dynamic_cast<TProject*>(owner); project && kind == "Network")
    return {project->Networks,
            [project](const std::string& xml, zarn_agent::TRefusals& refusals) -> TQaldoObject* {
              TZarnNetwork* network = project->Networks->CreateNetwork(0);
              network->SetAsXML(ConvertNetworkXML(xml));
              return KeptOnTheBus(project->Networks, network, refusals);
            }};
  return {};
}

// Whatever road reads the gateway's objects into the owner's list, a half object that waits
// for the installer's answer stays out.
TObjectsBelow ObjectsBelow(TQaldoObject* owner, const std::string& kind) {
  TObjectsBelow below = ListBelow(owner, kind);
  if (!below.Objects) return below;
  below.TakeIn = [takeIn = std::move(below.TakeIn), on = owner->GetCommunicator()](
                     const std::string& xml, zarn_agent::TRefusals& refusals) -> TQaldoObject* {
    const std::string left = WithoutWhatAwaitsAnswer(on, xml);
    return left.empty() ? nullptr : takeIn(left, refusals);
  };
  return below;
}

// Units stand on the network's bus; every other object is numbered below its owner.
std::string PathAt(const std::string& ownerPath, const std::string& kind, int32_t address) {
  return ownerPath + (kind == "Unit" ? "/p/" : "/") + std::to_string(address);
}

// The object of the list that the gateway gave and that stands at the address.
bool HoldsGatewayObjectAt(TKeshObjectCollection* objects, int32_t address) {
  for (int i = 0; i < objects->GetCount(); ++i) {
    auto* object = dynamic_cast<TQaldoObject*>(objects->GetItem(i));
    if (object && !object->HasPlaceholderOid() && HeldAtNumber(object, address)) return true;
  }
  return false;
}

// The project the object, or else its owner, stands in.
TProject* ProjectOf(TQaldoObject* object, TQaldoObject* owner) {
  for (TKeshObject* item : {static_cast<TKeshObject*>(object), static_cast<TKeshObject*>(owner)})
    for (; item; item = item->GetParent())
      if (auto* project = dynamic_cast<TProject*>(item)) return project;
  return nullptr;
}

// The gateway's name of the project the object, or else its owner, stands in; empty for none.
std::string GatewayProjectOf(TQaldoObject* object, TQaldoObject* owner) {
  TProject* project = ProjectOf(object, owner);
  return project ? project->Address->GetAsString() : std::string();
}

// The object as the installer knows it: its kind, name and number, and where it stands.
std::string InstallerWordsFor(TQaldoObject* object) {
  auto named = [](const char* kind, TQaldoObject* item) {
    return std::string(kind) + " \"" + item->GetTagName() + "\"";
  };
  auto onNetwork = [&](TZarnNetwork* network) {
    return network ? " on " + named("network", network) : std::string();
  };
  const std::string number = std::to_string(object->GetAddress());
  if (auto* unit = dynamic_cast<TZarnUnit*>(object))
    return named("unit", unit) + " at address " + number + onNetwork(unit->GetNetwork());
  if (auto* application = dynamic_cast<TZarnApplication*>(object))
    return named("application", application) + " (number " + number + ")" +
           onNetwork(application->GetNetwork());
  if (auto* group = dynamic_cast<TZarnGroup*>(object)) {
    TZarnApplication* application = group->GetApplication();
    return named("group", group) + " (number " + number + ")" +
           (application ? " of " + named("application", application) : std::string()) +
           onNetwork(group->GetNetwork());
  }
  if (auto* level = dynamic_cast<TLevel*>(object)) {
    TZarnGroup* group = level->GetGroup();
    return named("level", level) + " (number " + number + ")" +
           (group ? " of " + named("group", group) : std::string()) +
           onNetwork(group ? group->GetNetwork() : nullptr);
  }
  if (dynamic_cast<TZarnNetwork*>(object))
    return named("network", object) + " (number " + number + ")";
  if (auto* property = dynamic_cast<TNetworkInterfaceProperty*>(object)) {
    TNetworkInterface* link = property->GetInterface();
    return "log-in value \"" + property->GetName() + "\" of the interface" +
           onNetwork(link ? link->GetNetwork() : nullptr);
  }
  return LowerCase(object->GetGatewayKind()) + " \"" + object->GetTagName() + "\"";
}

// What the half object lacks, by the name of the value the gateway never took.
std::string LackedInWords(const std::string& lacks) {
  static const std::map<std::string, std::string> words = {
      {"Address", "its number"},
      {"TagName", "its name"},
      {"UnitName", "its unit name"},
      {"UnitType", "its unit type"},
      {"Description", "its description"},
      {"FirmwareVersion", "its firmware version"},
      {"SerialNumber", "its serial number"},
      {"CatalogNumber", "its catalogue number"},
      {"NetworkNumber", "its network number"}};
  if (lacks.empty()) return "its values";
  auto found = words.find(lacks);
  return found != words.end() ? found->second : "its " + lacks;
}

const char* const HalfObjectStaysText =
    "The gateway refused to add the %1 (%2) and then refused to take back what it had already "
    "made of it: that half-made %3 stays in the gateway's project without %4, and every program "
    "that reads the project lists it.\r\n\r\n%5";

// Told once, where the add meets it; theirs: another program's object at that number took the
// place of ours in the model.
void TellHalfObjectStays(const EQaldoHalfObjectStays& half, const std::string& words, bool theirs,
                         bool projectLost) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return;
  if (!manager->FindError(HalfObjectStaysMessage, false))
    manager->RegisterError(HalfObjectStaysMessage, HalfObjectStaysMessage, HalfObjectStaysText,
                           dtError);
  const std::string kind = LowerCase(half.Kind);
  std::string whatToDo =
      (theirs ? "This program uses the " + kind + " another program holds at that number. "
              : "This program does not show the half-made " + kind + ". ") +
      "Delete the half-made " + kind +
      " from the gateway's project (or have the gateway's administrator do it: the details name "
      "it) before the project is saved again" +
      (theirs ? "." : ", then add the " + kind + " once more.") +
      (projectLost ? ProjectNotSavedText() : std::string());
  // What stood before the add on its road is told in the same box.
  const std::string stood = WhatStoodText();
  if (!stood.empty()) whatToDo = stood + "\r\n\r\n" + whatToDo;
  manager->ShowErrorWithDetails(HalfObjectStaysMessage,
                                {words, half.Message, kind, LackedInWords(half.Lacks), whatToDo},
                                {"Gateway object: !" + half.Oid});
}

}  // namespace

TQaldoObject* ReadServerObjectAt(TQaldoObject* owner, const std::string& ownerPath,
                                 const std::string& kind, int32_t address) {
  if (!owner || !owner->GetCommunicator()) return nullptr;
  TObjectsBelow below = ObjectsBelow(owner, kind);
  if (!below.Objects || HoldsGatewayObjectAt(below.Objects, address)) return nullptr;
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(owner->GetCommunicator()));
  read->Path = PathAt(ownerPath, kind, address);
  if (read->Execute() != TQaldoCommand::erCompleted || read->Xml.find("<OID>") == std::string::npos)
    return nullptr;
  zarn_agent::TRefusals refusals;
  TQaldoObject* object = below.TakeIn(read->Xml, refusals);
  // Whoever shows the owner's list hears of the one the gateway holds there.
  below.Objects->Changed();
  owner->Changed();
  refusals.RaiseAny();
  return object;
}

namespace {

// A half object a take-back found on the gateway after a lost link joins its owner's list, as
// the gateway holds it, so that the installer sees what he is asked to delete; one the model
// holds already, or whose owner it does not know, stays as it is.
// The owner the model holds at the path an add of the kind was made below: by its OID (the
// folder of the kind's entries below it left off), or a project the gateway names by its
// address.
TQaldoObject* OwnerAtPath(TKeshWorkSpace* space, const std::string& path, const std::string& kind) {
  const std::string folder = "/" + GatewayFolderOf(kind);
  if (path.rfind('!', 0) == 0)
    return DatabaseObjectByOID(space, folder.size() > 1 && path.ends_with(folder)
                                          ? path.substr(1, path.size() - folder.size() - 1)
                                          : path.substr(1));
  TIndexedKeshObjectList* objects = space->GetObjectList();
  for (int i = 0; objects && !path.empty() && i < objects->GetCount(); ++i) {
    IKeshObject* item = objects->Item(i);
    auto* project = item ? dynamic_cast<TProject*>(item->GetObject()) : nullptr;
    if (project && project->GetState() != fosDestroying &&
        project->Address->GetAsString() == path)
      return project;
  }
  return nullptr;
}

// The XML of the folder's entry under the OID, as the gateway holds it now; none where it holds
// none there, or the read tells nothing (refused, cut, unanswered: the next reconnect finds the
// entry again, and asks again).
std::optional<std::string> FolderEntryHeld(TQaldoCommunicator* communicator,
                                           const THeldObject& object) {
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = object.Parent;
  pugi::xml_document document;
  try {
    if (!ReadFindsHeld(*read) || !document.load_string(read->Xml.c_str())) return std::nullopt;
  } catch (const std::exception& e) {
    if (IsUnknownOutcome(e) || dynamic_cast<const EQaldoCommandError*>(&e)) return std::nullopt;
    throw;
  }
  for (pugi::xml_node item : document.document_element().children(object.Kind.c_str()))
    if (Trim(item.child_value("OID")) == object.Oid) {
      std::ostringstream xml;
      item.print(xml, "", pugi::format_raw);
      return xml.str();
    }
  return std::nullopt;
}

// A half entry of an owner's folder (a label tag) joins the folder in a model step, read afresh
// then: the installer's answer to the question on it, whose Yes deletes it, and the action that
// found the gateway again, whose save may write to an entry of the same folder, come first. An
// entry of the model that a save writes to is never one the gateway let go meanwhile.
void ShowHalfFolderEntry(TKeshWorkSpace* space, const THeldObject& object) {
  THeldModelStep step;
  step.OutlivesItsRoad = true;
  step.Run = [space, object] {
    if (DatabaseObjectByOID(space, object.Oid)) return;
    TQaldoObject* owner = OwnerAtPath(space, object.Parent, object.Kind);
    TQaldoCommunicator* on = owner ? owner->GetCommunicator() : nullptr;
    TObjectsBelow below = owner ? ObjectsBelow(owner, object.Kind) : TObjectsBelow{};
    if (!on || !below.Objects) return;
    const std::optional<std::string> xml = FolderEntryHeld(on, object);
    if (!xml) return;
    zarn_agent::TRefusals refusals;
    below.TakeIn(*xml, refusals);
    below.Objects->Changed();
    owner->Changed();
    refusals.RaiseAny();
  };
  RunHeldRepairModelStep(std::move(step));
}

void ShowHalfObjectFound(TQaldoCommunicator* communicator, const THeldObject& object,
                         const std::string& xml) {
  TKeshWorkSpace* space = communicator->GetWorkSpace();
  if (!space || DatabaseObjectByOID(space, object.Oid)) return;
  if (!GatewayFolderOf(object.Kind).empty()) return ShowHalfFolderEntry(space, object);
  TQaldoObject* owner = OwnerAtPath(space, object.Parent, object.Kind);
  if (!owner) return;
  TObjectsBelow below = ObjectsBelow(owner, object.Kind);
  if (!below.Objects) return;
  zarn_agent::TRefusals refusals;
  below.TakeIn(xml, refusals);
  below.Objects->Changed();
  owner->Changed();
  refusals.RaiseAny();
}

}  // namespace

namespace {

// The kinds the browser lists and its dialogs edit: their values are read again by OID, those
// another program added join their owner's list, those it deleted leave the model. A unit is
// read by its own roads (its dialog, a transfer), which compare it whole.
bool IsReadAgainKind(std::string_view kind) {
  return kind == "Network" || kind == "Application" || kind == "Group" || kind == "Level";
}

bool IsPlainValueKind(kelAttrType kind) {
  return kind == catString || kind == catInteger || kind == catFloat || kind == catBoolean ||
         kind == catMemo;
}

TProject* ProjectAbove(TKeshObject* object) {
  for (; object; object = object->GetParent())
    if (auto* project = dynamic_cast<TProject*>(object)) return project;
  return nullptr;
}

std::string OidOf(const pugi::xml_node& node) { return node.child("OID").child_value(); }

// The gateway's values of the object (its element's attributes and its leaf elements) where they
// differ from the model's.
void TakeGatewayValues(TQaldoObject* object, const pugi::xml_node& node) {
  auto take = [object](const char* name, const char* text) {
    TKelAttribute* attribute = object->Attributes()->FindAttribute(name);
    if (!attribute || attribute == object->GetOIDAttribute() ||
        !IsPlainValueKind(attribute->Kind) || attribute->GetAsString() == text)
      return;
    attribute->SetAsString(text);
  };
  for (const pugi::xml_attribute& value : node.attributes()) take(value.name(), value.value());
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element || child.find_child([](const pugi::xml_node& inner) {
          return inner.type() == pugi::node_element;
        }))
      continue;
    take(child.name(), child.child_value());
  }
}

// The OIDs of the objects of the kinds read again below the gateway's element.
void AddOidsBelow(const pugi::xml_node& node, std::vector<std::string>& held) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string oid = OidOf(child);
    if (IsReadAgainKind(child.name()) && !oid.empty()) held.push_back(oid);
    if (oid.empty() || IsReadAgainKind(child.name())) AddOidsBelow(child, held);
  }
}

// Whether the model's object is one the gateway gave and does not hold: the highest such is
// noted, and nothing below it.
bool NotedGone(TQaldoObject* object, const std::unordered_set<std::string>& held,
               std::vector<std::string>& gone) {
  if (!object || object->HasPlaceholderOid()) return false;
  const std::string oid = object->GetOIDText();
  if (held.count(oid)) return false;
  gone.push_back(oid);
  return true;
}

// A set, so that the walk stays linear in the project's size.
void CollectGoneBelow(TProject* project, const std::vector<std::string>& heldList,
                      std::vector<std::string>& gone) {
  const std::unordered_set<std::string> held(heldList.begin(), heldList.end());
  for (int n = 0; n < project->Networks->GetCount(); ++n) {
    TZarnNetwork* network = project->Networks->NetworkAt(n);
    if (NotedGone(network, held, gone)) continue;
    for (int a = 0; a < network->Applications->GetCount(); ++a) {
      TZarnApplication* application = network->Applications->ApplicationAt(a);
      if (NotedGone(application, held, gone)) continue;
      for (int g = 0; g < application->Groups->GetCount(); ++g) {
        TZarnGroup* group = application->Groups->GroupAt(g);
        if (NotedGone(group, held, gone)) continue;
        for (int l = 0; l < group->Levels->GetCount(); ++l)
          NotedGone(group->Levels->LevelAt(l), held, gone);
      }
    }
  }
}

// Walks the gateway's element of an object the model holds (owner), taking in what differs.
void TakeInBelow(TKeshWorkSpace* space, TProject* project, TQaldoObject* owner,
                 const pugi::xml_node& node, std::vector<std::string>& held,
                 zarn_agent::TRefusals& refusals) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string oid = OidOf(child);
    // A folder the gateway keeps its objects in has no OID of its own.
    if (oid.empty()) {
      TakeInBelow(space, project, owner, child, held, refusals);
      continue;
    }
    if (!IsReadAgainKind(child.name())) continue;
    held.push_back(oid);
    TQaldoObject* object = DatabaseObjectByOID(space, oid);
    if (object && ProjectAbove(object) == project) {
      TakeGatewayValues(object, child);
      TakeInBelow(space, project, object, child, held, refusals);
      continue;
    }
    // Another program's object: read whole into its owner's list, which tells its change.
    TObjectsBelow below = ObjectsBelow(owner, child.name());
    if (!below.Objects) continue;
    std::ostringstream text;
    child.print(text, "", pugi::format_raw);
    if (below.TakeIn(text.str(), refusals)) {
      AddOidsBelow(child, held);
      below.Objects->Changed();
      owner->Changed();
    }
  }
}

}  // namespace

void ReadProjectAgainIfOlder(TQaldoObject* object) {
  TProject* project = ProjectAbove(object);
  if (!project || project->ReadOnConnection == 0) return;
  TQaldoCommunicator* communicator = project->GetCommunicator();
  if (!communicator || !communicator->IsConnected() ||
      communicator->ConnectionNumber() == project->ReadOnConnection)
    return;
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = "//" + project->Address->GetAsString() + "/Installation/Project";
  // A read the gateway refuses leaves the model as old as it was: read again at the next show
  // or save.
  if (read->Execute() != TQaldoCommand::erCompleted) return;
  pugi::xml_document document;
  if (!document.load_string(WithoutWhatAwaitsAnswer(communicator, read->Xml).c_str())) return;
  pugi::xml_node root = document.document_element();
  if (!root) return;
  TKeshWorkSpace* space = project->TCustomKeshObject::GetWorkSpace();
  std::vector<std::string> held;
  zarn_agent::TRefusals refusals;
  TakeInBelow(space, project, project, root, held, refusals);
  // What the model holds of the gateway's and the gateway no longer holds, another program
  // deleted: it leaves the model once no road or dialog uses it.
  std::vector<std::string> gone;
  // An answer that names no network is no project of the gateway's: nothing is taken as gone.
  if (!held.empty()) CollectGoneBelow(project, held, gone);
  auto* gateways = dynamic_cast<TQaldoWorkSpace*>(space);
  for (const std::string& oid : gone) {
    if (!gateways) break;
    auto find = [space, oid, living = gateways->Lifetime()]() -> TKeshObject* {
      return living.expired() ? nullptr : DatabaseObjectByOID(space, oid);
    };
    THeldModelStep leaves =
        PutOffHeldRepairModelStep({find, [find] { FreeGoneObject(find()); }, true});
    if (leaves.Run) RunHeldRepairModelStep(std::move(leaves));
  }
  project->ReadOnConnection = read->AnsweredOn;
  refusals.RaiseAny();
}

void InitialiseZarnReadBack() {
  SetHalfObjectShower(ShowHalfObjectFound);
  SetModelReadAgain(ReadProjectAgainIfOlder);
}

void FinaliseZarnReadBack() {
  SetModelReadAgain({});
  SetHalfObjectShower({});
}

void ReadServerObjectAtOnceAnswered(TQaldoObject* owner, const std::string& ownerPath,
                                    const std::string& kind, int32_t address) {
  if (!owner) return;
  try {
    ReadServerObjectAt(owner, ownerPath, kind, address);
  } catch (const std::exception& e) {
    if (!IsConnectionLoss(e)) throw;
    // The owner is found again by its OID: it may have gone before the gateway answers.
    HoldReadBack(
        owner->GetCommunicator(), HeldObjectOf(owner),
        "the " + LowerCase(kind) + " the gateway holds at " + std::to_string(address) + " in " +
            LowerCase(owner->GetGatewayKind()) + " \"" + owner->GetTagName() + "\"",
        [workSpace = owner->TCustomKeshObject::GetWorkSpace(), oid = owner->GetOIDText(), ownerPath,
         kind, address](TQaldoCommunicator*) {
          auto* found =
              workSpace ? dynamic_cast<TQaldoObject*>(workSpace->FindObjectByOID(oid)) : nullptr;
          if (found) ReadServerObjectAt(found, ownerPath, kind, address);
        },
        ReadBackGoneStep(owner));
  }
}

bool LeftUnanswered(const std::exception& failure) {
  return dynamic_cast<const EQaldoCommandTimeOut*>(&failure) != nullptr;
}

namespace {

// Roads under way that end at a silent status read.
thread_local int SilenceEndingRoads = 0;

}  // namespace

TSilenceEndsRoad::TSilenceEndsRoad() { ++SilenceEndingRoads; }

TSilenceEndsRoad::~TSilenceEndsRoad() { --SilenceEndingRoads; }

bool EndsTheRoadAsSilence(const std::exception& failure) {
  return SilenceEndingRoads > 0 && LeftUnanswered(failure);
}

namespace {

// Adds whose identity is being written: an add inside one is part of that object.
thread_local int IdentitiesUnderWay = 0;

thread_local TEachObject* EachObjectRun = nullptr;

// The half object an add of a run left, as the run's end tells it beside the other objects:
// words name the object the gateway refused, which need not be the run's (an application a
// unit's transfer made on demand).
std::string HalfObjectInWords(const EQaldoHalfObjectStays& half, const std::string& words) {
  const std::string kind = LowerCase(half.Kind);
  return "the gateway refused to add the " + words + " (" + half.Message +
         ") and then refused to take back the half-made " + kind +
         " it had made of it, which stays in the gateway's project without " +
         LackedInWords(half.Lacks) + " (gateway object !" + half.Oid + "). Delete that half-made " +
         kind + " from the gateway's project before the project is saved again, then add the " +
         kind + " once more";
}

// A save that stood whose following step failed: what stood and what failed after it, in words
// without the project's debt (the run tells that at its end), and whether the connection was
// lost there. Known: a road or a change written value by value told it so.
struct TStoodThenFailed {
  std::string Told;
  bool Lost = false;
  bool Known = false;
};

TStoodThenFailed StoodThenFailed(const EQaldoUnitSavedThenFailed& failure) {
  if (const auto* road = dynamic_cast<const ERoadSavedThenFailed*>(&failure))
    return {road->Told, road->Lost, true};
  if (const auto* part = dynamic_cast<const EQaldoChangeStoodInPart*>(&failure))
    return {part->Told, part->Lost, true};
  return {failure.Message, false, false};
}

}  // namespace

TEachObject::TEachObject() : Outer(EachObjectRun) { EachObjectRun = this; }

TEachObject::~TEachObject() { EachObjectRun = Outer; }

bool EndsTheRun(const std::exception& failure) {
  if (const auto* stood = dynamic_cast<const EQaldoUnitSavedThenFailed*>(&failure))
    return StoodThenFailed(*stood).Lost;
  return IsConnectionLoss(failure) || dynamic_cast<const EQaldoUnitSaveCutOff*>(&failure);
}

bool IsRefusalOfItsObject(const std::exception& failure) {
  if (EndsTheRun(failure)) return false;
  return dynamic_cast<const EQaldoObjectException*>(&failure) ||
         dynamic_cast<const EQaldoCommandError*>(&failure) ||
         dynamic_cast<const EQaldoCommand*>(&failure) ||
         dynamic_cast<const EQaldoSessionAlreadyOpen*>(&failure) ||
         dynamic_cast<const EUnitProgrammingNotAllowed*>(&failure) ||
         dynamic_cast<const EQaldoUnitChangedSinceRead*>(&failure) ||
         dynamic_cast<const EQaldoUnitSavedThenFailed*>(&failure);
}

bool EachObjectRunUnderWay() { return EachObjectRun != nullptr; }

std::string UntoldHalfObject() {
  return EachObjectRun ? EachObjectRun->PendingHalf : std::string();
}

bool TEachObject::Do(const std::string& words, const std::function<bool()>& step) {
  if (Lost()) {
    NotDone.push_back({words, "the connection was lost before it was reached", nullptr, {}});
    return false;
  }
  // Told once, with the object that met it: the rest left the model with their network.
  if (NetworkGone) return false;
  PendingHalf.clear();
  PendingTell = nullptr;
  bool did = false;
  try {
    did = step();
  } catch (const EQaldoUnitSavedThenFailed& e) {
    // Done; what failed after its save is told with it.
    const TStoodThenFailed stood = StoodThenFailed(e);
    Done.push_back(words);
    ThenFailed.push_back({words, stood.Told, std::current_exception(), {}, stood.Known});
    if (stood.Lost) LostAt = words;
    return true;
  } catch (const EQaldoHalfObjectTold& e) {
    NotDone.push_back({words, PendingHalf.empty() ? std::string(e.what()) : PendingHalf,
                       std::current_exception(), PendingTell});
    return false;
  } catch (const EQaldoObjectGone& e) {
    // Taken out of the model where the answer was read, once the run has ended. A delete's
    // reason stays empty: what it asked for stands, so its step goes on as for one the gateway
    // took (its own free and the put-off one find the object once between them); one whose
    // owner went too leaves the run short: nothing can follow it in that owner.
    Gone.push_back({words, e.Deleting && !e.OwnerGone ? std::string() : std::string(e.what()),
                    std::current_exception(), {}});
    // Every run works within one network: once it is gone, no next step means anything. A
    // delete of the network itself that it met deleted already is no such answer.
    if (e.Kind == "network" && !(e.Deleting && !e.OwnerGone)) NetworkGone = true;
    return e.Deleting;
  } catch (const std::exception& e) {
    if (EndsTheRun(e)) LostAt = words;
    // A half object met on the way is told with the failure it turned into.
    NotDone.push_back({words,
                       PendingHalf.empty() ? std::string(e.what())
                                           : std::string(e.what()) + "; before it, " + PendingHalf,
                       std::current_exception(),
                       {}});
    return false;
  }
  if (!did) return false;
  Done.push_back(words);
  return true;
}

bool TEachObject::Stands() const {
  // A run the connection left stands for nothing after the loss, whatever else it noted.
  if (Lost() || !NotDone.empty() || !ThenFailed.empty() || !ProjectFailure.empty()) return false;
  return std::all_of(Gone.begin(), Gone.end(),
                     [](const TFailure& gone) { return gone.Reason.empty(); });
}

bool TEachObject::AllTold() const {
  if (Whole()) return true;
  if (!RefusalsTold || Lost() || !ThenFailed.empty() || !Gone.empty() || !ProjectFailure.empty())
    return false;
  // A half object is more than a refusal: the command never tells it.
  for (const TFailure& failure : NotDone)
    if (failure.TellHalf) return false;
  return true;
}

void TEachObject::EndWithProjectSave(TProject* project) {
  if (!project) return;
  try {
    project->EndSaveBatch();
  } catch (const std::exception& e) {
    ProjectFailure = e.what();
    if (EndsTheRun(e) && !Lost()) LostAt = "the project's save";
  }
}

bool DoEachObject(const std::string& words, const std::function<void()>& step) {
  if (TEachObject* run = EachObjectRun)
    return run->Do(words, [&step] {
      step();
      return true;
    });
  step();
  return true;
}

void TEachObject::NoteHalfObject(const std::string& words, const std::function<void(bool)>& tell) {
  PendingHalf = words;
  PendingTell = tell;
}

void TEachObject::PassOnLoneFailure(bool projectLost) const {
  // The run's one object gone is told as a road of one object tells it.
  if (Done.empty() && NotDone.empty() && ThenFailed.empty() && Gone.size() == 1 &&
      ProjectFailure.empty())
    std::rethrow_exception(Gone.front().Failure);
  if (Done.size() == 1 && NotDone.empty() && ThenFailed.size() == 1 && ProjectFailure.empty() &&
      !ThenFailed.front().Stood)
    std::rethrow_exception(ThenFailed.front().Failure);
  if (!Done.empty() || NotDone.empty()) return;
  // The connection lost at the first object leaves the others untried: its loss is the one
  // failure.
  const TFailure& failure = NotDone.front();
  if (NotDone.size() != 1 && LostAt != failure.Words) return;
  if (failure.TellHalf) failure.TellHalf(projectLost);
  if (failure.Failure) std::rethrow_exception(failure.Failure);
}

std::string TEachObject::Summary(const std::string& done, bool projectLost,
                                 const std::string& projectFailure) const {
  std::vector<std::string> lines;
  if (!Done.empty()) lines.push_back("These were " + done + ": " + JoinTextLines(Done, ", ") + ".");
  for (const TFailure& failure : ThenFailed)
    lines.push_back("After " + failure.Words + ": " + Trim(failure.Reason));
  for (const TFailure& failure : NotDone)
    lines.push_back("Not " + done + ": " + failure.Words + ": " + ReasonInSentence(failure.Reason) +
                    ".");
  for (const TFailure& failure : Gone)
    lines.push_back(failure.Reason.empty() ? "Already deleted on the gateway, by another program: " +
                                                 failure.Words + "."
                                           : "Not " + done + ": " + failure.Words + ": " +
                                                 ReasonInSentence(failure.Reason) + ".");
  // What to do: only where something was left undone.
  if (Lost())
    lines.push_back("What the gateway holds is read back once it can be reached" +
                    (NotDone.empty() ? std::string(".")
                                     : ": choose those not " + done + " again then."));
  std::string text = JoinTextLines(lines, "\r\n");
  const std::string why = ProjectFailure.empty() ? projectFailure : ProjectFailure;
  if (projectLost)
    text += ProjectNotSavedText() + (why.empty() ? "" : " (" + ReasonInSentence(why) + ")");
  return text;
}

bool AddWholeOrTakeInTheirs(TQaldoAgent& agent, TQaldoObject* owner, const std::string& ownerPath,
                            const std::string& kind, const std::function<void()>& identity,
                            const std::function<bool()>& useTheirs) {
  TQaldoObject* object = agent.GetGatewayObject();
  TProject* project = ProjectOf(object, owner);
  const int outerIdentities = IdentitiesUnderWay;
  try {
    agent.AddToServerWith(
        ownerPath, kind,
        [&] {
          ++IdentitiesUnderWay;
          identity();
          --IdentitiesUnderWay;
        },
        GatewayProjectOf(object, owner));
    return false;
  } catch (const EQaldoCommandError& e) {
    IdentitiesUnderWay = outerIdentities;
    const auto* half = dynamic_cast<const EQaldoHalfObjectStays*>(&e);
    const bool inUse = dynamic_cast<const EQaldoAddressInUse*>(&e) || (half && half->AddressInUse);
    if (!inUse && !half) throw;
    // Part of an object still being added: that add takes it back with its own, and tells
    // what stays of it.
    if (outerIdentities > 0) throw;
    // Named before theirs may take its place in the object.
    const std::string words = half ? InstallerWordsFor(object) : std::string();
    bool theirs = false;
    if (inUse && useTheirs) {
      try {
        theirs = useTheirs();
      } catch (const std::exception& lost) {
        if (!IsConnectionLoss(lost)) throw;
        // Theirs joins the owner's list once the connection stands again.
        ReadServerObjectAtOnceAnswered(owner, ownerPath, kind, object->GetAddress());
        throw;
      }
    } else if (inUse) {
      try {
        ReadServerObjectAtOnceAnswered(owner, ownerPath, kind, object->GetAddress());
      } catch (const std::exception&) {
        // The refusal is what the installer is told.
      }
    }
    if (half) {
      // One box: what stood before the add on its road and is not saved in the project is told
      // in it, not after it.
      if (TEachObject* run = EachObjectRun; run && !theirs) {
        // The run tells it at its end, with the project's save that follows its last object.
        run->NoteHalfObject(HalfObjectInWords(*half, words),
                            [copy = *half, words](bool projectLost) {
                              TellHalfObjectStays(copy, words, false, projectLost);
                            });
        throw EQaldoHalfObjectTold(half->Message);
      }
      TellHalfObjectStays(*half, words, theirs, ProjectSaveOwedForWhatStood(project));
      if (!theirs) throw EQaldoHalfObjectTold(half->Message);
    } else if (!theirs) {
      throw;
    }
    return true;
  } catch (...) {
    IdentitiesUnderWay = outerIdentities;
    throw;
  }
}

bool InterfaceSaveCarries(TNetworkInterface* link, const std::string& name) {
  return link->GetInterfaceType() == nitDorn &&
         (name == "number" || name == "username" || name == "password");
}

void SaveInterfaceChange(TNetworkInterface* link, const std::function<void()>& change) {
  TQaldoObjectChange linkChange(link);
  // The log-in values as they stood once the held repairs ran and the model was read again,
  // taken where the link's own values are.
  std::vector<TNetworkInterfaceProperty*> properties;
  std::vector<TQaldoObjectChange> propertyChanges;
  bool changed = false;
  // A log-in value the gateway never took leaves the model; one it holds shows its value there.
  // Where nothing was sent, each is given back as it stood.
  auto takeBackNotSaved = [&](const std::function<bool(TNetworkInterfaceProperty*)>& notSaved) {
    for (size_t i = 0; i < properties.size(); ++i)
      if (notSaved(properties[i])) {
        if (changed)
          propertyChanges[i].ReadBack();
        else
          propertyChanges[i].GiveBack();
      }
    for (int i = link->Property->GetCount() - 1; i >= 0; --i)
      if (TNetworkInterfaceProperty* property = link->Property->PropertyAt(i);
          property->HasPlaceholderOid() && notSaved(property))
        property->Free();
  };
  try {
    linkChange.Save(
        {""},
        [&] {
          for (int i = 0; i < link->Property->GetCount(); ++i) {
            properties.push_back(link->Property->PropertyAt(i));
            propertyChanges.emplace_back(link->Property->PropertyAt(i));
          }
          change();
          changed = true;
        },
        &propertyChanges);
  } catch (...) {
    takeBackNotSaved([](TNetworkInterfaceProperty*) { return true; });
    throw;
  }
  // What the interface's save does not carry (the modem's init string) never reached the
  // gateway.
  takeBackNotSaved([link](TNetworkInterfaceProperty* property) {
    return !InterfaceSaveCarries(link, property->GetName());
  });
}
