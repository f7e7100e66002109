#include "qaldo/TQaldoAgent.h"

#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_TPersistableObject.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"

namespace {

// One command, made on the communicator, executed and freed.
template <class C>
TOwned<C> MakeCommand(TQaldoCommunicator* communicator) {
  return TOwned<C>(New<C>(communicator));
}

// What an add left on the gateway: its kind below its parent, the address it took (none
// where that write never stood) and the value whose write failed.
struct THalfObject {
  std::string Oid;
  std::string Kind;
  std::string Parent;
  std::optional<std::string> Address;
  std::string Unwritten;
};

// Whether the parent still holds the half object under its OID. A gateway that no longer
// knows the parent holds nothing to take back; a lost connection passes.
bool IsHalfObject(TQaldoCommunicator* communicator, const THalfObject& half) {
  auto command = MakeCommand<TqdcDBGetXML>(communicator);
  command->Path = half.Parent;
  try {
    if (command->Execute() != TQaldoCommand::erCompleted) return false;
  } catch (const EQaldoCommandError&) {
    return false;
  }
  pugi::xml_document document;
  if (!document.load_string(command->Xml.c_str())) return false;
  for (pugi::xml_node child : document.document_element().children(half.Kind.c_str())) {
    if (Trim(child.child_value("OID")) != half.Oid) continue;
    pugi::xml_node address = child.child("Address");
    if (half.Address ? !address || Trim(address.child_value()) != *half.Address : bool(address))
      return false;
    return half.Unwritten.empty() ||
           (!child.child(half.Unwritten.c_str()) && !child.attribute(half.Unwritten.c_str()));
  }
  return false;
}

}  // namespace

TQaldoCommunicator* TQaldoAgent::GetCommunicator() {
  KEL_ASSERT(Target, "Qaldo agent has no object");
  auto* workSpace = dynamic_cast<TQaldoWorkSpace*>(Target->TCustomKeshObject::GetWorkSpace());
  KEL_ASSERT(workSpace, "Qaldo agent's object is not in a Qaldo workspace");
  return workSpace->Communicator;
}

TQaldoObject* TQaldoAgent::GetGatewayObject() {
  auto* object = dynamic_cast<TQaldoObject*>(Target);
  if (!object) throw EInvalidCast("Invalid class typecast");
  return object;
}

std::string TQaldoAgent::GetDatabasePrefix(bool database) { return database ? "/db/" : ""; }

void TQaldoAgent::SaveWith(const TRequestList& requests) {
  WriteTagName();
  inherited::SaveWith(requests);
}

void TQaldoAgent::Delete() { DbDeleteObject(); }

void TQaldoAgent::WriteTagName() {
  WriteServerValue("TagName", GetGatewayObject()->TagName->GetAsString(), true);
}

void TQaldoAgent::WriteServerValue(const std::string& name, const std::string& value, bool) {
  // Every caller asks for the database; the path is the same either way.
  DbSetValue(GetGatewayObject()->GetObjectPath(), name, value);
}

bool TQaldoAgent::DbSetValue(const std::string& path, const std::string& name,
                             const std::string& value) {
  auto command = MakeCommand<TqdcDBSet>(GetCommunicator());
  command->Path = path + "/" + name;
  command->Value = value;
  if (IdentityWrites) IdentityWrites->push_back({name, value});
  if (command->Execute() != TQaldoCommand::erCompleted)
    throw EKeshPersistenceException("Failed to set Value");
  if (IdentityWrites) IdentityWrites->back().Stood = true;
  return true;
}

std::string TQaldoAgent::DbGetValue(const std::string& path, const std::string& name) {
  auto command = MakeCommand<TqdcDBGet>(GetCommunicator());
  command->Path = path + "/" + name;
  if (command->Execute() != TQaldoCommand::erCompleted || command->ResultCode != qrcDone)
    throw EKeshPersistenceException("Failed to get Value");
  return command->Value;
}

std::string TQaldoAgent::DbGetValueIfPresent(const std::string& path, const std::string& name) {
  try {
    return DbGetValue(path, name);
  } catch (const EKeshPersistenceException&) {
    return {};
  } catch (const EQaldoCommandError&) {
    return {};
  }
}

bool TQaldoAgent::DbValueExists(const std::string& path, const std::string& name) {
  auto command = MakeCommand<TqdcDBGet>(GetCommunicator());
  command->Path = path + "/" + name;
  try {
    return command->Execute() == TQaldoCommand::erCompleted && command->ResultCode == qrcDone;
  } catch (const EQaldoCommandError&) {
    return false;
  }
}

