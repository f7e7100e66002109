// The page of the "Security Zones" node: the zones of the security system with their
// numbers and spoken descriptions.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QAction;
class QPushButton;
class TAdvStringGrid;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshTMSGridController;
class TPhraseBox;
class TdornFirmwareSecurityZone;

inline constexpr int MaxSecurityZones = 80;

class TSecurityZoneEditorForm : public TOlvaPage {
  Q_OBJECT
 public:
  TSecurityZoneEditorForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  TdornFirmwareSecurityZone* SelectedZone() const;
  // Edits the selected zone's description in the phrase builder.
  void EditDescription();

  TKeshExpressionLink* KeshZonesLink;
  TKeshTMSGridController* ZoneGridController;
  TAdvStringGrid* ZoneGrid;
  QAction* aAdd;
  QAction* aDelete;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  TKeshEdit* ZoneNumberEdit;
  TPhraseBox* DescriptionBox;

 private:
  void KeshZonesLinkValueChange();
};

void InitialiseSecurityZoneEditorForm();
