// A panel that spreads its child controls evenly across its width or down its height.
#pragma once

#include <QFrame>

enum TCompAlign : uint8_t { alHorizontal = 0, alVertical = 1 };

class TWupBtnPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TWupBtnPanel(QWidget* parent = nullptr);

  TCompAlign GetChildAlignment() const { return ChildAlignment; }
  void SetChildAlignment(TCompAlign value);
  // An invisible child is moved out of sight, below the panel.
  bool GetAutoHide() const { return AutoHide; }
  void SetAutoHide(bool value);
  // The margin kept free inside the panel's edges.
  int GetBorderWidth() const { return BorderWidth; }
  void SetBorderWidth(int value);

  // Lays the children out; also on every resize and when a child comes or goes.
  void ArrangeChildren();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TCompAlign ChildAlignment = alHorizontal;
  bool AutoHide = true;
  int BorderWidth = 0;
  bool Arranging = false;
};
