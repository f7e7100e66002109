/*
 * Builds the identification page of a unit dialog, with bound edits and combos that follow three
 * links: one to the unit, one to its network and one to the application the unit refers to, whose
 * groups fill the area list. BindUnit points the links at a unit and fills the unbound edits by
 * hand, and Activate then loads the links and after them the controls. ConfigureLayout fits the
 * rows to the unit model by relative moves, so it is meant to run once per form. Key and focus
 * events pass through one event filter, which drops unwanted characters and writes the serial
 * number back when its edit is left. A separate button helper adds or edits applications for a
 * combo.
 */
#include "installation/gui/Kel_TfrmUnitIdentification.h"

#include "keshgui/QtMessagePump.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshExpression.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "kel_common/Kel_BusValues.h"
#include "keshgui/ReportingApplication.h"

namespace {

// The distance between two rows in pixels: the edits on the left stand at y 8, 34, 60, 86 and so
// on.
constexpr int RowStep = 26;

// Capitals however the text arrives: typed, pasted or dropped.
class TUpperCaseEntryValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // Starts as Invalid, so the text is refused unless the callback runs to its end.
    QValidator::State state = Invalid;
    RunReporting([&] {
      input = input.toUpper();
      state = Acceptable;
    });
    return state;
  }
};

// The root goes in first, so the controller already has it when the expression arrives.
void Bind(TKeshExpressionController* controller, TKeshLink* root, const std::string& expression) {
  controller->SetRootLink(root);
  controller->SetExpression(expression);
}

// A maxLength of 0 leaves the edit's own limit in place.
TKeshEdit* MakeBoundEdit(const char* name, QWidget* parent, const QRect& geometry, TKeshLink* root,
                         const char* expression, int maxLength) {
  auto* edit = MakeControl<TKeshEdit>(name, parent, geometry);
  Bind(edit->GetKeshController(), root, expression);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

// A combo has two bindings: root and expression for the value it edits, listRoot and
// listExpression for the choices it offers. The roots may differ, as with the area, which is
// stored in the unit but chosen from the groups of its application.
TKeshComboBox* MakeBoundCombo(const char* name, QWidget* parent, const QRect& geometry,
                              TKeshLink* root, const char* expression, const char* nilText,
                              TKeshLink* listRoot, const char* listExpression) {
  auto* combo = MakeControl<TKeshComboBox>(name, parent, geometry);
  Bind(combo->GetKeshController(), root, expression);
  combo->GetKeshController()->SetNilRepresentation(nilText);
  Bind(combo->GetKeshListController(), listRoot, listExpression);
  combo->GetKeshListController()->SetSort(fssAscending);
  return combo;
}

// Moves relative to the current place, so repeated calls add up.
void MoveBy(QWidget* widget, int dx, int dy) { widget->move(widget->x() + dx, widget->y() + dy); }

// The element the controller's expression resolved.
TKeshElement* ElementOf(TKeshElementController* controller) {
  // Null both without a controller and while the controller has no expression; callers pass the
  // result straight to a dynamic_cast, which keeps the null.
  return controller && controller->GetKeshExpression()
             ? controller->GetKeshExpression()->GetElement()
             : nullptr;
}

}  // namespace

namespace {
// One flag for the whole process. BindUnit reads it and hides fields on it, so it has to be set
// before a unit is bound; clearing it later does not bring the hidden fields back.
bool NetworkOnly = false;
}  // namespace

bool NetworkOnlyMode() { return NetworkOnly; }

void SetNetworkOnlyMode(bool value) { NetworkOnly = value; }

