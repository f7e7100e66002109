/*
 * Turns a unit's configuration record into lines of text and shows them in a read-only memo.
 * ShowUnitDetails creates the dialog, has ShowConfiguration write the report and then runs the
 * dialog modally. The report is complete as a list of lines before the memo is touched. The
 * project and installer details are multi-line texts taken apart by line position, so the order of
 * the labels has to match the order of the lines in the record.
 */
#include "olva/gui/TUnitDetailsForm.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TextLines.h"
#include "keshgui/ModalSeam.h"
#include "olva/transfer/Kel_FirmwareDownload.h"

std::string LocalDateTimeText(TDateTime value) {
  // A unit that never received a record reads back erased memory, which is no date at all.
  constexpr TDateTime FirstDay = -693593, DayAfterLast = 2958466;
  // Written as a negated range so that a NaN, for which both comparisons are false, counts as
  // unknown too. The upper bound is exclusive: 2958465.75 is still a date, 2958466 is not.
  // Decoding thus sees values within the range only.
  if (!(value >= FirstDay && value < DayAfterLast)) return "<Unknown>";
  const TDateTimeParts p = DecodeDateTimeParts(value);
  const QDateTime dateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second));
  return QLocale::system().toString(dateTime, QLocale::ShortFormat).toStdString();
}

TUnitDetailsForm::TUnitDetailsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("UnitDetailsForm");
  setWindowTitle("Unit Details");
  resize(520, 420);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The report pads its labels with blanks to line up the colons, which works only in a font of
  // fixed pitch.
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  Memo->setFont(font);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo, 1);
  layout->addLayout(buttons);
}

void TUnitDetailsForm::ShowConfiguration(const TdornUnitConfiguration& read) {
  // Without its marker the record is erased memory or another program's: its texts are no
  // names, and the report leaves them empty.
  TdornUnitConfiguration c = read;
  // The texts are cleared in the copy, so the caller's record stays as it was read. The transfer
  // time and firmware version are still reported from it.
  if (c.Marker != ConfigurationRecordMarker)
    for (std::string* text : {&c.ZarnProjectName, &c.ConfigurationProjectName, &c.Reference,
                              &c.ProjectDetails, &c.InstallerDetails})
      text->clear();
  std::vector<std::string> report = {
      "Current Unit Configuration Details",
      "----------------------------------",
      "Last Transfer Time : " + LocalDateTimeText(c.TransferTime),
      "Firmware Version   : " + std::to_string(c.FirmwareMajor) + "." +
          std::to_string(c.FirmwareMinor),
      "",
      "Zarn Project Name : " + c.ZarnProjectName,
      "Olva Project Name  : " + c.ConfigurationProjectName,
      "",
      "Project Details",
      "---------------",
      "Reference        : " + c.Reference,
  };
  const std::vector<std::string> project = SplitTextLines(c.ProjectDetails);
  if (project.size() > 3) {
    const char* labels[] = {
        "Location         : ", "Consultant       : ", "Architect        : ", "Owner            : "};
    for (size_t i = 0; i < 4; ++i) report.push_back(labels[i] + project[i]);
  }
  report.push_back("Notes:");
  for (size_t i = 4; i < project.size(); ++i) report.push_back(project[i]);
  report.insert(report.end(), {"", "Installer Details", "-----------------"});
  const std::vector<std::string> installer = SplitTextLines(c.InstallerDetails);
  // The twelve labels need a line each, so this block appears only from twelve lines up. Lines
  // beyond the twelfth are not reported.
  if (installer.size() > 11) {
    const char* labels[] = {"Name              : ", "Company           : ", "Address           : ",
                            "City              : ", "State             : ", "PostCode          : ",
                            "Country           : ", "Phone             : ", "Mobile            : ",
                            "Fax               : ", "Email             : ", "Website           : "};
    for (size_t i = 0; i < 12; ++i) report.push_back(labels[i] + installer[i]);
  }
  Memo->clear();
  for (const std::string& line : report) Memo->appendPlainText(QString::fromStdString(line));
  // Lets the report open at its heading, wherever appending left the view.
  Memo->moveCursor(QTextCursor::Start);
}

void ShowUnitDetails(const TdornUnitConfiguration* configuration) {
  KEL_ASSERT(configuration, "Must pass a valid TdornUnitConfiguration object");
  TUnitDetailsForm form;
  form.ShowConfiguration(*configuration);
  ExecModal(form);
}
