#include "installation/gui/Kel_TddZarnUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TfTobrinBaseGUI.h"
#include "installation/gui/Kel_TfrmSaveUnit.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TfrmSoftwareLabel.h"
#include "installation/gui/TcdGroupComboMicroButtons.h"
#include "installation/gui/TnmZarnUnit.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/TqdcPP.h"
#include "shell/Kel_TApplicationManager.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr const char* LoadingText = "Loading unit data from Network: %d%% complete";
constexpr const char* SavingText = "Saving unit data to Network: %d%% complete";
constexpr const char* BurdenText = "Applying Burden change to Network: %d%% complete";
constexpr const char* TheDatabase = "the Database";
constexpr const char* ThePhysicalUnit = "the Physical Unit";
// Asked when a save finds the unit changed since the dialog read it: 1 reads it again, 2
// writes over it, 3 (Cancel, as Escape and the close box answer) leaves the dialog as it stands,
// nothing written and no edit dropped.
constexpr int ChangedSinceReadQuestion = 20082;

std::string Percent(const char* format, int position) {
  std::string text = format;
  const size_t at = text.find("%d%%");
  return text.replace(at, 4, std::to_string(position) + "%");
}

// The message a failed read shows: 0 for an exception the dialog does not know.
int LoadFailureMessage(const std::exception_ptr& failure, std::vector<std::string>& details) {
  try {
    std::rethrow_exception(failure);
  } catch (const EQaldoUnitSpecParseError&) {
    return 20043;
  } catch (const EQaldoUnitParameterFormatError& e) {
    // The installer is told which value of which parameter the unit could not hold.
    details = zarn_agent::RefusalLines(e);
    return 20042;
  } catch (const EQaldoNoUnitSpecAvailable&) {
    return 2064;
  } catch (const EQaldoRunHaltFlagFailed&) {
    return 20046;
  } catch (const EQaldoBadUnitSpec&) {
    return 20036;
  } catch (const EQaldoNetworkLockFailed&) {
    return 20038;
  } catch (const EQaldoFailedToStartProgrammingSesssion&) {
    return 20033;
  } catch (const EQaldoUnitParameterLoadTimeout&) {
    return 20044;
  } catch (const EQaldoUnitParameterLoadFailed& e) {
    details.resize(CountPipeSeparators(e.Message));
    SplitPipeList(e.Message, details);
    return 3036;
  } catch (const EQaldoUnitAddressNotFound&) {
    return 20051;
  } catch (const EQaldoReadFailed&) {
    return 2065;
  } catch (const std::exception& e) {
    // Silence, and a refusal no row names, fail the read in the gateway's words.
    const std::string words = GatewayAnswerWords(e);
    if (words.empty()) return 0;
    details = {words};
    return 20044;
  } catch (...) {
    return 0;
  }
}

// The message of a failed save.
int SaveFailureMessage(const std::exception_ptr& failure, TZarnUnit* unit, bool database) {
  try {
    std::rethrow_exception(failure);
  } catch (const EQaldoUnitFailedToSave&) {
    return 20037;
  } catch (const EQaldoBadUnitSpec&) {
    return 20036;
  } catch (const EQaldoUnitSaveParameterNoValue&) {
    return 20032;
  } catch (const EQaldoUnitSaveParameterRangeError&) {
    return 20034;
  } catch (const EQaldoRunHaltFlagFailed&) {
    if (!database) return 20046;
    return 20037;
  } catch (const EQaldoSessionAlreadyOpen&) {
    (database ? unit->DatabaseSessionName : unit->LiveSessionName).clear();
    return 20049;
  } catch (const EUnitProgrammingNotAllowed&) {
    if (!database) return 20050;
    return 20037;
  } catch (const EQaldoUnitSavedThenFailed&) {
    return SavedThenFailedMessage;
  } catch (...) {
    return 20037;
  }
}

// What the message of a failed save names: where the save went.
std::vector<std::string> SaveFailureParams(int number, bool database) {
  if (number == 20037 || number == 20049) return {database ? TheDatabase : ThePhysicalUnit};
  return {};
}

// Shows the failure of a save; true when the save failed. A save that did not stand keeps the
// dialog open with the installer's edits, whatever failed: only a save the unit answered
// counts as done. A save whose outcome is unknown says so under the message, so that the unit
// is read before it is saved again.
bool ReportSaveFailure(const std::exception_ptr& failure, TZarnUnit* unit, bool database) {
  try {
    std::rethrow_exception(failure);
  } catch (const EQaldoHalfObjectTold&) {
    // Told where the add met it, with what stood before it.
    return true;
  } catch (const EQaldoObjectGone& gone) {
    // Nothing is left to save the edits to: the dialog goes, and the object with it.
    TellObjectGone(gone, true);
    return false;
  } catch (...) {}
  const int number = SaveFailureMessage(failure, unit, database);
  const std::vector<std::string> params = SaveFailureParams(number, database);
  try {
    std::rethrow_exception(failure);
  } catch (const EQaldoUnitSaveOutcomeUnknown& e) {
    ErrorManager()->ShowErrorWithDetails(number, params, {e.Message});
    return true;
  } catch (const EHeldWithoutNumber& e) {
    // Which unit and which object: the installer binds the unit elsewhere, nothing was sent.
    ErrorManager()->ShowErrorWithDetails(number, params, {e.Message});
    return true;
  } catch (const EQaldoUnitSavedThenFailed& e) {
    // Saved: only what followed failed.
    ShowNumberedMessage(number, {e.Message});
    return false;
  } catch (...) {}
  ShowNumberedMessage(number, params);
  return true;
}

