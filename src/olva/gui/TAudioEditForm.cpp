/*
 * Shows the audio settings of a firmware unit and lets the installer hear or clear its door bell
 * sound. The constructor binds the controls to expressions on the unit's link, so most values pass
 * between control and model without code here. The word box is the exception: its value belongs to
 * the unit, but its choices come from a collection of the page's own, which FormCreate fills once
 * there is a unit. The two buttons work straight on the unit's door bell word.
 */
#include "olva/gui/TAudioEditForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/AudioPlayback.h"
#include "olva/gui/MessageDlg.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/TdornFirmwareUnit.h"

TAudioEditForm::TAudioEditForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("AudioEditForm");
  SetHelpContext(5);
  TKeshLink* unit = links.FirmwareUnitLink;
  // The library box hangs on this link, so "AudioLibrary" and "AudioLibraries" are looked up in
  // the unit's word library and not in the unit.
  WordLibraryLink = Parts.MakeExpressionLink("WordLibraryLink", unit, "WordLibrary");
  DoorBellWords = Parts.MakeComponent<TKeshCollectionVariable>("DoorBellWords");

  QGroupBox* configuration =
      MakeGroupBox(this, "AudioConfigurationGroupBox", "Audio Configuration");
  LibraryComboBox = MakeBoundComboBox(configuration, "LibraryComboBox", WordLibraryLink,
                                      "AudioLibrary", "AudioLibraries");
  ShortSilenceEdit = MakeBoundEdit(configuration, "ShortSilenceEdit", unit, "ShortSilenceLength");
  LongSilenceEdit = MakeBoundEdit(configuration, "LongSilenceEdit", unit, "LongSilenceLength");
  NumericTranslateModeComboBox =
      MakeBoundComboBox(configuration, "NumericTranslateModeComboBox", unit,
                        "NumericTranslationMode", "NumericTranslationMode->EnumValues");
  auto* configurationLayout = new QGridLayout(configuration);
  AddLabeledRow(configurationLayout, 0, "Library", LibraryComboBox);
  AddLabeledRow(configurationLayout, 1, "Short Silence (msec)", ShortSilenceEdit);
  AddLabeledRow(configurationLayout, 2, "Long Silence (msec)", LongSilenceEdit);
  AddLabeledRow(configurationLayout, 3, "Numeric Translate Mode", NumericTranslateModeComboBox);
  configurationLayout->setColumnStretch(1, 1);

  QGroupBox* doorBell = MakeGroupBox(this, "DoorBellGroupBox", "Door Bell");
  NetworkEdit = MakeBoundEdit(doorBell, "NetworkEdit", unit, "DoorBellGroup->Network");
  NetworkEdit->setReadOnly(true);
  ApplicationComboBox =
      MakeBoundComboBox(doorBell, "ApplicationComboBox", unit, "DoorBellGroup->Application",
                        "DoorBellGroup->Applications");
  GroupComboBox = MakeBoundComboBox(doorBell, "GroupComboBox", unit, "DoorBellGroup->Group",
                                    "DoorBellGroup->Groups");
  WordComboBox = MakeBoundComboBox(doorBell, "WordComboBox", unit, "DoorBellWord", "");
  // The empty list expression above is only a placeholder: this binding replaces it with the
  // page's own collection, and the next line makes that collection itself the list to choose from.
  BindController(WordComboBox->GetKeshListController(), DoorBellWords, "");
  WordComboBox->GetKeshListController()->SetRootLinkAsList(true);
  ClearButton = new QPushButton("Clear", doorBell);
  ClearButton->setObjectName("ClearButton");
  PlayButton = new QPushButton("Play", doorBell);
  PlayButton->setObjectName("PlayButton");
  // Each handler keeps its own copy of the button pointer, since it runs long after the loop
  // variable is gone.
  for (QPushButton* button : {ClearButton, PlayButton})
    connect(button, &QPushButton::clicked, this, [this, button] {
      DeliverReportingExceptions([&] {
        if (button == ClearButton)
          ClearButtonClick();
        else
          PlayButtonClick();
        return true;
      });
    });
  // A labelled row has room for one extra widget, so the two buttons share a holder. Its margins
  // are zero to keep them in line with the word box.
  auto* wordButtons = new QWidget(doorBell);
  auto* wordButtonsLayout = new QHBoxLayout(wordButtons);
  wordButtonsLayout->setContentsMargins(0, 0, 0, 0);
  wordButtonsLayout->addWidget(ClearButton);
  wordButtonsLayout->addWidget(PlayButton);
  auto* doorBellLayout = new QGridLayout(doorBell);
  AddLabeledRow(doorBellLayout, 0, "Network", NetworkEdit);
  AddLabeledRow(doorBellLayout, 1, "Application", ApplicationComboBox);
  AddLabeledRow(doorBellLayout, 2, "Group", GroupComboBox);
  AddLabeledRow(doorBellLayout, 3, "Word", WordComboBox, 0, wordButtons);
  doorBellLayout->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(configuration);
  layout->addWidget(doorBell);
  layout->addStretch(1);
}

TAudioEditForm::~TAudioEditForm() = default;

// The order of the steps makes the order of the list. Sorting is switched on while only the
// library's sounds are in the collection and off again before the custom words join: sounds B, A
// and custom words Z, C are offered as A, B, Z, C. With sorting left on, the custom words would be
// mixed in among the sounds. Without a unit the list stays empty.
void TAudioEditForm::FormCreate() {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  if (!unit) return;
  DoorBellWords->AddAll(unit->GetDoorBellLibrary()->Words);
  DoorBellWords->SetSortStyle(fcsAscending);
  DoorBellWords->SetSortStyle(fcsNone);
  DoorBellWords->AddAll(unit->CustomWords);
}

// Empties the unit's reference to its word; no word is deleted from a library here.
void TAudioEditForm::ClearButtonClick() {
  if (TdornFirmwareUnit* unit = GetFirmwareUnit()) unit->DoorBellWord->SetObject(nullptr);
}

// Unlike clearing, playing insists on a unit. A unit without a chosen word is an ordinary case,
// answered with a message before any audio is asked for.
void TAudioEditForm::PlayButtonClick() {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  KEL_ASSERT(unit, "Assertion failure");
  TdornFirmwareWord* word = unit->GetDoorBellWord();
  if (!word) {
    MessageDlg(NoDoorBellSoundText, dtInformation, mbOKOnly);
    return;
  }
  // The wait for the end runs the window's messages: the page's buttons stay off meanwhile.
  PlayAudioAndWait(this, word->GetAudio(), [this](bool playing) {
    ClearButton->setEnabled(!playing);
    PlayButton->setEnabled(!playing);
  });
}

void InitialiseAudioEditForm() { RegisterEditorPage<TAudioEditForm>(); }
