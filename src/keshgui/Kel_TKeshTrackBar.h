// The track bar and the LED check box, bound to a value text read as an integer: the
// track bar shows a bus level as percent (or the raw value), the LED is lit for 0.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QSlider>

#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshxml/Kel_TKeshExpressionController.h"

enum TVrProgressStyle : uint8_t { psBottomLeft = 0, psTopRight = 1 };

class TKeshTrackBar : public QSlider, public TKeshBoundControl {
  Q_OBJECT
 public:
  explicit TKeshTrackBar(QWidget* parent = nullptr);
  ~TKeshTrackBar() override;

  // Belongs to the control for its whole life.
  TKeshStringController* GetKeshController() const { return KeshController; }

  // The value itself rather than a bus level shown as percent.
  bool UseRawValues = false;
  // The arrow, Home, End and page keys move by single steps and leave the bar with Tab.
  bool ArrowKeyInterval = true;

  int GetMinValue() const { return minimum(); }
  void SetMinValue(int value) { setMinimum(value); }
  int GetMaxValue() const { return maximum(); }
  void SetMaxValue(int value) { setMaximum(value); }
  TVrProgressStyle GetStyle() const { return Style; }
  // psTopRight puts the minimum at the right (or the top) and reverses the steps.
  void SetStyle(TVrProgressStyle value);
  QColor GetGutterColor() const { return GutterColor; }
  void SetGutterColor(const QColor& value);
  QColor GetTickColor() const { return TickColor; }
  void SetTickColor(const QColor& value);
  bool GetThumbOpaque() const { return ThumbOpaque; }
  void SetThumbOpaque(bool value);

  void Loaded() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowValue(TKeshElement* element, const std::string& text);
  void PositionChanged(int position);
  void ApplyColors();

  TKeshStringController* KeshController;  // owned
  TVrProgressStyle Style = psBottomLeft;
  QColor GutterColor{0, 0, 0};
  QColor TickColor{0, 0, 0};
  bool ThumbOpaque = true;
  bool Showing = false;
};

// Lit (checked) for the value 0; the user's toggle writes 0 when lit and 1 when not.
class TKeshVRCheckLED : public QCheckBox, public TKeshBoundControl {
  Q_OBJECT
 public:
  explicit TKeshVRCheckLED(QWidget* parent = nullptr);
  ~TKeshVRCheckLED() override;

  TKeshStringController* GetKeshController() const { return KeshController; }

  // Makes the LED ignore the mouse; it never disables it.
  void SetAutoDisable(bool value) override;
  // Only activates.
  void Loaded() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TKeshStringController* KeshController;  // owned
  bool Showing = false;
};
