/*
 * Makes the common widgets of small forms and holds no state of its own. The created controls and
 * actions are parented within the form, and callers finish them by loading the picture, connecting
 * buttons or placing actions.
 */
#include "installation/gui/Kel_FormParts.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "installation/gui/Kel_TfrmHint.h"
#include "keshgui/ReportingApplication.h"

TWhiteTop MakeWhiteTop(QWidget* form, int width, int height, const char* headingName,
                       const char* heading, const char* textName, const char* text) {
  TWhiteTop top;
  top.Panel = MakeControl<QWidget>("pnlTop", form, {0, 0, width, height});
  top.Panel->setAutoFillBackground(true);
  QPalette white = top.Panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  top.Panel->setPalette(white);
  // The picture is a square with 6 pixels above and below, so height must exceed 12. For 400 by 60
  // it is 48 wide and starts at 346, while both texts end at 332.
  const int imageSize = height - 12;
  top.Heading = MakeLabel(headingName, heading, top.Panel, {10, 8, width - imageSize - 30, 16});
  QFont bold = top.Heading->font();
  bold.setBold(true);
  top.Heading->setFont(bold);
  top.Text = MakeLabel(textName, text, top.Panel, {18, 26, width - imageSize - 38, height - 30});
  top.Text->setWordWrap(true);
  top.Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  top.Image = MakeControl<QLabel>("imgGraphic", top.Panel,
                                  {width - imageSize - 6, 6, imageSize, imageSize});
  top.Image->setScaledContents(true);
  return top;
}

QPushButton* MakeButton(const char* name, const char* text, QWidget* parent,
                        const QRect& geometry) {
  QPushButton* button = MakeControl<QPushButton>(name, parent, geometry);
  button->setText(text);
  return button;
}

bool IsNonDigitKey(QEvent* event, bool deleteEdits) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Backspace || (deleteEdits && key->key() == Qt::Key_Delete))
    return false;
  // Arrow keys have no text and shortcuts such as Ctrl+C give no printable character, so they
  // pass; "a" is reported and "7" is not.
  const QString text = key->text();
  return !text.isEmpty() && text[0].isPrint() && !text[0].isDigit();
}

QAction* MakeEventAction(QWidget* form, const char* name, const char* caption,
                         const std::function<void(QObject* Sender)>& event) {
  auto* action = new QAction(caption, form);
  action->setObjectName(name);
  // The event is held by reference and tested on each trigger, so a handler assigned after this
  // call still runs. The caller's function object must therefore live as long as the action.
  QObject::connect(action, &QAction::triggered, form, Reporting([action, &event] {
                     if (event) event(action);
                   }));
  return action;
}
