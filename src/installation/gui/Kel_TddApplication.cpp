/*
 * Fills the application form, checks the input and writes it to Application through SaveEdited.
 * LoadForm lists the free numbers in add mode, or locks the one existing number in edit mode, and
 * remembers the texts it showed. OkClick refuses a blank name or a missing number at once, then
 * passes SaveEdited a check and a writer that share local variables. Application has to be set
 * before LoadForm runs.
 */
#include "installation/gui/Kel_TddApplication.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_TfrmApplication.h"
#include "installation/gui/TNodeManager.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TobrinPreferences.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"
#include "qaldo/TQaldoObject.h"

namespace {

constexpr int32_t MaxApplicationNumber = 254;

enum : int32_t {
  NoTagName = 2241,
  ApplicationNameExists = 2242,
  NoAddress = 2243,
  NameElsewhere = 2244,
  NumberNamedElsewhere = 2245,
  OutsideLightingRange = 3163
};

// A preference that is absent counts as off.
bool PreferenceOn(const TBooleanPreference* item) { return item && item->Value; }

}  // namespace

TfrmApplication* TddApplication::ApplicationForm() const {
  return qobject_cast<TfrmApplication*>(GetForm());
}

void TddApplication::CreateForm() {
  // A form that already exists is kept, and Form is in place before the inherited method runs.
  if (!Form) Form = CreateDirectorForm<TfrmApplication>();
  inherited::CreateForm();
}

void TddApplication::BindControls() {
  QObject::connect(ApplicationForm()->btnOK, &QPushButton::clicked, Context(),
                   Reporting([this] { OkClick(); }));
  inherited::BindControls();
}

// With both preferences off, 48 to 95, 112 to 114 and 136 are offered: 56 is, 100 is not. The
// user-defined preference adds 1 to 15. The legacy one replaces the whole test, and only then is 0
// offered.
bool TddApplication::IsNumberOffered(int32_t number) {
  if (PreferenceOn(TobrinPreferences().AllowLegacyApplicationCreation)) return number < 255;
  if ((number >= 48 && number <= 95) || (number >= 112 && number <= 114) || number == 136)
    return true;
  return PreferenceOn(TobrinPreferences().AllowUserDefinedApplicationCreation) && number >= 1 &&
         number <= 15;
}

void TddApplication::LoadForm() {
  inherited::LoadForm();
  TfrmApplication* form = ApplicationForm();
  // Kept because OkClick hands the shown texts to KeptOrTyped together with the typed ones and the
  // model's present ones.
  ShownName = Application->GetTagName();
  ShownDescription = Application->GetDescription();
  form->edtName->setText(QString::fromStdString(ShownName));
  form->edtDescription->setText(QString::fromStdString(ShownDescription));
  form->cmbApplication->clear();
  if (AddMode) {
    TZarnNetwork* network = Application->GetNetwork();
    for (int32_t number = 0; number <= MaxApplicationNumber; ++number) {
      // A number held by another application of the network is left out; without a network
      // IsNumberOffered alone decides.
      if (network && network->Applications->FindByNumberExcept(number, Application)) continue;
      if (IsNumberOffered(number)) AddNumberItem(form->cmbApplication, number);
    }
    // The first offered number is chosen, also when it is the only one.
    form->cmbApplication->setCurrentIndex(form->cmbApplication->count() > 0 ? 0 : -1);
    form->cmbApplication->setEnabled(true);
    return;
  }
  form->setWindowTitle("Edit Application");
  form->lblDescription2->setText("Edit existing Application");
  form->lblLongDescription->setText("Edit existing Application on the currently selected Network.");
  // The application's own number is listed even if IsNumberOffered would refuse it, so OkClick can
  // read it from the combo in both modes. Disabling the combo keeps it fixed.
  AddNumberItem(form->cmbApplication, Application->GetNumber());
  form->cmbApplication->setCurrentIndex(0);
  form->cmbApplication->setEnabled(false);
}

void TddApplication::OkClick() {
  TfrmApplication* form = ApplicationForm();
  TErrorManager* errors = ErrorManager();
  const std::string typedName = form->edtName->text().toStdString();
  if (Trim(typedName).empty()) {
    errors->ShowMessage(NoTagName);
    return;
  }
  // The index is -1 when nothing is chosen, as when add mode found no number to offer.
  if (form->cmbApplication->currentIndex() < 0) {
    errors->ShowMessage(NoAddress);
    return;
  }
  const int32_t number = SelectedNumber(form->cmbApplication);
  const std::string typedDescription = form->edtDescription->text().toStdString();
  // Filled by the check and read by the writer below, so the writer depends on the check having
  // run.
  std::string name;
  std::string description;
  // Judged on the model as the gateway holds it now, after what a reconnect read again.
  auto check = [&] {
    const std::string typed =
        AddMode ? typedName : KeptOrTyped(typedName, ShownName, Application->GetTagName());
    name = Trim(typed);
    description = Trim(
        AddMode ? typedDescription
                : KeptOrTyped(typedDescription, ShownDescription, Application->GetDescription()));
    TZarnNetwork* network = Application->GetNetwork();
    // Edit mode leaves the application itself out of the search; otherwise keeping its name would
    // count as a duplicate.
    if (network && (AddMode ? network->FindApplicationByTagName(typed)
                            : network->FindOtherApplicationByTagName(typed, Application))) {
      errors->ShowMessage(ApplicationNameExists);
      return false;
    }
    // Kinds 2 and 3 pass without a question. For any other kind the user is asked, and only the
    // answer 1 lets the save go on.
    const int kind = ClassifyApplicationNumber(number);
    if (kind != 2 && kind != 3 &&
        errors->ShowError(OutsideLightingRange, {std::to_string(number)}) != 1)
      return false;
    // The remaining checks span the project's networks; when the network, project or manager is
    // absent they are skipped and the input is accepted.
    TProject* project = network ? network->GetProject() : nullptr;
    TZarnNetworkManager* networks = project ? project->Networks : nullptr;
    if (!networks) return true;
    if (TZarnApplication* other = networks->FindApplicationByTagName(name, number)) {
      errors->ShowMessageParams(NameElsewhere,
                                {other->GetTagName(), other->GetNetwork()->GetTagName()});
      return false;
    }
    // A name the application keeps is no naming of its number: only a new one is held against
    // the names the number carries on other networks.
    if (AddMode || name != Application->GetTagName())
      if (TZarnApplication* other =
              networks->FindConflictingApplication(number, Application->GetTagName(), name)) {
        errors->ShowMessageParams(
            NumberNamedElsewhere,
            {std::to_string(number), other->GetNetwork()->GetTagName(), other->GetTagName()});
        return false;
      }
    return true;
  };
  // Unless this returns true no modal result is set, so the form stays open with the typed text
  // for another try.
  if (!SaveEdited(AddMode, Application, {}, check, [&] {
        Application->SetAddress(number);
        Application->TagName->SetAsString(name);
        Application->SetDescription(description);
      }))
    return;
  SetModalResult(mrOk);
}