// Places every row for the plain unit model. The rows for special models are created hidden on top
// of others: the secondary application shares y 138 with the area, the additional version shares y
// 34 with the serial number. ConfigureLayout shows them and pushes the others down.
TfrmUnitIdentification::TfrmUnitIdentification(QWidget* parent) : TfrmHint(parent) {
  setObjectName("frmUnitIdentification");
  resize(767, 230);
  ObjectLink = New<TKeshObjectLink>(this);
  ObjectLink->SetName("ObjectLink");
  NetworkObjectLink = New<TKeshObjectLink>(this);
  NetworkObjectLink->SetName("NetworkObjectLink");
  ApplicationObjectLink = New<TKeshExpressionLink>(this);
  ApplicationObjectLink->SetName("ApplicationObjectLink");
  // Rooted at the unit's link, this link stands for the application the unit refers to, and the
  // area combo below takes its list from there.
  Bind(ApplicationObjectLink->GetKeshController(), ObjectLink, "ApplicationObject");

  constexpr int left = 130;
  MakeLabel("lblProject", "Project", this, {8, 10, 110, 16});
  edtProject = MakeControl<QLineEdit>("edtProject", this, {left, 8, 200, 21});
  MakeLabel("lblNetwork", "Network", this, {8, 36, 110, 16});
  edtNetwork = MakeControl<QLineEdit>("edtNetwork", this, {left, 34, 200, 21});
  MakeLabel("lblAddress", "Address", this, {8, 62, 110, 16});
  edtUnitAddress =
      MakeBoundEdit("edtUnitAddress", this, {left, 60, 60, 21}, ObjectLink, "Address", 0);
  // Click focus takes these read-only edits out of the Tab order, while their text can still be
  // selected and copied.
  for (QLineEdit* edit : {edtProject, edtNetwork, static_cast<QLineEdit*>(edtUnitAddress)}) {
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setReadOnly(true);
  }
  // QLineEdit::setReadOnly is not virtual, so the loop above reaches the base version; this call
  // goes through the edit's own type.
  edtUnitAddress->setReadOnly(true);
  MakeLabel("lblUnitName", "Part Name", this, {8, 88, 110, 16});
  edtUnitName = MakeBoundEdit("edtUnitName", this, {left, 86, 100, 21}, ObjectLink, "UnitName", 8);
  lblApplication = MakeLabel("lblApplication", "Application", this, {8, 114, 120, 16});
  cmbApplication = MakeBoundCombo("cmbApplication", this, {left, 112, 200, 21}, ObjectLink,
                                  "ApplicationObject", "<nil>", NetworkObjectLink, "Applications");
  lblApplication2 = MakeLabel("lblApplication2", "Secondary Application", this, {8, 140, 120, 16});
  cmbApplication2 =
      MakeBoundCombo("cmbApplication2", this, {left, 138, 200, 21}, ObjectLink,
                     "Application2Object", "<nil>", NetworkObjectLink, "Applications");
  lblApplication2->hide();
  cmbApplication2->hide();
  lblArea = MakeLabel("lblArea", "Area", this, {8, 140, 110, 16});
  cmbArea = MakeBoundCombo("cmbArea", this, {left, 138, 200, 21}, ObjectLink, "AreaGroup", "Unused",
                           ApplicationObjectLink, "Groups");
  lblTagName = MakeLabel("lblTagName", "Tag Name", this, {8, 166, 80, 16});
  lblTagNameDBSuffix = MakeLabel("lblTagNameDBSuffix", "(db)", this, {90, 166, 30, 16});
  edtTagname = MakeBoundEdit("edtTagname", this, {left, 164, 240, 21}, ObjectLink, "TagName", 32);
  lblDescription = MakeLabel("lblDescription", "Notes", this, {8, 192, 80, 16});
  lblDescriptionDBSuffix = MakeLabel("lblDescriptionDBSuffix", "(db)", this, {90, 192, 30, 16});
  edtDescription =
      MakeBoundEdit("edtDescription", this, {left, 190, 280, 21}, ObjectLink, "Description", 255);

  constexpr int right = 560;
  lblFirmwareVersion =
      MakeLabel("lblFirmwareVersion", "Firmware Version", this, {420, 10, 130, 16});
  edtFirmwareVersion = MakeBoundEdit("edtFirmwareVersion", this, {right, 8, 100, 21}, ObjectLink,
                                     "FirmwareVersion", 0);
  edtFirmwareVersion->setReadOnly(true);
  lblVersion2 = MakeLabel("lblVersion2", "Additional Version", this, {420, 36, 130, 16});
  edtVersion2 = MakeBoundEdit("edtVersion2", this, {right, 34, 100, 21}, ObjectLink, "Version2", 0);
  edtVersion2->setReadOnly(true);
  lblVersion2->hide();
  edtVersion2->hide();
  lblSerial = MakeLabel("lblSerial", "Serial Number", this, {420, 36, 130, 16});
  // Not bound to an expression, unlike its neighbours: BindUnit formats the text and edtSerialExit
  // writes it back to the unit.
  edtSerial = MakeControl<QLineEdit>("edtSerial", this, {right, 34, 100, 21});
  edtSerial->setMaxLength(12);
  lblCatalogNumber = MakeLabel("lblCatalogNumber", "Catalog Number", this, {420, 62, 100, 16});
  lblCatalogNumberDBSuffix = MakeLabel("lblCatalogNumberDBSuffix", "(db)", this, {522, 62, 30, 16});
  edtCatalogNumber = MakeBoundEdit("edtCatalogNumber", this, {right, 60, 100, 21}, ObjectLink,
                                   "CatalogNumber", 12);
  // These four start disabled and must be enabled before the user can edit them.
  for (QWidget* edit :
       {static_cast<QWidget*>(edtUnitName), static_cast<QWidget*>(edtTagname),
        static_cast<QWidget*>(edtDescription), static_cast<QWidget*>(edtCatalogNumber)})
    edit->setEnabled(false);

  actSupport = MakeEventAction(this, "actSupport", "Support", OnSupport);
  actUnitSpecs = MakeEventAction(this, "actUnitSpecs", "Unit Specs", OnUnitSpecs);
  btnSupport = MakeButton("btnSupport", "Support", this, {680, 8, 75, 25});
  btnUnitSpecs = MakeButton("btnUnitSpecs", "Unit Specs", this, {680, 38, 75, 25});
  // The buttons go through the actions, so a click on a button whose action is disabled does
  // nothing.
  connect(btnSupport, &QPushButton::clicked, actSupport, &QAction::trigger);
  connect(btnUnitSpecs, &QPushButton::clicked, actUnitSpecs, &QAction::trigger);
  btnSupport->hide();
  btnUnitSpecs->hide();

  pnlScan = MakeControl<QWidget>("pnlScan", this, {420, 150, 340, 60});
  lblScanMessage =
      MakeLabel("lblScanMessage", "Ready to scan a Product Barcode...", pnlScan, {0, 0, 200, 16});
  lblScanSeconds = MakeLabel("lblScanSeconds", "10", pnlScan, {200, 0, 20, 16});
  lblScanMessage2 = MakeLabel("lblScanMessage2", "seconds remaining", pnlScan, {222, 0, 110, 16});
  lblScanHint =
      MakeLabel("lblScanHint", "Press F10 to scan a Product Barcode", pnlScan, {0, 22, 300, 16});
  for (QLabel* label : {lblScanMessage, lblScanSeconds, lblScanMessage2, lblScanHint})
    label->hide();

  // Both leave steps must exist before the event filter is installed below, because the filter
  // calls them on FocusOut without a check.
  SerialLeft = std::make_unique<TViewStep>(
      edtSerial, [this] { edtSerialExit(); }, TStepNeeds::View);
  CatalogNumberLeft = std::make_unique<TViewStep>(
      edtCatalogNumber,
      [this] {
        if (OnFieldExit) OnFieldExit(edtCatalogNumber);
      },
      TStepNeeds::View);
  for (QWidget* edit : {static_cast<QWidget*>(edtUnitName), static_cast<QWidget*>(edtCatalogNumber),
                        static_cast<QWidget*>(edtSerial)})
    edit->installEventFilter(this);
  // Each edit gets its own validator and owns it as its parent.
  for (QLineEdit* edit :
       {static_cast<QLineEdit*>(edtUnitName), static_cast<QLineEdit*>(edtCatalogNumber)})
    edit->setValidator(new TUpperCaseEntryValidator(edit));
  LoadFormPicture(this, "FormIcons", "TEV");
  FormCreated();
}

