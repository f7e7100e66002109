// Controllers join a link, an expression and a tracked handle: they follow the link,
// resolve the expression on the link's target, keep a handle on the result, tell their
// owner (a bound control, a grid cell or an expression link) about value, list and item
// index changes, and write the owner's input into the element by their update mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "keshxml/Kel_TKeshComponent.h"
#include "keshxml/Kel_TKeshHandle.h"

class TKeshElementStateSubscriber;
class TKeshExpression;
class TKeshLink;
class TKeshLinkFollower;

enum TKeshControllerUpdateMode : uint8_t { umExit = 0, umChange = 1, umManual = 2 };

class TKeshExpressionController : public TPersistent {
  KEL_CLASS(TKeshExpressionController, TPersistent)
 public:
  explicit TKeshExpressionController(IKeshComponentOwner* owner);
  ~TKeshExpressionController() override;

  std::function<void(TKeshExpressionController* Sender)> OnExpressionChanged;
  TKeshHandleChangeEvent OnListChange;
  TKeshHandleChangeEvent OnListItemIndexChange;
  TExpressionValueChangeEvent OnValueChange;
  std::function<void(TObject* Sender)> OnActiveChange;
  TKeshControllerUpdateMode UpdateMode = umExit;
  // Set by the owning control: input is ignored and nothing is written.
  bool ReadOnly = false;

  IKeshComponentOwner* GetOwner() const { return Owner; }
  TKeshTrackedHandle* GetHandle() const { return Handle; }
  TKeshExpression* GetKeshExpression() const { return Expression; }

  std::string GetExpression() const;
  // Commits first.
  void SetExpression(const std::string& text);
  const std::string& GetNilRepresentation() const { return NilRepresentation; }
  // Shown again at once while there is no element.
  void SetNilRepresentation(const std::string& text);
  const TKeshHandleChangeEvent& GetOnElementChange() const { return OnElementChange; }
  // A handler is called at once with the handle.
  void SetOnElementChange(TKeshHandleChangeEvent handler);
  TKeshLink* GetRootLink() const;
  void SetRootLink(TKeshLink* link);
  bool GetRootLinkAsList() const { return RootLinkAsList; }
  void SetRootLinkAsList(bool value);
  TKeshHandleSortStyle GetSort() const;
  void SetSort(TKeshHandleSortStyle style);

  bool GetActive() const { return Active; }
  void SetActive(bool value);
  bool IsDirty() const { return Dirty; }
  // Active, and the owner is not being destroyed.
  bool IsEffective() const;
  // A reference can be chosen even while it is empty; anything else needs an element.
  bool IsEnabled();

  virtual void LoadEditValue(TKeshElement* element, const std::string& text) {}
  // Writes the edit buffer (the base only drops it).
  virtual void Commit();
  virtual void Rebind();

  // Commits first when the update mode is umExit.
  void BeforeDestruction() override;

 protected:
  // The element the expression resolved.
  TKeshElement* ResolvedElement() const;
  // Input from the owner; umChange writes it at once.
  void Input();
  // Runs the write when the buffer holds input that may be written; a write that fails
  // shows the element's value again and passes the error on. The buffer is dropped.
  void CommitWith(const std::function<void()>& write);
  void RunValueNotification();

  bool Dirty = false;

 private:
  class TNotification;
  void BindHandle();
  void RunListNotification(const TKeshHandleChangeEvent& handler);

  IKeshComponentOwner* Owner;
  std::string NilRepresentation;
  TKeshHandleChangeEvent OnElementChange;
  bool RootLinkAsList = false;
  bool Active = false;
  int NotificationDepth = 0;
  TKeshTrackedHandle* Handle;       // owned
  TKeshExpression* Expression;      // owned
  TKeshLinkFollower* LinkFollower;  // owned
};

class TKeshStringController : public TKeshExpressionController {
  KEL_CLASS(TKeshStringController, TKeshExpressionController)
 public:
  using inherited::inherited;

  // The input while it is unwritten, else the element's text, else NilRepresentation.
  std::string GetText();
  void SetText(const std::string& text);

  void LoadEditValue(TKeshElement* element, const std::string& text) override { Buffer = text; }
  void Commit() override;

 private:
  std::string Buffer;
};

class TKeshBooleanController : public TKeshExpressionController {
  KEL_CLASS(TKeshBooleanController, TKeshExpressionController)
 public:
  using inherited::inherited;

  // The input while it is unwritten, else the boolean attribute's value, else false.
  bool GetValue();
  void SetValue(bool value);

  void LoadEditValue(TKeshElement* element, const std::string& text) override;
  void Commit() override;

 private:
  bool Buffer = false;
};

class TKeshElementController : public TKeshExpressionController {
  KEL_CLASS(TKeshElementController, TKeshExpressionController)
 public:
  explicit TKeshElementController(IKeshComponentOwner* owner);
  ~TKeshElementController() override;

  // The chosen element, until it is written; a chosen element that is destroyed before
  // the commit takes the unwritten choice with it.
  TKeshElement* GetBuffer() const { return Buffer; }
  void SetElement(TKeshElement* element);

  // Assigns the choice to a reference attribute root, else to the current element.
  void Commit() override;
  void BeforeDestruction() override;

 private:
  void SetBuffer(TKeshElement* element);

  TKeshElement* Buffer = nullptr;                 // not owned
  TKeshElementStateSubscriber* BufferSubscriber;  // owned
};