// True when the unit (or the database) answered the save, whatever failed after it.
bool SaveStood(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EQaldoUnitSavedThenFailed&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Runs what follows a save that was not refused, the model read back from the unit. After a
// save that stood its failure (the gateway gone meanwhile) is told as itself: the save is
// done, and counts so. After a save that failed, which the installer has been told, nothing
// may call that save done: its failure is reported as any, but for the loss of the
// connection, which the gateway's watch tells once.
void AfterTheSave(bool stood, bool database, const std::function<void()>& steps) {
  try {
    steps();
  } catch (const EDirectorFailed&) {
    throw;
  } catch (const EQaldoHalfObjectTold&) {
    // Told where the add met it, with what stood before it.
  } catch (const std::exception& e) {
    if (stood)
      // The project's save is held back to the save's end, and told there when it fails.
      ShowNumberedMessage(SavedThenFailedMessage, {SavedThenFailedText(database, e.what(), false)});
    else if (!IsGatewayConnectionFailure(e) && ErrorManager())
      ErrorManager()->HandleException(e);
  }
}

}  // namespace

std::string SaveFailureText(const std::exception_ptr& failure, TZarnUnit* unit, bool database) {
  const int number = SaveFailureMessage(failure, unit, database);
  TErrorManager* manager = ErrorManager();
  const TKelError* error = manager ? manager->FindError(number, false) : nullptr;
  return error ? FormatErrorText(error, SaveFailureParams(number, database)) : std::string();
}

bool TellUnitReadFailure(TZarnUnit* unit) {
  std::vector<std::string> details;
  const int number = LoadFailureMessage(std::current_exception(), details);
  if (number == 0) return false;
  if (number == 3036 || number == 20042 || (number == 20044 && !details.empty()))
    ErrorManager()->ShowErrorWithDetails(number, {}, details);
  else if (number == 20051)
    ShowNumberedMessage(number, {std::to_string(unit->GetAddress())});
  else
    ShowNumberedMessage(number);
  return true;
}

TZarnUnit* CounterpartOf(TZarnUnit* unit) {
  TZarnNetwork* network = unit ? unit->GetNetwork() : nullptr;
  if (!network) return nullptr;
  TZarnUnitManager* other = unit->Physical ? network->Units : network->PhysicalUnits;
  for (int i = 0; i < other->GetCount(); ++i)
    if (TZarnUnit* item = other->UnitAt(i); item && item != unit &&
                                            item->GetAddress() == unit->GetAddress() &&
                                            item->IsSameUnitType(unit))
      return item;
  return nullptr;
}

TZarnUnit* TddZarnUnit::Unit() const { return dynamic_cast<TZarnUnit*>(EditedObject); }

TfTobrinBaseGUI* TddZarnUnit::BaseForm() const { return qobject_cast<TfTobrinBaseGUI*>(GetForm()); }

bool TddZarnUnit::ReadBack(TPersistableObject* target, const TRequestList& requests) {
  try {
    Request(target, false, requests);
    return true;
  } catch (const EQaldoUnitParameterFormatError& refusal) {
    // The unit and its database copy may refuse the same value: the installer reads it once.
    for (std::string& line : zarn_agent::RefusalLines(refusal))
      if (std::find(RefusedOnReadBack.begin(), RefusedOnReadBack.end(), line) ==
          RefusedOnReadBack.end())
        RefusedOnReadBack.push_back(std::move(line));
    return false;
  }
}

void TddZarnUnit::TellRefusedOnReadBack() {
  // Told as a failed read tells it, after what became of the save, also where the save's
  // failure goes on to be told above: a value the gateway holds beyond what the model can
  // hold is no failure of the save.
  std::vector<std::string> refused = std::move(RefusedOnReadBack);
  RefusedOnReadBack.clear();
  if (!refused.empty() && ErrorManager()) ErrorManager()->ShowErrorWithDetails(20042, {}, refused);
}

void TddZarnUnit::Request(TPersistableObject* target, bool save, const TRequestList& requests) {
  // Like every action of the installer, each step of the dialog (its reads, the parts of its
  // save and what follows them, its close by OK, Cancel, Esc or the close box) finds a gateway
  // lost meanwhile again first: a loss in the middle of a save leaves the steps after it
  // their gateway. The installer's click tries it once, however many of its steps ask.
  BeforeGatewayAction(true);
  if (save)
    target->SaveWith(requests);
  else
    target->LoadWith(requests);
}

// --- opening

bool TddZarnUnit::CounterpartLocked() {
  TZarnUnit* unit = Unit();
  TZarnUnit* counterpart = CounterpartOf(unit);
  if (!counterpart) return false;
  return unit->Physical ? counterpart->HasDatabaseSession() : counterpart->HasNetworkSession();
}

