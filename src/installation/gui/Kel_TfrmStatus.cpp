/*
 * Shows a unit's live status: its voltage, a set of flags and, through a hook, advanced
 * parameters. A controller embeds the page and passes calls on to it. UpdateStatus first syncs the
 * unit's parameters, then reads voltage and flags, and ends in ShowStatus, which shows either the
 * groups or a message over the whole page. The steps speak to each other through Reachable,
 * TimedOut, Refusal and SyncFailed: the sync sets them anew, later failures change them, and
 * ShowStatus turns them into the text and the retry button.
 */
#include "installation/gui/Kel_TfrmStatus.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "installation/entity/TZarnInstallation.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/units/output/TMarshallingBoxUnit.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/Kel_TKeshTrackBar.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcPP.h"
#include "keshgui/ReportingApplication.h"

namespace {

// In these values the lowest byte is red and the next is green: 20480 is 80 * 256, a dark green of
// 80, and 112 is a dark red.
constexpr TColor GoodHigh = 65280;  // lime
constexpr TColor GoodLow = 20480;
constexpr TColor BadHigh = 255;  // red
constexpr TColor BadLow = 112;
constexpr TColor LedOn = 0x00FF00;
constexpr TColor LedOff = -16777201;  // the button face

QColor ToQColor(TColor colour) {
  // Negative values stand for system colours. Whichever one is given, the result is the palette's
  // button colour, which is all LedOff needs.
  if (colour < 0) return QApplication::palette().color(QPalette::Button);
  const TRGB rgb = TRGB::FromColor(colour);
  return QColor(rgb.R, rgb.G, rgb.B);
}

void Recolour(QWidget* widget, QPalette::ColorRole role, TColor colour) {
  // Works on a copy of the widget's own palette, so the other colour roles stay as they were.
  QPalette palette = widget->palette();
  palette.setColor(role, ToQColor(colour));
  widget->setPalette(palette);
}

}  // namespace

// --- TVrNum

TVrNum::TVrNum(int digits, int maxValue, QWidget* parent)
    : QLCDNumber(digits, parent), MaxValue(maxValue) {
  setSegmentStyle(QLCDNumber::Flat);
  setFrameShape(QFrame::NoFrame);
  SetColors(GoodHigh, GoodLow);
  display(0);
}

void TVrNum::SetValue(int value) {
  // Values outside the range stick at its ends: with a maximum of 99, 120 shows as 99 and -1 as 0.
  FValue = std::clamp(value, 0, MaxValue);
  display(FValue);
}

void TVrNum::SetColors(TColor high, TColor low) {
  FHighColor = high;
  FLowColor = low;
  QPalette palette = this->palette();
  // The Flat segment style fills lit segments with the foreground colour, so this role sets the
  // colour of the digits.
  palette.setColor(QPalette::WindowText, ToQColor(high));
  palette.setColor(QPalette::Light, ToQColor(high));
  palette.setColor(QPalette::Dark, ToQColor(low));
  setPalette(palette);
}

// --- TVoltageEdit

void TVoltageEdit::SetValue(double volts) {
  // NaN or infinity leaves the previous reading in place; converting either to int would be
  // undefined.
  if (!std::isfinite(volts)) return;
  const double whole = std::trunc(volts);
  Whole->SetValue(static_cast<int>(whole));
  // For 24.68 the whole part is 24, and the remaining 0.68 * 10 = 6.8 rounds to 7, so the display
  // reads 24.7.
  Tenths->SetValue(static_cast<int>(std::nearbyint((volts - whole) * 10)));
  // The limits are inclusive and are tested against the unrounded value, not the digits shown.
  const bool good = volts >= LowestGood && volts <= HighestGood;
  for (TVrNum* display : {Whole, Tenths})
    display->SetColors(good ? GoodHigh : BadHigh, good ? GoodLow : BadLow);
  // A style sheet, not the palette: enabling the page again gives every label the window's
  // text colour, black on the black panel.
  Dot->setStyleSheet("color: " + ToQColor(good ? GoodHigh : BadHigh).name());
}

// Rebuilt from the digits on display, so 24.68 reads back as 24.7. HasStatusLEDs relies on this
// being 0 when both displays show 0.
double TVoltageEdit::GetValue() const { return Whole->Value() + Tenths->Value() / 10.0; }

// --- controllers

void TcdBase::EmbedForm(QWidget* form) {
  // As a plain child widget the form lies inside its parent instead of opening a window. Changing
  // the flags hides a widget in Qt, so show has to come last.
  form->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
  if (QWidget* parent = form->parentWidget()) form->setGeometry(parent->rect());
  form->show();
}

