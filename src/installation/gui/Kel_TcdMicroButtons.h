// A strip of tiny buttons beside a combo box or edit (a cross to add an item, a pen to edit
// the selected one), each mirrored by an action and a popup-menu item so that the same
// command is reachable from a context menu.
#pragma once

#include <QFrame>
#include <QImage>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

// The registry's micro-button pictures; registered when the module starts.
void InitialiseMicroButtons();
void FinaliseMicroButtons();

// A picture of glyphs side by side cut into its glyphs; the colour of the bottom-left pixel
// is transparent.
std::vector<QImage> SplitGlyphs(const QImage& picture, int count);

class TMicroButtons : public QFrame {
  Q_OBJECT
 public:
  explicit TMicroButtons(QWidget* parent = nullptr);

  int32_t ButtonHeight = 11;
  int32_t ButtonWidth = 11;
  int32_t ButtonSpacing = 2;
  int32_t ButtonTop = 0;
  int32_t BottomMargin = 0;
  int32_t ButtonCount = 0;

  QToolButton* NewButton();
  QToolButton* FindButton(int tag) const;
  void EnableButton(int tag, bool enabled);
  // The panel's own state; the buttons' are left to UpdateButtons.
  void SetEnabled(bool enabled);
  virtual void UpdateButtons() {}

  static int TagOf(const QObject* object);
};

class TComponentMicroButtons : public TMicroButtons {
  Q_OBJECT
 public:
  TComponentMicroButtons(QWidget* control, bool placeAbove);

  QWidget* Control;
  bool PlaceAbove;
  // Owned by the strip, in button order.
  std::vector<QAction*> ActionList;
  QMenu* PopupMenu;

  QToolButton* AddButton(const std::string& hint, const std::string& glyphGroup,
                         const std::string& glyphKey, const std::string& hotGroup,
                         const std::string& hotKey, const std::string& menuGroup,
                         const std::string& menuKey, std::function<void()> click);
  void Place();
  void SetButtonEnabled(int tag, bool enabled);
  void SetActionEnabled(int tag, bool enabled);
};

class TAddRenameMicroButtons : public TComponentMicroButtons {
  Q_OBJECT
 public:
  TAddRenameMicroButtons(const std::string& noun, QWidget* control, bool placeAbove);

  virtual void AddClick() {}
  virtual void EditClick() {}
};
