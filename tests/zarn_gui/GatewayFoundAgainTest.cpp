#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TobrinFixtures.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"
#include "installation/gui/Kel_TddApplication.h"
#include "installation/gui/Kel_TfTobrinBaseGUI.h"
#include "installation/gui/Kel_TfrmComputerInterfaceUnit.h"
#include "installation/gui/Kel_TfrmSaveUnit.h"
#include "installation/gui/Kel_TfrmUnitIdentification.h"
#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/Kel_TddLevel.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/Kel_TfrmApplication.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "installation/gui/TGatewayWatch.h"
#include "kel_common/Kel_Class.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "platform/Messages.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "sim/Database.h"

namespace {

// An edit dialog as the installer meets it: the name field, the other field it edits (none
// where it has none), and its OK.
struct TEditForm {
  QLineEdit* Name = nullptr;
  QLineEdit* Other = nullptr;
  QPushButton* Ok = nullptr;
};

// The demonstration browser watching its gateway; the text of every plain box is kept.
class GatewayFoundAgain : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    if (HasFatalFailure()) return;
    AnswerBoxes();
    Form->WatchGateway(Ws->Communicator);
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    // A unit dialog a failing case left open.
    TApplicationManager* manager = CurrentApplicationManager();
    for (TDialogDirector* director : manager->OpenDirectors) director->SetFinished(true);
    if (!manager->OpenDirectors.empty()) manager->DirectorFinished(manager->OpenDirectors.front());
    ApplicationDialog.reset();
    GroupDialog.reset();
    LevelDialog.reset();
    DemoBrowser::TearDown();
  }
  void AnswerBoxes() {
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
    });
  }
  std::string GatewayValue(const std::string& oid, const std::string& name) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const sim::DbObject* held = Server->Sim().State().Db.FindOid(oid);
    const std::string* value = held ? held->Value(name) : nullptr;
    return value ? *value : std::string("(none)");
  }
  void SetGatewayValue(const std::string& oid, const std::string& name, const std::string& text) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    if (sim::DbObject* held = Server->Sim().State().Db.FindOid(oid)) held->SetValue(name, text);
  }
  // The installer's press of a dialog's button: his action, which tries a lost gateway first.
  static void Press(QPushButton* button) {
    RunGatewayAction([button] { button->click(); });
    plat::ProcessMessages();
    QApplication::processEvents();
  }

  // Opens the dialog, lets fill look at and fill its form, and presses its OK; whether the
  // dialog closed.
  using TFill = std::function<void(const TEditForm&)>;
  struct TDialog {
    std::string Name;
    TQaldoObject* Object;
    // The value the other field edits; empty where there is none.
    std::string OtherValue;
    std::function<bool(const TFill&)> Edit;
    // The object that holds the other value, where it is not the one edited.
    TQaldoObject* OtherObject = nullptr;
  };
  // Opens Edit Network on the network, lets fill fill its form, and presses its OK; whether the
  // dialog closed.
  bool EditNetworkThrough(TZarnNetwork* network, const std::function<void(TfrmAddNetwork&)>& fill) {
    bool accepted = false;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* form = dynamic_cast<TfrmAddNetwork*>(&dialog)) {
        fill(*form);
        form->btnOK->click();
        accepted = form->result() == QDialog::Accepted;
      } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        Boxes.push_back(box->text().toStdString());
      }
    });
    RunGatewayAction([&] { TZarnNetworkGUIAgent().EditNetwork(network); });
    plat::ProcessMessages();
    QApplication::processEvents();
    AnswerBoxes();
    return accepted;
  }
  // The four edit dialogs of the browser, each on an object of the demonstration network.
  std::vector<TDialog> EditDialogs() {
    TZarnNetwork* network = Node->Network();
    TZarnApplication* lighting = network->Applications->Find(56);
    TZarnApplication* heating = network->Applications->Find(136);
    TZarnGroup* kitchen = lighting ? lighting->Groups->GetGroup(1, false) : nullptr;
    TZarnGroup* livingRoom = lighting ? lighting->Groups->GetGroup(2, false) : nullptr;
    TLevel* half = livingRoom ? livingRoom->Levels->GetLevel(127, false, false) : nullptr;
    if (!heating || !kitchen || !half) {
      ADD_FAILURE() << "the demonstration network lacks an object the dialogs edit";
      return {};
    }
    return {
        {"application", heating, "Description",
         [=, this](const TFill& fill) {
           ApplicationDialog.reset(New<TddApplication>());
           ApplicationDialog->Application = heating;
           ApplicationDialog->AddMode = false;
           ApplicationDialog->DisplayMode = 2;
           ApplicationDialog->Execute();
           TfrmApplication* form = ApplicationDialog->ApplicationForm();
           fill({form->edtName, form->edtDescription, form->btnOK});
           Press(form->btnOK);
           return form->result() == mrOk;
         }},
        {"group", kitchen, "",
         [=, this](const TFill& fill) {
           GroupDialog.reset(New<TddGroup>());
           GroupDialog->Group = kitchen;
           GroupDialog->AddMode = false;
           GroupDialog->DisplayMode = 2;
           GroupDialog->Execute();
           TfrmGroupAssign* form = GroupDialog->GroupForm();
           fill({form->edtGroupName, nullptr, form->btnOK});
           Press(form->btnOK);
           return form->result() == mrOk;
         }},
        {"level", half, "",
         [=, this](const TFill& fill) {
           LevelDialog.reset(New<TddLevel>());
           LevelDialog->Level = half;
           LevelDialog->Group = livingRoom;
           LevelDialog->AddMode = false;
           LevelDialog->Noun = "Level";
           LevelDialog->DisplayMode = 2;
           LevelDialog->Execute();
           TfrmLevelAssign* form = LevelDialog->LevelForm();
           fill({form->edtName, nullptr, form->btnOK});
           Press(form->btnOK);
           return form->result() == mrOk;
         }},
        {"network", network, "",
         [=, this](const TFill& fill) {
           return EditNetworkThrough(network, [&](TfrmAddNetwork& form) {
             fill({form.edtName, nullptr, form.btnOK});
           });
         }},
    };
  }

  std::vector<std::string> Boxes;
  TOwned<TddApplication> ApplicationDialog;
  TOwned<TddGroup> GroupDialog;
  TOwned<TddLevel> LevelDialog;
};

