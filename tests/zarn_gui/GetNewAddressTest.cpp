// The new-address form: the addresses it offers on the side being readdressed and, while the
// coupled unit goes too, on both sides; the check box's state remembered per user.
#include <QCheckBox>
#include <QComboBox>

#include "UnitRunSupport.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "kel_common/Kel_Preferences.h"
#include "support/KeyStoreFolder.h"

using namespace runtest;

namespace {

// Fills the two sides of the network with different units, so that the offered list shows which
// side the form consulted.
class GetNewAddressTest : public RecordingUnitsTest {
 protected:
  // The check box's state is remembered per user: each test starts from none remembered.
  TKeyStoreFolder Keys;
  void SetUp() override {
    RecordingUnitsTest::SetUp();
    // Units gets 0, 12 and 13, PhysicalUnits gets 12, 20 and 255. Only 12 is on both sides, so
    // each side and the two together give three different lists.
    for (int32_t address : {0, 12, 13}) AddUnit(Network->Units, address, "AB1", "DB");
    for (int32_t address : {12, 20, 255}) AddUnit(Network->PhysicalUnits, address, "AB1", "");
  }
  std::vector<int> Offered(TfrmGetNewAddress& form) {
    std::vector<int> addresses;
    for (int i = 0; i < form.cmbAddress->count(); ++i)
      addresses.push_back(form.cmbAddress->itemText(i).toInt());
    return addresses;
  }
  // Builds the expected list in ascending order from 0 to 255, so comparing it with Offered()
  // checks the order as well as the content.
  static std::vector<int> AllBut(std::initializer_list<int> taken) {
    std::vector<int> addresses;
    for (int address = 0; address <= 255; ++address)
      if (std::find(taken.begin(), taken.end(), address) == taken.end())
        addresses.push_back(address);
    return addresses;
  }
  void Show(TfrmGetNewAddress& form, int mode, bool coupled) {
    form.Mode = mode;
    form.CoupledUnitExists = coupled;
    form.Network = Network;
    form.show();
  }
};

TEST_F(GetNewAddressTest, TheListOffersWhatIsFreeOnTheSidesBeingReaddressed) {
  TfrmGetNewAddress alone;
  // Mode 1 looks at PhysicalUnits: 12, 20 and 255 are missing, while 0 is offered although a unit
  // in Units holds it.
  Show(alone, 1, false);
  EXPECT_FALSE(alone.chkEnableReaddressCoupledUnit->isEnabled());
  EXPECT_FALSE(alone.ReaddressCoupledUnit());
  EXPECT_EQ(Offered(alone), AllBut({12, 20, 255}));
  EXPECT_EQ(alone.ChosenAddress(), "0");
  EXPECT_TRUE(alone.actOK->isEnabled());

  TfrmGetNewAddress coupled;
  Show(coupled, 0, true);
  EXPECT_EQ(coupled.lblText->text().toStdString(),
            "This operation will readdress the Unit in Database");
  EXPECT_EQ(coupled.chkEnableReaddressCoupledUnit->text().toStdString(),
            "Readdress matching Unit on Network");
  // Checked by default: free on both sides.
  EXPECT_TRUE(coupled.ReaddressCoupledUnit());
  EXPECT_EQ(Offered(coupled), AllBut({0, 12, 13, 20, 255}));
  // 30 is free on both sides, so it is still in the list after the click unchecks the box. The
  // refilled list gains 20 and 255, which only PhysicalUnits holds, and the choice must survive
  // that.
  coupled.cmbAddress->setCurrentIndex(coupled.cmbAddress->findText("30"));
  coupled.chkEnableReaddressCoupledUnit->click();
  EXPECT_EQ(Offered(coupled), AllBut({0, 12, 13}));
  EXPECT_EQ(coupled.ChosenAddress(), "30");
}

TEST_F(GetNewAddressTest, TheCheckBoxIsRememberedWhenClosedWithOK) {
  const std::string key = GetNewAddressRegistryKey();
  {
    TfrmGetNewAddress form;
    Show(form, 0, true);
    // The click unchecks the box, but reject() must not store that: the next form starts checked
    // again.
    form.chkEnableReaddressCoupledUnit->click();
    form.reject();
  }
  {
    TfrmGetNewAddress form;
    // Read before Show(), so the remembered state has to be in place once the form is constructed.
    EXPECT_TRUE(form.chkEnableReaddressCoupledUnit->isChecked());
    Show(form, 0, true);
    form.chkEnableReaddressCoupledUnit->click();
    form.actOK->trigger();
  }
  TfrmGetNewAddress form;
  EXPECT_FALSE(form.chkEnableReaddressCoupledUnit->isChecked());
  // The expected tail is 22 characters long, 5 for Forms, 1 for the backslash and 16 for the form
  // name; change the count together with the text.
  EXPECT_EQ(key.substr(key.size() - 22), "Forms\\frmGetNewAddress");
}

}  // namespace
