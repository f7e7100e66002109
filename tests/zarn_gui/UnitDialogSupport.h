// The unit dialogs on the demonstration project, their requests to the units recorded: the
// telephone interface (1, live voltage 24.7), the serial interface (2, 0 V and no status
// flags) and a marshalling box on the bus only (40, with learn, local-toggle and remote
// flags on).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QPushButton>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppNodeFixtures.h"
#include "UnitRunSupport.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/Kel_TfTobrinBaseGUI.h"
#include "installation/gui/Kel_TfrmComputerInterfaceUnit.h"
#include "installation/gui/Kel_TfrmSaveUnit.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "keshgui/ModalSeam.h"

namespace udtest {

// What the dialogs asked of the units: "load" or "save", then the items joined by commas;
// requests to another object than the edited unit start with "other " or "project ".
struct TRequestLog {
  std::vector<std::string> Sent;
  // A request that fails, each listed failure once, in turn.
  std::map<std::string, std::vector<std::function<void()>>> Failures;
  // Requests go on to the unit's agent and the simulator.
  bool Forward = true;
};
inline TRequestLog* Log = nullptr;

inline std::string Joined(const TRequestList& requests) {
  std::string text;
  for (size_t i = 0; i < requests.size(); ++i) text += (i ? "," : "") + requests[i];
  return text;
}

// Records the request; true when it goes on.
inline bool Record(TZarnUnit* unit, TPersistableObject* target, bool save,
                   const TRequestList& requests) {
  if (!Log) return true;
  std::string text =
      target == unit ? "" : (dynamic_cast<TProject*>(target) ? "project " : "other ");
  text += (save ? "save " : "load ") + Joined(requests);
  Log->Sent.push_back(text);
  auto failure = Log->Failures.find(text);
  if (failure != Log->Failures.end() && !failure->second.empty()) {
    auto raise = failure->second.front();
    failure->second.erase(failure->second.begin());
    raise();
  }
  return Log->Forward;
}

// The base dialog on the unit's form of the base class.
class TddRecordingUnit : public TddZarnUnit {
  KEL_CLASS(TddRecordingUnit, TddZarnUnit)
 public:
  void CreateForm() override {
    inherited::CreateForm();
    if (Form) return;
    auto* form = new TfTobrinBaseGUI;
    Form = form;
    form->BindUnit(Unit());
    form->Activate();
  }
  bool CanRestoreDefaults() override { return true; }
  bool ConfirmReset() override { return true; }

 protected:
  void Request(TPersistableObject* target, bool save, const TRequestList& requests) override {
    if (Record(Unit(), target, save, requests)) inherited::Request(target, save, requests);
  }
};

class TddRecordingInterface : public TddComputerInterfaceUnit {
  KEL_CLASS(TddRecordingInterface, TddComputerInterfaceUnit)

 protected:
  void Request(TPersistableObject* target, bool save, const TRequestList& requests) override {
    if (Record(Unit(), target, save, requests)) inherited::Request(target, save, requests);
  }
};

class UnitDialogTest : public AppNodeTest {
 protected:
  std::string FixtureText() override {
    std::string text = DemoFixture();
    auto insertAfter = [&text](const std::string& anchor, const std::string& addition) {
      const size_t at = text.find(anchor);
      if (at != std::string::npos) text.insert(at + anchor.size(), addition);
    };
    insertAfter(R"(<param name="UnitName" value="PHONE"/>)",
                R"(<param name="NetVoltage" value="24.7"/>)");
    insertAfter(R"(<param name="UnitName" value="PCIF"/>)",
                R"(<param name="NetVoltage" value="0"/>)");
    insertAfter(
        "<!-- On the bus and in the gateway's model but not yet in the project. -->",
        R"(<Unit Address="40" UnitType="MBAOUT9" FirmwareVersion="1.0" SerialNumber="4004.1")"
        R"( in-db="no" in-model="yes"><param name="UnitType" value="MBAOUT9"/>)"
        R"(<param name="UnitAddress" value="40"/><param name="LearnActive" value="1"/>)"
        R"(<param name="LocalToggleActive" value="1"/><param name="RemoteOnActive" value="1"/>)"
        R"(<param name="MainsPresent" value="1"/><param name="Burden" value="1"/></Unit>)");
    return text;
  }
  void SetUp() override {
    AppNodeTest::SetUp();
    if (HasFatalFailure()) return;
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    for (const char* code : {"PC_TEL", "PC_SERIAL", "DIM4", "KEY6", "REL8", "MBAOUT9"})
      runtest::AddCatalogueType(installation->GetUnitCatalog(), code, std::string(code) + ".xml");
    Log = &Requests;
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      Texts.push_back(request.MessageText);
      Details = request.Details;
      return TErrorDialogAnswer{Answer, false};
    });
  }
  void TearDown() override {
    AppNodeTest::TearDown();
    Log = nullptr;
  }
  TZarnUnit* Unit(int32_t address) { return Ground()->Units->FindByAddress(address); }
  TZarnUnit* Live(int32_t address) { return Ground()->PhysicalUnits->FindByAddress(address); }
  // The units on the bus, as a network scan finds them.
  void LoadPhysicalUnits() {
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = Ground();
    LoadPhysicalUnitsFromTree(agent.get());
  }
  // The dialog of the class on the unit, as a unit row opens it; none when it did not open.
  TddZarnUnit* Open(TZarnUnit* unit, TClass directorClass = TddRecordingUnit::StaticClass()) {
    try {
      CurrentApplicationManager()->OpenDirector(unit, directorClass);
    } catch (const EDirectorFailed&) {
      return nullptr;
    }
    auto& open = CurrentApplicationManager()->OpenDirectors;
    return open.empty() ? nullptr : dynamic_cast<TddZarnUnit*>(open.back());
  }
  // Answers the save-location form with the boxes as given (unchanged when absent).
  void AnswerSave(std::optional<bool> toUnit, std::optional<bool> toDatabase) {
    SetModalAnswerer([=, this](QDialog& dialog) {
      auto* where = dynamic_cast<TfrmSaveUnit*>(&dialog);
      if (!where) return;
      SaveOffered = {where->chkUnit->isChecked(), where->chkUnit->isEnabled(),
                     where->chkDatabase->isChecked(), where->height()};
      if (toUnit && where->chkUnit->isChecked() != *toUnit) where->chkUnit->click();
      if (toDatabase && where->chkDatabase->isChecked() != *toDatabase) where->chkDatabase->click();
      where->btnOK->click();
    });
  }
  std::vector<std::string> SentSince(size_t mark) {
    return {Requests.Sent.begin() + static_cast<long>(mark), Requests.Sent.end()};
  }

  struct TSaveOffer {
    bool UnitTicked = false, UnitEnabled = false, DatabaseTicked = false;
    int Height = 0;
  } SaveOffered;
  TRequestLog Requests;
  // The texts of the numbered messages shown, and the details of the last one.
  std::vector<std::string> Texts;
  std::vector<std::string> Details;
};

}  // namespace udtest