void TddZarnUnit::CreateForm() {
  if (!SuppressLoad) {
    ResetNote.clear();
    TZarnUnit* unit = Unit();
    TApplicationManager* manager = CurrentApplicationManager();
    TWaitCursor wait;
    const bool physical = unit->Physical;
    if (physical) {
      LoadProgressCount = 0;
      if (manager) manager->ShowProgress(Percent(LoadingText, 0), 0);
      unit->OnProgress = [this](int position, const std::string&) { LoadProgress(position); };
    }
    struct TEndProgress {
      TZarnUnit* Unit;
      bool Physical;
      ~TEndProgress() {
        if (!Physical) return;
        Unit->OnProgress = nullptr;
        if (TApplicationManager* manager = CurrentApplicationManager()) manager->HideProgress();
      }
    } end{unit, physical};
    if (CounterpartLocked()) {
      if (ShowNumberedMessage(physical ? 3165 : 3164) != 1)
        throw EDirectorFailed("Read-only opening refused");
      LoadUnit(true);
    } else {
      LoadUnit(false);
    }
  }
  ValidationList.clear();
  NoteDatabaseFields();
  HoldRepairsOfTheUnit();
  inherited::CreateForm();
}

void TddZarnUnit::HoldRepairsOfTheUnit() {
  TZarnUnit* unit = Unit();
  if (!unit) return;
  std::vector<std::string> oids{unit->GetOIDText()};
  if (TZarnUnit* counterpart = CounterpartOf(unit)) oids.push_back(counterpart->GetOIDText());
  TypedValuesWait.emplace(std::move(oids));
}

void TddZarnUnit::TakeUpWhatTheGatewayHolds() {
  TZarnUnit* unit = Unit();
  if (!unit || !AsTold) return;
  const TQaldoObjectState typed = AsTold->Typed();
  AsTold->GiveBack();
  TypedValuesWait.reset();
  try {
    // The action's first step: a gateway lost meanwhile is found again here, and what it held
    // for the unit reads or writes over nothing the installer typed.
    BeforeGatewayAction(true);
  } catch (const std::exception&) {
    // The save meets the same failure and tells it.
  }
  NoteDatabaseFields();
  AsTold.emplace(unit);
  AsTold->Put(typed);
  HoldRepairsOfTheUnit();
}

void TddZarnUnit::GiveBackWhatTheGatewayTold() {
  TZarnUnit* unit = Unit();
  if (AsTold) {
    NotGivenBack = AsTold->GiveBack();
    unit->Changed();
  }
  TypedValuesWait.reset();
}

namespace {

// The database fields of the unit: the names the dialog gives them, their values.
struct TDatabaseFieldAccess {
  const char* Name;
  TKeshAttribute* (*Of)(TZarnUnit* unit);
};
const TDatabaseFieldAccess DatabaseFieldAccess[] = {
    {"Tag Name", [](TZarnUnit* unit) -> TKeshAttribute* { return unit->TagName; }},
    {"Notes", [](TZarnUnit* unit) -> TKeshAttribute* { return unit->Description; }},
    {"Catalog Number", [](TZarnUnit* unit) -> TKeshAttribute* { return unit->CatalogNumber; }},
    // A database unit's serial number is edited here and saved with the database alone.
    {"Serial Number",
     [](TZarnUnit* unit) -> TKeshAttribute* {
       return unit->Physical ? nullptr : unit->SerialNumber;
     }},
};

}  // namespace

void TddZarnUnit::NoteDatabaseFields() {
  DatabaseFields.clear();
  TZarnUnit* unit = Unit();
  for (const TDatabaseFieldAccess& field : DatabaseFieldAccess)
    if (TKeshAttribute* attribute = field.Of(unit))
      DatabaseFields.push_back({field.Name, attribute->GetAsString()});
  UnitNameAsStored = unit->GetUnitName();
}

std::unique_ptr<TValuesLeftAlone> TddZarnUnit::LeaveAloneWhatWasNotTyped() {
  TZarnUnit* unit = Unit();
  std::vector<std::string> paths;
  for (TZarnUnit* held : {unit, CounterpartOf(unit)})
    if (held && !held->HasPlaceholderOid()) paths.push_back("!" + held->GetOIDText());
  TValuesLeftAlone::TValues values;
  ForEachDatabaseField([&values](TKeshAttribute* attribute, const TDatabaseField& noted) {
    values.emplace_back(attribute, noted.AsStored);
  });
  // A live unit's name is its programming's, which the database copy takes from it.
  if (!unit->Physical) values.emplace_back(unit->UnitName, UnitNameAsStored);
  return std::make_unique<TValuesLeftAlone>(std::move(paths), std::move(values));
}

void TddZarnUnit::ForEachDatabaseField(
    const std::function<void(TKeshAttribute*, const TDatabaseField&)>& action) {
  TZarnUnit* unit = Unit();
  for (const TDatabaseField& noted : DatabaseFields)
    for (const TDatabaseFieldAccess& field : DatabaseFieldAccess)
      if (std::string(field.Name) == noted.Name)
        if (TKeshAttribute* attribute = field.Of(unit)) action(attribute, noted);
}

void TddZarnUnit::ForEachTypedDatabaseField(
    const std::function<void(TKeshAttribute*, const TDatabaseField&)>& action) {
  ForEachDatabaseField([&action](TKeshAttribute* attribute, const TDatabaseField& noted) {
    if (attribute->GetAsString() != noted.AsStored) action(attribute, noted);
  });
}

std::vector<std::string> TddZarnUnit::TypedDatabaseFields() {
  std::vector<std::string> typed;
  ForEachTypedDatabaseField(
      [&typed](TKeshAttribute*, const TDatabaseField& noted) { typed.push_back(noted.Name); });
  return typed;
}

void TddZarnUnit::RestoreDatabaseFields() {
  ForEachTypedDatabaseField([](TKeshAttribute* attribute, const TDatabaseField& noted) {
    attribute->SetAsString(noted.AsStored);
  });
}

