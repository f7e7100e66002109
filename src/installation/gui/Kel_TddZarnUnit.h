// The director of every unit dialog: it reads the unit (opening its programming session),
// keeps the dialog read-only while the unit's counterpart is being programmed elsewhere,
// saves to the physical unit and the project database, resets to defaults, offers the barcode
// scan of the serial number, and ends the sessions when the dialog closes.
#pragma once

#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshAgent.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoObject.h"
#include "shell/Kel_TDialogDirector.h"

class TBrowserContext;
class TKeshAttribute;
class TPersistableObject;
class TZarnApplication;
class TZarnUnit;
class TcdApplicationComboMicroButtons;
class TcdGroupComboMicroButtons;
class TfTobrinBaseGUI;

class TddZarnUnit : public TddFoundationObject {
  KEL_CLASS(TddZarnUnit, TddFoundationObject)
 public:
  int LoadProgressCount = 0;
  std::vector<std::string> ValidationList;
  std::unique_ptr<std::vector<std::string>> WarningList;
  QPointer<TcdApplicationComboMicroButtons> ApplicationButtons;           // owned
  QPointer<TcdApplicationComboMicroButtons> SecondaryApplicationButtons;  // owned
  QPointer<TcdGroupComboMicroButtons> AreaButtons;                        // owned
  TBrowserContext* Browser = nullptr;                                     // not owned
  std::string ResetNote;
  // Skips reading the unit in CreateForm.
  bool SuppressLoad = false;

  TZarnUnit* Unit() const;
  TfTobrinBaseGUI* BaseForm() const;

  void BindControls() override;
  void LoadForm() override;
  void FormActivated() override;
  void Finished() override;
  void CreateForm() override;
  // Validates, confirms the warnings and saves, closing the dialog.
  void Ok() override;

  virtual void PumpProgress();
  virtual void SaveHook() {}
  // The same as Ok, keeping the dialog open.
  virtual void Apply();
  virtual bool Validate();
  virtual void CollectSaveWarnings() {}
  // False only when the save failed.
  virtual bool SaveToDatabase();
  virtual bool SaveToUnit(bool changesOnly);
  virtual void IncludePrimaryApplication(TZarnApplication* application, bool& include) {}
  virtual void IncludeSecondaryApplication(TZarnApplication* application, bool& include) {}
  virtual bool CanRestoreDefaults() { return false; }
  // Whether a reset to defaults is carried out; families that offer the reset decide.
  virtual bool ConfirmReset() { return false; }
  virtual bool ReportReset() { return false; }

  void FormClosed();
  void AttachComboButtons();
  // A key of any control of the form; true when it was taken.
  bool FormKeyDown(int key);
  void ScanBarcode();
  void ApplyScannedBarcode(const std::string& text);
  void LoadProgress(int position);
  void SaveProgress(int position);
  void BurdenProgress(int position);
  // Saves to the chosen targets; with close, a complete save closes the dialog.
  void Save(bool close);
  void AddToDatabase();
  void RestoreDefaults();
  void EnsureDefaultNames();
  bool CheckRule(bool condition, const std::string& text);

  void BeforeDestruction() override;

 protected:
  // Every request to the unit and its counterpart goes through here.
  virtual void Request(TPersistableObject* target, bool save, const TRequestList& requests);
  // A read after a save, or of a unit the save found changed: a value the model cannot hold
  // stops no other read and is kept, each refused value once, to be told when the save ends.
  // False when a value was refused.
  bool ReadBack(TPersistableObject* target, const TRequestList& requests);
  // What the reads of the save refused, told once as the read error 20042.
  void TellRefusedOnReadBack();
  // Ok and Apply: validation, warnings, commit and save, the form disabled meanwhile.
  void SaveClick(bool close);
  // The form disabled while the action runs, enabled again after it when it still exists.
  void WithFormDisabled(const std::function<void()>& action);
  void RecommitActiveControl();

