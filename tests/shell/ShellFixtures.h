// Small directors, forms and model objects for the shell tests.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "shell/Kel_TDialogDirector.h"

// An edited object whose validation the test decides.
class TEditedThing : public TKeshObject {
  KEL_CLASS(TEditedThing, TKeshObject)
 public:
  using inherited::inherited;
  bool Valid = true;
  bool Validate() override { return Valid; }
};

// A form with OK and Cancel buttons.
inline QDialog* MakeOkCancelForm() {
  auto* form = new QDialog;
  form->setObjectName("frmTest");
  auto* layout = new QVBoxLayout(form);
  auto* ok = new QPushButton("OK", form);
  ok->setObjectName("btnOk");
  auto* cancel = new QPushButton("Cancel", form);
  cancel->setObjectName("btnCancel");
  layout->addWidget(ok);
  layout->addWidget(cancel);
  return form;
}

// A director whose form the test makes; OK is bound to Ok. Counts its live instances and
// the calls of its finished callback.
class TTestDirector : public TddFoundationObject {
  KEL_CLASS(TTestDirector, TddFoundationObject)
 public:
  TTestDirector() { ++Live; }
  ~TTestDirector() override { --Live; }

  static inline int Live = 0;
  static inline std::function<QDialog*()> MakeForm = MakeOkCancelForm;
  // Raised by CreateForm when set.
  static inline bool FailOpen = false;
  int Activations = 0;

  void CreateForm() override {
    if (FailOpen) throw EDirectorFailed("declined");
    Form = MakeForm();
  }
  void BindControls() override {
    inherited::BindControls();
    if (auto* ok = Form->findChild<QPushButton*>("btnOk"))
      QObject::connect(ok, &QPushButton::clicked, Context(), [this] { Ok(); });
  }
  void FormActivated() override { ++Activations; }
};

// A second class, for the shared key of toolbar positions.
class TOtherTestDirector : public TTestDirector {
  KEL_CLASS(TOtherTestDirector, TTestDirector)
};

// Runs the deferred deletions of released forms.
inline void FlushDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
