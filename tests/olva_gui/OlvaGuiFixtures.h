// The application's forms over a data module whose tag database is the test's own, in a
// program folder of its own holding the template "Default.TDF"; message boxes and numbered
// errors answered by button caption from a queue (every text shown recorded), file choosers
// answered from a queue of names (empty: cancelled), and a file's missing bus project
// replaced by the database's first. Forms a test drives itself are handed to it by name.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DialogText.h"
#include "kel_common/CommandLine.h"
#include "kel_common/CmdParam.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_FileDialogs.h"
#include "olva/ProjectFixtures.h"
#include "platform/Environment.h"
#include "platform/Messages.h"
#include "shell/Kel_Screen.h"

class TOlvaGuiTest : public TProjectTest {
 protected:
  // What message boxes and numbered errors said, and the captions of the buttons to press
  // in turn (none left: the dialog is closed without an answer).
  std::vector<std::string> Shown;
  std::deque<std::string> Answers;
  // What was shown under the hourglass: a box waits for the installer, whose turn the cursor
  // must say. Every test ends with none.
  std::vector<std::string> ShownUnderHourglass;
  // What file choosers were asked, and the names to choose in turn.
  std::vector<TFileDialogRequest> FileRequests;
  std::deque<std::string> ChosenFiles;
  // Drives the modal dialogs it claims (answering true), such as a wizard, in place of the
  // queue of answers.
  std::function<bool(QDialog&)> Drive;
  // Modal forms answered by the test's own hand, by object name; not recorded in Shown.
  std::map<std::string, std::function<void(QDialog&)>> FormAnswers;

  void SetUp() override {
    TProjectTest::SetUp();
    // As the program's start leaves it (the application manager starts with the hourglass).
    SetScreenCursor(crDefault);
    setenv("OLVA_HOME", Dir.c_str(), 1);
    std::filesystem::copy_file(ProgramData + "/Default.TDF", Dir + "/Default.TDF");
    SetModalAnswerer([this](QDialog& dialog) { Answer(dialog); });
    // Files that name no bus project of the test's database take its first.
    SetSelectZarnProjectHook([this] { return TagDataBase->Find("ALPHA"); });
    SetFileDialogHook([this](TFileDialogRequest& request) {
      FileRequests.push_back(request);
      if (ChosenFiles.empty()) return false;
      request.FileName = ChosenFiles.front();
      ChosenFiles.pop_front();
      return !request.FileName.empty();
    });
  }
  void TearDown() override {
    EXPECT_TRUE(ShownUnderHourglass.empty()) << ::testing::PrintToString(ShownUnderHourglass);
    SetFileDialogHook(nullptr);
    SetModalAnswerer(nullptr);
    unsetenv("OLVA_HOME");
    TProjectTest::TearDown();
  }

  // Runs what is queued: posted messages and Qt's events.
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      plat::ProcessMessages();
    }
  }

 private:
  // The folder of the test program, where the build puts the templates.
  const std::string ProgramData =
      plat::ExecutablePath().substr(0, plat::ExecutablePath().find_last_of('/'));

  static std::string Plain(const QString& caption) {
    return QString(caption).remove('&').toStdString();
  }

  void Answer(QDialog& dialog) {
    if (Drive && Drive(dialog)) return;
    auto form = FormAnswers.find(dialog.objectName().toStdString());
    if (form != FormAnswers.end()) return form->second(dialog);
    const std::string text = DialogText(dialog);
    Shown.push_back(text);
    if (QGuiApplication::overrideCursor()) ShownUnderHourglass.push_back(text);
    if (Answers.empty()) return;
    const std::string answer = Answers.front();
    Answers.pop_front();
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (button->isVisible() && Plain(button->text()) == answer) return button->click();
    ADD_FAILURE() << "no button " << answer << " in: " << text;
  }
};
