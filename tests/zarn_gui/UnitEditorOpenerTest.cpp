#include <gtest/gtest.h>

#include <QDialog>

#include "AppNodeFixtures.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/TZarnUnitGUIAgent.h"
#include "installation/gui/TnmZarnUnit.h"

namespace {

class TddFailingUnitDialog : public TddFoundationObject {
  KEL_CLASS(TddFailingUnitDialog, TddFoundationObject)
 public:
  void CreateForm() override { throw EDirectorFailed("no form"); }
};
class TddSecondFirmwareDialog : public TddUnitStandIn {
  KEL_CLASS(TddSecondFirmwareDialog, TddUnitStandIn)
};

class TnmDimmerNode : public TnmZarnUnit {
  KEL_CLASS(TnmDimmerNode, TnmZarnUnit)
 public:
  TnmDimmerNode() { DirectorClassRef = TddUnitStandIn::StaticClass(); }
};
// Chooses a dialog per unit, before the type's.
class TnmKeysNode : public TnmZarnUnit {
  KEL_CLASS(TnmKeysNode, TnmZarnUnit)
 public:
  TnmKeysNode() { DirectorClassRef = TddUnitStandIn::StaticClass(); }
  TClass DirectorForUnit(TKeshElement*) override { return TddSecondFirmwareDialog::StaticClass(); }
};
class TnmBrokenNode : public TnmZarnUnit {
  KEL_CLASS(TnmBrokenNode, TnmZarnUnit)
 public:
  TnmBrokenNode() { DirectorClassRef = TddFailingUnitDialog::StaticClass(); }
};

class UnitEditorOpener : public AppNodeTest {
 protected:
  void TearDown() override {
    UnitNodeManagerFactory()->Clear();
    AppNodeTest::TearDown();
  }
  TZarnUnit* Unit(int32_t address) { return Ground()->Units->FindByAddress(address); }
  std::vector<TDialogDirector*>& Open() { return CurrentApplicationManager()->OpenDirectors; }
};

TEST_F(UnitEditorOpener, WithoutARegisteredDialogTheUserIsToldWhy) {
  EXPECT_FALSE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(12)));
  Unit(14)->SetUnitType("error");
  EXPECT_FALSE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(14)));
  EXPECT_EQ(Shown, (std::vector<int>{2064, 20045}));
  EXPECT_TRUE(Open().empty());
}

TEST_F(UnitEditorOpener, TheTypesDialogOpensModelessAndAnOpenOneComesToFront) {
  UnitNodeManagerFactory()->Register("dim4", TnmDimmerNode::StaticClass());
  EXPECT_TRUE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(12)));
  ASSERT_EQ(Open().size(), 1u);
  auto* director = dynamic_cast<TddUnitStandIn*>(Open()[0]);
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(director->EditedObject, Unit(12));
  EXPECT_TRUE(director->Form->isVisible());
  // Open already: no second dialog, also once its type is no longer known.
  UnitNodeManagerFactory()->Clear();
  EXPECT_TRUE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(12)));
  EXPECT_EQ(Open().size(), 1u);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(UnitEditorOpener, TheDialogForTheUnitComesBeforeTheTypesAndAFailedOneAnswersFalse) {
  UnitNodeManagerFactory()->Register("KEY6", TnmKeysNode::StaticClass());
  UnitNodeManagerFactory()->Register("DIM4", TnmBrokenNode::StaticClass());
  EXPECT_TRUE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(14)));
  ASSERT_EQ(Open().size(), 1u);
  EXPECT_EQ(Open()[0]->ClassType(), TddSecondFirmwareDialog::StaticClass());
  EXPECT_FALSE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(12)));
  EXPECT_EQ(Open().size(), 1u);
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
