/*
 * Runs the dialog that adds a group to an application, or renames a group and switches it on and
 * off. The owning application supplies the free addresses, the duplicate checks and the help
 * topic. In add mode the name follows the chosen address for as long as it starts with "Group".
 * OkClick passes SaveEdited a check and a writer and closes the form only on success. Group has to
 * be set before LoadForm runs or an on or off button is clicked.
 */
#include "installation/gui/Kel_TddGroup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/TNodeManager.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "qaldo/TQaldoObject.h"

namespace {

enum : int32_t { GroupAddressExists = 2201, GroupNameBlank = 2202, GroupNameExists = 2203 };

// The noun depends on the application's number; without an application or the standard list it is
// plainly "Group".
std::string StandardGroupNoun(TZarnApplication* application) {
  if (!application || !StandardZarnApplications()) return "Group";
  return StandardZarnApplications()->GroupNoun(application->GetNumber());
}

}  // namespace

TfrmGroupAssign* TddGroup::GroupForm() const { return qobject_cast<TfrmGroupAssign*>(GetForm()); }

// Application, when set, wins over the group's own. The result can be null, which leaves the
// address list empty and skips the duplicate checks in OkClick.
TZarnApplication* TddGroup::OwnerApplication() {
  if (Application) return Application;
  return Group ? Group->GetApplication() : nullptr;
}

void TddGroup::CreateForm() {
  inherited::CreateForm();
  // Settled before the early return, since LoadForm and the error messages need it even when the
  // form already exists. A noun set by the caller is kept.
  if (Noun.empty()) Noun = Group ? StandardGroupNoun(OwnerApplication()) : "Group";
  if (Form) return;
  TfrmGroupAssign* form = CreateDirectorForm<TfrmGroupAssign>();
  Form = form;
  // Qt's setParent with only a parent clears the window flags, so under a Host the form is an
  // embedded child and not a window of its own.
  if (Host) form->setParent(Host);
  BindHelpAfterShow(form, Context(), [this] { return HelpTopic(); });
}

void TddGroup::BindControls() {
  inherited::BindControls();
  TfrmGroupAssign* form = GroupForm();
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(), Reporting([this] { OkClick(); }));
  QObject::connect(
      form->cmbGroupAddress, &QComboBox::currentIndexChanged, Context(),
      Reporting(ViewStepSlot(form->cmbGroupAddress, TStepNeeds::View, [this] { NameFollows(); })));
  // Only an existing group can be switched. The buttons set its target level at once, 255 for on
  // and 0 for off, without waiting for OK.
  form->btnGroupOn->setEnabled(!AddMode);
  form->btnGroupOff->setEnabled(!AddMode);
  QObject::connect(form->btnGroupOn, &QPushButton::clicked, Context(),
                   Reporting([this] { Group->GetTargetLevel()->SetAndSaveNow(255); }));
  QObject::connect(form->btnGroupOff, &QPushButton::clicked, Context(),
                   Reporting([this] { Group->GetTargetLevel()->SetAndSaveNow(0); }));
}