TcdZarnUnitStatus::~TcdZarnUnitStatus() { delete FPage; }

TZarnUnit* TcdZarnUnitStatus::GetUnit() { return FPage ? FPage->GetUnit() : nullptr; }

void TcdZarnUnitStatus::BindUnit(TZarnUnit* unit) {
  // There is no page before Embed, so a unit bound earlier is not remembered.
  if (FPage) FPage->BindUnit(unit);
}

void TcdZarnUnitStatus::SetActive(bool value) {
  Active = value;
  if (FPage) FPage->SetActive(value);
}

void TcdZarnUnitStatus::Embed(QWidget* parent) {
  FPage = new TfrmStatus(parent);
  FPage->setGeometry(parent->rect());
  EmbedForm(FPage);
}

void TcdZarnUnitStatus::Refresh() {
  if (!FPage) return;
  TZarnUnit* unit = FPage->GetUnit();
  // Records whether a unit is thought to exist at all. After a failed read, ShowStatus offers
  // another try only when this is true.
  FPage->LiveUnitPresent = unit && (unit->Physical || unit->IsPhysicalUnitPresent());
  FPage->UpdateStatus();
}

void TcdZarnUnitStatus::SetShowLearnMode(bool show) {
  // The page only stores this; the learn flag follows at the next read of the flags.
  if (FPage) FPage->HideLearnMode = !show;
}

// --- TfrmStatus

namespace {

TKeshVRCheckLED* MakeLed(const char* name, const char* caption, QWidget* parent,
                         const QRect& geometry) {
  auto* led = MakeControl<TKeshVRCheckLED>(name, parent, geometry);
  led->setText(caption);
  // The indicator takes neither mouse nor keyboard, so the user cannot change it. It stays hidden
  // until a read decides to show it.
  led->setAttribute(Qt::WA_TransparentForMouseEvents);
  led->setFocusPolicy(Qt::NoFocus);
  led->hide();
  return led;
}

QGroupBox* MakeGroup(const char* name, const char* caption, QWidget* parent,
                     const QRect& geometry) {
  auto* box = MakeControl<QGroupBox>(name, parent, geometry);
  box->setTitle(caption);
  // Groups start disabled and are enabled by ShowStatus once a unit has been reached.
  box->setEnabled(false);
  return box;
}

}  // namespace

