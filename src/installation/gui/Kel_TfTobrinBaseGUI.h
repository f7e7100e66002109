// The form of every unit dialog: the family's own controls on the normal panel, the button
// row, and the advanced panel with the identification, status and (hidden) XML pages. The
// caption tells which unit is edited and where; the simple or advanced view is remembered per
// unit class.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "installation/gui/Kel_TfrmHint.h"
#include "keshxml/Kel_TKeshComponent.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TKeshExpressionLink;
class TKeshObjectLink;
class TZarnUnit;
class TcdStatus;
class TfrmUnitIdentification;

class TfTobrinBaseGUI : public TfrmHint, public IKeshComponentOwner {
  Q_OBJECT
 public:
  explicit TfTobrinBaseGUI(QWidget* parent = nullptr);
  ~TfTobrinBaseGUI() override;
  bool ComponentDestroying() const override { return Destroying; }

  QWidget* pnlNormal;
  QWidget* pnlButtons;
  QPushButton* btnApply;
  QPushButton* btnHelp;
  QPushButton* btnCancel;
  QPushButton* btnOk;
  QPushButton* btnIdentify;
  QPushButton* btnAdvanced;
  QPushButton* btnRestoreDefaults;
  QPushButton* btnTemplate;
  QProgressBar* ProgressBar1;
  QWidget* pnlAdvanced;
  QTabWidget* pcMain;
  QWidget* tsUnitIdentification;
  QWidget* tsStatus;
  QWidget* tsXML;
  QPlainTextEdit* edtXML;
  TKeshObjectLink* KeshDataLink;               // owned
  TKeshObjectLink* NetworkObjectLink;          // owned
  TKeshExpressionLink* NetworkLink;            // owned
  TKeshExpressionLink* ApplicationObjectLink;  // owned

  bool Advanced = false;
  bool RememberView = false;
  std::string HintSuffix;
  bool AdvancedButtonAllowed = false;
  // The director's key handler: true when it took the key. Keys of every control of the
  // form come here first.
  std::function<bool(int key)> OnKeyDown;

  TfrmUnitIdentification* IdentificationPanel() const { return FIdentification; }
  TcdStatus* StatusController() const { return FStatus.get(); }

  void AssignHelpContext(QWidget* control) override;
  virtual void BindUnit(TZarnUnit* unit);
  virtual TZarnUnit* GetUnit() const;
  virtual void UpdateCaption();
  virtual void SetAdvancedView(bool advanced);
  virtual void PageChanged();
  virtual void CreateStatusController();
  // The form's enabling with the unit's read-only rule for OK, Apply and Reset Unit.
  virtual void SetEnabled(bool enabled);
  // Ignored while the form is disabled for work on its unit (a save, a reset): the window's
  // close box and Escape would finish and free the director that is at work.
  void reject() override;
  bool ReadAdvancedView();
  void WriteAdvancedView();
  void btnAdvancedClick();
  // Makes the links and bound controls live; the director calls it once the unit is bound.
  void Activate();

 protected:
  // Descendants call this once their own controls are on the normal panel, its height given.
  void SetNormalHeight(int height);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relayout();
  std::string AdvancedViewKey() const;
  TfrmUnitIdentification* FIdentification = nullptr;
  std::unique_ptr<TcdStatus> FStatus;
  TZarnUnit* BoundUnit = nullptr;  // cleared when the unit goes
  // The view is written when the form goes, also after its unit went.
  std::string BoundClassName;
  bool Destroying = false;
  // From the start of a disabling to the next enabling, the pending messages it processes
  // included.
  bool Working = false;
};