TfrmUnitIdentification::~TfrmUnitIdentification() {
  // The list from findChildren is a copy, so deleting from the form does not disturb the walk.
  // Direct children are enough, as each takes its own descendants along.
  Destroying = true;
  // The bound controls follow the links: they go first.
  // A window over the form (a box still running on the stack) leaves as the form goes.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) delete child;
  // The application link is rooted at ObjectLink and therefore goes before it.
  FreeObject(ApplicationObjectLink);
  FreeObject(NetworkObjectLink);
  FreeObject(ObjectLink);
}

// Call it after BindUnit, because the area check looks at the bound unit.
void TfrmUnitIdentification::Activate() {
  // Unit models without an area group leave the area box empty.
  if (TZarnUnit* unit = GetUnit(); unit && !unit->Attributes()->FindAttribute("AreaGroup")) {
    // Both bindings are emptied, the value and the list. Nothing here restores them, so the form
    // then stays without an area even if another unit is bound.
    cmbArea->GetKeshController()->SetExpression("");
    cmbArea->GetKeshListController()->SetExpression("");
  }
  // The application link comes after ObjectLink, its root, and the controls come last, when the
  // links they read from are loaded.
  ObjectLink->Loaded();
  NetworkObjectLink->Loaded();
  ApplicationObjectLink->Loaded();
  LoadKeshControls(this);
}

