// The editor's dialogs whose tabs and lists Qt changes inside a wait (a list refilled by a
// reload): the step such a change starts rebinds and refills lists and reads the selection, so
// it runs once the wait is over, never in its middle.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <functional>
#include <string>

#include "PageFixtures.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "olva/gui/TfrmSend.h"
#include "support/ChangeInsideAWait.h"
#include "support/KeyStoreFolder.h"

namespace {

struct EditorDialogStepsInAWait : TPageFixture {
  TKeyStoreFolder Keys;
};

TEST_F(EditorDialogStepsInAWait, AChangeQtMakesInsideAWaitRunsItsStepOnceTheWaitIsOver) {
  TPhraseBuilderForm builder(Unit);
  builder.SetLimit(EntityPhraseWordLimit);
  builder.show();
  // Two words in the phrase, the second selected.
  builder.FilterEdit->setText("is");
  builder.aAdd->trigger();
  builder.aAdd->trigger();
  builder.FilterEdit->clear();
  ASSERT_EQ(builder.SelectedPhraseIndex(), 1);

  TfrmSend send;
  send.Prepare({"support@example.org"}, smReport, QPixmap(), {}, {});
  send.lstMailToOptional->addItem("me@example.org");

  const struct {
    const char* Name;
    std::function<void()> Change;
    std::function<bool()> StepRan;
  } cases[] = {
      {"the Phrase Builder's tab lists its words",
       [&] { builder.TabControl->setCurrentIndex(ptVariables); },
       [&] {
         return builder.SelectionListBox->count() > 0 &&
                builder.SelectionListBox->item(0)->text().startsWith('<');
       }},
      {"the Phrase Builder's Move Up follows the phrase's selection",
       [&] { builder.PhraseListBox->setCurrentRow(0); },
       [&] { return !builder.aMoveUp->isEnabled(); }},
      {"the send form's Edit follows the optional address selected",
       [&] { send.lstMailToOptional->setCurrentRow(0); },
       [&] { return send.btnEdit->isEnabled(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectItsStepRunsOnceTheWaitIsOver(c.Change, c.StepRan);
  }
}

}  // namespace
