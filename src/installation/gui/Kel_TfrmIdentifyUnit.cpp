#include "installation/gui/Kel_TfrmIdentifyUnit.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/commands/TqdcGet.h"
#include "shell/Kel_DialogMessages.h"
#include "shell/Kel_TApplicationManager.h"
#include "keshgui/ReportingApplication.h"

namespace {
constexpr uint32_t IdentifyCommandTimeOut = 100;

QFrame* MakePanel(const char* name, QWidget* parent, const QRect& geometry) {
  QFrame* panel = MakeControl<QFrame>(name, parent, geometry);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setAutoFillBackground(true);
  panel->hide();
  return panel;
}

void NetworkLearn(TZarnUnit* unit, bool single) {
  TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
  agent->Target = unit->GetNetwork();
  if (single)
    agent->LearnSingleUnit(TfrmIdentifyUnit::IdentificationApplication);
  else
    agent->LearnUnitRange(TfrmIdentifyUnit::IdentificationApplication);
}

void SetLabelColour(QLabel* label, const QColor& colour) {
  label->setStyleSheet(QString("background-color: black; color: %1;").arg(colour.name()));
}
}  // namespace

TfrmIdentifyUnit::TfrmIdentifyUnit(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmIdentifyUnit");
  setWindowTitle("Unit Identifier");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(353, 168);
  const TWhiteTop top =
      MakeWhiteTop(this, 353, 56, "lblDescription2", "Unit Identification", "lblLongDescription",
                   "Press Start to make the indicator lamps of the unit blink, so that you can "
                   "find the unit");
  lblDescription2 = top.Heading;
  lblLongDescription = top.Text;
  imgGraphic = top.Image;
  btnStart = MakeControl<QToolButton>("btnStart", this, {16, 72, 75, 25});
  btnStart->setText("Start");
  btnStop = MakeControl<QToolButton>("btnStop", this, {96, 72, 75, 25});
  btnStop->setText("Stop");
  for (QToolButton* button : {btnStart, btnStop}) button->setCheckable(true);
  btnStop->setChecked(true);
  // Grouped as the designer grouped them: pressing one raises the other; both may be up.
  connect(btnStart, &QToolButton::clicked, this, Reporting([this] {
            if (btnStart->isChecked()) btnStop->setChecked(false);
            btnStartClick();
          }));
  connect(btnStop, &QToolButton::clicked, this, Reporting([this] {
            if (btnStop->isChecked()) btnStart->setChecked(false);
            btnStopClick();
          }));
  pnlPrepare = MakePanel("pnlPrepare", this, {16, 104, 321, 25});
  MakeLabel("lblPrepare", "Preparing Unit..", pnlPrepare, {8, 4, 300, 16});
  pnlIdentifying = MakePanel("pnlIdentifying", this, {16, 104, 321, 25});
  lblIdentifying = MakeLabel("lblIdentifying", "Identifying", pnlIdentifying, {0, 0, 321, 25});
  lblIdentifying->setAlignment(Qt::AlignCenter);
  SetLabelColour(lblIdentifying, Qt::white);
  btnClose = MakeButton("btnClose", "&Close", this, {182, 138, 75, 25});
  btnHelp = MakeButton("btnHelp", "&Help", this, {262, 138, 75, 25});
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  timID = new QTimer(this);
  timID->setObjectName("timID");
  timID->setInterval(500);
  connect(timID, &QTimer::timeout, this, Reporting([this] { timIDTimer(); }));
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  FormCreated();
}

bool TfrmIdentifyUnit::IsDINRailUnit() {
  return dynamic_cast<TZarnDINRailOutputUnit*>(Unit) != nullptr;
}

std::vector<std::string> TfrmIdentifyUnit::PhaseCommands(bool on) {
  const std::string network = Unit->GetNetwork()->GetAddressDecimal();
  const std::string verb = on ? "identify on " : "identify off ";
  std::vector<std::string> lines;
  if (!on) lines.push_back("NEW group " + network + "/$FB/$FF");
  for (int i = 0; i < Unit->Groups->GetCount(); ++i)
    lines.push_back(verb + network + "/$FB/" + Unit->Groups->GroupAt(i)->GetAddressDecimal());
  lines.push_back(verb + network + "/$FB/$FF");
  return lines;
}

void TfrmIdentifyUnit::SendPhase(bool on) {
  for (const std::string& line : PhaseCommands(on)) {
    auto command = MakeCommand<TqdcGeneric>(Unit->GetCommunicator());
    command->GenericText = line;
    command->SetTimeOut(IdentifyCommandTimeOut);
    command->NoReply = true;
    command->Execute();
  }
}

