// The application shell of the installation dialogs: one nested wait cursor, one wait form,
// one progress form, one open editor per edited object, the barcode scan, the registry base
// of the shell's keys and the start-up check for the XML reader.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_TBaseObject.h"

class QWidget;
class TDialogDirector;
class TFoundationObject;
class TKelToolbox;
class TfrmDelay;
class TfrmProgressBar;

// Error 100002: the XML reader cannot be made.
class TMSXMLError : public TKelError {
  KEL_CLASS(TMSXMLError, TKelError)
 public:
  TMSXMLError();
};

// Error 100000: a failure that carries no number of its own (the error manager's
// HandleException), shown with the failure's message and its class. Each program that routes
// failures to the error manager registers it at its start; a second call does nothing.
inline constexpr int32_t UnexpectedFailureError = 100000;
void RegisterUnexpectedFailureError();

// The prefix of every key of the shell until the program sets its own.
inline constexpr const char* DefaultRegistryBase = "Software\\Quarvelco\\";

// Where answer 2 of error 100002 sends the user.
inline constexpr const char* XmlParserWebPage = "https://www.quarvelco.com/support/xmlparser";

// Whether the XML reader can be made; tests replace it (empty restores the real one).
using TXmlReaderProbe = std::function<bool()>;
void SetXmlReaderProbe(TXmlReaderProbe probe);

class TApplicationManager : public TBASEObject {
  KEL_CLASS(TApplicationManager, TBASEObject)
 public:
  // Shows the hourglass.
  TApplicationManager();
  ~TApplicationManager() override;
  TApplicationManager(const TApplicationManager&) = delete;
  TApplicationManager& operator=(const TApplicationManager&) = delete;

  TKelToolbox* Toolbox;  // not owned: the global toolbox
  std::string RegistryBase = DefaultRegistryBase;
  int32_t WaitCount = 0;
  // The modeless editors opened here; a director is freed when it leaves the list.
  std::vector<TDialogDirector*> OpenDirectors;
  // Told after directors left the list (closed, or their forms found gone), once they are
  // freed: a step that waits for no dialog to edit what it changes looks again.
  std::function<void()> OnDirectorsLeft;
  QPointer<TfrmDelay> WaitForm;
  QPointer<TfrmProgressBar> ProgressForm;
  TDialogDirector* MainDirector = nullptr;  // owned
  QPointer<QWidget> SplashForm;
  uint32_t SplashStartTick = 0;
  bool ShowSplash = false;
  bool CheckParser = false;
  bool Aborted = false;

  virtual void DirectorOpened(TDialogDirector* director) {}
  virtual void DirectorClosed(TDialogDirector* director) {}
  virtual void Initialize();
  virtual void Run();

  // Makes a form of the class into the reference, as the application's forms are made.
  template <class F>
  F* CreateForm(F*& reference) {
    reference = new F();
    PrepareForm(reference);
    return reference;
  }

  void BeginWait();
  // Never below 0; at 0 the default cursor.
  void EndWait();

  // The owner, when none is given, is the main form.
  void ShowWaitForm(const std::string& text, bool showAnimation = true, QWidget* owner = nullptr);
  void HideWaitForm();
  // True without a wait form; else whether Escape was pressed before this call pumped.
  bool WaitFormCancelled();
  void ResetWaitCancel();

  void ShowProgress(const std::string& text, int percent, QWidget* owner = nullptr);
  void PumpProgress();
  void HideProgress();

  // Opens a modeless director of the class (a TddFoundationObject) for the object, or
  // brings the one that edits it already to the front. A director that fails to open is
  // freed and its exception passes.
  void OpenDirector(TFoundationObject* object, TClass directorClass);
  bool IsObjectEdited(TFoundationObject* object) const;
  // The last open director that edits the object.
  TDialogDirector* FindDirector(TFoundationObject* object) const;
  void BringDirectorToFront(TFoundationObject* object);
  // The finished callback of the directors opened here: frees every finished one.
  void DirectorFinished(TDialogDirector* director);
  // Brings every open form to the front and frees the directors whose form is gone or
  // hidden; answers whether the last form examined is visible.
  bool CheckOpenDirectors();
  int OpenDirectorCount() const { return static_cast<int>(OpenDirectors.size()); }

  // The splash form's click handler: its time is up.
  void ShortenSplash();
  // The scanned text, or empty when the scan was cancelled.
  std::string ScanBarcode();
  // Whether the XML reader can be made; when not and showMessage is set, error 100002
  // asks whether to continue (abort stays clear), to install the reader or to cancel.
  bool CheckXmlParser(bool& abort, bool showMessage);

  void BeforeDestruction() override;

 private:
  static void PrepareForm(QWidget* form);
  QPointer<QObject> SplashClick;
  void FreeDirectorAt(size_t index);
  void TellDirectorsLeft();
};
