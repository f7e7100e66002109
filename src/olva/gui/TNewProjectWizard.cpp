/*
 * Leads the user through making a new project and then builds it from the answers. The country,
 * library and user pages merely collect input, while the project box is bound to the data module's
 * current project. Finish arrives in done, which calls KWizard1FinishButtonClick to open a
 * template and write the answers into its unit. Each step forward depends on the page's Complete
 * test, which the change handlers run again through Recheck. RunNewProjectWizard must close the
 * open project before the wizard is shown, and the main form reaches it through a command hook.
 */
#include "olva/gui/TNewProjectWizard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "olva/gui/OlvaEditFilters.h"
#include "olva/gui/OlvaImages.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TCountryCodeComboBoxHandler.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TWupfrmButtons.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "olva/model/TdornFirmwareEntities.h"
#include "olva/model/TdornFirmwareLibrary.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/project/TdmResources.h"

#include <filesystem>

namespace {

// The welcome page's tall picture: the wizard's header picture on a fading band.
QPixmap WelcomeWatermark() {
  QPixmap pixmap(164, 314);
  QPainter painter(&pixmap);
  QLinearGradient band(0, 0, 0, pixmap.height());
  band.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  band.setColorAt(1, QColor(0xc8, 0xd8, 0xee));
  painter.fillRect(pixmap.rect(), band);
  const int size = WizardImageSize * 2;
  // Drawn at twice the header size, centred across the band and 40 pixels down. A picture 100
  // pixels wide would start at (164 - 100) / 2 = 32.
  painter.drawPixmap((pixmap.width() - size) / 2, 40, WizardImages(0).pixmap(size, size));
  return pixmap;
}

QLabel* MakeLabel(const char* caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setWordWrap(true);
  return label;
}

QLineEdit* MakeEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

}  // namespace