TfrmStatus::TfrmStatus(QWidget* parent) : TfrmHint(parent) {
  setObjectName("frmStatus");
  resize(767, 230);
  gbVoltage = MakeGroup("gbVoltage", "Voltage", this, {8, 8, 200, 150});
  MakeLabel("lblVoltage", "Zarn Voltage", gbVoltage, {12, 20, 120, 16});
  pnlVoltage = MakeControl<QWidget>("pnlVoltage", gbVoltage, {12, 40, 120, 56});
  pnlVoltage->setAutoFillBackground(true);
  Recolour(pnlVoltage, QPalette::Window, clBlack);
  edtVoltageInt = new TVrNum(2, 99, pnlVoltage);
  edtVoltageInt->setObjectName("edtVoltageInt");
  edtVoltageInt->setGeometry(4, 4, 64, 48);
  stVoltageDot = MakeLabel("stVoltageDot", ".", pnlVoltage, {70, 4, 10, 48});
  // At the foot of the digits and as heavy as their segments: a point of the label's own size
  // in the middle of the gap reads as a blank between the whole volts and the tenths.
  QFont dotFont = stVoltageDot->font();
  dotFont.setPixelSize(40);
  dotFont.setBold(true);
  stVoltageDot->setFont(dotFont);
  stVoltageDot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  edtVoltageDec = new TVrNum(1, 9, pnlVoltage);
  edtVoltageDec->setObjectName("edtVoltageDec");
  edtVoltageDec->setGeometry(82, 4, 34, 48);
  chkMainsPresent =
      MakeLed("chkMainsPresent", "Line/Mains Present ", gbVoltage, {12, 110, 180, 20});
  gbGlobalStatus = MakeGroup("gbGlobalStatus", "Global Status", this, {216, 8, 200, 150});
  chkLearnActive =
      MakeLed("chkLearnActive", "Learn Mode Active", gbGlobalStatus, {12, 22, 180, 20});
  chkCLockGenActive =
      MakeLed("chkCLockGenActive", "Clock Gen Active", gbGlobalStatus, {12, 46, 180, 20});
  chkBurdenActive = MakeLed("chkBurdenActive", "Burden Active", gbGlobalStatus, {12, 70, 180, 20});
  chkRestartTimingActive =
      MakeLed("chkRestartTimingActive", "Restart Timing Active", gbGlobalStatus, {12, 94, 180, 20});
  gbRemote = MakeGroup("gbRemote", "Remote", this, {424, 8, 160, 80});
  chkRemoteOnActive =
      MakeLed("chkRemoteOnActive", "Remote On Active  ", gbRemote, {12, 22, 140, 20});
  chkRemoteOffActive =
      MakeLed("chkRemoteOffActive", "Remote Off Active  ", gbRemote, {12, 46, 140, 20});
  gbLocalToggle = MakeGroup("gbLocalToggle", "Local Toggle", this, {424, 96, 160, 62});
  chkLocalToggleActive =
      MakeLed("chkLocalToggleActive", "Local Toggle Active", gbLocalToggle, {12, 22, 140, 20});
  pnlAdvancedParameters = MakeControl<QWidget>("pnlAdvancedParameters", this, {592, 8, 160, 150});
  pnlMessage = MakeControl<QWidget>("pnlMessage", this, {0, 0, 767, 230});
  pnlMessage->setAutoFillBackground(true);
  lblMessage = MakeLabel("lblMessage", "", pnlMessage, {0, 0, 767, 200});
  lblMessage->setAlignment(Qt::AlignCenter);
  btnUpdateStatus = new QPushButton("&Update Status", this);
  btnUpdateStatus->setObjectName("btnUpdateStatus");
  btnUpdateStatus->resize(100, 25);
  btnUpdateStatus->setAutoDefault(false);
  connect(btnUpdateStatus, &QPushButton::clicked, this,
          GatewayActionSlot([this] { btnUpdateStatusClick(); }));
  actSupport = MakeEventAction(this, "actSupport", "Support", OnSupport);
  actUnitSpecs = MakeEventAction(this, "actUnitSpecs", "Unit Specs", OnUnitSpecs);
  ObjectLink = New<TKeshObjectLink>(nullptr);
  ObjectLink->SetName("ObjectLink");
  NetworkObjectLink = New<TKeshObjectLink>(nullptr);
  NetworkObjectLink->SetName("NetworkObjectLink");

  SetActive(true);
  // The first ShowStatus must take the unreachable path: the other one calls HasStatusLEDs, which
  // uses VoltageEdit, and that is only created further down. Its text is then cleared, so the
  // raised panel leaves the page blank until the first read.
  Reachable = false;
  ShowStatus();
  Reachable = true;
  lblMessage->clear();
  pnlMessage->raise();
  pnlAdvancedParameters->hide();
  pnlAdvancedParameters->lower();
  btnUpdateStatus->hide();
  VoltageEdit = new TVoltageEdit(edtVoltageInt, edtVoltageDec, stVoltageDot);
  FormCreated();
}

TfrmStatus::~TfrmStatus() {
  delete VoltageEdit;
  FreeObject(NetworkObjectLink);
  FreeObject(ObjectLink);
}

TZarnUnit* TfrmStatus::GetUnit() const {
  // Null when nothing is bound or the bound object is no unit.
  return dynamic_cast<TZarnUnit*>(ObjectLink->GetKeshObject());
}

void TfrmStatus::BindUnit(TZarnUnit* unit) {
  ObjectLink->SetKeshObject(unit);
  if (unit) NetworkObjectLink->SetKeshObject(unit->GetNetwork());
}

void TfrmStatus::SetActive(bool value) {
  Active = value;
  for (TKeshVRCheckLED* led :
       {chkLearnActive, chkCLockGenActive, chkBurdenActive, chkRestartTimingActive,
        chkRemoteOnActive, chkRemoteOffActive, chkLocalToggleActive, chkMainsPresent}) {
    if (led == chkLearnActive && value == 1) continue;
    Recolour(led, QPalette::Highlight, LedOn);
    Recolour(led, QPalette::Base, LedOff);
  }
}

void TfrmStatus::UpdateStatus() {
  // A second call while a read is under way is dropped. TDone clears Busy and restores the cursor
  // on every way out, exceptions included.
  if (Busy) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Busy = true;
  struct TDone {
    TfrmStatus* Page;
    ~TDone() {
      Page->Busy = false;
      QApplication::restoreOverrideCursor();
    }
  } done{this};
  // Paints the page at once, before the reads begin.
  repaint();
  SyncParameters();
  ReadStatus();
}

void TfrmStatus::btnUpdateStatusClick() {
  // A click counts only while the page's parent is visible and no update is running.
  if (!parentWidget() || !parentWidget()->isVisible() || Updating || Busy) return;
  Updating = true;
  btnUpdateStatus->setEnabled(false);
  struct TDone {
    TfrmStatus* Page;
    // Runs even if the update throws, so the button cannot stay disabled.
    ~TDone() {
      Page->btnUpdateStatus->setEnabled(true);
      Page->Updating = false;
    }
  } done{this};
  UpdateStatus();
}

