/*
 * Composes a support mail in a wizard and sends it. Prepare sets the mode, the required recipients
 * and the page texts before a run; the pages then hold what the user enters. BuildSummary gathers
 * it all into Summary, the list of lines that serves both the last page and the mail body. It runs
 * when the message page is left forwards and again in accept, because an exception report can be
 * finished from an earlier page. The wizard closes as accepted once the mail is sent. The optional
 * recipients are read from the user's key store in the constructor and written back in the
 * destructor.
 */
#include "olva/gui/TfrmSend.h"

#include <fmt/format.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/TfrmEmailAddress.h"
#include "keshgui/MailDraft.h"
#include "shell/WaitCursor.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/MapiControl.h"
#include "keshgui/ModalSeam.h"
#include "platform/KeyStore.h"
#include "platform/Mail.h"
#include "keshgui/QtText.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "kel_common/Kel_Preferences.h"

namespace {

constexpr const char* OptionalListName = "lstMailToOptional";
constexpr const char* InfoTitle = "Application and Operating System Information";
const std::string Rule(52, '-');

constexpr const char* SummaryPageText =
    "The summary page will show all the information that will be sent and to whom it will be "
    "sent to.";

// Pads the text to 30 characters so that the columns line up in the summary's fixed-width font:
// "Title" gets 25 spaces. Longer text is kept whole and pushes the next column to the right.
std::string Cell(const std::string& text) { return fmt::format("{:<30}", text); }

QPlainTextEdit* ReadOnlyMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  return memo;
}

// A page with its title, and its subtitle as a word-wrapped label above the page's controls
// (the wizard's own header cuts long subtitles off).
QWizardPage* NewPage(const char* name, const char* title) {
  // The page has no parent here. The wizard takes it over in setPage, so a page made by this
  // function has to be passed on to it.
  auto* page = new QWizardPage;
  page->setObjectName(name);
  page->setTitle(title);
  auto* subTitle = new QLabel(page);
  subTitle->setObjectName("lblSubTitle");
  subTitle->setWordWrap(true);
  subTitle->setTextFormat(Qt::PlainText);
  (new QVBoxLayout(page))->addWidget(subTitle);
  return page;
}

// The cast relies on NewPage having given the page a QVBoxLayout; a page made in another way must
// not be passed in.
QVBoxLayout* PageLayout(QWizardPage* page) { return static_cast<QVBoxLayout*>(page->layout()); }

void SetSubTitle(QWizardPage* page, const QString& text) {
  // The label is found by the name NewPage gave it and is used without a null check, so the name
  // has to stay the same in both places.
  page->findChild<QLabel*>("lblSubTitle")->setText(text);
}

}  // namespace

