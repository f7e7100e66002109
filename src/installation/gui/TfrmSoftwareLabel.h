// A scanned barcode read as a unit's serial number, and the help form shown when the scanner
// read the product barcode of the box instead of the serial-number one.
#pragma once

#include <string>

#include "installation/gui/Kel_TfrmHint.h"

class QLabel;
class QPushButton;

class TfrmSoftwareLabel : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmSoftwareLabel(QWidget* parent = nullptr);

  QLabel* lblTitle;
  QLabel* lblDescription;
  QLabel* imgGraphic;
  QLabel* imgLabel;
  QPushButton* btnOK;
  QPushButton* btnHelp;
};

// The help form, modal; a text replaces its description.
void ShowSoftwareLabel(const std::string& text = {});

// A 12-character text is the serial, a 28-character label gives its last 12 (blanks removed,
// message 2150). A product barcode (longer than 10 and beginning "93", or 29 characters or
// more) and any other length show the help form and give false with the serial untouched.
bool ParseScannedSerialNumber(const std::string& scanned, std::string& serial);
