// Readdresses in one run every unit found on the network whose database unit of the same
// type and serial number stands at another address, moving aside whatever unit holds the
// target address first. Each row shows how far its unit got.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "installation/gui/TPhysicalUnitsCommands.h"
#include "installation/gui/TfrmUnitsRun.h"
#include "keshgui/ReportingApplication.h"

class TBrowserContext;

class TfrmSerialReaddress : public TfrmUnitsRun {
  Q_OBJECT
 public:
  explicit TfrmSerialReaddress(QWidget* parent = nullptr);

  QPushButton* btnReaddress = nullptr;
  QAction* actReaddress = nullptr;
  // The form's readdresses on the bus: where the gateway refused one or left it unanswered,
  // the found units are read back once the form, whose rows hold them, has gone.
  TBusReaddresses Readdresses;
  // Where a press reads the found units back: the browser whose unit rows follow them, and the
  // panel's list rebuild (not owned).
  TBrowserContext* Browser = nullptr;
  std::function<void()> OnFoundUnitsShown;

  void AddCandidateRow(TZarnUnit* unit);
  // The unit moved to its twin's address, its outcome in its row's status; a failure of the
  // gateway or the link passes on after it. Whether it was readdressed.
  bool ReaddressBySerial(TZarnUnit* unit);
  bool ClearTargetAddress(int32_t address);
  void SetStatus(TZarnUnit* unit, const std::string& text);
  // What names a row's unit across a read-back of the found units.
  struct TRowIdentity {
    std::string Type, Serial;
    int32_t Address = 0;
  };
  std::vector<TRowIdentity> RowIdentities();
  // The rows take the found units read back in place of theirs: of the type and serial number,
  // the one at the row's address, else one still to readdress, else any. A unit that left the
  // bus takes its row along, one that stands at its twin's address is readdressed, one that is
  // no candidate any more is no match.
  void FollowFoundUnits(const std::vector<TRowIdentity>& identities);
  void btnReaddressClick();
  void SetupHelpButton(bool withHelp) override;
  // The cancel key and the close box close the form as "Close" does, but never during a run.
  void reject() override {
    RunReporting([&] {
      if (!Running) accept();
    });
  }

 protected:
  void showEvent(QShowEvent* event) override;
  bool AcceptCheck(QTreeWidgetItem*) override { return true; }
  bool CheckAllTakes(QTreeWidgetItem*) override { return true; }
  void UpdateRunAction() override;
};

void InitialiseSerialReaddressMessages();
void FinaliseSerialReaddressMessages();
