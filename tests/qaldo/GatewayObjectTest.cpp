// Gateway objects and attributes: addresses, tag names, server paths, array values, and the
// gateway workspace with its placeholder OIDs.
#include <cstdint>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Exception.h"
#include "keshxml/Kel_TKeshAgent.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace qtest;

namespace {

// A gateway workspace with the gateway client started.
class GatewayObjectTest : public QaldoTest {
 protected:
  // The base fixture goes up before the workspace is made, and TearDown undoes the two in the
  // opposite order.
  void SetUp() override {
    QaldoTest::SetUp();
    Ws = MakeOwned<TQaldoWorkSpace>();
  }
  void TearDown() override {
    Ws.reset();
    QaldoTest::TearDown();
  }
  // The caller borrows the pointer, while Objects keeps the object alive. A test may call this
  // several times and go on using the earlier pointers, since a growing vector moves only the
  // owning handles and not the objects they hold.
  TQaldoObject* NewObject() {
    Objects.push_back(MakeOwned<TQaldoObject>(Ws.get()));
    return Objects.back().get();
  }
  TOwned<TQaldoWorkSpace> Ws;
  std::vector<TOwned<TQaldoObject>> Objects;
};

class TPlainObject : public TPersistableObject {
  KEL_CLASS(TPlainObject, TPersistableObject)
 public:
  using inherited::inherited;
};

// Only the part after the last slash counts, so "254/56/7" reads as 7, and a leading "$" marks
// hexadecimal, so "$1F" reads as 31. "NA" gives 0, while an empty text gives 255 and "Undefined"
// in decimal. Decimal texts are padded to three digits and hex texts to two, but longer numbers
// are not cut: 1000 stays "1000" and "3E8".
TEST_F(GatewayObjectTest, AddressTextsReadAsIntegers) {
  struct {
    const char* text;
    int32_t value;
    const char* decimal;
    const char* hex;
  } cases[] = {
      {"254/56/7", 7, "007", "07"},  {"$1F", 31, "031", "1F"},      {"NA", 0, "000", "00"},
      {"", 255, "Undefined", "FF"},  {"7", 7, "007", "07"},         {"254", 254, "254", "FE"},
      {"254/p/12", 12, "012", "0C"}, {"1000", 1000, "1000", "3E8"},
  };
  TQaldoObject* object = NewObject();
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    object->Address->SetAsString(c.text);
    EXPECT_EQ(object->GetAddress(), c.value);
    EXPECT_EQ(object->Address->GetDecimalText(), c.decimal);
    EXPECT_EQ(object->Address->GetHexText(), c.hex);
  }
  // A slash in first place does not cut the text; what is left must be an integer.
  for (const char* text : {"/5", "abc", "254/x"}) {
    // Setting a bad text must succeed, because the conversion error belongs to the read that
    // follows; only that read is expected to throw.
    object->Address->SetAsString(text);
    EXPECT_THROW(object->GetAddress(), EConvertError) << text;
  }
}

// Also for whoever hears of the change (a network's number follows its address), where the old
// value was read before it.
TEST_F(GatewayObjectTest, EveryChangeOfTheAddressTextRefreshesTheCachedValue) {
  TQaldoObject* object = NewObject();
  std::vector<int32_t> heard;
  // The handler reads the address from inside the notification, so the cached number has to be
  // refreshed before OnChange is raised. Refreshing it afterwards would put the previous address
  // into heard.
  object->Address->OnChange = [&](TKeshAttribute*) { heard.push_back(object->GetAddress()); };
  auto expectHeard = [&](int32_t address) {
    // An empty list compares as -1, which none of the expected addresses equals, so a change that
    // raises no notification fails here too.
    EXPECT_EQ(heard.empty() ? -1 : heard.back(), address);
  };
  object->SetAddress(12);
  EXPECT_EQ(object->GetAddress(), 12);
  expectHeard(12);
  // The variant setter is a separate way in and has to refresh the cache as well; "254/13" is cut
  // at its slash to 13.
  object->Address->SetAsVariant(TVariant("254/13"));
  EXPECT_EQ(object->GetAddress(), 13);
  expectHeard(13);
  // A cleared address reads 255, as an empty text does. Only the value is checked after Clear, not
  // whether a notification came.
  object->Address->Clear();
  EXPECT_EQ(object->GetAddress(), 255);
  object->Address->SetAsString("NA");
  EXPECT_EQ(object->GetAddress(), 0);
  expectHeard(0);
  object->Address->SetAsString("9");
  expectHeard(9);
  // This decimal form is not padded: the address gives "9" here, where GetDecimalText of the
  // attribute would give three digits. The hex form keeps its two digits.
  EXPECT_EQ(object->GetAddressDecimal(), "9");
  EXPECT_EQ(object->GetAddressHex(), "09");
}

