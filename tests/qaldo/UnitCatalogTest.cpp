// The unit catalogue filled from its XML: lookups by code, catalogue number and firmware
// range, title keywords, default firmware, and the code rules for bridges, wireless, PC
// interface and labelling key units.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace qtest;

namespace {

const char* const kCatalogXml = R"(<UnitCatalog>
<ApprovalDate>2024-03-01</ApprovalDate>
<Author>Catalogue team</Author>
<Calculator>
<Calculator>
<MaxSupplyCurrent>2000</MaxSupplyCurrent>
<MinImpedance>1.5</MinImpedance>
</Calculator>
</Calculator>
<Units>
<Unit>
<UnitCode>DIM4</UnitCode>
<Description>Four channel dimmer</Description>
<UnitTitle>family=DIN Dimmers;CATEGORY=Output</UnitTitle>
<CatalogNumber>L5504D</CatalogNumber>
<AlternativeCatalogNumbers>L5504D2, L5504DX</AlternativeCatalogNumbers>
<FirmwareRevisions>
<FirmwareRevision><MinVersion>1.0</MinVersion><MaxVersion>1.9</MaxVersion><UnitType>DIM4</UnitType><UnitSpecName>dim4a</UnitSpecName></FirmwareRevision>
<FirmwareRevision><MinVersion>2.0</MinVersion><MaxVersion>2.10</MaxVersion><UnitType>DIM4</UnitType><UnitSpecName>DIM4B</UnitSpecName><IsDefault>True</IsDefault></FirmwareRevision>
</FirmwareRevisions>
<SubUnits>
<Unit>
<UnitCode>DIM4_SUB</UnitCode>
<Description>Dimmer channel</Description>
<CatalogNumber>L5504S</CatalogNumber>
<FirmwareRevisions>
<FirmwareRevision><MinVersion>1.0</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>DIMSUB</UnitType><UnitSpecName>DIM4B</UnitSpecName></FirmwareRevision>
</FirmwareRevisions>
</Unit>
</SubUnits>
</Unit>
<Unit>
<UnitCode>DIM4</UnitCode>
<Description>Four channel dimmer, second issue</Description>
<CatalogNumber>L5504E</CatalogNumber>
<FirmwareRevisions>
<FirmwareRevision><MinVersion>3.0</MinVersion><MaxVersion>3.9</MaxVersion><UnitType>DIM4</UnitType><UnitSpecName>DIM4C</UnitSpecName></FirmwareRevision>
</FirmwareRevisions>
</Unit>
<Unit>
<UnitCode>REL8</UnitCode>
<Description>Relay</Description>
<UnitTitle>x;Family=Relays</UnitTitle>
</Unit>
</Units>
</UnitCatalog>)";

class UnitCatalogTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    Ws = MakeOwned<TQaldoWorkSpace>();
    Catalog = MakeOwned<TQaldoUnitCatalog>(Ws.get());
    Catalog->LoadFromXMLText(kCatalogXml);
  }
  void TearDown() override {
    Catalog.reset();
    Ws.reset();
    QaldoTest::TearDown();
  }
  TUnitType* Type(int index) { return Catalog->Units->GetItem(index); }
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoUnitCatalog> Catalog;
};

TEST_F(UnitCatalogTest, TheCatalogueIsFilledFromItsXml) {
  ASSERT_EQ(Catalog->Units->GetCount(), 3);
  EXPECT_EQ(Catalog->Author->GetAsString(), "Catalogue team");
  ASSERT_NE(Catalog->GetCalculator(), nullptr);
  EXPECT_EQ(Catalog->GetCalculator()->MaxSupplyCurrent->GetValue(), 2000);
  EXPECT_EQ(Catalog->GetCalculator()->MinImpedance->GetValue(), 1.5);
  TUnitType* dimmer = Type(0);
  EXPECT_EQ(dimmer->FirmwareRevisions->GetCount(), 2);
  ASSERT_EQ(dimmer->SubUnits->GetCount(), 1);
  EXPECT_EQ(dimmer->SubUnits->GetItem(0)->UnitCode->GetAsString(), "DIM4_SUB");
  EXPECT_TRUE(dimmer->FirmwareRevisions->GetItem(1)->IsDefault->GetValue());
  EXPECT_EQ(dimmer->TCustomKeshObject::GetWorkSpace(), Ws.get());
}