TfrmSend::TfrmSend(QWidget* parent) : QWizard(parent) {
  setObjectName("frmSend");
  setWindowTitle("Mail Sender");
  setWizardStyle(QWizard::ClassicStyle);
  // Finish is shown on the early pages as well, but is enabled only on those marked as final,
  // which Prepare does according to the mode. Next stays visible on the last page, where it is
  // disabled.
  setOptions(QWizard::HaveFinishButtonOnEarlyPages | QWizard::HaveNextButtonOnLastPage);
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::NextButton, "&Next >");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");
  setButtonText(QWizard::HelpButton, "&Help");
  resize(600, 460);

  kwpWelcome = NewPage("kwpWelcome", "Welcome to the technical support wizard");
  rbDefect = new QRadioButton("I am reporting a defect", kwpWelcome);
  rbDefect->setObjectName("rbDefect");
  rbSuggestion = new QRadioButton("I am making a suggestion", kwpWelcome);
  rbSuggestion->setObjectName("rbSuggestion");
  lblErrorMessage = new QLabel("Error Message", kwpWelcome);
  lblErrorMessage->setObjectName("lblErrorMessage");
  memErrorMessage = ReadOnlyMemo(kwpWelcome, "memErrorMessage");
  QVBoxLayout* welcome = PageLayout(kwpWelcome);
  welcome->addWidget(rbDefect);
  welcome->addWidget(rbSuggestion);
  welcome->addWidget(lblErrorMessage);
  welcome->addWidget(memErrorMessage, 1);
  welcome->addStretch();

  kwpMailTo = NewPage("kwpMailTo", "Mail To Page");
  lstMailToRequired = new QListWidget(kwpMailTo);
  lstMailToRequired->setObjectName("lstMailToRequired");
  // The required recipients are there to be seen: they cannot be selected, and the buttons of this
  // page act on the optional list alone.
  lstMailToRequired->setSelectionMode(QAbstractItemView::NoSelection);
  lstMailToOptional = new QListWidget(kwpMailTo);
  lstMailToOptional->setObjectName(OptionalListName);
  btnAdd = new QPushButton("Add", kwpMailTo);
  btnAdd->setObjectName("btnAdd");
  btnEdit = new QPushButton("Edit", kwpMailTo);
  btnEdit->setObjectName("btnEdit");
  btnDelete = new QPushButton("Delete", kwpMailTo);
  btnDelete->setObjectName("btnDelete");
  connect(btnAdd, &QPushButton::clicked, this, Reporting([this] { btnAddClick(); }));
  connect(btnEdit, &QPushButton::clicked, this, Reporting([this] { btnEditClick(); }));
  connect(btnDelete, &QPushButton::clicked, this, Reporting([this] { btnDeleteClick(); }));
  connect(lstMailToOptional, &QListWidget::itemSelectionChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { UpdateOptionalButtons(); })));
  QVBoxLayout* mailTo = PageLayout(kwpMailTo);
  mailTo->addWidget(new QLabel("Required List", kwpMailTo));
  mailTo->addWidget(lstMailToRequired);
  mailTo->addWidget(new QLabel("Optional List", kwpMailTo));
  auto* optional = new QHBoxLayout;
  optional->addWidget(lstMailToOptional, 1);
  auto* optionalButtons = new QVBoxLayout;
  optionalButtons->addWidget(btnAdd);
  optionalButtons->addWidget(btnEdit);
  optionalButtons->addWidget(btnDelete);
  optionalButtons->addStretch();
  optional->addLayout(optionalButtons);
  mailTo->addLayout(optional);

  kwpInfo = NewPage("kwpInfo", InfoTitle);
  sgInfo = new QTableWidget(0, 2, kwpInfo);
  sgInfo->setObjectName("sgInfo");
  sgInfo->setHorizontalHeaderLabels({"Key", "Value"});
  sgInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  sgInfo->verticalHeader()->hide();
  sgInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cbSendUserInfo = new QCheckBox("Send User Information", kwpInfo);
  cbSendUserInfo->setObjectName("cbSendUserInfo");
  // Ticked before the signal is connected, so this first change does not fill the grid; Prepare
  // does that.
  cbSendUserInfo->setChecked(true);
  // Ticked by Qt inside a wait, the grid is filled again once it is over.
  connect(cbSendUserInfo, &QCheckBox::toggled, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { FillInfo(); })));
  QVBoxLayout* info = PageLayout(kwpInfo);
  info->addWidget(sgInfo, 1);
  info->addWidget(cbSendUserInfo);

  kwpCallStack = NewPage("kwpCallStack", "Call Stack");
  SetSubTitle(
      kwpCallStack,
      "This page is only shown on an error condition and displays a trace to the error that "
      "has occured.\nThe call stack is displayed for your information only, the information "
      "must be sent. ");
  memCallStack = ReadOnlyMemo(kwpCallStack, "memCallStack");
  PageLayout(kwpCallStack)->addWidget(memCallStack);

  kwzMessage = NewPage("kwzMessage", "User Message");
  memMessage = new QPlainTextEdit(kwzMessage);
  memMessage->setObjectName("memMessage");
  PageLayout(kwzMessage)->addWidget(memMessage);

  kwpSummary = NewPage("kwpSummary", "Summary");
  SetSubTitle(
      kwpSummary,
      "This page shows the information that is to be sent. \nPress the finish button to send "
      "the information or press the cancel button to discard the information. To modify the "
      "information press the back button.");
  sbSummary = new QScrollArea(kwpSummary);
  sbSummary->setObjectName("sbSummary");
  // Made without a parent, as setWidget below makes the scroll area its owner.
  lblSummary = new QLabel;
  lblSummary->setObjectName("lblSummary");
  // Plain text keeps characters such as "<" in a call stack or a user's message from being taken
  // as markup.
  lblSummary->setTextFormat(Qt::PlainText);
  lblSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The columns that Cell pads with spaces only line up in a font whose characters are equally
  // wide.
  lblSummary->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  sbSummary->setWidget(lblSummary);
  PageLayout(kwpSummary)->addWidget(sbSummary);

  SetSubTitle(
      kwpMailTo,
      "On this page you can view the recipient list for this mail out.\nThere are two lists, a "
      "required list and an optional list.\nYou can modify the optional list to send this "
      "message to other parties or even back to yourself. ");
  SetSubTitle(
      kwpInfo,
      "On this page is displayed the program information, the user information and the "
      "operating information.\nThe program and OS information must be sent but you may select "
      "to not send the user information. ");

  // By default QWizard goes from a page to the one with the next higher id, so the values of these
  // constants, not the order of the calls, decide the order of the pages.
  setPage(WelcomePage, kwpWelcome);
  setPage(MailToPage, kwpMailTo);
  setPage(InfoPage, kwpInfo);
  setPage(CallStackPage, kwpCallStack);
  setPage(MessagePage, kwzMessage);
  setPage(SummaryPage, kwpSummary);

  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  // The list is read only when the stored value is a string. A missing value, or one of another
  // type, leaves the optional list empty.
  if (user.ValueType(OptionalListKey(), OptionalListName) == plat::TValueType::String)
    for (const std::string& address :
         CommaTextToList(user.ReadString(OptionalListKey(), OptionalListName)))
      lstMailToOptional->addItem(Q(address));
}

