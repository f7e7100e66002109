// Walks the scanned tokens of an expression from a root element over the element protocol,
// and watches every element it reaches so that its owner learns when the result may have
// changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "keshxml/Kel_TKeshElement.h"

class TKeshElementStateSubscriberList;
class TKeshExpressionScanner;

class TKeshEvaluator : public TObject {
  KEL_CLASS(TKeshEvaluator, TObject)
 public:
  TKeshEvaluator();
  ~TKeshEvaluator() override;

  std::function<void(TObject* Sender)> OnInvalidate;

  TKeshElement* GetRoot() const { return Root; }
  // A different root invalidates.
  void SetRoot(TKeshElement* root);
  const std::string& GetExpression() const { return Expression; }
  // A different text (case-sensitive) makes the evaluator invalid without telling anyone.
  void SetExpression(const std::string& text);
  // The element the expression names, or nothing. Scanning errors and evaluation errors
  // (EKeshTokeniserError) pass on.
  TKeshElement* Evaluate();
  void Invalidate();
  bool Valid() const { return FValid; }
  // Whether the element is watched (for the owner's diagnostics and tests).
  bool IsObserved(TKeshElement* element) const;

 protected:
  void BeforeDestruction() override;

 private:
  TKeshElement* Walk(TKeshExpressionScanner* scanner);

  std::string Expression;
  TKeshExpressionScanner* Scanner = nullptr;  // the cache's
  uint32_t ScannerGeneration = 0;
  TKeshElement* Root = nullptr;  // not owned
  bool FValid = false;
  TKeshElementStateSubscriberList* Observer;  // owned
};