TEST_F(UnitCatalogTest, TypesAreFoundByCodeAndCatalogueNumberDepthFirst) {
  TUnitType* sub = Type(0)->SubUnits->GetItem(0);
  EXPECT_EQ(FindUnitTypeByCode(Catalog->Units, "dim4_sub"), sub);
  EXPECT_EQ(FindUnitTypeByCode(Catalog->Units, "dim4"), Type(0));
  EXPECT_EQ(FindUnitTypeByCode(Catalog->Units, "KEY6"), nullptr);
  EXPECT_FALSE(Catalog->HasUnitCode("DIM4_SUB"));  // sub-units do not count
  EXPECT_TRUE(Catalog->HasUnitCode("rel8"));

  EXPECT_EQ(FindUnitTypeByCatalogNumber(Catalog->Units, "l5504d"), Type(0));
  EXPECT_EQ(FindUnitTypeByCatalogNumber(Catalog->Units, "l5504dx"), Type(0));
  EXPECT_EQ(FindUnitTypeByCatalogNumber(Catalog->Units, "L5504S"), sub);
  EXPECT_EQ(FindUnitTypeByCatalogNumber(Catalog->Units, "L5504E"), Type(1));
  // Part of an alternative is no alternative.
  EXPECT_EQ(FindUnitTypeByCatalogNumber(Catalog->Units, "5504D2"), nullptr);
}

TEST_F(UnitCatalogTest, DescriptionFilesFollowTheFirmwareRanges) {
  struct {
    const char* type;
    const char* version;
    const char* description;
  } cases[] = {
      {"DIM4", "1.0", "dim4a"},  {"dim4", "1.9", "dim4a"}, {"DIM4", "1.95", ""},
      {"DIM4", "2.10", "DIM4B"}, {"DIM4", "2.9", "DIM4B"}, {"DIM4", "3.5", "DIM4C"},
      {"DIMSUB", "5", "DIM4B"},  {"DIM4", "4.0", ""},      {"REL8", "1.0", ""},
  };
  for (auto& c : cases)
    EXPECT_EQ(GetUnitSpecName(Catalog->Units, c.type, c.version), c.description)
        << c.type << " " << c.version;

  EXPECT_TRUE(Catalog->IsSameUnitSpec("DIM4", "2.0", "dim4", "2.5"));
  EXPECT_FALSE(Catalog->IsSameUnitSpec("DIM4", "1.0", "DIM4", "2.0"));
  // Only top-level type names are looked up: the sub-unit's type resolves to nothing.
  EXPECT_FALSE(Catalog->IsSameUnitSpec("DIM4", "2.0", "DIMSUB", "5.0"));
  EXPECT_FALSE(Catalog->IsSameUnitSpec("REL8", "1.0", "REL8", "1.0"));
}

TEST_F(UnitCatalogTest, TitleKeywordsSetFamilyCategoryAndVisibility) {
  TUnitType* dimmer = Type(0);
  dimmer->UnitCode->SetAsString("old");
  dimmer->ApplyTitleKeywords();
  EXPECT_EQ(dimmer->Family->GetAsString(), "DIN Dimmers");
  EXPECT_EQ(dimmer->Category->GetAsString(), "Output");
  EXPECT_FALSE(dimmer->HideInCatalog->GetValue());
  EXPECT_EQ(dimmer->UnitCode->GetAsString(), "DIM4");

  TUnitType* relay = Type(2);
  relay->ApplyTitleKeywords();
  EXPECT_EQ(relay->Family->GetAsString(), "");  // the first semicolon comes before the keyword
  EXPECT_EQ(relay->UnitCode->GetAsString(), "REL8");  // no revisions: the code stays
  relay->UnitTitle->SetAsString("HIDEINCATALOG=TRUE; Category= Hidden ");
  relay->ApplyTitleKeywords();
  EXPECT_TRUE(relay->HideInCatalog->GetValue());
  EXPECT_EQ(relay->Category->GetAsString(), "Hidden");
  relay->UnitTitle->SetAsString("Family= Sensors ");
  relay->ApplyTitleKeywords();
  EXPECT_EQ(relay->Family->GetAsString(), "Sensors");
  EXPECT_FALSE(relay->HideInCatalog->GetValue());
  relay->UnitTitle->SetAsString("Category=" + std::string(300, 'c'));
  relay->ApplyTitleKeywords();
  EXPECT_EQ(relay->Category->GetAsString(), std::string(255, 'c'));
}

