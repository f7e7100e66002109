// The unit agent's transfers between a unit's database copy and the unit on the bus, single
// parameters written to both, the synchronise commands, the moves to a fixed application and
// back, resetting and reloading, and the short reads of live values. The transfers run the
// unit model's own requests one after the other: each gets an agent of its own (unless one
// was kept), and the unit model carries the values from one to the next.
#include "installation/entity/TZarnUnitQaldoAgent.h"

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/commands/TqdcGet.h"

using namespace zarn_agent;

void TZarnUnitQaldoAgent::SyncFirmwareToDatabaseUnit(const TSaveRoad& road) {
  // The copy records the firmware of the unit whose programming it now shares: only once the
  // programming's save stood, so that a save refused leaves the copy as it was.
  KEL_ASSERT(road.Stood(), "A database copy's firmware is written only after its road's save");
  TZarnUnit* unit = GetUnit();
  TProject* project = GetNetwork()->GetProject();
  if (project) project->BeginSaveBatch();
  WithCleanup(
      [&] {
        if (TZarnUnit* copy = FindDatabaseCopy()) {
          copy->SetFirmwareVersion(unit->GetFirmwareVersion());
          copy->SaveWith({"FirmwareVersion"});
        }
        SaveProject();
      },
      [&] {
        if (project) project->EndSaveBatch();
      });
}

void TZarnUnitQaldoAgent::CopyGroupsToDatabaseUnit() {
  TZarnUnit* unit = GetUnit();
  TZarnUnit* copy = FindDatabaseCopy();
  if (!copy || copy == unit) return;
  copy->Groups->Clear();
  copy->Groups->AddItemsOf(unit->Groups);
  copy->SetApplication(unit->GetApplication());
  copy->SetApplication2(unit->GetApplication2());
}

void TZarnUnitQaldoAgent::TransferNetworkToDatabase() {
  TZarnUnit* unit = GetUnit();
  TSaveRoad road(true, GetNetwork()->GetProject());
  road.Run([&] {
    WithCleanup(
        [&] {
          try {
            // Every value the transfer carries is read, and held to what the model can hold,
            // before the first write: a transfer stopped by one writes nothing.
            unit->LoadWith({"ProgrammingParameters", "Unit", "Transfer"});
          } catch (const EQaldoSessionAlreadyOpen&) {
            // The session belongs to another holder: the finishing unlock must not end it.
            unit->LiveSessionName.clear();
            throw;
          }
          try {
            unit->LoadWith({"ProgrammingLock", "Database"});
            LoadProgrammingParameters(true, false);
          } catch (const EQaldoSessionAlreadyOpen&) {
            unit->DatabaseSessionName.clear();
            throw;
          }
          TZarnNetwork* network = GetNetwork();
          if (unit->Physical || network->PhysicalUnits->ContainsSameUnit(unit))
            unit->LoadWith({"UnitAttributes"});
          road.Save([&] { unit->SaveWith({"ProgrammingParameters", "Database"}); });
          SyncFirmwareToDatabaseUnit(road);
          CopyGroupsToDatabaseUnit();
        },
        [&] {
          // The live session's end brings the rest of the unit over only once the database
          // copy saved what it read.
          if (road.Stood()) DatabaseTookLiveValues();
          // Each session is ended whatever the other's end met.
          WithCleanup(
              [&] {
                if (unit->HasNetworkSession()) unit->LoadWith({"ProgrammingUnlock"});
              },
              [&] {
                if (unit->HasDatabaseSession()) unit->LoadWith({"ProgrammingUnlock", "Database"});
              });
        });
  });
}

void TZarnUnitQaldoAgent::TransferDatabaseToNetwork() {
  TZarnUnit* unit = GetUnit();
  // The bus unit programmed is the one at the address the gateway holds the database unit at,
  // which another program may have moved: confirmed here, unless the caller's action confirmed
  // it already.
  const THeldAddress held(unit);
  TSaveRoad road(false, GetNetwork()->GetProject());
  road.Run([&] {
    WithCleanup(
        [&] {
          try {
            unit->LoadWith({"ProgrammingLock"});
            LoadProgrammingParameters(false, false);
          } catch (const EQaldoSessionAlreadyOpen&) {
            unit->LiveSessionName.clear();
            throw;
          }
          if (!IsProgrammable()) throw EUnitProgrammingNotAllowed(UnitProgrammingNotAllowedText);
          try {
            unit->LoadWith({"ProgrammingParameters", "Database"});
          } catch (const EQaldoSessionAlreadyOpen&) {
            unit->DatabaseSessionName.clear();
            throw;
          }
          // Every value the transfer carries is read, and held to what the model can hold,
          // before the first write: a transfer stopped by one writes nothing.
          unit->LoadWith({"UnitAttributes", "Database"});
          road.Save([&] { unit->SaveWith({"ProgrammingParameters", "Unit"}); });
          SyncFirmwareToDatabaseUnit(road);
        },
        [&] {
          // Each session is ended whatever the other's end met.
          WithCleanup(
              [&] {
                if (unit->HasDatabaseSession()) unit->LoadWith({"ProgrammingUnlock", "Database"});
              },
              [&] {
                if (unit->HasNetworkSession()) unit->LoadWith({"ProgrammingUnlock"});
              });
        });
  });
}