// The gateway found again after another program renamed an object while the link was down, or
// after the gateway restarted on the data it started with: each edit dialog shows what the
// gateway holds now, judges by it, and saves only what the installer changed. A name he keeps is
// not written back over the gateway's, and a name he types is saved, whether the gateway was
// found before the dialog opened or by its OK.
TEST_F(GatewayFoundAgain, EachEditDialogShowsAndSavesWhatTheGatewayHoldsNow) {
  const std::vector<TDialog> dialogs = EditDialogs();
  struct TRoad {
    std::string Name;
    // Changes what the gateway holds of the object while the link is down.
    std::function<void(TQaldoObject*, const std::string& otherValue)> WhileDown;
  };
  const std::vector<TRoad> roads = {
      {"another program renamed it",
       [&](TQaldoObject* object, const std::string& otherValue) {
         LoseTheConnection();
         const std::string oid = object->GetOIDText();
         SetGatewayValue(oid, "TagName", GatewayValue(oid, "TagName") + " T");
         if (!otherValue.empty())
           SetGatewayValue(oid, otherValue, GatewayValue(oid, otherValue) + " T");
       }},
      {"the gateway restarted on the data it started with",
       [&](TQaldoObject* object, const std::string& otherValue) {
         // This program's rename stood before the restart.
         const std::string oid = object->GetOIDText();
         for (const std::string& name : {std::string("TagName"), otherValue}) {
           if (name.empty()) continue;
           const std::string ours = GatewayValue(oid, name) + " O";
           SetGatewayValue(oid, name, ours);
           object->Attributes()->FindAttribute(name)->SetAsString(ours);
         }
         Server->Sim().Stop();
         WaitForTheLoss();
         UntilPutOffCallsAreDue();
         Server->Restart();
       }},
  };
  struct TWhen {
    std::string Name;
    bool BeforeOpening;
  };
  const std::vector<TWhen> whens = {{"found again before the dialog opens", true},
                                    {"found again by the dialog's OK", false}};
  struct TAction {
    std::string Name;
    bool Rename;
  };
  const std::vector<TAction> actions = {{"renamed", true},
                                        {"the name kept, another field changed", false}};
  for (const TDialog& dialog : dialogs) {
    const std::string oid = dialog.Object->GetOIDText();
    std::vector<std::pair<std::string, std::string>> original;
    for (const std::string& value : {std::string("TagName"), dialog.OtherValue})
      if (!value.empty()) original.emplace_back(value, GatewayValue(oid, value));
    for (const TRoad& road : roads)
      for (const TWhen& when : whens)
        for (const TAction& action : actions) {
          SCOPED_TRACE(dialog.Name + ", " + road.Name + ", " + when.Name + ", " + action.Name);
          BeforeGatewayAction();
          ASSERT_FALSE(Form->Watch()->IsLost());
          UntilPutOffCallsAreDue();
          // Each case starts from the values the fixture gives, in the model and on the gateway.
          for (const auto& [value, text] : original) {
            SetGatewayValue(oid, value, text);
            dialog.Object->Attributes()->FindAttribute(value)->SetAsString(text);
          }
          road.WhileDown(dialog.Object, dialog.OtherValue);
          if (HasFatalFailure()) return;
          // What the gateway holds now, as the installer should see it.
          const std::string name = GatewayValue(oid, "TagName");
          const std::string other =
              dialog.OtherValue.empty() ? std::string() : GatewayValue(oid, dialog.OtherValue);
          if (when.BeforeOpening) {
            BeforeGatewayAction();
            ASSERT_FALSE(Form->Watch()->IsLost());
            UntilPutOffCallsAreDue();
          }
          const std::string newName = name + " N";
          const std::string newOther = other + " N";
          Boxes.clear();
          Shown.clear();
          const bool closed = dialog.Edit([&](const TEditForm& form) {
            // The network's dialog reads before it opens: it always shows the gateway's.
            if (when.BeforeOpening || dialog.Name == "network") {
              EXPECT_EQ(form.Name->text().toStdString(), name);
              if (form.Other) {
                EXPECT_EQ(form.Other->text().toStdString(), other);
              }
            }
            if (action.Rename)
              form.Name->setText(QString::fromStdString(newName));
            else if (form.Other)
              form.Other->setText(QString::fromStdString(newOther));
          });
          UntilPutOffCallsAreDue();
          EXPECT_TRUE(closed);
          EXPECT_EQ(Shown, std::vector<int>{}) << ::testing::PrintToString(ShownTexts);
          EXPECT_EQ(Boxes, std::vector<std::string>{});
          const std::string savedName = action.Rename ? newName : name;
          EXPECT_EQ(GatewayValue(oid, "TagName"), savedName);
          EXPECT_EQ(dialog.Object->GetTagName(), savedName);
          if (!dialog.OtherValue.empty()) {
            const std::string savedOther = action.Rename ? other : newOther;
            EXPECT_EQ(GatewayValue(oid, dialog.OtherValue), savedOther);
            EXPECT_EQ(dialog.Object->Attributes()->FindAttribute(dialog.OtherValue)->GetAsString(),
                      savedOther);
          }
          for (TDialogDirector* open : CurrentApplicationManager()->OpenDirectors)
            if (QDialog* form = qobject_cast<QDialog*>(open->Form)) form->reject();
        }
  }
}

