// The editor's dialogs and pages whose tabs, lists, grids and boxes Qt changes inside a wait (a
// list refilled by a reload): the step such a change starts rebinds and refills lists, reads the
// selection or writes the model, so it runs once the wait is over, never in its middle.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <functional>
#include <memory>
#include <string>

#include "PageFixtures.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshHandle.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "olva/gui/TCustomWordsForm.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "olva/gui/TProjectEditForm.h"
#include "olva/gui/TfrmSend.h"
#include "olva/model/TdornFirmwareEntities.h"
#include "olva/model/TdornFirmwareWord.h"
#include "support/ChangeInsideAWait.h"
#include "support/KeyStoreFolder.h"

namespace {

struct EditorDialogStepsInAWait : TPageFixture {
  TKeyStoreFolder Keys;
};

// Everything is first brought to a state in which no case's step has shown its result. Each Change
// then runs inside a wait, and StepRan only reads state, so it can tell when the step happened
// without causing it.
TEST_F(EditorDialogStepsInAWait, AChangeQtMakesInsideAWaitRunsItsStepOnceTheWaitIsOver) {
  TPhraseBuilderForm builder(Unit);
  builder.SetLimit(EntityPhraseWordLimit);
  builder.show();
  // Two words in the phrase, the second selected.
  builder.FilterEdit->setText("is");
  // Two words put the selection at index 1, where Move Up is possible. The case that selects row 0
  // needs this, as it waits for Move Up to go off.
  builder.aAdd->trigger();
  builder.aAdd->trigger();
  builder.FilterEdit->clear();
  ASSERT_EQ(builder.SelectedPhraseIndex(), 1);

  TfrmSend send;
  send.Prepare({"support@example.org"}, smReport, QPixmap(), {}, {});
  send.lstMailToOptional->addItem("me@example.org");

  // The words are added before the page is made, so its grid is already filled with two rows when
  // the cases run.
  for (const char* word : {"aaa", "bbb"})
    Unit->CustomWords->AddCustomWord()->Word->SetAsString(word);
  std::unique_ptr<TOlvaPage> wordsPage(CreateEditorPage("TCustomWordsForm", Links));
  auto* words = dynamic_cast<TCustomWordsForm*>(wordsPage.get());
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->CustomWordGrid->rowCount(), 2);

  std::unique_ptr<TOlvaPage> projectPage(CreateEditorPage("TProjectEditForm", Links));
  auto* project = dynamic_cast<TProjectEditForm*>(projectPage.get());
  ASSERT_NE(project, nullptr);
  TStringAttribute* countryCode = Unit->GetModemSettings()->CountryCode;
  // Were the code 9c already, the last case would pass without its step having written anything.
  ASSERT_NE(countryCode->GetAsString(), "9c");

  // The order counts, as the cases share the builder: the filter "zzz" empties the word list, so
  // it comes after the tab case, which needs words there. The lambdas hold references to the
  // widgets above, which outlive the table.
  const struct {
    const char* Name;
    std::function<void()> Change;
    std::function<bool()> StepRan;
  } cases[] = {
      {"the Phrase Builder's tab lists its words",
       [&] { builder.TabControl->setCurrentIndex(ptVariables); },
       [&] {
         // The count is checked first because item(0) is null on an empty list. Variables are told
         // from plain words by their leading bracket, as in "<Device Description>".
         return builder.SelectionListBox->count() > 0 &&
                builder.SelectionListBox->item(0)->text().startsWith('<');
       }},
      {"the Phrase Builder's Move Up follows the phrase's selection",
       [&] { builder.PhraseListBox->setCurrentRow(0); },
       [&] { return !builder.aMoveUp->isEnabled(); }},
      {"the send form's Edit follows the optional address selected",
       [&] { send.lstMailToOptional->setCurrentRow(0); },
       [&] { return send.btnEdit->isEnabled(); }},
      {"the send form's information follows its tick",
       [&] { send.cbSendUserInfo->setChecked(false); },
       [&] { return send.sgInfo->findItems("User Information", Qt::MatchExactly).isEmpty(); }},
      {"the Phrase Builder's filter lists the words it passes",
       [&] { builder.FilterEdit->setText("zzz"); },
       [&] { return builder.SelectionListBox->count() == 0; }},
      {"a grid's row selects its list's item", [&] { words->CustomWordGrid->setCurrentCell(1, 0); },
       [&] {
         // Qt counts rows without the headings and GetCell counts them as row 0, so current row 1
         // is GetCell row 2. With nothing selected the cast gives null and the step counts as not
         // run.
         auto* word =
             dynamic_cast<TdornCustomWord*>(words->SelectedCustomWord->GetHandle()->GetElement());
         return word && word->Word->GetAsString() == words->CustomWordGrid->GetCell(0, 2);
       }},
      {"the country chosen writes its code",
       [&] { project->CountyComboBox->setCurrentIndex(project->CountyComboBox->findData("9c")); },
       [&] { return countryCode->GetAsString() == "9c"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectItsStepRunsOnceTheWaitIsOver(c.Change, c.StepRan);
  }
}

}  // namespace