// The main form must not be null, since its data module is fetched while the members are
// initialised. Activation and FormCreate come last, when the links, boxes and pages they work on
// exist.
TNewProjectWizard::TNewProjectWizard(TMainForm* mainForm, QWidget* parent)
    : QWizard(parent),
      MainForm(mainForm),
      DataModule(mainForm->GetDataModule()),
      Parts(this, this) {
  setObjectName("NewProjectWizard");
  setWindowTitle("Olva");
  SetFormHelpContext(this, NewProjectWizardHelpContext);
  setWizardStyle(QWizard::ModernStyle);
  setOption(QWizard::HaveHelpButton, true);
  setButtonText(QWizard::CustomButton1, "To &Start Page");
  setButtonText(QWizard::CustomButton2, "To &Last Page");
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::NextButton, "&Next >");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");
  setButtonText(QWizard::HelpButton, "&Help");
  setPixmap(QWizard::LogoPixmap, WizardImages(0).pixmap(WizardImageSize, WizardImageSize));
  connect(this, &QWizard::helpRequested, this,
          Reporting([] { ShowHelpContext(NewProjectWizardHelpContext); }));

  // The links form a chain from the unit to its modem settings to the country code. Finish writes
  // the chosen country through the last of them.
  FirmwareUnitLink = Parts.MakeExpressionLink("FirmwareUnitLink", DataModule->FirmwareUnitLink, "");
  ModemSettingsLink =
      Parts.MakeExpressionLink("ModemSettingsLink", FirmwareUnitLink, "ModemSettings");
  CountryCodeLink = Parts.MakeExpressionLink("CountryCodeLink", ModemSettingsLink, "CountryCode");

  WelcomePage = MakePage("WelcomePage", "Welcome to the new Olva project wizard",
                         "This wizard will step you thru the process of creating a new Olva "
                         "project file.");
  WelcomePage->setPixmap(QWizard::WatermarkPixmap, WelcomeWatermark());
  auto* welcome = new QVBoxLayout(WelcomePage);
  welcome->addWidget(MakeLabel("To continue, press next.", WelcomePage));
  welcome->addStretch();

  ZarnProjectPage = MakePage("ZarnProjectPage", "What Zarn project do you want to use?",
                             "Select Zarn project to use. This provides the names for all "
                             "applications and groups when configuring devices.");
  // The box's value is the current project, and its entries are the installation's projects, bound
  // separately below.
  ZarnProjectComboBox = MakeBoundComboBox(ZarnProjectPage, "ZarnProjectComboBox",
                                          DataModule->CurrentProjectLink, "", "");
  BindController(ZarnProjectComboBox->GetKeshListController(), DataModule->InstallationLink,
                 "Projects");
  // Runs before the new choice is taken, which is the moment to refuse a project that needs an
  // upgrade.
  ZarnProjectComboBox->OnBeforeChange = [this](TKeshComboBox*) {
    ZarnProjectComboBoxBeforeChange();
  };
  connect(ZarnProjectComboBox, &TKeshComboBox::changed, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { ZarnProjectComboBoxChange(); })));
  ZarnProjectPage->Complete = [this] {
    // An existing current project is enough even when the box has no entry selected.
    return ZarnProjectComboBox->currentIndex() >= 0 || DataModule->GetCurrentProject() != nullptr;
  };
  auto* zarn = new QGridLayout(ZarnProjectPage);
  AddLabeledRow(zarn, 0, "Zarn Project", ZarnProjectComboBox);
  zarn->setColumnStretch(1, 1);
  zarn->setRowStretch(1, 1);

  RegionPage = MakePage("RegionPage", "Where will the Zarn Telephone Interface be installed?",
                        "Select the region where the Telphone Interface will be installed. "
                        "This information is used to correctly configure the unit to suit "
                        "local telecommunication regulations.");
  // These two boxes are not bound: FormCreate fills them, and their selection is read when the
  // wizard finishes.
  CountyComboBox = new QComboBox(RegionPage);
  CountyComboBox->setObjectName("CountyComboBox");
  AudioComboBox = new QComboBox(RegionPage);
  AudioComboBox->setObjectName("AudioComboBox");
  auto* region = new QGridLayout(RegionPage);
  AddLabeledRow(region, 0, "Country", CountyComboBox);
  AddLabeledRow(region, 1, "Library", AudioComboBox);
  region->setColumnStretch(1, 1);
  region->setRowStretch(2, 1);

  SuperUserPage = MakePage("SuperUserPage", "Who will have \"super user\" access rights?",
                           "Enter super user details. The super user has the ability to dial "
                           "in and perform all operations within the unit. More users can be "
                           "added once the Olva project is created.");
  SuperUserPage->setFinalPage(true);
  SuperUserPage->Complete = [this] { return SuperUserComplete(); };
  UserNameEditBox = MakeEdit("UserNameEditBox", SuperUserPage);
  UserNameEditBox->setMaxLength(255);
  UserIDEditBox = MakeEdit("UserIDEditBox", SuperUserPage);
  UserPasswordEditBox = MakeEdit("UserPasswordEditBox", SuperUserPage);
  connect(UserNameEditBox, &QLineEdit::textChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { UserNameEditBoxChange(); })));
  // One handler serves both boxes, so each connection captures its own edit to tell the handler
  // which text to filter.
  for (QLineEdit* edit : {UserIDEditBox, UserPasswordEditBox}) {
    InstallDigitFilter(edit);
    connect(
        edit, &QLineEdit::textChanged, this,
        Reporting(ViewStepSlot(this, TStepNeeds::View, [this, edit] { UserEditBoxChange(edit); })));
  }
  auto* user = new QGridLayout(SuperUserPage);
  AddLabeledRow(user, 0, "User Name", UserNameEditBox);
  AddLabeledRow(user, 1, "User ID", UserIDEditBox, 0,
                MakeLabel("User ID must contain between 1 and 8 numerals", SuperUserPage));
  AddLabeledRow(user, 2, "Passcode", UserPasswordEditBox, 0,
                MakeLabel("Passcode must contain between 4 and 8 numerals", SuperUserPage));
  user->setColumnStretch(2, 1);
  user->setRowStretch(3, 1);

  // QWizard walks the pages in ascending order of their IDs unless told otherwise, so the values
  // of these constants, not the order of the calls, set the sequence.
  setPage(npWelcome, WelcomePage);
  setPage(npZarnProject, ZarnProjectPage);
  setPage(npRegion, RegionPage);
  setPage(npSuperUser, SuperUserPage);
  connect(
      this, &QWizard::currentIdChanged, this,
      Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { CurrentPageChanged(currentId()); })));
  // The signal does not come until the wizard starts, so the first page's buttons are laid out by
  // hand here.
  CurrentPageChanged(startId());
  resize(700, 440);
  // Centred on the screen rather than over the main window.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  Parts.Activate();
  FormCreate();
}