// Another program's rename made while the link was down shows in the browser's list once the
// gateway is found again, and so does an application it added; one it deleted leaves the list.
TEST_F(GatewayFoundAgain, TheListsShowWhatTheGatewayHoldsOnceFoundAgain) {
  TZarnNetwork* network = Node->Network();
  TZarnApplication* heating = network->Applications->Find(136);
  TZarnApplication* security = network->Applications->Find(208);
  ASSERT_NE(heating, nullptr);
  ASSERT_NE(security, nullptr);
  const std::string securityOid = security->GetOIDText();
  LoseTheConnection();
  SetGatewayValue(heating->GetOIDText(), "TagName", "Warmth");
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject* ground = db.FindProject("DEMO")->FindNetwork(network->GetAddress());
    sim::DbObject& added = db.AddObject(*ground, "Application");
    added.SetValue("Address", "77");
    added.SetValue("TagName", "Blinds");
    db.DeleteObject(db.FindOid(securityOid));
  }
  BeforeGatewayAction();
  ASSERT_FALSE(Form->Watch()->IsLost());
  UntilPutOffCallsAreDue();
  EXPECT_EQ(heating->GetTagName(), "Warmth");
  TZarnApplication* blinds = network->Applications->Find(77);
  ASSERT_NE(blinds, nullptr);
  EXPECT_EQ(blinds->GetTagName(), "Blinds");
  EXPECT_EQ(network->Applications->Find(208), nullptr);
  EXPECT_EQ(Shown, std::vector<int>{}) << ::testing::PrintToString(ShownTexts);
}