void TZarnUnitQaldoAgent::UpdateSingleParameter(const TRequestList& requests) {
  TZarnUnit* unit = GetUnit();
  // The unit's save comes first: once it stood, what fails after it (the database copy's
  // write among them) follows a save.
  TSaveRoad road(false, GetNetwork()->GetProject());
  auto writeParameters = [&](bool database) {
    LoadProgrammingParameters(database, false);
    // From the name's put to the gateway's answer nothing held runs.
    THeldRepairsWait wait;
    TProject* project = GetNetwork()->GetProject();
    unit->SetProjectName(project ? project->Address->GetAsString() : std::string());
    for (const std::string& item : requests)
      if (item != "UpdateSingleParameter") {
        TKelAttribute* attribute = unit->Attributes()->FindAttribute(item);
        SetParameter(database, item, attribute ? attribute->GetAsString() : std::string());
      }
    SaveProgress = UnitProgress();
    if (database)
      SaveProgrammingParameters(database, true);
    else
      road.Save([&] { SaveProgrammingParameters(database, true); });
  };

  // The model takes the project's name for the write: a unit that never saved it keeps its own.
  const std::string projectName = unit->GetProjectName();
  try {
    road.Run([&] {
      unit->LoadWith({"ProgrammingLock"});
      WithCleanup([&] { writeParameters(false); },
                  [&] {
                    if (unit->HasNetworkSession()) unit->LoadWith({"ProgrammingUnlock"});
                  });

      unit->LoadWith({"ProgrammingLock", "Database"});
      // The database lock and session are released also when the network holds no copy.
      WithCleanup(
          [&] {
            if (FindDatabaseCopy()) writeParameters(true);
          },
          [&] {
            if (unit->HasDatabaseSession()) unit->LoadWith({"ProgrammingUnlock", "Database"});
          });
      SyncFirmwareToDatabaseUnit(road);
    });
  } catch (...) {
    if (!road.Stood()) unit->SetProjectName(projectName);
    throw;
  }
}

// --- synchronise commands

void TZarnUnitQaldoAgent::ResyncUnit() {
  auto command = MakeCommand<TqdcSync>(GetCommunicator());
  command->Unit = UnitPath();
  command->Execute();
}

void TZarnUnitQaldoAgent::ParameterSync(uint32_t ms) {
  auto command = MakeCommand<TqdcDoPsync>(GetCommunicator());
  command->Unit = UnitPath();
  command->TimeOut = ms;
  command->Execute();
}

void TZarnUnitQaldoAgent::ResyncUnitQuick() {
  try {
    auto command = MakeCommand<TqdcDoQSync>(GetCommunicator());
    command->Unit = UnitPath();
    command->Execute();
  } catch (const std::exception&) {}
}

void TZarnUnitQaldoAgent::FullSync() {
  // The database copy is brought up to date where the gateway can: a unit it cannot find, or
  // its silence, leaves the parameter sync that asked for it standing; a refusal in other
  // words is the caller's to tell.
  try {
    ResyncUnit();
  } catch (const EQaldoErrorAddressNotFound&) {
  } catch (const EQaldoCommandTimeOut&) {}
}

void TZarnUnitQaldoAgent::ParameterSyncAndSync() {
  TZarnUnit* unit = GetUnit();
  const bool wasError = unit->State->GetAsString() == "error";
  bool completed = false, notFound = false;
  try {
    auto command = MakeCommand<TqdcDoPsync>(GetCommunicator());
    command->Unit = UnitPath();
    command->TimeOut = DefaultParameterSyncTimeOut;
    completed = command->Execute() == TQaldoCommand::erCompleted;
  } catch (const EQaldoErrorPSyncUnitNotFound&) {
    notFound = true;
  }
  if (completed) {
    unit->SetState("ok");
    if (wasError) FullSync();
  } else if (notFound) {
    FullSync();
  }
}

