/*
 * Supplies the shell's toolbox, a single object that owns groups of helper functions and is
 * reached through KelToolbox between its initialisation and finalisation. The code here covers
 * combo and child control helpers, shared file and font dialogs, and an error box with help on F1.
 * The dialogs are made on first request and then reused, while the groups themselves are made and
 * freed with the toolbox.
 */
#include "shell/Kel_TKelToolbox.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"

namespace {

TKelToolbox* TheKelToolbox = nullptr;

// Makes comparison ignore case and surrounding blanks: " Blue " and "BLUE" both become "BLUE".
std::string Normalised(const std::string& text) { return UpperCase(Trim(text)); }

// Only direct children are switched, and the container itself keeps its state. Deeper controls
// follow because Qt disables the descendants of a disabled widget. Child windows are left alone.
void SetChildControlsEnabled(QWidget* container, bool enabled) {
  if (!container) return;
  for (QObject* child : container->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control && !control->isWindow()) control->setEnabled(enabled);
  }
}

class TErrorMessageBox : public QMessageBox {
 public:
  TErrorMessageBox(const std::string& text, int helpContext)
      : QMessageBox(QMessageBox::Critical, "Error", QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow()),
        HelpContext(helpContext) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    RunReporting([&] {
      // F1 is used up here and the box stays open. A help context of 0 means there is no help, and
      // the key goes to the message box as usual.
      if (event->key() == Qt::Key_F1 && HelpContext != 0) {
        ShowHelpContext(HelpContext);
        return;
      }
      QMessageBox::keyPressEvent(event);
    });
  }

 private:
  int HelpContext;
};

}  // namespace

// The first matching item is selected; without a match the current selection stays. The combo must
// not be null.
void TKelVCLFunctions::SelectComboItem(const std::string& text, QComboBox* combo) {
  const std::string wanted = Normalised(text);
  for (int i = 0; i < combo->count(); ++i)
    if (Normalised(combo->itemText(i).toStdString()) == wanted) {
      combo->setCurrentIndex(i);
      return;
    }
}

void TKelVCLFunctions::DisableChildControls(QWidget* container) {
  SetChildControlsEnabled(container, false);
}

void TKelVCLFunctions::EnableChildControls(QWidget* container) {
  SetChildControlsEnabled(container, true);
}

TKelFileFunctions::TKelFileFunctions() : FileOperation(New<TFileOperation>()) {}

TKelFileFunctions::~TKelFileFunctions() { FreeObject(FileOperation); }

TKelDialogFunctions::TKelDialogFunctions() = default;

// Defined where the Qt dialog classes are complete, which the owning pointers need in order to
// delete them.
TKelDialogFunctions::~TKelDialogFunctions() = default;

QFontDialog* TKelDialogFunctions::FontDialog() {
  // Made on demand because a widget needs an existing QApplication, which building the toolbox
  // itself then does not. The caller must not delete the dialog.
  if (!FFontDialog) FFontDialog = std::make_unique<QFontDialog>();
  return FFontDialog.get();
}

QFileDialog* TKelDialogFunctions::OpenDialog() {
  // The same dialog is returned each time, so a directory or filter set by one caller is still
  // there for the next; callers should set what they depend on.
  if (!FOpenDialog) {
    FOpenDialog = std::make_unique<QFileDialog>();
    FOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  }
  return FOpenDialog.get();
}

QFileDialog* TKelDialogFunctions::SaveDialog() {
  if (!FSaveDialog) {
    FSaveDialog = std::make_unique<QFileDialog>();
    FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  }
  return FSaveDialog.get();
}

void TKelDialogFunctions::ShowError(const std::string& text, int helpContext) {
  TErrorMessageBox box(text, helpContext);
  ExecModal(box);
}

TKelToolbox::TKelToolbox()
    : StringFunctions(New<TKelStringFunctions>()),
      ValidationFunctions(New<TKelValidationFunctions>()),
      VCLFunctions(New<TKelVCLFunctions>()),
      RegistryFunctions(New<TKelRegistryFunctions>()),
      FileFunctions(New<TKelFileFunctions>()),
      DialogFunctions(New<TKelDialogFunctions>()),
      ModalProgressReporter(New<TModalProgressReporter>()) {}

TKelToolbox::~TKelToolbox() {
  // The parts are freed in the reverse order of their making.
  FreeObject(ModalProgressReporter);
  FreeObject(DialogFunctions);
  FreeObject(FileFunctions);
  FreeObject(RegistryFunctions);
  FreeObject(VCLFunctions);
  FreeObject(ValidationFunctions);
  FreeObject(StringFunctions);
}

TKelToolbox* KelToolbox() { return TheKelToolbox; }

void InitialiseKelToolbox() {
  // A repeated call keeps the existing toolbox.
  if (!TheKelToolbox) TheKelToolbox = New<TKelToolbox>();
}

// The pointer is cleared as well, so KelToolbox returns null afterwards and a new initialisation
// can make another toolbox.
void FinaliseKelToolbox() { FreeAndNil(TheKelToolbox); }