TfrmSend::~TfrmSend() {
  // The list is saved however the wizard was closed, so changes to the optional recipients outlast
  // a cancelled mail.
  SaveSettings([this] {
    plat::TKeyStore::Hive(plat::THive::User)
        .WriteString(OptionalListKey(), OptionalListName,
                     ListToCommaText(ListItems(lstMailToOptional)));
  });
}

std::string TfrmSend::OptionalListKey() const {
  // The key ends in the form's object name, here "frmSend". Renaming the form would leave a list
  // saved earlier out of reach.
  return WupApplicationInfo.GetRegistryKey() + "\\" + objectName().toStdString();
}

std::vector<std::string> TfrmSend::ListItems(const QListWidget* list) const {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

bool TfrmSend::ExecuteReport(const std::vector<std::string>& required, const QPixmap& picture) {
  // A report carries neither a call stack nor an error text, and its mode keeps both out of the
  // summary.
  return Execute(required, smReport, picture, {}, {});
}

bool TfrmSend::Execute(const std::vector<std::string>& required, TSendMode mode,
                       const QPixmap& picture, const std::vector<std::string>& callStack,
                       const std::string& errorMessage) {
  Prepare(required, mode, picture, callStack, errorMessage);
  // The dialog is accepted only after accept has sent the mail, so the beep and the true result
  // both stand for a mail that went out.
  if (ExecModal(*this) != QDialog::Accepted) return false;
  QApplication::beep();
  return true;
}

void TfrmSend::Prepare(const std::vector<std::string>& required, TSendMode mode,
                       const QPixmap& picture, const std::vector<std::string>& callStack,
                       const std::string& errorMessage) {
  // These three are kept for BuildSummary and ReportType, which run later, while the wizard is
  // open.
  Mode = mode;
  CallStack = callStack;
  ErrorText = errorMessage;
  // Cleared first, so that a second run does not add to the recipients of the one before. The
  // optional list is left as the user had it.
  lstMailToRequired->clear();
  for (const std::string& address : required) lstMailToRequired->addItem(Q(address));

  // A report asks for its kind with the two radio buttons, while an exception shows its error text
  // in their place.
  const bool report = mode == smReport;
  rbDefect->setVisible(report);
  rbSuggestion->setVisible(report);
  lblErrorMessage->setVisible(!report);
  memErrorMessage->setVisible(!report);
  memErrorMessage->setPlainText(Q(errorMessage));

  if (report) {
    SetSubTitle(
        kwpWelcome,
        QString("This wizard will allow you to mail information to the support team. Please "
                "check if you are reporting a bug or making a suggestion. ") +
            SummaryPageText +
            "\nNOTE : You will need an open internet connection to send this information.");
    SetSubTitle(
        kwzMessage,
        "On this page please enter any additional information or suggestion.\nIf you are "
        "reporting a bug then please include what you were trying doing and how you were doing "
        "it. ");
  } else {
    SetSubTitle(
        kwpWelcome,
        QString("This wizard will allow you to report the exception that has just occured to "
                "the support team.\n\n") +
            SummaryPageText +
            "\nYou may send the information at any time by pressing the \"Finish\" button. ");
    SetSubTitle(
        kwzMessage,
        "On this page please enter any additional information that may assist in fixing the "
        "bug.\nPlease include what you were trying doing and how you were doing it. ");
  }
  // An error can be reported from any page.
  for (QWizardPage* page : {kwpWelcome, kwpMailTo, kwpInfo, kwpCallStack, kwzMessage})
    page->setFinalPage(!report);

  FillInfo();
  QString stack;
  for (const std::string& line : callStack) stack += Q(line) + "\n";
  memCallStack->setPlainText(stack);
  // A null picture leaves the welcome page's watermark as it is.
  if (!picture.isNull()) kwpWelcome->setPixmap(QWizard::WatermarkPixmap, picture);
  UpdateOptionalButtons();
}

// Writes one line of the grid. An empty value adds nothing, so details that are not known leave no
// gap, while "." marks a heading or spacer whose value cell stays blank. The grid starts with one
// unused row: the first line written goes there, and later ones add a row of their own. The same
// flag must therefore be passed through a whole filling.
void TfrmSend::AddInfoRow(const std::string& key, const std::string& value, bool& first) {
  if (value.empty()) return;
  if (!first) sgInfo->setRowCount(sgInfo->rowCount() + 1);
  first = false;
  const int row = sgInfo->rowCount() - 1;
  sgInfo->setItem(row, 0, new QTableWidgetItem(Q(key)));
  sgInfo->setItem(row, 1, new QTableWidgetItem(value == "." ? QString() : Q(value)));
}

void TfrmSend::FillInfo() {
  // Going down to no rows deletes the old items. The one fresh row that follows is the one
  // AddInfoRow expects to find for its first line.
  sgInfo->setRowCount(0);
  sgInfo->setRowCount(1);
  bool first = true;
  const TWupApplicationInfo& app = WupApplicationInfo;
  // The pair with "." as its value at the top is the group's heading, and the one with a space as
  // its key at the end is the blank line after it.
  const std::vector<std::pair<std::string, std::string>> program = {
      {"Application Information", "."},
      {"Title", ApplicationTitle()},
      {"ExeName", app.FileName},
      {"FileDescription", app.FileDescription},
      {"FileVersion", app.FileVersion},
      {"InternalName", app.InternalName},
      {"LegalCopyright", app.LegalCopyright},
      {"ProductName", app.ProductName},
      {"ProductVersion", app.ProductVersion},
      {"FirmWareMin", app.FirmWareMin},
      {"FirmWareMax", app.FirmWareMax},
      {"PromotionLevel", app.PromotionLevel},
      {" ", "."}};
  for (const auto& [key, value] : program) AddInfoRow(key, value, first);
  // BuildSummary reads the mail's information from this grid, so leaving the group out here,
  // heading and spacer included, also keeps it out of the mail.
  if (cbSendUserInfo->isChecked()) {
    AddInfoRow("User Information", ".", first);
    AddInfoRow("User Name", TWupApplicationInfo::GetUserName(), first);
    AddInfoRow("Computer Name", TWupApplicationInfo::GetComputerName(), first);
    AddInfoRow(" ", ".", first);
  }
  AddInfoRow("Operating System", ".", first);
  AddInfoRow("Platform ID", app.PlatformName, first);
  AddInfoRow("Major Version", app.MajorVersion, first);
  AddInfoRow("Minor Version", app.MinorVersion, first);
  AddInfoRow("Build", app.BuildNumber, first);
}

std::string TfrmSend::ReportType() const {
  // The mode is tested first because the radio buttons are hidden for an exception. For a report,
  // validateCurrentPage lets the user past the welcome page only with one of them ticked, so no
  // defect means a suggestion.
  if (Mode == smException) return "EXCEPTION REPORT";
  return rbDefect->isChecked() ? "BUG REPORT" : "SUGGESTION";
}

void TfrmSend::BuildSummary() {
  // Starting from an empty list lets this run any number of times, as when the user goes back,
  // changes something and comes forward again.
  Summary.clear();
  // Each section opens with a blank line, its title and a line of dashes.
  auto section = [this](const std::string& title) {
    Summary.insert(Summary.end(), {"", title, Rule});
  };
  Summary.insert(Summary.end(), {ReportType(), Rule});
  section("MAIL TO");
  for (const QListWidget* list : {lstMailToRequired, lstMailToOptional})
    for (const std::string& address : ListItems(list)) Summary.push_back(address);
  section(InfoTitle);
  for (int row = 0; row < sgInfo->rowCount(); ++row) {
    std::string line;
    for (int column = 0; column < sgInfo->columnCount(); ++column) {
      const QTableWidgetItem* item = sgInfo->item(row, column);
      // A cell without an item counts as empty text and still takes its 30 characters. A row with
      // "Build" and "1234" thus becomes 60 characters long, with the value starting at the 31st.
      line += Cell(item ? item->text().toStdString() : std::string());
    }
    Summary.push_back(line);
  }
  // The error and the call stack come from what Prepare stored, and a report leaves out both.
  if (Mode == smException) {
    Summary.insert(Summary.end(), {"", Rule, Cell("Error Message") + ErrorText, Rule});
    section("CALL STACK");
    Summary.insert(Summary.end(), CallStack.begin(), CallStack.end());
  }
  section("USER MESSAGE");
  const QString message = memMessage->toPlainText();
  // Splitting an empty string would still give one empty line, so an empty message is passed over.
  if (!message.isEmpty())
    for (const QString& line : message.split('\n')) Summary.push_back(line.toStdString());
  Summary.insert(Summary.end(), {"", "", "", Rule, "End of Transmission"});

  QString text;
  for (size_t i = 0; i < Summary.size(); ++i) text += (i ? "\n" : "") + Q(Summary[i]);
  lblSummary->setText(text);
  // The scroll area does not size its widget, so the label is first fitted to its text and then
  // widened where needed. With a viewport of 560, a text 400 wide gives a label of 510, while one
  // of 700 keeps its width and is scrolled.
  lblSummary->adjustSize();
  lblSummary->resize(std::max(lblSummary->width(), sbSummary->viewport()->width() - 50),
                     lblSummary->height());
}

// Sends Summary as it stands, so BuildSummary must have run before. The outcome comes through the
// two callbacks, which set local flags that are read once the call has returned; the result is
// true only if OnSuccess was called.
bool TfrmSend::SendMail() {
  TOwned<TMapiControl> mapi(New<TMapiControl>());
  mapi->Recipients = ListItems(lstMailToRequired);
  for (const std::string& address : ListItems(lstMailToOptional))
    mapi->Recipients.push_back(address);
  mapi->Subject = ApplicationTitle() + " [" + ReportType() + "]";
  std::string body;
  // The mail body separates its lines with CR LF, where the label on the summary page uses a bare
  // line feed.
  for (size_t i = 0; i < Summary.size(); ++i) body += (i ? "\r\n" : "") + Summary[i];
  mapi->Body = body;
  mapi->ShowDialog = false;
  bool sent = false;
  bool failed = false;
  mapi->OnSuccess = [&](TObject*) { sent = true; };
  mapi->OnMapiError = [&](TObject*, int32_t) { failed = true; };
  {
    // Only while the mail is made: the boxes after it wait for the installer.
    TWaitCursor wait;
    mapi->SendMail();
  }
  if (failed) {
    // Trimmed so that a reason of nothing but blanks counts as none. The message then ends in
    // "sent." instead of a colon with nothing behind it.
    const std::string reason = Trim(mapi->ErrorText);
    MessageDlg("The message could not be sent" + (reason.empty() ? "." : ": " + reason), dtError,
               mbOKOnly);
  }
  if (sent) OfferMailDraft();
  return sent;
}

bool TfrmSend::validateCurrentPage() {
  // QWizard asks this before it moves forward, and false keeps the user on the page.
  return DeliverReportingExceptions([&]() -> bool {
    // Only a report has to choose its kind; for an exception the radio buttons are hidden and
    // could not be ticked.
    if (currentId() == WelcomePage && Mode == smReport && !rbDefect->isChecked() &&
        !rbSuggestion->isChecked()) {
      MessageDlg("Please check a suggestion type before continuing. ", dtError, mbOKOnly);
      return false;
    }
    // The summary page follows the message page, so its text is made here, just before it comes
    // into view.
    if (currentId() == MessagePage) BuildSummary();
    return QWizard::validateCurrentPage();
  });
}

// A report has no call stack to show.
int TfrmSend::nextId() const {
  // For QWizard -1 means that no page follows, and it remains the answer if the step below sets no
  // other.
  int next = -1;
  RunReporting([&] {
    // From the information page a report goes straight to the message page. Back follows the pages
    // actually visited, so it passes over the call stack as well.
    next = Mode == smReport && currentId() == InfoPage ? MessagePage : QWizard::nextId();
  });
  return next;
}

void TfrmSend::accept() {
  RunReporting([&] {
    // Built again because an exception report can be finished on a page before the message page,
    // when no summary has been made yet or the last one is out of date.
    BuildSummary();
    // If the mail was not sent the wizard stays open with its contents, and the user can try again
    // or cancel.
    if (SendMail()) QWizard::accept();
  });
}

void TfrmSend::reject() {
  RunReporting([&] {
    // The Cancel button, Escape and closing the window all arrive here. Any answer but yes keeps
    // the wizard open with what was entered.
    if (MessageDlg("Cancel Composing Message?", dtConfirmation, mbYesNo) == mrYes)
      QWizard::reject();
  });
}

// Edit and Delete need a selected address. Besides the selection signal, Prepare and the three
// button handlers call this, so the buttons also match the list after a change to its items.
void TfrmSend::UpdateOptionalButtons() {
  const bool selected = !lstMailToOptional->selectedItems().isEmpty();
  btnEdit->setEnabled(selected);
  btnDelete->setEnabled(selected);
}

void TfrmSend::btnAddClick() {
  TfrmEmailAddress dialog(this);
  // The dialog starts with an empty address, and cancelling it leaves the list untouched.
  if (!dialog.Execute({})) return;
  lstMailToOptional->addItem(Q(dialog.GetAddress()));
  // The new address becomes the current one, so that Edit and Delete act on it next.
  lstMailToOptional->setCurrentRow(lstMailToOptional->count() - 1);
  UpdateOptionalButtons();
}

void TfrmSend::btnEditClick() {
  QListWidgetItem* item = lstMailToOptional->currentItem();
  if (!item) return;
  TfrmEmailAddress dialog(this);
  // The item is changed in place and keeps its position; a cancelled dialog leaves its text alone.
  if (dialog.Execute(item->text().toStdString())) item->setText(Q(dialog.GetAddress()));
  UpdateOptionalButtons();
}

void TfrmSend::btnDeleteClick() {
  const int row = lstMailToOptional->currentRow();
  if (row < 0) return;
  // The address is copied for the question, and the item itself is taken out only after a yes.
  const std::string address = lstMailToOptional->item(row)->text().toStdString();
  if (MessageDlg("Delete current address [ " + address + " ]?", dtConfirmation, mbYesNo) != mrYes)
    return;
  // takeItem merely detaches the item from the list and hands over its ownership, so it has to be
  // deleted here.
  delete lstMailToOptional->takeItem(row);
  // The selection moves to the address that came up into the freed row, or to the new last one:
  // deleting row 2 of three leaves two and selects row 1. An emptied list has no row to select.
  if (lstMailToOptional->count() > 0)
    lstMailToOptional->setCurrentRow(std::min(row, lstMailToOptional->count() - 1));
  UpdateOptionalButtons();
}
