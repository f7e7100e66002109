/*
 * Builds and runs the window the unit dialogs share: a normal panel for a family's own controls,
 * an advanced panel of tabs and a row of buttons, stacked by Relayout into a fixed size. The
 * constructor creates the links and controls; BindUnit then hands a unit to the links, the
 * identification page and the status controller, and Activate makes the links live. SetEnabled
 * brackets work on the unit, and reject ignores closing until it enables the form again. The
 * simple or advanced view is read from the user's key store at binding and written back by the
 * destructor.
 */
#include "installation/gui/Kel_TfTobrinBaseGUI.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TobrinPreferences.h"
#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_TTobrinHelp.h"
#include "installation/gui/Kel_TfrmStatus.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/TGatewayWatch.h"
#include "kel_common/Kel_Preferences.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "platform/KeyStore.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int FormWidth = 751;
constexpr int ButtonRowHeight = 41;
constexpr int AdvancedHeight = 262;

// Qt steps from page to page (a wheel's turn or an arrow key on the tabs, Ctrl+Tab) over disabled
// tabs only, and would step onto a hidden one, whose page the dialog keeps from the installer
// (the XML page, the status page of a unit that has none): for the step a hidden tab counts as
// disabled.
void StepOverHiddenPages(QTabBar* tabs, const std::function<void()>& step) {
  // Only tabs that are hidden and still enabled are noted, so the restore does not enable a tab
  // that was disabled before the step.
  std::vector<int> hidden;
  for (int i = 0; i < tabs->count(); ++i)
    if (!tabs->isTabVisible(i) && tabs->isTabEnabled(i)) hidden.push_back(i);
  // The page the step brings up may wait on the gateway, and the dialog may go meanwhile.
  struct TEnableAgain {
    // Declared after the vector, the guard is destroyed before it, so the reference holds, and the
    // tabs are restored even when the step throws.
    QPointer<QTabBar> Tabs;
    const std::vector<int>& Hidden;
    ~TEnableAgain() {
      if (!Tabs) return;
      // Enabled, a tab's mnemonic answers again, a hidden one's too: hidden anew, it does not.
      for (int i : Hidden) {
        Tabs->setTabEnabled(i, true);
        // Qt ignores hiding a tab that is already hidden, so the tab is made visible for a moment
        // to have the hiding take effect.
        Tabs->setTabVisible(i, true);
        Tabs->setTabVisible(i, false);
      }
    }
  } enableAgain{tabs, hidden};
  for (int i : hidden) tabs->setTabEnabled(i, false);
  step();
}

// The wheel and the arrow keys reach the tab bar itself, so both are overridden here; Ctrl+Tab is
// handled by the tab widget and is covered by TUnitPages.
class TUnitPageTabs : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    RunReporting([&] { StepOverHiddenPages(this, [&] { QTabBar::wheelEvent(event); }); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    RunReporting([&] { StepOverHiddenPages(this, [&] { QTabBar::keyPressEvent(event); }); });
  }
};

class TUnitPages : public QTabWidget {
 public:
  // Qt wants its tab bar replaced before the first page is added, which the constructor
  // guarantees.
  explicit TUnitPages(QWidget* parent) : QTabWidget(parent) { setTabBar(new TUnitPageTabs(this)); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    RunReporting([&] { StepOverHiddenPages(tabBar(), [&] { QTabWidget::keyPressEvent(event); }); });
  }
};

void BindLink(TKeshExpressionLink* link, TKeshLink* root, const std::string& expression) {
  link->GetKeshController()->SetRootLink(root);
  link->GetKeshController()->SetExpression(expression);
}

