/*
 * Puts a file dialog before each save and load; a cancelled dialog ends the request before any
 * file or the base agent is reached. Lines carries the text between the file and the subclass's
 * WriteLines and ReadLines.
 */
#include "keshxml/Kel_TTextFileAgent.h"

#include "kel_common/Kel_FileDialogs.h"
#include "kel_common/Kel_TextLines.h"

bool TTextFileAgent::ChooseFile(bool save) {
  TFileDialogRequest request;
  request.Save = save;
  request.DefaultExt = GetDefaultExt();
  request.Filter = GetFilter();
  request.InitialDir = GetInitialDir();
  // The name chosen last is proposed again.
  request.FileName = FileName;
  if (!ExecuteFileDialog(request)) return false;
  FileName = request.FileName;
  return true;
}

void TTextFileAgent::SaveWith(const TRequestList& requests) {
  if (!ChooseFile(true)) return;
  WriteLines();
  WriteTextFileLines(FileName, Lines);
  inherited::SaveWith(requests);
}

void TTextFileAgent::LoadWith(const TRequestList& requests) {
  if (!ChooseFile(false)) return;
  inherited::LoadWith(requests);
  Lines = ReadFileLines(FileName);
  ReadLines();
}

std::vector<std::string> TTextFileAgent::ReadFileLines(const std::string& fileName) {
  return ReadTextFileLines(fileName);
}

void TTextFileAgent::Finalise() {
  Lines.clear();
  inherited::Finalise();
}
