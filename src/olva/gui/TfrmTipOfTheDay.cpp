/*
 * Shows one tip from a list in a small modal window and lets the user step through the rest. The
 * position in the list and the show-at-startup choice live in the shared TipSettings(), not in the
 * dialog, so they outlast it. Execute copies the list before ShowTip reads it; the Next button
 * moves the shared position and calls ShowTip again, which also decides whether Help is available.
 */
#include "olva/gui/TfrmTipOfTheDay.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "olva/gui/TWupApplicationInfo.h"
#include "olva/gui/TWupTipOfTheDay.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"

// CustomizeWindowHint drops the default title bar buttons, so just the title remains.
TfrmTipOfTheDay::TfrmTipOfTheDay(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("frmTipOfTheDay");
  setWindowTitle("Tip Of The Day");

  auto* tipPanel = new QFrame(this);
  tipPanel->setObjectName("pnlTip");
  tipPanel->setFrameShape(QFrame::Panel);
  tipPanel->setFrameShadow(QFrame::Sunken);
  // Without the fill the panel would not paint its white Window colour.
  tipPanel->setAutoFillBackground(true);
  QPalette ground = tipPanel->palette();
  ground.setColor(QPalette::Window, Qt::white);
  tipPanel->setPalette(ground);
  lblDidYouKnow = new QLabel("Did you know ...", tipPanel);
  lblDidYouKnow->setObjectName("lblDidYouKnow");
  QFont heading = lblDidYouKnow->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.5);
  lblDidYouKnow->setFont(heading);
  lblTip = new QLabel(tipPanel);
  lblTip->setObjectName("lblTip");
  lblTip->setWordWrap(true);
  lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* tipLayout = new QVBoxLayout(tipPanel);
  tipLayout->addWidget(lblDidYouKnow);
  tipLayout->addWidget(lblTip, 1);

  cbShowTips = new QCheckBox("Show tips at startup", this);
  cbShowTips->setObjectName("cbShowTips");
  btnNextTip = new QPushButton("Next Tip", this);
  btnNextTip->setObjectName("btnNextTip");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  // Help stays off until ShowTip finds a keyword in a tip.
  btnHelp->setEnabled(false);
  connect(btnNextTip, &QPushButton::clicked, this, Reporting([this] { btnNextTipClick(); }));
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { accept(); }));
  connect(btnHelp, &QPushButton::clicked, this, Reporting([this] { btnHelpClick(); }));

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnNextTip);
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(tipPanel, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(cbShowTips);
  setFixedSize(440, 230);
}

// An empty list returns before the settings are touched. The fixed size makes width() final before
// the window is shown: on a screen 1920 wide the left edge lands at 960 - 220 = 740.
void TfrmTipOfTheDay::Execute(const std::vector<std::string>& tips) {
  if (tips.empty()) return;
  Tips = tips;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.width() / 2 - width() / 2, area.height() / 10);
  }
  setWindowTitle(QString::fromStdString(ApplicationTitle()));
  ShowTip();
  cbShowTips->setChecked(TipSettings().Show);
  btnOK->setFocus();
  ExecModal(*this);
  // Stored however the dialog was closed, since the result of ExecModal is not looked at.
  TipSettings().Show = cbShowTips->isChecked();
}

void TfrmTipOfTheDay::ShowTip() {
  const int index = TipSettings().NextTip;
  if (index < 0 || index >= static_cast<int>(Tips.size())) return;
  const std::string& tip = Tips[index];
  if (tip.empty()) return;
  std::string text = tip;
  // Cleared only after the early returns, so a tip left on display keeps its own keyword.
  HelpKeyword.clear();
  const size_t blank = tip.find(' ');
  // "#lamp Dim it" has its blank at 5: the keyword is "lamp", the text "Dim it". "# Dim it" gives
  // an empty keyword and shows whole.
  if (tip[0] == '#' && blank != std::string::npos) {
    HelpKeyword = Trim(tip.substr(1, blank - 1));
    if (!HelpKeyword.empty()) text = tip.substr(blank + 1);
  }
  lblTip->setText(QString::fromStdString(text));
  btnHelp->setEnabled(!HelpKeyword.empty());
}

void TfrmTipOfTheDay::btnNextTipClick() {
  // A reference, so the step is written to the shared settings. With three tips, 2 wraps to 0.
  int& next = TipSettings().NextTip;
  next = next + 1 >= static_cast<int>(Tips.size()) ? 0 : next + 1;
  ShowTip();
}

void TfrmTipOfTheDay::btnHelpClick() { ShowHelpKeyword(HelpKeyword); }
