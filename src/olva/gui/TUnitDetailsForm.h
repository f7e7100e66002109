// What the transfer wizard read from the unit, as a plain text report: the last transfer,
// the firmware version, the project names and the project and installer details of the
// unit's configuration record.
#pragma once

#include <QDialog>
#include <string>

#include "kel_common/Kel_DateTime.h"

class QPlainTextEdit;
class QPushButton;
struct TdornUnitConfiguration;

// The date and time as the user's locale writes it, in the short form; "<Unknown>" for a
// value that is no date.
std::string LocalDateTimeText(TDateTime value);

class TUnitDetailsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TUnitDetailsForm(QWidget* parent = nullptr);
  // Clears the memo and writes the report of the configuration into it.
  void ShowConfiguration(const TdornUnitConfiguration& configuration);

  QPlainTextEdit* Memo;
  QPushButton* OKButton;
};

// Shows the report of the configuration modally.
void ShowUnitDetails(const TdornUnitConfiguration* configuration);
