// What the application, group and level dialog tests share: the demonstration browser, the
// plain message boxes and numbered messages recorded as "number-or-box text", the answer to
// questions set per test, and directors built without being shown.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "TobrinFixtures.h"
#include "installation/entity/TobrinPreferences.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "keshgui/ModalSeam.h"

class DialogTest : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    DialogHook.emplace([this](const TErrorDialogRequest& request) {
      Messages.push_back(std::to_string(request.Error->Number) + " " + request.MessageText);
      return TErrorDialogAnswer{Answer, false};
    });
    MessageBoxHook.emplace([this](uint8_t, const std::string& text) {
      Messages.push_back("box " + text);
      return 1;
    });
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    MessageBoxHook.reset();
    for (TBooleanPreference* item : {TobrinPreferences().AllowLegacyApplicationCreation,
                                     TobrinPreferences().AllowUserDefinedApplicationCreation})
      item->Value = false;
    DemoBrowser::TearDown();
  }
  TZarnNetwork* Ground() { return Node->Network(); }
  TZarnApplication* Lighting() { return Ground()->Applications->Find(56); }
  static std::vector<int> Numbers(const QComboBox* combo) {
    std::vector<int> numbers;
    for (int i = 0; i < combo->count(); ++i) numbers.push_back(combo->itemData(i).toInt());
    return numbers;
  }
  // Whether the simulator was sent a line holding the text.
  bool SimReceived(const std::string& text) {
    for (const std::string& line : Server->ReceivedLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Messages;
  std::optional<TMessageBoxHookScope> MessageBoxHook;
};

// The director's form made, bound and filled without being shown, for its controls to be
// driven directly.
template <class D>
void BuildOnly(D& director) {
  director.DisplayMode = 2;
  director.Execute();
}
