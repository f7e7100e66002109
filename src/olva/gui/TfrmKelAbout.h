// The about box: the program's name, version, copyright, web address, the firmware range it
// serves and its release state, beside or below a banner picture.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "olva/gui/TWupApplicationInfo.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TWupUrlLabel;

enum TAboutAlign { aaTop, aaLeft };

class TfrmKelAbout : public QDialog {
  Q_OBJECT
 public:
  // Reads the program's version strings into the labels.
  explicit TfrmKelAbout(QWidget* parent = nullptr);

  QFrame* pnlBanner;
  QLabel* imgBanner;
  QFrame* pnlIcon;
  QLabel* imgProgramIcon;
  QLabel* lblProgramInfo;
  QLabel* lblFirmWare;
  QLabel* lblPromotionMessage;
  QLabel* lblReleaseMessage;
  QFrame* bvlDivider;
  QScrollArea* sbExtraText;
  QLabel* lblExtraText;
  TWupUrlLabel* lblWebSite;
  QLabel* lblAuthor;
  QPushButton* btnAddInfo;
  QPushButton* btnTechSupport;
  QPushButton* btnOK;
  TWupApplicationInfo WupApplicationInfo;
  // Blinks the release message while the form shows.
  QTimer* timerRelease;

  std::function<void(QObject* Sender)> OnAdditionalInfo;
  std::function<void(QObject* Sender)> OnTechSupport;

  // Lays the form out around the banner (a null picture keeps the designed one) and shows
  // it modally.
  void ShowAbout(bool showAddInfo, bool showTechSupport, const std::vector<std::string>& lines,
                 bool showIcon, TAboutAlign imageAlign, const QPixmap& picture);

  // Red becomes maroon, any other colour red.
  void timerReleaseTimer();
  void imgBannerDblClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  QBoxLayout* FormLayout;
  QBoxLayout* ClientLayout;
};
