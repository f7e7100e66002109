#include "installation/gui/Kel_TIPEdit.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>

#include "keshgui/ReportingApplication.h"

TIPEdit::TIPEdit(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setLineWidth(2);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  for (int i = 0; i < 3; ++i) {
    Dots[i] = new QLabel(".", this);
    Dots[i]->resize(4, 13);
    Dots[i]->installEventFilter(this);
  }
  for (int i = 0; i < 4; ++i) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("edtIP%1").arg(i + 1));
    edit->resize(21, 17);
    edit->setMaxLength(3);
    edit->setFrame(false);
    edit->installEventFilter(this);
    // At once, not a view step: the field's own caret and selection, which start nothing.
    connect(edit, &QLineEdit::textChanged, this, Reporting([this, edit] { TextChanged(edit); }));
    edtIP[i] = edit;
  }
  for (int i = 0; i < 3; ++i) setTabOrder(edtIP[i], edtIP[i + 1]);
  CurrentEdit = edtIP[0];
  resize(140, 21);
}

std::string TIPEdit::GetText() const {
  std::string text;
  for (int i = 0; i < 4; ++i) text += (i ? "." : "") + edtIP[i]->text().toStdString();
  return text;
}

void TIPEdit::SetText(const std::string& text) {
  std::string rest = text;
  for (int i = 0; i < 4; ++i) {
    const size_t end = i < 3 ? rest.find('.') : rest.find(':');
    edtIP[i]->setText(QString::fromStdString(rest.substr(0, end)));
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
}

bool TIPEdit::IsValid() const {
  for (const QLineEdit* edit : edtIP) {
    const QString text = edit->text();
    if (text.isEmpty() || text.size() > 3) return false;
    for (QChar c : text)
      if (!c.isDigit() || c.unicode() > '9') return false;
    if (text.toInt() > 255) return false;
  }
  return true;
}

bool TIPEdit::Focused() const {
  for (const QLineEdit* edit : edtIP)
    if (edit->hasFocus()) return true;
  return false;
}

void TIPEdit::SetFocus() {
  setFocus();
  CurrentEdit->setFocus();
}

int TIPEdit::IndexOf(const QLineEdit* edit) const {
  for (int i = 0; i < 4; ++i)
    if (edtIP[i] == edit) return i;
  return -1;
}

QLineEdit* TIPEdit::Next(QLineEdit* edit) const { return edtIP[std::min(IndexOf(edit) + 1, 3)]; }

QLineEdit* TIPEdit::Previous(QLineEdit* edit) const {
  return edtIP[std::max(IndexOf(edit) - 1, 0)];
}

void TIPEdit::MoveTo(QLineEdit* edit) {
  CurrentEdit = edit;
  edit->setFocus();
}

bool TIPEdit::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && IndexOf(edit) >= 0) {
      if (event->type() == QEvent::FocusIn) CurrentEdit = edit;
      if (event->type() == QEvent::KeyPress) return KeyPress(edit, static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::MouseButtonPress) {
      // A dot: the current field's whole text.
      CurrentEdit->setFocus();
      CurrentEdit->selectAll();
      return true;
    }
    return QFrame::eventFilter(watched, event);
  });
}

bool TIPEdit::KeyPress(QLineEdit* edit, QKeyEvent* event) {
  CurrentEdit = edit;
  const QString text = event->text();
  if (event->key() == Qt::Key_Backspace) {
    LastKey = QChar(8);
    if (edit->cursorPosition() == 0 && !edit->hasSelectedText()) {
      // The first field has none before it: its own text is left alone.
      QLineEdit* previous = Previous(edit);
      if (previous == edit) return true;
      MoveTo(previous);
      previous->setText(previous->text().chopped(std::min<qsizetype>(1, previous->text().size())));
      previous->setCursorPosition(previous->text().size());
      return true;
    }
    return false;
  }
  if (event->key() == Qt::Key_Escape) {
    LastKey = QChar(27);
    edit->clear();
    return false;
  }
  if (text.size() != 1 || text[0] < QChar(' ')) return false;  // navigation and control keys
  const QChar key = text[0];
  LastKey = key;
  if (key == '.') {
    const bool wholeSelected = edit->hasSelectedText() && edit->selectedText() == edit->text();
    if (!edit->text().trimmed().isEmpty() && !wholeSelected) MoveTo(Next(edit));
    return true;
  }
  if (key >= '0' && key <= '9') {
    // A selection puts the caret at its start, as where the typed digit lands.
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (edit->text().size() == 2 && caret == 2 && edit != edtIP[3]) {
      edit->setText(edit->text() + key);
      QLineEdit* next = Next(edit);
      MoveTo(next);
      next->selectAll();
      return true;
    }
    return false;
  }
  return true;
}

void TIPEdit::TextChanged(QLineEdit* edit) {
  // Three digits would pass the focus on only in a window that is not one of our forms.
  if (edit->text().trimmed().size() == 3) return;
  const int caret = edit->cursorPosition();
  edit->deselect();
  edit->setCursorPosition(caret);
}

int TIPEdit::FieldWidth() const {
  // A field too narrow for three digits scrolls the first of them out of sight: the fields
  // widen with their font, the line edit's own margins of two pixels a side and its caret
  // included.
  const QFontMetrics metrics(edtIP[0]->font());
  return std::max(21, metrics.horizontalAdvance(QStringLiteral("888")) + 5);
}

QSize TIPEdit::FittingSize() const {
  // The fields reach from 4 pixels after the centred 128 to one pixel past them.
  return {132 + 4 * (FieldWidth() - 21) + 2 * frameWidth(), 17 + 2 * frameWidth()};
}

void TIPEdit::LayOut() {
  // Each field a step further right for each field before it that is wider than 21 pixels,
  // and its dot behind it.
  const int grow = FieldWidth() - 21;
  const int x0 = (width() - 128 - 4 * grow) / 2;
  const int y0 = (height() - 12) / 2;
  const int fields[] = {4, 36, 72, 108};
  const int dots[] = {29, 64, 101};
  for (int i = 0; i < 4; ++i) {
    edtIP[i]->resize(21 + grow, 17);
    edtIP[i]->move(x0 + fields[i] + i * grow, y0);
  }
  for (int i = 0; i < 3; ++i) Dots[i]->move(x0 + dots[i] + (i + 1) * grow, y0);
}

void TIPEdit::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    QFrame::resizeEvent(event);
    LayOut();
  });
}

void TIPEdit::changeEvent(QEvent* event) {
  RunReporting([&] {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) LayOut();
  });
}

void TIPEdit::focusInEvent(QFocusEvent* event) {
  RunReporting([&] {
    QFrame::focusInEvent(event);
    // The field keeps its caret and selection.
    CurrentEdit->setFocus();
  });
}

void TIPEdit::mousePressEvent(QMouseEvent* event) {
  RunReporting([&] {
    QFrame::mousePressEvent(event);
    CurrentEdit->setFocus();
    CurrentEdit->selectAll();
  });
}
