/*
 * Shows tips in turn and remembers the position per user. After construction, Loaded settles the
 * key, reads the settings and starts a one-second timer or discards it; TimerTimer polls until the
 * owner window is visible and then calls Execute, which can also be called directly. The next
 * index and the show flag live in one process-wide TTipSettings that loading, showing and saving
 * share.
 */
#include "olva/gui/TWupTipOfTheDay.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "olva/gui/TWupApplicationInfo.h"
#include "olva/gui/TfrmTipOfTheDay.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_Strings.h"
#include "platform/KeyStore.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Preferences.h"

namespace {

std::string SettingsSection(const std::string& key) { return key + "\\Tip"; }

// The string value, or empty when it is missing or no string.
std::string ReadSetting(const std::string& key, const char* name) {
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  if (user.ValueType(SettingsSection(key), name) != plat::TValueType::String) return {};
  return user.ReadString(SettingsSection(key), name);
}

}  // namespace

// One object for the whole process: several TWupTipOfTheDay instances share it, and loading under
// one key replaces what another has loaded.
TTipSettings& TipSettings() {
  static TTipSettings settings;
  return settings;
}

void LoadTipSettings(const std::string& key) {
  TTipSettings& settings = TipSettings();
  // A value edited by hand into a negative number or none starts at the first tip.
  settings.NextTip = std::max(0, StrToIntDef(Trim(ReadSetting(key, "NextTip")), 0));
  // Only an exact "0" switches tips off; a missing value or other text leaves them on.
  settings.Show = ReadSetting(key, "Show") != "0";
}

void SaveTipSettings(const std::string& key) {
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  user.WriteString(SettingsSection(key), "NextTip", std::to_string(TipSettings().NextTip));
  user.WriteString(SettingsSection(key), "Show", TipSettings().Show ? "1" : "0");
}

TWupTipOfTheDay::TWupTipOfTheDay(QWidget* owner, const QString& name)
    : QObject(owner), Timer(new QTimer(this)) {
  setObjectName(name);
  Timer->setObjectName("Timer");
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, Reporting([this] { TimerTimer(); }));
}

TWupTipOfTheDay::~TWupTipOfTheDay() {
  // No key means the settings were not loaded through this object, so there is nowhere to save
  // them.
  if (Key.empty()) return;
  SaveSettings([this] { SaveTipSettings(Key); });
}

void TWupTipOfTheDay::SetStrings(const std::vector<std::string>& strings) {
  Strings.clear();
  // Blank tips are dropped before counting, so NextTip indexes the filtered list. Kept tips are
  // stored untrimmed.
  for (const std::string& tip : strings)
    if (!Trim(tip).empty()) Strings.push_back(tip);
}

void TWupTipOfTheDay::SetKey(const std::string& key) {
  Key = key;
  LoadTipSettings(Key);
}

void TWupTipOfTheDay::Loaded() {
  // The object names must be set by now, since they become part of the key. Without application
  // info, owner "Main", name "Tips" and title "App" give "Software\Main\Tips\App".
  if (Key.empty()) {
    const std::string ownerName = parent() ? parent()->objectName().toStdString() : std::string();
    const std::string name = objectName().toStdString();
    Key = WupApplicationInfo ? WupApplicationInfo->GetRegistryKey() + "\\" + ownerName + "\\" + name
                             : "Software\\" + ownerName + "\\" + name + "\\" + ApplicationTitle();
  }
  LoadTipSettings(Key);
  if (AutoRun && !HasCommandLineParam("/NOTIP")) {
    Timer->start();
  } else {
    delete Timer;
    Timer = nullptr;
  }
}

void TWupTipOfTheDay::TimerTimer() {
  auto* owner = qobject_cast<QWidget*>(parent());
  // Returning early leaves the timer running, so the check repeats a second later.
  if (!owner || !owner->isWindow() || !owner->isVisible()) return;
  if (Shown || !TipSettings().Show) return;
  // The timer is inside its own signal here.
  Timer->stop();
  Timer->deleteLater();
  // Cleared before Execute, so no further tick can arrive while the dialog is open.
  Timer = nullptr;
  Execute();
}

void TWupTipOfTheDay::Execute() {
  if (!Strings.empty()) {
    TTipSettings& settings = TipSettings();
    // After the last of five tips NextTip is 5, which wraps to 0 here. The same check catches a
    // stored index left from a longer list.
    if (settings.NextTip >= static_cast<int>(Strings.size()) || settings.NextTip < 0)
      settings.NextTip = 0;
    {
      auto dialog = std::make_unique<TfrmTipOfTheDay>(qobject_cast<QWidget*>(parent()));
      dialog->Execute(Strings);
    }
    ++settings.NextTip;
  }
  // Set even when there are no tips.
  Shown = true;
}
