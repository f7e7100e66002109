/*
 * Checks which node manager class the factory makes for a unit type name, and which dialog
 * director class it reports for that name or for a given unit element. Empty director classes and
 * two small node managers derived from TnmZarnUnit are registered, and the assertions compare
 * class references. Each fixture test fills a factory of its own; the last test only looks at the
 * one the program shares.
 */
#include <gtest/gtest.h>

#include <QDialog>

#include "installation/gui/TnmZarnUnit.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "shell/Kel_TDialogDirector.h"

namespace {

class TddDimmerStandIn : public TddFoundationObject {
  KEL_CLASS(TddDimmerStandIn, TddFoundationObject)
};
class TddDimmerFirmware2 : public TddFoundationObject {
  KEL_CLASS(TddDimmerFirmware2, TddFoundationObject)
};

// A unit module's node manager with a dialog of its own.
class TnmDimmerStandIn : public TnmZarnUnit {
  KEL_CLASS(TnmDimmerStandIn, TnmZarnUnit)
 public:
  // DirectorForUnit answers with a different class than this fixed one, so a mix-up of the two
  // questions fails the test.
  TnmDimmerStandIn() { DirectorClassRef = TddDimmerStandIn::StaticClass(); }
  TClass DirectorForUnit(TKeshElement* unit) override {
    return unit ? TddDimmerFirmware2::StaticClass() : nullptr;
  }
};
// One without a fixed dialog: it chooses by type name.
class TnmKeysStandIn : public TnmZarnUnit {
  KEL_CLASS(TnmKeysStandIn, TnmZarnUnit)
 public:
  TClass DirectorClassForType(const std::string& unitTypeName) override {
    // The comparison is exact, unlike the factory's own lookup, and a null class means the type
    // has no dialog.
    return unitTypeName == "KEY6" ? TddDimmerStandIn::StaticClass() : nullptr;
  }
};

class UnitNodeFactory : public ::testing::Test {
 protected:
  TOwned<TUnitNodeManagerFactory> Factory{New<TUnitNodeManagerFactory>()};
  template <class T>
  bool Makes(const std::string& type) {
    // The caller owns the manager made here, and TOwned frees it on return. The next line compares
    // the exact class, so a derived manager does not pass as a TnmZarnUnit.
    TOwned<TnmZarnUnit> manager(Factory->CreateNodeManager(type));
    return manager && manager->ClassType() == T::StaticClass();
  }
};

TEST_F(UnitNodeFactory, NamesMatchIgnoringCaseAndTheFirstRegistrationWins) {
  Factory->Register("dim4", TnmDimmerStandIn::StaticClass());
  Factory->Register("DIM4", TnmKeysStandIn::StaticClass());
  EXPECT_TRUE(Makes<TnmDimmerStandIn>("DIM4"));
  EXPECT_TRUE(Makes<TnmDimmerStandIn>("Dim4"));
  // REL8 was never registered, so the factory falls back to the plain TnmZarnUnit.
  EXPECT_TRUE(Makes<TnmZarnUnit>("REL8"));
  EXPECT_EQ(Factory->GetCount(), 2);
  // The later registration stays in the list as item 1, although the lookups above stop at item 0.
  EXPECT_EQ(Factory->GetItem(1)->NodeManagerClass, TnmKeysStandIn::StaticClass());
}

TEST_F(UnitNodeFactory, APlainUnitNodeIsAModelessEditorWithoutDialog) {
  TOwned<TnmZarnUnit> manager(Factory->CreateNodeManager("REL8"));
  EXPECT_TRUE(manager->EditEnabled);
  EXPECT_EQ(manager->EditCaption, "Edit Unit");
  EXPECT_TRUE(manager->DeleteEnabled);
  EXPECT_EQ(manager->DeleteCaption, "Delete Unit");
  EXPECT_FALSE(manager->AddEnabled);
  EXPECT_TRUE(manager->OpensModeless);
  EXPECT_FALSE(manager->ShowDirector);
  ASSERT_EQ(manager->Columns.size(), 1u);
  EXPECT_EQ(manager->Columns[0].Caption, "Unit Type");
  EXPECT_EQ(manager->Columns[0].Width, 150);
  EXPECT_EQ(manager->DirectorClass(), nullptr);
  EXPECT_EQ(manager->ActiveTarget(), nullptr);
}

TEST_F(UnitNodeFactory, DirectorsComeFromTheRegisteredNodeManager) {
  Factory->Register("DIM4", TnmDimmerStandIn::StaticClass());
  Factory->Register("KEY6", TnmKeysStandIn::StaticClass());
  Factory->Register("KEY8", TnmKeysStandIn::StaticClass());
  EXPECT_EQ(Factory->DirectorClassForType("dim4"), TddDimmerStandIn::StaticClass());
  // Without a fixed class the node manager is asked by type name.
  EXPECT_EQ(Factory->DirectorClassForType("KEY6"), TddDimmerStandIn::StaticClass());
  // Here the registered manager itself answers null, while REL8 below is unregistered and gets the
  // plain manager, which has no dialog.
  EXPECT_EQ(Factory->DirectorClassForType("KEY8"), nullptr);
  EXPECT_EQ(Factory->DirectorClassForType("REL8"), nullptr);

  TOwned<TStringAttribute> unit(New<TStringAttribute>(nullptr, "unit"));  // any element will do
  EXPECT_EQ(Factory->DirectorForUnit("DIM4", unit.get()), TddDimmerFirmware2::StaticClass());
  // TnmKeysStandIn does not override DirectorForUnit, so the inherited null comes back even though
  // KEY6 has a class by type name.
  EXPECT_EQ(Factory->DirectorForUnit("KEY6", unit.get()), nullptr);
  EXPECT_EQ(Factory->DirectorForUnit("REL8", unit.get()), nullptr);
}

TEST(UnitNodeFactoryModule, TheProgramStartsWithAnEmptyFactory) {
  ASSERT_NE(UnitNodeManagerFactory(), nullptr);
  // Holds only as long as nothing in the same process has registered a type in the shared factory
  // before this test runs.
  EXPECT_EQ(UnitNodeManagerFactory()->GetCount(), 0);
}

}  // namespace
