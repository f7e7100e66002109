/*
 * Lets the user draw one small picture and name it, all in memory: the caller sets number,
 * description and picture, runs the form, and after OK reads them back and stores them itself. The
 * picture lives in imgEdit, which mouse, Clear and Load change alike. The description is cleaned
 * by GalleryDescriptionText while it is typed and again when it is read, and done holds back an OK
 * until the description and OnCloseQuery allow it.
 */
#include "installation/gui/Kel_TfrmLbxGraphicEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_FileDialogs.h"
#include "kel_common/Kel_Picture.h"
#include "keshgui/BitmapImage.h"
#include "keshgui/ReportingApplication.h"

TfrmLbxGraphicEdit::TfrmLbxGraphicEdit(QWidget* parent) : TfrmWhiteBoxForm(parent) {
  setWindowTitle("Dynamic Icon");
  lblTitle->setText("Edit Dynamic Icon");
  lblDescription->setText(
      "Design a dynamic icon for the labelling units: the left mouse button draws, "
      "the right one erases.");
  lblNumber = MakeLabel("lblNumber", "Number", this, {});
  edtNumber = MakeControl<QLineEdit>("edtNumber", this, {});
  edtNumber->setReadOnly(true);
  edtNumber->setBackgroundRole(QPalette::Button);
  lblDesc = MakeLabel("lblDesc", "Description", this, {});
  edtDesc = MakeControl<QLineEdit>("edtDesc", this, {});
  edtDesc->setMaxLength(32);
  edtDesc->installEventFilter(this);
  // At once, not a view step: what the gallery's index cannot hold leaves the text as it comes,
  // the edit's own step that starts nothing.
  connect(edtDesc, &QLineEdit::textChanged, this,
          Reporting([this] { HandleDescriptionChanged(); }));
  tbiClear = MakeToolItem("tbiClear", "Clear", "New", this, {});
  tbiLoad = MakeToolItem("tbiLoad", "Load", "Load", this, {});
  pnlEditor = MakeControl<QFrame>("pnlEditor", this, {});
  pnlEdit = MakeControl<QFrame>("pnlEdit", pnlEditor, {});
  pnlEdit->setFrameShape(QFrame::Box);
  imgEdit = new TPaintImage(pnlEdit);
  imgEdit->setObjectName("imgEdit");
  imgEdit->SetColumns(62);
  imgEdit->SetRows(16);
  imgEdit->SetPixelWidth(8);
  imgEdit->SetPixelHeight(8);
  imgEdit->move(1, 1);
  // Read after the columns, rows and cell sizes are set, as the image's size follows from them;
  // the 2 leaves one pixel for the frame on each side.
  pnlEdit->resize(imgEdit->width() + 2, imgEdit->height() + 2);
  connect(tbiClear, &QToolButton::clicked, this, Reporting([this] { imgEdit->Clear(); }));
  connect(tbiLoad, &QToolButton::clicked, this, Reporting([this] { LoadClick(); }));
  resize(517, 385);
  FormCreated();
}

void TfrmLbxGraphicEdit::Realign() {
  TfrmWhiteBoxForm::Realign();
  const QRect area = ContentRect();
  const int top = area.top() + 8;
  lblNumber->setGeometry(10, top + 3, 70, 18);
  edtNumber->setGeometry(85, top, 60, 22);
  lblDesc->setGeometry(160, top + 3, 70, 18);
  edtDesc->setGeometry(235, top, 270, 22);
  tbiClear->setGeometry(10, top + 30, 70, 24);
  tbiLoad->setGeometry(85, top + 30, 70, 24);
  pnlEditor->setGeometry(10, top + 58, width() - 20, std::max(0, area.bottom() - top - 58));
  // Centred, but not left of 0: a panel 600 wide with a frame of 500 gives 50, while a panel of
  // 400 gives 0 and cuts the frame at the right.
  pnlEdit->move(std::max(0, (pnlEditor->width() - pnlEdit->width()) / 2), 0);
}