// The page's one child fills it, whatever size the page control gives the page.
void FillPage(QWidget* page, QWidget* child) {
  if (!child) return;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TfTobrinBaseGUI::TfTobrinBaseGUI(QWidget* parent) : TfrmHint(parent) {
  setObjectName("fTobrinBaseGUI");
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  KeshDataLink = New<TKeshObjectLink>(this);
  KeshDataLink->SetName("KeshDataLink");
  NetworkObjectLink = New<TKeshObjectLink>(this);
  NetworkObjectLink->SetName("NetworkObjectLink");
  NetworkLink = New<TKeshExpressionLink>(this);
  NetworkLink->SetName("NetworkLink");
  BindLink(NetworkLink, KeshDataLink, "NetworkObject");
  ApplicationObjectLink = New<TKeshExpressionLink>(this);
  ApplicationObjectLink->SetName("ApplicationObjectLink");
  BindLink(ApplicationObjectLink, KeshDataLink, "ApplicationObject");
  // Once the unit is gone, UpdateCaption and AssignHelpContext find null here and do nothing
  // instead of using a dead pointer. BoundClassName is kept.
  KeshDataLink->OnKeshObjectDestroyed = [this](TObject*, TKeshObject*) { BoundUnit = nullptr; };

  // The design height of 507 is shared by the three panels: 507 - 262 - 41 leaves 204 for this one
  // until SetNormalHeight gives it another.
  pnlNormal = MakeControl<QWidget>("pnlNormal", this,
                                   {0, 0, FormWidth, 507 - AdvancedHeight - ButtonRowHeight});
  pnlAdvanced = MakeControl<QWidget>("pnlAdvanced", this,
                                     {0, pnlNormal->height(), FormWidth, AdvancedHeight});
  pcMain =
      MakeControl<TUnitPages>("pcMain", pnlAdvanced, {4, 0, FormWidth - 8, AdvancedHeight - 4});
  tsUnitIdentification = new QWidget;
  tsUnitIdentification->setObjectName("tsUnitIdentification");
  pcMain->addTab(tsUnitIdentification, "Unit &Identification");
  tsXML = new QWidget;
  tsXML->setObjectName("tsXML");
  pcMain->addTab(tsXML, "XML");
  edtXML =
      MakeControl<QPlainTextEdit>("edtXML", tsXML, {0, 0, FormWidth - 12, AdvancedHeight - 30});
  tsStatus = new QWidget;
  tsStatus->setObjectName("tsStatus");
  pcMain->addTab(tsStatus, "Zarn Stat&us");

  pnlButtons = MakeControl<QWidget>("pnlButtons", this,
                                    {0, 507 - ButtonRowHeight, FormWidth, ButtonRowHeight});
  btnAdvanced = MakeButton("btnAdvanced", "Advanced", pnlButtons, {8, 8, 90, 25});
  btnIdentify = MakeButton("btnIdentify", "Identify Unit", pnlButtons, {104, 8, 90, 25});
  btnRestoreDefaults = MakeButton("btnRestoreDefaults", "Reset Unit", pnlButtons, {200, 8, 80, 25});
  btnRestoreDefaults->setToolTip("Reset unit programming to factory defaults");
  btnTemplate = MakeButton("btnTemplate", "Template", pnlButtons, {286, 8, 75, 25});
  // The bar starts at the same 286 as btnTemplate, so the two cannot be shown together. It ends at
  // 406, short of btnOk at 423.
  ProgressBar1 = MakeControl<QProgressBar>("ProgressBar1", pnlButtons, {286, 12, 120, 16});
  ProgressBar1->setRange(0, 100);
  btnOk = MakeButton("btnOk", "&OK", pnlButtons, {FormWidth - 8 - 320, 8, 75, 25});
  btnOk->setToolTip("Save changes and close form");
  btnCancel = MakeButton("btnCancel", "Cancel", pnlButtons, {FormWidth - 8 - 240, 8, 75, 25});
  btnCancel->setToolTip("Close form and discard any changes");
  btnApply = MakeButton("btnApply", "A&pply", pnlButtons, {FormWidth - 8 - 160, 8, 75, 25});
  btnApply->setToolTip("Save changes and leave form open");
  btnHelp = MakeButton("btnHelp", "&Help", pnlButtons, {FormWidth - 8 - 75, 8, 75, 25});
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{btnIdentify, btnRestoreDefaults, btnTemplate, ProgressBar1})
    hidden->hide();
  connect(btnAdvanced, &QPushButton::clicked, this, Reporting([this] { btnAdvancedClick(); }));
  // The status page reads the gateway as it comes up: the installer's page (a click, its
  // mnemonic, a wheel's turn on the tabs) takes his action's try of a lost gateway first; a page
  // Qt changes inside a wait (a page removed while the unit loads) comes up once the wait is over.
  connect(pcMain, &QTabWidget::currentChanged, this,
          GatewayActionStep(this, TStepNeeds::Gateway, [this] { PageChanged(); }));
  // The filter sits on the application, so key presses of the form's controls pass eventFilter
  // before the controls see them; that is also why eventFilter must sort out the other windows'
  // keys.
  qApp->installEventFilter(this);

  // Horizontally centred, 10 pixels from the top.
  if (QScreen* screen = QApplication::primaryScreen())
    move((screen->geometry().width() - FormWidth) / 2, 10);
  // Tag holds the height SetAdvancedView gives the panel when it shows it, so it must be set
  // before the first call.
  pnlAdvanced->setProperty("Tag", pnlAdvanced->height());
  FIdentification = new TfrmUnitIdentification(tsUnitIdentification);
  // Plain widget flags make the form lie in the page as a child. Changing the flags hides a widget
  // in Qt, hence the show that follows.
  FIdentification->setWindowFlags(Qt::Widget);
  FillPage(tsUnitIdentification, FIdentification);
  FIdentification->show();
  pcMain->setCurrentIndex(0);
  // The status page stays the last one.
  pcMain->tabBar()->moveTab(pcMain->indexOf(tsStatus), pcMain->count() - 1);
  CreateStatusController();
  pcMain->setTabText(pcMain->indexOf(tsStatus), "Stat&us");
  FStatus->Embed(tsStatus);
  // A controller of another class is only embedded; the filling of the tab needs the Page of
  // TcdZarnUnitStatus.
  if (auto* status = dynamic_cast<TcdZarnUnitStatus*>(FStatus.get()))
    FillPage(tsStatus, status->Page());
  pcMain->setTabVisible(pcMain->indexOf(tsXML), false);
  // While this holds, BindUnit may read the stored view and the destructor writes it; clearing it
  // opts out of both.
  RememberView = true;
  AdvancedButtonAllowed = true;
  Relayout();
  FormCreated();
}

