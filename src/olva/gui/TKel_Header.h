// The coloured title bar over a page: a dark blue strip with one white caption.
#pragma once

#include <QFrame>

class QLabel;

class TKel_Header : public QFrame {
  Q_OBJECT
 public:
  explicit TKel_Header(QWidget* parent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& caption);
  QFont Font() const;
  void SetFont(const QFont& font);

  QLabel* Label;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr int LabelLeft = 8;
  void ShowCaption();
  QString FullCaption;
};