TEST_F(UnitCatalogTest, DescriptionsCategoriesAndDefaultFirmware) {
  Type(0)->ApplyTitleKeywords();
  EXPECT_EQ(Catalog->GetUnitTypeCategory("dim4"), "Output");
  EXPECT_EQ(Catalog->GetUnitTypeFamily("DIM4"), "DIN Dimmers");
  EXPECT_EQ(Catalog->GetUnitTypeCategory("REL8"), "");  // no revisions, no type name
  EXPECT_EQ(Catalog->GetUnitTypeDescription("DIM4", "l5504e"), "Four channel dimmer, second issue");
  EXPECT_EQ(Catalog->GetUnitTypeDescription("DIM4", ""), "Four channel dimmer");
  EXPECT_EQ(Catalog->GetUnitTypeDescription("DIM4", "X1"), "Four channel dimmer");
  EXPECT_EQ(Catalog->GetUnitTypeDescription("KEY6", ""), "");
  EXPECT_EQ(Catalog->IndexOfUnitTypeByCatalogNumber("DIM4", "L5504S"), -1);

  EXPECT_EQ(Type(0)->GetDefaultFirmwareVersion(), "2.0");
  EXPECT_EQ(Type(0)->SubUnits->GetItem(0)->GetDefaultFirmwareVersion(), "1.0");
  EXPECT_EQ(Type(2)->GetDefaultFirmwareVersion(), "1.0.0");
}

TEST_F(UnitCatalogTest, CodeRulesOfTheProductRange) {
  struct {
    const char* code;
    bool wireless, pc, lbx, bridge, makesNetwork;
  } cases[] = {
      {"  wRC4", true, false, false, false, false},
      {"", false, false, false, false, false},
      {"KEYW", false, false, false, false, false},
      {"PC_USB", false, true, false, false, false},
      {"pc_usb", false, false, false, false, false},
      {"KEY6L5", false, false, true, false, false},
      {"L4KEY", false, false, true, false, false},
      {"key6l5", false, false, false, false, false},
      {"nbv1", false, false, false, true, true},
      {"NBV1_FAR", false, false, false, true, false},
      {"wgw", true, false, false, true, true},
      {"WGW_PLUS_FAR", true, false, false, true, false},
      {"NBV3", false, false, false, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TQaldoUnitCatalog::IsWirelessUnitType(c.code), c.wireless);
    EXPECT_EQ(TQaldoUnitCatalog::IsComputerInterfaceUnitType(c.code), c.pc);
    EXPECT_EQ(TQaldoUnitCatalog::IsLbxKeyUnitType(c.code), c.lbx);
    EXPECT_EQ(TQaldoUnitCatalog::IsBridgeUnitType(c.code), c.bridge);
    EXPECT_EQ(TQaldoUnitCatalog::CanMakeNetwork(c.code), c.makesNetwork);
  }
  TUnitType* relay = Type(2);
  EXPECT_FALSE(relay->RequiresSerialNumber());
  relay->UnitCode->SetAsString("wrc4");
  EXPECT_TRUE(relay->RequiresSerialNumber());
}