TfTobrinBaseGUI::~TfTobrinBaseGUI() {
  // The order counts: the filter goes first so that no key reaches a half-destroyed form, the view
  // is written while its fields still stand, and Destroying is set before the controls and links
  // go, so that ComponentDestroying already answers true to them.
  qApp->removeEventFilter(this);
  if (RememberView) WriteAdvancedView();
  Destroying = true;
  FStatus.reset();
  // The bound controls follow the links: they go first. A window over the form (a box still
  // running on the stack when the form goes) is no control of it: it leaves as the form goes.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) delete child;
  // The two expression links are rooted in KeshDataLink, so it is freed last.
  FreeObject(ApplicationObjectLink);
  FreeObject(NetworkLink);
  FreeObject(NetworkObjectLink);
  FreeObject(KeshDataLink);
}

// Call this after BindUnit. The root link comes to life before the expression links that hang on
// it. Only the normal panel's controls are loaded here, as the identification panel has its own
// Activate.
void TfTobrinBaseGUI::Activate() {
  KeshDataLink->Loaded();
  NetworkObjectLink->Loaded();
  NetworkLink->Loaded();
  ApplicationObjectLink->Loaded();
  FIdentification->Activate();
  LoadKeshControls(pnlNormal);
}

void TfTobrinBaseGUI::CreateStatusController() { FStatus = std::make_unique<TcdZarnUnitStatus>(); }

void TfTobrinBaseGUI::SetNormalHeight(int height) {
  pnlNormal->resize(pnlNormal->width(), height);
  Relayout();
}

