#include "keshgui/Kel_TKeshCheckBox.h"

#include <QSignalBlocker>

#include "keshgui/ReportingApplication.h"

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
  connect(this, &QCheckBox::toggled, this, Reporting([this] {
            if (!Showing) ControlChanged();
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
