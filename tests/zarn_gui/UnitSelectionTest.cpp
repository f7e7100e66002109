// Choosing a unit type from the catalogue, a new unit's identity, and a scanned barcode read
// as a serial number.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <fstream>
#include <functional>
#include <iterator>

#include "GuiBaseFixtures.h"
#include "TestCatalog.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/gui/TfrmSelectUnitNew.h"
#include "installation/gui/TfrmSoftwareLabel.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// Holds the selection form over a catalogue read from the test XML. The form is a plain member, so
// it already exists when SetUp hands it the catalogue, and it is destroyed only after TearDown has
// run.
class UnitSelection : public TShownMessages {
 protected:
  void SetUp() override {
    TShownMessages::SetUp();
    Ws.reset(New<TQaldoWorkSpace>());
    Catalog.reset(New<TQaldoUnitCatalog>(Ws.get()));
    Catalog->LoadFromXMLText(kTestCatalogXml);
    Form.SetCatalog(Catalog.get());
  }
  void TearDown() override {
    Form.hide();
    // The catalogue was built on the workspace, so it is released first, and the form is hidden
    // before either goes.
    Catalog.reset();
    Ws.reset();
    TShownMessages::TearDown();
  }
  std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
  }
  std::vector<std::string> Column(int col) {
    std::vector<std::string> cells;
    // Row 0 holds the headings, so the listed types start at row 1.
    for (int row = 1; row < Form.grdUnits->GetRowCount(); ++row)
      cells.push_back(Form.grdUnits->GetCell(col, row));
    return cells;
  }
  void ChooseFamily(const char* family) {
    // findText gives -1 for an unknown name, which clears the choice instead of failing, so a
    // misspelt family shows only in the expectations that follow.
    Form.cmbFamily->setCurrentIndex(Form.cmbFamily->findText(family));
  }

  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoUnitCatalog> Catalog;
  TfrmSelectUnitNew Form;
};

TEST_F(UnitSelection, TheNetworkDecidesTheFamilyAndHiddenTypesStayOut) {
  Form.show();
  EXPECT_EQ(Items(Form.cmbFamily), (std::vector<std::string>{"All Families", "Wired", "Wireless"}));
  EXPECT_EQ(Form.cmbFamily->currentText().toStdString(), "Wired");
  EXPECT_EQ(Items(Form.cmbCategories),
            (std::vector<std::string>{"All Categories", "Bridges", "Keys", "Relays"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"KEY4", "REL4", "NBV2", "GWW"}));
  Form.hide();

  // Set between hiding and showing, because the expectations below rely on the form choosing its
  // family afresh when it is shown.
  Form.WirelessNetwork = true;
  Form.show();
  EXPECT_EQ(Form.cmbFamily->currentText().toStdString(), "Wireless");
  // The _FAR in a code does not keep a type out by itself: WGW_FAR is listed here.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"WGW_FAR", "WKH4D1", "WRC4"}));
}

// A row is selected from the start, so the header draws every heading bold: each column is
// wide enough for its heading so drawn, with the header's margins on both sides.
TEST_F(UnitSelection, EveryHeadingFitsItsColumnInBold) {
  Form.show();
  QHeaderView* header = Form.grdUnits->horizontalHeader();
  QFont bold = header->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // The style gives the margin of one side. With a margin of 4, a heading 60 pixels wide needs a
  // column of at least 68.
  const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int col = 0; col < Form.grdUnits->columnCount(); ++col) {
    const QString heading = QString::fromStdString(Form.grdUnits->GetCell(col, 0));
    EXPECT_GE(Form.grdUnits->columnWidth(col), metrics.horizontalAdvance(heading) + margins)
        << heading.toStdString();
  }
}

