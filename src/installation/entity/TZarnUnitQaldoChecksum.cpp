// The unit agent beside the plain parameter load and save: the checksum skip of families
// whose units store a checksum of their parameters, re-addressing on the bus and in the
// database, the unit's part name, cloning a unit in the project database, and alignment
// (one unit's parameters into another's database copy).
#include "installation/entity/TZarnUnitQaldoAgent.h"

#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"

using namespace zarn_agent;

// --- checksum

uint16_t TZarnUnitQaldoAgent::ComputeParameterChecksum() {
  // The texts go into one byte string without a bound: a unit with very long parameter texts
  // is checked over all of them.
  TByteArray bytes;
  const std::string checksumName = ChecksumParameterName();
  for (int i = 0; i < Attributes()->GetCount(); ++i) {
    TKelAttribute* attribute = Attributes()->GetAttribute(i);
    const std::string name = attribute->GetName();
    if (!attribute->IsStreamed() || name == checksumName || IsExcludedFromChecksum(name)) continue;
    std::string text = Trim(attribute->GetAsString());
    if (text.rfind("0x", 0) == 0) text = HexTokensToDecimal(text);
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return Crc16Feed(bytes);
}

void TZarnUnitQaldoAgent::UpdateChecksumParameter() {
  const std::string name = ChecksumParameterName();
  TKelAttribute* attribute = name.empty() ? nullptr : Attributes()->FindAttribute(name);
  if (!attribute) return;
  const uint16_t checksum = ComputeParameterChecksum();
  GetUnit()->ChecksumValue = checksum;
  attribute->SetAsString(std::to_string(checksum));
}

void TZarnUnitQaldoAgent::StoreChecksumParameter(const TRequestList& requests, int32_t number) {
  const std::string name = ChecksumParameterName();
  TKelAttribute* attribute = name.empty() ? nullptr : Attributes()->FindAttribute(name);
  if (!attribute) return;
  // The live session stays for the write that follows; a store that fails ends what it opened.
  std::optional<TProgrammingGuard> guard;
  if (!GetUnit()->HasNetworkSession())
    guard.emplace(*this, TProgrammingNeeds{.Database = HasRequest("Database", requests),
                                           .ReadOnly = HasRequest("ReadOnly", requests),
                                           .ReuseOpen = false,
                                           .Cancelling = true});
  if (guard) LoadProgrammingParameters(DatabaseFlag, false);
  if (!DatabaseFlag && !IsProgrammable())
    throw EUnitProgrammingNotAllowed(UnitProgrammingNotAllowedText);
  attribute->SetAsString(std::to_string(number));
  attribute->Modified = true;
  WriteParameter(attribute);
  // The checksum's save is no save of the unit's values: the session's end brings the database
  // copy up to the unit only for the save of the road this store serves.
  const std::string saved = GetUnit()->LiveSessionSaved;
  SaveProgrammingParameters(false, false);
  GetUnit()->LiveSessionSaved = saved;
  if (guard) guard->Keep();
}

bool TZarnUnitQaldoAgent::RunChecksumTest(const TRequestList& requests) {
  if (HasRequest("Transfer", requests)) return false;
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = GetNetwork();
  const bool database = HasRequest("Database", requests);
  const bool counterpart = database ? network->PhysicalUnits->ContainsSameUnit(unit)
                                    : network->Units->ContainsSameUnit(unit);
  const std::string name = ChecksumParameterName();
  if (!counterpart || name.empty()) return false;

  // The database copy's values, into this agent; a database read keeps its session.
  std::map<std::string, std::string> copyRead;
  {
    TProgrammingGuard copy(*this, {.Database = true, .Load = true, .ReuseOpen = false});
    ReadAllParameters(true);
    copyRead = ParametersAsHeld(true);
    if (database)
      copy.Keep();
    else
      copy.Release();
  }
  // A read this step stands for keeps what it found, as any read does, so that a write through
  // a session started afresh can still tell another's change.
  if (database) unit->ParametersRead(true) = {copyRead, {}};

  // The checksum the unit on the bus stores; any failure only means that the values differ.
  // Only what this step opened is released: a session another holder has open stays.
  bool equal = false;
  try {
    TProgrammingGuard live(*this, {.Load = true, .ReuseOpen = false, .Cancelling = true});
    int stored = 0;
    equal = TryStrToInt(Trim(ReadParameter(false, name)), stored) &&
            stored == ComputeParameterChecksum();
    if (database || !equal) {
      live.Release();
    } else {
      live.Keep();
      // The unit stores the checksum of the copy's values: it holds what the copy holds.
      unit->ParametersRead(false) = {copyRead, {}};
    }
  } catch (const Exception&) {
    equal = false;
  }
  unit->ParametersMatch = equal;
  return true;
}

// --- re-addressing and the part name

size_t TZarnUnitQaldoAgent::CheckBusUnit(TBusUnitsRead& bus) {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = GetNetwork();
  const uint32_t connection = GetCommunicator()->ConnectionNumber();
  if (!bus.Holds(network->GetOIDText(), network->GetNetworkNumber(), connection)) {
    bus.Forget();
    TOwned<TZarnNetworkQaldoAgent> networkAgent(New<TZarnNetworkQaldoAgent>());
    networkAgent->Target = network;
    TOwned<TCachedNetwork> tree;
    try {
      tree = ReadUnitTree(networkAgent.get());
    } catch (const EUnitTreeUnreadable& unreadable) {
      throw EReaddressNotSent(std::string(unreadable.what()) +
                              " Scan the network to read them, then readdress again.");
    }
    bus.Units.clear();
    for (int i = 0; i < tree->Units->GetCount(); ++i) {
      TCachedPhysicalUnit* found = tree->Units->UnitAt(i);
      TBusUnitsRead::TUnit read;
      try {
        read.Address = zarn_agent::FoundUnitAddress(found->Address->GetAsString());
      } catch (const std::exception&) {
        read.Address = -1;
      }
      read.Type = Trim(found->Type->GetAsString());
      read.Serial = Trim(found->SerialNo->GetAsString());
      if (read.Serial == "{none}") read.Serial.clear();
      bus.Units.push_back(std::move(read));
    }
    bus.Read = true;
    bus.NetworkOid = network->GetOIDText();
    bus.Network = network->GetNetworkNumber();
    bus.Connection = connection;
  }
  const int32_t address = unit->GetAddress();
  const std::string at = "at address " + std::to_string(address);
  const std::string ours = Trim(unit->GetSerialNumber());
  for (size_t i = 0; i < bus.Units.size(); ++i) {
    const TBusUnitsRead::TUnit& found = bus.Units[i];
    if (found.Address != address) continue;
    // The unit holds the serial number as stored from the gateway's text, not that text. A unit
    // the bus tells without one is not the model's unit that has one, nor the other way round:
    // the same type alone is any unit of that type another program put there.
    const bool sameSerial = found.Serial.empty()
                                ? ours.empty()
                                : !ours.empty() && SameText(StoredSerialNumber(found.Serial), ours);
    if (SameText(found.Type, Trim(unit->GetUnitType())) && sameSerial) return i;
    throw EReaddressNotSent(
        "the gateway holds another unit " + at + " (" + found.Type +
        (found.Serial.empty() ? ", without a serial number" : ", serial number " + found.Serial) +
        "): another program may have moved the units.");
  }
  throw EReaddressNotSent("the gateway holds no unit " + at +
                          ": another program may have moved it.");
}

void TZarnUnitQaldoAgent::CheckBusUnit() {
  TBusUnitsRead own;
  CheckBusUnit(TBusUnitsRead::InUse() ? *TBusUnitsRead::InUse() : own);
}

void TZarnUnitQaldoAgent::ReAddress() {
  TZarnUnit* unit = GetUnit();
  TBusUnitsRead own;
  TBusUnitsRead& bus = TBusUnitsRead::InUse() ? *TBusUnitsRead::InUse() : own;
  // The set moves whatever unit stands at the address, another program's too: it goes only
  // right after a read of the bus that shows the road's unit there, never on an older read.
  bus.Forget();
  const size_t found = CheckBusUnit(bus);
  auto command = MakeCommand<TqdcSet>(GetCommunicator());
  command->Target = AddressText();
  command->Value = "address " + std::to_string(unit->NewAddress);
  try {
    command->Execute();
  } catch (...) {
    // Refused or unanswered, the readdress met a bus other than the one read, or may have
    // moved the unit: what was read holds no more.
    bus.Forget();
    throw;
  }
  bus.Units[found].Address = unit->NewAddress;
  unit->SetAddress(unit->NewAddress);
  unit->SetUnitAddress(unit->NewAddress);
}

void TZarnUnitQaldoAgent::ReadPartName() {
  TZarnUnit* unit = GetUnit();
  if (!unit->HasPlaceholderOid()) {
    unit->SetUnitName(QuickGetParameter("Partname", false));
  } else if (std::string name; ReadLiveValue(ProgrammingPath(), "Partname", name)) {
    unit->SetUnitName(Trim(name));
  }
  unit->Changed();
}

// --- cloning

namespace {

// The first unit address from 2 up that neither the model's units nor the gateway's database
// units of the network hold, asked of the gateway right before the clone is made: another
// program's unit there would have the gateway refuse the clone's address. -1 where none is
// free. A refused or unanswered read raises; a lost link passes on.
int32_t CloneAddressFreeOnGateway(TQaldoCommunicator* communicator, TZarnNetwork* network) {
  for (int32_t address = 2; address <= TZarnUnitManager::MaxUnitAddress; ++address) {
    if (network->Units->FindByAddress(address)) continue;
    TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
    read->Path = network->GetObjectPath() + "/p/" + std::to_string(address);
    if (!ReadFindsHeld(*read)) return address;
  }
  return -1;
}

}  // namespace

void TZarnUnitQaldoAgent::CloneUnit() {
  TZarnUnit* unit = GetUnit();
  TZarnNetwork* network = GetNetwork();
  unit->CloneRefusal.clear();
  unit->CloneOid.clear();
  unit->CloneAddress = 255;
  unit->CloneMade = {};
  int32_t address = -1;
  try {
    address = CloneAddressFreeOnGateway(GetCommunicator(), network);
  } catch (const EQaldoCommandError& refusal) {
    // Nothing was sent to make the copy yet.
    unit->CloneRefusal = {"The addresses the gateway holds could not be read (" +
                          ReasonInSentence(refusal.what()) + "): no copy was made."};
    return;
  }
  if (address < 0) return;
  // A copy the server made but refused its name or address (another program's unit holds
  // it) is taken back: the server holds no unit the program does not know of.
  // Where the connection is gone the delete waits for it to stand again.
  auto failed = [unit, this](const std::exception& refusal) {
    // A silent gateway's copy may stand all the same: the installer looks for it.
    if (dynamic_cast<const EQaldoCommandTimeOut*>(&refusal))
      unit->CloneRefusal = {"The gateway did not answer (" + ReasonInSentence(refusal.what()) +
                            ")" +
                            (unit->CloneOid.empty()
                                 ? ": it may hold a copy of the unit all the same, which the "
                                   "units in the database show once read again."
                                 : ".")};
    else
      unit->CloneRefusal = {refusal.what()};
    if (!unit->CloneOid.empty()) try {
        unit->CloneRefusal.push_back(
            unit->TakeBackClone(ProjectName())
                ? "The connection to Qaldo was lost: once Qaldo is found again, the program "
                  "shows what it holds under the copy's number and asks whether to delete it."
                : "The copy was taken back: the project holds no copy of the unit.");
      } catch (const std::exception& left) {
        unit->CloneRefusal.push_back("The copy could not be taken back: " +
                                     std::string(left.what()));
      }
  };
  try {
    auto copy = MakeCommand<TqdcDBCopy>(GetCommunicator());
    copy->Source = unit->GetObjectPath();
    copy->Destination = "//" + ProjectName() + "/" + std::to_string(network->GetNetworkNumber());
    if (copy->Execute() != TQaldoCommand::erCompleted || copy->NewOid.empty()) {
      // A copy the gateway did not name cannot be found again, nor taken back.
      const std::string answer = copy->Replies.empty() ? std::string() : Trim(copy->Replies.back());
      unit->CloneRefusal = {
          (answer.empty() ? std::string("The gateway gave no answer to the copy")
                          : "The gateway named no copy: it answered \"" + answer + "\"") +
          ". It may hold a copy of the unit all the same, which the units in the database show "
          "once read again."};
      return;
    }
    unit->CloneOid = copy->NewOid;
    unit->CloneAddress = address;
    std::string name = "Copy of " + unit->GetTagName();
    if (kel::CharCount(name) > 32) {
      TStringArray taken;
      for (int i = 0; i < network->Units->GetCount(); ++i)
        taken.push_back(network->Units->UnitAt(i)->GetTagName());
      name = MakeUniqueShortName(name, 32, &taken);
    }
    // The clone is the source's values below the same network (its type as the copy's answer
    // made it), at none or its own address, its name the source's until its own stood.
    THeldObject& clone = unit->CloneMade;
    clone = HeldObjectOf(unit);
    clone.Oid = copy->NewOid;
    clone.Connection = copy->AnsweredOn;
    clone.Addresses = {"", std::to_string(address)};
    clone.AnyAddress = false;
    clone.Written.clear();
    NoteWritten(clone, "UnitType", unit->GetUnitType(), true);
    NoteWritten(clone, "TagName", name, false, unit->GetTagName());
    DbSetValue("!" + unit->CloneOid, "TagName", name);
    NoteWritten(clone, "TagName", name, true);
    NoteWritten(clone, "Address", std::to_string(address), false);
    DbSetValue("!" + unit->CloneOid, "Address", std::to_string(address));
    NoteWritten(clone, "Address", std::to_string(address), true);
    clone.Addresses = {std::to_string(address)};
  } catch (const EQaldoDBCopyFailed& refusal) {
    failed(refusal);
  } catch (const EQaldoCommandError& refusal) {
    // An answered refusal left the clone as it was; a silence may have let the write through.
    if (!IsUnknownOutcome(refusal)) NoteRefused(unit->CloneMade);
    failed(refusal);
  }
}

// --- alignment and the database copy

void TZarnUnitQaldoAgent::AlignUnit() {
  TZarnUnit* unit = dynamic_cast<TZarnUnit*>(Target);
  TZarnUnit* source = unit ? unit->AlignmentSource : nullptr;
  auto* sourceAgent = source ? dynamic_cast<TZarnUnitQaldoAgent*>(source->GetKeptAgent()) : nullptr;
  KEL_ASSERT(sourceAgent, "Source unit for the Alignment operation is not available");
  KEL_ASSERT(unit, "Destination unit for the Alignment operation is not available");
  // The source's values come by name, each taken by the rule a read of this unit takes it by:
  // a value of the source's model this one cannot hold is refused by its name before anything
  // is written, as its read would refuse it, rather than saved for the next read to fail on.
  TRefusals refusals;
  for (int i = 0; i < Attributes()->GetCount(); ++i) {
    auto* attribute = dynamic_cast<TKeshAttribute*>(Attributes()->GetAttribute(i));
    if (!attribute) continue;
    attribute->Modified = true;
    const std::string name = attribute->GetName();
    TKelAttribute* from = sourceAgent->Attributes()->FindAttribute(name);
    if (!from || name == "OID") continue;
    const std::string text = from->GetAsString();
    if (text.empty()) {
      attribute->SetAsString(text);
      attribute->Active = false;
      continue;
    }
    refusals.Take([&] { SetParameterText(attribute, text, ParameterRange(attribute)); });
  }
  refusals.RaiseAny();
  // Once the database saved the aligned values, what fails after it follows a save.
  TSaveRoad road(true, GetNetwork()->GetProject());
  road.Run([&] {
    WithCleanup(
        [&] {
          ProgrammingLock({"Database"});
          LoadProgrammingParameters(true, false);
          WriteAllParameters(true);
          SaveProgress = UnitProgress();
          road.Save([&] { SaveProgrammingParameters(true, true); });
          CopyToDatabaseUnit();
          WriteNamesBesideProgramming(true, false);
        },
        [&] {
          WithCleanup(
              [&] {
                if (unit->HasDatabaseSession()) ProgrammingUnlock(true, false);
              },
              [&] { SaveProject(); });
        });
  });
}

void TZarnUnitQaldoAgent::CopyToDatabaseUnit() {
  TZarnUnit* unit = GetUnit();
  TZarnUnit* copy = GetNetwork()->Units->FindByAddress(unit->GetAddress());
  if (!copy) return;
  if (copy != unit) {
    copy->SetUnitName(unit->GetUnitName());
    copy->SerialNumber->SetAsString(unit->GetSerialNumber());
    copy->TagName->SetAsString(unit->GetTagName());
  }
  if (copy->CatalogNumber->GetAsString().empty())
    if (std::string number = CatalogNumberOfType(copy); !number.empty())
      copy->CatalogNumber->SetAsString(number);
  if (unit->CatalogNumber->GetAsString().empty())
    unit->CatalogNumber->SetAsString(copy->CatalogNumber->GetAsString());
}
