/*
 * Builds and runs a small modal message box whose buttons come from a bit set, and lends the same
 * box to the lower layers as their debug message hook. ShowApiMessageBox settles the button set,
 * TApiMessageBox::Build lays out the widgets by hand, and a click stores the answer and ends the
 * modal loop. Help takes another path: it goes to the parent as an event, or to ShowHelpContext,
 * while the box stays open. A counter shared by the boxes marks such a request as running.
 */
#include "keshgui/APIDlgs.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <algorithm>
#include <array>
#include <vector>

#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int ApiButtonKindCount = 11;
// Captions and names are indexed by the numeric value of TMsgDlgBtn, so their order must follow
// that enum.
constexpr std::array<const char*, ApiButtonKindCount> ApiButtonCaptions = {
    "Yes",    "No",  "OK",        "Cancel",     "Abort", "Retry",
    "Ignore", "All", "No To All", "Yes To All", "Help"};
constexpr std::array<const char*, ApiButtonKindCount> ApiButtonNames = {
    "btnYes",    "btnNo",  "btnOK",      "btnCancel",   "btnAbort", "btnRetry",
    "btnIgnore", "btnAll", "btnNoToAll", "btnYesToAll", "btnHelp"};
// Eleven kinds give the mask 0x7FF; bits above it have no caption and are dropped.
constexpr TMsgDlgButtons ApiEveryButton = (1u << ApiButtonKindCount) - 1;

// Caption and text are held in buffers of 1024 characters, the terminator included.
constexpr qsizetype ApiTextLimit = 1023;

// Help requests being handled by a parent right now; a box asked for meanwhile is not shown.
int ApiHelpRequestsInProgress = 0;

// The pending removal of the hook when the application object dies, kept so that a new start or a
// second finish can cancel it.
QMetaObject::Connection ApiHookRemoval;

QString ApiBoxText(const std::string& text) {
  QString s = QString::fromStdString(text);
  if (s.size() > ApiTextLimit) {
    qsizetype n = ApiTextLimit;
    // Cutting between the halves of a surrogate pair would leave a broken character, so a pair
    // across the limit goes whole and 1022 units remain.
    if (s.at(n - 1).isHighSurrogate()) --n;
    s.truncate(n);
  }
  return s;
}

// The style's nearest icons stand for the system's; without an icon of its own the program
// shows the logo.
QIcon ApiBoxIcon(int kind, const QStyle* style) {
  switch (kind) {
    case ApiIconMain:
    case ApiIconDialog: {
      QIcon icon = QApplication::windowIcon();
      return icon.isNull() ? style->standardIcon(QStyle::SP_DesktopIcon) : icon;
    }
    case ApiIconHand: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case ApiIconExclamation: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case ApiIconAsterisk: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case ApiIconQuestion: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case ApiIconLogo: return style->standardIcon(QStyle::SP_DesktopIcon);
    case ApiIconApplication: return style->standardIcon(QStyle::SP_ComputerIcon);
    default: return {};
  }
}

class TApiMessageBox : public QDialog {
 public:
  TApiMessageBox(QWidget* parent, int32_t helpContext) : QDialog(parent), HelpContext(helpContext) {
    setObjectName("ApiMessageBox");
  }

  // Closing the window leaves the answer at Cancel.
  TMsgDlgBtn Answer = TMsgDlgBtn::Cancel;

  void Build(const QString& caption, const QString& text, int iconKind, TMsgDlgBtn defaultButton,
             TMsgDlgButtons buttons);

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    RunReporting([&] {
      if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        RequestHelp();
        return;
      }
      QDialog::keyPressEvent(event);
    });
  }

 private:
  // Help leaves Answer untouched and the box open; another button records itself before accept()
  // ends the modal loop, since ShowApiMessageBox reads Answer afterwards.
  void Press(TMsgDlgBtn kind) {
    if (kind == TMsgDlgBtn::Help) {
      RequestHelp();
      return;
    }
    Answer = kind;
    accept();
  }
  // The parent is told and the box stays open.
  void RequestHelp() {
    ++ApiHelpRequestsInProgress;
    // Its destructor lowers the counter even when the parent's handler throws, or later boxes
    // would be refused for good.
    struct TLeave {
      ~TLeave() { --ApiHelpRequestsInProgress; }
    } leave;
    THelpContextEvent event(HelpContext);
    QWidget* parent = parentWidget();
    // sendEvent returns what the parent's event() answers; false, or no parent, leads to the
    // program's own help.
    if (!parent || !QCoreApplication::sendEvent(parent, &event)) ShowHelpContext(HelpContext);
  }

  int32_t HelpContext;
};