// The pages belong to the wizard to the end; only the bound box goes before the links, so
// that it commits nothing on its way out.
TNewProjectWizard::~TNewProjectWizard() {
  // Set before the box is deleted, so that handlers triggered by the deletion can tell that the
  // wizard is going.
  Destroying = true;
  // Members such as Parts are destroyed after this body, and child widgets later still by the base
  // class. Left to that order, the box would outlive the links it is bound to.
  delete ZarnProjectComboBox;
}

TNewProjectPage* TNewProjectWizard::MakePage(const char* name, const char* title,
                                             const char* subTitle) {
  auto* page = new TNewProjectPage(this);
  page->setObjectName(name);
  page->setTitle(title);
  page->setSubTitle(subTitle);
  return page;
}

// The last page shows Back, Finish and Cancel; the others Help, Back, Next and Cancel.
void TNewProjectWizard::CurrentPageChanged(int id) {
  if (id == npSuperUser)
    setButtonLayout(
        {QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
  else
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::BackButton,
                     QWizard::NextButton, QWizard::CancelButton});
  // The current project may have changed since the page was last tested, so its completeness is
  // checked again on entry.
  if (id == npZarnProject) ZarnProjectPageEnterPage();
}

void TNewProjectWizard::FormCreate() {
  FillCountryComboBox(CountyComboBox);
  CountyComboBox->setCurrentIndex(0);
  UserIDEditBox->setMaxLength(8);
  UserPasswordEditBox->setMaxLength(8);

  // The program folder's libraries, listed through a collection of their own for the
  // moment: the open project's libraries are not this wizard's business.
  TOwned<TdornWorkSpace> workSpace = MakeOwned<TdornWorkSpace>();
  {
    // The library is built on the workspace and must not outlive it; the inner block ends its life
    // first.
    TOwned<TdornFirmwareLibrary> library = MakeOwned<TdornFirmwareLibrary>(workSpace.get());
    TdornFirmwareAudioLibraryCollection* libraries = library->AudioLibraries;
    // Entries are added in collection order, so an index in the collection is also the index in
    // the box. If the preferred ID is third, 2 is selected; if it is missing, the first entry is;
    // an empty collection gives -1, no selection. Should several match, the last one wins.
    int preferred = 0;
    for (int i = 0; i < libraries->GetCount(); ++i) {
      TdornFirmwareAudioLibrary* audioLibrary = libraries->Item(i);
      AudioComboBox->addItem(QString::fromStdString(audioLibrary->Description->GetAsString()));
      if (SameText(audioLibrary->ID->GetAsString(), PreferredAudioLibrary)) preferred = i;
    }
    AudioComboBox->setCurrentIndex(libraries->GetCount() > 0 ? preferred : -1);
  }
}

// A library may bring its own template, named after its description: "English" looks for
// English.TDF in the program folder. With no library selected, or no such file, the default
// template is used. Its existence is not tested here, so a failure shows when the project is
// opened.
std::string TNewProjectWizard::TemplateFileName() const {
  const std::string folder = GetProgramFolder();
  const std::string libraryTemplate =
      FindFileInFolder(folder, AudioComboBox->currentText().toStdString() + ".TDF");
  // With an error code, is_regular_file does not throw; a path that cannot be examined counts as
  // having no template.
  std::error_code error;
  if (AudioComboBox->currentIndex() >= 0 &&
      std::filesystem::is_regular_file(std::filesystem::path(libraryTemplate), error))
    return libraryTemplate;
  return FindFileInFolder(folder, DefaultTemplateName);
}

bool TNewProjectWizard::SuperUserComplete() const {
  // The lower limit for the passcode is tested here and the upper one is the edit's maximum length
  // of 8, so "123" is incomplete and "1234" will do.
  return !UserNameEditBox->text().isEmpty() && !UserIDEditBox->text().isEmpty() &&
         UserPasswordEditBox->text().size() >= 4;
}

