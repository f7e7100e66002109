/*
 * Answers the libraries' file requests with a Qt dialog. InitialiseFileDialogs installs
 * ShowFileDialog as their hook; it sets up the dialog from the request, runs it modally and writes
 * the chosen path back into the same request.
 */
#include "keshgui/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_FileDialogs.h"

namespace {

// "Text (*.txt)|*.txt|All|*.*;*" as Qt's name filters "Text (*.txt) (*.txt)", "All (*.* *)".
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  // Text and pattern come in pairs; a last text without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
  return filters;
}

bool ShowFileDialog(TFileDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(request.Save ? "SaveDialog" : "OpenDialog");
  if (!request.Title.empty()) dialog.setWindowTitle(QString::fromStdString(request.Title));
  // The widget dialog, so that the modal seam can answer it like every other.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save may name a file that does not exist yet; an open may not.
  dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  const QStringList filters = NameFilters(request.Filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.InitialDir.empty()) dialog.setDirectory(QString::fromStdString(request.InitialDir));
  // A full path here moves the dialog to its own folder, whatever InitialDir said.
  if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
  // Cancelling returns before FileName is touched, so the caller's name stays.
  if (ExecModal(dialog) != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  request.FileName = chosen.first().toStdString();
  return true;
}

}  // namespace

void InitialiseFileDialogs() { SetFileDialogHook(ShowFileDialog); }

void FinaliseFileDialogs() { SetFileDialogHook(nullptr); }