 private:
  void LoadUnit(bool readOnly, bool retry = false);
  bool CounterpartLocked();
  void UnlockSessionsAfterFailure();
  [[noreturn]] void FailLoad();
  void ShowValidationErrors();
  bool ConfirmSaveWarnings();
  void ShowProgressText(const char* format, int position, QWidget* owner);
  // The save request of the parameters to the target. When the unit no longer holds what the
  // dialog read, the installer chooses to read it again or to write his values over the
  // others knowingly. False when nothing was written.
  bool WriteParameters(bool database, const TRequestList& requests);
  // The unit's attributes and parameters read again, as the dialog's opening reads them.
  void ReadAgain();
  // The fields the dialog marks "(db)", and a database unit's serial number, as the database
  // held them when the dialog read the unit or last saved it to the database: what the
  // installer typed there is saved only with the database.
  struct TDatabaseField {
    const char* Name;
    std::string AsStored;
  };
  std::vector<TDatabaseField> DatabaseFields;
  // A database unit's name as the database held it, noted with the fields.
  std::string UnitNameAsStored;
  void NoteDatabaseFields();
  // The values of the unit the installer left as the dialog found them, on the unit's paths and
  // its counterpart's: a save's write of one of them is not sent, and another program's change
  // of it stands.
  std::unique_ptr<TValuesLeftAlone> LeaveAloneWhatWasNotTyped();
  std::vector<std::string> TypedDatabaseFields();
  void RestoreDatabaseFields();
  void ForEachDatabaseField(
      const std::function<void(TKeshAttribute*, const TDatabaseField&)>& action);
  void ForEachTypedDatabaseField(
      const std::function<void(TKeshAttribute*, const TDatabaseField&)>& action);
  // Asks whether to save without the database and so drop what was typed there.
  bool ConfirmDroppedFields(const std::vector<std::string>& typed);
  bool FinishedRun = false;
  // The save under way was answered by the unit, by the database: what fails after it is
  // told as following a save that stood.
  bool UnitSaved = false;
  bool DatabaseSaved = false;
  // The installer chose not to write over a target changed since the dialog read it, or was
  // told that another program deleted the database copy: the other target is not written.
  bool Declined = false;
  // What the reads of the save under way refused, one line for each value.
  std::vector<std::string> RefusedOnReadBack;
  // The unit's values as the gateway last told them: read when the dialog opened or read the
  // unit again, saved to the unit's own target, or taken up at the start of a save. Cancel
  // gives them back before it reads the unit again, so that what the unit never took leaves
  // the model whatever that read meets.
  std::optional<TQaldoObjectState> AsTold;
  // From the read to the close the model holds what the installer types before it is saved:
  // nothing held for the unit runs meanwhile but where TakeUpWhatTheGatewayHolds lets it.
  std::optional<THeldRepairsWaitFor> TypedValuesWait;
  void HoldRepairsOfTheUnit();
  // At the start of a save: what the installer typed is taken out, what was held for the unit
  // runs on what the gateway last told, and the typed values go back on top of what it holds
  // now. The save then writes exactly them.
  void TakeUpWhatTheGatewayHolds();
  // Cancel, Esc or the close box: the unit as the gateway last told it, what was held for it
  // free to run with the read that follows.
  void GiveBackWhatTheGatewayTold();
  // What the give-back could not put back, read again from the gateway or told.
  std::vector<std::string> NotGivenBack;
  // A save of this dialog failed: its session may have gone with the link, and another
  // program may have written the unit since it was told. Cancel then reads all of the unit
  // again, not only its attributes.
  bool ReadAllOnDiscard = false;
};

// The unit of the other list (database or physical) at the unit's address, of the same model.
TZarnUnit* CounterpartOf(TZarnUnit* unit);
// The words of the numbered message the unit dialog shows for a save of the unit (to the
// database copy or to the unit) that failed so; empty when no such message is registered.
std::string SaveFailureText(const std::exception_ptr& failure, TZarnUnit* unit, bool database);
// Tells the failure in flight of a read of the unit as the unit dialog tells its read's
// failure; false, telling nothing, for one the dialog has no words for.
bool TellUnitReadFailure(TZarnUnit* unit);
