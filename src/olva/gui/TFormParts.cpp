/*
 * Holds a form's links, controllers and actions and runs their shared life cycle. Parts are made
 * first, then Activate loads the components and after them the bound controls. From then on the
 * enabling rules run after each command and whenever the event loop is about to sleep. At the end
 * the form calls FreeControls before the destructor frees the components.
 */
#include "olva/gui/TFormParts.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshExpressionLink.h"

TFormParts::TFormParts(QWidget* form, IKeshComponentOwner* owner) : Form(form), Owner(owner) {
  // A thread without an event dispatcher gets no idle updates; the rules then run only after a
  // command or on request.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    IdleUpdate = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, form,
                                  Reporting([this] {
                                    if (!Owner->ComponentDestroying()) UpdateActions();
                                  }));
}

TFormParts::~TFormParts() {
  QObject::disconnect(IdleUpdate);
  // Goes from last made to first, so a link rooted on an earlier one is freed before its root.
  // Each pointer leaves the list before its object is freed.
  while (!Components.empty()) {
    TKeshComponent* component = Components.back();
    Components.pop_back();
    FreeObject(component);
  }
}

TKeshExpressionLink* TFormParts::MakeExpressionLink(const std::string& name, TKeshLink* root,
                                                    const std::string& expression) {
  auto* link = MakeComponent<TKeshExpressionLink>(name);
  BindController(link->GetKeshController(), root, expression);
  return link;
}

QAction* TFormParts::MakeAction(const std::string& name, const std::string& caption,
                                std::function<bool()> enabled, std::function<void()> execute) {
  auto* action = new QAction(QString::fromStdString(caption), Form);
  action->setObjectName(QString::fromStdString(name));
  QObject::connect(action, &QAction::triggered, Form, [this, execute = std::move(execute)] {
    RunReporting([&] {
      // A command may free its own form (one that waits runs the window's messages, and they
      // can change the page): these parts go with it. A command that fails is told, and the
      // rules still follow it.
      QPointer<QWidget> form(Form);
      RunReporting(execute);
      // The form is tested first because, once it is gone, these parts and the Owner member have
      // gone too.
      if (form && !Owner->ComponentDestroying()) UpdateActions();
    });
  });
  Actions.push_back({action, std::move(enabled)});
  return action;
}

QPushButton* TFormParts::MakeActionButton(QAction* action, const std::string& name,
                                          QWidget* parent) {
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(QString::fromStdString(name));
  // The changed signal reports later changes only, so the starting state is copied here.
  button->setEnabled(action->isEnabled());
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
  QObject::connect(
      action, &QAction::changed, button, Reporting([button, action] {
        button->setText(action->text());
        // An action without a tooltip of its own answers with its text, which would only repeat
        // the button's caption.
        button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
        button->setEnabled(action->isEnabled());
      }));
  return button;
}

void TFormParts::Activate() {
  // Loaded must not make further components, since growing the list would invalidate this loop.
  for (TKeshComponent* component : Components) component->Loaded();
  LoadKeshControls(Form);
}

void TFormParts::UpdateActions() {
  // The rules run at every idle moment, so they must be quick and change nothing. An action
  // without a rule keeps its state.
  for (const TFormAction& action : Actions)
    if (action.Enabled) action.Action->setEnabled(action.Enabled());
}

void TFormParts::FreeControls() {
  // Works on a copy, because deleting a child changes the form's own list. Actions are not widgets
  // and stay.
  const QObjectList controls = Form->children();
  for (QObject* child : controls)
    if (auto* widget = qobject_cast<QWidget*>(child)) delete widget;
}

void BindController(TKeshExpressionController* controller, TKeshLink* root,
                    const std::string& expression) {
  controller->SetRootLink(root);
  controller->SetExpression(expression);
}