std::string TQaldoAgent::DbAddObject(const std::string& path, const std::string& item,
                                     bool needsOid) {
  auto command = MakeCommand<TqdcDBAdd>(GetCommunicator());
  command->Path = path;
  command->Item = item;
  if (command->Execute() != TQaldoCommand::erCompleted)
    throw EKeshPersistenceException("Failed to Add");
  // An object without an OID could be neither found nor saved again.
  if (needsOid && command->NewOid.empty()) throw EKeshPersistenceException("Failed to Add");
  return command->NewOid;
}

void TQaldoAgent::AddToServerAndSetOid(const std::string& path, const std::string& item) {
  std::string oid = DbAddObject(path, item);
  TQaldoObject* object = GetGatewayObject();
  object->GetOIDAttribute()->SetAsString(oid);
  KEL_ASSERT(object->GetOIDText() == oid,
             "Newly set OID does not match that with which is was set");
}

void TQaldoAgent::AddToServerAtAddress(const std::string& path, const std::string& item) {
  AddToServerWith(path, item, [this] {
    WriteServerValue("Address", GetGatewayObject()->GetAddressDecimal(), true);
  });
}

void TQaldoAgent::AddToServerWith(const std::string& path, const std::string& item,
                                  const std::function<void()>& identity) {
  AddToServerAndSetOid(path, item);
  TQaldoObject* object = GetGatewayObject();
  TQaldoCommunicator* communicator = GetCommunicator();
  const std::string oid = object->GetOIDText();
  // The gateway may hold the object without what makes it what it is: it is taken off the
  // gateway, now or, where the connection is gone, once it stands again, and leaves the model
  // now.
  auto remove = [communicator, oid] {
    auto command = MakeCommand<TqdcDBDelete>(communicator);
    command->Path = "!" + oid;
    command->Execute();
  };
  std::vector<TIdentityWrite> writes;
  // A delete held over a lost connection may meet a gateway restarted from its saved project,
  // which gives the OID again to whatever is added next: only the half object is taken.
  auto hold = [&] {
    THalfObject half{oid, item, path, {}, {}};
    for (const TIdentityWrite& write : writes) {
      if (!write.Stood)
        half.Unwritten = write.Name;
      else if (write.Name == "Address")
        half.Address = write.Value;
    }
    HoldRepair(communicator, [communicator, half, remove] {
      if (IsHalfObject(communicator, half)) remove();
    });
  };
  auto takeBack = [&] {
    // What the delete meets is not the caller's failure: the refusal is.
    try {
      remove();
    } catch (const std::exception& e) {
      if (IsConnectionLoss(e)) hold();
    }
    object->GetOIDAttribute()->SetAsString(NewPlaceholderOid());
  };
  try {
    IdentityWrites = &writes;
    identity();
    IdentityWrites = nullptr;
  } catch (const EQaldoCommandError&) {
    IdentityWrites = nullptr;
    takeBack();
    throw;
  } catch (const EKeshPersistenceException&) {
    IdentityWrites = nullptr;
    takeBack();
    throw;
  } catch (const std::exception& e) {
    IdentityWrites = nullptr;
    if (!IsConnectionLoss(e)) throw;
    hold();
    object->GetOIDAttribute()->SetAsString(NewPlaceholderOid());
    throw;
  }
}

bool TQaldoAgent::DbDeleteObject() {
  return DbDeleteObjectAt("!" + GetGatewayObject()->GetOIDText());
}

bool TQaldoAgent::DbDeleteObjectAt(const std::string& path) {
  auto command = MakeCommand<TqdcDBDelete>(GetCommunicator());
  command->Path = path;
  if (command->Execute() != TQaldoCommand::erCompleted)
    throw EKeshPersistenceException("Failed to Delete");
  return true;
}

std::string TQaldoAgent::GetParameter(const std::string& parameter) {
  auto command = MakeCommand<TqdcGet>(GetCommunicator());
  command->Target = GetGatewayObject()->GetObjectPath();
  command->Parameter = parameter;
  command->Execute();
  return command->Value;
}

std::string TQaldoAgent::GetParameterIfPresent(const std::string& parameter) {
  try {
    return GetParameter(parameter);
  } catch (const EqdcGetParameterNotFound&) {
    return {};
  } catch (const EqdcGetBadObject&) {
    return {};
  } catch (const EqdcGetNetworkNotFound&) {
    return {};
  }
}
