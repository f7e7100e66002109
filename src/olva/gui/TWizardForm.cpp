/*
 * Provides the frame of a page wizard and the port list the wizards offer. A derived wizard adds
 * its pages with AddPage and overrides the handlers it needs; the buttons call these as virtual
 * functions, so a click ends up in the override. SetActivePage updates the header and the buttons
 * for a page and then calls PageEntered, while the default Next and Back step along PageList.
 * FillPortComboBox and PortOf do not depend on the form.
 */
#include "olva/gui/TWizardForm.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "olva/model/OlvaPreferences.h"
#include "platform/SerialPort.h"

TWizardPage::TWizardPage(const QString& name, const QString& title, const QString& subtitle,
                         int buttons, QWidget* parent)
    : QWidget(parent), Title(title), Subtitle(subtitle), EnabledButtons(buttons) {
  setObjectName(name);
}

TWizardForm::TWizardForm(QWidget* parent) : QDialog(parent) {
  auto* header = new QFrame(this);
  header->setObjectName("HeaderPanel");
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  TitleLabel = new QLabel(header);
  TitleLabel->setObjectName("TitleLabel");
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  TitleLabel->setFont(bold);
  SubtitleLabel = new QLabel(header);
  SubtitleLabel->setObjectName("SubtitleLabel");
  SubtitleLabel->setWordWrap(true);
  SubtitleLabel->setIndent(16);
  // Room for a subtitle of two lines, whatever the page.
  SubtitleLabel->setMinimumHeight(2 * SubtitleLabel->fontMetrics().lineSpacing() + 4);
  SubtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->addWidget(TitleLabel);
  headerLayout->addWidget(SubtitleLabel);

  Pages = new QStackedWidget(this);
  Pages->setObjectName("Pages");

  const auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // the one with the focus. Here SetButtonsEnabled chooses the default button.
    b->setAutoDefault(false);
    return b;
  };
  HelpButton = button("HelpButton", "&Help");
  BackButton = button("BackButton", "< &Back");
  NextButton = button("NextButton", "&Next >");
  FinishButton = button("FinishButton", "&Finish");
  CancelButton = button("CancelButton", "Cancel");
  const auto deliver = [this](QPushButton* b, void (TWizardForm::*handler)()) {
    connect(b, &QPushButton::clicked, this, [this, handler] {
      DeliverReportingExceptions([&] {
        (this->*handler)();
        return true;
      });
    });
  };
  deliver(BackButton, &TWizardForm::BackClicked);
  deliver(NextButton, &TWizardForm::NextClicked);
  deliver(FinishButton, &TWizardForm::FinishClicked);
  deliver(CancelButton, &TWizardForm::CancelClicked);
  connect(HelpButton, &QPushButton::clicked, this,
          Reporting([this] { ShowHelpContext(HelpContext); }));

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(HelpButton);
  buttons->addStretch(1);
  for (QPushButton* b : {BackButton, NextButton, FinishButton, CancelButton}) buttons->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(header);
  layout->addWidget(Pages, 1);
  layout->addWidget(line);
  // A layout set on a widget gets the style's margins, which a nested layout would not, so the
  // buttons keep clear of the dialog's sides although the outer layout has no margin there.
  auto* buttonRow = new QWidget(this);
  buttonRow->setLayout(buttons);
  layout->addWidget(buttonRow);
}

TWizardPage* TWizardForm::AddPage(const QString& name, const QString& title,
                                  const QString& subtitle, int buttons) {
  auto* page = new TWizardPage(name, title, subtitle, buttons, Pages);
  Pages->addWidget(page);
  PageList.push_back(page);
  // The first page is entered here, before the caller gets it back, so PageEntered runs without
  // the controls the caller puts on the page afterwards.
  if (PageList.size() == 1) SetActivePage(page);
  return page;
}

TWizardPage* TWizardForm::ActivePage() const {
  return static_cast<TWizardPage*>(Pages->currentWidget());
}

TWizardPage* TWizardForm::PageAfter(TWizardPage* page, int step) const {
  for (size_t i = 0; i < PageList.size(); ++i)
    if (PageList[i] == page) {
      // Signed, so that a step back from page 0 gives -1 and not a huge index. With three pages, a
      // step of 1 from page 2 gives 3. Both yield null, which SetActivePage ignores, so the wizard
      // stays where it is.
      const auto j = static_cast<ptrdiff_t>(i) + step;
      return j >= 0 && j < static_cast<ptrdiff_t>(PageList.size())
                 ? PageList[static_cast<size_t>(j)]
                 : nullptr;
    }
  return nullptr;
}

void TWizardForm::SetActivePage(TWizardPage* page) {
  if (!page) return;
  Pages->setCurrentWidget(page);
  TitleLabel->setText(page->Title);
  SubtitleLabel->setText(page->Subtitle);
  SetButtonsEnabled(page->EnabledButtons);
  // A page that works at once (the transfer) handles no events before it is done, so its
  // heading is laid out for its own texts now: the heading's layout first, which tells the
  // form's layout that the heading's height changed.
  if (QLayout* heading = SubtitleLabel->parentWidget()->layout()) heading->activate();
  if (QLayout* own = layout()) own->activate();
  // Comes last, so that a wizard can change the buttons or move to another page from here without
  // being overwritten.
  PageEntered(page);
}

void TWizardForm::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    // Left to itself, QDialog answers Escape with reject(), which would bypass CancelClicked and a
    // disabled Cancel button.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
      return QDialog::keyPressEvent(event);
    if (CancelButton->isEnabled() && CancelButton->isVisible()) CancelButton->click();
  });
}

void TWizardForm::SetButtonsEnabled(int buttons) {
  BackButton->setEnabled(buttons & wbBack);
  NextButton->setEnabled(buttons & wbNext);
  FinishButton->setEnabled(buttons & wbFinish);
  CancelButton->setEnabled(buttons & wbCancel);
  // Next wins when both are enabled. With neither, as for wbCancel alone, the earlier default
  // stays, but Enter does not click it while it is disabled.
  if (buttons & wbNext)
    NextButton->setDefault(true);
  else if (buttons & wbFinish)
    FinishButton->setDefault(true);
}

void FillPortComboBox(QComboBox* combo) {
  combo->setEditable(true);
  combo->clear();
  for (const std::string& port : plat::SerialPortList())
    combo->addItem(QString::fromStdString(port));
  const std::string stored = OlvaPreferences().SerialCommunicationPort->Value();
  int row = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (SameText(combo->itemText(i).toStdString(), stored)) row = i;
  // With COM1 and COM3 listed, a stored "com3" selects row 1, while a stored "COM7" is appended
  // and selected as row 2. With nothing listed and nothing stored the index stays -1.
  if (row < 0 && !stored.empty()) {
    combo->addItem(QString::fromStdString(stored));
    row = combo->count() - 1;
  }
  combo->setCurrentIndex(row >= 0 ? row : (combo->count() > 0 ? 0 : -1));
}

// Reads the edit text, so a typed path counts even when it is no entry of the list.
std::string PortOf(const QComboBox* combo) { return combo->currentText().toStdString(); }
