/*
 * Keeps a combo box and a country-code attribute equal. A change in the model reaches
 * SelectCountry through the link, and the installer's choice reaches ComboBoxChange through the
 * box's signal. Guard is set while SelectCountry moves the box, so that showing a value is not
 * taken for a choice.
 */
#include "olva/gui/TCountryCodeComboBoxHandler.h"

#include <QComboBox>

#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "olva/model/OlvaPreferences.h"

void FillCountryComboBox(QComboBox* combo) {
  combo->clear();
  for (const Country& country : CountriesByName())
    combo->addItem(QString::fromStdString(country.Name), QString::fromStdString(country.Code));
}

TCountryCodeComboBoxHandler::TCountryCodeComboBoxHandler(QComboBox* combo,
                                                         TKeshExpressionLink* link)
    : QObject(combo), Combo(combo), Link(link) {
  FillCountryComboBox(combo);
  // The handler's own showing of the model's country is told from the installer's choice as
  // the signal comes; the choice goes the one road of view steps.
  connect(combo, &QComboBox::currentIndexChanged, this,
          Reporting(
              [this, choose = ViewStepSlot(this, TStepNeeds::View, [this] { ComboBoxChange(); })] {
                if (!Guard) choose();
              }));
  link->OnValueChange = [this](TObject*, TKeshElement*, const std::string& text) {
    SelectCountry(text);
  };
  if (TStringAttribute* attribute = Target()) SelectCountry(attribute->GetAsString());
}

TCountryCodeComboBoxHandler::~TCountryCodeComboBoxHandler() {
  // The link's handler captures this object, so it is taken off here; the link must therefore
  // outlive the handler.
  if (Link) Link->OnValueChange = nullptr;
}

TStringAttribute* TCountryCodeComboBoxHandler::Target() const {
  return dynamic_cast<TStringAttribute*>(Link->GetHandle()->GetElement());
}

void TCountryCodeComboBoxHandler::SelectCountry(const std::string& code) {
  if (!Target()) return;
  Guard = true;
  const int row = Combo->findData(QString::fromStdString(code));
  if (row >= 0) {
    Combo->setCurrentIndex(row);
  } else {
    Combo->setCurrentIndex(0);
    // Guard is lifted first because ComboBoxChange does nothing while it is set, and the
    // replacement code has to reach the attribute. With an empty box there is no current row, and
    // nothing is written.
    Guard = false;
    ComboBoxChange();
  }
  Guard = false;
}

void TCountryCodeComboBoxHandler::ComboBoxChange() {
  TStringAttribute* attribute = Target();
  if (!attribute || Guard || Combo->currentIndex() < 0) return;
  const std::string code = Combo->currentData().toString().toStdString();
  // An equal code is not written, so choosing the country already stored leaves the model
  // untouched.
  if (attribute->GetAsString() != code) attribute->SetAsString(code);
}