// --- application moves, reset and reload

void TZarnUnitQaldoAgent::MoveToApplication(const std::string& verb, const TRequestList& requests) {
  const bool identification = verb == "MoveToIdentificationApplication";
  TSaveRoad road(false, nullptr);
  road.Run([&] {
    WithProgramming(*this, {.Load = true, .ReuseOpen = false}, [&] {
      WithCleanup(
          [&] {
            if (identification) {
              ReadAllParameters(false);
              SetParameter(false, "Application", "0xFB");
              return;
            }
            SetParameter(false, "Application",
                         verb == "RestoreApplication" ? requests.back() : "0x38");
            road.Save([&] { SaveProgrammingParameters(false, true); });
          },
          [&] {
            // The identification move saves also when its read failed, so that the unit
            // leaves with what the session holds.
            if (identification) road.Save([&] { SaveProgrammingParameters(false, true); });
          });
    });
  });
}

void TZarnUnitQaldoAgent::ResetToDefaults() {
  TZarnUnit* unit = GetUnit();
  const bool database = !unit->Physical;
  auto command = MakeCommand<TqdcPPResetToDefaults>(GetCommunicator());
  command->SessionName = database ? unit->DatabaseSessionName : unit->LiveSessionName;
  command->Execute();
  ReadAllParameters(database);
  CopyGatewayAttributesToEntity();
  EnsureTagName();
  FinishRead();
}

void TZarnUnitQaldoAgent::ReloadUnit() {
  TZarnUnit* unit = GetUnit();
  const bool database = !unit->Physical;
  auto with = [database](const std::string& verb) {
    return database ? TRequestList{verb, "Database"} : TRequestList{verb};
  };
  unit->LoadWith(with("ProgrammingUnlock"));
  unit->LoadWith(with("ProgrammingParameters"));
  unit->LoadWith(with("UnitAttributes"));
}

// --- live reads

bool TZarnUnitQaldoAgent::ReadLiveValue(const std::string& target, const std::string& name,
                                        std::string& value, uint32_t timeOut,
                                        bool* parameterMissing) {
  auto command = MakeCommand<TqdcGet>(GetCommunicator());
  command->Target = target;
  command->Parameter = name;
  if (timeOut != 0) command->TimeOut = timeOut;
  if (parameterMissing) *parameterMissing = false;
  try {
    command->Execute();
  } catch (const EqdcGetParameterNotFound&) {
    if (parameterMissing) *parameterMissing = true;
    return false;
  } catch (const EqdcGetBadObject&) {
    return false;
  }
  value = command->Value;
  return true;
}

void TZarnUnitQaldoAgent::ReadPhysicalSerialNumber() {
  TZarnUnit* unit = GetUnit();
  std::string serial;
  if (!ReadLiveValue(AddressText(), "serialnumber", serial)) return;
  serial = Trim(serial);
  // The low part was read without its leading zero: 123.456 is 123.0456.
  if (size_t dot = serial.find('.');
      dot != std::string::npos && Trim(serial.substr(dot + 1)).size() == 3)
    serial.insert(dot + 1, "0");
  unit->SetSerialNumber(serial);
  unit->Changed();
}

void TZarnUnitQaldoAgent::ReadPhysicalApplication() {
  TZarnUnit* unit = GetUnit();
  if (unit->ApplicationsRead) return;
  std::string values[2];
  const char* names[2] = {"Application", "Application2"};
  for (int i = 0; i < 2; ++i)
    if (!ReadLiveValue(AddressText(), names[i], values[i])) return;
  Application->SetAsString(values[0] + " " + values[1]);
  NormaliseApplicationParameter();
  ApplyApplicationParameter(true);
  unit->ApplicationsRead = true;
}

void TZarnUnitQaldoAgent::SetCachedPhysicalApplication(const std::string& text) {
  TZarnUnit* unit = GetUnit();
  if (unit->ApplicationsRead) return;
  Application->SetAsString(text);
  ApplyApplicationParameter(true);
  unit->ApplicationsRead = true;
}