// The registrations, the simulator fixtures and the tests share one code table; the
// catalogue classes a unit by fragments of its code, so the table keeps to these rules.
TEST(UnitCodeTableTest, EveryCodeFollowsTheRulesTheCatalogueClassesUnitsBy) {
  using UnitCodes::TUnitCodeKind;
  // The kinds of unit each identify-refusing fragment stands for; none for the fragments of
  // families that have no codes yet, so that no code may carry them.
  const std::map<std::string, std::set<TUnitCodeKind>> fragmentKinds = {
      {"PC_", {TUnitCodeKind::ComputerInterface}},
      {"NBV1", {TUnitCodeKind::Bridge}},
      {"NBV2", {TUnitCodeKind::Bridge}},
      {"GWW", {TUnitCodeKind::WiredGatewaySide}},
      {"WGW", {TUnitCodeKind::WirelessGatewaySide}}};
  // Codes that tests use for units no registration covers.
  const std::set<std::string> unregistered = {"DIM4", "DIM4B", "DIMSUB", "REL8", "KEY6", "CSUM1"};
  std::set<std::string> seen;
  int computerInterfaces = 0;
  for (const UnitCodes::TUnitCode& entry : UnitCodes::AllCodes) {
    const std::string code = entry.Code;
    SCOPED_TRACE(code);
    EXPECT_TRUE(seen.insert(code).second) << "listed twice";
    EXPECT_EQ(code, UpperCase(code));
    EXPECT_FALSE(unregistered.count(code));
    const bool wireless = entry.Kind == TUnitCodeKind::WirelessGatewaySide ||
                          entry.Kind == TUnitCodeKind::RemoteControl;
    EXPECT_EQ(TQaldoUnitCatalog::IsWirelessUnitType(code), wireless);
    const bool computerInterface = entry.Kind == TUnitCodeKind::ComputerInterface;
    EXPECT_EQ(TQaldoUnitCatalog::IsComputerInterfaceUnitType(code), computerInterface);
    computerInterfaces += computerInterface;
    for (const char* fragment : UnitCodes::NoIdentifyFragments) {
      if (code.find(fragment) == std::string::npos) continue;
      auto kinds = fragmentKinds.find(fragment);
      EXPECT_TRUE(kinds != fragmentKinds.end() && kinds->second.count(entry.Kind)) << fragment;
    }
  }
  EXPECT_EQ(computerInterfaces, 16);
  // The named groups draw on the table only.
  auto expectListed = [&](const auto& codes) {
    for (const char* code : codes) EXPECT_TRUE(seen.count(code)) << code;
  };
  expectListed(UnitCodes::BridgeCodes);
  expectListed(UnitCodes::NetworkMakingCodes);
  expectListed(UnitCodes::SerialNumberCodes);
  expectListed(UnitCodes::FirstGenerationPcCodes);
  expectListed(UnitCodes::FourthGenerationPcCodes);
  expectListed(UnitCodes::FurtherFourthGenerationPcCodes);
  expectListed(UnitCodes::DaliGatewayCodes);
}

// The input codes keep to the same rules, and the catalogue tells the dynamic-label units and
// the scene controller by their codes alone.
// A wired unit's code: listed once among the codes seen so far, in capitals, none a test
// uses for unregistered units, and no wireless, interface or bridge code.
void ExpectWiredCode(const std::string& code, std::set<std::string>& seen) {
  const std::set<std::string> unregistered = {"DIM4", "DIM4B", "DIMSUB", "REL8", "KEY6", "CSUM1"};
  EXPECT_TRUE(seen.insert(code).second) << "listed twice";
  EXPECT_EQ(code, UpperCase(code));
  EXPECT_FALSE(unregistered.count(code));
  EXPECT_FALSE(TQaldoUnitCatalog::IsWirelessUnitType(code));
  EXPECT_FALSE(TQaldoUnitCatalog::IsComputerInterfaceUnitType(code));
  EXPECT_FALSE(TQaldoUnitCatalog::IsBridgeUnitType(code));
}

TEST(UnitCodeTableTest, InputCodesAreKnownOnlyForWhatTheyAre) {
  const std::set<std::string> labelling(UnitCodes::DynamicLabelCodes.begin(),
                                        UnitCodes::DynamicLabelCodes.end());
  std::set<std::string> seen;
  for (const UnitCodes::TUnitCode& entry : UnitCodes::AllCodes) seen.insert(entry.Code);
  for (const char* input : UnitCodes::InputCodes) {
    const std::string code = input;
    SCOPED_TRACE(code);
    ExpectWiredCode(code, seen);
    const bool isLabelling = labelling.count(code) > 0;
    EXPECT_EQ(TQaldoUnitCatalog::IsLbxKeyUnitType(code), isLabelling);
    if (isLabelling) {
      EXPECT_NE(code.find("L5"), std::string::npos);
    }
    std::vector<std::string> fragments;
    for (const char* fragment : UnitCodes::NoIdentifyFragments)
      if (code.find(fragment) != std::string::npos) fragments.push_back(fragment);
    const bool sceneController = code == UnitCodes::SceneController5;
    EXPECT_EQ(fragments,
              sceneController ? std::vector<std::string>{"SCNC"} : std::vector<std::string>{});
  }
  EXPECT_EQ(labelling.size(), 3u);
}

// The measurement codes keep to the same rules: known to the catalogue as nothing special.
TEST(UnitCodeTableTest, MeasurementCodesAreKnownAsNothingSpecial) {
  std::set<std::string> seen(UnitCodes::InputCodes.begin(), UnitCodes::InputCodes.end());
  for (const UnitCodes::TUnitCode& entry : UnitCodes::AllCodes) seen.insert(entry.Code);
  for (const char* measurement : UnitCodes::MeasurementCodes) {
    const std::string code = measurement;
    SCOPED_TRACE(code);
    ExpectWiredCode(code, seen);
    EXPECT_FALSE(TQaldoUnitCatalog::IsLbxKeyUnitType(code));
    for (const char* fragment : UnitCodes::NoIdentifyFragments)
      EXPECT_EQ(code.find(fragment), std::string::npos);
  }
}

