// The country combo box of the project page: it lists the countries of the country table by
// name and keeps the chosen country's code in a country-code attribute, both ways.
#pragma once

#include <QObject>
#include <string>

class QComboBox;
class TKeshExpressionLink;
class TStringAttribute;

// Replaces the box's items by the countries' names, sorted by name, each item carrying its
// country's code.
void FillCountryComboBox(QComboBox* combo);

class TCountryCodeComboBoxHandler : public QObject {
  Q_OBJECT
 public:
  // Becomes the box's change handler and the link's value-change handler; shows the
  // attribute's country when the link has one.
  TCountryCodeComboBoxHandler(QComboBox* combo, TKeshExpressionLink* link);
  ~TCountryCodeComboBoxHandler() override;

  // Selects the first country of that code; a code of no country selects the first country
  // and writes its code into the model.
  void SelectCountry(const std::string& code);
  // The selected country's code into the attribute when it differs.
  void ComboBoxChange();

 private:
  TStringAttribute* Target() const;

  QComboBox* Combo;
  TKeshExpressionLink* Link;
  bool Guard = false;
};
