#include <gtest/gtest.h>

#include "kel_common/Kel_Dialogs.h"
#include "support/QuestionBoxes.h"

namespace {

// The suite's main started every registration of the program: a duplicate would have raised.
TEST(InstallationMessages, AreRegisteredWithTheirButtonsAndDefaults) {
  TErrorManager* manager = ErrorManager();
  const TKelError* overwrite = manager->FindError(10350, true);
  EXPECT_EQ(overwrite->Buttons.size(), 5u);
  EXPECT_EQ(overwrite->DefaultButton, 0);
  EXPECT_EQ(overwrite->FixedAnswer, 0);
  EXPECT_EQ(manager->FindError(10349, true)->Buttons.size(), 2u);
  EXPECT_EQ(manager->FindError(2121, true)->HelpContext, 2120);
  EXPECT_EQ(manager->FindError(2122, true)->HelpContext, 2120);
  EXPECT_EQ(manager->FindError(3026, true)->Details.size(), 4u);
  for (int32_t number : {13046, 13047, 23114, 23120, 2054, 3050, 3051, 22921, 3122, 11260, 4344})
    EXPECT_NE(manager->FindError(number, false), nullptr) << number;
}

// Every question of the browser program, its names long, fits the screen, and Escape backs
// out of it rather than leave the acting answer as the only way on.
TEST(InstallationMessages, EveryQuestionFitsTheScreenAndEscapeBacksOut) {
  ExpectEveryQuestionFitsAndEscapeBacksOut();
}

}  // namespace
