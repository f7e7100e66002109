/*
 * Starts and ends the Olva preferences on a temporary key store and program folder, and checks the
 * settings, the country table and the text filters for digits and phone numbers. Values and the
 * country file must be stored before InitialiseOlvaPreferences, which reads them into the settings
 * and the table. LookUpCountryName and BuildCountryTable read the file themselves and need no
 * start. FinaliseOlvaPreferences takes the settings out and empties the table. The key filters at
 * the end use none of this state.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "support/KeyStoreFolder.h"
#include "olva/model/OlvaPreferences.h"

using plat::THive;
using plat::TKeyStore;

namespace {

// A key store and a program folder of its own; the module is started by each test.
class OlvaPreferencesTest : public TKeyStoreFolderTest {
 protected:
  // Each test starts the preferences itself, on a program folder and key store of its own.
  void SetUp() override {
    TKeyStoreFolderTest::SetUp();
    setenv("OLVA_HOME", Dir.c_str(), 1);
  }
  void TearDown() override {
    // Also runs for tests that never started the preferences or have ended them already, so ending
    // twice or without a start has to be harmless.
    FinaliseOlvaPreferences();
    unsetenv("OLVA_HOME");
    TKeyStoreFolderTest::TearDown();
  }
  void WriteCountryFile(const std::string& text, const std::string& name = "country.dat") {
    // Binary mode keeps the line ends as given, so files with and without carriage returns can
    // both be tried; an existing file is replaced.
    std::ofstream(Dir + "/" + name, std::ios::binary) << text;
  }
  static void Store(const std::string& name, const std::string& value) {
    TKeyStore::Hive(THive::User).WriteString(OlvaPreferencesKey, name, value);
  }
  static std::string Stored(const std::string& name) {
    return TKeyStore::Hive(THive::User).ReadString(OlvaPreferencesKey, name);
  }
  static const Country* Find(const std::string& code) {
    // The comparison is exact and the table holds its codes in lower case, so 0a is found and 0A
    // is not. Null means no such country.
    for (const Country& country : CountryTable())
      if (country.Code == code) return &country;
    return nullptr;
  }
};

TEST_F(OlvaPreferencesTest, TheSettingsStartFromTheirDefaultsWhichTheUserHiveThenHolds) {
  Store("Modem Patch Transfer Delay", "5");
  InitialiseOlvaPreferences();
  const TOlvaPreferences& preferences = OlvaPreferences();
  EXPECT_EQ(PreferenceManager()->ApplicationKey, "\\Software\\Quarvelco\\Olva\\Preferences");
  EXPECT_EQ(preferences.ProjectTreeWidth->Value, 190);
  EXPECT_EQ(preferences.SerialCommunicationSpeed->Value, 0);
  EXPECT_FALSE(preferences.AllowEditingDownloadPlan->Value);
  EXPECT_EQ(preferences.SerialCommunicationPort->Value(), "");
  // The limits are recorded, not enforced on reading.
  EXPECT_EQ(preferences.ModemPatchTransferDelay->Value, 5);
  EXPECT_EQ(preferences.ModemPatchTransferDelay->Minimum, 10);
  EXPECT_EQ(preferences.ModemPatchTransferDelay->Maximum, 250);
  EXPECT_EQ(Stored("Project Tree Width"), "190");
  EXPECT_EQ(Stored("Don't detect disconnect after project transfer"), "False");
  EXPECT_EQ(Stored("Force transfer of complete audio library"), "False");
  EXPECT_EQ(GetProjectsFolder(), Dir + "/Projects");
}

// Settings of an earlier start left in the manager were loaded beside the new ones and kept
// the values of the key store they were loaded from.
TEST_F(OlvaPreferencesTest, AStartReplacesTheSettingsOfAnEarlierOneAndTheEndTakesThemOut) {
  InitialiseOlvaPreferences();
  const int started = PreferenceManager()->GetCount();
  // The stored value changes between two starts. An equal count with the new value shows that the
  // settings were replaced, not added to; the table grows to 14, the 13 built-in countries and
  // code 61.
  Store("Supported Country Codes", "61");
  InitialiseOlvaPreferences();
  EXPECT_EQ(PreferenceManager()->GetCount(), started);
  EXPECT_EQ(OlvaPreferences().SupportedCountryCodes->Value(), "61");
  EXPECT_EQ(CountryTable().size(), 14u);
  FinaliseOlvaPreferences();
  EXPECT_EQ(PreferenceManager()->GetCount(), started - 9);
  EXPECT_EQ(OlvaPreferences().SupportedCountryCodes, nullptr);
  EXPECT_TRUE(CountryTable().empty());
}

TEST_F(OlvaPreferencesTest, TheCountryTableHoldsTheBuiltInCountriesAndTheSupportedCodes) {
  WriteCountryFile("; countries\r\n09=Australia\r\n9C=Singapore\r\n0a=Austria\r\n", "Country.DAT");
  // Of the four codes, 61 and 0A are added after the 13 built-in ones, giving 15. zz is no
  // hexadecimal number and 9c is there already, so neither adds a country. The file is found
  // although its name is written Country.DAT.
  Store("Supported Country Codes", "61, 0A, zz, 9c");
  InitialiseOlvaPreferences();
  const std::vector<std::string> codes = {"09", "26", "46", "50", "53", "6c", "7e", "9c",
                                          "9f", "fe", "a6", "b4", "b5", "61", "0a"};
  ASSERT_EQ(CountryTable().size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    const Country& country = CountryTable()[i];
    EXPECT_EQ(country.Code, codes[i]);
    EXPECT_EQ(country.MinRings, 2);
    EXPECT_EQ(country.MaxRings, country.Code == "9c" ? 3 : 9) << country.Code;
  }
  EXPECT_EQ(Find("09")->Name, "Australia");
  EXPECT_EQ(Find("0a")->Name, "Austria");
  EXPECT_EQ(Find("61")->Name, "Unknown [61]");

  struct Case {
    std::string Code;
    int32_t Min, Max;
  };
  // 9c has its own limit of 3 in either letter case; a code the table lacks, even an empty one,
  // falls back to 2 and 9.
  for (const Case& c :
       std::vector<Case>{{"9C", 2, 3}, {"9c", 2, 3}, {"b5", 2, 9}, {"zz", 2, 9}, {"", 2, 9}}) {
    int32_t minRings = 0, maxRings = 0;
    GetCountryRingLimits(c.Code, minRings, maxRings);
    EXPECT_EQ(minRings, c.Min) << c.Code;
    EXPECT_EQ(maxRings, c.Max) << c.Code;
  }
  std::vector<Country> byName = CountriesByName();
  EXPECT_EQ(byName.front().Name, "Australia");
  EXPECT_EQ(byName[1].Name, "Austria");
  EXPECT_TRUE(IsCountryKnown(0x61));
  EXPECT_FALSE(IsCountryKnown(0x62));
}

TEST_F(OlvaPreferencesTest, TheCountryFileNamesCountriesAndRefusesBrokenEntries) {
  // The indented line starting with a semicolon is a comment, so B4 stays unnamed. Keys of three
  // characters are passed over, and a name runs from the first equals sign to the line end,
  // keeping any later one.
  WriteCountryFile(
      "\n  ;B4=United Kingdom\n100=Test\nB5=United States\n7E=New Zealand = Aotearoa\n"
      "xyz=1\n");
  std::string name;
  EXPECT_TRUE(LookUpCountryName(0xb5, name));
  EXPECT_EQ(name, "United States");
  EXPECT_TRUE(LookUpCountryName(0x7e, name));
  EXPECT_EQ(name, "New Zealand = Aotearoa");
  EXPECT_FALSE(LookUpCountryName(0xb4, name));
  EXPECT_FALSE(LookUpCountryName(0x100, name));

  struct Case {
    std::string File;
    std::string Message;
  };
  for (const Case& c : std::vector<Case>{
           {"B5=United States\nG1=Nowhere\n", "Invalid country code [G1]"},
           {"B4=\nB5=United States\n", "No Country Name specified for county code B4"}}) {
    WriteCountryFile(c.File);
    try {
      // Code 26 is in neither file, so the search reads on to the broken line; asking for B5 in
      // the first file would return before it.
      LookUpCountryName(0x26, name);
      ADD_FAILURE() << c.Message;
    } catch (const ECountryFileError& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
  }
  // A country found before the broken line is reached; the table is built from every line.
  WriteCountryFile("B5=United States\nG1=Nowhere\n");
  EXPECT_TRUE(LookUpCountryName(0xb5, name));
  EXPECT_THROW(BuildCountryTable(), ECountryFileError);
}

TEST_F(OlvaPreferencesTest, WithoutACountryFileEveryCountryIsUnknown) {
  InitialiseOlvaPreferences();
  ASSERT_EQ(CountryTable().size(), 13u);
  EXPECT_EQ(CountryTable()[0].Name, "Unknown [09]");
  EXPECT_EQ(CountryTable()[12].Name, "Unknown [b5]");
}

TEST(OlvaKeyFilters, DigitAndPhoneNumberFiltersKeepTheCaretAfterTheSameCharacter) {
  // Backspace and escape pass the filter, so editing still works; a refused key becomes 0.
  for (char key : {'0', '9', '\b', '\x1b'}) EXPECT_EQ(FilterDigitKey(key), key);
  for (char key : {'a', ',', ' ', '-', '+'}) EXPECT_EQ(FilterDigitKey(key), 0) << key;
  for (char key : {',', ' ', '5'}) EXPECT_EQ(FilterPhoneNumberKey(key), key);
  EXPECT_EQ(FilterPhoneNumberKey('('), 0);

  struct Case {
    bool Phone;
    std::string Text;
    int SelStart;
    std::string Filtered;
    int Caret;
  };
  // The caret moves back by the number of characters dropped before it. In 12a3 with the caret at
  // 3 the a goes, leaving 2; in the phone text the two brackets go, taking 9 to 7.
  for (const Case& c : std::vector<Case>{{false, "12a3", 3, "123", 2},
                                         {false, "12a3", 4, "123", 3},
                                         {false, "x1y2", 0, "12", 0},
                                         {true, "(02) 9, 1", 9, "02 9, 1", 7},
                                         {false, "123", 2, "123", 2},
                                         // The caret counts characters, not bytes.
                                         {false, "\u00e91\u20ac2", 2, "12", 1},
                                         {true, "\u00e9 1", 3, " 1", 2}}) {
    TFilteredText result =
        c.Phone ? FilterPhoneNumberText(c.Text, c.SelStart) : FilterDigitText(c.Text, c.SelStart);
    EXPECT_EQ(result.Text, c.Filtered) << c.Text;
    EXPECT_EQ(result.SelStart, c.Caret) << c.Text;
  }
}

}  // namespace
