/*
 * Checks how the unit editor opener finds the dialog for a unit, opens it, and reports when it
 * cannot. Small node classes each name a dialog class; a test registers them with the node manager
 * factory under a unit type, calls OpenUnitEditor, then looks at the list of open directors and at
 * the numbers of the messages shown. The first fixture clears the factory after each test, so that
 * a registration does not outlive it. The second one loads the demonstration project from its file
 * and walks the units of its networks, expecting a plain message wherever the factory knows no
 * dialog.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AppNodeFixtures.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/gui/TZarnUnitGUIAgent.h"
#include "installation/gui/TnmZarnUnit.h"

namespace {

// Fails while its form is being created, that is after a dialog class has been found for the unit.
class TddFailingUnitDialog : public TddFoundationObject {
  KEL_CLASS(TddFailingUnitDialog, TddFoundationObject)
 public:
  void CreateForm() override { throw EDirectorFailed("no form"); }
};
// Behaves like its base. Its separate class is what lets a test tell which of two dialogs was
// chosen.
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
  // Names a different dialog from the one DirectorForUnit returns, so the class that opens shows
  // which of the two is asked first.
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
  // In the order of the calls: 2064 for a type without a dialog, 20045 for the unit whose type is
  // "error".
  EXPECT_EQ(Shown, (std::vector<int>{2064, 20045}));
  EXPECT_TRUE(Open().empty());
}

TEST_F(UnitEditorOpener, TheTypesDialogOpensModelessAndAnOpenOneComesToFront) {
  // Registered in small letters although the unit's type is DIM4, so the lookup has to ignore
  // case.
  UnitNodeManagerFactory()->Register("dim4", TnmDimmerNode::StaticClass());
  EXPECT_TRUE(TZarnUnitGUIAgent::OpenUnitEditor(Unit(12)));
  ASSERT_EQ(Open().size(), 1u);
  auto* director = dynamic_cast<TddUnitStandIn*>(Open()[0]);
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(director->EditedObject, Unit(12));
  EXPECT_TRUE(director->Form->isVisible());
  // Open already: no second dialog, also once its type is no longer known.
  UnitNodeManagerFactory()->Clear();
  // With the factory empty, true can come only from finding the director already open on this unit
  // before its type is looked up.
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
  // The one left is unit 14's. The failed dialog adds no entry, and the opener answers false
  // without a numbered message.
  EXPECT_EQ(Open().size(), 1u);
  EXPECT_TRUE(Shown.empty());
}

// The demonstration project the simulator serves a newcomer: each of its units opens its
// dialog, or the message says plainly that this program has no dialog for the unit's type.
class DemonstrationUnits : public AppNodeTest {
 protected:
  std::string FixtureText() override {
    std::ifstream file(QALDO_DEMO_FIXTURE);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
};

TEST_F(DemonstrationUnits, EachOpensItsDialogOrSaysThisProgramHasNoneForItsType) {
  std::vector<std::string> details;
  DialogHook.emplace([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    details = request.Details;
    return TErrorDialogAnswer{1, false};
  });
  TUnitNodeManagerFactory* factory = UnitNodeManagerFactory();
  std::vector<std::string> withDialog, without;
  for (int n = 0; n < Project->Networks->GetCount(); ++n) {
    TZarnNetwork* network = Project->Networks->NetworkAt(n);
    for (int u = 0; u < network->Units->GetCount(); ++u) {
      TZarnUnit* unit = network->Units->UnitAt(u);
      const std::string type = unit->GetUnitType();
      SCOPED_TRACE(type);
      // Either answer is enough: a dialog for this very unit or one for its type. These units are
      // just listed, not opened.
      if (factory->DirectorForUnit(type, unit) || factory->DirectorClassForType(type)) {
        withDialog.push_back(type);
        continue;
      }
      without.push_back(type);
      // Cleared for each unit, because the comparisons below expect exactly one message and its
      // single line of details.
      Shown.clear();
      details.clear();
      EXPECT_FALSE(TZarnUnitGUIAgent::OpenUnitEditor(unit));
      EXPECT_EQ(Shown, std::vector<int>{2064});
      EXPECT_EQ(details, std::vector<std::string>{"This program has no dialog for units of type " +
                                                  type + "."});
    }
  }
  // Both kinds have to occur. With a project that loaded no units the loop would check nothing and
  // still pass.
  EXPECT_FALSE(withDialog.empty());
  EXPECT_FALSE(without.empty());
}

}  // namespace
