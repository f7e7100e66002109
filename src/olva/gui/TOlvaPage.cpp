#include "TOlvaPage.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/TdornFirmwareUnit.h"

TOlvaPage::TOlvaPage(const TOlvaPageLinks& links, QWidget* parent)
    : QWidget(parent), Links(links) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Actions follow their rules whenever the event loop has nothing else to do, as the
  // original's action lists did on idle.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (!Destroying) UpdateActions();
    });
}

TOlvaPage::~TOlvaPage() {
  if (!Closed) SaveLayout();
  Destroying = true;
  // The controls go while the page still counts as being destroyed, so that nothing they
  // hold commits; then the page's own links and controllers, last made first.
  const QObjectList controls = children();
  for (QObject* child : controls)
    if (auto* widget = qobject_cast<QWidget*>(child)) delete widget;
  while (!Components.empty()) {
    TKeshComponent* component = Components.back();
    Components.pop_back();
    FreeObject(component);
  }
}

TdornFirmwareUnit* TOlvaPage::GetFirmwareUnit() const {
  return Links.FirmwareUnitLink
             ? dynamic_cast<TdornFirmwareUnit*>(Links.FirmwareUnitLink->GetKeshObject())
             : nullptr;
}

std::string TOlvaPage::PageClassName() const { return metaObject()->className(); }

void TOlvaPage::Activate() {
  for (TKeshComponent* component : Components) component->Loaded();
  LoadKeshControls(this);
  for (const QPointer<TAdvStringGrid>& grid : Grids)
    if (grid) grid->LoadColumnSizes();
  FormCreate();
  UpdateActions();
}

void TOlvaPage::UpdateActions() {
  for (const TPageAction& action : Actions)
    if (action.Enabled) action.Action->setEnabled(action.Enabled());
}

TKeshExpressionLink* TOlvaPage::MakeExpressionLink(const std::string& name, TKeshLink* root,
                                                   const std::string& expression) {
  auto* link = MakeComponent<TKeshExpressionLink>(name);
  BindController(link->GetKeshController(), root, expression);
  return link;
}

QAction* TOlvaPage::MakeAction(const std::string& name, const std::string& caption,
                               std::function<bool()> enabled, std::function<void()> execute) {
  auto* action = new QAction(QString::fromStdString(caption), this);
  action->setObjectName(QString::fromStdString(name));
  connect(action, &QAction::triggered, this, [this, execute = std::move(execute)] {
    DeliverReportingExceptions([&] {
      execute();
      return true;
    });
    if (!Destroying) UpdateActions();
  });
  Actions.push_back({action, std::move(enabled)});
  return action;
}

QPushButton* TOlvaPage::MakeActionButton(QAction* action, const std::string& name,
                                         QWidget* parent) {
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(QString::fromStdString(name));
  button->setEnabled(action->isEnabled());
  button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
  connect(action, &QAction::changed, button, [button, action] {
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
  });
  return button;
}

void TOlvaPage::KeepColumnSizes(TAdvStringGrid* grid) {
  grid->ColumnSizeKey = GridLayoutKey;
  grid->ColumnSizeSection = PageClassName();
  Grids.emplace_back(grid);
}

void TOlvaPage::FormClose() { SaveLayout(); }

void TOlvaPage::SaveLayout() {
  for (const QPointer<TAdvStringGrid>& grid : Grids)
    if (grid) grid->SaveColumnSizes();
}

// A closed page frees itself.
void TOlvaPage::closeEvent(QCloseEvent* event) {
  if (!Closed) {
    FormClose();
    Closed = true;
  }
  event->accept();
  deleteLater();
}

void BindController(TKeshExpressionController* controller, TKeshLink* root,
                    const std::string& expression) {
  controller->SetRootLink(root);
  controller->SetExpression(expression);
}

int MessageDlg(const std::string& text, uint8_t dialogType, TMessageButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::Critical;
  QString caption = "Error";
  switch (dialogType) {
    case dtWarning: icon = QMessageBox::Warning; caption = "Warning"; break;
    case dtInformation: icon = QMessageBox::Information; caption = "Information"; break;
    case dtConfirmation: icon = QMessageBox::Question; caption = "Confirm"; break;
    default: break;
  }
  QMessageBox box(icon, caption, QString::fromStdString(text),
                  buttons == mbYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("MessageDlg");
  ExecModal(box);
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return mrNone;
  switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    default: return mrNone;
  }
}

QLabel* MakeLabel(const std::string& caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(caption), parent);
  if (buddy) label->setBuddy(buddy);
  return label;
}