// An action is enabled while a handler is assigned, and each button copies the state of its
// action, since connecting clicked to trigger does not carry it over.
void TfrmUnitIdentification::UpdateActions() {
  actSupport->setEnabled(static_cast<bool>(OnSupport));
  actUnitSpecs->setEnabled(static_cast<bool>(OnUnitSpecs));
  btnSupport->setEnabled(actSupport->isEnabled());
  btnUnitSpecs->setEnabled(actUnitSpecs->isEnabled());
}

// Null when nothing is linked or the linked object is not a unit.
TZarnUnit* TfrmUnitIdentification::GetUnit() const {
  return dynamic_cast<TZarnUnit*>(ObjectLink->GetKeshObject());
}

// A null unit empties both links and the network name, and the method stops there.
void TfrmUnitIdentification::BindUnit(TZarnUnit* unit) {
  ObjectLink->SetKeshObject(unit);
  TZarnNetwork* network = unit ? unit->GetNetwork() : nullptr;
  NetworkObjectLink->SetKeshObject(network);
  edtNetwork->setText(network ? QString::fromStdString(network->GetTagName()) : QString());
  if (!unit) return;
  std::string project = unit->GetProjectName();
  // A unit that is not physical takes the name from the project its network belongs to; a physical
  // one, or one without network or project, keeps the name it reports itself.
  if (!unit->Physical && network && network->GetProject())
    project = network->GetProject()->GetAsString();
  edtProject->setText(QString::fromStdString(project));
  const std::string serial = FormatUnitSerialNumber(unit);
  // These two wordings mean there is no number and show as NoSerialText. Anything else loses its
  // spaces, so "12 34 56" appears as "123456".
  if (serial != "No serial #" && serial != "N/A") {
    std::string digits;
    for (char c : serial)
      if (c != ' ') digits += c;
    edtSerial->setText(QString::fromStdString(digits));
  } else {
    edtSerial->setText(NoSerialText);
  }
  // The number of a physical unit can't be changed here, and the button colour of the background
  // shows it; otherwise the edit is white and open for typing.
  edtSerial->setReadOnly(unit->Physical);
  QPalette palette = edtSerial->palette();
  palette.setColor(QPalette::Base,
                   palette.color(unit->Physical ? QPalette::Button : QPalette::Window));
  if (!unit->Physical) palette.setColor(QPalette::Base, Qt::white);
  edtSerial->setPalette(palette);
  if (NetworkOnlyMode())
    for (QWidget* widget : std::initializer_list<QWidget*>{
             edtTagname, lblTagName, lblTagNameDBSuffix, edtCatalogNumber, lblCatalogNumber,
             lblCatalogNumberDBSuffix, edtDescription, lblDescription, lblDescriptionDBSuffix,
             lblScanHint})
      widget->hide();
  lblFirmwareVersion->setText(QString::fromStdString(unit->GetFirmwareVersionCaption()));
  lblVersion2->setText(QString::fromStdString(unit->GetVersion2Caption()));
}