void TddGroup::LoadForm() {
  inherited::LoadForm();
  TfrmGroupAssign* form = GroupForm();
  const QString noun = QString::fromStdString(Noun);
  form->lblHeading1->setText("Add a new " + noun);
  form->lblAddress->setText(noun + " Address");
  form->lblDescription->setText(noun + " Description");
  form->lblInputs->setText(noun + " Inputs");
  form->lblOutputs->setText(noun + " Outputs");
  ShownName = Group->GetTagName();
  form->edtGroupName->setText(QString::fromStdString(ShownName));
  TZarnApplication* application = OwnerApplication();
  if (AddMode) {
    // Tests the Application field, not the owner: an owner found through the group is described as
    // the currently selected one.
    const std::string target = Application ? "Application '" + Application->GetDisplayText() + "'."
                                           : "the currently selected Application.";
    form->lblHeading2->setText(QString::fromStdString(
        !LongDescription.empty() ? LongDescription : "Add a new " + Noun + " to " + target));
    form->setWindowTitle(noun + " Add");
  } else {
    form->lblHeading1->setText("Edit a Group");
    form->lblHeading2->setText(QString::fromStdString(
        !LongDescription.empty()
            ? LongDescription
            : "Change the Zarn Group's name or turn the Zarn Group on and off"));
    form->setWindowTitle(noun + " Edit");
    form->cmbGroupAddress->hide();
    // The address cannot be changed in edit mode, so the text field takes the hidden combo's
    // horizontal place and keeps its own height on the form.
    form->edtGroupAddress->move(form->cmbGroupAddress->x(), form->edtGroupAddress->y());
    form->edtGroupAddress->setText(
        QString::fromStdString(FormatBusValue(Group->GetAddress(), false)));
    form->edtGroupAddress->show();
  }

  QComboBox* combo = form->cmbGroupAddress;
  {
    // Filling is no choice of the user's: the name follows once, below.
    const QSignalBlocker quiet(combo);
    combo->clear();
    if (AddMode && application) {
      // Lists the free numbers up to and including MaxGroupNumber. With 0 and 1 taken the list
      // starts at 2, and a name starting with "Group" becomes "Group 2".
      for (int32_t number = 0; number <= TZarnGroupManager::MaxGroupNumber; ++number)
        if (!application->Groups->ContainsNumber(number)) AddNumberItem(combo, number);
    }
    if (combo->currentIndex() < 0 && combo->count() > 0) combo->setCurrentIndex(0);
  }
  // The blocked signals told no one of the first selection, so the name is brought into step by a
  // direct call; edit mode leaves the stored name alone.
  if (AddMode) NameFollows();
}

int32_t TddGroup::SelectedValue() const { return SelectedNumber(GroupForm()->cmbGroupAddress); }

void TddGroup::NameFollows() {
  QLineEdit* name = GroupForm()->edtGroupName;
  // Only the start of the text is tested, with case. On choosing 6, "Group 5" becomes "Group 6"
  // and "Group room" is replaced too, while "Kitchen" and "group 5" stay.
  if (name->text().startsWith("Group", Qt::CaseSensitive))
    name->setText("Group " + QString::number(SelectedValue()));
}

void TddGroup::OkClick() {
  TfrmGroupAssign* form = GroupForm();
  TErrorManager* errors = ErrorManager();
  TZarnApplication* application = OwnerApplication();
  const std::string typedName = form->edtGroupName->text().toStdString();
  if (Trim(typedName).empty()) {
    errors->ShowError(GroupNameBlank, {Noun});
    return;
  }
  // Set by the check and read by the writer, which therefore must not run first.
  int32_t number = 0;
  std::string typed;
  // Judged on the model as the gateway holds it now, after what a reconnect read again.
  auto check = [&] {
    // In edit mode the combo is hidden and empty, so the address has to come from the group
    // itself.
    number = AddMode ? SelectedValue() : Group->GetAddress();
    typed = AddMode ? typedName : KeptOrTyped(typedName, ShownName, Group->GetTagName());
    if (AddMode && application && application->Groups->FindByNumberExcept(number, Group)) {
      errors->ShowError(GroupAddressExists, {Noun, FormatBusValue(number, false)});
      return false;
    }
    // Leaving Group out of the search lets an edit keep its own name.
    if (application && application->Groups->FindByTagNameExcept(Trim(typed), Group)) {
      errors->ShowError(GroupNameExists, {Noun, typed});
      return false;
    }
    return true;
  };
  // The writer sets the address in both modes; in edit mode it is the group's own value again.
  if (!SaveEdited(AddMode, Group, {""}, check, [&] {
        Group->SetAddress(number);
        Group->TagName->SetAsString(typed);
      }))
    return;
  SetModalResult(mrOk);
}

// CreateForm binds a callback to this, so the topic is worked out when help is asked for, from the
// mode and owner at that time.
int TddGroup::HelpTopic() {
  return AssignHelpTopic(OwnerApplication(), AddMode ? ahGroupAdd : ahGroupEdit);
}
