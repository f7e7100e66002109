/*
 * Builds a dialog frame in code and places its bands by coordinates worked out from the form's
 * size, so every change of size has to pass through Realign. The explorer puts a splitter between
 * the bands, with a tree on the left and a scrolled stack of panels on the right, and extends
 * Realign to fit the splitter into ContentRect. Inside the columns Qt layouts do the placing. The
 * widgets belong to their Qt parents, and the form's fields only point at them.
 */
#include "installation/gui/Kel_TfrmWhiteBoxForm.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "keshgui/ReportingApplication.h"

namespace {

QFrame* Panel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  return panel;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent, const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

void Fill(QWidget* panel, QColor colour) {
  // Without this a child widget lets its parent's background through, and the palette colour set
  // below would not show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
}

// A panel whose single child fills it inside the border width.
QVBoxLayout* Holder(QWidget* panel, int border) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(border, border, border, border);
  layout->setSpacing(0);
  return layout;
}

// A column of the explorer: a header band with its caption over a bordered body that fills
// the rest.
struct TColumn {
  QFrame* Header;
  QLabel* Caption;
  QFrame* Body;
};

// Stacks a header of fixed height over a body that takes what is left: a column 300 pixels high
// gets 20 of header and 280 of body. The caption is made after the struct because its parent is
// the header created in it.
TColumn Column(QFrame* column, const char* header, const char* caption, const char* captionText,
               const char* body) {
  auto* layout = Holder(column, 0);
  TColumn c{Panel(header, column), nullptr, Panel(body, column)};
  c.Header->setFixedHeight(20);
  c.Caption = Label(caption, captionText, c.Header);
  c.Caption->move(4, 3);
  layout->addWidget(c.Header);
  layout->addWidget(c.Body, 1);
  return c;
}

}  // namespace

TfrmWhiteBoxForm::TfrmWhiteBoxForm(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmWhiteBoxForm");
  setWindowTitle("Title");
  QFont tahoma("Tahoma");
  tahoma.setPixelSize(11);
  setFont(tahoma);
  // A hidden widget gets its resize event only when it is shown, so Realign does not run here
  // before the panels exist.
  resize(376, 249);

  pnlButtons = Panel("pnlButtons", this);
  // Carries both buttons, so that Realign keeps them at the right edge by moving this one panel.
  Panel3 = Panel("Panel3", pnlButtons);
  btnOK = Button("btnOK", "&OK", Panel3, {4, 6, 75, 25});
  btnOK->setDefault(true);
  btnCancel = Button("btnCancel", "Cancel", Panel3, {84, 6, 75, 25});
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  pnlWhiteBox = Panel("pnlWhiteBox", this);
  Fill(pnlWhiteBox, Qt::white);
  lblDescription = Label("lblDescription", "Description", pnlWhiteBox);
  lblDescription->setWordWrap(true);
  lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pnlLogo = Panel("pnlLogo", pnlWhiteBox);
  Fill(pnlLogo, QColor(0, 0, 128));
  lblTitle = Label("lblTitle", "Title", pnlWhiteBox);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  bevButtons = Panel("bevButtons", this);
  bevButtons->setFrameShape(QFrame::HLine);
  bevButtons->setFrameShadow(QFrame::Sunken);
  imgLogo = Label("imgLogo", {}, pnlLogo);
  imgLogo->setScaledContents(true);
  // 50 pixels placed at 1 in a square of 52 leave a border of one pixel in the panel's colour.
  imgLogo->setGeometry(1, 1, 50, 50);
  pnlLogo->resize(52, 52);
  // Inside this constructor the virtual call reaches only this class's Realign; a derived form has
  // to call it again once its own content is made.
  Realign();
}

// Reads the current heights of the bands, so it holds only after the base Realign. At 376 by 249
// it starts at y 77 and is 249 - 77 - 35 - 5 = 132 high.
QRect TfrmWhiteBoxForm::ContentRect() const {
  return QRect(0, pnlWhiteBox->height(), width(),
               height() - pnlWhiteBox->height() - pnlButtons->height() - bevButtons->height());
}