void TfTobrinBaseGUI::Relayout() {
  // Until the form has been given a size, Qt reports a default width of its own; WA_Resized tells
  // the two cases apart and FormWidth serves meanwhile.
  const int width = this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width() : FormWidth;
  int top = pnlNormal->height();
  pnlNormal->resize(width, pnlNormal->height());
  // isHidden tells whether the panel itself was hidden; isVisible would also be false while the
  // form is not yet shown. With the first heights the form is 204 + 262 + 41 = 507 high, or 245
  // without the panel.
  if (!pnlAdvanced->isHidden()) {
    pnlAdvanced->setGeometry(0, top, width, pnlAdvanced->height());
    top += pnlAdvanced->height();
  }
  pnlButtons->setGeometry(0, top, width, pnlButtons->height());
  setFixedSize(width, top + pnlButtons->height());
}

// BoundUnit and the class name are set first because UpdateCaption and the key of the stored view
// depend on them. A null unit only clears BoundUnit: the links, pages and caption stay as they
// were.
void TfTobrinBaseGUI::BindUnit(TZarnUnit* unit) {
  BoundUnit = unit;
  if (!unit) return;
  BoundClassName = unit->ClassName();
  UpdateCaption();
  KeshDataLink->SetKeshObject(unit);
  FIdentification->BindUnit(unit);
  FStatus->BindUnit(unit);
  NetworkObjectLink->SetKeshObject(unit->GetNetwork());
  const TTobrinPreferenceItems& preferences = TobrinPreferences();
  // The preference wins over the remembered view, which is then not even read; a missing
  // UnitDialogModeAdvanced counts as simple.
  if (preferences.UnitDialogOverride && preferences.UnitDialogOverride->Value)
    SetAdvancedView(preferences.UnitDialogModeAdvanced &&
                    preferences.UnitDialogModeAdvanced->Value);
  else if (RememberView)
    SetAdvancedView(ReadAdvancedView());
}

// Asks the link, not BoundUnit; null when the link holds nothing or an object that is no
// TZarnUnit.
TZarnUnit* TfTobrinBaseGUI::GetUnit() const {
  return dynamic_cast<TZarnUnit*>(KeshDataLink->GetKeshObject());
}

void TfTobrinBaseGUI::UpdateCaption() {
  TZarnUnit* unit = BoundUnit;
  if (!unit) return;
  const std::string type = unit->GetUnitType();
  std::string caption = type + " - " + (unit->Physical ? "Unit on Network" : "Unit in Database") +
                        " at Address " + std::to_string(unit->GetAddress());
  // One remark at most is added: the unit's presence is asked only when the network may run. A
  // database unit at address 5 whose network may not run reads "Unit in Database at Address 5
  // (Network not open)" after its type.
  TZarnNetwork* network = unit->GetNetwork();
  if (!network || !network->MayRun())
    caption += " (Network not open)";
  else if (!unit->IsPhysicalUnitPresent())
    caption += " (no matching unit on Network)";
  setWindowTitle(QString::fromStdString(caption));
  btnIdentify->setToolTip(QString::fromStdString("Set the " + type + " into identify mode"));
  btnHelp->setToolTip(QString::fromStdString("Open the " + type + " help file"));
}

void TfTobrinBaseGUI::SetAdvancedView(bool advanced) {
  Advanced = advanced;
  if (advanced) {
    pnlAdvanced->resize(pnlAdvanced->width(), pnlAdvanced->property("Tag").toInt());
    pnlAdvanced->show();
    btnAdvanced->setText("&Simple <<");
    btnAdvanced->setToolTip(QString::fromStdString(
        "Hide advanced programming features for the unit" + Lower(HintSuffix)));
  } else {
    // Notes the height the panel has now, so that one changed since the last switch comes back
    // with the next advanced view.
    pnlAdvanced->setProperty("Tag", pnlAdvanced->height());
    pnlAdvanced->hide();
    btnAdvanced->setText("&Advanced >>");
    btnAdvanced->setToolTip(QString::fromStdString(
        "Show advanced programming features for the unit" + Lower(HintSuffix)));
  }
  Relayout();
}

void TfTobrinBaseGUI::btnAdvancedClick() {
  // A hidden button means the choice is not offered, so a call made from code is ignored too.
  if (!btnAdvanced->isHidden()) SetAdvancedView(!Advanced);
}

