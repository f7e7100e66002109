// What the unit conversion and run-form tests share: a project tree in a workspace whose
// agents record the requests instead of sending them (and may be told to fail one), and a
// unit catalogue filled by hand.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshAgent.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace runtest {

// "<tag or class> save|load|delete <requests>", in order.
inline std::vector<std::string> Requests;
// A request list holding this text fails with EQaldoUnitFailedToSave and this message.
inline std::string FailOn;
inline std::string FailText = "Unit failed to save";
// The failure is instead the refusal of a value the model cannot hold, FailText naming it.
inline bool FailRefusing = false;

class TRecordingAgent : public TKeshAgent {
  KEL_CLASS(TRecordingAgent, TKeshAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override { Record("save", requests); }
  void LoadWith(const TRequestList& requests) override {
    Record("load", requests);
    // A database session opens with the database parameters and ends with the unlock.
    if (auto* unit = dynamic_cast<TZarnUnit*>(Target); unit && HasRequest("Database", requests)) {
      if (HasRequest("ProgrammingParameters", requests)) unit->DatabaseSessionName = "S1";
      if (HasRequest("ProgrammingUnlock", requests)) unit->DatabaseSessionName.clear();
    }
  }
  void Delete() override { Record("delete", {}); }

 private:
  void Record(const std::string& verb, const TRequestList& requests) {
    std::string text = Name() + " " + verb;
    for (const std::string& request : requests) text += " " + request;
    Requests.push_back(text);
    for (const std::string& request : requests)
      if (!FailOn.empty() && request == FailOn) {
        if (FailRefusing) throw EQaldoUnitParameterFormatError(FailText);
        throw EQaldoUnitFailedToSave(FailText);
      }
  }
  std::string Name() {
    auto* unit = dynamic_cast<TZarnUnit*>(Target);
    if (!unit) return Target->ClassName();
    return unit->GetTagName() + "@" + unit->GetAddressDecimal();
  }
};

// Types of one description file are the same unit type to the catalogue.
inline void AddCatalogueType(TQaldoUnitCatalog* catalog, const std::string& code,
                             const std::string& descriptionFile) {
  auto* type = dynamic_cast<TUnitType*>(catalog->Units->AddNew());
  type->UnitCode->SetAsString(code);
  auto* revision = dynamic_cast<TFirmwareRevision*>(type->FirmwareRevisions->AddNew());
  revision->UnitType->SetAsString(code);
  revision->MinVersion->SetAsString("0");
  revision->MaxVersion->SetAsString("99");
  revision->UnitSpecName->SetAsString(descriptionFile);
}

class RecordingUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Requests.clear();
    FailOn.clear();
    FailText = "Unit failed to save";
    FailRefusing = false;
    Ws = MakeOwned<TQaldoWorkSpace>();
    Agents = MakeOwned<TKeshAgentFactory>();
    for (TClass cls : {TProject::StaticClass(), TZarnNetwork::StaticClass(),
                       TZarnUnit::StaticClass(), TZarnUnitGeneric::StaticClass()})
      Agents->RegisterAgent(cls, TRecordingAgent::StaticClass());
    Ws->AgentFactory = Agents.get();
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    Catalog = installation->GetUnitCatalog();
    Project = installation->Projects->CreateProject();
    Project->Address->SetAsString("HOME");
    Network = Project->Networks->CreateNetwork(254);
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      Details[request.Error->Number] = request.Details;
      return TErrorDialogAnswer{Answer, false};
    });
  }
  void TearDown() override {
    DialogHook.reset();
    Ws.reset();
    Agents.reset();
  }
  TZarnUnit* AddUnit(TZarnUnitManager* units, int32_t address, const std::string& type,
                     const std::string& tag, const std::string& firmware = "1.0") {
    TZarnUnit* unit = units->CreateUnit();
    unit->SetAddress(address);
    unit->SetUnitAddress(address);
    unit->SetUnitType(type);
    unit->SetFirmwareVersion(firmware);
    unit->TagName->SetAsString(tag);
    unit->SerialNumber->SetAsString("12.34");
    return unit;
  }
  void Catalogue(const std::string& code, const std::string& descriptionFile) {
    AddCatalogueType(Catalog, code, descriptionFile);
  }

  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TKeshAgentFactory> Agents;
  TQaldoUnitCatalog* Catalog = nullptr;
  TProject* Project = nullptr;
  TZarnNetwork* Network = nullptr;
  std::vector<int> Shown;
  std::map<int, std::vector<std::string>> Details;
  int Answer = 1;
  std::optional<TErrorDialogHookScope> DialogHook;
};

}  // namespace runtest