void TfrmWhiteBoxForm::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    TfrmHint::resizeEvent(event);
    // Being virtual, this also places the content of a derived form.
    Realign();
  });
}

void TfrmWhiteBoxForm::Realign() {
  const int w = width();
  const int h = height();
  pnlWhiteBox->setGeometry(0, 0, w, 77);
  pnlButtons->setGeometry(0, h - 35, w, 35);
  Panel3->setGeometry(w - 169, 0, 169, 35);
  // The line's 5 pixels end where the button bar's 35 begin: at height 249 it covers 209 to 214.
  bevButtons->setGeometry(0, h - 40, w, 5);
  // The logo and the description keep their distances to the right edge of the band.
  pnlLogo->move(w - 67, 12);
  // At width 376 the description ends at 11 + 286 = 297, 12 pixels short of the logo at 309.
  lblDescription->setGeometry(11, 20, w - 90, 33);
  lblTitle->move(8, 4);
  // Derived forms change the title after the base constructor, so the label is fitted to its text
  // on each pass.
  lblTitle->adjustSize();
}

TfrmContextExplorer::TfrmContextExplorer(QWidget* parent) : TfrmWhiteBoxForm(parent) {
  setObjectName("TfrmContextExplorer");
  setWindowTitle("Context Explorer");
  setSizeGripEnabled(true);
  lblTitle->setText("Context Explorer");
  lblDescription->setText("Explore a context and make changes");

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  // Keeps either column from being dragged down to nothing.
  Splitter1->setChildrenCollapsible(false);

  // A widget created with the splitter as parent joins it at once, so the order of creation
  // decides that this column stands on the left.
  pnlContextMain = Panel("pnlContextMain", Splitter1);
  const TColumn context =
      Column(pnlContextMain, "pnlContextHeader", "lblContextHeader", "Explorer View", "pnlContext");
  pnlContextHeader = context.Header;
  lblContextHeader = context.Caption;
  pnlContext = context.Body;
  trvContext = new QTreeWidget(pnlContext);
  trvContext->setObjectName("trvContext");
  trvContext->setHeaderHidden(true);
  trvContext->setIndentation(19);
  Holder(pnlContext, 2)->addWidget(trvContext);

  pnlContainerMain = Panel("pnlContainerMain", Splitter1);
  const TColumn container = Column(pnlContainerMain, "pnlContainerHeader", "lblContainerHeader",
                                   "Context View", "pnlContainerBorder");
  pnlContainerHeader = container.Header;
  lblContainerHeader = container.Caption;
  pnlContainerBorder = container.Body;
  pnlContainerClient = Panel("pnlContainerClient", pnlContainerBorder);
  pnlContainerClient->setFrameShape(QFrame::Panel);
  pnlContainerClient->setFrameShadow(QFrame::Sunken);
  Holder(pnlContainerBorder, 2)->addWidget(pnlContainerClient);
  sclContainer = new QScrollArea(pnlContainerClient);
  sclContainer->setObjectName("sclContainer");
  sclContainer->setFrameShape(QFrame::NoFrame);
  // The container grows with the visible area and scrolls only when its panels need more room.
  sclContainer->setWidgetResizable(true);
  Holder(pnlContainerClient, 1)->addWidget(sclContainer);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  // Its layout has to be in place before that call.
  pnlContainer = Panel("pnlContainer", nullptr);
  // The explorers stack their panels from the top.
  auto* stack = new QVBoxLayout(pnlContainer);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  // The stretch takes the spare height at the bottom, so panels must be inserted before it; one
  // appended after it would be pushed down.
  stack->addStretch(1);
  sclContainer->setWidget(pnlContainer);

  resize(492, 439);
  // The resize event waits until the form is shown, so the splitter is given its width here for
  // the sizes below: 492 - 157 - 3 leaves 332 for the right column.
  Realign();
  Splitter1->setSizes({157, Splitter1->width() - 157 - Splitter1->handleWidth()});
}

void TfrmContextExplorer::Realign() {
  // The base goes first, since ContentRect depends on the band heights it sets. The null check
  // covers a pass made before the constructor has created the splitter.
  TfrmWhiteBoxForm::Realign();
  if (Splitter1) Splitter1->setGeometry(ContentRect());
}