TEST_F(GatewayObjectTest, TagNamesLoseTheirBlanksAndAreHeldToThirtyTwoCharacters) {
  TQaldoObject* object = NewObject();
  object->TagName->SetAsString("  Kitchen ");
  EXPECT_EQ(object->GetTagName(), "Kitchen");
  // The blanks go before the length is checked: this text has 35 characters but is accepted, as 32
  // remain. A name of 33 characters is refused with an exception and the stored name stays as it
  // was.
  object->TagName->SetAsString(" " + std::string(32, 'K') + "  ");
  EXPECT_EQ(object->GetTagName(), std::string(32, 'K'));
  EXPECT_THROW(object->TagName->SetAsString(std::string(33, 'K')),
               EKeshAttributeValidationException);
  EXPECT_EQ(object->GetTagName(), std::string(32, 'K'));
}

TEST_F(GatewayObjectTest, AnObjectShowsItsClassTagAndAddress) {
  TQaldoObject* object = NewObject();
  object->TagName->SetAsString("Kitchen");
  object->SetAddress(7);
  object->SetDescription("Ground floor");
  // The name is the class name without its leading T, while the display text keeps the full class
  // name and adds the tag. The address in front of the tag is padded to three digits, so 7 shows
  // as "007".
  EXPECT_EQ(object->GetName(), "QaldoObject");
  EXPECT_EQ(object->GetDisplayText(), "TQaldoObject: Kitchen");
  EXPECT_EQ(object->GetAddressAndTag(), "007 Kitchen");
  EXPECT_EQ(object->GetDescription(), "Ground floor");
  EXPECT_EQ(object->GetCommunicator(), Ws->Communicator);
}

TEST_F(GatewayObjectTest, AnObjectIsAddressedByItsAddressUntilTheServerGivesItAnOid) {
  TQaldoObject* object = NewObject();
  EXPECT_TRUE(object->HasPlaceholderOid());
  object->GetOIDAttribute()->SetAsString("BLANK4");
  object->SetAddress(12);
  // With a placeholder OID the path is the bare address. Once a real OID is set the path becomes
  // "!" and the OID, and the address 12 no longer shows in it.
  EXPECT_EQ(object->GetObjectPath(), "12");
  object->GetOIDAttribute()->SetAsString("57");
  EXPECT_FALSE(object->HasPlaceholderOid());
  EXPECT_EQ(object->GetObjectPath(), "!57");
  EXPECT_EQ(object->ResolveObjectPath(), "!57");
  // Any OID holding the mark counts, in its exact case only.
  object->GetOIDAttribute()->SetAsString("xBLANKx");
  EXPECT_TRUE(object->HasPlaceholderOid());
  object->GetOIDAttribute()->SetAsString("blank3");
  EXPECT_FALSE(object->HasPlaceholderOid());
}

TEST_F(GatewayObjectTest, PlaceholderOidsCountFromOneAtModuleStart) {
  // Numbers may already have been drawn before this point, so the count has to be restarted here,
  // before the first object is made, for BLANK1 to be expected.
  InitialiseQaldoWorkSpace();
  TQaldoObject* first = NewObject();
  TQaldoObject* second = NewObject();
  EXPECT_EQ(first->GetOIDText(), "BLANK1");
  EXPECT_EQ(second->GetOIDText(), "BLANK2");
  // Objects and direct callers draw from one counter: two objects took 1 and 2, so this call gets
  // 3. The workspace finds objects by their placeholder too, as the next check shows.
  EXPECT_EQ(NewPlaceholderOid(), "BLANK3");
  EXPECT_EQ(Ws->FindObjectByOID("BLANK2"), second);
}

