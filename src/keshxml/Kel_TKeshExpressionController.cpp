/*
 * Binds one edited value to the element that an expression finds below a link's root. Outward,
 * link and root events reach Rebind, which resolves the expression; BindHandle then points Handle
 * at the result, and the handle's events become notifications to the owner's handlers. Inward, a
 * derived class stores input in its Buffer and calls Input, and its Commit writes through
 * CommitWith. Dirty marks input not yet written. NotificationDepth stops input that arrives during
 * a notification from being written back.
 */
#include "keshxml/Kel_TKeshExpressionController.h"

#include <exception>

#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TKeshExpression.h"
#include "keshxml/Kel_TKeshLink.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "kel_common/Kel_Strings.h"

// Raised for the length of one of the controller's own notifications: input that handlers
// hand back meanwhile is not written.
class TKeshExpressionController::TNotification {
 public:
  // A count rather than a flag, because notifications nest: when Rebind leads to
  // RunValueNotification the depth goes 1, 2, 1, 0, and writing stays blocked until the outermost
  // one ends.
  explicit TNotification(TKeshExpressionController* c) : C(c) { ++C->NotificationDepth; }
  ~TNotification() {
    if (C->NotificationDepth > 0) --C->NotificationDepth;
  }
  // A copy would lower the depth a second time.
  TNotification(const TNotification&) = delete;
  TNotification& operator=(const TNotification&) = delete;

 private:
  TKeshExpressionController* C;
};

TKeshExpressionController::TKeshExpressionController(IKeshComponentOwner* owner)
    : Owner(owner), Handle(nullptr), Expression(nullptr), LinkFollower(nullptr) {
  KEL_ASSERT(owner, "Owner must be assigned");
  Handle = New<TKeshTrackedHandle>();
  Expression = New<TKeshExpression>();
  LinkFollower = New<TKeshLinkFollower>(owner);
  // Deferred refreshes do nothing until SetActive lifts this.
  Expression->SetSuspended(true);

  Handle->OnKeshValueChanged = [this](TObject*, TKeshElement*, const std::string&) {
    RunValueNotification();
  };
  Handle->OnKeshListChanged = [this](TKeshHandle*) { RunListNotification(OnListChange); };
  Handle->OnKeshListItemIndexChanged = [this](TKeshHandle*) {
    RunListNotification(OnListItemIndexChange);
  };
  Handle->OnRootElementDestroyed = [this](TObject*, TKeshElement*) { Rebind(); };
  Expression->OnElementChange = [this](TObject*, TKeshElement*) { BindHandle(); };
  LinkFollower->OnLinkChange = [this](TObject*, TKeshLink*) { Rebind(); };
  LinkFollower->OnLinkListChange = [this](TObject*, TKeshLink*) { Rebind(); };
}

TKeshExpressionController::~TKeshExpressionController() = default;