void TfrmIdentifyUnit::btnStartClick() {
  if (!Unit) return;
  if (IsDINRailUnit() && ShowNumberedMessage(14321) != 1) {
    btnStart->setChecked(false);
    btnStop->setChecked(true);
    return;
  }
  if (!btnStart->isChecked()) return;
  TApplicationManager* manager = CurrentApplicationManager();
  auto endWait = [&] {
    if (manager) manager->EndWait();
    pnlPrepare->hide();
    setEnabled(true);
  };
  if (manager) manager->BeginWait();
  pnlPrepare->show();
  setEnabled(false);
  // A start while the unit is still identified finds it in the identification application:
  // what Stop restores is the application read by the first start.
  const bool keepSaved = Identifying && SavedApplication >= 0;
  Identifying = true;
  // A value the unit holds beyond the bus is told by its name, as the unit dialog tells it.
  bool prepared = false;
  try {
    prepared = TellRefusals([&] {
      PrepareUnit(keepSaved);
      if (IsDINRailUnit()) NetworkLearn(Unit, true);
    });
  } catch (const std::exception& e) {
    endWait();
    // A lost gateway is told as the loss, once, not as a unit that could not be set up.
    if (IsGatewayLoss(e)) throw;
    ShowNumberedMessage(22123);
    return;
  }
  endWait();
  if (!prepared) return;
  timID->start();
  if (btnStart->isChecked()) pnlIdentifying->show();
}

void TfrmIdentifyUnit::PrepareUnit(bool keepSaved) {
  Unit->LoadWith({"ResyncUnit"});
  Unit->LoadWith({"ParameterSync", "TimeOut=10000"});
  Unit->LoadWith({"PhysicalApplication"});
  Unit->LoadWith({"PhysicalGroups"});
  TZarnApplication* application = Unit->GetApplication();
  if (!application) throw EQaldoObjectException("The unit has no application");
  if (!keepSaved) SavedApplication = application->GetAddress();
  TZarnUnitManager* units = Unit->GetNetwork()->PhysicalUnits;
  for (int i = 0; i < units->GetCount(); ++i) {
    TZarnUnit* held = units->UnitAt(i);
    TZarnApplication* other = held->GetApplication();
    if (!other || other->GetAddress() != IdentificationApplication) continue;
    // A unit that saved the move is in Lighting, also when a step after its save failed:
    // the model says so, and the installer is told what failed after it.
    SaveTellingWhatStood([&] { held->LoadWith({"MoveToLightingApplication"}); });
    held->SetApplication(held->GetNetwork()->GetLightingApplication());
  }
  Unit->LoadWith({"MoveToIdentificationApplication"});
  Unit->LoadWith({"ResyncUnit"});
}

void TfrmIdentifyUnit::timIDTimer() {
  timID->stop();
  PhaseOn = !PhaseOn;
  SetLabelColour(lblIdentifying, PhaseOn ? QColor(Qt::green) : QColor(Qt::red));
  if (!IsDINRailUnit()) {
    try {
      SendPhase(PhaseOn);
    } catch (const std::exception&) {
      // The identification is not told of gateway errors: the next tick tries again.
    }
  }
  timID->start();
}

void TfrmIdentifyUnit::btnStopClick() {
  if (!Identifying) return;
  TWaitCursor wait;
  timID->stop();
  NetworkLearn(Unit, false);
  // Only what the preparation moved is restored: without a saved number nothing moved.
  if (SavedApplication >= 0) {
    Unit->LoadWith({"RestoreApplication", std::to_string(SavedApplication)});
    Unit->LoadWith({"ResyncUnit"});
  }
  pnlIdentifying->hide();
  Identifying = false;
}

void TfrmIdentifyUnit::StopBeforeClosing() {
  if (!Identifying) return;
  // The form closes all the same; a unit the stop could not restore is not left without a word.
  if (!TellingGatewayFailure([this] { btnStopClick(); })) Identifying = false;
}

void TfrmIdentifyUnit::closeEvent(QCloseEvent* event) {
  RunReporting([&] {
    StopBeforeClosing();
    TfrmHint::closeEvent(event);
  });
}

void TfrmIdentifyUnit::reject() {
  RunReporting([&] {
    // The cancel key closes without a close event: the unit must not stay in the
    // identification application.
    StopBeforeClosing();
    TfrmHint::reject();
  });
}

void InitialiseIdentifyUnitMessages() {
  RegisterDialogMessageTable({
      {14321,
       dtConfirmation,
       "Loads attached to the unit that is being identified may go off whilst the Identification "
       "takes place, "
       "continue with identify?",
       {"Yes", "No"},
       {},
       Ex(true, -1, -1)},
      {22123, dtError, "Failed to setup unit for identification", {"OK"}, {}},
  });
}

void FinaliseIdentifyUnitMessages() {}