bool TddZarnUnit::ConfirmDroppedFields(const std::vector<std::string>& typed) {
  std::string names;
  for (size_t i = 0; i < typed.size(); ++i)
    names += (i == 0 ? "" : i + 1 == typed.size() ? " and " : ", ") + typed[i];
  const std::string text = "Please note : \r\n\r\nThe changes to " + names +
                           " are kept in the project database only: without \"Save to "
                           "Database\" they are not saved.\r\n\r\nDo you wish to proceed "
                           "with the save operation?";
  return ShowNumberedMessage(2067, {text}) == 1;
}

void TddZarnUnit::LoadUnit(bool readOnly, bool retry) {
  TZarnUnit* unit = Unit();
  unit->ReadOnly = readOnly;
  const std::string target = unit->Physical ? "" : "Database";
  const std::string first = readOnly ? "ReadOnly" : "";
  const std::string second = readOnly ? "CancellingChanges" : "";
  try {
    Request(unit, false, {"UnitAttributes", target, first, second});
    Request(unit, false, {"ProgrammingParameters", target, first, second});
    AsTold.emplace(unit);
  } catch (const EQaldoSessionLeftToItsHolder&) {
    // The installer was told of the session and left it: reading again would only ask again.
    FailLoad();
  } catch (const EQaldoSessionAlreadyOpen&) {
    if (retry) {
      // The server keeps reporting an open session: give up instead of retrying forever.
      ShowNumberedMessage(20033);
      FailLoad();
    }
    for (int pass = 0; pass < 2; ++pass) {
      unit->ReadOnly = false;
      UnlockSessionsAfterFailure();
      LoadUnit(false, true);
    }
  } catch (const EDirectorFailed&) {
    throw;
  } catch (...) {
    if (!TellUnitReadFailure(unit)) {
      UnlockSessionsAfterFailure();
      throw;
    }
    FailLoad();
  }
}

void TddZarnUnit::UnlockSessionsAfterFailure() {
  TZarnUnit* unit = Unit();
  TZarnNetwork* network = unit->GetNetwork();
  try {
    if (unit->HasNetworkSession() && network && network->LiveLock.Held)
      Request(unit, false, {"ProgrammingUnlock", "CancellingChanges"});
  } catch (...) {}
  try {
    if (unit->HasDatabaseSession() && network && network->DatabaseLock.Held)
      Request(unit, false, {"ProgrammingUnlock", "Database"});
  } catch (...) {}
}

void TddZarnUnit::FailLoad() {
  UnlockSessionsAfterFailure();
  throw EDirectorFailed("The unit could not be read");
}

void TddZarnUnit::LoadProgress(int position) {
  if (TApplicationManager* manager = CurrentApplicationManager())
    manager->ShowProgress(Percent(LoadingText, std::min(position, 100)), std::min(position, 100));
}

void TddZarnUnit::PumpProgress() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->PumpProgress();
}

// --- the form

void TddZarnUnit::BindControls() {
  inherited::BindControls();
  if (!Form) return;
  QObject::connect(Form, &QDialog::finished, Context(), Reporting([this] { FormClosed(); }));
  if (auto* ok = Form->findChild<QPushButton*>("btnOk"))
    QObject::connect(ok, &QPushButton::clicked, Context(), Reporting([this] { Ok(); }));
  if (auto* apply = Form->findChild<QPushButton*>("btnApply"))
    QObject::connect(apply, &QPushButton::clicked, Context(), Reporting([this] { Apply(); }));
  if (auto* reset = Form->findChild<QPushButton*>("btnRestoreDefaults"))
    QObject::connect(reset, &QPushButton::clicked, Context(),
                     Reporting([this] { RestoreDefaults(); }));
}

void TddZarnUnit::LoadForm() {
  inherited::LoadForm();
  if (TfTobrinBaseGUI* form = BaseForm(); form && !form->OnKeyDown) {
    form->OnKeyDown = [this](int key) { return FormKeyDown(key); };
    TfrmUnitIdentification* page = form->IdentificationPanel();
    page->lblScanHint->setVisible(!NetworkOnlyMode());
    for (QLabel* label : {page->lblScanMessage, page->lblScanSeconds, page->lblScanMessage2})
      label->hide();
  }
  AttachComboButtons();
}

void TddZarnUnit::FormActivated() {
  inherited::FormActivated();
  // A top-level window has its own task-bar entry already.
  if (TfTobrinBaseGUI* form = BaseForm())
    form->btnRestoreDefaults->setVisible(CanRestoreDefaults());
}

void TddZarnUnit::FormClosed() {
  if (IsFinished) return;
  SetFinished(true);
  Finished();
}

