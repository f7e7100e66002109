// The edit and the memo that show and edit the text of the element their controller
// resolves: user input goes into the controller, which writes it when the control is left
// (umExit), at once (umChange) or when code commits (umManual).
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshExpressionController.h"

class TKeshHandle;

// The binding of the edit and the memo.
class TKeshTextBinding : public TKeshBoundControl {
 public:
  // Belongs to the control for its whole life: set its properties, never replace it.
  TKeshStringController* GetKeshController() const { return KeshController; }
  bool GetReadOnly() const { return ReadOnly; }
  // Also into the controller.
  void SetReadOnly(bool value);

  void Loaded() override;

 protected:
  explicit TKeshTextBinding(QWidget* control);
  ~TKeshTextBinding();

  // Wires the controller to the control; run at the end of the control's constructor.
  void ConnectController();
  virtual void ShowText(const std::string& text) = 0;
  virtual std::string ControlText() const = 0;
  virtual void SetLengthLimit(int maxLength) = 0;
  virtual void ApplyReadOnly(bool value) = 0;

  // The control's change notification from user input: the control's own showing is told from
  // it as it comes; a text Qt changes inside a wait goes into the controller once it is over.
  void TextInput();

  TKeshStringController* KeshController;  // owned
  // Set while the control shows a value: its own change notification is no input then.
  bool Showing = false;

 private:
  void ShowValue(TKeshElement* element, const std::string& text);
  void ElementChanged(TKeshHandle* handle);
  void ActiveChanged();

  QWidget* Control;
  bool ReadOnly = false;
};

class TKeshEdit : public QLineEdit, public TKeshTextBinding {
  Q_OBJECT
 public:
  explicit TKeshEdit(QWidget* parent = nullptr);
  ~TKeshEdit() override;

  // Also into the controller.
  void setReadOnly(bool value) { SetReadOnly(value); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void ShowText(const std::string& text) override;
  std::string ControlText() const override;
  void SetLengthLimit(int maxLength) override;
  void ApplyReadOnly(bool value) override { QLineEdit::setReadOnly(value); }
};

// Lines are shown as the memo's lines and written back joined by CR LF.
class TKeshMemo : public QPlainTextEdit, public TKeshTextBinding {
  Q_OBJECT
 public:
  explicit TKeshMemo(QWidget* parent = nullptr);
  ~TKeshMemo() override;

  void setReadOnly(bool value) { SetReadOnly(value); }
  // The limit in characters, 0 for none.
  int GetMaxLength() const { return MaxLength; }
  void SetMaxLength(int value) { MaxLength = value; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void ShowText(const std::string& text) override;
  std::string ControlText() const override;
  void SetLengthLimit(int maxLength) override;
  void ApplyReadOnly(bool value) override { QPlainTextEdit::setReadOnly(value); }

 private:
  void Changed();

  int MaxLength = 0;
};
