// The common look of the installation dialogs: a white header band with a bold title, a
// word-wrapped description and a logo square, the content below it, and a bottom bar with OK
// and Cancel at the right. Directors create, fill and read these forms.
#pragma once

#include "installation/gui/Kel_TfrmHint.h"

class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QScrollArea;
class QTreeWidget;

class TfrmWhiteBoxForm : public TfrmHint {
  Q_OBJECT
 public:
  explicit TfrmWhiteBoxForm(QWidget* parent = nullptr);

  QFrame* pnlButtons;
  QFrame* Panel3;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QFrame* pnlWhiteBox;
  QLabel* lblDescription;
  QFrame* pnlLogo;
  QLabel* lblTitle;
  QFrame* bevButtons;
  QLabel* imgLogo;

  // The area between the header band and the bottom bar.
  QRect ContentRect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Places the aligned panels; derived forms place their own content after it.
  virtual void Realign();
};

class TfrmContextExplorer : public TfrmWhiteBoxForm {
  Q_OBJECT
 public:
  explicit TfrmContextExplorer(QWidget* parent = nullptr);

  QSplitter* Splitter1 = nullptr;
  QFrame* pnlContextMain = nullptr;
  QFrame* pnlContext = nullptr;
  QTreeWidget* trvContext = nullptr;
  QFrame* pnlContextHeader = nullptr;
  QFrame* pnlContainerMain = nullptr;
  QFrame* pnlContainerBorder = nullptr;
  QFrame* pnlContainerHeader = nullptr;
  QLabel* lblContextHeader = nullptr;
  QLabel* lblContainerHeader = nullptr;
  QFrame* pnlContainerClient = nullptr;
  QScrollArea* sclContainer = nullptr;
  QFrame* pnlContainer = nullptr;

 protected:
  void Realign() override;
};
