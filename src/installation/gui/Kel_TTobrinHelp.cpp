/*
 * Maps class names to help contexts and shows help topics by number. InitialiseTobrinHelp builds
 * the single table and FinaliseTobrinHelp drops it; outside that span FormHelp answers null and
 * ShowHelpTopic does nothing. A topic passes through HelpFileExists first and reaches
 * ShowHelpContext only when the file is there.
 */
#include "installation/gui/Kel_TTobrinHelp.h"

#include <QFileInfo>
#include <memory>

#include "installation/gui/Kel_TImageFactory.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshgui/ModalSeam.h"
#include "platform/Environment.h"

namespace {

std::unique_ptr<TFormHelp> TheFormHelp;

constexpr int HelpFileNotFound = 23215;

}  // namespace

TFormHelp::TFormHelp() : HelpFile(plat::ProgramFolder() + "/" + TobrinHelpFileName) {
  AddDefaultEntries();
}

// Replaces the whole table, so a second call restores these rows and does not double them. Several
// classes may share a context, as the relay units share 344.
void TFormHelp::AddDefaultEntries() {
  // The unit dialogs and models are keyed by the class names this build gives them.
  Rows = {
      {"TfrmKeyUnit4", "228"},
      {"TfrmKeyUnit8", "260"},
      {"TfrmTevPro", "260"},
      {"TfrmLabelKeyUnit5", "265"},
      {"TfrmMotionSensor", "285"},
      {"TfrmLightLevelSensor", "287"},
      {"TfrmMotionLightLevelSensor", "286"},
      {"TfrmOutputUnit", "354"},
      {"TfrmZarnDimmer", "314"},
      {"TUniversalDimmerUnit4", "773"},
      {"TDinRailRelayUnit4", "344"},
      {"TDinRailRelayUnit8", "344"},
      {"TDinRailRelayUnit12", "344"},
      {"TDinRailRelayUnit4Variant", "344"},
      {"TMarshallingBoxRelayUnit", "344"},
      {"TDinRailRelayUnit8Extra", "344"},
      {"TDinRailRelayUnit8Linear", "344"},
      {"TfrmDmxDimmer", "315"},
      {"TfrmWirelessInputUnit", "769"},
      {"TNetworkBridgeV1", "1062"},
      {"TNetworkBridgeV2", "1062"},
      {"TWGWiresSide", "1055"},
      {"TfrmWirelessGateway", "832"},
      {"TfrmMeasurementInputUnit", "1234"},
      {"TfrmSelectUnitNew", "1051"},
      {"TfrmSceneManager", "1023"},
      {"TfrmGroupsAdd", "1094"},
      {"TfrmAddNetwork", "751"},
  };
}

// Searches in order and compares exactly, with case; the first matching row wins.
std::string TFormHelp::Values(const std::string& name) const {
  for (const auto& [key, value] : Rows)
    if (key == name) return value;
  return {};
}

// Looks the file up afresh on each call, and isFile turns down a folder of that name. Without an
// error manager the answer is still false, just without a message.
bool TFormHelp::HelpFileExists() const {
  if (QFileInfo(QString::fromStdString(ResolveProgramFile(HelpFile))).isFile()) return true;
  if (ErrorManager()) ErrorManager()->ShowError(HelpFileNotFound, {HelpFile});
  return false;
}

void TFormHelp::ShowTopic(int helpContext) const {
  if (HelpFileExists()) ShowHelpContext(helpContext);
}

TFormHelp* FormHelp() { return TheFormHelp.get(); }

void ShowHelpTopic(int helpContext) {
  if (TheFormHelp) TheFormHelp->ShowTopic(helpContext);
}

void InitialiseTobrinHelp() {
  // A second call keeps the existing table, so pointers from FormHelp stay valid.
  if (!TheFormHelp) TheFormHelp = std::make_unique<TFormHelp>();
}

void FinaliseTobrinHelp() { TheFormHelp.reset(); }
