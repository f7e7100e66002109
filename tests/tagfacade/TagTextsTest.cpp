// Tag texts ("38 : Lighting"), their parts and display forms, and the sorted lists of the
// gateway's projects, networks, applications, groups and levels.
#include <clocale>

#include "TagTestSupport.h"
#include "kel_common/Kel_Exception.h"
#include "support/GermanLocale.h"
#include "tagfacade/TagTexts.h"

using namespace ttest;

// Both parts are trimmed before joining, and the separator comes from a module-wide setting, so
// these results hold only while it is ":".
TEST(TagTexts, AddressAndNameAreJoinedAndSplitBySeparator) {
  EXPECT_EQ(MakeTagText(" 38 ", " Lighting "), "38 : Lighting");
  EXPECT_EQ(TagTextName("38 : Lighting"), "Lighting");
  // A text without a separator counts as name and as address alike, so both splitters give back
  // the whole text, trimmed.
  EXPECT_EQ(TagTextName(" Lighting "), "Lighting");
  // Names end at 32 characters, the width that padded results elsewhere in this suite also have:
  // forty x come back as thirty-two.
  EXPECT_EQ(TagTextName(std::string(40, 'x')), std::string(32, 'x'));
  // Only the first separator splits; the second one, behind the bar, is left in the part that is
  // dropped.
  EXPECT_EQ(TagTextAddress("FE : Upstairs | more : text"), "FE");
  EXPECT_EQ(TagTextAddress(" Lighting "), "Lighting");
  std::string buffer;
  // The buffer form pads a one-digit address to two digits, so "5" becomes "05".
  TagTextToAddressBuffer("5 : Five", buffer);
  EXPECT_EQ(buffer, "05");
  TagTextToNameBuffer("00 : HOME", buffer);
  EXPECT_EQ(buffer, "HOME");

  // Addresses are hexadecimal, with or without "$" and in either case: 1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ParseTagAddress("$1F "), 31);
  EXPECT_EQ(ParseTagAddress(" fe"), 254);
  EXPECT_THROW(ParseTagAddress("Lighting"), EConvertError);
  // The decimal form is three digits wide: 0A is 10 and gives "010", 38 is 3 * 16 + 8 = 56 and
  // gives "056".
  EXPECT_EQ(DecimalTagAddress("FF"), "255");
  EXPECT_EQ(DecimalTagAddress("0A"), "010");
  EXPECT_EQ(DecimalTagAddress("38"), "056");

  SetTagSeparator("-");
  EXPECT_EQ(MakeTagText("38", "Lighting"), "38 - Lighting");
  EXPECT_EQ(TagTextName("38 - Lighting"), "Lighting");
  // The setting outlives the test, so it must go back to ":" or the texts in later tests would no
  // longer split.
  SetTagSeparator(":");

  EXPECT_EQ(BoolText(true), "TRUE");
  EXPECT_EQ(TagTypeCaption(3), "Group Address");
  EXPECT_EQ(TagTypeCaption(6), "Undefined");
}

TEST(TagTexts, ItemsAreShownInEachDisplayMode) {
  struct Case {
    TDataDisplay Mode;
    std::string Item, Shown;
  };
  for (const Case& c : std::vector<Case>{
           // The parts keep their blanks: only the tag text trims them.
           {TDDTag, "38 : Lighting", " Lighting"},
           {TDDHex, "38 : Lighting", "38 "},
           {TDDTag, " 38 :Lighting ", "Lighting "},
           {TDDInt, "38 : Lighting", "056"},
           {TDDHexAndTag, "38 : Lighting", "38 : Lighting"},
           {TDDIntAndTag, "38 : Lighting", "056 : Lighting"},
           {TDDTag, "Lighting", "Lighting"},
           {TDDIntAndTag, "Lighting", "Lighting"},
           // A trailing part after a bar stays as it is when the item also holds " ; ".
           {TDDIntAndTag, "0A : Ten ; x | 3 : tail", "010 : Ten ; x | 3 : tail"},
       })
    EXPECT_EQ(FormatTagText(c.Mode, c.Item), c.Shown) << c.Item << " mode " << int(c.Mode);
}

