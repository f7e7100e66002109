/*
 * Holds the unit workspace, its tag database and the XML reader together, and loads and saves
 * project files through them. LoadProject starts the reader, which calls back into this class: one
 * handler picks the workspace and the upgrade for a studio file, another converts a first-format
 * document, and a third reports XML that cannot be parsed. UnitRead, cleared before a load and set
 * by the first two, tells LoadProject whether the file brought a unit. The links carry changes
 * onward: a newly linked unit becomes the workspace's root object and has its network checked
 * against the current bus project.
 */
#include "olva/project/TdmResources.h"

#include <array>
#include <sstream>

#include "olva/project/OlvaExceptions.h"
#include "olva/project/TDornConvertor.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshElement.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "keshxml/Kel_TKeshObjectReference.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"

namespace {

// The hook is made on first use, so it can be set even from another unit's static initialisation.
TSelectZarnProjectHook& SelectZarnProjectHook() {
  static TSelectZarnProjectHook hook;
  return hook;
}

// Refers to the registered data module without owning it.
TdmResources* TheDataModule = nullptr;

// The extension of a file name: from its last full stop after the last folder separator.
std::string FileExtension(const std::string& fileName) {
  // In "a.b/file" the last full stop is at 1 and the separator at 3, so the stop belongs to the
  // folder and the result is empty. "house.fcf" gives ".fcf", with the stop.
  size_t dot = fileName.find_last_of('.');
  size_t separator = fileName.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  return fileName.substr(dot);
}

// What a file's own content raises when the reader cannot make sense of it: a value that is
// no number or identity or that its attribute refuses, a document the parser refuses, a
// workspace without its one root object. The project file is then invalid; anything else (no
// gateway, a missing file, a program fault) keeps its own report.
bool IsUnreadableContent(const Exception& e) {
  // The casts match descendants too. Adding a broad base class here would make LoadProject report
  // program faults as invalid project files.
  return dynamic_cast<const EConvertError*>(&e) || dynamic_cast<const EKeshError*>(&e) ||
         dynamic_cast<const EKelAttribute*>(&e) || dynamic_cast<const EListError*>(&e) ||
         dynamic_cast<const EIntOverflow*>(&e) ||
         dynamic_cast<const EKeshAttributeValidationException*>(&e);
}

// The OIDs of a phrase's words, read from the references without resolving them: a
// reference that names no word would otherwise leave the phrase as it is read.
std::vector<std::string> PhraseOids(TdornFirmwareWordRefCollection* phrase) {
  std::vector<std::string> oids;
  for (int i = 0; i < phrase->ReferenceCount(); ++i) {
    TKeshObjectReference* reference = phrase->Reference(i);
    // A resolved reference answers through its word, an unresolved one through the path it stores.
    // Either way it yields one entry, so the count and positions that PhraseIs compares stay true.
    if (TKeshObject* word = reference->GetTarget())
      oids.push_back(word->GetOIDText());
    else
      oids.push_back(OIDOfPath(reference->GetOID()));
  }
  return oids;
}

template <size_t N>
bool PhraseIs(TdornFirmwareWordRefCollection* phrase, const std::array<const char*, N>& words) {
  std::vector<std::string> oids = PhraseOids(phrase);
  // The phrase must match in length, order and every word. One word added, dropped or moved makes
  // it count as changed, and the upgrade leaves it alone.
  if (oids.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (!SameText(oids[i], words[i])) return false;
  return true;
}

// The built-in words of the default phrases that older files held.
const char* const WordFor = "{0B22FA9F-5745-46A1-A725-4D768AE21DBE}";
const char* const WordHome = "{22DD98A2-E75A-4F78-9625-FEF0E2FD53AF}";
const char* const WordMode = "{02BEB47E-E53E-4C7B-BA44-220B41386A4A}";
const char* const WordPressOne = "{98D2264E-7B8F-4D33-A56E-E9D618BDECF5}";
const char* const WordAway = "{D3EA93DB-99B8-4829-8812-CEC02B2FD44C}";
const char* const WordPressTwo = "{3B60CD92-FD65-4C2B-858E-213B0455A478}";
const char* const WordThe = "{AA0F7A02-ED24-4174-8D84-C687F5370AB4}";
const char* const WordNumber = "{90FD4244-7A60-439E-8E87-AEE0046AE5D5}";
const char* const WordOf = "{516EDD59-9F44-43A1-8DFF-634B922ED20F}";
const char* const WordRings = "{808C7BF2-5990-4FFD-A264-281948E14CAE}";
const char* const WordIs = "{B6C1105C-B2E2-4AA2-8792-CB714052E579}";
const char* const WordRingCount = "{834D62D0-DED0-452A-B7FD-4E7091ECED81}";
const char* const WordLongSilence = "{1DDB9FB9-20E2-4189-80C9-6C9408C64EAA}";
const char* const WordEnter = "{B2944580-1C9D-47D4-B1F6-DBBEDE265037}";
const char* const WordNew = "{D8D500A7-8E6A-4FBC-BEBF-AF03C1CDD9C4}";
const char* const WordFollowedByHash = "{6EC1BA2C-3B7B-4898-84B0-CE8BA09A3020}";

// The stated size must equal the number of words: with fewer initialisers the remaining entries
// would be null pointers and reach SameText.
const std::array<const char*, 8> OldRingCountChange = {WordFor, WordHome, WordMode, WordPressOne,
                                                       WordFor, WordAway, WordMode, WordPressTwo};
// The upgrade adds these words in this order. The same six also open OldRingCountEnter, from which
// they are cut.
const std::array<const char*, 6> NewRingCountChange = {WordThe,   WordNumber, WordOf,
                                                       WordRings, WordIs,     WordRingCount};
const std::array<const char*, 13> OldRingCountEnter = {
    WordThe,   WordNumber, WordOf,     WordRings, WordIs,    WordRingCount,     WordLongSilence,
    WordEnter, WordNew,    WordNumber, WordOf,    WordRings, WordFollowedByHash};

// The menu items that first-format projects lack, as the model reads them ("Index" names
// nothing of a menu item and is skipped).
const char* const FirstFormatMenuItems[] = {
    "<MenuItem><OID>{298F65F2-3AFA-466F-864F-A9E2D50B9588}</OID><Index>90</Index>"
    "<ID>MW_TRANSPARENT_ENTERED</ID>"
    "<FirmwareUnit>{4652422F-141C-45AD-8A15-C48D8BCE5765}</FirmwareUnit>"
    "<Description><OID>{D70E8CE6-4394-4102-83ED-C35EB4896AFF}</OID>"
    "<OID>{A53BF66B-7A4A-44E8-AD4E-02C9BBA13CA8}</OID>"
    "<OID>{02BEB47E-E53E-4C7B-BA44-220B41386A4A}</OID>"
    "<OID>{A99B702F-0295-44D2-8116-0807228D6090}</OID></Description></MenuItem>",
    "<MenuItem><OID>{3BEAA768-1BFF-4267-A27C-F27C50C6A58B}</OID><Index>91</Index>"
    "<ID>MW_REPROGRAMMING_ENTERED</ID>"
    "<FirmwareUnit>{4652422F-141C-45AD-8A15-C48D8BCE5765}</FirmwareUnit>"
    "<Description><OID>{441E9D59-C252-4B0B-B56A-77116F02D5B2}</OID>"
    "<OID>{02BEB47E-E53E-4C7B-BA44-220B41386A4A}</OID>"
    "<OID>{A99B702F-0295-44D2-8116-0807228D6090}</OID></Description></MenuItem>",
};

}  // namespace

void SetSelectZarnProjectHook(TSelectZarnProjectHook hook) {
  SelectZarnProjectHook() = std::move(hook);
}

TKeshObject* SelectZarnProjectDialog() {
  // Without a hook the answer is null, the same as when no project is chosen; during a load this
  // ends in EOlvaNoZarnProjectLoadFailureError.
  const TSelectZarnProjectHook& hook = SelectZarnProjectHook();
  return hook ? hook() : nullptr;
}

// Null until a data module has finished AfterConstruction, and again once that one starts
// BeforeDestruction.
TdmResources* dmResources() { return TheDataModule; }

// --- life

TdmResources::TdmResources(std::unique_ptr<TTagDataBaseAccess> tagAccess)
    : TagAccess(std::move(tagAccess)) {}

// The links and their handlers come first, because DataModuleCreate already sets InstallationLink
// and, through SelectZarnProject, CurrentProjectLink.
void TdmResources::AfterConstruction() {
  inherited::AfterConstruction();
  KEL_ASSERT(TagAccess, "The data module needs the tag database");
  FirmwareUnitLink = New<TKeshObjectLink>(this);
  FirmwareUnitLink->SetName("FirmwareUnitLink");
  FirmwareUnitLink->OnKeshObjectChange = [this](TObject* sender, TKeshObject* object) {
    FirmwareUnitLinkKeshObjectChange(sender, object);
  };
  FirmwareUnitLink->OnKeshObjectDestroyed = [this](TObject* sender, TKeshObject* object) {
    FirmwareUnitLinkKeshObjectDestroyed(sender, object);
  };
  InstallationLink = New<TKeshObjectLink>(this);
  InstallationLink->SetName("InstallationLink");
  CurrentProjectLink = New<TKeshObjectLink>(this);
  CurrentProjectLink->SetName("CurrentProjectLink");
  CurrentProjectLink->OnKeshObjectChange = [this](TObject* sender, TKeshObject* object) {
    CurrentProjectLinkKeshObjectChange(sender, object);
  };
  UnitNetworkLink = New<TKeshExpressionLink>(this);
  UnitNetworkLink->SetName("UnitNetworkLink");
  TKeshElementController* controller = UnitNetworkLink->GetKeshController();
  // The expression is evaluated from the object in FirmwareUnitLink, so this link follows the unit
  // when another takes its place. FirmwareUnitLink must therefore be made before this link and
  // freed after it.
  controller->SetRootLink(FirmwareUnitLink);
  controller->SetRootLinkAsList(false);
  controller->UpdateMode = umExit;
  controller->SetSort(fssNone);
  controller->SetExpression("CurrentNetwork");
  UnitNetworkLink->OnValueChange = [this](TObject* sender, TKeshElement* element,
                                          const std::string& value) {
    UnitNetworkLinkValueChange(sender, element, value);
  };
  KeshXMLPersistence = New<TKeshXMLPersistence>();
  // The handlers capture this and the reader is made without an owner, so BeforeDestruction has to
  // free it while the data module still exists.
  KeshXMLPersistence->OnLocateWorkSpace =
      [this](TObject* sender, TKeshWorkSpace*& workSpace, const std::string& type,
             const std::string& version, const std::string& id) {
        KeshXMLPersistenceLocateWorkSpace(sender, workSpace, type, version, id);
      };
  KeshXMLPersistence->OnInvalidXMLFile = [this](TObject* sender, TKeshXMLProcessor* processor,
                                                bool& abort) {
    KeshXMLPersistenceInvalidXMLFile(sender, processor, abort);
  };
  KeshXMLPersistence->OnNonKeshXMLFile = [this](TObject* sender, TKeshXMLProcessor* processor,
                                                bool& abort) {
    KeshXMLPersistenceNonKeshXMLFile(sender, processor, abort);
  };
  DataModuleCreate();
  UnitNetworkLink->Loaded();
  // The first data module registers itself. A second one does not replace it, and its destruction
  // leaves the registration alone.
  if (!TheDataModule) TheDataModule = this;
}

void TdmResources::BeforeDestruction() {
  if (TheDataModule == this) TheDataModule = nullptr;
  Destroying = true;
  // The network link goes before the unit link that it takes as its root, and the links go before
  // the installation and workspace that DataModuleDestroy frees.
  FreeAndNil(UnitNetworkLink);
  FreeAndNil(CurrentProjectLink);
  FreeAndNil(InstallationLink);
  FreeAndNil(FirmwareUnitLink);
  FreeAndNil(KeshXMLPersistence);
  DataModuleDestroy();
  inherited::BeforeDestruction();
}

void TdmResources::DataModuleCreate() {
  {
    TKeshStudioRef studio;
    UnitWorkSpace = New<TdornWorkSpace>(true);
  }
  TTagDataBaseWorkSpace* tagWorkSpace = GetTagWorkSpace();
  // The installation belongs to this class. The tag workspace gets a plain pointer to it, which
  // DataModuleDestroy must take back.
  Installation = TagAccess->CreateInstallation(tagWorkSpace);
  InstallationLink->SetKeshObject(Installation);
  tagWorkSpace->Installation = Installation;
  // Starts with no current bus project, in the workspace and in the link alike.
  SelectZarnProject(nullptr);
}

void TdmResources::DataModuleDestroy() {
  // The pointer is cleared before the installation is freed, so the workspace does not keep a
  // dangling one. The installation was made in that workspace and so goes before it.
  if (UnitWorkSpace) UnitWorkSpace->GetTagDataBase()->Installation = nullptr;
  FreeAndNil(Installation);
  FreeAndNil(UnitWorkSpace);
}

// --- access

TdornFirmwareUnit* TdmResources::GetFirmwareUnit() const {
  // Null when no unit is linked and also when the linked object is of another type.
  return dynamic_cast<TdornFirmwareUnit*>(FirmwareUnitLink->GetKeshObject());
}

void TdmResources::SetFirmwareUnit(TdornFirmwareUnit* unit) {
  // Setting the link also sets the workspace's root object and checks the unit's network, through
  // FirmwareUnitLinkKeshObjectChange.
  FirmwareUnitLink->SetKeshObject(unit);
}

TTagDataBaseWorkSpace* TdmResources::GetTagWorkSpace() const {
  KEL_ASSERT(UnitWorkSpace, "Assertion failure");
  return UnitWorkSpace->GetTagDataBase();
}

TKeshObject* TdmResources::GetCurrentProject() const {
  return TagAccess->GetCurrentProject(GetTagWorkSpace());
}

void TdmResources::SelectZarnProject(TKeshObject* project) {
  TagAccess->SetCurrentProject(GetTagWorkSpace(), project);
  // The link takes what the workspace reports, not the argument, so the two agree even if the
  // object was not accepted as a project. Its change handler selects the same project again, which
  // has no effect.
  CurrentProjectLink->SetKeshObject(GetCurrentProject());
}

const std::string& TdmResources::GetFileName() const { return KeshXMLPersistence->FileName; }

bool TdmResources::ProjectNeedsUpgrade(const std::string& busProjectName) {
  return TagAccess->ProjectNeedsUpgrade(busProjectName);
}

// --- files

void TdmResources::LoadProject(std::string& fileName) {
  // After any failure below, the data module has no file name, whatever was loaded before. The
  // caller's fileName is changed only after the content has been read and settled.
  try {
    KeshXMLPersistence->FileName = fileName;
    // Each load picks its own upgrade: a file without a unit workspace must not run the step
    // an earlier file chose.
    KeshXMLPersistence->OnAfterLoad = nullptr;
    // A file may hold nothing but a tag database workspace. The reader then succeeds without
    // setting this flag, and the load is refused below.
    UnitRead = false;
    try {
      KeshXMLPersistence->LoadWorkSpaces();
    } catch (const Exception& e) {
      // Other exceptions are passed on with their own type and message; those listed in
      // IsUnreadableContent become the detail text of the invalid-file message.
      if (!IsUnreadableContent(e)) throw;
      throw MakeDialogException<EInvalidOlvaProjectFileException>(fileName, e.what());
    }
    if (!UnitRead)
      throw MakeDialogException<EInvalidOlvaProjectFileException>(fileName,
                                                                  "The file holds no unit.");
    // While reading, the current project is set on the workspace directly, past the link, so the
    // link is brought into line here.
    CurrentProjectLink->SetKeshObject(GetCurrentProject());
    // The unit's network is settled against the bus project while the file is read, before
    // its devices are read: they follow it only now.
    UnitNetworkLinkValueChange(UnitNetworkLink, nullptr, "");
    if (TdornFirmwareUnit* unit = GetFirmwareUnit()) unit->MoveGroupsOntoCurrentNetwork();
    // Case does not matter: "house.FCF" loses its last four characters and becomes "house", while
    // a ".tdf" file leaves the project under the untitled name. Other names stay as they are. The
    // caller sees the new name through the reference.
    const std::string extension = FileExtension(fileName);
    if (SameText(extension, ".TDF")) {
      fileName = UntitledProjectName;
    } else if (SameText(extension, ".FCF")) {
      fileName.resize(fileName.size() - extension.size());
    }
    KeshXMLPersistence->FileName = fileName;
  } catch (...) {
    KeshXMLPersistence->FileName.clear();
    throw;
  }
}

void TdmResources::SaveProject(const std::string& fileName) {
  // The reader object takes the target from FileName, so the new name must be set before saving.
  // If saving fails, the old name returns and GetFileName still names the earlier file.
  std::string previous = KeshXMLPersistence->FileName;
  KeshXMLPersistence->FileName = fileName;
  try {
    KeshXMLPersistence->SaveWorkSpaces();
  } catch (...) {
    KeshXMLPersistence->FileName = previous;
    throw;
  }
}

void TdmResources::KeshXMLPersistenceLocateWorkSpace(TObject*, TKeshWorkSpace*& workSpace,
                                                     const std::string& type,
                                                     const std::string& version,
                                                     const std::string& id) {
  const std::string& fileName = KeshXMLPersistence->FileName;
  const std::string upperType = UpperCase(type);
  // Only the type from the file is put in capitals, so GetWorkSpaceType has to answer in capitals
  // for the two to match.
  if (upperType != UnitWorkSpace->GetWorkSpaceType()) {
    TTagDataBaseWorkSpace* tagWorkSpace = GetTagWorkSpace();
    if (upperType != tagWorkSpace->GetWorkSpaceType())
      throw MakeDialogException<EInvalidOlvaProjectFileException>(
          fileName, "Unknown workspace type \"" + type + "\".");
    if (version != "1.0")
      throw MakeDialogException<EIncorrectVersionOlvaProjectFileException>(fileName);
    workSpace = tagWorkSpace;
    try {
      // For a tag database workspace the id is the name of the bus project. Only a project that is
      // not found leads to the question below; other failures end the load.
      TagAccess->SelectProjectByName(tagWorkSpace, id);
    } catch (const ETagFacadeProjectNotFoundError&) {
      TKeshObject* project = SelectZarnProjectDialog();
      if (!project)
        throw MakeDialogException<EOlvaNoZarnProjectLoadFailureError>(
            "No Project selected when requested");
      // Only the workspace learns of the chosen project here; LoadProject updates
      // CurrentProjectLink after reading.
      TagAccess->SetCurrentProject(tagWorkSpace, project);
    }
    // UnitRead stays as it was, since this workspace brings no unit.
    return;
  }
  KeshXMLPersistence->OnAfterLoad = nullptr;
  TAbortableEvent upgrade;
  // An older version enters the chain of upgrades at its own step, and each step calls the next:
  // "2.0" runs UpgradeFromVersion20 and then UpgradeFromVersion24. The current version gets no
  // step, and an unknown one is refused.
  if (version == "1.0") {
    upgrade = [this](TObject* sender, bool& abort) { UpgradeFromVersion10(sender, abort); };
  } else if (version == "2.0") {
    upgrade = [this](TObject* sender, bool& abort) { UpgradeFromVersion20(sender, abort); };
  } else if (version == "2.4") {
    upgrade = [this](TObject* sender, bool& abort) { UpgradeFromVersion24(sender, abort); };
  } else if (version != UnitWorkSpace->Version) {
    throw MakeDialogException<EIncorrectVersionOlvaProjectFileException>(fileName);
  }
  // The upgrade is only stored here. It works on the unit's menu items and settings, which do not
  // exist until the file has been read.
  KeshXMLPersistence->OnAfterLoad = std::move(upgrade);
  workSpace = UnitWorkSpace;
  UnitRead = true;
}

void TdmResources::KeshXMLPersistenceNonKeshXMLFile(TObject*, TKeshXMLProcessor* processor, bool&) {
  // Well-formed XML whose root is no unit is no project of either format.
  pugi::xml_node root = processor->Document.document_element();
  if (!root || !SameText(root.name(), "FirmwareUnit"))
    throw MakeDialogException<EInvalidOlvaProjectFileException>(KeshXMLPersistence->FileName,
                                                                "The document holds no unit.");
  // The old format is read into the unit that is already linked, so there must be one before a
  // load begins.
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  KEL_ASSERT(unit, "Assertion failure");
  auto convertor = MakeOwned<TDorn_V0_Convertor>();
  convertor->ConvertDocument(processor);
  // The model reads XML as text, so the converted tree is written out once more. The raw format
  // adds no indentation or line breaks, and the declaration is left out.
  std::ostringstream text;
  processor->Document.save(text, "", pugi::format_raw | pugi::format_no_declaration,
                           pugi::encoding_utf8);
  unit->LoadFromXMLText(text.str());
  for (const char* xml : FirstFormatMenuItems) {
    // The missing items are added after the unit's own have been read, and their fixed XML goes
    // through the same reader.
    TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
    item->LoadFromXMLText(xml);
    // The unit of the old file has an OID of its own.
    item->FirmwareUnit->SetObject(unit);
  }
  // An item takes its sorted place when it is added, before it has its ID; the compiler
  // writes the messages in the collection's order.
  unit->MenuItems->SetSortStyle(fcsNone);
  // Passing through fcsNone makes this a real change of style, so the collection is sorted again
  // now that the items have their IDs.
  unit->MenuItems->SetSortStyle(fcsCustom);
  // A first-format file names no unit workspace that the locating handler could find, so this path
  // reports the unit itself.
  UnitRead = true;
}

void TdmResources::KeshXMLPersistenceInvalidXMLFile(TObject*, TKeshXMLProcessor* processor, bool&) {
  // Raising ends the load, so the abort flag is left as it is. The parser's error text becomes the
  // detail line.
  throw MakeDialogException<EInvalidOlvaProjectFileException>(KeshXMLPersistence->FileName,
                                                              processor->ErrorText);
}

// --- links

void TdmResources::FirmwareUnitLinkKeshObjectChange(TObject*, TKeshObject* object) {
  // The link exists before the workspace is made, so the handler has to allow for none.
  if (UnitWorkSpace) UnitWorkSpace->RootObject = object;
  // The network link reports a change of the network object only; a unit linked in place of
  // one with the same network (or none) must be checked all the same.
  UnitNetworkLinkValueChange(UnitNetworkLink, nullptr, "");
}

void TdmResources::FirmwareUnitLinkKeshObjectDestroyed(TObject*, TKeshObject*) {
  // The root object must not outlive the unit. No network check follows, as there is no unit left
  // to check.
  if (UnitWorkSpace) UnitWorkSpace->RootObject = nullptr;
}

void TdmResources::CurrentProjectLinkKeshObjectChange(TObject*, TKeshObject* object) {
  // Clearing the link does not clear the workspace's current project; that takes SelectZarnProject
  // with null.
  if (!object || !TagAccess->IsProject(object)) return;
  // The wait cursor is optional and is turned off on both ways out. The assertion stands inside
  // the try block so that its failure restores the cursor too.
  if (OnWaitCursor) OnWaitCursor(true);
  try {
    TTagDataBaseWorkSpace* tagWorkSpace = GetTagWorkSpace();
    // Making a project current loads its networks. If SelectZarnProject has already done so, this
    // call has no effect.
    TagAccess->SetCurrentProject(tagWorkSpace, object);
    KEL_ASSERT(TagAccess->GetCurrentProject(tagWorkSpace), "Current Project must be assigned");
  } catch (...) {
    if (OnWaitCursor) OnWaitCursor(false);
    throw;
  }
  if (OnWaitCursor) OnWaitCursor(false);
}

void TdmResources::UnitNetworkLinkValueChange(TObject*, TKeshElement*, const std::string&) {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  // The arguments are not used; unit and project are looked up afresh, which is why other methods
  // can call this with null and an empty text. Without a unit or a current project the network
  // stays as it is.
  TKeshObject* project = unit ? GetCurrentProject() : nullptr;
  if (!project) return;
  TKeshObject* network = unit->GetCurrentNetwork();
  // A network of the current project is kept even if it is not the local one. A missing network,
  // or one of another project, is replaced by the local network.
  if (network && TagAccess->GetNetworkProject(network) == project) return;
  // The change may bring the network link back into this method. That run finds a network of the
  // current project and returns, so the calls come to an end.
  unit->CurrentNetwork->SetObject(TagAccess->GetLocalNetwork(project));
}

// --- upgrades

TdornFirmwareUnit* TdmResources::UnitToUpgrade() const {
  // The steps get no unit from the reader and take the linked one, so a unit has to be linked by
  // the time they run.
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  KEL_ASSERT(unit, "Assertion failure");
  return unit;
}

void TdmResources::UpgradeFromVersion10(TObject* sender, bool& abort) {
  TdornFirmwareUnit* unit = UnitToUpgrade();
  unit->CreateSecurityEvents();
  TdornFirmwareAudioLibraryCollection* libraries = unit->GetWordLibrary()->AudioLibraries;
  for (int i = 0; i < libraries->GetCount(); ++i) {
    TStringAttribute* id = libraries->Item(i)->ID;
    // "Mandarin_Male" becomes "Mandarin Male.vlf"; other names just gain ".vlf". A second run
    // would add the ending twice, so this step must be kept to version 1.0 files.
    std::string name = id->GetAsString();
    if (name == "Mandarin_Male")
      name = "Mandarin Male";
    else if (name == "Mandarin_Female")
      name = "Mandarin Female";
    // The ID becomes the library's file name.
    id->SetAsString(name + ".vlf");
  }
  // These values are set whatever the file held, as are the later DTMF timeout and the ring
  // settings of the next step.
  unit->CheckForAccessCode->SetValue(true);
  unit->PromptResponseTimeout->SetValue(15);
  unit->DialNumberTimeout->SetValue(5);
  // The plain status and control menus are spoken only without the security system; the new
  // items 12 and 14 take their place with it. They are found by message ID: by position the
  // second would be another message in a file that lacks 12 and 14.
  for (int32_t id : {MW_MAIN_STATUS, MW_MAIN_CONTROL})
    if (TdornFirmwareMenuItem* item = unit->FindMenuItemById(id))
      item->MenuItemType->SetValue(mitSecurityOff);
  for (int32_t id : {MW_MAIN_STATUS_SECURITY_INSTALLED, MW_MAIN_CONTROL_SECURITY_INSTALLED}) {
    // An item that the file already has is kept with its own type and phrase; only missing ones
    // are made, so no ID appears twice.
    if (unit->FindMenuItemById(id)) continue;
    TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
    item->FirmwareUnit->SetObject(unit);
    item->ID->SetValue(id);
    item->MenuItemType->SetValue(mitSecurityOn);
  }
  // The new items were placed before their IDs were set, so the collection is sorted again here.
  unit->MenuItems->SetSortStyle(fcsNone);
  unit->MenuItems->SetSortStyle(fcsCustom);
  unit->DTMFTimeout->SetValue(40);
  // The next step comes last, so it sees the unit as a version 2.0 file would have left it.
  UpgradeFromVersion20(sender, abort);
}

void TdmResources::UpgradeFromVersion20(TObject* sender, bool& abort) {
  TdornFirmwareUnit* unit = UnitToUpgrade();
  unit->RingAnswerType->SetValue(atOnFirstDialIn);
  unit->MultipleRingTimeDelay->SetValue(60);
  UpgradeFromVersion24(sender, abort);
}

// Two default phrases of older files are replaced, and only while they are unchanged.
void TdmResources::UpgradeFromVersion24(TObject*, bool&) {
  TdornFirmwareUnit* unit = UnitToUpgrade();
  // A file may lack the item, and then there is nothing to replace. A replaced phrase has six
  // words instead of eight and no longer matches, so running this again changes nothing.
  if (TdornFirmwareMenuItem* item = unit->FindMenuItemById(MW_CHANGE_CONF_RING_COUNT_CHANGE)) {
    if (PhraseIs(item->Description, OldRingCountChange)) {
      // The old words must go first, because AddWordByOid adds to what the phrase holds.
      item->Description->Clear();
      for (const char* oid : NewRingCountChange) item->Description->AddWordByOid(oid);
    }
  }
  if (TdornFirmwareMenuItem* item = unit->FindMenuItemById(MW_CHANGE_CONF_RING_COUNT_ENTER)) {
    // Each deletion moves the rest down, so index 0 is the next word to go. PhraseIs has made sure
    // of thirteen words; six deletions leave the seven from WordLongSilence on.
    if (PhraseIs(item->Description, OldRingCountEnter))
      for (int i = 0; i < 6; ++i) item->Description->Delete(0);
  }
}