// Cleans the text on reading too, so callers do not depend on the change handler having run.
std::string TfrmLbxGraphicEdit::GetDescription() const {
  return GalleryDescriptionText(edtDesc->text().toStdString());
}

// A changed text raises textChanged, so it passes through HandleDescriptionChanged like typed
// text.
void TfrmLbxGraphicEdit::SetDescription(const std::string& text) {
  edtDesc->setText(QString::fromStdString(text));
}
std::string TfrmLbxGraphicEdit::GetNumberText() const { return edtNumber->text().toStdString(); }
void TfrmLbxGraphicEdit::SetNumberText(const std::string& text) {
  edtNumber->setText(QString::fromStdString(text));
}
// Whoever changes the image through this pointer must call imgEdit->BitmapChanged() afterwards, as
// LoadFile does.
QImage* TfrmLbxGraphicEdit::GetBitmap() { return imgEdit->GetBitmap(); }
void TfrmLbxGraphicEdit::SetBitmap(const QImage* bitmap) { imgEdit->SetBitmap(bitmap); }

bool TfrmLbxGraphicEdit::LoadFile(const std::string& fileName) {
  // Through the one picture reader: it reads regular files only (a pipe chosen here would
  // never end), and a picture of one bit per pixel stays one.
  TBitmap loaded;
  // The file is read into a local bitmap, so a failed load leaves the drawn picture as it was.
  // Exceptions other than these two go on to the caller.
  try {
    loaded.LoadFromFile(fileName);
  } catch (const EInvalidGraphic&) {
    return false;
  } catch (const EInOutError&) {
    return false;
  }
  if (loaded.Empty()) return false;
  *imgEdit->GetBitmap() = BitmapToImage(loaded);
  imgEdit->BitmapChanged();
  return true;
}

void TfrmLbxGraphicEdit::LoadClick() {
  TFileDialogRequest request;
  request.Filter = "Bitmap files (*.bmp)|*.BMP";
  if (!ExecuteFileDialog(request)) return;
  if (!LoadFile(request.FileName)) ShowPlainMessage("Invalid bitmap format");
}

void TfrmLbxGraphicEdit::HandleDescriptionChanged() {
  // The gallery's index holds one graphic a line, its fields separated by commas: what the
  // index cannot hold never reaches the text (pasted line breaks, a leading "//").
  const QString old = edtDesc->text();
  const QString text = QString::fromStdString(GalleryDescriptionText(old.toStdString()));
  const int caret = edtDesc->cursorPosition();
  const int length = static_cast<int>(old.size());
  const int removed = static_cast<int>(old.size() - text.size());
  // Equal length counts as unchanged, which relies on the cleaning taking characters out rather
  // than swapping them.
  if (removed == 0) return;
  // Without the blocker, setText would raise textChanged and enter this method again.
  const QSignalBlocker blocker(edtDesc);
  edtDesc->setText(text);
  // setText moves the caret to the end, so it is put back by the number of characters removed:
  // caret 5 with 2 removed gives 3, caret 1 with 2 removed gives 0.
  edtDesc->setCursorPosition(std::max(0, std::min(caret - removed, length)));
  edtDesc->deselect();
}

bool TfrmLbxGraphicEdit::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    // Compares the typed text, not the key code, so a comma from the numeric keypad is swallowed
    // as well. Pasted commas bring no such key press and are left to HandleDescriptionChanged.
    if (watched == edtDesc && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->text() == ",")
      return true;
    return TfrmWhiteBoxForm::eventFilter(watched, event);
  });
}

void TfrmLbxGraphicEdit::done(int result) {
  RunReporting([&] {
    // Accepting and rejecting both end up in done; a cancelled form skips the checks and closes
    // whatever the description holds.
    if (result == QDialog::Accepted) {
      // The index would read the file name as the description of a graphic without one, and
      // the picture would be lost.
      if (QString::fromStdString(GetDescription()).trimmed().isEmpty()) {
        edtDesc->setFocus();
        return;
      }
      if (OnCloseQuery && !OnCloseQuery(this)) return;
    }
    TfrmWhiteBoxForm::done(result);
  });
}
