/*
 * Shows and edits a computer interface unit in a form whose two options are bound to the unit
 * through a data link. The director creates the form, adapts it to the unit's class, replaces the
 * OK and Apply handlers with ones that save at once, and keeps the burden option in step with the
 * clock option and the unit address. At module start the unit type rows of four classes are
 * registered with the node manager that names this director.
 */
#include "installation/gui/Kel_TfrmComputerInterfaceUnit.h"

#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <set>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TfrmStatus.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "keshgui/Kel_TKeshCheckBox.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr const char* SharedPicturePrefix = "PC_ETH";

// Makes a check box that edits one property of the linked object: the expression names the
// property, looked up from the root link. The update mode has to be set on each box's own
// controller.
TKeshCheckBox* MakeOption(const char* name, const char* caption, QWidget* parent,
                          const QRect& geometry, TKeshLink* root, const char* expression) {
  auto* box = MakeControl<TKeshCheckBox>(name, parent, geometry);
  box->setText(caption);
  box->GetKeshController()->SetRootLink(root);
  box->GetKeshController()->SetExpression(expression);
  box->GetKeshController()->UpdateMode = umChange;
  return box;
}

}  // namespace

// Compares without regard to case and only at the start of the name: "pc_ethx" gives "PC_ETH",
// while "x_pc_eth" matches nothing and gives its own capitals, "X_PC_ETH".
std::string ComputerInterfacePictureKey(const std::string& unitType) {
  const std::string type = UpperCase(unitType);
  return type.rfind(SharedPicturePrefix, 0) == 0 ? SharedPicturePrefix : type;
}

TfrmComputerInterfaceUnit::TfrmComputerInterfaceUnit(QWidget* parent) : TfTobrinBaseGUI(parent) {
  setObjectName("frmComputerInterfaceUnit");
  auto* frame = MakeControl<QFrame>("pnlGraphic", pnlNormal, {16, 16, 140, 120});
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Sunken);
  imgGraphic = MakeControl<QLabel>("imgGraphic", frame, {2, 2, 136, 116});
  imgGraphic->setAlignment(Qt::AlignCenter);
  chkClockGenEnable = MakeOption("chkClockGenEnable", "Enable Zarn &Clock", pnlNormal,
                                 {190, 40, 200, 20}, KeshDataLink, "ClockGenEnable");
  chkBurden = MakeOption("chkBurden", "Enable &Burden", pnlNormal, {190, 70, 200, 20}, KeshDataLink,
                         "Burden");
  SetNormalHeight(155);
  FormCreated();
}

// Null while there is no form, or when the form is of another class.
TfrmComputerInterfaceUnit* TddComputerInterfaceUnit::InterfaceForm() const {
  return qobject_cast<TfrmComputerInterfaceUnit*>(GetForm());
}

void TddComputerInterfaceUnit::CreateForm() {
  inherited::CreateForm();
  // A form that exists by now is kept as it is, and none of the set-up below is applied to it.
  if (Form) return;
  TfrmComputerInterfaceUnit* form = CreateDirectorForm<TfrmComputerInterfaceUnit>();
  Form = form;
  auto* unit = dynamic_cast<TComputerInterfaceUnit*>(Unit());
  TfrmUnitIdentification* page = form->IdentificationPanel();
  // A unit that is not a computer interface leaves the pointer null and so gets the same layout as
  // a non-DALI one.
  page->ConfigureLayout(true, !(unit && unit->IsDaliInterface()), true, true);
  // Units of this class lose the status tab and the advanced button; LoadForm switches them to the
  // advanced view itself, since the user cannot.
  if (dynamic_cast<TComputerInterfaceUnit2*>(Unit())) {
    form->pcMain->setTabVisible(form->pcMain->indexOf(form->tsStatus), false);
    form->btnAdvanced->setEnabled(false);
  }
  form->BindUnit(Unit());
  form->Activate();
  if (unit) {
    form->chkBurden->setVisible(unit->ShowsBurdenOption());
    form->chkClockGenEnable->setVisible(unit->ShowsClockOption());
    form->chkClockGenEnable->setEnabled(unit->ClockOptionEditable());
    if (auto* status = dynamic_cast<TcdZarnUnitStatus*>(form->StatusController()))
      status->SetShowLearnMode(unit->ShowsUnitStatus());
  }
}

