// The small modal message box of the libraries: a caption, a framed text, an optional icon and
// a row of buttons chosen by kind. It also shows the developer's box of the layers below.
#pragma once

#include <QEvent>
#include <cstdint>
#include <string>

#include "kel_common/Kel_TBaseObject.h"

class QWidget;

// Icon kinds of the box: none, the program's icon (twice), then the system's hand,
// exclamation, asterisk, question, logo and application icons.
enum : int {
  ApiIconNone = 0,
  ApiIconMain = 1,
  ApiIconDialog = 2,
  ApiIconHand = 3,
  ApiIconExclamation = 4,
  ApiIconAsterisk = 5,
  ApiIconQuestion = 6,
  ApiIconLogo = 7,
  ApiIconApplication = 8
};

// Sent to the box's parent when the user asks for help (the Help button, F1); the parent
// accepts it by handling it in event(). Nobody handling it opens the program's help there.
class THelpContextEvent : public QEvent {
 public:
  explicit THelpContextEvent(int32_t helpContext);
  static QEvent::Type EventType();
  int32_t HelpContext;
};

// Modal box over parent, centred on the desktop. A non-zero help context adds the Help
// button; with no button but Help, OK is added. Closing the window answers Cancel. Called
// again while the parent handles a help request, it beeps and answers Help at once.
TMsgDlgBtn ShowApiMessageBox(QWidget* parent, const std::string& caption, const std::string& text,
                             int32_t helpContext, int iconKind, TMsgDlgBtn defaultButton,
                             TMsgDlgButtons buttons);

// Module start and end: the developer's box of the layers below becomes this box.
void InitialiseApiDlgs();
void FinaliseApiDlgs();
