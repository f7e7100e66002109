// Parts that the small installation forms build alike: the white top panel with a bold
// heading, a line of text and the form picture, and plain buttons.
#pragma once

#include <functional>

class QAction;
class QEvent;
class QObject;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

struct TWhiteTop {
  QWidget* Panel = nullptr;
  QLabel* Heading = nullptr;
  QLabel* Text = nullptr;
  QLabel* Image = nullptr;  // "imgGraphic"
};

// Across the top of the form, height pixels high; the picture square sits at the right.
TWhiteTop MakeWhiteTop(QWidget* form, int width, int height, const char* headingName,
                       const char* heading, const char* textName, const char* text);

QPushButton* MakeButton(const char* name, const char* text, QWidget* parent, const QRect& geometry);

// A key press of a printable character other than a digit, which a serial-number edit drops;
// Backspace (and Delete, when allowed) always pass.
bool IsNonDigitKey(QEvent* event, bool deleteEdits);

// An action of the form that runs the event with itself as sender, when the event is set.
QAction* MakeEventAction(QWidget* form, const char* name, const char* caption,
                         const std::function<void(QObject* Sender)>& event);
