// The dialogs whose lists, ticks and pages Qt changes inside a gateway wait (a list refilled by
// a reload, a tick set by a run, a page removed while the unit loads): the step such a change
// starts reads the view and may read the gateway, so it runs once the wait is over, never in
// its middle.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QComboBox>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <QApplication>
#include <QMetaObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "DialogFixtures.h"
#include "TestCatalog.h"
#include "TobrinFixtures.h"
#include "UnitDialogSupport.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TddLevel.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"
#include "installation/gui/Kel_TfrmLbxGraphicManager.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TfrmUnravel.h"
#include "installation/gui/TZarnBridgeGUIAgent.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmSelectUnitNew.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshHandle.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_Screen.h"
#include "support/ChangeInsideAWait.h"
#include "support/TempFolder.h"

using namespace udtest;

namespace {

namespace fs = std::filesystem;

// Builds a set of dialogs side by side, has Qt change one control of each inside a gateway wait,
// and checks through a visible effect that the step it starts runs after the wait. The first test
// walks a table whose rows open a dialog, change it and say whether the step ran; the helper from
// ChangeInsideAWait.h stages the wait. The second test covers the opposite case, a refill made by
// the chooser itself, which must leave nothing for later. The fixture points OLVA_HOME at a
// temporary folder for the length of a test and owns the catalogue and graphic factories the
// dialogs use.
class DialogStepsInAWait : public UnitDialogTest {
 protected:
  void SetUp() override {
    UnitDialogTest::SetUp();
    // A fatal failure in the base set-up returns from that function alone, so without this check
    // the code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    // Also makes Images itself, which the copy of LBXP below needs as its parent.
    fs::create_directories(Folder.Path + "/Images/LBXD");
    std::ofstream(Folder.Path + "/Images/LBXD/index.txt", std::ios::binary) << "";
    // Kept as a string before setenv is called, since that call may overwrite the storage getenv
    // points into. The variable has to be set beforehand: a null result can't be assigned to a
    // string.
    SavedHome = std::getenv("OLVA_HOME");
    // Without options the copy takes the files directly inside the folder, not those of its
    // subfolders.
    fs::copy(SavedHome + "/Images/LBXP", Folder.Path + "/Images/LBXP");
    setenv("OLVA_HOME", Folder.Path.c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the old home is put back for the tests that
    // follow, and before the base tears down.
    setenv("OLVA_HOME", SavedHome.c_str(), 1);
    UnitDialogTest::TearDown();
  }

  // The unit chooser on the test catalogue.
  void ListCatalogue(TfrmSelectUnitNew& chooser) {
    // Call this once a test: a second call would drop the workspace while the earlier catalogue
    // still stands on it.
    CatalogSpace.reset(New<TQaldoWorkSpace>());
    Catalog.reset(New<TQaldoUnitCatalog>(CatalogSpace.get()));
    Catalog->LoadFromXMLText(kTestCatalogXml);
    // The chooser is handed a plain pointer. The fixture keeps the catalogue, and so it outlives a
    // chooser local to the test.
    chooser.SetCatalog(Catalog.get());
  }

  TTempFolder Folder{"dialog-steps"};
  // Declared before Catalog, so that it is destroyed after the catalogue built on it.
  TOwned<TQaldoWorkSpace> CatalogSpace;
  TOwned<TQaldoUnitCatalog> Catalog;
  std::string SavedHome;
  // Gallery takes this object's address, so it must stay declared first. Both are built with the
  // fixture, before SetUp changes OLVA_HOME.
  TImageFactory Registry;
  TClientGraphicFactory Gallery{&Registry};
};

TEST_F(DialogStepsInAWait, AChangeQtMakesInsideAWaitRunsItsStepOnceTheWaitIsOver) {
  // The chooser of languages, open as a question; its buttons ask whether the language
  // selected may move.
  TfrmKeshObjectListSelect chooser;
  // Kept in the order they are added to the chooser: row 2 of its list is languages[2], the object
  // the second case expects to be asked about.
  std::vector<TKeshObject*> languages;
  for (int i = 1; i <= 3; ++i) languages.push_back(LanguageTypeFactory()->GetItem(i));
  TKeshObject* askedAbout = nullptr;
  // Records the object and leaves the answer as it was given.
  chooser.OnCanSelect = [&](TfrmKeshObjectListSelect*, TKeshObject* object, bool&) {
    askedAbout = object;
  };
  // Opens the chooser as a modal question and runs the body while it is up. Rejecting the dialog
  // afterwards lets Execute return.
  const auto asQuestion = [&](const std::function<void()>& body) {
    // Two cases share this chooser; filling it again for the second would list the languages
    // twice.
    if (chooser.Available->GetCount() == 0)
      for (TKeshObject* language : languages) chooser.Available->Add(language);
    SetModalAnswerer([&](QDialog& dialog) {
      // The answerer is handed whatever dialog comes up; one other than the chooser is just
      // rejected, without running the body.
      if (&dialog == &chooser) body();
      dialog.reject();
    });
    chooser.Execute();
    // The answerer refers to this call's body, which is gone once the call returns, so it must not
    // stay installed.
    SetModalAnswerer(nullptr);
  };
  // Asks the controller's handle and not the widget: setCurrentRow moves the widget's own row at
  // once, which would say nothing about whether the step ran.
  const auto chosen = [&] {
    return chooser.lstAvailable->GetKeshListController()->GetHandle()->GetItemIndex();
  };

  TfrmUnravel unravel;
  unravel.SetNetwork(Ground());
  // One address, so that unticking the first row leaves nothing ticked and the button has to go
  // off.
  unravel.SetAddresses("12");

  QImage picture(62, 16, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // The mark the gallery case looks for: this one black pixel on white must show up as 0x000000 at
  // (7, 0) of the preview.
  picture.setPixel(7, 0, qRgb(0, 0, 0));
  // Saved before the gallery form is built, so that its left list has a first item to select.
  Gallery.SaveGraphic(gkDynamic, 2000, "A", picture);
  TfrmLbxGraphicManager gallery(nullptr, &Gallery);
  gallery.SetProject(Project);

  TfrmAddNetwork addNetwork;
  addNetwork.Project = Project;
  // Starts at type 0 so that the case's index 1 is a change; Qt sends no currentIndexChanged for
  // an index that is already current.
  addNetwork.SetInitialType(0);

  // A bridge network: its transit network chosen, then a bridge to add on it.
  TfrmAddNetwork addBridge;
  addBridge.Project = Project;
  addBridge.show();
  addBridge.cmbNetworkType->setCurrentText("Bridge - Wired");
  // The start the transit network case relies on: with nothing chosen, index 0 is a change, and a
  // tick that goes from disabled to enabled shows that the step ran.
  ASSERT_EQ(addBridge.cmbTransitNetwork->currentIndex(), -1);
  ASSERT_FALSE(addBridge.chkAddBridge->isEnabled());
  // Works only after the table row that chooses the transit network, because click() does nothing
  // on a disabled button and that row is what enables this one. Keep the two rows in that order.
  const auto withBridgeTicked = [&](const std::function<void()>& body) {
    addBridge.chkAddBridge->click();
    ASSERT_TRUE(addBridge.cmbBridgeType->isEnabled());
    body();
  };

  // Not shown: shown, it tells both once it is up, whatever changed.
  TfrmGetBridgeSerial bridgeSerial;
  // Filling an empty combo box makes its first entry current, so the case picks index 1 to cause a
  // change.
  bridgeSerial.cmbFarNetwork->addItems({"Ground", "Roof"});
  bool farNetworkTold = false;
  bridgeSerial.OnFarNetworkChange = [&](TfrmGetBridgeSerial*) { farNetworkTold = true; };
  bool farAddressTold = false;
  bridgeSerial.OnFarAddressChange = [&](TfrmGetBridgeSerial*) { farAddressTold = true; };

  // A new group and a new level, their names following the number chosen.
  TOwned<TZarnGroup> newGroup(New<TZarnGroup>(Lighting()->TCustomKeshObject::GetWorkSpace()));
  newGroup->SetAddress(Lighting()->Groups->FirstFreeNumber());
  // The name is built from the address, so the address is set first. Starting as "Group" plus the
  // free number, it should read "Group 12" once 12 is chosen, which is a change only if 12 was not
  // the first free number.
  newGroup->TagName->SetAsString("Group " + newGroup->GetAddressDecimal());
  // Declared after the group it edits, so that the dialog is destroyed first. The level and its
  // dialog below follow the same order.
  TOwned<TddGroup> groupDialog(New<TddGroup>());
  // Group, Application and AddMode go in before BuildOnly, whose Execute fills the form from them.
  groupDialog->Group = newGroup.get();
  groupDialog->Application = Lighting();
  groupDialog->AddMode = true;
  BuildOnly(*groupDialog);
  // Asked for after BuildOnly, which is what makes the form.
  TfrmGroupAssign* groupForm = groupDialog->GroupForm();
  TOwned<TLevel> newLevel(New<TLevel>(Lighting()->TCustomKeshObject::GetWorkSpace()));
  TOwned<TddLevel> levelDialog(New<TddLevel>());
  levelDialog->Level = newLevel.get();
  levelDialog->Group = FirstGroupOf(Ground());
  levelDialog->AddMode = true;
  BuildOnly(*levelDialog);
  TfrmLevelAssign* levelForm = levelDialog->LevelForm();

  TfrmSelectUnitNew units;
  ListCatalogue(units);
  // Row 0 counts as a row but holds no type: a list narrowed to REL4 alone has a row count of 2,
  // with REL4 in row 1.
  const auto listed = [&](int row) { return units.grdUnits->GetCell(1, row); };

  TfrmGetNewAddress newAddress;
  newAddress.Mode = 1;
  newAddress.Network = Ground();

  LoadPhysicalUnits();
  TfTobrinBaseGUI unitDialog;
  unitDialog.BindUnit(Unit(1));
  unitDialog.Activate();
  unitDialog.SetAdvancedView(true);
  size_t beforeStatus = 0;
  // The identification page up, the installer in one of its fields, which the work moves him off.
  TfrmUnitIdentification* identity = unitDialog.IdentificationPanel();
  // Makes the Open step for a field that passes its text on when it loses the focus. It types the
  // text and leaves the focus there, so that the body's move to another field, made inside the
  // wait, is what starts the step.
  const auto inField = [&](QWidget* field, const char* text) {
    return [&unitDialog, identity, field, text](const std::function<void()>& body) {
      unitDialog.show();
      unitDialog.pcMain->setCurrentWidget(unitDialog.tsUnitIdentification);
      // Qt gives a widget the keyboard focus only in the active window; without this, hasFocus
      // would be false and no focus-out would follow.
      QApplication::setActiveWindow(&unitDialog);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&unitDialog));
      field->setFocus(Qt::OtherFocusReason);
      ASSERT_TRUE(field->hasFocus());
      // Typed, as the installer does: a bound edit takes only what is typed as input.
      if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // With the old text selected, the typing replaces it instead of adding to it.
        edit->selectAll();
        // The serial case types 000012340005 and expects the unit to hold 1234.5: the last four
        // digits follow the dot, and leading zeros drop from both parts.
        QTest::keyClicks(edit, text);
      }
      body();
      // Leaves the focus in a field that neither case types into.
      identity->edtUnitName->setFocus(Qt::OtherFocusReason);
    };
  };