// The order matters: the inherited call makes the connections that are then removed. Passing
// nullptr as the slot drops every connection from the button's clicked signal to the context
// object, so the new handlers have to be connected after that or they would go too.
void TddComputerInterfaceUnit::BindControls() {
  inherited::BindControls();
  TfrmComputerInterfaceUnit* form = InterfaceForm();
  // The base binding of OK and Apply validates; this dialog saves without checks.
  QObject::disconnect(form->btnOk, &QPushButton::clicked, Context(), nullptr);
  QObject::disconnect(form->btnApply, &QPushButton::clicked, Context(), nullptr);
  QObject::connect(form->btnOk, &QPushButton::clicked, Context(), Reporting([this] { OkClick(); }));
  QObject::connect(form->btnApply, &QPushButton::clicked, Context(),
                   Reporting([this] { ApplyClick(); }));
  // clicked comes from the user's action and not from setChecked(), so loading a unit does not
  // trigger this; LoadForm calls the update itself.
  QObject::connect(form->chkClockGenEnable, &QCheckBox::clicked, Context(),
                   Reporting([this] { UpdateBurdenOption(); }));
}

void TddComputerInterfaceUnit::SaveWithoutChecks(bool close) {
  WithFormDisabled([&] { Save(close); });
}

void TddComputerInterfaceUnit::OkClick() { SaveWithoutChecks(true); }

void TddComputerInterfaceUnit::ApplyClick() { SaveWithoutChecks(false); }

void TddComputerInterfaceUnit::LoadForm() {
  inherited::LoadForm();
  TfrmComputerInterfaceUnit* form = InterfaceForm();
  KEL_ASSERT(Unit() && form, "The interface dialog has no unit or no form");
  // The unit is bound first because the later steps depend on it; the burden rule comes last, as
  // it reads the clock box.
  WithFormDisabled([&] {
    form->BindUnit(Unit());
    ShowUnitPicture();
    if (dynamic_cast<TComputerInterfaceUnit2*>(Unit())) form->SetAdvancedView(true);
    UpdateBurdenOption();
  });
}

void TddComputerInterfaceUnit::ShowUnitPicture() {
  if (TfrmComputerInterfaceUnit* form = InterfaceForm())
    LoadImagePicture(form->imgGraphic, "UnitFaces",
                     ComputerInterfacePictureKey(Unit()->GetUnitType()));
}

// Example: with the clock on, address 5 and a unit that does not take the burden at any address,
// the option is cleared and disabled; at address 1 it is enabled and its tick left alone. Because
// LoadForm calls this too, loading a unit can already clear its burden.
void TddComputerInterfaceUnit::UpdateBurdenOption() {
  TfrmComputerInterfaceUnit* form = InterfaceForm();
  auto* unit = dynamic_cast<TComputerInterfaceUnit*>(Unit());
  if (!form || !unit) return;
  const bool allowed = form->chkClockGenEnable->isChecked() &&
                       (unit->GetUnitAddress() == 1 || unit->BurdenAtAnyAddress());
  if (!allowed) {
    form->chkBurden->setChecked(false);
    // Written directly, so the unit follows the rule without relying on the box to pass the change
    // on.
    unit->SetBurden(false);
  }
  form->chkBurden->setEnabled(allowed);
}

TnmComputerInterfaceUnit::TnmComputerInterfaceUnit() {
  AddEnabled = false;
  EditEnabled = true;
  ShowDirector = false;
  DirectorClassRef = TddComputerInterfaceUnit::StaticClass();
}

// Both factories must exist and the type rows must be loaded before this runs; without a factory
// it returns and registers nothing. Classes are compared for identity, so a class derived from one
// of the four is not picked up.
void InitialiseComputerInterfaceNodes() {
  TUnitNodeManagerFactory* factory = UnitNodeManagerFactory();
  TUnitTypeFactory* types = UnitTypeFactory();
  if (!factory || !types) return;
  std::set<std::string> registered;
  for (int i = 0; i < types->GetCount(); ++i) {
    TUnitTypeRegistration* registration = types->GetItem(i);
    TClass model = registration->UnitClass;
    if (model != TComputerInterfaceUnit4::StaticClass() &&
        model != TComputerInterfaceUnit4NoStatus::StaticClass() &&
        model != TComputerInterfaceUnit4NoBurden::StaticClass() &&
        model != TComputerInterfaceUnit4Dali::StaticClass())
      continue;
    // Several rows may carry the same type name. insert().second is true only for the first, so
    // rows "Abc" and "ABC" lead to one registration, under the spelling of the first.
    if (registered.insert(UpperCase(registration->TypeName)).second)
      factory->Register(registration->TypeName, TnmComputerInterfaceUnit::StaticClass());
  }
}

void FinaliseComputerInterfaceNodes() {}
