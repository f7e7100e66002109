/*
 * Keeps Resolved up to date with the text, the root and the elements on the path, doing most of
 * the work in a deferred step. A change of any of these sets Dirty, a change of the resolved
 * element sets ValuePending, and both ask RefreshElement for a refresh that comes back into
 * Refresh. That step resolves again or reports the value alone. Suspension holds back only this
 * step: the flags go on collecting, and Reevaluate still resolves.
 */
#include "keshxml/Kel_TKeshExpression.h"

#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TKeshEvaluator.h"
#include "vantex/Kel_TGuiController.h"

TKeshExpression::TKeshExpression()
    : Evaluator(New<TKeshEvaluator>()),
      RefreshElement(New<TControlElement>()),
      RootSubscriber(New<TKeshElementStateSubscriber>()),
      ElementSubscriber(New<TKeshElementStateSubscriber>()) {
  Evaluator->OnInvalidate = [this](TObject*) {
    Dirty = true;
    if (!Preparing) RequestRefresh();
  };
  RefreshElement->OnRefresh = [this](TControlElement*) { Refresh(); };
  // The root's own changes do not matter: the evaluator watches the path.
  RootSubscriber->OnDestroyed = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    SetRoot(nullptr);
  };
  ElementSubscriber->OnChanged = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    ValuePending = true;
    RequestRefresh();
  };
  ElementSubscriber->OnDestroyed = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    Resolved = nullptr;
    ResolvedGone = true;
    Dirty = true;
    RequestRefresh();
  };
}

TKeshExpression::~TKeshExpression() = default;

void TKeshExpression::BeforeDestruction() {
  // Both subscribers go before RefreshElement, because their handlers call RequestRefresh.
  FreeAndNil(ElementSubscriber);
  FreeAndNil(RootSubscriber);
  FreeAndNil(RefreshElement);
  FreeAndNil(Evaluator);
  TPersistent::BeforeDestruction();
}

void TKeshExpression::RequestRefresh() { RefreshElement->RequestRefresh(); }

void TKeshExpression::SetExpression(const std::string& text) {
  if (text == Expression) return;
  Expression = text;
  Dirty = true;
  RequestRefresh();
}

void TKeshExpression::SetRoot(TKeshElement* root) {
  Root = root;
  RootSubscriber->SetObserved(root);
  Dirty = true;
  RequestRefresh();
}

void TKeshExpression::SetSuspended(bool value) {
  bool leaving = Suspended && !value;
  Suspended = value;
  // Forced, so that OnElementChange goes out even when the element is the same as before.
  if (leaving) Reevaluate(true);
}

void TKeshExpression::Reevaluate(bool Force) { Resolve(Force); }

bool TKeshExpression::Resolve(bool force) {
  TKeshElement* result = nullptr;
  if (Root) {
    // Handing over the text and the root invalidates the evaluator; that is this very
    // resolution, not a reason for another.
    Preparing = true;
    Evaluator->SetExpression(Expression);
    Evaluator->SetRoot(Root);
    Preparing = false;
    // Cleared before Evaluate, so that an error thrown there leaves Resolved as it was and the
    // failed evaluation is not repeated until something sets Dirty again.
    Dirty = false;
    result = Evaluator->Evaluate();
  }
  Dirty = false;
  // After the resolved element was destroyed, Resolved is null and a new null result looks
  // unchanged; ResolvedGone still lets the loss be told.
  if (!force && result == Resolved && !ResolvedGone) return false;
  Resolved = result;
  ResolvedGone = false;
  ElementSubscriber->SetObserved(result);
  ElementChanged();
  return true;
}

void TKeshExpression::Refresh() {
  if (Suspended) return;
  // Not dirty: the value is told. Dirty with a new element: only the element is told. Dirty with
  // the same element: the value is told if it was pending, otherwise nothing. The flag is taken
  // and cleared first, so that a change made by a handler counts for the next refresh.
  bool valuePending = ValuePending;
  ValuePending = false;
  // A value change that waited behind a path change is still told.
  if (!Dirty || (!Resolve(false) && valuePending)) ValueChanged();
}

void TKeshExpression::ElementChanged() {
  if (OnElementChange) OnElementChange(this, Resolved);
}

void TKeshExpression::ValueChanged() {
  if (!OnValueChange) return;
  if (Resolved)
    OnValueChange(this, Resolved, Resolved->GetAsString());
  else
    OnValueChange(this, nullptr, std::string());
}
