#include "keshgui/Kel_TKeshCheckBox.h"

#include <QSignalBlocker>
#include <memory>

#include "keshgui/ReportingApplication.h"
#include "keshgui/QtMessagePump.h"

TKeshCheckBox::TKeshCheckBox(QWidget* parent)
    : QCheckBox(parent),
      TKeshBoundControl(this),
      KeshController(New<TKeshBooleanController>(this)) {
  KeshController->UpdateMode = umChange;
  KeshController->OnValueChange = [this](TObject*, TKeshElement* element, const std::string&) {
    ShowChecked(KeshController->GetValue());
    setEnabled(element != nullptr);
  };
  KeshController->OnActiveChange = [this](TObject*) {
    ShowChecked(KeshController->IsEffective() && KeshController->GetValue());
  };
  // The box's own showing is told from a tick as the signal comes; a tick Qt makes inside a
  // wait writes the model once the wait is over.
  InputStep = std::make_unique<TViewStep>(
      this, [this] { ControlChanged(); }, TStepNeeds::View);
  connect(this, &QCheckBox::toggled, this, Reporting([this] {
            if (!Showing) (*InputStep)();
          }));
}

TKeshCheckBox::~TKeshCheckBox() {
  BeginDestruction();
  KeshController->OnValueChange = nullptr;
  KeshController->OnActiveChange = nullptr;
  FreeAndNil(KeshController);
}

void TKeshCheckBox::Loaded() {
  if (AutoDisable) setEnabled(false);
  KeshController->SetActive(true);
}

// Showing a value is no click: nobody hears of it.
void TKeshCheckBox::ShowChecked(bool checked) {
  Showing = true;
  ValueShown();
  {
    QSignalBlocker quiet(this);
    setChecked(checked);
  }
  Showing = false;
}

void TKeshCheckBox::ControlChanged() {
  Guarded([this] {
    KeshController->SetValue(isChecked());
    if (AutoDisable) setEnabled(KeshController->IsEnabled());
  });
}

void TKeshCheckBox::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QCheckBox::focusOutEvent(event);
    CommitOnExit(event, KeshController);
  });
}
