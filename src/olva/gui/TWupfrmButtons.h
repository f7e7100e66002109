// The ready-made OK, Cancel and Help buttons of a form: OK is the form's default button and
// Cancel its cancel button; without handlers of their own OK and Cancel end the form's modal
// loop and Help opens the form's help.
#pragma once

#include <QFrame>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

enum TTypefrmButtonsBtn : uint8_t { fbOK = 1, fbCANCEL = 2, fbHELP = 4 };
// A set of TTypefrmButtonsBtn.
using TTypefrmButtonsBtns = uint8_t;

// The help context of a form: its "HelpContext" property; 0 when it has none.
int FormHelpContext(const QWidget* form);
void SetFormHelpContext(QWidget* form, int context);
// The help context of the help file's contents.
inline constexpr int HelpContentsContext = 1000;

class TWupfrmButtons : public QFrame {
  Q_OBJECT
 public:
  explicit TWupfrmButtons(QWidget* parent = nullptr);

  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  std::function<void(QObject* Sender)> OnOkClick;
  std::function<void(QObject* Sender)> OnCancelClick;
  std::function<void(QObject* Sender)> OnHelpClick;
  // Kept with the form; it changes nothing.
  bool ConfirmDelete = false;

  bool GetAutoSize() const { return AutoSize; }
  void SetAutoSize(bool value);
  TTypefrmButtonsBtns GetVisibleButtons() const { return VisibleButtons; }
  void SetVisibleButtons(TTypefrmButtonsBtns value);
  TTypefrmButtonsBtns GetEnabledButtons() const { return EnabledButtons; }
  void SetEnabledButtons(TTypefrmButtonsBtns value);
  // Lines 0, 1 and 2: the hints of OK, Cancel and Help.
  const std::vector<std::string>& GetHints() const { return Hints; }
  void SetHints(const std::vector<std::string>& value);
  // The owning form previews the keys: a released Enter acts as OK, a released Cancel key
  // (Ctrl+Break) as Cancel.
  bool GetKeyPreview() const { return KeyPreview; }
  void SetKeyPreview(bool value);

  // Each button shown and enabled by its member of the sets; then the layout.
  void RefreshButtons();

  void OkClick();
  void CancelClick();
  void HelpClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* OwnerForm() const;
  void ArrangeButtons();
  void WatchOwnerKeys();

  bool AutoSize = true;
  TTypefrmButtonsBtns VisibleButtons = fbOK | fbCANCEL | fbHELP;
  TTypefrmButtonsBtns EnabledButtons = fbOK | fbCANCEL | fbHELP;
  std::vector<std::string> Hints;
  bool KeyPreview = true;
  QWidget* WatchedForm = nullptr;
};