// An application renamed away from the name its number carries on another network keeps its new
// name at its next OK, which changes only its description.
TEST_F(GatewayFoundAgain, AnApplicationsNameItKeepsIsNoNewNamingOfItsNumber) {
  TZarnApplication* lighting = Node->Network()->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  const std::string oid = lighting->GetOIDText();
  TOwned<TddApplication> dialog;
  for (const auto& [name, description] :
       {std::pair{"Lamps", "Lighting"}, std::pair{"Lamps", "Every lamp of the floor"}}) {
    SCOPED_TRACE(std::string(name) + ", " + description);
    dialog.reset(New<TddApplication>());
    dialog->Application = lighting;
    dialog->AddMode = false;
    dialog->DisplayMode = 2;
    dialog->Execute();
    TfrmApplication* form = dialog->ApplicationForm();
    form->edtName->setText(name);
    form->edtDescription->setText(description);
    Shown.clear();
    Press(form->btnOK);
    UntilPutOffCallsAreDue();
    EXPECT_EQ(form->result(), mrOk);
    EXPECT_EQ(Shown, std::vector<int>{}) << ::testing::PrintToString(ShownTexts);
    EXPECT_EQ(GatewayValue(oid, "TagName"), name);
    EXPECT_EQ(GatewayValue(oid, "Description"), description);
  }
}

