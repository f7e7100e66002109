// The dialog that edits one mail address of a problem report's optional recipients.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class TWupfrmButtons;

class TfrmEmailAddress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEmailAddress(QWidget* parent = nullptr);

  QLineEdit* edtAddress;
  // While checked, typed letters become lower case.
  QCheckBox* cbForceLowerCase;
  TWupfrmButtons* frmButtons;

  // Shows the address for editing; true when closed with OK.
  bool Execute(const std::string& address);
  std::string GetAddress() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