  // Label rows of a group: a text whose kind changes, a predefined icon whose icon changes.
  QWidget labels;
  TZarnGroup* group = FirstGroupOf(Ground());
  ASSERT_NE(group, nullptr);
  // Adds a language with one flavour to the group, gives its tag a kind and a value, and sets a
  // row up on that same tag. The cases can therefore read what the row did straight from the tag.
  const auto labelRow = [&](int32_t language, TLanguageTagType type, const char* value) {
    TGroupLanguage* groupLanguage = group->Languages->AddLanguage();
    groupLanguage->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(language));
    TGroupLanguageFlavour* flavour = groupLanguage->Flavours->AddFlavour();
    flavour->SetFlavour(1);
    flavour->GetLanguageTag()->SetTagType(type);
    flavour->GetLanguageTag()->SetTagValue(value);
    TOwned<TTagPanelDirector> row = MakeOwned<TTagPanelDirector>();
    row->Setup(&labels, "Kitchen", groupLanguage, Project, flavour->GetLanguageTag(), "English");
    return row;
  };
  TOwned<TTagPanelDirector> textRow = labelRow(1, ttText, "Hall");
  TOwned<TTagPanelDirector> iconRow = labelRow(202, ttPredefined, "1");
  // Has a tag of its own, so that the case changing a text and the case changing a kind don't
  // disturb each other.
  TOwned<TTagPanelDirector> wordRow = labelRow(1, ttText, "Pantry");
  // The icon case sets index -1, which changes nothing unless the value "1" was first found among
  // the icons.
  ASSERT_GE(iconRow->IconCombo->currentIndex(), 0);
  const auto tagOf = [](TTagPanelDirector& row) { return row.Flavour()->GetLanguageTag(); };

  const auto asIs = [](const std::function<void()>& body) { body(); };
  const auto shown = [](QWidget* form) {
    return [form](const std::function<void()>& body) {
      form->show();
      body();
      form->hide();
    };
  };
  // Open readies the dialog and calls the body it is given, Change is made inside the wait, and
  // StepRan looks for the step's effect. StepRan must be false beforehand and must not look at the
  // changed control itself, which alters at once. Rows run in order and several share a dialog, so
  // moving one can change where another starts.
  const struct {
    const char* Name;
    std::function<void(const std::function<void()>&)> Open;
    std::function<void()> Change;
    std::function<bool()> StepRan;
  } cases[] = {
      {"a bound list box's row moves its list's current item", asQuestion,
       [&] { chooser.lstAvailable->setCurrentRow(1); }, [&] { return chosen() == 1; }},
      {"the chooser's buttons follow its list's selection", asQuestion,
       [&] { chooser.lstAvailable->setCurrentRow(2); }, [&] { return askedAbout == languages[2]; }},
      {"the unravel button follows the ticks", shown(&unravel),
       [&] { unravel.lsvUnits->topLevelItem(0)->setCheckState(0, Qt::Unchecked); },
       [&] { return !unravel.btnUnravel->isEnabled(); }},
      {"the gallery previews the graphic selected", shown(&gallery),
       [&] { gallery.lvwLeft->setCurrentItem(gallery.lvwLeft->topLevelItem(0)); },
       [&] { return gallery.imgLeftPreview->GetPixel(7, 0) == 0x000000u; }},
      {"Add Network's page follows the type", shown(&addNetwork),
       [&] { addNetwork.cmbNetworkType->setCurrentIndex(1); },
       [&] { return addNetwork.pcNetworkType->currentWidget() == addNetwork.tsNbx; }},
      {"Get New Address's OK follows the address chosen", shown(&newAddress),
       [&] { newAddress.cmbAddress->setCurrentIndex(-1); },
       [&] { return !newAddress.actOK->isEnabled(); }},
      {"the unit dialog's status page reads the unit's status as it comes up",
       [&](const std::function<void()>& body) {
         unitDialog.show();
         // Marked once the dialog is up, so that lines sent while showing it don't count as the
         // status page's reading.
         beforeStatus = SimMark();
         body();
       },
       [&] { unitDialog.pcMain->setCurrentWidget(unitDialog.tsStatus); },
       [&] { return SimLines("Psync", beforeStatus) > 0; }},
      {"the unit takes the serial the focus leaves", inField(identity->edtSerial, "000012340005"),
       [&] { identity->edtTagname->setFocus(Qt::OtherFocusReason); },
       [&] { return Unit(1)->GetSerialNumber() == "1234.5"; }},
      {"the unit takes the catalogue number the focus leaves",
       inField(identity->edtCatalogNumber, "CAT9"),
       [&] { identity->edtTagname->setFocus(Qt::OtherFocusReason); },
       [&] { return Unit(1)->CatalogNumber->GetAsString() == "CAT9"; }},
      {"a label's text changes the label", shown(&labels),
       [&] { wordRow->TextEdit->setText("Larder"); },
       [&] { return tagOf(*wordRow)->GetTagValue() == "Larder"; }},
      {"a label's kind changes the label", shown(&labels),
       [&] { textRow->TagTypeCombo->setCurrentText("Dynamic Icon"); },
       [&] { return tagOf(*textRow)->GetTagType() == ttDynamic; }},
      {"a label's icon changes the label", shown(&labels),
       [&] { iconRow->IconCombo->setCurrentIndex(-1); },
       [&] { return tagOf(*iconRow)->GetTagValue().empty(); }},
      {"Add Network's bridge offers itself for the transit network chosen", shown(&addBridge),
       [&] { addBridge.cmbTransitNetwork->setCurrentIndex(0); },
       [&] { return addBridge.chkAddBridge->isEnabled(); }},
      {"Add Network's bridge type is offered only for a new bridge unit", withBridgeTicked,
       [&] { addBridge.cmbBridge->setCurrentIndex(-1); },
       [&] { return !addBridge.cmbBridgeType->isEnabled(); }},
      {"the bridge's far network is told", asIs,
       [&] { bridgeSerial.cmbFarNetwork->setCurrentIndex(1); }, [&] { return farNetworkTold; }},
      {"the bridge's far address is told", asIs,
       [&] { bridgeSerial.edtFarSideAddress->setText("7"); }, [&] { return farAddressTold; }},
      {"a new group's name follows its address", shown(groupForm),
       [&] {
         // Found by its number, not its position. A missing 12 would give -1, and the name
         // expected below would not appear.
         groupForm->cmbGroupAddress->setCurrentIndex(groupForm->cmbGroupAddress->findData(12));
       },
       [&] { return groupForm->edtGroupName->text() == "Group 12"; }},
      {"a new level's name follows its value", shown(levelForm),
       [&] {
         levelForm->cmbLevelAddress->setCurrentIndex(levelForm->cmbLevelAddress->findData(12));
       },
       [&] { return levelForm->edtName->text() == "Level 12"; }},
      {"the unit chooser's category narrows its list", shown(&units),
       [&] { units.cmbCategories->setCurrentText("Relays"); },
       [&] { return units.grdUnits->GetRowCount() == 2 && listed(1) == "REL4"; }},
      {"the unit chooser's family lists its categories and types", shown(&units),
       [&] { units.cmbFamily->setCurrentText("Wireless"); },
       [&] { return units.cmbCategories->findText("Relays") < 0 && listed(1) == "WGW_FAR"; }},
      {"the unit chooser's search narrows its list", shown(&units),
       [&] { units.edtSearch->setText("REL4"); },
       [&] { return units.grdUnits->GetRowCount() == 2 && listed(1) == "REL4"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // An ASSERT inside an Open step leaves that lambda alone, so its body might not run at all.
    // This flag turns such a skipped case into a failure.
    bool opened = false;
    c.Open([&] {
      opened = true;
      // Called from within Open, while the dialog is still up and ready.
      ExpectItsStepRunsOnceTheWaitIsOver(c.Change, c.StepRan);
    });
    EXPECT_TRUE(opened);
  }
}

// The chooser's own refill of its categories is no choice: refilled inside a wait, it lists the
// types again neither there nor after it, so the row then taken stays taken.
TEST_F(DialogStepsInAWait, TheUnitChoosersOwnRefillInsideAWaitChoosesNothingAfterIt) {
  TfrmSelectUnitNew chooser;
  ListCatalogue(chooser);
  chooser.show();
  chooser.cmbCategories->setCurrentText("Relays");
  // The heading row and REL4: the list is narrowed before the refill, so the longer list checked
  // later must come from the refill.
  ASSERT_EQ(chooser.grdUnits->GetRowCount(), 2);
  bool refilled = false;
  // Queued rather than called, so that it runs when the wait below handles messages, and thus
  // inside the wait.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        // As a family chosen does: the categories filled afresh, the types listed.
        chooser.FillCategories();
        chooser.FillGrid();
        // Row 3 must exist to be selected. A failure here leaves only the lambda, with refilled
        // still false, and the check after the wait reports it.
        ASSERT_GT(chooser.grdUnits->GetRowCount(), 3);
        chooser.grdUnits->SelectRows(3, 3);
        refilled = true;
      },
      Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
  ASSERT_TRUE(refilled);
  // A call put off now comes after whatever the wait put off.
  bool after = false;
  AfterWork(&chooser, [&] { after = true; });
  while (!after) QApplication::processEvents();
  // Had the refill's own change of category been put off as a choice, the types would have been
  // listed again by now and row 3 would no longer be sure to be selected.
  EXPECT_EQ(chooser.grdUnits->GetSelectionTop(), 3);
}

}  // namespace