void TddZarnUnit::Finished() {
  // A modal dialog's closing save or cancel finishes it before its modal loop ends, and the
  // loop's end would finish it again.
  if (FinishedRun) return;
  FinishedRun = true;
  TZarnUnit* unit = Unit();
  const bool discarded = Form && Form->result() != mrOk;
  // Every step runs whatever the one before met, the director's own finish last: a director
  // left unfinished stays registered as open and keeps its network from unit actions. The
  // first failure is the one that passes on.
  TScopeEnd finish([this] { inherited::Finished(); });
  if (!unit) return;
  if (discarded) GiveBackWhatTheGatewayTold();
  TypedValuesWait.reset();
  TScopeEnd reread([this, unit, discarded] {
    if (!discarded) return;
    // Given up, the dialog only reads what the gateway holds now.
    TLook look("the unit dialog's read after Cancel");
    try {
      if (unit->Physical)
        Request(unit, false, {"UnitAttributes"});
      else
        Request(unit, false, {"UnitAttributes", "Database"});
      // What was given back is what the gateway told before the failure; where it can be
      // asked, it holds what it holds now, another program's save among it. What could not be
      // given back is read from it too.
      if (ReadAllOnDiscard || !NotGivenBack.empty())
        Request(unit, false,
                {"ProgrammingParameters", unit->Physical ? "" : "Database", "ReadOnly",
                 "CancellingChanges"});
    } catch (const std::exception& e) {
      if (!NotGivenBack.empty() && IsGatewayConnectionFailure(e)) {
        std::string names;
        for (const std::string& name : NotGivenBack) names += (names.empty() ? "" : ", ") + name;
        TellNotReadBack("the " + names + " of the unit \"" + unit->GetTagName() + "\"",
                        "What it named before the dialog's change is no longer in the project: "
                        "it is shown as it is now.");
      }
      throw;
    }
  });
  TScopeEnd unlockDatabase([this, unit] {
    if (unit->HasDatabaseSession()) Request(unit, false, {"ProgrammingUnlock", "Database"});
  });
  if (unit->HasNetworkSession())
    Request(unit, false, {"ProgrammingUnlock", discarded ? "CancellingChanges" : ""});
}

void TddZarnUnit::AttachComboButtons() {
  TfTobrinBaseGUI* form = BaseForm();
  if (!form) return;
  TfrmUnitIdentification* page = form->IdentificationPanel();
  page->cmbApplication->OnIncludeItem = [this](TKeshComboBox*, TKeshElement* item, TKeshHandle*,
                                               bool& include) {
    if (auto* application = dynamic_cast<TZarnApplication*>(item))
      IncludePrimaryApplication(application, include);
  };
  page->cmbApplication2->OnIncludeItem = [this](TKeshComboBox*, TKeshElement* item, TKeshHandle*,
                                                bool& include) {
    if (auto* application = dynamic_cast<TZarnApplication*>(item))
      IncludeSecondaryApplication(application, include);
  };
  if (!ApplicationButtons && !page->cmbApplication->isHidden())
    ApplicationButtons = new TcdApplicationComboMicroButtons(page->cmbApplication);
  if (!SecondaryApplicationButtons && !page->cmbApplication2->isHidden())
    SecondaryApplicationButtons = new TcdApplicationComboMicroButtons(page->cmbApplication2);
  if (!AreaButtons && !page->cmbArea->isHidden())
    AreaButtons = new TcdGroupComboMicroButtons(page->cmbArea);
  if (Unit() && Unit()->ReadOnly) {
    form->btnApply->setEnabled(false);
    form->btnOk->setEnabled(false);
  }
}

bool TddZarnUnit::FormKeyDown(int key) {
  if (key == Qt::Key_F10) {
    ScanBarcode();
    return true;
  }
  if (key == Qt::Key_F1) {
    if (TfTobrinBaseGUI* form = BaseForm()) form->btnHelp->click();
    return true;
  }
  return false;
}

void TddZarnUnit::ScanBarcode() {
  TfTobrinBaseGUI* form = BaseForm();
  if (!form) return;
  TfrmUnitIdentification* page = form->IdentificationPanel();
  if (form->tsUnitIdentification->isEnabled()) {
    form->pcMain->setCurrentWidget(form->tsUnitIdentification);
    page->setFocus();
    page->edtSerial->setFocus();
  }
  TApplicationManager* manager = CurrentApplicationManager();
  const std::string text = manager ? manager->ScanBarcode() : std::string();
  if (!text.empty()) ApplyScannedBarcode(text);
}

void TddZarnUnit::ApplyScannedBarcode(const std::string& text) {
  TfTobrinBaseGUI* form = BaseForm();
  if (!form) return;
  std::string serial;
  if (!ParseScannedSerialNumber(text, serial)) return;
  if (!form->Advanced) form->btnAdvancedClick();
  TfrmUnitIdentification* page = form->IdentificationPanel();
  page->edtSerial->setText(QString::fromStdString(serial));
  if (text.size() == 28) {
    page->edtCatalogNumber->setText(QString::fromStdString(Trim(text.substr(0, 11))));
    page->edtCatalogNumber->setModified(true);
  }
  if (form->pcMain->currentWidget() == form->tsUnitIdentification) page->edtSerial->setFocus();
}

// --- saving

void TddZarnUnit::WithFormDisabled(const std::function<void()>& action) {
  QPointer<TfTobrinBaseGUI> form = BaseForm();
  if (form) form->SetEnabled(false);
  struct TEnable {
    QPointer<TfTobrinBaseGUI>& Form;
    ~TEnable() {
      if (Form) Form->SetEnabled(true);
    }
  } enable{form};
  action();
}

void TddZarnUnit::Ok() { SaveClick(true); }

void TddZarnUnit::Apply() { SaveClick(false); }

void TddZarnUnit::SaveClick(bool close) {
  WithFormDisabled([&] {
    if (!Validate()) {
      ShowValidationErrors();
      return;
    }
    if (!ConfirmSaveWarnings()) return;
    RecommitActiveControl();
    Save(close);
  });
}

bool TddZarnUnit::CheckRule(bool condition, const std::string& text) {
  if (!condition) ValidationList.push_back(text);
  return condition;
}