void TKeshExpressionController::BeforeDestruction() {
  // A failed commit is held until everything below is freed, and only then passed on.
  std::exception_ptr failure;
  if (UpdateMode == umExit) {
    try {
      // Runs here and not in the destructor, where the virtual call would no longer reach the
      // derived class's Commit.
      Commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Goes before the handle and the link follower, since its OnElementChange leads to BindHandle,
  // which uses both.
  FreeAndNil(Expression);
  FreeAndNil(LinkFollower);
  FreeAndNil(Handle);
  TPersistent::BeforeDestruction();
  if (failure) std::rethrow_exception(failure);
}

bool TKeshExpressionController::IsEffective() const {
  return Active && !Owner->ComponentDestroying();
}

std::string TKeshExpressionController::GetExpression() const { return Expression->GetExpression(); }

void TKeshExpressionController::SetExpression(const std::string& text) {
  // Pending input belongs to the element of the old expression, so it is written before the text
  // changes.
  Commit();
  Expression->SetExpression(text);
  if (OnExpressionChanged) OnExpressionChanged(this);
}

void TKeshExpressionController::SetNilRepresentation(const std::string& text) {
  if (text == NilRepresentation) return;
  NilRepresentation = text;
  if (!Handle->GetElement()) RunValueNotification();
}

void TKeshExpressionController::SetOnElementChange(TKeshHandleChangeEvent handler) {
  OnElementChange = std::move(handler);
  // A new handler is called at once, even while the controller is inactive, and need not wait for
  // the next change.
  if (OnElementChange) OnElementChange(Handle);
}

TKeshLink* TKeshExpressionController::GetRootLink() const { return LinkFollower->GetKeshLink(); }

void TKeshExpressionController::SetRootLink(TKeshLink* link) {
  if (link == GetRootLink()) return;
  LinkFollower->SetKeshLink(link);
  Rebind();
}

void TKeshExpressionController::SetRootLinkAsList(bool value) {
  if (value == RootLinkAsList) return;
  RootLinkAsList = value;
  Rebind();
}

TKeshHandleSortStyle TKeshExpressionController::GetSort() const { return Handle->GetSortStyle(); }

void TKeshExpressionController::SetSort(TKeshHandleSortStyle style) {
  Handle->SetSortStyle(style);
  // The sort style helps decide in BindHandle whether the link's handle may be followed, so the
  // binding is made again.
  Rebind();
}

void TKeshExpressionController::SetActive(bool value) {
  Active = value;
  if (IsEffective()) {
    // Active is already set, otherwise Rebind would stop before resolving. Lifting a suspension
    // afterwards resolves once more; if there was none, Rebind alone does the work.
    Rebind();
    Expression->SetSuspended(false);
  } else {
    Expression->SetSuspended(true);
  }
  if (OnActiveChange) OnActiveChange(this);
}

bool TKeshExpressionController::IsEnabled() {
  // A reference can be given an element even while it points to none, so it counts as enabled
  // without one.
  if (dynamic_cast<TObjectReferenceAttribute*>(Handle->GetRootElement())) return true;
  return Handle->GetElement() != nullptr;
}

TKeshElement* TKeshExpressionController::ResolvedElement() const {
  return Expression->GetElement();
}

void TKeshExpressionController::Rebind() {
  TNotification notification(this);
  TKeshLink* link = GetRootLink();
  TKeshHandle* linkHandle = link ? link->GetHandle() : nullptr;
  // The root is handed over even while inactive; only the resolution waits. No link, or a link
  // without a handle, gives a null root.
  Expression->SetRoot(linkHandle ? linkHandle->GetTarget(RootLinkAsList) : nullptr);
  if (!IsEffective()) return;
  // Forced, because the link, its list form or the sort style may have changed while the resolved
  // element stayed the same, and BindHandle has to run regardless.
  Expression->Reevaluate(true);
  Handle->Refresh();
}

// An empty expression under a link, unsorted, shares the link's list, item index and
// current element; anything else shows the element the expression resolved.
void TKeshExpressionController::BindHandle() {
  TKeshLink* link = GetRootLink();
  TKeshHandle* linkHandle = link ? link->GetHandle() : nullptr;
  if (linkHandle && Expression->GetExpression().empty() && Handle->GetSortStyle() == fssNone &&
      !dynamic_cast<TObjectReferenceAttribute*>(linkHandle->GetRootElement())) {
    Handle->FollowHandle(linkHandle);
  } else {
    // Following ends before the handle gets a root element of its own.
    Handle->FollowHandle(nullptr);
    Handle->SetRootElement(Expression->GetElement());
  }
}

void TKeshExpressionController::RunValueNotification() {
  if (!IsEffective()) return;
  TNotification notification(this);
  // The incoming value replaces input not yet written, and handlers that read the controller get
  // the element's value rather than the buffer.
  Dirty = false;
  TKeshElement* element = Handle->GetElement();
  // Nil has two forms, no element at all or an attribute that is itself nil; both show
  // NilRepresentation and pass a null element.
  bool isNil = !element;
  if (auto* attribute = dynamic_cast<TKeshAttribute*>(element)) isNil = attribute->IsNil();
  if (OnElementChange) OnElementChange(Handle);
  if (!OnValueChange) return;
  if (isNil) {
    OnValueChange(this, nullptr, NilRepresentation);
    LoadEditValue(nullptr, NilRepresentation);
  } else {
    std::string text = element->GetAsString();
    OnValueChange(this, element, text);
    LoadEditValue(element, text);
  }
}

void TKeshExpressionController::RunListNotification(const TKeshHandleChangeEvent& handler) {
  if (!IsEffective()) return;
  TNotification notification(this);
  // A list notification discards unwritten input too, but does not load an edit value.
  Dirty = false;
  if (handler) handler(Handle);
}

void TKeshExpressionController::Input() {
  // Set before Commit, because CommitWith writes only dirty input. In modes other than umChange
  // the input waits for a later Commit, such as the one in SetExpression.
  Dirty = true;
  if (UpdateMode == umChange) Commit();
}

// Writes nothing by itself; derived classes override it and pass their write step to CommitWith.
void TKeshExpressionController::Commit() { Dirty = false; }

void TKeshExpressionController::CommitWith(const std::function<void()>& write) {
  // Input that fails one of these tests is dropped, not kept for later. A handler that sets a text
  // during a notification finds the depth at 1, so nothing is written and Dirty is cleared below.
  if (Dirty && !ReadOnly && IsEffective() && NotificationDepth == 0) {
    try {
      write();
    } catch (...) {
      // Shows the element's present value again in place of the rejected input before the error
      // passes on.
      RunValueNotification();
      // Needed even after the notification, which returns early when the controller is not
      // effective and whose handlers may have produced new input.
      Dirty = false;
      throw;
    }
  }
  Dirty = false;
}

// --- text

std::string TKeshStringController::GetText() {
  // Unwritten input takes precedence over the element's own text.
  if (Dirty) return Buffer;
  TKeshElement* element = ResolvedElement();
  return element ? element->GetAsString() : GetNilRepresentation();
}

void TKeshStringController::SetText(const std::string& text) {
  if (ReadOnly || text == Buffer) return;
  Buffer = text;
  Input();
}

void TKeshStringController::Commit() {
  CommitWith([this] {
    // With no resolved element the input is simply lost.
    if (TKeshElement* element = ResolvedElement()) element->SetAsString(Buffer);
  });
}

// --- boolean

bool TKeshBooleanController::GetValue() {
  if (Dirty) return Buffer;
  // Anything but a boolean attribute reads as false.
  auto* attribute = dynamic_cast<TBooleanAttribute*>(ResolvedElement());
  return attribute ? attribute->GetAsBoolean() : false;
}

void TKeshBooleanController::SetValue(bool value) {
  if (ReadOnly) return;
  // There is no test for an equal value: setting the same one again still counts as input.
  Buffer = value;
  Input();
}

void TKeshBooleanController::LoadEditValue(TKeshElement* element, const std::string& text) {
  // With TrueText "Yes", the text " Yes " gives true and "No" gives false, as does a nil
  // representation that differs from it. Without a boolean attribute the buffer stays as it is.
  if (auto* attribute = dynamic_cast<TBooleanAttribute*>(ResolvedElement()))
    Buffer = SameText(Trim(text), Trim(attribute->TrueText));
}

void TKeshBooleanController::Commit() {
  CommitWith([this] {
    if (auto* attribute = dynamic_cast<TBooleanAttribute*>(ResolvedElement()))
      attribute->SetAsVariant(TVariant(Buffer));
  });
}

// --- element

TKeshElementController::TKeshElementController(IKeshComponentOwner* owner)
    : TKeshExpressionController(owner), BufferSubscriber(New<TKeshElementStateSubscriber>()) {
  BufferSubscriber->OnDestroyed = [this](TSubscriber*, TObject*, TMessageResult*, TClass) {
    // The chosen element is gone, so the choice is withdrawn; with Dirty left set, a commit would
    // assign null as if it had been picked.
    Buffer = nullptr;
    Dirty = false;
  };
}

TKeshElementController::~TKeshElementController() = default;

void TKeshElementController::BeforeDestruction() {
  // The commit of an umExit controller still needs the buffer's watch.
  try {
    TKeshExpressionController::BeforeDestruction();
  } catch (...) {
    // The base step rethrows a failed commit, so the subscriber has to be freed on this path as
    // well.
    FreeAndNil(BufferSubscriber);
    throw;
  }
  FreeAndNil(BufferSubscriber);
}

void TKeshElementController::SetBuffer(TKeshElement* element) {
  Buffer = element;
  // Buffer does not own the element; this watch is what clears the pointer when the element is
  // destroyed.
  BufferSubscriber->SetObserved(element);
}

void TKeshElementController::SetElement(TKeshElement* element) {
  if (ReadOnly || element == GetHandle()->GetElement()) return;
  // Comes before Input, which in umChange mode commits the buffer at once. A null element is
  // allowed and is assigned like any other.
  SetBuffer(element);
  Input();
}

void TKeshElementController::Commit() {
  CommitWith([this] {
    // A reference attribute at the root takes the assignment itself, even when it points to
    // nothing yet. Otherwise the handle's current element takes it, and without one nothing is
    // written.
    TKeshElement* root = GetHandle()->GetRootElement();
    if (dynamic_cast<TObjectReferenceAttribute*>(root))
      root->AssignElement(Buffer);
    else if (TKeshElement* current = GetHandle()->GetElement())
      current->AssignElement(Buffer);
  });
}