void TfrmStatus::SyncParameters() {
  TZarnUnit* unit = GetUnit();
  // Forgets the outcome of the previous read. Without a bound unit nothing is sent, and SyncFailed
  // ends as false, so no retry is offered.
  Reachable = unit && (unit->IsPhysicalUnitPresent() || unit->Physical);
  TimedOut = false;
  Refusal.clear();
  try {
    if (Reachable)
      unit->LoadWith({"ParameterSync", "TimeOut=" + std::to_string(ParameterSyncTimeOut)});
    SyncFailed = false;
  } catch (const EQaldoCommandError& e) {
    StatusNotRead(e);
  } catch (const EQaldoErrorPSyncUnitNotFound&) {
    // TimedOut and Refusal stay clear here, which makes ShowStatus say that the unit was not
    // found.
    Reachable = false;
    SyncFailed = true;
  }
}

void TfrmStatus::StatusNotRead(const EQaldoCommandError& failure) {
  // Unanswered or refused, the unit is there: the page offers to try again, and a refusal
  // is told in the gateway's words, not passed off as silence.
  Reachable = false;
  SyncFailed = true;
  // The voltage and the flags can both fail in one read. The first refusal's words are kept, and a
  // later one does not replace them.
  if (dynamic_cast<const EQaldoCommandTimeOut*>(&failure))
    TimedOut = true;
  else if (Refusal.empty())
    Refusal = GatewayReason(failure);
}

// A null unit gives false.
bool IsMarshallingBox(TZarnUnit* unit) {
  return dynamic_cast<TMarshallingBoxUnit*>(unit) != nullptr;
}

void TfrmStatus::ShowVoltage() {
  TZarnUnit* unit = GetUnit();
  double volts = 0;
  try {
    TOwned<TqdcGetCustom> command =
        TqdcGetCustom::Create(TqdcGetVoltage::StaticClass(), unit->GetCommunicator());
    auto* voltage = static_cast<TqdcGetVoltage*>(command.get());
    voltage->Target = unit->GetObjectPath();
    voltage->SetTimeOut(500);
    voltage->Execute();
    volts = voltage->GetVoltage();
    // Written as a negated test so that NaN becomes 0 as well, along with negative values.
    if (!(volts > 0)) volts = 0;
  } catch (const EqdcGetBadObject&) {
    // The display is still set below, to 0, so no voltage from an earlier unit or read remains.
    Reachable = false;
  } catch (const EqdcGetUnitNotFound&) {
    Reachable = false;
  } catch (const EQaldoCommandError& e) {
    // The unit answered its sync a moment ago: silence here is no unit missing.
    StatusNotRead(e);
  }
  VoltageEdit->SetValue(volts);
}

void TfrmStatus::ReadStatus() {
  if (Reachable) {
    TZarnUnit* unit = GetUnit();
    bool hasBurden = false;
    bool hasClock = false;
    TZarnInstallation* installation = InstallationOf(unit);
    TQaldoUnitCatalog* catalog = installation ? installation->GetUnitCatalog() : nullptr;
    // Without an installation, a catalogue or a known type, both traits stay false, and the burden
    // and clock flags are neither asked for nor shown.
    if (TUnitType* type =
            catalog ? FindUnitTypeByCode(catalog->Units, unit->GetUnitType()) : nullptr) {
      hasBurden = type->HasBurden->GetValue();
      hasClock = type->HasClock->GetValue();
    }
    ShowVoltage();
    try {
      // The flags are read even when the voltage failed. Reachable then stays false, so the
      // closing ShowStatus still covers the page with the message.
      ShowStatusLeds(unit, hasBurden, hasClock);
    } catch (const EQaldoCommandError& e) {
      StatusNotRead(e);
    }
    if (OnReadAdvancedStatus) OnReadAdvancedStatus(unit);
    PlaceUpdateButton();
    btnUpdateStatus->show();
  } else {
    // Nothing was read: no flag shows what an earlier read found.
    for (TKeshVRCheckLED* led : findChildren<TKeshVRCheckLED*>()) ShowNotRead(led);
  }
  ShowStatus();
}

