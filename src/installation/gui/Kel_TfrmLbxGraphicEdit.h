// The icon editor: one dynamic icon of the master gallery, its number, its description and its
// 62 x 16 picture drawn with the mouse.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "installation/gui/Kel_TfrmWhiteBoxForm.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TPaintImage;

class TfrmLbxGraphicEdit : public TfrmWhiteBoxForm {
  Q_OBJECT
 public:
  explicit TfrmLbxGraphicEdit(QWidget* parent = nullptr);

  QLabel* lblNumber;
  QLineEdit* edtNumber;
  QLabel* lblDesc;
  QLineEdit* edtDesc;
  QToolButton* tbiClear;
  QToolButton* tbiLoad;
  QFrame* pnlEditor;
  QFrame* pnlEdit;
  TPaintImage* imgEdit;

  // Asked when the form is closed with OK; false keeps it open.
  std::function<bool(TfrmLbxGraphicEdit* Sender)> OnCloseQuery;

  // Never holds a comma: the gallery index separates its fields by commas.
  std::string GetDescription() const;
  void SetDescription(const std::string& text);
  std::string GetNumberText() const;
  void SetNumberText(const std::string& text);
  // The picture at 62 x 16, owned by the editor.
  QImage* GetBitmap();
  void SetBitmap(const QImage* bitmap);
  // Reads a bitmap file into the editor; its top-left part shows.
  bool LoadFile(const std::string& fileName);

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Realign() override;

 private:
  void HandleDescriptionChanged();
  void LoadClick();
};
