// The picture with the program's version shown while the program starts: it stays on top
// for at least 2500 ms after it appears, unless clicked, and only then may it close.
#pragma once

#include <QWidget>

#include "olva/gui/TWupApplicationInfo.h"

class QLabel;
class QTimer;

class TSplashScreenForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashScreenForm(QWidget* parent = nullptr);

  QLabel* SplashImage;
  QLabel* VersionLabel;
  QTimer* SplashTimer;
  TWupApplicationInfo WupApplicationInfo;

  // Whether the form may close: its time is up or it was clicked.
  bool FormCloseQuery() const;
  // Stops the timer: the form may close.
  void SplashTimerTimer();
  void FormClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void FormCreate();
};

inline constexpr int SplashInterval = 2500;