void TfrmStatus::ShowStatusLeds(TZarnUnit* unit, bool hasBurden, bool hasClock) {
  const bool marshalling = IsMarshallingBox(unit);
  const std::string type = UpperCase(unit->GetUnitType());
  const bool noLearnStatus =
      type == UnitCodes::AudioAmplifier || type == UnitCodes::AudioAmplifierPlus;
  // Each row says whether to query a flag and when to show it. A unit without a clock is not asked
  // and its flag stays hidden; a marshalling box with a burden is asked, but the flag is hidden
  // all the same.
  const struct {
    TKeshVRCheckLED* Led;
    bool (*Query)(TQaldoObject*, bool&);
    bool Asked;
    // Shown only where the unit has the parameter; else as Shown says.
    bool ByParameter;
    bool Shown;
  } flags[] = {
      {chkLearnActive, QueryLearnActive, true, true,
       !marshalling && !noLearnStatus && !HideLearnMode},
      {chkCLockGenActive, QueryGeneratingClock, hasClock, false, hasClock},
      {chkBurdenActive, QueryBurdenActive, hasBurden, false, hasBurden && !marshalling},
      {chkRestartTimingActive, QueryRestrikeTimingActive, true, true, true},
      {chkLocalToggleActive, QueryLocalToggleActive, true, true, !marshalling},
      {chkRemoteOnActive, QueryRemoteOnActive, true, true, true},
      {chkRemoteOffActive, QueryRemoteOffActive, true, true, true},
      {chkMainsPresent, QueryMainsPresent, true, true, true},
  };
  // Declared outside the try so that the handler knows where reading stopped. If the third query
  // throws, read is 2: the first two flags keep their fresh state and the other six are cleared.
  size_t read = 0;
  try {
    for (; read < std::size(flags); ++read) {
      bool exists = false;
      const bool on = flags[read].Asked && flags[read].Query(unit, exists);
      flags[read].Led->setChecked(on);
      flags[read].Led->setVisible(flags[read].Shown && (!flags[read].ByParameter || exists));
    }
  } catch (...) {
    // A flag the refusal left unread shows nothing, never the state an earlier read left.
    for (; read < std::size(flags); ++read) ShowNotRead(flags[read].Led);
    // Passed on to ReadStatus, which records the failure for the message.
    throw;
  }
}

void TfrmStatus::ShowNotRead(TKeshVRCheckLED* led) {
  led->setChecked(false);
  led->setVisible(false);
}

void TfrmStatus::PlaceUpdateButton() {
  btnUpdateStatus->move(width() - btnUpdateStatus->width() - 10,
                        height() - btnUpdateStatus->height() - 8);
}

bool TfrmStatus::HasStatusLEDs(QGroupBox* group) const {
  // No group means the whole page, where a voltage other than 0 counts as status too.
  if (!group && VoltageEdit->GetValue() != 0) return true;
  // Tests isHidden rather than isVisible: an indicator inside a hidden group is not visible,
  // though its own flag may be on, and ShowStatus could then never bring that group back.
  for (TKeshVRCheckLED* led : findChildren<TKeshVRCheckLED*>())
    if (!led->isHidden() && (!group || group->isAncestorOf(led))) return true;
  return false;
}

std::string TfrmStatus::MessageText() const { return lblMessage->text().toStdString(); }

void TfrmStatus::ShowStatus() {
  std::string message;
  if (Reachable) {
    EnableControlTree(this, true);
    if (HasStatusLEDs()) {
      // Groups left without a single shown flag disappear. The voltage group is not among them and
      // stays.
      for (QGroupBox* group : {gbLocalToggle, gbRemote, gbGlobalStatus})
        group->setVisible(HasStatusLEDs(group));
      if (!pnlAdvancedParameters->isHidden()) pnlAdvancedParameters->raise();
    } else {
      message = "Unit does not have status parameters";
    }
  } else {
    // A refusal comes before a timeout, and only when neither was recorded is the unit called not
    // found.
    if (!Refusal.empty())
      message = "Failed to load status parameters from unit. " + GatewayRefusedSentence(Refusal);
    else
      message = TimedOut ? "Failed to load status parameters from unit"
                         : "Unit not found at this address on network";
  }
  lblMessage->setText(QString::fromStdString(message));
  if (!message.empty()) {
    pnlMessage->raise();
    if (SyncFailed && LiveUnitPresent) {
      PlaceUpdateButton();
      // Must follow the raising of the message panel, which would otherwise cover the button.
      btnUpdateStatus->raise();
      btnUpdateStatus->show();
    } else {
      btnUpdateStatus->hide();
    }
  } else {
    pnlMessage->lower();
    PlaceUpdateButton();
    btnUpdateStatus->show();
  }
  // Called last, when texts, groups and button are settled, so the handler sees the finished page.
  if (OnStatusShown) OnStatusShown(this);
}
