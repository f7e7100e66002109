/*
 * Exercises the typed attributes of a persistable object: reading and writing text, limits,
 * resets, change notifications, and references to or ownership of other objects. The fixture gives
 * each test a fresh workspace and a TStation, whose attributes are driven through their setters
 * and then compared by value, XML text and publications. Subscribers count the publications of an
 * attribute and of its object; they are attached after a read of the text, so that only the change
 * under test is counted. Helpers turn a refusal into its message, which lets tables of cases hold
 * accepted and refused input side by side.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <locale>

#include "KeshFixtures.h"
#include "keshxml/Kel_TBlobAttribute.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TDateAttribute.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "kel_common/Kel_Base64.h"

namespace {

// Ordinals follow the position from 0: emOff is 0, emModeB 1 and emAlways 2, so 3 is the first
// number refused.
const TEnumTypeInfo TModeInfo{{"emOff", "emModeB", "emAlways"}};

// An object with one attribute of every kind.
class TStation : public TPersistableObject {
  KEL_CLASS(TStation, TPersistableObject)
 public:
  using inherited::inherited;
  // These are shortcuts to the attributes entered in Attributes(); FindAttribute returns the same
  // objects by name.
  TStringAttribute* Phone1 = nullptr;
  TIntegerAttribute* Count = nullptr;
  TFloatAttribute* Gain = nullptr;
  TDateAttribute* Since = nullptr;
  TEnumeratedTypeAttribute* Mode = nullptr;
  TBooleanAttribute* Enabled = nullptr;
  TBlobAttribute* Audio = nullptr;
  TObjectReferenceAttribute* Peer = nullptr;
  TObjectAttribute* Owned = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Station");
    // Made through the class factory, which returns the general attribute type. The cast holds
    // because catString finds TStringAttribute, even after a second class is registered for that
    // kind.
    Phone1 = static_cast<TStringAttribute*>(
        TKelAttribute::CreateByKind(Attributes(), "Phone1", catString, "", true));
    Count = New<TIntegerAttribute>(Attributes(), "Count");
    Gain = New<TFloatAttribute>(Attributes(), "Gain");
    Since = New<TDateAttribute>(Attributes(), "Since");
    Mode = New<TEnumeratedTypeAttribute>(Attributes(), "Mode", &TModeInfo);
    Enabled = New<TBooleanAttribute>(Attributes(), "Enabled");
    Audio = New<TBlobAttribute>(Attributes(), "Audio");
    Peer = New<TObjectReferenceAttribute>(Attributes(), "Peer");
    Owned = New<TObjectAttribute>(Attributes(), "Owned");
  }
};

// Publications of one element.
struct TChangeCount {
  // Declared before Sub, so the counter exists before the subscriber is made and until after it is
  // gone.
  int Changes = 0;
  TOwned<TKeshElementStateSubscriber> Sub;
  // The callback holds the address of this counter, so a TChangeCount must stay where it was made
  // for as long as it subscribes.
  explicit TChangeCount(TKeshElement* e)
      : Sub(MakeOwned<TKeshElementStateSubscriber>(
            e, [this](TSubscriber*, TObject*, TMessageResult*, TClass) { ++Changes; })) {}
};

struct AttributeTest : ::testing::Test {
  // Declared before Device, so the station is destroyed while its workspace still exists.
  TOwned<TTestWorkSpace> WorkSpace = MakeOwned<TTestWorkSpace>();
  TOwned<TStation> Device = MakeOwned<TStation>(WorkSpace.get());

  // Sets the text on a fresh reader's view and tells what happened: the message of a
  // refusal (empty when accepted) and the publications of attribute and object.
  struct TOutcome {
    std::string Message;
    int AttributeChanges, ObjectChanges;
    bool Modified;
  };
  TOutcome Offer(TKeshAttribute* attribute, const std::string& text) {
    // Cleared first, so that a true value in the outcome comes from this one change.
    attribute->Modified = false;
    attribute->GetAsString();  // a reader acknowledged
    // Both are watched because a change of an attribute is published by the object that has it as
    // well. They are made after the read above and count only what SetAsString causes.
    TChangeCount onAttribute(attribute), onObject(Device.get());
    std::string message;
    try {
      attribute->SetAsString(text);
    } catch (const EKeshAttributeValidationException& e) {
      // Only validation refusals become a message; an exception of another type, such as one from
      // a malformed text, leaves Offer and reaches the test.
      message = e.Message;
    }
    return {message, onAttribute.Changes, onObject.Changes, attribute->Modified};
  }
};

template <class F>
std::string MessageOf(F action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  // A text that no case expects, so an action that fails to raise shows up as a mismatch of
  // messages.
  return "(nothing raised)";
}

TEST_F(AttributeTest, LimitsRefuseWithTheirMessageAndChangeNothing) {
  struct Case {
    std::string Attribute;
    std::function<void(TStation*)> Setup;
    std::string Text, Message, Stored;
  };
  // A MaxLength of 0 means no limit: the case with 5000 characters is accepted.
  auto maxLength = [](int n) { return [n](TStation* d) { d->Phone1->MaxLength = n; }; };
  // SetMin pulls the current value in at once. With a range of 2 to 9 the initial 0 becomes 2,
  // which is why the refused cases expect "2" as the stored value. A range of 0 to 0 limits
  // nothing, so -2147483648 passes.
  auto range = [](int min, int max) {
    return [=](TStation* d) { d->Count->SetMin(min), d->Count->SetMax(max); };
  };
  // The float limits are plain fields, and setting them leaves the value alone: with a minimum of
  // 1 the stored value is still 0 after the refusal of 0.5.
  auto floatRange = [](int min, int max) {
    return [=](TStation* d) { d->Gain->Min = min, d->Gain->Max = max; };
  };
  auto none = [](TStation*) {};
  const std::string twenty(20, '9');
  // An empty message marks an accepted text. "$A" is read as hexadecimal 10 and so exceeds the
  // maximum of 9. A mode is given by ordinal but stored as its identifier, so "2" ends as
  // "emAlways", while "Always" is no identifier and is refused.
  const std::vector<Case> cases = {
      {"Phone1", maxLength(20), twenty, "", twenty},
      {"Phone1", maxLength(20), twenty + "9", "Length of \"Phone1\" exceeded MaxLength of 20", ""},
      {"Phone1", maxLength(0), std::string(5000, 'x'), "", std::string(5000, 'x')},
      // characters, not UTF-8 bytes
      {"Phone1", maxLength(5), "ÄÖÜäö", "", "ÄÖÜäö"},
      {"Phone1", maxLength(5), "ÄÖÜäöß", "Length of \"Phone1\" exceeded MaxLength of 5", ""},
      {"Count", range(2, 9), "10", "Value of Integer greater than Max (9)", "2"},
      {"Count", range(2, 9), "1", "Value of Integer less than Min (2)", "2"},
      {"Count", range(2, 9), "9", "", "9"},
      {"Count", range(2, 9), "$A", "Value of Integer greater than Max (9)", "2"},
      {"Count", range(0, 0), "-2147483648", "", "-2147483648"},
      {"Count", none, "12abc", "\"12abc\" is not a valid integer", "0"},
      {"Gain", floatRange(0, 5), "5.5", "Value of Float greater than Max", "0"},
      {"Gain", floatRange(0, 5), "5", "", "5"},
      {"Gain", floatRange(1, 5), "0.5", "Value of Float less than Min", "0"},
      {"Mode", none, "3", "Invalid value", "emOff"},
      {"Mode", none, "Always", "Invalid value", "emOff"},
      {"Mode", none, "2", "", "emAlways"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Attribute + " <- " + c.Text);
    // A new station for each case keeps the limits and values of one case out of the next.
    Device = MakeOwned<TStation>(WorkSpace.get());
    c.Setup(Device.get());
    auto* attribute =
        static_cast<TKeshAttribute*>(Device->Attributes()->FindAttribute(c.Attribute));
    TOutcome outcome = Offer(attribute, c.Text);
    EXPECT_EQ(outcome.Message, c.Message);
    // The XML content is compared because it holds the identifier of an enumerated value, whereas
    // GetAsString may return a display text.
    EXPECT_EQ(attribute->GetXMLContent(), c.Stored);
    const bool accepted = c.Message.empty();
    // An accepted text is published exactly once by the attribute and once by the object; a
    // refused one by neither, and it leaves Modified false.
    EXPECT_EQ(outcome.AttributeChanges, accepted ? 1 : 0);
    EXPECT_EQ(outcome.ObjectChanges, accepted ? 1 : 0);
    EXPECT_EQ(outcome.Modified, accepted);
  }
}

TEST_F(AttributeTest, ARefusedValueIsTheNumberedErrorOfEnteredValues) {
  Device->Count->SetMax(9);
  try {
    Device->Count->SetValue(10);
    FAIL();
  } catch (const EKeshAttributeValidationException& e) {
    EXPECT_EQ(e.GetErrorID(), 101000);
    // The full message travels as the single parameter of the error, which fits the registered
    // text below: it consists of the placeholder "%1" alone.
    EXPECT_EQ(e.Params, TContentStrings{"Value of Integer greater than Max (9)"});
  }
  TKelError* error = ErrorManager()->FindError(101000, true);
  EXPECT_EQ(error->MessageText, "%1");
  EXPECT_EQ(error->Title, "Entered value is not allowed");
  EXPECT_EQ(error->HelpContext, 101000);
  EXPECT_EQ(error->DialogType, dtError);
}

TEST_F(AttributeTest, OnChangingMayDropReplaceOrForceAChange) {
  TStringAttribute* phone = Device->Phone1;
  // The limit is tested after the handler has run. "123456" would be too long, but the handler
  // cuts it to "1234", which is accepted.
  phone->MaxLength = 4;
  std::vector<std::string> offered;
  // The handler is called for an equal value too, with allow already false. What it leaves in
  // value and allow decides: "drop" differs from the old text but is held back, and "same" is
  // stored and published again.
  phone->OnChanging = [&](TKeshAttribute*, const std::string& old, std::string& value,
                          bool& allow) {
    // Recorded before the handler alters anything, so the list shows what was offered and not what
    // was stored.
    offered.push_back(old + ">" + value + (allow ? " allowed" : " equal"));
    if (value == "drop") allow = false;
    if (value.size() > 4) value.resize(4);  // the shortened text is the one tested
    if (value == "same") allow = true;
  };
  EXPECT_EQ(Offer(phone, "drop").AttributeChanges, 0);
  EXPECT_EQ(Offer(phone, "123456").Message, "");
  EXPECT_EQ(phone->GetAsString(), "1234");
  EXPECT_EQ(Offer(phone, "1234").AttributeChanges, 0);  // equal: nothing stored or told
  EXPECT_EQ(Offer(phone, "same").AttributeChanges, 1);
  EXPECT_EQ(Offer(phone, "same").AttributeChanges, 1);  // forced although equal
  EXPECT_EQ(offered,
            (std::vector<std::string>{">drop allowed", ">123456 allowed", "1234>1234 equal",
                                      "1234>same allowed", "same>same equal"}));

  // An empty text is parsed, so offered, on a text attribute
  EXPECT_EQ(Offer(phone, "").AttributeChanges, 1);
  EXPECT_EQ(offered.back(), "same> allowed");
}

TEST_F(AttributeTest, EmptyTextResetsByResetMode) {
  TIntegerAttribute* count = Device->Count;
  // The minimum is what a reset falls back to here: an empty text under mode 0 takes the value
  // from 7 to -5, not to 0.
  count->SetMin(-5);
  count->SetMax(10);
  struct Case {
    uint8_t Mode;
    std::string After;
  };
  // Modes 1 and 2 leave this integer at 7. The unknown mode 9 acts like mode 0.
  for (const Case& c : std::vector<Case>{{0, "-5"}, {1, "7"}, {2, "7"}, {9, "-5"}}) {
    count->SetValue(7);
    count->ResetMode = c.Mode;
    TOutcome outcome = Offer(count, "");
    EXPECT_EQ(count->GetAsString(), c.After) << int(c.Mode);
    // Clear of an integer is a change of its own
    EXPECT_EQ(outcome.AttributeChanges, c.After == "-5" ? 1 : 0) << int(c.Mode);
  }

  auto target = MakeOwned<TThing>(WorkSpace.get());
  target->SetOID("N9");
  // The path is "TEST|" followed by the OID of the target, the same form in which a reference is
  // written to XML. Under mode 2 an empty text resolves this default; under mode 0 it clears the
  // reference.
  Device->Peer->DefaultOID = "TEST|N9";
  Device->Peer->ResetMode = 2;
  Device->Peer->SetAsString("");
  EXPECT_EQ(Device->Peer->GetObject(), target.get());
  Device->Peer->ResetMode = 0;
  Device->Peer->SetAsString("");
  EXPECT_EQ(Device->Peer->GetObject(), nullptr);
}

TEST_F(AttributeTest, IntegerBoundsPullTheValueInWithoutANotification) {
  TIntegerAttribute* count = Device->Count;
  count->SetValue(7);
  count->Modified = false;
  count->GetAsString();
  TChangeCount seen(count);
  // The bound set last wins: a maximum of 5 takes the 7 down to 5, and the minimum of 10 then
  // lifts it to 10. Code that relies on notifications does not hear of either step, and Modified
  // stays false.
  count->SetMax(5);
  EXPECT_EQ(count->GetValue(), 5);
  count->SetMin(10);
  EXPECT_EQ(count->GetValue(), 10);
  EXPECT_EQ(seen.Changes, 0);
  EXPECT_FALSE(count->Modified);
}

TEST_F(AttributeTest, TextReadAsInteger) {
  struct Case {
    std::string Text;
    int32_t Value;
  };
  // Reading does not raise on bad text: leading digits count, and text without them gives 0. A
  // lower-case "0x" at the start selects hexadecimal, but the same digits after "0X" or a leading
  // space read as 1. "0xFFFFFFFF" fills all 32 bits and so becomes -1.
  const std::vector<Case> cases = {
      {"0x1F", 31},    {"00x1f", 31}, {"0x 1F ", 31},     {" 0x 1F ", 1}, {"0xZZ", 0}, {"0X1F", 1},
      {"-12abc", -12}, {"", 0},       {"0xFFFFFFFF", -1}, {"12.7", 12},   {"1,5", 1},  {"abc", 0},
  };
  for (const Case& c : cases) {
    Device->Phone1->SetAsString(c.Text);
    EXPECT_EQ(Device->Phone1->GetAsInteger(), c.Value) << '"' << c.Text << '"';
  }
}

TEST_F(AttributeTest, EnumeratedValuesReadOrdinalsIdentifiersAndDisplayTextsAndWriteIdentifiers) {
  // The repository finds the list of values by the address of this table, so the table has to stay
  // in place while attributes use it.
  static const TEnumTypeInfo info{{"lvLow", "lvMid", "lvHigh"}};
  // Only two texts for three values; the last value has none and is shown by its identifier.
  SetEnumDisplayTexts(&info, {"Low level", "Middle level"});
  auto* level = New<TEnumeratedTypeAttribute>(Device->Attributes(), "Level", &info);
  EXPECT_EQ(level->Kind, catInteger);

  struct Case {
    std::string Text;
    int32_t Ordinal;  // -1: refused
  };
  // Identifiers match without regard to case, display texts only exactly: "LVMID" is taken and
  // "middle level" refused. Spaces are not trimmed, so "lvHigh " is refused too.
  const std::vector<Case> cases = {
      {"1", 1},
      {"2", 2},
      {"LVMID", 1},
      {"lvhigh", 2},
      {"Middle level", 1},
      {"3", -1},
      {"middle level", -1},
      {"Middle", -1},
      {"-1", -1},
      {"lvHigh ", -1},
  };
  for (const Case& c : cases) {
    // Every accepted text leads to 1 or 2, so starting from 0 tells an accepted text from one that
    // changed nothing.
    level->SetValue(0);
    std::string message = MessageOf([&] { level->SetAsString(c.Text); });
    if (c.Ordinal < 0) {
      EXPECT_EQ(message, "Invalid value") << c.Text;
      EXPECT_EQ(level->GetValue(), 0) << c.Text;
    } else {
      EXPECT_EQ(level->GetValue(), c.Ordinal) << c.Text;
    }
  }

  level->SetValue(1);
  EXPECT_EQ(level->GetAsString(), "Middle level");
  // Readers see the display text but XML gets the identifier, so saved data does not depend on how
  // the values are worded.
  EXPECT_EQ(level->GetXMLContent(), "lvMid");
  EXPECT_EQ(level->GetXML(), "<Level>lvMid</Level>");
  level->SetValue(2);
  EXPECT_EQ(level->GetAsString(), "lvHigh");  // no display text given: the identifier

  // One list per type, shared and named after the last attribute made over it
  TEnumeratedValues* values = level->GetEnumValues();
  EXPECT_EQ(values, EnumeratedControllerRepository()->ValuesFor(&info));
  EXPECT_EQ(values->GetName(), "Level.EnumValues");
  EXPECT_EQ(values->GetCount(), 3);
  // An item is named after its identifier with the ordinal in brackets.
  EXPECT_EQ(values->GetItem(1)->GetName(), "lvMid[1]");
  EXPECT_EQ(values->GetAsString(), "TEnumeratedValues");
  EXPECT_EQ(level->FindElement("enumValues"), values);
  EXPECT_EQ(level->PropertyCall("ENUMVALUES"), values);
  EXPECT_EQ(MessageOf([&] { level->PropertyCall("Items"); }),
            "\"Items\" is an unknown property of TEnumeratedTypeAttribute");
  // Assigning an item of the list selects its ordinal, here 0 for lvLow.
  level->AssignElement(values->GetItem(0));
  EXPECT_EQ(level->GetValue(), 0);

  // More texts than values: the earlier ones are set, then the list refuses
  EXPECT_EQ(MessageOf([&] {
              SetEnumDisplayTexts(&info, {"a", "b", "c", "d"});
            }),
            "List index out of bounds (3)");
  EXPECT_EQ(values->GetItem(2)->DisplayText, "c");
}

TEST_F(AttributeTest, AnEnumeratedTypeNotStartingAtZeroClearsToOrdinalZero) {
  // The second member is the ordinal of the first value: dOne is 1 and dTwo is 2. A new attribute
  // starts at 1, the lowest ordinal.
  static const TEnumTypeInfo info{{"dOne", "dTwo"}, 1};
  auto* day = New<TEnumeratedTypeAttribute>(Device->Attributes(), "Day", &info);
  EXPECT_EQ(day->GetValue(), 1);
  EXPECT_EQ(MessageOf([&] { day->SetValue(0); }), "Invalid value");
  day->SetValue(2);
  // Clear sets 0 without the check that makes SetValue(0) raise. No identifier belongs to that
  // ordinal, so the XML content is empty.
  day->Clear();
  EXPECT_EQ(day->GetValue(), 0);
  EXPECT_TRUE(day->IsEmpty());
  EXPECT_EQ(day->GetXMLContent(), "");  // read back, an empty element keeps the cleared 0
  // Position 0 requires the message to begin with this text; more may follow it.
  EXPECT_EQ(MessageOf([] {
              New<TEnumeratedTypeAttribute>(nullptr, "X", nullptr);
            }).find("Cannot create a Enumerated Attribute without a Enumerated Type"),
            0u);
}

TEST_F(AttributeTest, BooleansReadOnlyTheTrueText) {
  TBooleanAttribute* enabled = Device->Enabled;
  struct Case {
    std::string Text;
    bool Value;
  };
  // Spaces around the text and its case are ignored. Whatever else does not match the true text
  // counts as false instead of being refused, even "yes" and "1".
  for (const Case& c : std::vector<Case>{{" true ", true},
                                         {"TRUE", true},
                                         {"yes", false},
                                         {"1", false},
                                         {"True", true},
                                         {"False", false}}) {
    // Starting from the opposite value makes each text prove that it really sets the result.
    enabled->SetValue(!c.Value);
    enabled->SetAsString(c.Text);
    EXPECT_EQ(enabled->GetValue(), c.Value) << c.Text;
  }
  enabled->SetValue(true);
  EXPECT_EQ(enabled->GetXML(), "<Enabled>True</Enabled>");
  EXPECT_EQ(enabled->GetAsInteger(), 1);
  EXPECT_EQ(enabled->GetAsVariant(), TVariant(true));
  // The new text replaces the old one rather than joining it: " on" is now true and "True" reads
  // as false.
  enabled->TrueText = "On";
  enabled->SetAsString(" on");
  EXPECT_TRUE(enabled->GetValue());
  enabled->SetAsString("True");
  EXPECT_FALSE(enabled->GetValue());
  EXPECT_EQ(enabled->GetAsString(), "False");
  // A variant is converted by its value, so the number 1 gives true although the text "1" gives
  // false.
  enabled->SetAsVariant(TVariant(1));
  EXPECT_TRUE(enabled->GetValue());
}

TEST_F(AttributeTest, ABlobRoundTripsThroughBase64Silently) {
  TBlobAttribute* audio = Device->Audio;
  EXPECT_EQ(audio->GetAsString(), "");
  EXPECT_TRUE(audio->IsEmpty());
  // The length is passed because the first byte is zero and would otherwise end the string at
  // once.
  const std::string threeBytes("\x00\xFF\x80", 3);
  // The 24 bits of 00 FF 80 split into the groups 0, 15, 62 and 0, which Base64 writes as A, P, +
  // and A.
  const std::string text = Base64Encode(threeBytes);
  EXPECT_EQ(text, "AP+A");

  TOutcome outcome = Offer(audio, text);
  EXPECT_EQ(audio->GetStream(), (TByteArray{0x00, 0xFF, 0x80}));
  EXPECT_EQ(audio->GetAsString(), text);
  EXPECT_EQ(audio->GetXML(), "<Audio>AP+A</Audio>");
  std::string out = "<Device>";
  // AppendXML adds to the text already there, unlike GetXML, which returns the element alone.
  audio->AppendXML(out);
  EXPECT_EQ(out, "<Device><Audio>AP+A</Audio>");
  // A blob publishes nothing and leaves Modified false, although its content did change from empty
  // to three bytes.
  EXPECT_EQ(outcome.AttributeChanges + outcome.ObjectChanges, 0);
  EXPECT_FALSE(outcome.Modified);

  // A text that cannot be decoded raises before the stored bytes are touched; the three bytes are
  // still there afterwards.
  EXPECT_THROW(audio->SetAsString("AP+A!"), EConvertError);
  EXPECT_EQ(audio->GetStream().size(), 3u);
  EXPECT_TRUE(audio->GetAsVariant().IsEmpty());
  audio->SetAsString("");
  EXPECT_TRUE(audio->IsEmpty());
}

// A user locale with a comma as the decimal separator and a full stop for thousands.
struct TCommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The byte value 3 asks for groups of three digits, so a plain stream would write 1234.25 as
  // 1.234,25 under this locale.
  std::string do_grouping() const override { return "\3"; }
};

struct TScopedLocale {
  std::locale Old;
  // std::locale::global returns the locale it replaces. The destructor puts that one back even
  // when a test ends early, so later tests are not affected.
  explicit TScopedLocale(const std::locale& l) : Old(std::locale::global(l)) {}
  ~TScopedLocale() { std::locale::global(Old); }
};

// Every value reads back from its text bit for bit, so that saving and loading a project
// never changes it; the text is the shortest that does.
TEST_F(AttributeTest, FloatTextsReadBackToTheSameValue) {
  struct FloatCase {
    double Value;
    std::string Text;
  };
  // The plain form reaches down to 0.0001, while 1e-7 and 1e15 are written with an exponent. Its
  // sign is kept on a negative zero, and the last rows cover the ends of the range of a double.
  for (const FloatCase& c :
       std::vector<FloatCase>{{0.1, "0.1"},
                              {1.0 / 3, "0.3333333333333333"},
                              {0.1 + 0.2, "0.30000000000000004"},
                              {1e-7, "1E-7"},
                              {0.0001, "0.0001"},
                              {123456789.123456789, "123456789.12345679"},
                              {100, "100"},
                              {1e15, "1E15"},
                              {-0.0, "-0"},
                              {0.0, "0"},
                              {-2.5e-300, "-2.5E-300"},
                              {1.7976931348623157e308, "1.7976931348623157E308"},
                              {5e-324, "5E-324"},
                              {2.2250738585072014e-308, "2.2250738585072014E-308"}}) {
    Device->Gain->SetValue(c.Value);
    EXPECT_EQ(Device->Gain->GetXMLContent(), c.Text);
    // An unrelated value in between, so that a read which stores nothing cannot pass.
    Device->Gain->SetValue(42);
    Device->Gain->SetXMLValue(c.Text);
    double read = Device->Gain->GetValue();
    // Compares bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&read, &c.Value, sizeof read), 0) << c.Text;
  }
}

TEST_F(AttributeTest, FloatsAndDatesAreWrittenWithAFullStopWhateverTheLocale) {
  // The locale takes ownership of the facet, so the object made with new needs no delete here.
  TScopedLocale comma(std::locale(std::locale::classic(), new TCommaDecimals));
  struct FloatCase {
    double Value;
    std::string Text;
  };
  for (const FloatCase& c : std::vector<FloatCase>{{1.5, "1.5"},
                                                   {-1234.25, "-1234.25"},
                                                   {0.1, "0.1"},
                                                   {1e20, "1E20"},
                                                   {1.5e-7, "1.5E-7"}}) {
    Device->Gain->SetValue(c.Value);
    EXPECT_EQ(Device->Gain->GetXMLContent(), c.Text);
    Device->Gain->SetValue(0);
    Device->Gain->SetAsString(c.Text);
    EXPECT_EQ(Device->Gain->GetValue(), c.Value) << c.Text;
  }
  // The comma is refused even though the global locale uses it as the decimal separator. The value
  // checked next is the last one the loop stored.
  EXPECT_EQ(MessageOf([&] { Device->Gain->SetAsString("1,5"); }),
            "'1,5' is not a valid floating point value");
  EXPECT_EQ(Device->Gain->GetValue(), 1.5e-7);

  struct DateCase {
    TDateTimeParts Parts;
    std::string Text;
  };
  // The time is left out when it is midnight, and the fraction when there are no milliseconds.
  for (const DateCase& c :
       std::vector<DateCase>{{{2024, 2, 29}, "2024-02-29"},
                             {{2024, 2, 29, 13, 5, 9}, "2024-02-29 13:05:09"},
                             {{1999, 12, 31, 23, 59, 59, 250}, "1999-12-31 23:59:59.250"},
                             {{1899, 12, 29, 6}, "1899-12-29 06:00:00"}}) {
    TDateTime value = EncodeDateTimeParts(c.Parts);
    Device->Since->SetValue(value);
    EXPECT_EQ(Device->Since->GetXMLContent(), c.Text);
    Device->Since->Clear();
    Device->Since->SetAsString(c.Text);
    // The tolerance is in days: 1e-9 of a day is below a tenth of a millisecond, finer than the
    // text can express.
    EXPECT_NEAR(Device->Since->GetValue(), value, 1e-9) << c.Text;
  }
  // Before day 0, 30 December 1899, the time of day adds to the size of the negative number. The
  // 29th is -1 and 06:00 is a quarter of a day, which gives -1.25 and not -0.75.
  EXPECT_EQ(EncodeDateTimeParts({1899, 12, 29, 6}), -1.25);
  EXPECT_THROW(Device->Since->SetAsString("29.02.2024"), EConvertError);
}

TEST_F(AttributeTest, ADateChangeRunsItsOnChangeInsideTheBracketToo) {
  int handlerCalls = 0;
  Device->Since->OnChange = [&](TKeshAttribute*) { ++handlerCalls; };
  TOutcome outcome = Offer(Device->Since, "2020-01-01");
  // The handler of a date runs twice for one change while subscribers hear of it once, so such a
  // handler must bear being repeated.
  EXPECT_EQ(handlerCalls, 2);
  EXPECT_EQ(outcome.AttributeChanges, 1);
  EXPECT_EQ(outcome.ObjectChanges, 1);
  EXPECT_EQ(Offer(Device->Since, "2020-01-01").AttributeChanges, 0);
}

TEST_F(AttributeTest, ConversionsAKindDoesNotSupport) {
  struct Case {
    std::function<void()> Read;
    std::string Message;
  };
  TStation* d = Device.get();
  // The message names the kind of the attribute but not the type asked for. Mode is reported as
  // catInteger because that is the Kind of an enumerated attribute.
  const std::vector<Case> cases = {
      {[d] { d->Count->GetAsDateTime(); }, "Error Converting from catInteger to <Unspecified>"},
      {[d] { d->Gain->GetAsInteger(); }, "Error Converting from catFloat to <Unspecified>"},
      {[d] { d->Since->GetAsFloat(); }, "Error Converting from catDate to <Unspecified>"},
      {[d] { d->Phone1->GetAsBoolean(); }, "Error Converting from catString to <Unspecified>"},
      {[d] { d->Enabled->GetAsDateTime(); }, "Error Converting from catBoolean to <Unspecified>"},
      {[d] { d->Audio->GetAsInteger(); }, "Error Converting from catBlob to <Unspecified>"},
      {[d] { d->Mode->GetAsDateTime(); }, "Error Converting from catInteger to <Unspecified>"},
      {[d] { d->Peer->GetAsVariant(); }, "Attribute type is catObject, \"value\" cannot be read"},
      {[d] { d->Owned->SetAsVariant(TVariant(1)); },
       "Attribute type is catObject, \"value\" cannot be set"},
      {[d] { d->Owned->SetAsString("x"); }, "Attribute type is catObject, AsString cannot be set"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.Read), c.Message);

  // and the ones they do
  d->Phone1->SetAsString("2.5");
  EXPECT_EQ(d->Phone1->GetAsFloat(), 2.5);
  d->Count->SetAsVariant(TVariant(2.5));  // rounded half to even
  EXPECT_EQ(d->Count->GetValue(), 2);
  // A text in a variant is read like any other text, so "1" selects the ordinal 1.
  d->Mode->SetAsVariant(TVariant("1"));
  EXPECT_EQ(d->Mode->GetAsFloat(), 1.0);
  d->Since->SetAsVariant(TVariant("2001-02-03"));
  EXPECT_EQ(d->Since->GetAsString(), "2001-02-03");
}

TEST_F(AttributeTest, TheFactoryMakesEveryRegisteredKind) {
  struct Case {
    kelAttrType Kind;
    std::string Class;
  };
  for (const Case& c : std::vector<Case>{{catString, "TStringAttribute"},
                                         {catInteger, "TIntegerAttribute"},
                                         {catFloat, "TFloatAttribute"},
                                         {catDate, "TDateAttribute"},
                                         {catObject, "TObjectAttribute"},
                                         {catBoolean, "TBooleanAttribute"},
                                         {catBlob, "TBlobAttribute"}}) {
    // The prefix keeps the new names apart from those the station already has. The lookup below
    // uses a small "x" to show that names are found without regard to case.
    TKeshAttribute* a = TKelAttribute::CreateByKind(Device->Attributes(), "X" + c.Class, c.Kind,
                                                    "made by kind", false);
    EXPECT_EQ(a->ClassName(), c.Class);
    EXPECT_EQ(a->Kind, c.Kind);
    EXPECT_EQ(Device->Attributes()->FindAttribute("x" + c.Class), a);
    EXPECT_EQ(a->GetKeshObject(), Device.get());
    EXPECT_EQ(a->Description, "made by kind");
    // The last argument of CreateByKind sets Active; an inactive attribute is still streamed.
    EXPECT_FALSE(a->Active);
    EXPECT_TRUE(a->IsStreamed());
  }
  // No class is registered for these two kinds, so creation by kind raises. A text attribute can
  // still take the kind catMemo, as SetMultiLine shows at the end.
  for (kelAttrType kind : {catMemo, catGUID})
    EXPECT_EQ(MessageOf([&] { TKelAttribute::CreateByKind(nullptr, "M", kind, "", true); }),
              "Attribute Type " + KelAttrTypeName(kind) + " does not have a registered class");

  EXPECT_EQ(MessageOf([] {
              // A class may be registered only once, even when the second attempt names another
              // kind.
              AttributeFactory()->RegisterClass(TBooleanAttribute::StaticClass(), catBlob);
            }),
            "Duplicate class");
  // A second class for a kind is listed but never found
  AttributeFactory()->RegisterClass(TTestText::StaticClass(), catString);
  EXPECT_EQ(AttributeFactory()->FindClass(catString), TStringAttribute::StaticClass());

  Device->Phone1->SetMultiLine(true);
  EXPECT_EQ(Device->Phone1->Kind, catMemo);
}

TEST_F(AttributeTest, AReferenceAttributeBindsNotifiesAndLetsItsTargetGo) {
  TObjectReferenceAttribute* peer = Device->Peer;
  // A plain pointer without an owner: the test frees the target itself further down to watch the
  // reference react.
  auto* target = New<TThing>(WorkSpace.get());
  target->SetOID("N7");
  target->Caption->SetValue("Hall");

  TOutcome outcome;
  {
    peer->GetAsString();
    TChangeCount onAttribute(peer), onObject(Device.get());
    peer->SetObject(target);
    outcome = {"", onAttribute.Changes, onObject.Changes, peer->Modified};
  }
  EXPECT_EQ(outcome.AttributeChanges, 1);
  EXPECT_EQ(outcome.ObjectChanges, 1);
  EXPECT_EQ(peer->GetXMLContent(), "TEST|N7");
  EXPECT_EQ(peer->GetXML(), "<Peer>TEST|N7</Peer>");
  // The target now shows its caption as its display text, and the text of the reference follows
  // it. The XML content remains the path.
  target->Attributes()->SetDisplayIndex(1);
  EXPECT_EQ(peer->GetAsString(), "Hall");
  EXPECT_EQ(peer->FindElement("Caption"), target->Caption);
  // An empty name stands for the attribute itself; other names are looked up in the target.
  EXPECT_EQ(peer->FindElement(""), peer);
  EXPECT_EQ(peer->PropertyCall("Caption"), target->Caption);
  EXPECT_EQ(MessageOf([&] { peer->SetAsString("x"); }), "Cannot set an Object with a string");

  // A change inside the target is not a change of the attribute
  peer->GetAsString();
  {
    TChangeCount onAttribute(peer);
    target->Caption->SetValue("Porch");
    EXPECT_EQ(onAttribute.Changes, 0);
  }

  // The target goes: the handler hears of it, the attribute publishes nothing
  int destroyedCalls = 0;
  peer->OnTargetDestroyed = [&](TKeshAttribute* sender) {
    EXPECT_EQ(sender, peer);
    ++destroyedCalls;
  };
  {
    TChangeCount onAttribute(peer);
    FreeObject(target);
    EXPECT_EQ(onAttribute.Changes, 0);
  }
  EXPECT_EQ(destroyedCalls, 1);
  EXPECT_EQ(peer->GetObject(), nullptr);
  EXPECT_TRUE(peer->IsNil());
  // Without a target, lookups by name answer null instead of raising.
  EXPECT_EQ(peer->FindElement("Caption"), nullptr);
  EXPECT_EQ(peer->PropertyCall("Caption"), nullptr);

  // A path read from XML resolves on first use
  auto later = MakeOwned<TThing>(WorkSpace.get());
  later->SetOID("N8");
  peer->SetXMLValue("TEST|N8");
  EXPECT_EQ(peer->GetObject(), later.get());
  // Clearing drops only the reference. The object lives on and is assigned again below.
  peer->Clear();
  EXPECT_EQ(peer->GetObject(), nullptr);
  peer->AssignElement(later.get());
  EXPECT_EQ(peer->GetObject(), later.get());
}

TEST_F(AttributeTest, AReferenceAttributeRefusesNestedAndVetoedChanges) {
  TObjectReferenceAttribute* peer = Device->Peer;
  auto first = MakeOwned<TThing>(WorkSpace.get());
  auto second = MakeOwned<TThing>(WorkSpace.get());
  peer->SetObject(first.get());

  // Inside its own bracket (from a handler) SetObject does nothing
  peer->OnChanging = [&](TKeshAttribute*, TKeshObject*, bool&, TKeshObject*&) {
    // Runs while SetObject(nullptr) is still in progress. The nested call is ignored, so the
    // attribute ends at null and not at second.
    peer->SetObject(second.get());
  };
  peer->SetObject(nullptr);
  EXPECT_EQ(peer->GetObject(), nullptr);

  // A handler that clears Allow keeps the old object; the bracket still closes
  bool veto = true;
  peer->OnChanging = [&](TKeshAttribute*, TKeshObject* old, bool& allow, TKeshObject*& next) {
    EXPECT_EQ(old, nullptr);
    // With veto set, the offered first is dropped and the attribute stays null. Without it, the
    // handler swaps in second, and that is the object stored.
    if (veto)
      allow = false;
    else
      next = second.get();  // replaces the offered object
  };
  peer->SetObject(first.get());
  EXPECT_EQ(peer->GetObject(), nullptr);
  // A change bracket left open would keep the attribute or its object in the updating state, so
  // both are checked after the veto.
  EXPECT_FALSE(peer->IsUpdating());
  EXPECT_FALSE(Device->IsUpdating());
  veto = false;
  peer->SetObject(first.get());
  EXPECT_EQ(peer->GetObject(), second.get());
}

TEST_F(AttributeTest, AnObjectAttributeOwnsItsObject) {
  TObjectAttribute* owned = Device->Owned;
  // Without an object the element is still written, with nothing but a line break between its
  // tags.
  EXPECT_EQ(owned->GetXML(), "<Owned>\r\n</Owned>");
  auto* first = New<TThing>(WorkSpace.get());
  bool firstFreed = false;
  // Subscribes to the object directly, so its end can be seen without touching the pointer after
  // it is freed.
  auto watch = MakeOwned<TKeshElementStateSubscriber>(first);
  watch->OnDestroyed = [&](TSubscriber*, TObject*, TMessageResult*, TClass) { firstFreed = true; };

  owned->SetObject(first);
  EXPECT_EQ(owned->GetObject(), first);
  // Taking over an object makes the station its parent, not the attribute.
  EXPECT_EQ(first->GetParent(), Device.get());
  EXPECT_EQ(owned->GetXMLTarget(), first);
  EXPECT_EQ(owned->FindElement("Caption"), first->Caption);
  EXPECT_EQ(owned->GetXML(), "<Owned>\r\n" + first->GetXML() + "</Owned>");

  // A change inside the held object is a change of the attribute, and of no other one
  owned->GetAsString();
  auto other = MakeOwned<TStation>(WorkSpace.get());
  // The attribute becomes the owner, so the object passed here needs no other holder.
  other->Owned->SetObject(New<TThing>(WorkSpace.get()));
  other->Owned->GetAsString();
  {
    TChangeCount onAttribute(owned), onOther(other->Owned);
    first->Caption->SetValue("Hall");
    EXPECT_EQ(onAttribute.Changes, 1);
    EXPECT_EQ(onOther.Changes, 0);
  }

  // Clear empties the held object but keeps it
  owned->Clear();
  EXPECT_EQ(owned->GetObject(), first);
  EXPECT_EQ(first->Caption->Value, "");

  // Another object replaces it and frees it; so does the attribute's end
  auto* second = New<TThing>(WorkSpace.get());
  owned->SetObject(second);
  EXPECT_TRUE(firstFreed);
  EXPECT_EQ(owned->GetObject(), second);
  // The OID serves as a probe: once the station is gone, a failed lookup in the workspace shows
  // that second was freed with it.
  second->SetOID("N2");
  Device.reset();
  EXPECT_EQ(WorkSpace->FindObjectByOID("N2"), nullptr);
}

// An object made on first use is there, fresh and owned, whichever way it is first reached;
// making it is no change of its owner or of the workspace.
TEST_F(AttributeTest, AnObjectAttributeMakesItsObjectOnFirstUse) {
  struct Case {
    const char* Use;
    std::function<void(TObjectAttribute*)> Reach;
  };
  // Each entry is a different first access, and each has to make the object on its own. The
  // results are dropped here; the loop then checks the object that was left behind.
  const std::vector<Case> cases = {
      {"read", [](TObjectAttribute* a) { a->GetObject(); }},
      {"written", [](TObjectAttribute* a) { a->GetXML(); }},
      {"loaded", [](TObjectAttribute* a) { a->GetXMLTarget(); }},
      {"evaluated", [](TObjectAttribute* a) { a->FindElement("Caption"); }},
  };
  for (const Case& c : cases) {
    auto station = MakeOwned<TStation>(WorkSpace.get());
    TObjectAttribute* owned = station->Owned;
    owned->MakeObjectOnFirstUse<TThing>();
    station->GetDisplayText();  // a reader acknowledged
    // Both the station's display text is read and the workspace flag cleared before the access, so
    // that any change caused by making the object would show.
    WorkSpace->SetModified(false);
    TChangeCount onStation(station.get());
    c.Reach(owned);
    auto* thing = dynamic_cast<TThing*>(owned->GetObject());
    ASSERT_NE(thing, nullptr) << c.Use;
    EXPECT_EQ(thing->GetParent(), station.get()) << c.Use;
    EXPECT_EQ(thing->GetWorkSpace(), WorkSpace.get()) << c.Use;
    EXPECT_EQ(thing->Caption->Value, "") << c.Use;
    EXPECT_EQ(owned->GetXML(), "<Owned>\r\n" + thing->GetXML() + "</Owned>") << c.Use;
    EXPECT_EQ(onStation.Changes, 0) << c.Use;
    EXPECT_FALSE(WorkSpace->GetModified()) << c.Use;
  }

  // Clear has nothing to empty; an object set by hand takes the place of the one to be made.
  TObjectAttribute* owned = Device->Owned;
  owned->MakeObjectOnFirstUse<TThing>();
  owned->Clear();
  // Looks at the reference directly because GetObject would make the object and hide that Clear
  // did not.
  EXPECT_EQ(owned->GetReference()->GetTarget(), nullptr);
  // Setting null counts as a choice too: it cancels the pending creation, and GetObject then
  // returns null instead of making a TThing.
  owned->SetObject(nullptr);
  EXPECT_EQ(owned->GetObject(), nullptr);
  owned->MakeObjectOnFirstUse<TThing>();
  auto* mine = New<TThing>(WorkSpace.get());
  owned->SetObject(mine);
  EXPECT_EQ(owned->GetObject(), mine);

  // What was written of a made object is read back into the one a new owner makes.
  dynamic_cast<TThing*>(owned->GetObject())->Caption->SetValue("Hall");
  auto copy = MakeOwned<TStation>(WorkSpace.get());
  copy->Owned->MakeObjectOnFirstUse<TThing>();
  // Loading reaches the copy's attribute before it has an object, so the object is made first and
  // the caption is then read into it.
  copy->LoadFromXMLText(Device->GetXML());
  auto* read = dynamic_cast<TThing*>(copy->Owned->GetObject());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Caption->Value, "Hall");
}

TEST_F(AttributeTest, ADeferredObjectThatCannotBeFoundLeavesTheDeferredState) {
  TObjectAttribute* owned = Device->Owned;
  owned->DeferredState = dsDeferred;
  owned->DeferredWorkSpace = WorkSpace.get();
  // An ID that no object in the workspace answers to, so resolving it has to fail.
  owned->DeferredSessionID = 999999;
  // With nothing held, the failure is about a missing object to load into. Only part of the
  // message is compared.
  EXPECT_NE(MessageOf([&] { owned->GetObject(); }).find("No object to load XML into"),
            std::string::npos);

  auto* held = New<TThing>(WorkSpace.get());
  owned->SetObject(held);
  // Now the attribute holds an object, so the unresolved ID itself is reported. The state falls
  // back to dsNone as the error is raised, and the next GetObject returns the held object instead
  // of failing again.
  owned->DeferredState = dsDeferred;
  EXPECT_EQ(MessageOf([&] { owned->GetObject(); }), "Unable to resolve ID to Object");
  EXPECT_EQ(owned->DeferredState, dsNone);
  EXPECT_EQ(owned->GetObject(), held);
}

}  // namespace
