#include "installation/entity/TZarnApplicationQaldoAgent.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"

void DeleteThenSaveProject(TQaldoAgent& agent, bool goneIsDone) {
  TZarnNetwork* network = NetworkOf(agent.GetGatewayObject());
  TSaveRoad road(true, network ? network->GetProject() : nullptr);
  road.Save([&] {
    try {
      agent.TQaldoAgent::Delete();
    } catch (const EQaldoObjectGone& gone) {
      // Only the object itself gone: an owner gone with it is the gateway's news to tell.
      if (!goneIsDone || !gone.Deleting || gone.Leaves.Run) throw;
    }
  });
  road.Run([&] { SaveProjectOfNetwork(network); });
}

namespace {

// The owner of an object of the model as the class it must be; asserts that there is one.
template <class T>
T* OwnerOf(TKeshObject* object) {
  auto* owner = dynamic_cast<T*>(object->GetParent());
  KEL_ASSERT(owner, "The object is not part of the bus model");
  return owner;
}

// Asked of an application or group made on demand: the one the server holds at its address
// is the one (another program may have made it), else it is made.
const char* const UseServerObject = "UseServerObject";

// The object the server holds at the object's address below the path (its owner's, by OID)
// read into it, its OID with it, and what below it no bus can name left out and refused in
// refusals; false when the server holds none there.
bool ReadServerObjectAtAddress(TQaldoAgent& agent, const std::string& path,
                               zarn_agent::TRefusals& refusals) {
  TQaldoObject* object = agent.GetGatewayObject();
  auto command = MakeCommand<TqdcDBGetXML>(agent.GetCommunicator());
  command->Path = path + "/" + object->GetAddressDecimal();
  // Only the gateway's "not found" says it holds none there: a refused read passes on.
  if (!ReadFindsHeld(*command)) return false;
  const std::string xml = WithoutWhatAwaitsAnswer(agent.GetCommunicator(), command->Xml);
  if (xml.find("<OID>") == std::string::npos) return false;
  object->SetAsXML(ConvertNetworkItemXML(xml));
  TakeBusObject(object, refusals);
  return true;
}

// Adds the object whole at its address below its owner, with the values the identity writes
// (its address among them), or takes it back. One made on demand may be the server's own
// instead: what the server holds at the address is read before it is made, and again when
// another program made one between the read and the add (the server refuses the address);
// true when the object became the server's own, and nothing of the program's is written over
// it, also where half of ours stays on the server (told once); what of the server's own no
// bus can name is refused in refusals. An add the installer asked for that the server refuses
// by its address takes in the other program's object all the same, and the refusal passes on
// (AddWholeOrTakeInTheirs).
bool AddOrUseServerObject(TQaldoAgent& agent, TQaldoObject* owner, const std::string& item,
                          const TRequestList& requests, const std::function<void()>& identity,
                          zarn_agent::TRefusals& refusals) {
  const std::string path = owner->GetObjectPath();
  if (!TKeshAgent::HasRequest(UseServerObject, requests)) {
    AddWholeOrTakeInTheirs(agent, owner, path, item, identity);
    return false;
  }
  if (ReadServerObjectAtAddress(agent, path, refusals)) return true;
  return AddWholeOrTakeInTheirs(agent, owner, path, item, identity,
                                [&] { return ReadServerObjectAtAddress(agent, path, refusals); });
}

}  // namespace

// --- TQaldoLbxAgent

std::string TQaldoLbxAgent::GetApplicationKind(TZarnApplication* application) {
  // Told by its number: working out a label's kind looks, and makes nothing the network lacks.
  if (application->GetNumber() == EnableControlApplicationNumber) return "ENABLE";
  if (application->GetNumber() == TriggerControlApplicationNumber) return "TRIGGER";
  return "LIGHTING";
}

std::string TQaldoLbxAgent::GetAddressOrDash(TQaldoObject* object) {
  return object ? object->GetAddressDecimal() : "-";
}

std::string TQaldoLbxAgent::LabelNumber(TQaldoObject* object) {
  return std::to_string(WrittenNumber(object));
}

std::string TQaldoLbxAgent::LabelPath(TZarnApplication* application) {
  WrittenNumber(application);
  return application->GetObjectPath();
}

void TQaldoLbxAgent::SendLabel(const std::string& kind, const std::string& target,
                               const std::string& language, const std::string& group,
                               const std::string& third, const std::string& flavour,
                               const std::string& text) {
  auto command = MakeCommand<TqdcApplicationLabel>(GetCommunicator());
  command->Target = kind;
  command->LabelField1 = target;
  command->LabelField2 = language;
  command->LabelField3 = group;
  command->LabelField4 = third;
  command->LabelKind = flavour;
  command->LabelText = text;
  command->Execute();
}

// --- TZarnApplicationQaldoAgent

void TZarnApplicationQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* application = dynamic_cast<TZarnApplication*>(GetGatewayObject());
  KEL_ASSERT(application, "The application agent serves applications");
  TZarnNetwork* network = OwnerOf<TZarnNetwork>(application);
  const std::vector<TSaveRoad::TValue> values = {
      {"Description", "Application Description",
       [&] { WriteServerValue("Description", application->GetDescription(), true); }},
      {"TagName", "Application Name", [&] { TQaldoAgent::SaveWith(requests); }}};
  TSaveRoad road(true, network->GetProject());
  if (application->HasPlaceholderOid()) {
    // An application is added whole, its name and description with its address, or taken
    // back: the gateway never holds one nobody can tell apart.
    bool serverOwn = false;
    zarn_agent::TRefusals refusals;
    road.Save([&] {
      serverOwn = AddOrUseServerObject(
          *this, network, "Application", requests,
          [&] {
            WriteServerValue("Address", application->GetAddressDecimal(), true);
            for (const TSaveRoad::TValue& value : values) value.Write();
          },
          refusals);
    });
    // The server's own stands in the model: what of it no bus can name is told once it does.
    if (serverOwn) {
      refusals.RaiseAny();
      return;
    }
    road.Run([&] { SaveProjectOfNetwork(network); });
    return;
  }
  if (HasRequest("SaveLbxLanguageToApplication", requests)) {
    if (TLanguageType* language = network->GetDefaultLanguageType())
      SendLabel(GetApplicationKind(application), LabelPath(application),
                std::to_string(language->GetIdentifier()), "0", "-", "SET_LANGUAGE", "");
    return;
  }
  // An edit is written value by value: one that stood is the gateway's whatever follows.
  road.SaveValues(values);
  road.Run([&] { SaveProjectOfNetwork(network); });
}

void TZarnApplicationQaldoAgent::Delete() { DeleteThenSaveProject(*this); }

// --- TZarnGroupQaldoAgent

void TZarnGroupQaldoAgent::LoadWith(const TRequestList& requests) {
  TQaldoAgent::LoadWith(requests);
  if (HasRequest("GroupPhysicalLevel", requests)) GroupPhysicalLevel();
}

void TZarnGroupQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* group = dynamic_cast<TZarnGroup*>(GetGatewayObject());
  KEL_ASSERT(group, "The group agent serves groups");
  TZarnApplication* application = OwnerOf<TZarnApplication>(group);
  // Only a group the server does not hold yet is added: adding one that it holds would leave
  // the earlier copy behind in the project database.
  TSaveRoad road(true, application->GetNetwork()->GetProject());
  auto writeValues = [&] { TQaldoAgent::SaveWith(requests); };
  if (group->HasPlaceholderOid()) {
    ActivateProject(application->GetNetwork());
    // Added whole, its name with its address, or taken back.
    bool serverOwn = false;
    zarn_agent::TRefusals refusals;
    road.Save([&] {
      serverOwn = AddOrUseServerObject(
          *this, application, "Group", requests,
          [&] {
            WriteServerValue("Address", group->GetAddressDecimal(), true);
            if (!HasRequest("GroupTargetLevelSave", requests)) writeValues();
          },
          refusals);
    });
    if (serverOwn) {
      refusals.RaiseAny();
      return;
    }
  }
  if (HasRequest("GroupTargetLevelSave", requests)) {
    TargetLevelSave();
    return;
  }
  if (!road.Stood()) road.Save(writeValues);
  road.Run([&] { SaveProjectOfNetwork(application->GetNetwork()); });
}

void TZarnGroupQaldoAgent::Delete() { DeleteThenSaveProject(*this); }

void TZarnGroupQaldoAgent::TargetLevelSave() {
  auto* group = dynamic_cast<TZarnGroup*>(GetGatewayObject());
  TTargetLevel* target = group->GetTargetLevel();
  const int kind = target->GetValueKind();
  const std::string path = group->GetObjectPath();
  if (kind == 3 || target->GetSeconds() > 0) {
    auto command = MakeCommand<TqdcRamp>(GetCommunicator());
    command->Group = path;
    command->Level = target->GetValue();
    command->RampSeconds = target->GetSeconds();
    command->Force = true;
    command->Execute();
  } else if (kind == 1) {
    auto command = MakeCommand<TqdcOn>(GetCommunicator());
    command->Group = path;
    command->Force = true;
    command->Execute();
  } else if (kind == 2) {
    auto command = MakeCommand<TqdcOff>(GetCommunicator());
    command->Group = path;
    command->Force = true;
    command->Execute();
  }
}

void TZarnGroupQaldoAgent::GroupPhysicalLevel() {
  auto* group = dynamic_cast<TZarnGroup*>(GetGatewayObject());
  std::string text;
  try {
    text = GetParameter("level");
  } catch (const EqdcGetParameterNotFound&) {
  } catch (const EqdcGetBadObject&) {}
  // No answer is a level nobody knows. Text that is no number, or a number no group can hold,
  // is no level either: the level is unknown, and the value is refused by its name.
  int32_t level = -1;
  const bool held = Trim(text).empty() || (QaldoItemNumber(text, level) && level >= -1 &&
                                           level <= zarn_agent::UnitByteMax);
  group->GetCurrentLevel()->SetValue(held ? level : -1);
  if (!held) zarn_agent::ReadUnitNumber("level", Trim(text), zarn_agent::UnitByte);
}

