// The utility toolbox of the installation dialogs: one process-wide object that owns the
// shell's utility objects, reached through the application manager.
#pragma once

#include <memory>
#include <string>

#include "kel_common/Kel_TBaseObject.h"

class QComboBox;
class QFileDialog;
class QFontDialog;
class QWidget;

class TKelStringFunctions : public TBASEObject {
  KEL_CLASS(TKelStringFunctions, TBASEObject)
};

class TKelValidationFunctions : public TBASEObject {
  KEL_CLASS(TKelValidationFunctions, TBASEObject)
};

class TKelVCLFunctions : public TBASEObject {
  KEL_CLASS(TKelVCLFunctions, TBASEObject)
 public:
  // The first item whose text, trimmed and upper-cased, equals the text so treated; no
  // change when none does.
  void SelectComboItem(const std::string& text, QComboBox* combo);
  // Every direct child control; grandchildren keep their state.
  void DisableChildControls(QWidget* container);
  void EnableChildControls(QWidget* container);
};

class TKelRegistryFunctions : public TBASEObject {
  KEL_CLASS(TKelRegistryFunctions, TBASEObject)
};

class TFileOperation : public TObject {
  KEL_CLASS(TFileOperation, TObject)
};

class TKelFileFunctions : public TBASEObject {
  KEL_CLASS(TKelFileFunctions, TBASEObject)
 public:
  TKelFileFunctions();
  ~TKelFileFunctions() override;
  TKelFileFunctions(const TKelFileFunctions&) = delete;
  TKelFileFunctions& operator=(const TKelFileFunctions&) = delete;

  TFileOperation* FileOperation;  // owned
};

class TKelDialogFunctions : public TBASEObject {
  KEL_CLASS(TKelDialogFunctions, TBASEObject)
 public:
  TKelDialogFunctions();
  ~TKelDialogFunctions() override;
  TKelDialogFunctions(const TKelDialogFunctions&) = delete;
  TKelDialogFunctions& operator=(const TKelDialogFunctions&) = delete;

  // Owned; made on first use, as they need the GUI running.
  QFontDialog* FontDialog();
  QFileDialog* OpenDialog();
  QFileDialog* SaveDialog();

  // The message box with the error icon and an OK button; F1 opens the help context.
  void ShowError(const std::string& text, int helpContext);

 private:
  std::unique_ptr<QFontDialog> FFontDialog;
  std::unique_ptr<QFileDialog> FOpenDialog;
  std::unique_ptr<QFileDialog> FSaveDialog;
};

class TModalProgressReporter : public TBASEObject {
  KEL_CLASS(TModalProgressReporter, TBASEObject)
};

class TKelToolbox : public TObject {
  KEL_CLASS(TKelToolbox, TObject)
 public:
  TKelToolbox();
  ~TKelToolbox() override;
  TKelToolbox(const TKelToolbox&) = delete;
  TKelToolbox& operator=(const TKelToolbox&) = delete;

  // Owned, made in this order and freed in the reverse.
  TKelStringFunctions* StringFunctions;
  TKelValidationFunctions* ValidationFunctions;
  TKelVCLFunctions* VCLFunctions;
  TKelRegistryFunctions* RegistryFunctions;
  TKelFileFunctions* FileFunctions;
  TKelDialogFunctions* DialogFunctions;
  TModalProgressReporter* ModalProgressReporter;
};

// The one toolbox; nullptr outside the module's life.
TKelToolbox* KelToolbox();

void InitialiseKelToolbox();
void FinaliseKelToolbox();