bool TddZarnUnit::Validate() {
  ValidationList.clear();
  TZarnUnit* unit = Unit();
  std::string name = unit->GetUnitName();
  std::string tag = unit->GetTagName();
  // The edits hold what was typed, also before it is committed (a tag name of blanks never
  // reaches the unit).
  if (TfTobrinBaseGUI* form = BaseForm()) {
    name = form->IdentificationPanel()->edtUnitName->text().toStdString();
    tag = form->IdentificationPanel()->edtTagname->text().toStdString();
  }
  if (!CheckRule(!Trim(name).empty(), "Unit Name cannot be empty")) return false;
  return CheckRule(tag.empty() || !Trim(tag).empty(),
                   "Tag Name cannot contain only space characters");
}

void TddZarnUnit::ShowValidationErrors() {
  std::string text;
  for (const std::string& line : ValidationList) text += line + "\r\n";
  if (!Trim(text).empty()) ShowNumberedMessage(2066, {text});
}

bool TddZarnUnit::ConfirmSaveWarnings() {
  CollectSaveWarnings();
  if (!WarningList || WarningList->empty()) return true;
  std::string text = "Please note : \r\n\r\n";
  for (const std::string& line : *WarningList) text += line + "\r\n";
  text += "\r\nDo you wish to proceed with the save operation?";
  const bool go = ShowNumberedMessage(2067, {text}) == 1;
  WarningList->clear();
  return go;
}

void TddZarnUnit::RecommitActiveControl() {
  QWidget* focused = QApplication::focusWidget();
  if (!Form || !focused || focused->window() != Form) return;
  // Leaving the control writes its value to the unit.
  focused->clearFocus();
  focused->setFocus();
}

void TddZarnUnit::EnsureDefaultNames() {
  TZarnUnit* unit = Unit();
  if (unit->GetTagName().empty()) unit->TagName->SetAsString("NEWUNIT");
  if (unit->GetUnitName().empty()) unit->SetUnitName("NEWUNIT");
}

void TddZarnUnit::Save(bool close) {
  TZarnUnit* unit = Unit();
  TfTobrinBaseGUI* form = BaseForm();
  TProject* project = unit->GetNetwork() ? unit->GetNetwork()->GetProject() : nullptr;
  bool toUnit = false;
  bool toDatabase = false;
  bool databaseFailed = false;
  bool unitFailed = false;
  UnitSaved = false;
  DatabaseSaved = false;
  RefusedOnReadBack.clear();
  bool ended = false;
  TScopeEnd noteFailure([&] {
    if (!ended || databaseFailed || unitFailed) ReadAllOnDiscard = true;
  });
  try {
    // Batch, form, wait counter and saving mark end whichever way the save ends: a batch left
    // open would hold back the project's saves for the rest of the session.
    TSaveBatch batch(project);
    QPointer<TfrmSaveUnit> where = new TfrmSaveUnit(Form);
    TScopeEnd freeWhere([where] { delete where.data(); });
    {
      TWaitCursor wait;
      unit->Saving = true;
      TScopeEnd endSaving([unit] {
        unit->Saving = false;
        unit->GroupsRead = false;
        unit->LevelsRead = false;
      });
      // What was typed into the database's fields, before a default name fills an empty one.
      const std::vector<std::string> typed = TypedDatabaseFields();
      EnsureDefaultNames();
      if (!unit->Physical) {
        const bool live = unit->IsPhysicalUnitPresent();
        where->chkUnit->setChecked(live);
        where->chkUnit->setEnabled(live);
        // The unit lives in the database: what was typed there goes there unless refused.
        where->chkDatabase->setChecked(!typed.empty());
      } else {
        where->chkDatabase->setChecked(unit->IsDatabaseUnitPresent());
        where->chkUnit->setChecked(true);
      }
      // A database field typed into is never dropped without a word: OK without the database
      // asks first, and a save so agreed leaves the fields as the database holds them.
      where->OnConfirm = [&typed, where, this] {
        return typed.empty() || where->chkDatabase->isChecked() || ConfirmDroppedFields(typed);
      };
      where->SetChangesOnlyOption(unit->OffersChangesOnly);
      if (form) form->raise();
      if (ExecModal(*where) == mrOk) {
        // The press that accepts the targets tries a lost gateway for the save: here, once.
        TakeUpWhatTheGatewayHolds();
        const std::unique_ptr<TValuesLeftAlone> leftAlone = LeaveAloneWhatWasNotTyped();
        toUnit = where->chkUnit->isChecked();
        toDatabase = where->chkDatabase->isChecked();
        const bool changesOnly = where->rbSaveChangesOnly->isChecked();
        if (!toDatabase) RestoreDatabaseFields();
        auto saveDatabase = [&] {
          if (!unit->IsDatabaseUnitPresent()) {
            try {
              AddToDatabase();
            } catch (const EQaldoHalfObjectTold&) {
              // Told where the add met it, with what stood before it.
              databaseFailed = true;
            } catch (...) {
              ShowNumberedMessage(20019);
              databaseFailed = true;
            }
          }
          if (!databaseFailed) databaseFailed = !SaveToDatabase();
          if (DatabaseSaved) NoteDatabaseFields();
        };
        // What the unit saved is told with a half-made database copy that follows it.
        TSaveRoad unitRoad(false, nullptr);
        auto saveUnit = [&] {
          unitFailed = !SaveToUnit(changesOnly);
          if (UnitSaved) unitRoad.SaveStood();
        };
        // The target the dialog read goes first. Where it no longer holds what the dialog read
        // and the installer does not write over it (he reads it again, or leaves the dialog as
        // it stands), the other target is not written either: nothing of the dialog's may stand
        // anywhere once he is told that its changes are dropped or that nothing was written.
        Declined = false;
        if (unit->Physical) {
          if (toUnit) saveUnit();
          if (toDatabase && !Declined) saveDatabase();
        } else {
          if (toDatabase) saveDatabase();
          if (toUnit && !Declined) saveUnit();
        }
        if (toUnit || toDatabase) {
          unit->GroupsRead = false;
          unit->LevelsRead = false;
          unit->GroupsPinned = false;
          unit->Changed();
        }
      } else {
        close = false;
      }
    }
    const bool failed = databaseFailed || unitFailed;
    // A part that failed may have lost the connection: the project's save the batch holds back
    // for a part that stood finds the gateway again first, as every step of the dialog does.
    if (failed) try {
        BeforeGatewayAction(true);
      } catch (...) {}
    // A failed save keeps the dialog and its sessions: the user may try again.
    if (close && !failed) {
      try {
        if (toUnit && unit->HasNetworkSession()) Request(unit, false, {"ProgrammingUnlock"});
        if (toDatabase && unit->HasDatabaseSession())
          Request(unit, false, {"ProgrammingUnlock", "Database"});
      } catch (...) {}
    }
  } catch (const EDirectorFailed&) {
    TellRefusedOnReadBack();
    throw;
  } catch (const std::exception& e) {
    // The project's save, held back to the batch's end, runs after the sessions ended: its
    // failure, as any after a save that stood, is told as itself and the save counts as done.
    if (!UnitSaved && !DatabaseSaved) {
      TellRefusedOnReadBack();
      throw;
    }
    ShowNumberedMessage(SavedThenFailedMessage,
                        {SavedThenFailedText(!UnitSaved, e.what(), project && project->SaveOwed)});
  }
  TellRefusedOnReadBack();
  ended = true;
  if (unit->Physical ? UnitSaved : DatabaseSaved) AsTold.emplace(unit);
  // The fields kept by the database are as the database holds them, whichever target stood.
  if (AsTold)
    ForEachDatabaseField([this](TKeshAttribute* attribute, const TDatabaseField& noted) {
      AsTold->TakeAsStored(attribute->GetName(), noted.AsStored);
    });
  if (!close || databaseFailed || unitFailed) {
    if (form) form->raise();
    return;
  }
  if (Form) {
    Form->setResult(mrOk);
    SetFinished(true);
    Form->done(mrOk);
  }
  Finished();
}