// Tag name and notes are the lowest rows on the left, so they close up or make room together; a
// negative dy moves them up.
void TfrmUnitIdentification::MoveTagAndNotesRows(int dy) {
  for (QWidget* widget :
       std::initializer_list<QWidget*>{lblTagName, lblTagNameDBSuffix, edtTagname, lblDescription,
                                       lblDescriptionDBSuffix, edtDescription})
    MoveBy(widget, 0, dy);
}

// The first two flags remove a row when true, the last two add one when false. With area and
// application both hidden, the tag edit goes from y 164 to 138 and then to 112, the place the
// application had.
void TfrmUnitIdentification::ConfigureLayout(bool hideArea, bool hideApplication,
                                             bool noSecondaryApplication, bool noSecondVersion) {
  if (hideArea) {
    cmbArea->GetKeshController()->SetExpression("");
    cmbArea->GetKeshListController()->SetExpression("");
    lblArea->hide();
    cmbArea->hide();
    MoveTagAndNotesRows(-RowStep);
  }
  if (hideApplication) {
    lblApplication->hide();
    cmbApplication->hide();
    MoveTagAndNotesRows(-RowStep);
  }
  // The edits move 40 pixels right to make room for the longer captions. The secondary application
  // takes y 138, so the area edit goes to 164 and the tag edit from 164 to 190.
  if (!noSecondaryApplication) {
    lblApplication->setText("Primary Application");
    for (QWidget* widget : std::initializer_list<QWidget*>{
             edtUnitName, cmbApplication, cmbApplication2, cmbArea, edtTagname, edtDescription})
      MoveBy(widget, 40, 0);
    lblApplication2->show();
    cmbApplication2->show();
    MoveBy(lblArea, 0, RowStep);
    MoveBy(cmbArea, 0, RowStep);
    MoveTagAndNotesRows(RowStep);
  }
  // The additional version takes y 34, so the serial number goes to 60 and the catalog number from
  // 60 to 86.
  if (!noSecondVersion) {
    lblVersion2->show();
    edtVersion2->show();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             lblSerial, lblCatalogNumber, edtCatalogNumber, lblCatalogNumberDBSuffix})
      MoveBy(widget, 0, RowStep);
    // Set from the version edit and not by a relative move, with the same result: 34 + 26 = 60.
    edtSerial->move(edtSerial->x(), edtVersion2->y() + RowStep);
  }
}

// Undoes what BindUnit did for display: NoSerialText is stored as an empty number, and spaces are
// dropped. OnFieldExit comes last, so its handler finds the unit already updated, and it is called
// even without a unit.
void TfrmUnitIdentification::edtSerialExit() {
  if (TZarnUnit* unit = GetUnit()) {
    const std::string text = edtSerial->text().toStdString();
    if (text != NoSerialText) {
      std::string digits;
      for (char c : text)
        if (c != ' ') digits += c;
      unit->SetSerialNumber(digits);
    } else {
      unit->SetSerialNumber("");
    }
  }
  if (OnFieldExit) OnFieldExit(edtSerial);
}