// An output code: a wired code, no labelling code, and exactly the identify-refusing fragment
// of the model's kind.
void ExpectOutputCode(const UnitCodes::TOutputCode& entry, std::set<std::string>& seen) {
  const std::string code = entry.Code;
  SCOPED_TRACE(code);
  ExpectWiredCode(code, seen);
  EXPECT_FALSE(TQaldoUnitCatalog::IsLbxKeyUnitType(code));
  std::vector<std::string> fragments;
  for (const char* fragment : UnitCodes::NoIdentifyFragments)
    if (code.find(fragment) != std::string::npos) fragments.push_back(fragment);
  const std::string expected = entry.NoIdentifyFragment;
  EXPECT_EQ(fragments,
            expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}

// The output codes keep to the same rules: no code of another table, no wireless, interface,
// bridge or labelling code, and exactly the identify-refusing fragment of the model's kind.
TEST(UnitCodeTableTest, OutputCodesCarryOnlyTheFragmentOfTheirKind) {
  std::set<std::string> seen(UnitCodes::InputCodes.begin(), UnitCodes::InputCodes.end());
  for (const UnitCodes::TUnitCode& entry : UnitCodes::AllCodes) seen.insert(entry.Code);
  for (const UnitCodes::TOutputCode& entry : UnitCodes::OutputCodes) ExpectOutputCode(entry, seen);
}

// The DMX and first-generation output codes keep to the same rules beside every other table.
TEST(UnitCodeTableTest, DmxAndFirstGenerationCodesCarryOnlyTheFragmentOfTheirKind) {
  std::set<std::string> seen(UnitCodes::InputCodes.begin(), UnitCodes::InputCodes.end());
  seen.insert(UnitCodes::MeasurementCodes.begin(), UnitCodes::MeasurementCodes.end());
  for (const UnitCodes::TUnitCode& entry : UnitCodes::AllCodes) seen.insert(entry.Code);
  for (const UnitCodes::TOutputCode& entry : UnitCodes::OutputCodes) seen.insert(entry.Code);
  for (const UnitCodes::TOutputCode& entry : UnitCodes::DmxAndFirstGenerationCodes)
    ExpectOutputCode(entry, seen);
}

// The wireless key unit codes: wireless by their first letter and nothing else the catalogue
// knows a code by; no code of another table, and no identify-refusing fragment (a relay
// variant carries neither "REL" nor "RLY").
TEST(UnitCodeTableTest, WirelessInputCodesAreKnownOnlyAsWireless) {
  std::set<std::string> seen(UnitCodes::InputCodes.begin(), UnitCodes::InputCodes.end());
  for (const UnitCodes::TUnitCode& entry : UnitCodes::AllCodes) seen.insert(entry.Code);
  for (const UnitCodes::TOutputCode& entry : UnitCodes::OutputCodes) seen.insert(entry.Code);
  for (const char* code : UnitCodes::MeasurementCodes) seen.insert(code);
  std::vector<std::string> codes;
  for (const auto* list : {&UnitCodes::SorrelOctaCodes, &UnitCodes::SorrelHexaCodes,
                           &UnitCodes::SorrelHexaPlusRemoteCodes})
    codes.insert(codes.end(), list->begin(), list->end());
  for (const auto* list : {&UnitCodes::SorrelDuoCodes, &UnitCodes::SorrelDuoPlusRemoteCodes})
    codes.insert(codes.end(), list->begin(), list->end());
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(seen.insert(code).second) << "listed twice";
    EXPECT_EQ(code, UpperCase(code));
    EXPECT_EQ(code[0], 'W');
    EXPECT_TRUE(TQaldoUnitCatalog::IsWirelessUnitType(code));
    EXPECT_FALSE(TQaldoUnitCatalog::IsComputerInterfaceUnitType(code));
    EXPECT_FALSE(TQaldoUnitCatalog::IsBridgeUnitType(code));
    EXPECT_FALSE(TQaldoUnitCatalog::IsLbxKeyUnitType(code));
    for (const char* fragment : UnitCodes::NoIdentifyFragments)
      EXPECT_EQ(code.find(fragment), std::string::npos);
  }
  EXPECT_EQ(codes.size(), 34u);
}

}  // namespace
