/*
 * Runs the dialog that adds a level to a group or renames an existing one. LoadForm offers the
 * group's free values, or the level's own address alone when editing, and NameFollows keeps a
 * standard name in step with the value picked. OkClick refuses a blank name, then hands SaveEdited
 * a check against the group's levels and a step that writes the level; the dialog ends with mrOk
 * when that succeeds. ShownName, noted while loading, lets OK compare what was typed with what was
 * shown.
 */
#include "installation/gui/Kel_TddLevel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "installation/gui/TNodeManager.h"
#include "installation/entity/TZarnApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "qaldo/TQaldoObject.h"

namespace {

enum : int32_t { LevelNameBlank = 2211, LevelNameExists = 2212, NoFreeLevelAddress = 2271 };

constexpr int32_t LastLevelValue = 255;

}  // namespace

TfrmLevelAssign* TddLevel::LevelForm() const { return qobject_cast<TfrmLevelAssign*>(GetForm()); }

// When editing, the level's own group takes precedence over Group. The result can still be null,
// so callers test it.
TZarnGroup* TddLevel::OwnerGroup() {
  if (!AddMode && Level && Level->GetGroup()) return Level->GetGroup();
  return Group;
}

void TddLevel::CreateForm() {
  inherited::CreateForm();
  if (Noun.empty()) Noun = "Level";
  if (Form) return;
  TfrmLevelAssign* form = CreateDirectorForm<TfrmLevelAssign>();
  Form = form;
  if (Host) form->setParent(Host);
  const QString noun = QString::fromStdString(Noun);
  form->lblLevel->setText(noun);
  std::string heading2 = LongDescription;
  if (AddMode) {
    form->setWindowTitle(noun + " Add");
    form->lblHeading1->setText("Add a new " + noun);
    if (heading2.empty())
      heading2 = "Add a new " + Noun + " to " +
                 (Level && Group ? "Group '" + Group->GetDisplayText() + "'."
                                 : "the currently selected Group.");
  } else {
    form->setWindowTitle(noun + " Edit");
    form->lblHeading1->setText("Edit " + noun);
    if (heading2.empty()) heading2 = "Edit existing " + Noun;
  }
  form->lblHeading2->setText(QString::fromStdString(heading2));
  BindHelpAfterShow(form, Context(), [this] { return HelpTopic(); });
}

void TddLevel::BindControls() {
  inherited::BindControls();
  TfrmLevelAssign* form = LevelForm();
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(), Reporting([this] { OkClick(); }));
  QObject::connect(
      form->cmbLevelAddress, &QComboBox::currentIndexChanged, Context(),
      Reporting(ViewStepSlot(form->cmbLevelAddress, TStepNeeds::View, [this] { NameFollows(); })));
}

void TddLevel::LoadForm() {
  inherited::LoadForm();
  TfrmLevelAssign* form = LevelForm();
  QComboBox* combo = form->cmbLevelAddress;
  {
    // Filling is no choice of the user's: the name follows once, below.
    const QSignalBlocker quiet(combo);
    combo->clear();
    if (AddMode) {
      TZarnGroup* group = OwnerGroup();
      // With 0, 1 and 3 named already, the list starts at 2, and 2 is selected. With all 256
      // values taken the list is empty, the index is -1 and OkClick refuses.
      for (int32_t value = 0; value <= LastLevelValue; ++value)
        if (!group || !group->Levels->FindNamedLevel(value)) AddNumberItem(combo, value);
      combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    } else {
      AddNumberItem(combo, Level->GetAddress());
      combo->setCurrentIndex(0);
      // The address identifies the level, so an edit changes the name alone.
      combo->setEnabled(false);
      ShownName = Level->GetTagName();
      form->edtName->setText(QString::fromStdString(ShownName));
    }
  }
  if (AddMode) NameFollows();
}

int32_t TddLevel::SelectedValue() const { return SelectedNumber(LevelForm()->cmbLevelAddress); }

void TddLevel::NameFollows() {
  QLineEdit* name = LevelForm()->edtName;
  const QString noun = QString::fromStdString(Noun);
  // With the noun "Level" and 7 selected, "level 3" becomes "Level 7", while "Hall 3" stays as
  // typed.
  if (name->text().isEmpty() ||
      name->text().left(noun.size()).compare(noun, Qt::CaseInsensitive) == 0)
    name->setText(noun + " " + QString::number(SelectedValue()));
}

void TddLevel::OkClick() {
  TfrmLevelAssign* form = LevelForm();
  TErrorManager* errors = ErrorManager();
  const std::string typedName = form->edtName->text().toStdString();
  // Trimming serves the test here; the name goes on as typed.
  if (Trim(typedName).empty()) {
    errors->ShowError(LevelNameBlank, {Noun});
    return;
  }
  TZarnGroup* group = OwnerGroup();
  int32_t value = 0;
  std::string typed;
  // Judged on the model as the gateway holds it now, after what a reconnect read again.
  auto check = [&] {
    // Both variables live outside the lambda because the write step below stores what this check
    // worked out; the check must therefore run first.
    value = AddMode ? SelectedValue() : Level->GetAddress();
    typed = AddMode ? typedName : KeptOrTyped(typedName, ShownName, Level->GetTagName());
    if (AddMode) {
      if (group && group->FindLevelByTagName(typed)) {
        errors->ShowError(LevelNameExists, {Noun, typed});
        return false;
      }
      // Every value is named already: storing one would make a second level of it.
      if (form->cmbLevelAddress->count() == 0) {
        errors->ShowError(NoFreeLevelAddress, {Noun});
        return false;
      }
    } else if (group && group->Levels->FindByTagNameExcept(Trim(typed), Level)) {
      errors->ShowError(LevelNameExists, {Noun, Trim(typed)});
      return false;
    }
    return true;
  };
  // A false result leaves the dialog open with the installer's input still in it.
  if (!SaveEdited(AddMode, Level, {}, check, [&] {
        Level->SetValue(value);
        Level->SetAddress(value);
        Level->TagName->SetAsString(typed);
      }))
    return;
  SetModalResult(mrOk);
}

int TddLevel::HelpTopic() {
  TZarnGroup* group = OwnerGroup();
  return AssignHelpTopic(group ? group->GetApplication() : nullptr,
                         AddMode ? ahLevelAdd : ahLevelEdit);
}