// --- TLevelQaldoAgent

void TLevelQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* level = dynamic_cast<TLevel*>(GetGatewayObject());
  KEL_ASSERT(level, "The level agent serves levels");
  TZarnGroup* group = OwnerOf<TZarnGroup>(level);
  const bool trigger = HasRequest("TriggerActionSelector", requests);
  const std::string noun = group->Levels->GetLevelNoun();
  const std::vector<TSaveRoad::TValue> values = {
      {"Value", noun + " Value",
       [&] { WriteServerValue("Value", level->Value->GetAsString(), true); }},
      {"TagName", noun + " Description", [&] { TQaldoAgent::SaveWith(requests); }}};
  TSaveRoad road(true, group->GetNetwork()->GetProject());
  if (level->HasPlaceholderOid()) {
    // Added whole, its labels' folder, value and name with its address, or taken back.
    road.Save([&] {
      AddWholeOrTakeInTheirs(*this, group, group->GetObjectPath(), "Level", [&] {
        WriteServerValue("Address", level->GetAddressDecimal(), true);
        DbAddObject(level->GetObjectPath(), "TagsLbx", false);
        if (!trigger)
          for (const TSaveRoad::TValue& value : values) value.Write();
      });
    });
  }
  if (trigger) {
    road.Run([&] {
      auto command = MakeCommand<TqdcTriggerEvent>(GetCommunicator());
      command->Group = level->GetObjectPath();
      command->ActionSelector = level->GetValue();
      command->Execute();
    });
    return;
  }
  // An edit is written value by value: one that stood is the gateway's whatever follows.
  if (!road.Stood()) road.SaveValues(values);
  road.Run([&] { SaveProjectOfNetwork(group->GetNetwork()); });
}

void TLevelQaldoAgent::Delete() { DeleteThenSaveProject(*this); }

// --- interface and its properties

void TNetworkInterfaceQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* link = dynamic_cast<TNetworkInterface*>(GetGatewayObject());
  KEL_ASSERT(link, "The interface agent serves network interfaces");
  if (HasRequest("CreateInterface", requests))
    AddToServerAndSetOid(OwnerOf<TZarnNetwork>(link)->GetObjectPath(), "Interface");
  const TNetworkInterfaceType type = link->GetInterfaceType();
  WriteServerValue("InterfaceType", NetworkInterfaceTypeText(type), true);
  WriteServerValue("InterfaceAddress", link->InterfaceAddress->GetAsString(), true);
  for (int i = 0; i < link->Property->GetCount(); ++i) {
    TNetworkInterfaceProperty* property = link->Property->PropertyAt(i);
    if (!InterfaceSaveCarries(link, property->GetName())) continue;
    // A log-in value the gateway never took leaves the model (and the loop, as it fails).
    if (property->HasPlaceholderOid())
      SaveNewOrTakeOut(property, {});
    else
      property->Save();
  }
}

void TNetworkInterfacePropertyQaldoAgent::SaveWith(const TRequestList& requests) {
  auto* property = dynamic_cast<TNetworkInterfaceProperty*>(GetGatewayObject());
  KEL_ASSERT(property, "The interface property agent serves interface properties");
  auto write = [&] {
    WriteServerValue("Name", property->GetName(), true);
    WriteServerValue("Value", property->GetValue(), true);
  };
  // A new log-in value stands on the gateway with its name and value, or not at all.
  if (HasRequest("CreateProperty", requests) || property->HasPlaceholderOid()) {
    TNetworkInterface* link = OwnerOf<TNetworkInterface>(property);
    AddWholeOrTakeInTheirs(*this, link, link->GetObjectPath(), "Property", write);
  } else
    write();
}

void InitialiseZarnApplicationAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The bus model's agent factory has not been made");
  factory->RegisterAgent(TZarnApplication::StaticClass(),
                         TZarnApplicationQaldoAgent::StaticClass());
  factory->RegisterVerb("CreateApplication");
  factory->RegisterVerb("SaveLbxLanguageToApplication");
  factory->RegisterVerb(UseServerObject);
  factory->RegisterAgent(TZarnGroup::StaticClass(), TZarnGroupQaldoAgent::StaticClass());
  factory->RegisterVerb("GroupPhysicalLevel");
  factory->RegisterAgent(TLevel::StaticClass(), TLevelQaldoAgent::StaticClass());
  factory->RegisterVerb("CreateLevel");
  factory->RegisterVerb("TriggerActionSelector");
  factory->RegisterAgent(TNetworkInterface::StaticClass(),
                         TNetworkInterfaceQaldoAgent::StaticClass());
  factory->RegisterVerb("CreateInterface");
  factory->RegisterAgent(TNetworkInterfaceProperty::StaticClass(),
                         TNetworkInterfacePropertyQaldoAgent::StaticClass());
  factory->RegisterVerb("CreateProperty");
}
