// The tip of the day: a fixed list of tips about the program's less obvious features, one
// shown shortly after the owning window first shows (unless the user switched tips off or
// the program was started with "/NOTIP") and any time on request. Which tip comes next and
// whether tips show at start-up are kept per user.
#pragma once

#include <QObject>
#include <string>
#include <vector>

class QTimer;
class QWidget;
class TWupApplicationInfo;

// The process's tip settings: the index of the tip shown next and whether tips show at
// start-up.
struct TTipSettings {
  int NextTip = 0;
  bool Show = true;
};
TTipSettings& TipSettings();
// Section "Tip" under the key of the current user's hive: "NextTip" (0 when missing, below 0
// or no number) and "Show" ("1" or "0"; shown when missing).
void LoadTipSettings(const std::string& key);
void SaveTipSettings(const std::string& key);

class TWupTipOfTheDay : public QObject {
  Q_OBJECT
 public:
  // Owned by its form; the form's and the component's names make the default key.
  explicit TWupTipOfTheDay(QWidget* owner, const QString& name = "WupTipOfTheDay");
  // Saves the settings under the key.
  ~TWupTipOfTheDay() override;

  // Show the tips by itself once the owner shows.
  bool AutoRun = true;
  // The source of the default key; none by default.
  TWupApplicationInfo* WupApplicationInfo = nullptr;
  // Ticks every second from Loaded until the tips show by themselves; none once freed.
  QTimer* Timer;

  const std::vector<std::string>& GetStrings() const { return Strings; }
  // Tips that are empty once trimmed are dropped.
  void SetStrings(const std::vector<std::string>& strings);
  // The tips have been shown in this run.
  bool GetShown() const { return Shown; }
  const std::string& GetKey() const { return Key; }
  // Loads the settings from the key.
  void SetKey(const std::string& key);

  // Once the owner has made it: the key when none was given, the settings, and the timer
  // started, or freed when tips never show by themselves in this run.
  void Loaded();
  // Shows the tips when the owner is showing, they have not been shown yet and the user
  // wants them at start-up; otherwise the timer goes on.
  void TimerTimer();
  // Shows the dialog at the next tip; the following showing starts one further on.
  void Execute();

 private:
  std::vector<std::string> Strings;
  bool Shown = false;
  std::string Key;
};
