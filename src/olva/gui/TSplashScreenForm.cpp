/*
 * Shows a frameless window on top of the others with a painted picture and the version. Its state
 * is the timer: while it runs, closeEvent refuses to close, and either its timeout or a click
 * stops it. Stopping it does not close the window; that takes a further close request.
 */
#include "olva/gui/TSplashScreenForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "olva/gui/OlvaImages.h"
#include "keshgui/ReportingApplication.h"

namespace {

// The splash picture: the program's name on a dark blue ground.
QPixmap SplashPicture() {
  QPixmap picture(420, 260);
  QPainter painter(&picture);
  // Painted first and over the whole area, because a new pixmap has undefined content and the
  // texts go on top.
  PaintProgramGround(painter, picture.rect());
  painter.setPen(Qt::white);
  QFont title("Verdana", 44, QFont::Bold);
  painter.setFont(title);
  painter.drawText(QRect(0, 40, picture.width(), 90), Qt::AlignCenter, "OLVA");
  QFont subtitle("Verdana", 11);
  painter.setFont(subtitle);
  painter.drawText(QRect(0, 130, picture.width(), 30), Qt::AlignCenter,
                   "Telephone Interface Configuration");
  return picture;
}

}  // namespace

TSplashScreenForm::TSplashScreenForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashScreenForm");
  setWindowTitle("OLVA");
  // An accepted close deletes the form, so it must be created with new and not be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  SplashImage = new QLabel(this);
  SplashImage->setObjectName("SplashImage");
  SplashImage->setPixmap(SplashPicture());
  // The picture covers the whole form, so clicks land on it or on the version label; both are
  // filtered to catch them.
  SplashImage->installEventFilter(this);
  VersionLabel = new QLabel("Version", this);
  VersionLabel->setObjectName("VersionLabel");
  VersionLabel->setAlignment(Qt::AlignCenter);
  QPalette palette = VersionLabel->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  VersionLabel->setPalette(palette);
  VersionLabel->installEventFilter(this);
  SplashTimer = new QTimer(this);
  SplashTimer->setObjectName("SplashTimer");
  SplashTimer->setInterval(SplashInterval);
  connect(SplashTimer, &QTimer::timeout, this, Reporting([this] { SplashTimerTimer(); }));
  SplashTimer->start();
  // Comes last, as it sizes and fills the labels made above.
  FormCreate();
}

void TSplashScreenForm::FormCreate() {
  // The form takes the picture's size, 420 by 260, which puts the version label at 200 from the
  // top.
  const QSize size = SplashImage->pixmap().size();
  setFixedSize(size);
  SplashImage->setGeometry(0, 0, size.width(), size.height());
  VersionLabel->setText(QString::fromStdString(WupApplicationInfo.GetShortVersionText()));
  VersionLabel->setGeometry(0, size.height() - 60, size.width(), 24);
  // Without a primary screen the form stays where it is. On a 1920 by 1080 screen at the origin
  // the centres are (959, 539) and (209, 129), so it moves to (750, 410).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

bool TSplashScreenForm::FormCloseQuery() const { return !SplashTimer->isActive(); }

void TSplashScreenForm::SplashTimerTimer() { SplashTimer->stop(); }

void TSplashScreenForm::FormClick() { SplashTimer->stop(); }

void TSplashScreenForm::closeEvent(QCloseEvent* event) {
  RunReporting([&] {
    if (FormCloseQuery())
      event->accept();
    else
      event->ignore();
  });
}

bool TSplashScreenForm::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // The press is only noted and then passed on. Should it also reach mousePressEvent, stopping
    // the stopped timer again has no effect.
    if (event->type() == QEvent::MouseButtonPress) FormClick();
    return QWidget::eventFilter(watched, event);
  });
}

void TSplashScreenForm::mousePressEvent(QMouseEvent* event) {
  RunReporting([&] {
    FormClick();
    QWidget::mousePressEvent(event);
  });
}
