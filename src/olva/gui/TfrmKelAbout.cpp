/*
 * Builds a modal about box whose labels are filled once, in the constructor, and whose geometry is
 * settled at each showing. FormCreate runs last in the constructor because it writes into the
 * labels and may start the blink timer. ShowAbout then takes the size of the banner picture, turns
 * the two box layouts to suit the alignment, sizes the form from the picture and runs the modal
 * loop. A double click on the banner comes in through the event filter and reveals the hidden
 * author line.
 */
#include "olva/gui/TfrmKelAbout.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include "olva/gui/OlvaImages.h"
#include "olva/gui/TWupUrlLabel.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"

namespace {

const QColor Maroon(128, 0, 0);

// Changes a copy of the widget's palette and sets it back, so the other colour roles stay as they
// are. timerReleaseTimer reads the same WindowText role to learn which colour is showing.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TfrmKelAbout::TfrmKelAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("frmKelAbout");
  setWindowTitle("About");

  pnlBanner = new QFrame(this);
  pnlBanner->setObjectName("pnlBanner");
  pnlBanner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  imgBanner = new QLabel(pnlBanner);
  imgBanner->setObjectName("imgBanner");
  imgBanner->setPixmap(AboutBannerPicture());
  // QLabel has no signal for a double click, so the banner's mouse events are watched through
  // eventFilter.
  imgBanner->installEventFilter(this);
  auto* bannerLayout = new QVBoxLayout(pnlBanner);
  bannerLayout->setContentsMargins(pnlBanner->frameWidth(), pnlBanner->frameWidth(),
                                   pnlBanner->frameWidth(), pnlBanner->frameWidth());
  bannerLayout->addWidget(imgBanner, 0, Qt::AlignLeft | Qt::AlignTop);

  auto* client = new QWidget(this);
  client->setObjectName("pnlClient");
  pnlIcon = new QFrame(client);
  pnlIcon->setObjectName("pnlIcon");
  imgProgramIcon = new QLabel(pnlIcon);
  imgProgramIcon->setObjectName("imgProgramIcon");
  imgProgramIcon->setFixedSize(32, 32);
  imgProgramIcon->hide();
  auto* iconLayout = new QVBoxLayout(pnlIcon);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  iconLayout->addWidget(imgProgramIcon, 0, Qt::AlignLeft | Qt::AlignTop);

  auto* info = new QWidget(client);
  lblProgramInfo = NewLabel(info, "lblProgramInfo");
  QFont bold = lblProgramInfo->font();
  bold.setBold(true);
  lblProgramInfo->setFont(bold);
  lblFirmWare = NewLabel(info, "lblFirmWare");
  lblPromotionMessage = NewLabel(info, "lblPromotionMessage");
  lblReleaseMessage = NewLabel(info, "lblReleaseMessage");
  lblReleaseMessage->setText("This Product is not intended for general release");
  SetTextColour(lblReleaseMessage, Qt::red);
  lblReleaseMessage->hide();
  bvlDivider = new QFrame(info);
  bvlDivider->setObjectName("bvlDivider");
  bvlDivider->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  sbExtraText = new QScrollArea(info);
  sbExtraText->setObjectName("sbExtraText");
  sbExtraText->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget below hands the label to the scroll area, which then
  // owns it. The scroll area does not resize its widget by default, so ShowAbout has to give the
  // label its size.
  lblExtraText = NewLabel(nullptr, "lblExtraText");
  lblExtraText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sbExtraText->setWidget(lblExtraText);
  lblWebSite = new TWupUrlLabel(info);
  lblWebSite->setObjectName("lblWebSite");
  lblAuthor = NewLabel(info, "lblAuthor");
  SetTextColour(lblAuthor, Qt::red);
  lblAuthor->hide();

