/*
 * Binds a line edit and a memo to a string controller in both directions. Values from the
 * controller reach the control through ShowText, which raises Showing so that the control's own
 * change signals are not taken for typing. Typed text goes through TextInput and a view step into
 * the controller, and leaving the control calls CommitOnExit. ConnectController has to run in each
 * control's own constructor, because it shows the first text through virtual methods.
 */
#include "keshgui/Kel_TKeshEdit.h"

#include <QFocusEvent>
#include <QTextCursor>

#include "keshxml/Kel_TKeshHandle.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

TKeshTextBinding::TKeshTextBinding(QWidget* control)
    : TKeshBoundControl(control),
      KeshController(New<TKeshStringController>(this)),
      Control(control) {}

// The derived control's part is already destroyed here, so ShowText can no longer be called. The
// handlers are cleared before the controller is freed so that nothing it reports on the way out
// leads there.
TKeshTextBinding::~TKeshTextBinding() {
  BeginDestruction();
  KeshController->OnValueChange = nullptr;
  KeshController->OnActiveChange = nullptr;
  KeshController->SetOnElementChange(nullptr);
  FreeAndNil(KeshController);
}

void TKeshTextBinding::ConnectController() {
  KeshController->OnValueChange = [this](TObject*, TKeshElement* element, const std::string& text) {
    ShowValue(element, text);
  };
  KeshController->SetOnElementChange([this](TKeshHandle* handle) { ElementChanged(handle); });
  KeshController->OnActiveChange = [this](TObject*) { ActiveChanged(); };
  ShowText(KeshController->GetText());
}

void TKeshTextBinding::SetReadOnly(bool value) {
  ReadOnly = value;
  KeshController->ReadOnly = value;
  ApplyReadOnly(value);
}

void TKeshTextBinding::Loaded() {
  // Disabled before activation, not after: activation can report an element, and ShowValue then
  // enables the control.
  if (AutoDisable) Control->setEnabled(false);
  KeshController->SetActive(true);
}

void TKeshTextBinding::ShowValue(TKeshElement* element, const std::string& text) {
  ShowText(text);
  Control->setEnabled(element != nullptr);
}

void TKeshTextBinding::ElementChanged(TKeshHandle* handle) {
  // A limit the form set stays unless the element brings its own.
  auto* attribute = dynamic_cast<TStringAttribute*>(handle->GetElement());
  if (attribute && attribute->MaxLength > 0) SetLengthLimit(attribute->MaxLength);
}

void TKeshTextBinding::ActiveChanged() {
  ShowText(KeshController->IsEffective() ? KeshController->GetText() : std::string());
}

// Showing is tested as the signal arrives, since a step that runs later would find it already
// reset. The step reads the control's text when it runs, so a delayed one takes what stands there
// by then.
void TKeshTextBinding::TextInput() {
  if (Showing) return;
  if (!InputStep)
    InputStep = std::make_unique<TViewStep>(
        Control,
        [this] {
          Guarded([this] {
            KeshController->SetText(ControlText());
            if (AutoDisable) Control->setEnabled(KeshController->IsEnabled());
          });
        },
        TStepNeeds::View);
  (*InputStep)();
}

// --- edit

TKeshEdit::TKeshEdit(QWidget* parent) : QLineEdit(parent), TKeshTextBinding(this) {
  // Only the user's edits are input; setText is not.
  connect(this, &QLineEdit::textEdited, this, Reporting([this] { TextInput(); }));
  ConnectController();
}

TKeshEdit::~TKeshEdit() { BeginDestruction(); }

void TKeshEdit::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QLineEdit::focusOutEvent(event);
    CommitOnExit(event, KeshController);
  });
}

void TKeshEdit::ShowText(const std::string& text) {
  Showing = true;
  ValueShown();
  setText(QString::fromStdString(text));
  Showing = false;
}

std::string TKeshEdit::ControlText() const { return text().toStdString(); }

void TKeshEdit::SetLengthLimit(int maxLength) { setMaxLength(maxLength); }

// --- memo

namespace {

QString ToLines(const std::string& text) {
  QString lines = QString::fromStdString(text);
  // CR LF goes first: if single CRs were replaced before it, one CR LF would turn into two line
  // breaks.
  lines.replace("\r\n", "\n");
  lines.replace('\r', '\n');
  return lines;
}

}  // namespace

TKeshMemo::TKeshMemo(QWidget* parent) : QPlainTextEdit(parent), TKeshTextBinding(this) {
  // At once, not a view step: the memo cuts what passes its limit as the text comes; what is
  // left goes on as input through the binding's own view step (TextInput).
  connect(this, &QPlainTextEdit::textChanged, this, Reporting([this] { Changed(); }));
  ConnectController();
}

TKeshMemo::~TKeshMemo() { BeginDestruction(); }

void TKeshMemo::focusOutEvent(QFocusEvent* event) {
  RunReporting([&] {
    QPlainTextEdit::focusOutEvent(event);
    CommitOnExit(event, KeshController);
  });
}

void TKeshMemo::ShowText(const std::string& text) {
  // setPlainText emits textChanged before it returns; with Showing up, Changed neither cuts the
  // text nor passes it on as input.
  Showing = true;
  ValueShown();
  setPlainText(ToLines(text));
  Showing = false;
}

std::string TKeshMemo::ControlText() const {
  QString text = toPlainText();
  text.replace('\n', "\r\n");
  return text.toStdString();
}

void TKeshMemo::SetLengthLimit(int maxLength) { MaxLength = maxLength; }

void TKeshMemo::Changed() {
  // With a limit of 10, pasting 5 characters after 8 gives 13, so the 3 just before the cursor are
  // removed. That removal emits textChanged again, and the second call finds no excess and goes on
  // to TextInput.
  int excess = MaxLength > 0 ? static_cast<int>(toPlainText().size()) - MaxLength : 0;
  if (excess > 0 && !Showing) {
    // What was typed or pasted beyond the limit goes again; that change is the input.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, excess);
    cursor.removeSelectedText();
    return;
  }
  TextInput();
}