TEST_F(GatewayObjectTest, TheWorkspaceTakesOnlyGatewayObjectsAndTheCommunicator) {
  auto helper = MakeOwned<TZarnNonPersistantObject>(Ws.get());
  EXPECT_TRUE(Ws->AcceptsObject(NewObject()));
  EXPECT_TRUE(Ws->AcceptsObject(helper.get()));
  EXPECT_TRUE(Ws->AcceptsObject(Ws->Communicator));
  // This class derives from TPersistableObject and not from a gateway class, so the workspace
  // refuses it, and making it without a workspace does not put it into the gateway one.
  auto plain = MakeOwned<TPlainObject>();
  EXPECT_FALSE(Ws->AcceptsObject(plain.get()));
  EXPECT_NE(plain->TCustomKeshObject::GetWorkSpace(), Ws.get());
  // A gateway object made without a workspace lands in the gateway workspace.
  auto placed = MakeOwned<TZarnObject>();
  EXPECT_EQ(placed->TCustomKeshObject::GetWorkSpace(), Ws.get());
}

TEST_F(GatewayObjectTest, TheInstallationComesFromTheModelAndGoesWithTheWorkspace) {
  TZarnObject* made = nullptr;
  // The maker is shared by all workspaces and runs while one is being constructed, so it must be
  // set before the workspace is made. It is taken away right after, or later workspaces would call
  // a lambda that writes to a local of this test.
  SetQaldoInstallationMaker([&](TQaldoWorkSpace* ws) {
    made = New<TZarnObject>(ws);
    return made;
  });
  auto ws = MakeOwned<TQaldoWorkSpace>();
  SetQaldoInstallationMaker(nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ws->Installation, made);
  EXPECT_EQ(made->TCustomKeshObject::GetWorkSpace(), ws.get());
  // The fixture's workspace was made before the maker was set, so it has no installation.
  EXPECT_EQ(Ws->Installation, nullptr);
}

TEST_F(GatewayObjectTest, IntegerArraysGrowWithZeros) {
  auto* array = New<TIntArrayQaldoAttribute>(NewObject()->Attributes(), "Groups");
  int changes = 0;
  array->OnChange = [&](TKeshAttribute*) { ++changes; };
  array->SetAsString("1 2");
  // Writing past the end fills the gap: index 3 of a list of two gives "1 2 0 9".
  array->SetItem(3, 9);
  EXPECT_EQ(array->GetAsString(), "1 2 0 9");
  EXPECT_GE(changes, 2);
  // Reading past the end returns the caller's default and does not grow the list.
  EXPECT_EQ(array->GetItem(5, -1), -1);
  EXPECT_EQ(array->GetItem(3, -1), 9);
  // An item that is no number reads as 0 but keeps its place, so 4 stays at index 1 and the write
  // to index 0 gives "-3 4". A negative index is an assertion failure for reads and writes alike,
  // not a case for the default.
  array->SetAsString("x 4");
  EXPECT_EQ(array->GetItem(0, -1), 0);
  array->SetItem(0, -3);
  EXPECT_EQ(array->GetAsString(), "-3 4");
  EXPECT_THROW(array->GetItem(-1, 0), EAssertionFailed);
  EXPECT_THROW(array->SetItem(-1, 0), EAssertionFailed);
  array->SetItems({});
  EXPECT_EQ(array->GetAsString(), "");
}