void TZarnUnitQaldoAgent::AddGroupNumbers(TRefusals& refusals, std::string_view list,
                                          const std::string& text, bool hexadecimalCheck,
                                          const TSlotGroup& groupAt) {
  TZarnUnit* unit = GetUnit();
  const std::vector<std::string> items = SplitListItems(text);
  for (int position = 0; position < static_cast<int>(items.size()); ++position) {
    const std::string& item = items[position];
    if (hexadecimalCheck ? !IsHexDigitItem(item) : !IsDecimalItem(item)) continue;
    // A slot text of hexadecimal letters is no group number the unit could hold: an empty
    // slot, passed over. A number beyond the bus is refused by the list's name.
    int32_t number = 0;
    if (!QaldoItemNumber(item, number)) continue;
    if (!refusals.Take([&] { number = ReadUnitNumber(list, item, UnitByte); })) continue;
    const TBusNumber held(list, number);
    TZarnGroup* group = groupAt ? groupAt(position, held) : PhysicalSlotGroup(position, held);
    if (!group) continue;
    TKeshWorkSpace* workSpace = group->TCustomKeshObject::GetWorkSpace();
    KEL_ASSERT(workSpace, "Workspace is nil");
    // A group held by number for the unit is in no list of the project, so in no index.
    KEL_ASSERT(IsHeldMissing(group) || workSpace->FindObjectByOID(group->GetOIDText()),
               "Newly Added Group not found in its own workspace");
    unit->Groups->Add(group);
  }
}

// Held by number where the project lacks it: the slot lists are read to show the units.
TZarnGroup* TZarnUnitQaldoAgent::PhysicalSlotGroup(int, TBusNumber n) {
  TZarnApplication* application = GetUnit()->GetApplication();
  return application ? application->GetNetwork()->GroupOrHeld(application, n.Value()) : nullptr;
}

void TZarnUnitQaldoAgent::SetCachedPhysicalGroups(const std::string& text) {
  TRefusals refusals;
  AddGroupNumbers(refusals, "Groups", text, false);
  refusals.RaiseAny();
}

void TZarnUnitQaldoAgent::ReadPhysicalGroups() {
  std::string slots;
  if (!ReadLiveValue(AddressText(), "SlotGroups", slots)) return;
  // The gateway's slot list holds the unit's GroupAddress: a refusal names what the unit has.
  TRefusals refusals;
  AddGroupNumbers(refusals, "GroupAddress", slots, true);
  refusals.RaiseAny();
}

void TZarnUnitQaldoAgent::ReadNetVoltage() {
  TZarnUnit* unit = GetUnit();
  const std::string path = UnitPath();
  // A reply or a refusal without a reading stores no voltage (0, shown as none): the voltage
  // read before must not pass for what the unit says now.
  auto store = [unit](double value) {
    unit->Voltage = value < 0 ? 0 : value;
    unit->Changed();
  };
  try {
    auto voltage = MakeCommand<TqdcGetVoltage>(GetCommunicator());
    voltage->Target = path;
    voltage->Parameter = "NetVoltage";
    voltage->Execute();
    store(voltage->GetVoltage());
  } catch (const EqdcGetParameterNotFound&) {
  } catch (const EqdcGetBadObject&) {
  } catch (const EqdcGetUnitNotFound&) {
  } catch (const EQaldoCommandTimeOut&) {
  } catch (const EQaldoCommandError&) {
    store(0);
  }
  auto readFlag = [&](const std::string& name, uint32_t timeOut, auto store) {
    std::string value;
    if (!ReadLiveValue(path, name, value, timeOut)) return;
    store(value == "yes");
    unit->Changed();
  };
  readFlag("BurdenActive", 0, [unit](bool on) { unit->SetBurden(on); });
  readFlag("ClockGenActive", ShortReadTimeOut, [unit](bool on) { unit->SetClockGenEnable(on); });
}

void TZarnUnitQaldoAgent::SaveBurden() {
  SetParameter(false, "Burden", GetUnit()->GetBurden() ? "1" : "0");
  SaveProgress = UnitProgress();
  SaveProgrammingParameters(false, true);
}

int32_t TZarnUnitQaldoAgent::ReadStatusValue(uint8_t index, int32_t def) {
  auto command = MakeCommand<TqdcGetStatus>(GetCommunicator());
  command->Unit = UnitPath();
  command->StatusIndex = index;
  command->TimeOut = ShortReadTimeOut;
  try {
    command->Execute();
    return command->GetStatusValue();
  } catch (const EQaldoGetStatusFail&) {
  } catch (const EConvertError&) {
  } catch (const EIntOverflow&) {}
  return def;
}