bool TddZarnUnit::WriteParameters(bool database, const TRequestList& requests) {
  TZarnUnit* unit = Unit();
  for (;;) {
    try {
      Request(unit, true, requests);
      return true;
    } catch (const EQaldoUnitChangedSinceRead& e) {
      TZarnUnit::TParametersRead& read = unit->ParametersRead(database);
      const int answer = ShowNumberedMessage(ChangedSinceReadQuestion,
                                             {database ? TheDatabase : ThePhysicalUnit, e.Message});
      if (answer == 2) {
        // Knowingly: what the unit holds now counts as read, and is written over.
        read.AsRead = read.FoundSince;
        continue;
      }
      Declined = true;
      if (answer == 1) ReadAgain();
      return false;
    }
  }
}

void TddZarnUnit::ReadAgain() {
  TZarnUnit* unit = Unit();
  const std::string target = unit->Physical ? "" : "Database";
  ReadBack(unit, {"UnitAttributes", target, "", ""});
  ReadBack(unit, {"ProgrammingParameters", target, "", ""});
  AsTold.emplace(unit);
}

bool TddZarnUnit::SaveToDatabase() {
  TZarnUnit* unit = Unit();
  bool result = true;
  try {
    if (!WriteParameters(true, {"ProgrammingParameters", "Database"})) return false;
    DatabaseSaved = true;
  } catch (const EDirectorFailed&) {
    throw;
  } catch (const EQaldoObjectGone&) {
    // Told that nothing of the change was saved: the unit on the bus is not written either.
    Declined = true;
    result = !ReportSaveFailure(std::current_exception(), unit, true);
  } catch (...) {
    DatabaseSaved = SaveStood(std::current_exception());
    result = !ReportSaveFailure(std::current_exception(), unit, true);
  }
  if (TZarnUnit* copy = unit->Physical ? CounterpartOf(unit) : nullptr) {
    copy->Groups->Clear();
    copy->GroupsPinned = false;
    copy->GroupsRead = false;
    auto readBack = [&] {
      // Groups of which one was refused are read again where they are next shown.
      const bool whole = ReadBack(copy, {"Groups"});
      copy->GroupsPinned = whole;
      copy->GroupsRead = whole;
      copy->Groups->Changed();
    };
    if (result)
      AfterTheSave(DatabaseSaved, true, readBack);
    else
      readBack();
    // The copy holds the dialog's applications only where the database took them.
    if (DatabaseSaved) {
      copy->SetApplication(unit->GetApplication());
      copy->SetApplication2(unit->GetApplication2());
    }
    copy->Changed();
  }
  return result;
}