void TfTobrinBaseGUI::PageChanged() {
  // FStatus is null until CreateStatusController has run and again once the destructor has reset
  // it.
  if (pcMain->currentWidget() == tsStatus && FStatus) FStatus->Refresh();
}

void TfTobrinBaseGUI::SetEnabled(bool enabled) {
  // Set before the pending messages are processed below, so that a close request among them is
  // already ignored by reject.
  Working = !enabled;
  // A button found disabled when the work starts is taken as switched off on purpose, and no later
  // enabling brings it back. Disabling twice in a row would look the same, so each disabling must
  // be followed by an enabling.
  if (!enabled && !btnAdvanced->isEnabled()) AdvancedButtonAllowed = false;
  if (AdvancedButtonAllowed) btnAdvanced->setEnabled(enabled);
  for (QPushButton* button : {btnIdentify, btnTemplate, btnCancel, btnHelp})
    button->setEnabled(enabled);
  KEL_ASSERT(!enabled || BoundUnit, "A unit dialog is enabled without a unit");
  // For a read-only unit Cancel and Help come back after the work, but OK, Apply and Reset Unit
  // stay off.
  const bool writable = enabled && BoundUnit && !BoundUnit->ReadOnly;
  for (QPushButton* button : {btnRestoreDefaults, btnOk, btnApply}) button->setEnabled(writable);
  ProcessApplicationMessages();
  setEnabled(enabled);
}

void TfTobrinBaseGUI::reject() {
  RunReporting([&] {
    if (Working) return;
    TfrmHint::reject();
  });
}

std::string TfTobrinBaseGUI::AdvancedViewKey() const {
  const TKel* kel = Kel();
  // The base is joined without a separator and so must end with one. Reading and writing both
  // build the key here, which keeps them on the same entry.
  const std::string base =
      kel && kel->Manager ? kel->Manager->RegistryBase : std::string(DefaultRegistryBase);
  return base + "UnitDialogs\\" + BoundClassName;
}

bool TfTobrinBaseGUI::ReadAdvancedView() {
  if (!BoundUnit) return false;
  try {
    plat::TKeyStore& store = plat::TKeyStore::Hive(plat::THive::User);
    const std::string key = AdvancedViewKey();
    if (!store.ValueExists(key, "AdvancedView")) return false;
    // WriteAdvancedView stores the text "1" or "0"; a value stored as a number is understood as
    // well. A missing value or a store that cannot be read gives the simple view.
    if (store.ValueType(key, "AdvancedView") == plat::TValueType::Integer)
      return store.ReadInteger(key, "AdvancedView") != 0;
    return store.ReadString(key, "AdvancedView") != "0";
  } catch (const plat::EKeyStore&) {
    return false;
  }
}

void TfTobrinBaseGUI::WriteAdvancedView() {
  // The form was never bound to a unit, so there is no class to store the view under.
  if (BoundClassName.empty()) return;
  SaveSettings([this] {
    plat::TKeyStore::Hive(plat::THive::User)
        .WriteString(AdvancedViewKey(), "AdvancedView", Advanced ? "1" : "0");
  });
}

void TfTobrinBaseGUI::AssignHelpContext(QWidget* control) {
  if (!BoundUnit || !control || !FormHelp()) return;
  // The unit's class is looked up first and the form's class second. A context that is found must
  // begin with a number, since stoi throws otherwise.
  std::string context = FormHelp()->Values(BoundUnit->ClassName());
  if (context.empty()) context = FormHelp()->Values(metaObject()->className());
  if (!context.empty()) SetHelpContext(control, std::stoi(context));
}

bool TfTobrinBaseGUI::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (event->type() == QEvent::KeyPress && OnKeyDown && isEnabled()) {
      auto* widget = qobject_cast<QWidget*>(watched);
      // The filter sees the whole application's events: objects that are no widgets and controls
      // of other windows, such as a box over this form, are passed on. Returning true keeps the
      // key from its control.
      if (widget && (widget == this || widget->window() == this) &&
          OnKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    }
    return TfrmHint::eventFilter(watched, event);
  });
}