  btnTechSupport = new QPushButton("Tech Support", info);
  btnTechSupport->setObjectName("btnTechSupport");
  btnAddInfo = new QPushButton("Add Info", info);
  btnAddInfo->setObjectName("btnAddInfo");
  btnOK = new QPushButton("OK", info);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { accept(); }));
  // Both extra buttons leave the box open and do nothing while their handler is empty.
  connect(btnAddInfo, &QPushButton::clicked, this, Reporting([this] {
            if (OnAdditionalInfo) OnAdditionalInfo(this);
          }));
  connect(btnTechSupport, &QPushButton::clicked, this, Reporting([this] {
            if (OnTechSupport) OnTechSupport(this);
          }));

  auto* infoLayout = new QVBoxLayout(info);
  for (QWidget* line :
       {static_cast<QWidget*>(lblProgramInfo), static_cast<QWidget*>(lblFirmWare),
        static_cast<QWidget*>(lblPromotionMessage), static_cast<QWidget*>(lblReleaseMessage),
        static_cast<QWidget*>(bvlDivider)})
    infoLayout->addWidget(line);
  // The scroll area alone has a stretch factor, so it takes up the spare height between the
  // program's details and the buttons.
  infoLayout->addWidget(sbExtraText, 1);
  infoLayout->addWidget(lblWebSite);
  infoLayout->addWidget(lblAuthor);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnTechSupport);
  buttons->addWidget(btnAddInfo);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  infoLayout->addLayout(buttons);

  ClientLayout = new QBoxLayout(QBoxLayout::TopToBottom, client);
  ClientLayout->setContentsMargins(0, 0, 0, 0);
  ClientLayout->addWidget(pnlIcon);
  ClientLayout->addWidget(info, 1);

  FormLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  FormLayout->setContentsMargins(0, 0, 0, 0);
  FormLayout->setSpacing(0);
  // The form takes the size the banner gives it, whatever its contents ask for.
  FormLayout->setSizeConstraint(QLayout::SetNoConstraint);
  FormLayout->addWidget(pnlBanner);
  FormLayout->addWidget(client, 1);

  timerRelease = new QTimer(this);
  timerRelease->setObjectName("timerRelease");
  timerRelease->setInterval(1000);
  connect(timerRelease, &QTimer::timeout, this, Reporting([this] { timerReleaseTimer(); }));
  // The finished signal comes for OK and for Escape alike, so the blinking ends whichever way the
  // dialog is closed.
  connect(this, &QDialog::finished, timerRelease, &QTimer::stop);

  FormCreate();
}

void TfrmKelAbout::FormCreate() {
  const TWupApplicationInfo& app = WupApplicationInfo;
  lblFirmWare->clear();
  setWindowTitle(Q("About " + ApplicationTitle()));
  lblWebSite->setText(Q(app.WebSite));
  lblProgramInfo->setText(
      Q(ApplicationTitle() + "\n" + app.FileVersion + "\n" + app.LegalCopyright));
  imgProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

  // A minimum of 1.0 and a maximum of 2.0 end the line with "1.0 to 2.0". A single known bound is
  // shown by itself, and with neither the label stays empty from the clear above.
  const std::string prefix = "For use with firmware version  : ";
  if (!app.FirmWareMin.empty()) {
    std::string range = prefix + app.FirmWareMin;
    if (!app.FirmWareMax.empty()) range += " to " + app.FirmWareMax;
    lblFirmWare->setText(Q(range));
  } else if (!app.FirmWareMax.empty()) {
    lblFirmWare->setText(Q(prefix + app.FirmWareMax));
  }

  // Any level other than "Released" brings up the warning and starts its blinking. That includes
  // an empty level, which reads "Promotion Level : UNDEFINED".
  if (!SameText(app.PromotionLevel, "Released")) {
    lblPromotionMessage->setText(
        Q("Promotion Level : " + (app.PromotionLevel.empty() ? "UNDEFINED" : app.PromotionLevel)));
    lblReleaseMessage->show();
    timerRelease->start();
  } else {
    lblPromotionMessage->clear();
  }
  // The text is set here, but the label stays hidden until the banner is double-clicked.
  lblAuthor->setText(Q("Author : " + app.Author));
}