// A unit may send a list with runs of blanks or tabs: each run separates two items, so the
// items keep their places whatever the spacing.
TEST_F(GatewayObjectTest, ListsTakeARunOfBlanksAsOneSeparator) {
  auto* integers = New<TIntArrayQaldoAttribute>(NewObject()->Attributes(), "LightLevel");
  auto* flags = New<TBooleanArrayQaldoAttribute>(NewObject()->Attributes(), "Flags");
  const struct {
    const char* Text;
    TIntegerArray Items;
  } cases[] = {{"5  6 7", {5, 6, 7}},
               {" 5 6\t7 ", {5, 6, 7}},
               {"5 \t 0x10", {5, 16}},
               {"   ", {}},
               {"", {}}};
  for (const auto& c : cases) {
    integers->SetAsString(c.Text);
    EXPECT_EQ(integers->GetItems(), c.Items) << c.Text;
    // QaldoListItems has to split as the attributes do, so that its count matches the number of
    // items for blank texts as well.
    EXPECT_EQ(QaldoListItems(c.Text).size(), c.Items.size()) << c.Text;
  }
  integers->SetAsString("5  6 7");
  EXPECT_EQ(integers->GetItem(1, -1), 6);
  // Writing one item rebuilds the whole text with single blanks, so the double blank of "5  6 7"
  // is gone from "5 9 7".
  integers->SetItem(1, 9);
  EXPECT_EQ(integers->GetAsString(), "5 9 7");
  flags->SetAsString("0  1 0");
  EXPECT_TRUE(flags->GetItem(1, false));
  EXPECT_EQ(flags->GetItems().size(), 3u);
}

TEST_F(GatewayObjectTest, BooleanArraysReadAnyNonZeroAsTrue) {
  auto* array = New<TBooleanArrayQaldoAttribute>(NewObject()->Attributes(), "Flags");
  array->SetAsString("2 0");
  EXPECT_TRUE(array->GetItem(0, false));
  // The default is true here on purpose: index 1 exists and holds 0, so false must come from the
  // list. Index 2 does not exist, and there the default is returned.
  EXPECT_FALSE(array->GetItem(1, true));
  EXPECT_TRUE(array->GetItem(2, true));
  // The rebuilt text holds only 0 and 1: the original 2 becomes 1, and the skipped index 2 is
  // filled with 0.
  array->SetItem(3, true);
  EXPECT_EQ(array->GetAsString(), "1 0 0 1");
  EXPECT_THROW(array->GetItem(-1, false), EAssertionFailed);
}

TEST_F(GatewayObjectTest, GatewayValuesUseTheServersTexts) {
  TQaldoObject* object = NewObject();
  auto* flag = New<TBooleanQaldoAttribute>(object->Attributes(), "Burden", "", true);
  flag->SetValue(true);
  EXPECT_EQ(flag->GetAsString(), "1");
  flag->SetAsString("0");
  EXPECT_FALSE(flag->GetValue());
  flag->SetAsString("1");
  EXPECT_TRUE(flag->GetValue());

  auto* value = New<TQaldoAttribute>(object->Attributes(), "Value");
  struct {
    const char* text;
    int32_t number;
  } cases[] = {{"", 0}, {"12", 12}, {"0x1F", 31}, {"abc", 0}, {"0xZZ", 0}};
  // Unlike the address, which throws on a text that is no number, this read falls back to 0, also
  // for a "0x" prefix without valid digits.
  for (auto& c : cases) {
    value->SetAsString(c.text);
    EXPECT_EQ(value->AsIntegerOrZero(), c.number) << c.text;
  }

  // The seven gateway kinds are the ones a unit agent copies, text parameters among them; a
  // plain text is not.
  auto* text = New<TStringQaldoAttribute>(object->Attributes(), "Text");
  auto* number = New<TIntegerQaldoAttribute>(object->Attributes(), "Number");
  EXPECT_TRUE(IsCopiedQaldoAttribute(flag));
  EXPECT_TRUE(IsCopiedQaldoAttribute(value));
  EXPECT_TRUE(IsCopiedQaldoAttribute(number));
  EXPECT_TRUE(IsCopiedQaldoAttribute(text));
  EXPECT_FALSE(IsCopiedQaldoAttribute(object->TagName));
}

}  // namespace
