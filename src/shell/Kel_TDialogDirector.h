// Dialog directors: a mediator that owns one form, binds the form's controls to itself,
// fills the form, shows it modal or modeless, writes the data-aware controls back, and
// keeps the positions of the form's toolbars in the user's key store under the shell's
// registry base and its class name.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TBaseObject.h"

class QObject;
class QWidget;
class TFoundationObject;

// A director that declines to open; openers ignore it.
KEL_EXCEPTION(EDirectorFailed, Exception)

// Modal results of the forms and message boxes; any other value is no answer.
enum TModalAnswer : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

enum : uint8_t { dmModal = 0, dmModeless = 1 };

class TDialogDirector : public TBASEObject {
  KEL_CLASS(TDialogDirector, TBASEObject)
 public:
  TDialogDirector();
  ~TDialogDirector() override;
  TDialogDirector(const TDialogDirector&) = delete;
  TDialogDirector& operator=(const TDialogDirector&) = delete;

  // Made by CreateForm; released (deferred) when the director goes.
  QPointer<QDialog> Form;
  // 0 modal, 1 modeless; any other value builds the form without showing it, for the
  // caller to place.
  uint8_t DisplayMode = dmModal;
  std::function<void(TDialogDirector* Sender)> OnFinished;
  bool IsFinished = false;

  virtual void BindControls() {}
  virtual void LoadForm() {}
  // The form became the active window.
  virtual void FormActivated() {}
  // Sets IsFinished, then tells OnFinished.
  virtual void Finished();
  // Writes every bound data-aware control of the container back to its attribute, through
  // group boxes, panels and the pages of page controls.
  virtual void CommitControls(QWidget* container);
  virtual void Init() {}
  virtual void CreateForm() {}
  // Modal: true when the form closed with OK. Modeless: true once shown. Other modes: false,
  // the form built but hidden.
  virtual bool Execute();

  void SetFinished(bool value) { IsFinished = value; }
  // The form and every toolbar among its components.
  void HideForm();
  void ShowForm();
  // Sets the form's modal result; inside its modal loop this ends the loop.
  void SetModalResult(int result);
  // The key under which the toolbar positions are kept.
  std::string ToolbarKey() const;

  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  // The receiver of the director's connections to its form: they end with the director,
  // while the released form may still be alive.
  QObject* Context();

 private:
  std::unique_ptr<QObject> FContext;
  bool InModalLoop = false;
};

// A director that edits one framework object, with OK and Cancel.
class TddFoundationObject : public TDialogDirector {
  KEL_CLASS(TddFoundationObject, TDialogDirector)
 public:
  TFoundationObject* EditedObject = nullptr;  // not owned

  QDialog* GetForm() const { return Form; }
  // Also binds a "btnCancel" of the form to Cancel.
  void BindControls() override;
  // Commits the form; with a valid object the modal result becomes OK.
  virtual void Ok();
  // Modal result Cancel, finished, form closed, then Finished.
  virtual void Cancel();
};

// Toolbar positions of a form under a key of the user's key store.
void SaveToolbarPositions(QWidget* form, const std::string& key);
void LoadToolbarPositions(QWidget* form, const std::string& key);