// The row must hold at least one button, because the height comes from row.front();
// ShowApiMessageBox sees to that by adding OK.
void TApiMessageBox::Build(const QString& caption, const QString& text, int iconKind,
                           TMsgDlgBtn defaultButton, TMsgDlgButtons buttons) {
  setWindowTitle(caption);
  std::vector<QPushButton*> row;
  QPushButton* focus = nullptr;
  for (int k = 0; k < ApiButtonKindCount; ++k) {
    const auto kind = static_cast<TMsgDlgBtn>(k);
    if (!(buttons & MsgDlgBit(kind))) continue;
    auto* button = new QPushButton(ApiButtonCaptions[static_cast<size_t>(k)], this);
    button->setObjectName(ApiButtonNames[static_cast<size_t>(k)]);
    connect(button, &QPushButton::clicked, this, Reporting([this, kind] { Press(kind); }));
    if (kind == defaultButton) focus = button;
    row.push_back(button);
  }

  // Every button has the width of the widest, at least that of a standard button.
  int w = 75;
  for (QPushButton* button : row) w = std::max(w, button->sizeHint().width());
  const int h = row.front()->sizeHint().height();
  // Two buttons 75 wide give a gap g of 7 and a row r of 2 * 82 - 7 = 157; the box is then 3 * 7 +
  // 157 = 178 wide unless the caption needs more.
  const int g = w / 10;
  const int n = static_cast<int>(row.size());
  const int r = n * (w + g) - g;
  const int width = std::max({3 * g + r, fontMetrics().horizontalAdvance(caption), 2 * w + 3 * g});

  // The group box first, so that the text and the icon lie over it.
  auto* group = new QGroupBox(this);
  group->setObjectName("grpFrame");
  auto* label = new QLabel(this);
  label->setObjectName("lblText");
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setMargin(4);

  // The text starts with the box width less three gaps, 157 in that example. A 32 pixel icon is
  // put at x = 14 + 118 = 132 and leaves the text 118, which ends one gap before the icon.
  int t = width - 3 * g;
  const int textTop = g + 12;
  int iconHeight = 0;
  const QIcon icon = ApiBoxIcon(iconKind, style());
  if (!icon.isNull()) {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    auto* image = new QLabel(this);
    image->setObjectName("imgIcon");
    image->setPixmap(icon.pixmap(size, size));
    image->setGeometry(2 * g + (t - size - g), textTop, size, size);
    t -= size + g;
    iconHeight = size;
  }
  // The text's height follows the text, from three lines up.
  const int textHeight =
      std::max({label->heightForWidth(t), 3 * fontMetrics().lineSpacing() + 10, iconHeight});
  label->setGeometry(g, textTop, t, textHeight);
  group->setGeometry(g - 3, textTop - 12, t + 6, textHeight + 18);

  const int rowTop = textTop + textHeight + 6 + g;
  int x = (width - r - g) / 2;
  for (QPushButton* button : row) {
    button->setGeometry(x, rowTop, w, h);
    x += w + g;
  }
  setFixedSize(width, rowTop + h + g);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // A default kind that is not among the buttons leaves focus null, and Qt's own choice stands.
  if (focus) {
    focus->setDefault(true);
    focus->setFocus();
  }
}

// Widgets may be used only on the application's thread and while it runs, so other callers get no
// box.
bool DebugBoxCanBeAnswered() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application || QCoreApplication::closingDown() ||
      QThread::currentThread() != application->thread())
    return false;
  // Nobody sits at a platform without a screen to press a button, unless a test answers.
  const QString platform = QGuiApplication::platformName();
  return (platform != "offscreen" && platform != "minimal") || ModalAnswererInstalled();
}

TMsgDlgBtn ShowDebugBoxOverActiveWindow(const std::string& caption, const std::string& text,
                                        TMsgDlgButtons buttons) {
  // OK is the answer given in place of a box nobody could close.
  if (!DebugBoxCanBeAnswered()) return TMsgDlgBtn::OK;
  return ShowApiMessageBox(QApplication::activeWindow(), caption, text, 0, ApiIconMain,
                           TMsgDlgBtn::OK, buttons);
}

}  // namespace

THelpContextEvent::THelpContextEvent(int32_t helpContext)
    : QEvent(EventType()), HelpContext(helpContext) {}

QEvent::Type THelpContextEvent::EventType() {
  // registerEventType hands out a new number per call, so the static keeps one for senders and
  // receivers to compare.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

TMsgDlgBtn ShowApiMessageBox(QWidget* parent, const std::string& caption, const std::string& text,
                             int32_t helpContext, int iconKind, TMsgDlgBtn defaultButton,
                             TMsgDlgButtons buttons) {
  if (ApiHelpRequestsInProgress > 0) {
    QApplication::beep();
    return TMsgDlgBtn::Help;
  }
  buttons &= ApiEveryButton;
  if (helpContext != 0) buttons |= MsgDlgBit(TMsgDlgBtn::Help);
  // Help does not close the box, so a set of Help alone would offer no answering button.
  if ((buttons & ~MsgDlgBit(TMsgDlgBtn::Help)) == 0) buttons |= MsgDlgBit(TMsgDlgBtn::OK);
  TApiMessageBox box(parent, helpContext);
  box.Build(ApiBoxText(caption), ApiBoxText(text), iconKind, defaultButton, buttons);
  ExecModal(box);
  return box.Answer;
}

void InitialiseApiDlgs() {
  // An earlier finish may have left a removal pending, which would take away the hook set here.
  QObject::disconnect(ApiHookRemoval);
  SetDebugMessageBoxHook(ShowDebugBoxOverActiveWindow);
}

// The libraries below end after this one and report what they still hold through the box, so
// it stays while the application object it needs lives.
void FinaliseApiDlgs() {
  QObject::disconnect(ApiHookRemoval);
  if (QCoreApplication* application = QCoreApplication::instance())
    ApiHookRemoval = QObject::connect(application, &QObject::destroyed,
                                      Reporting([] { SetDebugMessageBoxHook(nullptr); }));
  else
    SetDebugMessageBoxHook(nullptr);
}
