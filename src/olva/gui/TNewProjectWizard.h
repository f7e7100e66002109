// The wizard that starts a project from scratch: the bus project on the gateway, the country
// of installation, the word library and a first user with every right. On Finish it opens
// the template of the chosen word library through the main window and applies the choices
// to the fresh unit.
#pragma once

#include <QWizard>
#include <QWizardPage>
#include <functional>
#include <string>

#include "olva/gui/TFormParts.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshComponent.h"

class QComboBox;
class QLineEdit;
class TKeshComboBox;
class TKeshExpressionLink;
class TMainForm;
class TdmResources;

// A page whose Next or Finish button its rule enables.
class TNewProjectPage : public QWizardPage {
 public:
  explicit TNewProjectPage(QWidget* parent = nullptr) : QWizardPage(parent) {}
  std::function<bool()> Complete;
  bool isComplete() const override {
    return DeliverReportingExceptions([this] { return !Complete || Complete(); });
  }
  // The rule is asked again.
  void Recheck() { emit completeChanged(); }
};

enum TNewProjectWizardPage : int {
  npWelcome = 0,
  npZarnProject = 1,
  npRegion = 2,
  npSuperUser = 3,
};

// The template used when the program folder holds none for the chosen word library.
inline constexpr const char* DefaultTemplateName = "Default.TDF";
// The word library selected at first when the program folder holds it.
inline constexpr const char* PreferredAudioLibrary = "English Male.vlf";
inline constexpr int NewProjectWizardHelpContext = 11;

// The form is its own page wizard (KWizard1).
class TNewProjectWizard : public QWizard, public IKeshComponentOwner {
  Q_OBJECT
 public:
  explicit TNewProjectWizard(TMainForm* mainForm, QWidget* parent = nullptr);
  ~TNewProjectWizard() override;

  bool ComponentDestroying() const override { return Destroying; }

  QWizard* KWizard1 = this;
  TNewProjectPage* WelcomePage;
  TNewProjectPage* ZarnProjectPage;
  TNewProjectPage* RegionPage;
  TNewProjectPage* SuperUserPage;
  TKeshComboBox* ZarnProjectComboBox;
  QComboBox* CountyComboBox;
  QComboBox* AudioComboBox;
  QLineEdit* UserNameEditBox;
  QLineEdit* UserIDEditBox;
  QLineEdit* UserPasswordEditBox;

  TKeshExpressionLink* FirmwareUnitLink;
  TKeshExpressionLink* ModemSettingsLink;
  TKeshExpressionLink* CountryCodeLink;

  // The template in the program folder that Finish opens.
  std::string TemplateFileName() const;

  void FormCreate();
  // Opens the template through the main window and applies the choices to the fresh unit;
  // made tells whether the template opened (the project exists from then on).
  void KWizard1FinishButtonClick(bool& made);
  void UserEditBoxChange(QLineEdit* edit);
  void UserNameEditBoxChange();
  void ZarnProjectComboBoxBeforeChange();
  void ZarnProjectComboBoxChange();
  void ZarnProjectPageEnterPage();

 protected:
  // Finish runs KWizard1FinishButtonClick and ends the wizard in every case: Accepted when
  // the project was made, so that it keeps its unsaved changes; Cancel ends it Rejected.
  void done(int result) override;

 private:
  TNewProjectPage* MakePage(const char* name, const char* title, const char* subTitle);
  void CurrentPageChanged(int id);
  bool SuperUserComplete() const;

  TMainForm* MainForm;
  TdmResources* DataModule;
  TFormParts Parts;
  bool Finishing = false;
  bool Destroying = false;
};

// The main window's NewProject: closes the open project (asking about unsaved changes) and
// runs the wizard. True when the open project was kept (nothing shown) or the wizard made a
// project.
bool RunNewProjectWizard();

// Module start and end: the main window's New runs the wizard.
void InitialiseNewProjectWizard();
void FinaliseNewProjectWizard();
