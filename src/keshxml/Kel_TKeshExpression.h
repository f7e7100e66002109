// Resolves the element named by an expression text relative to a root element, and
// resolves it again, through the GUI refresh controller, whenever an element on its path
// changes.
#pragma once

#include <functional>
#include <string>

#include "keshxml/Kel_TKeshHandle.h"

class TControlElement;
class TKeshElementStateSubscriber;
class TKeshEvaluator;

class TKeshExpression : public TPersistent {
  KEL_CLASS(TKeshExpression, TPersistent)
 public:
  TKeshExpression();
  ~TKeshExpression() override;

  std::function<void(TObject* Sender, TKeshElement* NewKeshElement)> OnElementChange;
  TExpressionValueChangeEvent OnValueChange;

  const std::string& GetExpression() const { return Expression; }
  // A different text (case-sensitive) is resolved again.
  void SetExpression(const std::string& text);
  TKeshElement* GetRoot() const { return Root; }
  void SetRoot(TKeshElement* root);
  // The resolved element.
  TKeshElement* GetElement() const { return Resolved; }
  bool GetSuspended() const { return Suspended; }
  // Leaving suspension resolves at once.
  void SetSuspended(bool value);
  bool IsDirty() const { return Dirty; }

  // Resolves the element; without Force an unchanged result tells nobody. Evaluation
  // errors pass on.
  void Reevaluate(bool Force);
  // The deferred step: nothing while suspended; resolves again when dirty, else tells the
  // value.
  void Refresh();
  void ElementChanged();
  void ValueChanged();

  void BeforeDestruction() override;

 private:
  // Whether OnElementChange went out.
  bool Resolve(bool force);
  void RequestRefresh();

  std::string Expression;
  TKeshElement* Root = nullptr;      // not owned
  TKeshElement* Resolved = nullptr;  // not owned
  bool Suspended = false;
  bool Dirty = false;
  // The resolved element went: the next resolution is told even when it finds nothing.
  bool ResolvedGone = false;
  // The resolved element changed while a refresh was pending.
  bool ValuePending = false;
  // Set while the expression hands its own text and root to the evaluator.
  bool Preparing = false;
  TKeshEvaluator* Evaluator;                       // owned
  TControlElement* RefreshElement;                 // owned
  TKeshElementStateSubscriber* RootSubscriber;     // owned
  TKeshElementStateSubscriber* ElementSubscriber;  // owned
};