void TNewProjectWizard::UserNameEditBoxChange() { SuperUserPage->Recheck(); }

void TNewProjectWizard::UserEditBoxChange(QLineEdit* edit) {
  SuperUserPage->Recheck();
  FilterDigitEditText(edit);
}

void TNewProjectWizard::ZarnProjectComboBoxBeforeChange() {
  RefuseProjectNeedingUpgrade(ZarnProjectComboBox, [this](const std::string& name) {
    return DataModule->ProjectNeedsUpgrade(name);
  });
}

void TNewProjectWizard::ZarnProjectComboBoxChange() { ZarnProjectPage->Recheck(); }

void TNewProjectWizard::ZarnProjectPageEnterPage() { ZarnProjectPage->Recheck(); }

// Finish makes the project and ends the wizard, whatever happens on the way.
void TNewProjectWizard::done(int result) {
  RunReporting([&] {
    // Cancelling goes straight to the base class. So does a second call while the project is being
    // made, which keeps it from being made twice.
    if (result != QDialog::Accepted || Finishing) return QWizard::done(result);
    Finishing = true;
    bool made = false;
    // Has a reporting scope of its own so that an error while making the project does not skip the
    // call below that closes the wizard.
    RunReporting([&] { KWizard1FinishButtonClick(made); });
    QWizard::done(made ? QDialog::Accepted : QDialog::Rejected);
  });
}

void TNewProjectWizard::KWizard1FinishButtonClick(bool& made) {
  if (!MainForm->OpenProject(TemplateFileName())) return;
  // Set as soon as the template is open, before the answers are written. A failed open ends the
  // wizard as rejected, but an error further down still ends it as accepted, since a project is
  // open by then.
  made = true;
  TdornFirmwareUnit* unit = MainForm->GetFirmwareUnit();
  // The entry's data holds the code to store, not the country name on display. If the link has no
  // string attribute to offer, the template's country stays.
  if (auto* countryCode =
          dynamic_cast<TStringAttribute*>(CountryCodeLink->GetHandle()->GetElement()))
    countryCode->SetAsString(CountyComboBox->currentData().toString().toStdString());
  TdornFirmwareUser* user = unit->Users->AddItem();
  user->UserName->SetAsString(UserNameEditBox->text().toStdString());
  user->ID->SetAsString(UserIDEditBox->text().toStdString());
  user->Password->SetAsString(UserPasswordEditBox->text().toStdString());
  // This profile is what makes the user a super user; the name, ID and passcode alone do not.
  user->Profile->SetValue(upSuper);
  unit->GetInstaller()->LoadDefaults();
  DataModule->GetUnitWorkSpace()->SetModified(true);
  TdornFirmwareLibrary* library = unit->GetWordLibrary();
  // Looks the library up again by its description, because the collection that filled the box was
  // a temporary one and this object must come from the new unit's own libraries.
  library->AudioLibrary->SetObject(
      library->AudioLibraries->FindByDescription(AudioComboBox->currentText().toStdString()));
  // The network is taken from the project that is current now, which the Zarn project page let the
  // user choose.
  unit->CurrentNetwork->SetObject(
      DataModule->GetTagAccess()->GetLocalNetwork(DataModule->GetCurrentProject()));
}

bool RunNewProjectWizard() {
  TMainForm* mainForm = OlvaMainForm();
  // True does not mean that a project was made: it is also the answer when there is no main form
  // or the user keeps the open project. False comes from a wizard that was cancelled or could not
  // open its template.
  if (!mainForm || !mainForm->CloseProjectWithPrompt()) return true;
  TNewProjectWizard wizard(mainForm, mainForm);
  return ExecModal(wizard) != QDialog::Rejected;
}

void InitialiseNewProjectWizard() { MainFormCommands().RunNewProjectWizard = RunNewProjectWizard; }

// Clears the hook again, so the main form's commands keep no pointer to the function once this
// part is shut down.
void FinaliseNewProjectWizard() { MainFormCommands().RunNewProjectWizard = nullptr; }