TEST_F(UnitSelection, AllFamiliesOffersOnlyAllCategoriesAndListsEveryVisibleType) {
  Form.show();
  ChooseFamily("All Families");
  EXPECT_EQ(Items(Form.cmbCategories), std::vector<std::string>{"All Categories"});
  EXPECT_EQ(Column(1),
            (std::vector<std::string>{"KEY4", "REL4", "NBV2", "GWW", "WGW_FAR", "WKH4D1", "WRC4"}));
}

TEST_F(UnitSelection, EveryWordOfTheSearchMustOccurSomewhere) {
  Form.show();
  // The form opens on the Wired family, where the wireless WKH4D1 of the first search could not be
  // found.
  ChooseFamily("All Families");
  const std::pair<const char*, std::vector<std::string>> searches[] = {
      {"four KEY", {"KEY4", "WKH4D1"}},  // description or code, any case
      {"relay  four", {"REL4"}},         // both words, blanks between them skipped
      {"zb-gw gateway", {"GWW"}},        // catalogue number and description
      {"relay gateway", {}},
  };
  for (const auto& [search, codes] : searches) {
    // The grid is read straight after the text is set, so the filter has to follow each change
    // without a button or a wait.
    Form.edtSearch->setText(search);
    EXPECT_EQ(Column(1), codes) << search;
  }
  // Without combined search each filter looks at its own field.
  Form.edtSearch->clear();
  Form.chkCombinedSearch->click();
  EXPECT_FALSE(Form.edtSearch->isVisible());
  // A widget counts as visible only while its form is shown too, so this check depends on the form
  // having been shown above.
  EXPECT_TRUE(Form.edtCode->isVisible());
  Form.edtDescription->setText("four");
  Form.edtCode->setText("w");
  // Both filters apply together, and the small w matches a capital one. WRC4 begins with a W as
  // well, but the description filter drops it.
  EXPECT_EQ(Column(1), std::vector<std::string>{"WKH4D1"});
}

TEST_F(UnitSelection, WirelessTypesShowNoBurdenOrCurrent) {
  Form.show();
  ChooseFamily("All Families");
  // Leaves the wired KEY4 in the first row and the wireless WKH4D1 in the second, so each pair
  // below reads wired first. The dash belongs to columns 5 and 6 alone; column 7 has a number for
  // both.
  Form.edtSearch->setText("four key");
  EXPECT_EQ(Column(5), (std::vector<std::string>{"True", "-"}));
  EXPECT_EQ(Column(6), (std::vector<std::string>{"0", "-"}));
  EXPECT_EQ(Column(7), (std::vector<std::string>{"4", "4"}));
}

TEST_F(UnitSelection, MoreThanTheMaximumIsRefusedAndOKTakesTheSelectedType) {
  Form.edtNumberToAdd->MaxValue = 10;
  Form.edtNumberToAdd->Validation = true;
  Form.show();
  // Grid row 2 is the second listed type, since row 0 is the heading: of KEY4, REL4, NBV2 and GWW
  // it picks REL4.
  Form.grdUnits->SelectRows(2, 1);
  // The field takes a number above its maximum, and the refusal comes only with OK. The form then
  // stays open with nothing chosen, so the number can be corrected.
  Form.edtNumberToAdd->SetValue(12);
  Form.btnOK->click();
  EXPECT_EQ(Shown, std::vector<std::string>{"2066 Cannot add more than 10 units to the network"});
  EXPECT_EQ(Form.SelectedUnitType, nullptr);
  EXPECT_TRUE(Form.isVisible());

  // The maximum itself is allowed. The row is not selected again, so the selection must have
  // outlasted the refusal.
  Form.edtNumberToAdd->SetValue(10);
  Form.btnOK->click();
  ASSERT_NE(Form.SelectedUnitType, nullptr);
  EXPECT_EQ(Form.SelectedUnitType->UnitCode->GetAsString(), "REL4");
  EXPECT_EQ(Form.result(), QDialog::Accepted);
}

