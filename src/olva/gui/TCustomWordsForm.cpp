/*
 * Manages the unit's custom words: the installer adds a word by choosing a WAV file, renames it,
 * replaces its recording, plays it or deletes it. The link to the word list also tells which word
 * is selected, and the commands and the audio status are worked out from that word. A new word
 * joins the list only after its import has succeeded. While a recording plays, a flag shared by
 * the commands keeps them all disabled.
 */
#include "olva/gui/TCustomWordsForm.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/AudioPlayback.h"
#include "olva/gui/OlvaEditFilters.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "kel_common/Kel_FileDialogs.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/audio/CustomWordAudio.h"
#include "olva/model/TdornFirmwareUnit.h"

TCustomWordsForm::TCustomWordsForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("CustomWordsForm");
  SetHelpContext(3);
  CustomWordsLink =
      Parts.MakeExpressionLink("CustomWordsLink", links.FirmwareUnitLink, "CustomWords");
  CustomWordsLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    SelectedCustomWordValueChange();
  };
  // The empty expression follows the list link's own element; the description edit hangs on this
  // link.
  SelectedCustomWord = Parts.MakeExpressionLink("SelectedCustomWord", CustomWordsLink, "");
  SelectedCustomWord->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    SelectedCustomWordValueChange();
  };

  CustomWordGrid = new TAdvStringGrid(this);
  CustomWordGrid->setObjectName("CustomWordGrid");
  CustomWordGridController = MakeGridController(Parts, "CustomWordGridController", CustomWordGrid,
                                                CustomWordsLink, {{"Description", "Word"}});
  KeepColumnSizes(CustomWordGrid);

  // A word that plays keeps every command of the page off: the wait for its end runs the
  // window's messages, and a second Play or a file chooser would run inside it.
  const auto selected = [this] { return !Playing && SelectedWord() != nullptr; };
  aDelete = Parts.MakeAction("aDelete", "Delete", selected, [this] {
    // The action is enabled only with a selected word, so its body does not test for one; the same
    // holds for the import and play actions below. Code that calls these bodies by another road
    // must check first.
    TdornFirmwareUnit* unit = GetFirmwareUnit();
    unit->CustomWords->Delete(unit->CustomWords->IndexOf(SelectedWord()));
  });
  aAdd = Parts.MakeAction(
      "aAdd", "Add",
      [this] {
        TdornFirmwareUnit* unit = GetFirmwareUnit();
        // With 199 words another may be added; with 200 the action goes off. AddExecute does not
        // test the limit itself.
        return !Playing && unit && unit->CustomWords->GetCount() < MaxCustomWords;
      },
      [this] { AddExecute(); });
  aSelectWavFile = Parts.MakeAction("aSelectWavFile", "Select Audio File", selected, [this] {
    ImportWavFile(SelectedWord());
    // The selected word is still the same one after the import, so the status text is refreshed by
    // hand. This does no harm when the installer cancelled.
    SelectedCustomWordValueChange();
  });
  aPlay = Parts.MakeAction(
      "aPlay", "Play",
      [this] {
        TdornCustomWord* word = SelectedWord();
        return !Playing && word && !word->AudioData->GetStream().empty();
      },
      [this] {
        PlayAudioAndWait(this, SelectedWord()->AudioData->GetStream(), [this](bool playing) {
          Playing = playing;
          // The conditions read Playing, so the actions are updated at once when it changes, both
          // at the start and at the end of the sound.
          UpdateActions();
        });
      });
  btnDelete = TFormParts::MakeActionButton(aDelete, "btnDelete", this);
  btnAdd = TFormParts::MakeActionButton(aAdd, "btnAdd", this);

  auto* details = new QWidget(this);
  KeshEdit1 = MakeBoundEdit(details, "KeshEdit1", SelectedCustomWord, "Word");
  InstallWordCharacterFilter(KeshEdit1);
  eAudioStatus = new QLineEdit("unassigned", details);
  eAudioStatus->setObjectName("eAudioStatus");
  eAudioStatus->setEnabled(false);
  btnSelectWavFile = TFormParts::MakeActionButton(aSelectWavFile, "btnSelectWavFile", details);
  btnPlay = TFormParts::MakeActionButton(aPlay, "btnPlay", details);
  auto* audioButtons = new QWidget(details);
  auto* audioButtonsLayout = new QHBoxLayout(audioButtons);
  audioButtonsLayout->setContentsMargins(0, 0, 0, 0);
  audioButtonsLayout->addWidget(btnSelectWavFile);
  audioButtonsLayout->addWidget(btnPlay);
  auto* detailLayout = new QGridLayout(details);
  AddLabeledRow(detailLayout, 0, "Description", KeshEdit1);
  AddLabeledRow(detailLayout, 1, "Audio", eAudioStatus, 0, audioButtons);
  detailLayout->setColumnStretch(1, 1);

  LayOutListPage(this, CustomWordGrid, {btnDelete, btnAdd}, details);
}

TCustomWordsForm::~TCustomWordsForm() = default;

// Null when the link has no element or when the element is not a custom word.
TdornCustomWord* TCustomWordsForm::SelectedWord() const {
  return dynamic_cast<TdornCustomWord*>(CustomWordsLink->GetHandle()->GetElement());
}

// A word counts as "assigned" when its audio stream holds data; no selection reads the same as a
// word without audio.
void TCustomWordsForm::SelectedCustomWordValueChange() {
  TdornCustomWord* word = SelectedWord();
  eAudioStatus->setText(word && !word->AudioData->GetStream().empty() ? "assigned" : "unassigned");
  UpdateActions();
}

bool TCustomWordsForm::ImportWavFile(TdornCustomWord* word) {
  TFileDialogRequest request;
  request.Title = "Select WAV file";
  request.DefaultExt = "wav";
  request.Filter = "Wav Files|*.wav";
  // Cancelling returns before the word is touched, so an earlier recording stays.
  if (!ExecuteFileDialog(request)) return false;
  return ImportCustomWordAudio(word, request.FileName);
}

// The new word belongs to this method until it is added to the list, so each way out before that
// frees it: a failure, a cancelled dialog and a refused file. The list thus never shows a word
// whose import did not succeed.
void TCustomWordsForm::AddExecute() {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  auto* word = New<TdornCustomWord>(unit->WorkSpace());
  bool imported = false;
  try {
    imported = ImportWavFile(word);
  } catch (...) {
    // The word goes; the failure is reported as it is for another recording of a word.
    FreeObject(word);
    throw;
  }
  if (!imported) {
    FreeObject(word);
    return;
  }
  unit->CustomWords->Add(word);
  // The word has an index only once it is in the list, so selecting it comes last.
  CustomWordsLink->GetHandle()->SetItemIndex(unit->CustomWords->IndexOf(word));
}

void InitialiseCustomWordsForm() {
  RegisterWavImportErrors();
  RegisterEditorPage<TCustomWordsForm>();
}
