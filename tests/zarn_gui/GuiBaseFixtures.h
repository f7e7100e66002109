// What the base-form tests share: the numbered messages shown, recorded and answered OK, and
// pictures of forms saved beside the build for review.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"

class TShownMessages : public ::testing::Test {
 protected:
  std::vector<std::string> Shown;
  TErrorDialogHookScope DialogHook{[this](const TErrorDialogRequest& request) {
    Shown.push_back(std::to_string(request.Error->Number) + " " + request.MessageText);
    return TErrorDialogAnswer{1, false};
  }};
};

// The form's picture under the build's screenshots folder, outside the sources.
inline void SavePicture(QWidget& form, const std::string& name) {
  QDir().mkpath(SCREENSHOT_DIR);
  form.grab().save(QString(SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png");
}