TEST(TagTexts, ListsSortByAddressOrDescription) {
  TTagStrings list = {"FE : net", "38 : Lighting", "0A : Ten"};
  SortTagList(list, TSFAddress);
  EXPECT_EQ(list, (TTagStrings{"0A : Ten", "38 : Lighting", "FE : net"}));
  // Case is ignored here: "net" falls between "Lighting" and "Ten", where a comparison by
  // character code would put it last.
  SortTagList(list, TSFDescription);
  EXPECT_EQ(list, (TTagStrings{"38 : Lighting", "FE : net", "0A : Ten"}));
  TTagStrings same = {"02 : b", "01 : B"};
  SortTagList(same, TSFDescription);  // equal keys keep their order
  EXPECT_EQ(same, (TTagStrings{"02 : b", "01 : B"}));
  // Sorting by nothing leaves the description order of the earlier call in place.
  SortTagList(list, TSFNone);
  EXPECT_EQ(list.front(), "38 : Lighting");

  // Names as a German reader orders them, whatever their case: umlauts among their letters,
  // the ligature as the letters it joins, and a letter with a caron beside the plain one.
  {
    // The block bounds the lifetime of the locale object, so the lists after it are not compared
    // under German collation.
    TGermanLocale german(LC_COLLATE);
    TTagStrings names = {"01 : ZIMMER", "02 : \u0161al",    "03 : \u00C4USSEN", "04 : \u0152uvre",
                         "05 : Sand",   "06 : \u00E4ussen", "07 : \u0160ALZ",   "08 : Ober"};
    SortTagList(names, TSFDescription);
    // The ligature sorts as "oe", hence after "Ober". The caron counts as a plain s, which gives
    // sal, salz, sand.
    EXPECT_EQ(names,
              (TTagStrings{"03 : \u00C4USSEN", "06 : \u00E4ussen", "08 : Ober", "04 : \u0152uvre",
                           "02 : \u0161al", "07 : \u0160ALZ", "05 : Sand", "01 : ZIMMER"}));
  }

  TTagStrings all;
  // For "all" the sort order asked for has no effect: the index is the application number, and a
  // number without a name shows its two hex digits.
  FillApplicationList("all", all, TSFDescription);
  ASSERT_EQ(all.size(), 256u);
  EXPECT_EQ(all[0], "00");
  EXPECT_EQ(all[56], "Lighting");
  EXPECT_EQ(all[202], "Control");
  EXPECT_EQ(all[255], "Unused");
}

TEST_F(TagApiTest, ListsHoldTheGatewaysItemsAsTagTexts) {
  // The stale entry proves that filling replaces the content of the list instead of adding to it.
  TTagStrings list = {"stale"};
  FillProjectList(list, TSFNone);
  EXPECT_EQ(list, (TTagStrings{"00 : HOME", "01 : BRIDGED", "02 : TWELVE_CHARS"}));
  FillProjectList(list, TSFDescription);
  EXPECT_EQ(list, (TTagStrings{"01 : BRIDGED", "00 : HOME", "02 : TWELVE_CHARS"}));

  // An empty or unknown project leaves an empty list and raises nothing.
  FillNetworkList("", list, TSFAddress);
  EXPECT_TRUE(list.empty());
  FillNetworkList("05 : NOWHERE", list, TSFAddress);
  EXPECT_TRUE(list.empty());
  FillNetworkList("00 : HOME", list, TSFAddress);
  EXPECT_EQ(list, (TTagStrings{"FD : Upstairs", "FE : Main"}));
  // The bridge network comes first in the fixture, so the local network is not simply the first
  // one.
  EXPECT_EQ(LocalNetworkNameByTag("00 : HOME"), "Main");
  // The network is found by its name alone, whatever the case; "xx" is no address and is ignored.
  // The result is padded to 32 characters.
  EXPECT_EQ(NetworkAddressByTag("00 : HOME", "xx : main"), "FE" + std::string(30, ' '));

  FillApplicationList("00 : HOME", list, TSFDescription);
  // Application 56 stands in both networks under different names but is listed once, with the name
  // from the first network.
  EXPECT_EQ(list, (TTagStrings{"88 : Heating", "38 : Lights Up"}));

  // Main calls this application "Lighting", so it is found by address 38 and not by the name
  // given.
  FillGroupList("00 : HOME", "FE : Main", "38 : Lights Up", list, TSFAddress);
  EXPECT_EQ(list, (TTagStrings{"00 : Hall", "01 : Kitchen", "03 : Porch", "FF : <Unused>"}));
  // The network, in contrast, goes by name: FE exists, yet "Cellar" finds nothing.
  FillGroupList("00 : HOME", "FE : Cellar", "38 : Lights Up", list, TSFAddress);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(GroupCountByTag("00 : HOME", "FE : Main", "38 : Lights Up"), 4);
  // Groups 0, 1 and 3 are taken, so 2 is the lowest free number.
  EXPECT_EQ(FreeGroupAddressByTag("00 : HOME", "FE : Main", "38"), "02" + std::string(30, ' '));

  // Both levels carry one name: each is listed with the later one's address.
  FillLevelList("00 : HOME", "FE : Main", "38 : Lights Up", "1 : Kitchen", list, TSFAddress);
  EXPECT_EQ(list, (TTagStrings{"C8 : Dim", "C8 : Dim"}));
  // An empty group text has no address to convert and raises, unlike an empty project, which only
  // empties the list.
  EXPECT_THROW(FillLevelList("00 : HOME", "FE : Main", "38 : Lights Up", "", list, TSFAddress),
               EConvertError);
  FillLevelList("", "FE : Main", "38", "1", list, TSFAddress);
  EXPECT_TRUE(list.empty());
}