// Returning true swallows the event before the edit sees it. Focus events return false after their
// handlers ran, because the edit needs them for its own cursor and selection.
bool TfrmUnitIdentification::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (watched == edtSerial) {
      if (event->type() == QEvent::KeyPress) {
        // Noted before the digit check, so a rejected key is remembered too.
        LastSerialKey = static_cast<QKeyEvent*>(event)->key();
        if (IsNonDigitKey(event, true)) return true;
      } else if (event->type() == QEvent::FocusIn) {
        if (OnFieldEnter) OnFieldEnter(edtSerial);
      } else if (event->type() == QEvent::FocusOut) {
        (*SerialLeft)();
      }
      return false;
    }
    if (watched == edtCatalogNumber && event->type() == QEvent::FocusIn) {
      if (OnFieldEnter) OnFieldEnter(edtCatalogNumber);
      return false;
    }
    if (watched == edtCatalogNumber && event->type() == QEvent::FocusOut) {
      (*CatalogNumberLeft)();
      return false;
    }
    // Unit name and catalog number share one character filter; the serial number has returned
    // above with its own.
    if ((watched == edtUnitName || watched == edtCatalogNumber) &&
        event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The dialog's keys move on, press the default button or cancel before any character
      // filter sees them.
      switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: return false;
        default: break;
      }
      const QString text = key->text();
      // Keys that produce no text, such as the arrows, go on to the edit.
      if (text.isEmpty()) return false;
      // The edit's validator turns what passes into capitals.
      const char32_t c = text.toUpper().toUcs4().value(0);
      // The control codes of Backspace, Ctrl+C, Ctrl+X and Ctrl+V, which IsTagNameChar should not
      // have to judge.
      if (c == 8 || c == 3 || c == 24 || c == 22) return false;
      // The test sees the capital, so a typed "a" is judged as "A"; a character that fails is
      // dropped here.
      if (!IsTagNameChar(c)) return true;
    }
    return false;
  });
}

// --- TcdApplicationComboMicroButtons

TcdApplicationComboMicroButtons::TcdApplicationComboMicroButtons(TKeshComboBox* combo)
    : TcdComboMicroButtons("Application", false, combo) {}

// An explicitly set Network wins; otherwise it is found through the owner of the combo's list.
// Returns false when there is no network or the agent hands back no application.
bool TcdApplicationComboMicroButtons::DoAdd() {
  TZarnNetwork* network = Network;
  if (!network && Combo) {
    // The network's application list, or a reference list of applications it owns.
    if (auto* list = dynamic_cast<TKeshEntityManager*>(ElementOf(Combo->GetKeshListController())))
      network = dynamic_cast<TZarnNetwork*>(list->GetOwner());
  }
  if (!network) return false;
  TOwned<TZarnNetworkGUIAgent> agent(New<TZarnNetworkGUIAgent>());
  TZarnApplication* application = agent->AddApplication(network);
  if (!application) return false;
  // Makes the new application the chosen one by writing it into the reference the combo is bound
  // to.
  if (auto* reference =
          dynamic_cast<TCustomObjectAttribute*>(ElementOf(Combo->GetKeshController())))
    reference->SetObject(application);
  return true;
}

namespace {
// Null when there is no combo, its expression resolved to something other than a reference, or the
// reference holds no application.
TZarnApplication* ChosenApplication(TKeshComboBox* combo) {
  auto* reference =
      combo ? dynamic_cast<TCustomObjectAttribute*>(ElementOf(combo->GetKeshController()))
            : nullptr;
  return reference ? dynamic_cast<TZarnApplication*>(reference->GetObject()) : nullptr;
}
}  // namespace

// The agent works on the chosen application itself, and its result tells the caller how the
// editing ended.
bool TcdApplicationComboMicroButtons::DoEdit() {
  TZarnApplication* application = ChosenApplication(Combo);
  if (!application) return false;
  TOwned<TZarnApplicationGUIAgent> agent(New<TZarnApplicationGUIAgent>());
  agent->Application = application;
  return agent->EditApplication();
}

// Button 1 needs no choice. The others need a chosen application that is a real one, not the
// object standing for unused.
bool TcdApplicationComboMicroButtons::ButtonAvailable(int button) {
  if (button == 1) return true;
  TZarnApplication* application = ChosenApplication(Combo);
  return application && !IsUnusedObject(application);
}