// As the grid is filled its first listed type is current: OK without a click takes it, also
// after the list is filtered again.
TEST_F(UnitSelection, OKWithoutAClickTakesTheFirstListedType) {
  Form.show();
  Form.btnOK->click();
  ASSERT_NE(Form.SelectedUnitType, nullptr);
  EXPECT_EQ(Form.SelectedUnitType->UnitCode->GetAsString(), "KEY4");

  // Cleared by hand so that the null check below cannot pass on the type left by the first OK.
  Form.SelectedUnitType = nullptr;
  Form.show();
  // Row 3 is NBV2 in the full wired list. The search then puts REL4 in the first row, and OK has
  // to take that one, not hold on to the old row number.
  Form.grdUnits->SelectRows(3, 1);
  Form.edtSearch->setText("REL4");
  Form.btnOK->click();
  ASSERT_NE(Form.SelectedUnitType, nullptr);
  EXPECT_EQ(Form.SelectedUnitType->UnitCode->GetAsString(), "REL4");
}

// A typed firmware version passes when it is digits with at least one dot. The serial is checked
// only when it is required, and then zero is refused like an empty text: " 0 " fails, while "0012"
// passes with its leading zeros.
TEST_F(TShownMessages, UnitIdentityChecksTheFirmwareAndARequiredSerial) {
  const struct {
    bool SerialRequired;
    const char* Serial;
    const char* Firmware;
    const char* Message;  // empty: accepted
  } cases[] = {
      {false, "", "2.0", ""},                                   // a listed version
      {false, "", "1.2", ""},                                   // digits with a dot
      {false, "", "1.2.3", ""},     {false, "", "12", "3095"},  // no dot
      {false, "", "1a.2", "3095"},                              // a letter
      {false, "", ".", "3095"},                                 // no digit
      {true, " 0 ", "2.0", "3096"}, {true, "", "2.0", "3096"}, {true, "0012", "2.0", ""},
  };
  for (const auto& c : cases) {
    Shown.clear();
    // A new form for each case, so no text or flag carries over from the one before.
    TfrmGetSerial form;
    form.cmbFirmware->addItem("2.0");
    // setEditText does nothing on a combo box that is not editable, so these cases need the form's
    // box to accept typed text.
    form.cmbFirmware->setEditText(c.Firmware);
    form.edtSerial->setText(c.Serial);
    form.SerialRequired = c.SerialRequired;
    // The first character of an empty string is its terminating zero, so this expects acceptance
    // exactly where no message is listed.
    EXPECT_EQ(form.Validate(), *c.Message == 0) << c.Serial << " " << c.Firmware;
    // A shown text starts with its four-digit number, and only that is compared; no message at all
    // counts as the empty string.
    EXPECT_EQ(Shown.empty() ? "" : Shown[0].substr(0, 4), c.Message)
        << c.Serial << " " << c.Firmware;
  }
}

class BarcodeScan : public TShownMessages {
 protected:
  void SetUp() override {
    TShownMessages::SetUp();
    // Records the help text of each software label dialog, so a test can tell whether a scan was
    // answered with help.
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* help = dynamic_cast<TfrmSoftwareLabel*>(&dialog))
        HelpTexts.push_back(help->lblDescription->text().toStdString());
    });
  }
  void TearDown() override {
    // The answerer captures this fixture, so it must be removed before the fixture is destroyed.
    SetModalAnswerer(nullptr);
    TShownMessages::TearDown();
  }
  std::vector<std::string> HelpTexts;
};