void TddZarnUnit::ShowProgressText(const char* format, int position, QWidget* owner) {
  if (TApplicationManager* manager = CurrentApplicationManager())
    manager->ShowProgress(Percent(format, position), position, owner);
}

void TddZarnUnit::SaveProgress(int position) {
  ShowProgressText(SavingText, std::min(position, 100), Form);
}

void TddZarnUnit::BurdenProgress(int position) {
  ShowProgressText(BurdenText, std::min(position, 100), Form);
}

bool TddZarnUnit::SaveToUnit(bool changesOnly) {
  TZarnUnit* unit = Unit();
  bool result = true;
  ShowProgressText(SavingText, 0, Form);
  TScopeEnd closeProgress([] {
    if (TApplicationManager* manager = CurrentApplicationManager()) manager->HideProgress();
  });
  {
    unit->OnProgress = [this](int position, const std::string&) { SaveProgress(position); };
    TScopeEnd dropHandler([unit] { unit->OnProgress = nullptr; });
    try {
      if (!WriteParameters(false, changesOnly && unit->OffersChangesOnly
                                      ? TRequestList{"ProgrammingParameters", "Unit", "ChangesOnly"}
                                      : TRequestList{"ProgrammingParameters", "Unit"}))
        return false;
      UnitSaved = true;
      if (unit->BurdenChanged()) {
        BurdenProgress(0);
        for (int step = 1; step <= 9; ++step) {
          plat::Sleep(200);
          BurdenProgress(step * 10);
        }
        Request(unit, true, {"Burden", "Unit"});
        BurdenProgress(100);
        unit->BurdenAsRead = unit->GetBurden();
      }
    } catch (...) {
      UnitSaved = UnitSaved || SaveStood(std::current_exception());
      result = !ReportSaveFailure(std::current_exception(), unit, false);
    }
  }
  if (!result) return false;
  // What the unit saved is told with whatever the read after it leaves half made.
  TSaveRoad saved(false, nullptr);
  if (UnitSaved) saved.SaveStood();
  AfterTheSave(UnitSaved, false, [&] {
    if (unit->Physical) {
      unit->Groups->Clear();
      ReadBack(unit, {"ResyncUnitQuick"});
      ReadBack(unit, {"PhysicalApplication"});
      ReadBack(unit, {"PhysicalGroups"});
      unit->Changed();
    } else if (TZarnUnit* live = CounterpartOf(unit)) {
      live->Groups->Clear();
      ReadBack(live, {"ResyncUnitQuick"});
      ReadBack(live, {"PhysicalGroups"});
      live->SetUnitName(unit->GetUnitName());
      live->SetApplication(unit->GetApplication());
      live->SetApplication2(unit->GetApplication2());
      live->Changed();
    }
  });
  return true;
}

void TddZarnUnit::AddToDatabase() {
  TZarnUnit* unit = Unit();
  TZarnNetwork* network = unit->GetNetwork();
  const std::string firmware =
      unit->GetFirmwareVersion().empty() ? "1.00" : unit->GetFirmwareVersion();
  TZarnUnit* copy = UnitTypeFactory()->CreateUnit(unit->GetUnitType(), firmware);
  copy->SetSerialNumber(unit->GetSerialNumber());
  copy->CatalogNumber->SetAsString(unit->CatalogNumber->GetAsString());
  copy->SetUnitType(unit->GetUnitType());
  copy->SetAddress(unit->GetAddress());
  copy->SetUnitAddress(unit->GetAddress());
  copy->SetState("New");
  copy->SetFirmwareVersion(unit->GetFirmwareVersion());
  copy->TagName->SetAsString(unit->GetTagName());
  network->Units->Add(copy);
  copy->SetWorkSpace(network->GetWorkSpace());
  SaveNewOrTakeOutThrough(copy, [&] { Request(copy, true, {""}); });
  if (TProject* project = network->GetProject()) Request(project, true, {"ProjectSave"});
  if (Browser && UnitNodeManagerFactory()) {
    // The network's change may have listed the copy already.
    if (!BrowserListItemOf(Browser, copy))
      BrowserAddListItem(Browser, copy,
                         UnitNodeManagerFactory()->CreateNodeManager(copy->GetUnitType()));
    BrowserSelectListItemByObject(Browser, copy);
  }
}

void TddZarnUnit::RestoreDefaults() {
  if (ShowNumberedMessage(20029, {ResetNote}) != 1) return;
  BeforeGatewayAction(true);
  TfTobrinBaseGUI* form = BaseForm();
  const bool advancedEnabled = form && form->btnAdvanced->isEnabled();
  bool done = false;
  {
    QPointer<TfTobrinBaseGUI> guard = form;
    if (form) form->SetEnabled(false);
    TWaitCursor wait;
    struct TRestore {
      QPointer<TfTobrinBaseGUI>& Form;
      bool Advanced;
      ~TRestore() {
        if (!Form) return;
        Form->SetEnabled(true);
        if (Form) Form->btnAdvanced->setEnabled(Advanced);
      }
    } restore{guard, advancedEnabled};
    if (ConfirmReset()) {
      Request(Unit(), false, {"ResetToDefaults"});
      done = true;
    }
  }
  if (done && ReportReset()) ShowNumberedMessage(20030);
}

void TddZarnUnit::BeforeDestruction() {
  TypedValuesWait.reset();
  delete AreaButtons.data();
  delete ApplicationButtons.data();
  delete SecondaryApplicationButtons.data();
  WarningList.reset();
  inherited::BeforeDestruction();
}