// Two programs online on one gateway, neither losing its link: what one changes of an object
// while the other shows it stands after the other's OK, which writes only the values its
// installer changed. They rename it and he changes another of its values (or keeps them all);
// he renames it and they change another of its values.
TEST_F(GatewayFoundAgain, AnEditWritesOnlyWhatTheInstallerChanged) {
  std::vector<TDialog> dialogs = EditDialogs();
  // The network's interface, a telephone one, edited in the network's dialog: its log-in
  // values are objects of their own, saved with the network's.
  TZarnNetwork* network = Node->Network();
  ASSERT_TRUE(EditNetworkThrough(network, [](TfrmAddNetwork& form) {
    form.cmbNetworkType->setCurrentIndex(form.cmbNetworkType->findText("DORN"));
    form.cmbModemAddress->setCurrentIndex(0);
    form.edtDornNumber->setText("5551234");
    form.edtDornUsername->setText("7");
    form.edtDornPassword->setText("1234");
  }));
  TQaldoObject* number = network->GetInterface()->Property->FindByName("number");
  ASSERT_NE(number, nullptr);
  ASSERT_EQ(GatewayValue(number->GetOIDText(), "Value"), "5551234");
  dialogs.push_back({"interface", network, "Value",
                     [=, this](const TFill& fill) {
                       return EditNetworkThrough(network, [&](TfrmAddNetwork& form) {
                         fill({form.edtName, form.edtDornNumber, form.btnOK});
                       });
                     },
                     number});
  // The telephone interface's dialog on its database unit, its programming saved to the
  // database with the fields the dialog keeps there.
  TZarnUnit* phone = network->Units->FindByAddress(1);
  ASSERT_NE(phone, nullptr);
  auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
  runtest::AddCatalogueType(installation->GetUnitCatalog(), "PC_TEL", "PC_TEL.xml");
  dialogs.push_back(
      {"unit", phone, "Description", [=, this](const TFill& fill) {
         CurrentApplicationManager()->OpenDirector(phone, TddComputerInterfaceUnit::StaticClass());
         auto& open = CurrentApplicationManager()->OpenDirectors;
         auto* director = open.empty() ? nullptr : dynamic_cast<TddZarnUnit*>(open.back());
         if (!director) return false;
         TfTobrinBaseGUI* form = director->BaseForm();
         TfrmUnitIdentification* page = form->IdentificationPanel();
         const QString name = page->edtTagname->text();
         const QString notes = page->edtDescription->text();
         fill({page->edtTagname, page->edtDescription, form->btnOk});
         // Typed with the keys, as the dialog takes the installer's text.
         for (auto [field, shown] :
              {std::pair{page->edtTagname, name}, std::pair{page->edtDescription, notes}}) {
           const QString typed = field->text();
           if (typed == shown) continue;
           field->setText(shown);
           field->setFocus();
           field->selectAll();
           QTest::keyClicks(field, typed);
         }
         SetModalAnswerer([this](QDialog& dialog) {
           if (auto* where = dynamic_cast<TfrmSaveUnit*>(&dialog)) {
             if (!where->chkDatabase->isChecked()) where->chkDatabase->click();
             where->btnOK->click();
           } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
             Boxes.push_back(box->text().toStdString());
           }
         });
         Press(form->btnOk);
         AnswerBoxes();
         return open.empty();
       }});
  struct TWho {
    std::string Name;
    bool TheyRename;
  };
  for (const TDialog& dialog : dialogs)
    for (const TWho& who : {TWho{"they rename, he edits the rest", true},
                            TWho{"he renames, they edit the rest", false}}) {
      if (!who.TheyRename && dialog.OtherValue.empty()) continue;
      SCOPED_TRACE(dialog.Name + ", " + who.Name);
      const std::string oid = dialog.Object->GetOIDText();
      const std::string otherOid =
          (dialog.OtherObject ? dialog.OtherObject : dialog.Object)->GetOIDText();
      const std::string name = GatewayValue(oid, "TagName");
      const std::string other =
          dialog.OtherValue.empty() ? std::string() : GatewayValue(otherOid, dialog.OtherValue);
      const std::string theirs = who.TheyRename ? name + " THEIRS" : other + " THEIRS";
      const std::string his = (who.TheyRename ? other : name) + " HIS";
      Boxes.clear();
      Shown.clear();
      const bool closed = dialog.Edit([&](const TEditForm& form) {
        // The other program's change, made while this one's dialog shows the object as it
        // read it.
        if (who.TheyRename)
          SetGatewayValue(oid, "TagName", theirs);
        else
          SetGatewayValue(otherOid, dialog.OtherValue, theirs);
        if (!who.TheyRename)
          form.Name->setText(QString::fromStdString(his));
        else if (form.Other)
          form.Other->setText(QString::fromStdString(his));
      });
      UntilPutOffCallsAreDue();
      EXPECT_TRUE(closed);
      EXPECT_EQ(Shown, std::vector<int>{}) << ::testing::PrintToString(ShownTexts);
      EXPECT_EQ(Boxes, std::vector<std::string>{});
      EXPECT_EQ(GatewayValue(oid, "TagName"), who.TheyRename ? theirs : his);
      if (!dialog.OtherValue.empty()) {
        EXPECT_EQ(GatewayValue(otherOid, dialog.OtherValue), who.TheyRename ? his : theirs);
      }
    }
}

}  // namespace
