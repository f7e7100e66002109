// A label that shows a web address as a link and opens it in the browser when clicked.
#pragma once

#include <QLabel>
#include <functional>

class TWupUrlLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TWupUrlLabel(QWidget* parent = nullptr);

  // Runs before the address opens.
  std::function<void(QObject* Sender)> OnClick;

  // The label's own event, then its text opened as a web address.
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