void TfrmKelAbout::ShowAbout(bool showAddInfo, bool showTechSupport,
                             const std::vector<std::string>& lines, bool showIcon,
                             TAboutAlign imageAlign, const QPixmap& picture) {
  if (!picture.isNull()) imgBanner->setPixmap(picture);
  imgProgramIcon->setVisible(showIcon);

  // Read after the picture may have been replaced, so that everything below is sized from the
  // banner really shown.
  const QSize banner = imgBanner->pixmap().size();
  const int border = pnlBanner->frameWidth();
  imgBanner->setFixedSize(banner);
  // With aaTop the banner lies above the contents and the icon beside the text; otherwise the
  // banner stands at the left and the icon above the text. Each branch also lifts the fixed sizes
  // that the other one sets, since the same form can be shown again with another alignment.
  if (imageAlign == aaTop) {
    FormLayout->setDirection(QBoxLayout::TopToBottom);
    ClientLayout->setDirection(QBoxLayout::LeftToRight);
    pnlIcon->setMinimumHeight(0);
    pnlIcon->setMaximumHeight(QWIDGETSIZE_MAX);
    pnlBanner->setMinimumWidth(0);
    pnlBanner->setMaximumWidth(QWIDGETSIZE_MAX);
    pnlBanner->setFixedHeight(banner.height() + 2 * border);
    // The height is three quarters of the width, but at least 330. The division comes first and
    // drops its remainder: a width of 450 gives 112 * 3 = 336, while 400 gives 300 and so becomes
    // 330.
    resize(banner.width(), std::max(banner.width() / 4 * 3, 330));
  } else {
    FormLayout->setDirection(QBoxLayout::LeftToRight);
    ClientLayout->setDirection(QBoxLayout::TopToBottom);
    pnlIcon->setFixedHeight(32);
    pnlBanner->setMinimumHeight(0);
    pnlBanner->setMaximumHeight(QWIDGETSIZE_MAX);
    pnlBanner->setFixedWidth(banner.width() + 2 * border);
    // The form becomes a square with the banner's height as its side, and the banner's own width
    // is taken out of that.
    resize(banner.height(), banner.height());
  }

  btnAddInfo->setVisible(showAddInfo);
  btnTechSupport->setVisible(showTechSupport);

  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  lblExtraText->setText(Q(text));
  // The layout is forced now because the next statement reads the width of the scroll area's
  // viewport, which on a first showing has not been laid out yet.
  FormLayout->activate();
  // The label gets room for one line more than it was given: three lines make it four font heights
  // tall, and an empty list still leaves one.
  lblExtraText->resize(sbExtraText->viewport()->width(),
                       static_cast<int>(lines.size() + 1) * lblExtraText->fontMetrics().height());
  bvlDivider->setVisible(!lines.empty());

  // The form is centred on the primary screen, wherever its parent is. This follows the resize
  // above, as half of the form's own size is taken off; without a screen the form is not moved.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  ExecModal(*this);
}

void TfrmKelAbout::timerReleaseTimer() {
  // The label's present colour is the only state of the blinking. The constructor sets red, so the
  // first tick, one second after the start, turns it maroon.
  const QColor now = lblReleaseMessage->palette().color(QPalette::WindowText);
  SetTextColour(lblReleaseMessage, now == QColor(Qt::red) ? Maroon : QColor(Qt::red));
}

void TfrmKelAbout::imgBannerDblClick() { lblAuthor->show(); }

void TfrmKelAbout::showEvent(QShowEvent* event) {
  RunReporting([&] {
    QDialog::showEvent(event);
    // Done after the base class has handled the event, so that the box opens with the focus on OK.
    btnOK->setFocus();
  });
}

bool TfrmKelAbout::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // The double click is only observed: the event still goes on to the base class and is not
    // swallowed here.
    if (watched == imgBanner && event->type() == QEvent::MouseButtonDblClick) imgBannerDblClick();
    return QDialog::eventFilter(watched, event);
  });
}
