/*
 * Checks the class references behind TBASEObject: names, parents, creating an object from a class
 * value, and exception classes that know their ancestry. Two small classes log their construction
 * and destruction to Trace, which shows that the hooks run on the complete object.
 */
#include <gtest/gtest.h>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TBaseObject.h"

namespace {

std::vector<std::string> Trace;

class TBase : public TBASEObject {
  KEL_CLASS(TBase, TBASEObject)
 public:
  void AfterConstruction() override {
    inherited::AfterConstruction();
    // Describe() already reaches the derived override here; called from a C++ base constructor it
    // would give "base".
    Trace.push_back("construct:" + Describe());
  }
  void BeforeDestruction() override {
    Trace.push_back("destroy:" + Describe());
    inherited::BeforeDestruction();
  }
  virtual std::string Describe() const { return "base"; }
};

class TDerived : public TBase {
  KEL_CLASS(TDerived, TBase)
 public:
  std::string Describe() const override { return "derived"; }
};

KEL_EXCEPTION(EThingFailed, Exception)
KEL_EXCEPTION(EThingVanished, EThingFailed)

}  // namespace

TEST(ClassReference, NamesParentsAndFactories) {
  EXPECT_EQ(TDerived::StaticClass()->ClassName(), "TDerived");
  EXPECT_EQ(TDerived::StaticClass()->Parent, TBase::StaticClass());
  EXPECT_TRUE(TDerived::StaticClass()->InheritsFrom(TBASEObject::StaticClass()));
  EXPECT_FALSE(TBase::StaticClass()->InheritsFrom(TDerived::StaticClass()));

  // Trace is shared by the whole file, so older entries must go before the comparison.
  Trace.clear();
  TClass cls = TDerived::StaticClass();
  TOwned<TObject> obj(cls->Create());
  EXPECT_EQ(obj->ClassName(), "TDerived");
  // Destroys the object now, so that its "destroy" entry is there to compare.
  obj.reset();
  EXPECT_EQ(Trace, (std::vector<std::string>{"construct:derived", "destroy:derived"}));
}

TEST(ClassReference, ExceptionClassMatchesSubclasses) {
  try {
    throw EThingVanished("gone");
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "EThingVanished");
    EXPECT_TRUE(e.InheritsFrom(EThingFailed::StaticClass()));
    EXPECT_FALSE(e.InheritsFrom(EConvertError::StaticClass()));
    EXPECT_STREQ(e.what(), "gone");
  }
}

TEST(Assertion, MessageNamesTheModuleAndLine) {
  try {
    KEL_ASSERT(1 + 1 == 3, "Object destroyed twice");
    FAIL();
  } catch (const EAssertionFailed& e) {
    // The expected text stops before the number, so moving the assertion does not break the test.
    EXPECT_NE(e.Message.find("Object destroyed twice (ClassTest.cpp, line "), std::string::npos)
        << e.Message;
  }
}
