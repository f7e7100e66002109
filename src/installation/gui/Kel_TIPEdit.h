// An IPv4 address typed as four fields of up to three digits behind fixed dots, behaving as
// one edit box: typing moves from field to field, Backspace at the start of a field goes
// back, and the address is read and written as one text.
#pragma once

#include <QFrame>
#include <QSize>
#include <string>

class QLabel;
class QLineEdit;

class TIPEdit : public QFrame {
  Q_OBJECT
 public:
  explicit TIPEdit(QWidget* parent = nullptr);

  QLineEdit* edtIP[4];
  QLabel* Dots[3];
  // The field that has, or last had, the focus.
  QLineEdit* CurrentEdit;
  QChar LastKey;

  // The four fields joined by dots, unchecked.
  std::string GetText() const;
  // A port suffix after a colon is dropped.
  void SetText(const std::string& text);
  // Four fields, each of one to three digits worth 0 to 255.
  bool IsValid() const;
  bool Focused() const;
  void SetFocus();
  // The smallest size that holds four fields of three digits in the edit's font.
  QSize FittingSize() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int FieldWidth() const;
  void LayOut();
  int IndexOf(const QLineEdit* edit) const;
  QLineEdit* Next(QLineEdit* edit) const;
  QLineEdit* Previous(QLineEdit* edit) const;
  void MoveTo(QLineEdit* edit);
  // True when the key was handled here and goes no further.
  bool KeyPress(QLineEdit* edit, QKeyEvent* event);
  void TextChanged(QLineEdit* edit);
};
