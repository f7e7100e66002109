// The non-visual parts of a form of the application: its links and controllers (activated
// in the order made by the form's activation step, freed in the reverse order after the
// form's controls) and its actions with their enabling rules. Qt actions do not update
// themselves, so the rules run after each action, whenever the form asks, and when the
// event loop goes idle.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshComponent.h"

class QAction;
class QPushButton;
class QWidget;
class TKeshExpressionController;
class TKeshExpressionLink;
class TKeshLink;

struct TFormAction {
  QAction* Action;
  std::function<bool()> Enabled;
};

class TFormParts {
 public:
  // The form owns the parts' Qt objects; the owner answers whether the form is going.
  TFormParts(QWidget* form, IKeshComponentOwner* owner);
  // Frees the components; the form has deleted its controls before (FreeControls).
  ~TFormParts();
  TFormParts(const TFormParts&) = delete;
  TFormParts& operator=(const TFormParts&) = delete;

  template <class C>
  C* MakeComponent(const std::string& name) {
    C* component = New<C>(Owner);
    component->SetName(name);
    Components.push_back(component);
    return component;
  }
  // An expression link on another link.
  TKeshExpressionLink* MakeExpressionLink(const std::string& name, TKeshLink* root,
                                          const std::string& expression);
  QAction* MakeAction(const std::string& name, const std::string& caption,
                      std::function<bool()> enabled, std::function<void()> execute);
  // A button that runs the action and follows its caption and enabled state.
  static QPushButton* MakeActionButton(QAction* action, const std::string& name, QWidget* parent);

  // The components in the order made, then every bound control of the form.
  void Activate();
  void UpdateActions();
  // Deletes the form's controls while the owner says the form is going, so that nothing
  // they hold commits; the components follow in the destructor.
  void FreeControls();

 private:
  QWidget* Form;
  IKeshComponentOwner* Owner;
  std::vector<TKeshComponent*> Components;  // owned
  std::vector<TFormAction> Actions;
  // Ended with the parts: the form outlives them, and its idle rules must not reach them.
  QMetaObject::Connection IdleUpdate;
};

// Binds a controller to an expression on a link.
void BindController(TKeshExpressionController* controller, TKeshLink* root,
                    const std::string& expression);
