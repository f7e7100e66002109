// A form for the bound-control and grid tests: the unit model of the framework tests, an
// object link on the unit, a Level integer attribute added to the unit, and the error
// seam recording the numbered errors that refused values raise.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "../keshxml/BindingFixtures.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "support/FreshModule.h"

// The form owns its links; it counts as being destroyed from its destructor on.
class TTestForm : public QWidget, public IKeshComponentOwner {
 public:
  TTestForm() {
    setObjectName("TestForm");
    resize(360, 300);
  }
  ~TTestForm() override { Destroying = true; }
  bool ComponentDestroying() const override { return Destroying; }

 private:
  bool Destroying = false;
};

struct TBoundFixture : ::testing::Test, TUnitFixture {
  TFreshModule<InitialiseKelUnhandledExceptionManager, FinaliseKelUnhandledExceptionManager>
      ExceptionManager{UnhandledExceptionManager() != nullptr};
  TTestForm* Form = new TTestForm;
  TOwned<TKeshObjectLink> Link = MakeOwned<TKeshObjectLink>(Form);
  TIntegerAttribute* Level = New<TIntegerAttribute>(Unit->Attributes(), "Level");
  // Texts of the error dialogs shown.
  std::vector<std::string> Errors;

  void SetUp() override {
    Level->SetMin(0);
    Level->SetMax(255);
    Link->SetKeshObject(Unit.get());
    SetModalAnswerer([this](QDialog& dialog) {
      std::string text;
      for (QLabel* label : dialog.findChildren<QLabel*>())
        text += label->text().toStdString() + "|";
      Errors.push_back(dialog.windowTitle().toStdString() + ": " + text);
      dialog.reject();
    });
  }
  void TearDown() override {
    // The link first: its owner is the form.
    Link.reset();
    delete Form;
    SetModalAnswerer(nullptr);
  }

  // Binds a control's controller to the unit link.
  template <class C>
  static void Bind(C* controller, TKeshLink* link, const std::string& expression) {
    controller->SetRootLink(link);
    controller->SetExpression(expression);
  }

  // Shows the form and makes it the active window, so that focus moves as for a user.
  void ShowForm() {
    Form->show();
    QApplication::setActiveWindow(Form);
    // Returns once the window is active; the limit only turns a window that never becomes
    // active into a failure, however slowly a busy machine gets there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form, 60000));
  }
  static void Focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
};
