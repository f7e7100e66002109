#include "installation/gui/TZarnUnitConvertion.h"

#include <exception>
#include <string>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"

namespace {

TZarnUnitConvertion* TheConvertion = nullptr;

std::string MessageOf(const std::exception& failure) {
  if (const auto* error = dynamic_cast<const Exception*>(&failure)) return error->Message;
  return failure.what();
}

// Clean-up after a failure must not hide the failure itself.
template <class F>
void Quietly(F step) {
  try {
    step();
  } catch (...) {}
}

}  // namespace

TRetrieveParametersData* TZarnUnitConvertionRule::GetData() {
  if (!Data && DataClass) Data = dynamic_cast<TRetrieveParametersData*>(DataClass->Create());
  return Data;
}

void TZarnUnitConvertionRule::BeforeDestruction() {
  FreeAndNil(Data);
  inherited::BeforeDestruction();
}

TRetrieveParametersData* TZarnUnitConvertion::FindRule(const std::string& sourceType,
                                                       const std::string& targetType) {
  for (TZarnUnitConvertionRule* rule : *this)
    if (UpperCase(rule->SourceType) == UpperCase(sourceType) &&
        UpperCase(rule->TargetType) == UpperCase(targetType))
      return rule->GetData();
  return nullptr;
}

void TZarnUnitConvertion::Fail(const std::string& text) {
  Failed = true;
  ErrorText = text;
}

void TZarnUnitConvertion::ConvertUnit(const std::string& targetType,
                                      const std::string& targetFirmware) {
  KEL_ASSERT(Source, "No unit to convert");
  Failed = false;
  ErrorText.clear();
  Failure = nullptr;
  Refused = {};
  Result = nullptr;
  SourceDeleted = false;
  SourceGone = nullptr;
  TZarnNetwork* network = Source->GetNetwork();
  KEL_ASSERT(network, "A unit without network cannot be converted");
  // The new unit waits at a free address until the source has left the database.
  const int32_t freeAddress = network->Units->FirstFreeAddress();
  if (freeAddress < 0) {
    Fail("No free address to make the new unit at");
    return;
  }
  TZarnUnit* unit = UnitTypeFactory() ? UnitTypeFactory()->CreateUnitIn(
                                            network->TCustomKeshObject::GetWorkSpace(), targetType,
                                            targetFirmware)
                                      : nullptr;
  if (!unit) {
    Fail("No unit model for the type " + targetType);
    return;
  }
  unit->SetUnitType(targetType);
  unit->SetFirmwareVersion(targetFirmware);
  network->Units->Add(unit);
  Result = unit;
  unit->CatalogNumber->SetAsString("");
  unit->SerialNumber->SetAsString(Source->GetSerialNumber());
  std::string tagName = Source->GetTagName();
  if (Trim(tagName).empty()) tagName = "NEWUNIT";
  unit->TagName->SetAsString(tagName);
  std::string unitName = Source->GetUnitName();
  if (Trim(unitName).empty()) unitName = MakeTagName(tagName);
  unit->SetUnitName(unitName);
  unit->SetAddress(freeAddress);
  unit->SetState("New");
  unit->AlignmentSource = Source;
  if (TRetrieveParametersData* rule = FindRule(Source->GetUnitType(), targetType))
    if (auto* data =
            dynamic_cast<TRetrieveParametersData*>(unit->ParameterRetrievalEvent->GetEventData()))
      data->Lines = rule->Lines;
  TProject* project = network->GetProject();
  TSaveRoad road(true, project);
  bool aligning = false;  // the save of the source's parameters into the new unit runs
  bool writing = false;   // the reads of the source are over and the writes began
  try {
    road.Run([&] {
      Source->LoadWith({"UnitAttributes", "Database", "LiveAgentMode"});
      Source->LoadWith({"ProgrammingParameters", "Database"});
      writing = true;
      unit->SaveWith({"UnitCreate", "Database"});
      unit->LoadWith({"UnitAttributes", "Database"});
      aligning = true;
      road.Save([&] { unit->SaveWith({"AlignUnit"}); });
      aligning = false;
      try {
        if (Source->HasDatabaseSession()) Source->LoadWith({"ProgrammingUnlock", "Database"});
      } catch (const EQaldoObjectGone&) {
        // Gone meanwhile: its delete below meets the same answer and tells it.
      }
      try {
        Source->Delete();
      } catch (const EQaldoObjectGone& gone) {
        // What the delete asked for stands: taking the new unit back now would lose the only
        // copy of the source's values the gateway holds.
        if (!gone.Deleting) throw;
        SourceGone = std::current_exception();
      }
      SourceDeleted = true;
      // The database keeps the new unit where it was made until its readdress is taken.
      unit->ReaddressInDatabase(Source->GetAddress());
      if (project) project->SaveWith({"ProjectSave"});
    });
  } catch (const std::exception& failure) {
    // A refusal of the alignment's save without words of its own (a session the gateway no
    // longer knows) is told in the words the unit dialog tells a failed save of the database
    // copy with.
    Failure = std::current_exception();
    const std::string said = MessageOf(failure);
    if (dynamic_cast<const EQaldoUnitParameterFormatError*>(&failure)) Refused.Take([] { throw; });
    Fail(!aligning || !Trim(said).empty() ? said
                                          : SaveFailureText(std::current_exception(), unit, true));
    unit->AlignmentSource = nullptr;
    // With the source gone the new unit is all the database has of it: it stays.
    if (SourceDeleted) return;
    Quietly([&] {
      if (Source->HasDatabaseSession()) Source->LoadWith({"ProgrammingUnlock", "Database"});
    });
    if (!writing) {
      // Stopped by a read of the source: the gateway never heard of the new unit, and nothing
      // is written to take it back.
      unit->Free();
      Result = nullptr;
      return;
    }
    // A new unit the database holds leaves it again; one it could not be taken from (the
    // gateway gone meanwhile) stays in the model as the database holds it, beside its source.
    bool takenBack = true;
    try {
      unit->Delete();
    } catch (...) {
      takenBack = unit->HasPlaceholderOid();
    }
    if (!takenBack) return;
    Quietly([&] {
      if (project) project->SaveWith({"ProjectSave"});
    });
    unit->Free();
    Result = nullptr;
    return;
  }
  unit->AlignmentSource = nullptr;
}

TZarnUnitConvertion* ZarnUnitConvertion() { return TheConvertion; }

void InitialiseZarnUnitConvertion() {
  if (!TheConvertion) TheConvertion = New<TZarnUnitConvertion>();
}

void FinaliseZarnUnitConvertion() { FreeAndNil(TheConvertion); }