// The length is counted on the text as scanned: "001234 56789" has 12 characters with its blank
// and yields eleven digits. A text of 28 gives its last 12, and a leading 93 is refused even at
// the right length of 12.
TEST_F(BarcodeScan, OnlyASerialNumberLabelGivesTheSerial) {
  const struct {
    std::string Text;
    bool Accepted;
    const char* Serial;
  } cases[] = {
      {"001234 56789", true, "00123456789"},                   // 12 characters, blank removed
      {"ABCDEFGHIJKLMNOP123456789012", true, "123456789012"},  // 28: the last 12
      {"930000000000", false, "kept"},                         // product barcode
      {"93000000000", false, "kept"},
      {std::string(29, '1'), false, "kept"},
      {"123456789012345", false, "kept"},  // another length
      {"1234567", false, "kept"},
      {std::string(12, ' '), false, "kept"},  // a label of blanks holds no serial
      {"ABCDEFGHIJKLMNOP" + std::string(12, ' '), false, "kept"},
  };
  for (const auto& c : cases) {
    Shown.clear();
    HelpTexts.clear();
    // A marker value: a refused scan must leave the caller's serial as it was.
    std::string serial = "kept";
    EXPECT_EQ(ParseScannedSerialNumber(c.Text, serial), c.Accepted) << c.Text;
    EXPECT_EQ(serial, c.Serial) << c.Text;
    if (c.Accepted) {
      EXPECT_EQ(Shown, std::vector<std::string>{"2150 Serial Number was successfully scanned"});
      EXPECT_TRUE(HelpTexts.empty());
    } else {
      EXPECT_TRUE(Shown.empty()) << c.Text;
      // Asserted, not just expected, because the next line reads the first entry and there may be
      // none.
      ASSERT_EQ(HelpTexts.size(), 1u) << c.Text;
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the help text begins with these words.
      EXPECT_EQ(HelpTexts[0].rfind("To enter the Serial Number using scanner", 0), 0u);
    }
  }
}

}  // namespace

namespace {

// The catalogue the program folder carries: every code the code base knows is a type the
// installer can choose, except the far halves of bridges, which the bridge agent makes; every
// catalogue number fits the unit dialog's field whole.
TEST(ProgramUnitCatalog, KnowsEveryCodeAndHidesTheFarHalves) {
  std::string fileName = QALDO_DEMO_FIXTURE;
  // Swaps the file name behind the last slash, so "data/demo.xml" becomes "data/UnitCatalog.xml".
  // Without a slash, npos + 1 wraps to 0 and the whole name is replaced.
  fileName.replace(fileName.rfind('/') + 1, std::string::npos, "UnitCatalog.xml");
  std::ifstream file(fileName);
  ASSERT_TRUE(file) << fileName;
  TOwned<TQaldoWorkSpace> ws(New<TQaldoWorkSpace>());
  TOwned<TQaldoUnitCatalog> catalog(New<TQaldoUnitCatalog>(ws.get()));
  catalog->LoadFromXMLText(
      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  std::vector<std::string> codes;
  // The codes of four tables are gathered into one list; a code that stood in two of them would
  // merely be checked twice.
  for (const UnitCodes::TUnitCode& code : UnitCodes::AllCodes) codes.push_back(code.Code);
  codes.insert(codes.end(), UnitCodes::InputCodes.begin(), UnitCodes::InputCodes.end());
  for (const UnitCodes::TOutputCode& code : UnitCodes::OutputCodes) codes.push_back(code.Code);
  codes.insert(codes.end(), UnitCodes::SorrelHexaCodes.begin(), UnitCodes::SorrelHexaCodes.end());
  for (const std::string& code : codes) {
    TUnitType* type = FindUnitTypeByCode(catalog->Units, code);
    // A missing code ends the test here, since the lines below use the type found.
    ASSERT_NE(type, nullptr) << code;
    type->ApplyTitleKeywords();
    EXPECT_EQ(type->Family->GetAsString(),
              TQaldoUnitCatalog::IsWirelessUnitType(code) ? "Wireless" : "Wired")
        << code;
    EXPECT_EQ(type->GetTypeName(), code);
    const bool far = code.find("_FAR") != std::string::npos;
    // Compared in both directions: a far half that is offered fails, and so does any other code
    // that is hidden.
    EXPECT_EQ(type->HideInCatalog->GetValue(), far) << code;
    // The unit dialog's catalogue-number field holds twelve characters.
    EXPECT_LE(type->CatalogNumber->GetAsString().size(), 12u) << code;
  }
}

}  // namespace
