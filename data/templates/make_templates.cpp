// Writes the new-project templates of the program folder: "Default.TDF" and one per word
// library, each a project file holding the unit workspace alone (the bus project is chosen
// when a project is made), with every voice-menu message and its default phrase built from
// the built-in words. Run by hand when the defaults change; its output is kept in data/:
//   make_templates <folder>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "olva/OlvaCoreLibrary.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"

namespace {

// One row of the table below. FillUnit makes one menu item from it and looks up Words one after
// the other, so their order here is the order in which the phrase is built.
struct TMessage {
  TDornMessageID Id;
  // An entry is looked up whole, so "to go to the status menu" is one word of the library and not
  // six. The text has to match the library exactly, or BuiltInWord throws and the template is not
  // written.
  std::vector<const char*> Words;  // display texts of built-in words
};

// Shared by the prompts that end with this phrase, so a change here reaches them together. It is
// looked up as a single entry like the rest and must stay a text that the word library holds.
const char* const Hash = "followed by the hash key";
const char* const MainMenu = "to go back to the main menu";

// The rows are added in this order. Nothing checks for an ID listed twice: it would simply give
// the unit two menu items. Entries in angle brackets, such as "<Device ID>", are looked up by text
// like ordinary words. MW_LIGHT_ON_CONFIRM, for example, becomes the four words "device", "<Device
// Description>", "is" and "on".
const std::vector<TMessage> Messages = {
    {MW_WELCOME, {"welcome to Zarn"}},
    {MW_LOG_IN_USER_ID, {"please", "enter", "user", "I.D.", Hash}},
    {MW_USER_ID_INVALID, {"invalid user I.D."}},
    {MW_LOG_IN_PASSWORD, {"please enter password", Hash}},
    {MW_PASSWORD_INVALID, {"invalid password"}},
    {MW_GOODBYE, {"goodbye"}},
    {MW_OPTION_INVALID, {"invalid option"}},
    {MW_MAIN_OPTIONS_SU_TEXT,
     {"press one", "to go to the status menu", "press two", "to go to the control menu",
      "press three", "to go to the advanced menu", "press star", "to exit the menu"}},
    {MW_MAIN_OPTIONS_SU_VOICE,
     {"press one", "to go to the status menu", "press two", "to go to the control menu",
      "press three", "to go to the advanced menu", "press star", "to exit the menu"}},
    {MW_MAIN_OPTIONS_CONTROL,
     {"press one", "to go to the status menu", "press two", "to go to the control menu",
      "press star", "to exit the menu"}},
    {MW_MAIN_OPTIONS_MONITOR,
     {"press one", "to go to the status menu", "press star", "to exit the menu"}},
    {MW_MAIN_STATUS,
     {"status", "menu", "press one", "for", "lighting", "status", "press star", MainMenu}},
    {MW_MAIN_STATUS_SECURITY_INSTALLED,
     {"status", "menu", "press one", "for", "lighting", "status", "press two", "for", "security",
      "status", "press star", MainMenu}},
    {MW_MAIN_CONTROL,
     {"control", "menu", "press one", "for", "lighting", "control", "press star", MainMenu}},
    {MW_MAIN_CONTROL_SECURITY_INSTALLED,
     {"control", "menu", "press one", "for", "lighting", "control", "press two", "for", "security",
      "control", "press star", MainMenu}},
    {MW_ADVANCED_OPTIONS,
     {"advanced", "menu", "press one", "to", "change", "configuration", "press two",
      "for zarn connection", "press three", "for configuration reprogramming", "press star",
      MainMenu}},
    {MW_CHANGE_CONFIG,
     {"press one", "to", "change", "access", "code", "press two", "to", "change", "rings", "count",
      "press three", "to", "change", "user", "profiles", "press star", MainMenu}},
    {MW_ZARN_CONNECT, {"connecting", "to", "Zarn"}},
    {MW_REPROGRAM_CONFIG,
     {"reprogram", "configuration", "press one", "to", "confirm", "press star", MainMenu}},
    {MW_LIST_LIGHT_STAT, {"lighting", "status"}},
    {MW_LIGHT_DEVICE_STAT,
     {"device", "<Device ID>", "<Device Description>", "is", "<Device Level>"}},
    {MW_LIGHT_STAT_END, {"end", "of", "list"}},
    {MW_SECURITY_STAT, {"security", "status"}},
    {MW_SECURITY_STAT_OVERALL, {"security", "system", "is", "<Security Status Overview>"}},
    {MW_SECURITY_STAT_ZONE,
     {"zone", "<Security Zone Description>", "is", "<Security Zone Status>"}},
    {MW_SECURITY_STAT_END, {"end", "of", "list"}},
    {MW_LIGHT_CONTROL, {"lighting", "control", "please", "enter", "device", "number", Hash}},
    {MW_SECURITY_CONTROL,
     {"security", "control", "press one", "to", "arm", "the", "system", "press star", MainMenu}},
    {MW_LIGHT_CONT_DEV_NUMBER, {"device", "<Device ID>", "<Device Description>"}},
    {MW_LIGHT_CONT_CURR_LEVEL, {"the", "level", "is", "<Device Level>"}},
    {MW_LIGHT_CONT_NEW_LEVEL, {"please", "enter", "new", "level", Hash}},
    {MW_LIGHT_ON_CONFIRM, {"device", "<Device Description>", "is", "on"}},
    {MW_LIGHT_OFF_CONFIRM, {"device", "<Device Description>", "is", "off"}},
    {MW_LIGHT_LEVEL_CONFIRM,
     {"device", "<Device Description>", "level", "set", "to", "<Device Level>"}},
    {MW_DEV_NUMBER_INVALID, {"invalid", "device", "number"}},
    {MW_LIGHT_LEVEL_INVALID, {"invalid", "level"}},
    {MW_LIST_LIGHT_DEVICES, {"lighting", "devices"}},
    {MW_LIGHT_DEVICE_DESCRIPTION, {"device", "<Device ID>", "<Device Description>"}},
    {MW_LIGHT_DESCR_END, {"end", "of", "list"}},
    {MW_SEC_ARMED_CONFIRM, {"security has been armed"}},
    {MW_ALARM_STAT_CONFIRM, {"alarm", "<Security Control Panel Status>"}},
    {MW_ALARM_QUIET_CONFIRM, {"alarm", "quiet"}},
    {MW_ADV_OPT_NEW_PASSW_ENTER, {"please", "enter", "new", "password", Hash}},
    {MW_ADV_OPT_NEW_PASSW_RE_ENTER, {"please", "re-enter", "new", "password", Hash}},
    {MW_ADV_OPT_NEW_PASSW_CONFIRM, {"password", "changed"}},
    {MW_ZARN_VOLTAGE_MSG, {"Zarn", "voltage", "is", "<Voltage Level>", "volts"}},
    {MW_NETWORK_NUMBER_ENTER, {"please", "enter", "network", "number", Hash}},
    {MW_NETWORK_NUMBER_INVALID, {"invalid", "network", "number"}},
    {MW_APPLICATION_NUMBER_ENTER, {"please", "enter", "application", "number", Hash}},
    {MW_APPLICATION_NUMBER_INVALID, {"invalid", "application", "number"}},
    {MW_GROUP_ADDRESS_ENTER, {"please", "enter", "group", "address", Hash}},
    {MW_GROUP_ADDRESS_INVALID, {"invalid", "group", "address"}},
    {MW_GROUP_ADDRESS_STAT,
     {"network", "<Network Number>", "application", "<Application Number>", "group",
      "<Group Address>", "level", "is", "<Device Level>"}},
    {MW_CHANGE_CONF_ACC_CODE_DIG_COUNT, {"please", "enter", "number", "of", "digits", Hash}},
    {MW_COUNT_INVALID, {"invalid", "count"}},
    {MW_CHANGE_CONF_ACC_CODE_ENTER, {"please", "enter", "new", "access", "code", Hash}},
    {MW_CHANGE_CONF_ACC_CODE_RE_ENTER, {"please", "re-enter", "new", "access", "code", Hash}},
    {MW_ACCESS_CODE_INVALID, {"invalid", "access", "code"}},
    {MW_CHANGE_CONF_ACC_CODE_CONFIRM, {"access", "code", "changed", "to", "<Access Code>"}},
    {MW_CHANGE_CONF_RING_COUNT_ENTER,
     {"<Long Silence>", "enter", "new", "number", "of", "rings", Hash}},
    {MW_CHANGE_CONF_RING_COUNT_INVALID, {"invalid", "number", "of", "rings"}},
    {MW_CHANGE_CONF_RING_COUNT_CONFIRM, {"number", "of", "rings", "changed", "to", "<Ring Count>"}},
    {MW_CHANGE_CONF_USER_MENU,
     {"press one", "to", "add", "user", "press two", "to", "remove", "user", "press three", "to",
      "change", "password", "press four", "to", "hear", "user", "profiles", "press star",
      MainMenu}},
    {MW_ADD_USER_ID_ENTER, {"please", "enter", "new", "user", "I.D.", Hash}},
    {MW_ADD_USER_PROFILE_SET, {"please enter profile number", Hash}},
    {MW_ADD_USER_PASSW_ENTER, {"please", "enter", "password", Hash}},
    {MW_ADD_USER_PASSW_RE_ENTER, {"please", "re-enter", "password", Hash}},
    {MW_ADD_USER_CONFIRM, {"user", "<User ID>", "added"}},
    {MW_REMOVE_USER_ID_ENTER, {"please", "enter", "user", "I.D.", "to", "remove", Hash}},
    {MW_REMOVE_USER_REMOVING_CONFIRM,
     {"removing", "user", "<User ID>", "press one", "to", "confirm"}},
    {MW_REMOVE_USER_REMOVED_CONFIRM, {"user", "<User ID>", "removed"}},
    {MW_CHANGE_USER_PASSW_ID_ENTER, {"please", "enter", "user", "I.D.", Hash}},
    {MW_CHANGE_USER_PASSW_ENTER, {"please", "enter", "new", "password", Hash}},
    {MW_CHANGE_USER_PASSW_RE_ENTER, {"please", "re-enter", "new", "password", Hash}},
    {MW_CHANGE_USER_PASSW_CONFIRM, {"password", "changed"}},
    {MW_HEAR_USER_PROFILES_LIST, {"user", "profiles"}},
    {MW_HEAR_USER_PROFILES_DESCRIPTION, {"user", "<User ID>", "<User Profile>"}},
    {MW_HEAR_USER_PROFILES_END, {"end", "of", "list"}},
    {MW_NOTIFY_START, {"Zarn automatic notification"}},
    {MW_NOTIFY_MSG, {"<Notification Message>"}},
    {MW_NOTIFY_ACKNOWLEDGE_REQUEST, {"to acknowledge this alarm", "please enter password"}},
    {MW_NOTIFY_ACKNOWLEDGED, {"alarm acknowledged"}},
    {MW_NOTIFY_NOT_ACKNOWLEDGED, {"alarm not acknowledged"}},
    {MW_CALL_REJECTED, {"call", "denied"}},
    {MW_MODE_CHANGE, {"press one", "for", "home", "mode", "press two", "for", "away", "mode"}},
    {MW_MODE_CHANGE_CONFIRM, {"mode", "changed"}},
    {MW_CHANGE_CONF_RING_COUNT_CHANGE, {"the", "number", "of", "rings", "is", "<Ring Count>"}},
    {MW_LIST_EMPTY, {"the", "list", "has", "no", "devices"}},
    {MW_QUIET_EXIT, {"goodbye"}},
    {MW_EXITING, {"exiting", "goodbye"}},
    {MW_OPTION_NOT_IMPLEMENTED, {"this", "option", "is", "not", "ready"}},
    {MW_OPTION_DENIED, {"option", "denied"}},
    {MW_TRANSPARENT_ENTERED, {"Zarn", "connection", "mode", "entered"}},
    {MW_REPROGRAMMING_ENTERED, {"reprogramming", "mode", "entered"}},
};

// The first built-in word of that display text: a system word before a library word.
TdornFirmwareWord* BuiltInWord(TdornFirmwareUnit* unit, const std::string& text) {
  // The list is read from the unit at each call, so a lookup sees the library as FillUnit has set
  // it up by then.
  TdornFirmwareWordCollection* words = unit->GetWordLibrary()->Words;
  // The comparison is exact, letter case included: "Zarn" and "zarn" are different texts. Walking
  // up from index 0 and returning at the first hit is what decides between words of equal text, so
  // the order of the collection matters.
  for (int i = 0; i < words->GetCount(); ++i)
    if (words->Item(i)->Word->GetAsString() == text) return words->Item(i);
  // A missing word stops the run instead of leaving a gap in the phrase. The exception leaves
  // WriteTemplate before its save, so no file is written from a half-filled unit, and the message
  // names the text to correct in the table.
  throw std::runtime_error("No built-in word \"" + text + "\"");
}

// Turns a newly made unit into a template: first the audio library, then the settings, then the
// messages, whose words come from the unit's own word library. The file name is handed on as
// given, without a folder in front.
void FillUnit(TdornFirmwareUnit* unit, const std::string& libraryFile) {
  // The unit is made new and not read from a file, so the step that follows a load is run by hand,
  // ahead of the other work on the word library.
  unit->AfterLoad();
  TdornFirmwareLibrary* library = unit->GetWordLibrary();
  // Emptied first so that the file added next is sure to be Item(0), which is then chosen as the
  // library in use. With an older entry left in front, the wrong library would be selected.
  library->AudioLibraries->Clear();
  library->AudioLibraries->AddLibraryFile(libraryFile);
  library->AudioLibrary->SetObject(library->AudioLibraries->Item(0));
  // The lengths the silence words are spoken at before the first compile.
  unit->ShortSilenceLength->SetValue(15);
  unit->LongSilenceLength->SetValue(300);
  // These settings do not depend on the library file, so the templates start with the same
  // timeouts, dial mode and answer modes and differ only in their audio library.
  unit->DTMFTimeout->SetValue(40);
  unit->PromptResponseTimeout->SetValue(15);
  unit->DialNumberTimeout->SetValue(5);
  unit->CheckForAccessCode->SetValue(true);
  unit->DialMode->SetValue(dmTone);
  unit->EnableAnswerHomeMode->SetValue(true);
  unit->EnableAnswerAwayMode->SetValue(true);
  // The settings above are in place before the first item is made. A row whose word cannot be
  // found ends the loop by an exception, with the items before it already added to the unit.
  for (const TMessage& message : Messages) {
    TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
    item->FirmwareUnit->SetObject(unit);
    item->ID->SetValue(message.Id);
    // The status and control menus come in two wordings. The one without a security choice is
    // marked mitSecurityOff: MW_MAIN_CONTROL offers only "press one for lighting control" and the
    // way back.
    if (message.Id == MW_MAIN_STATUS || message.Id == MW_MAIN_CONTROL)
      item->MenuItemType->SetValue(mitSecurityOff);
    // The counterpart with "press two for security" in it. Messages named in neither test keep the
    // type that AddItem gave them, so a further menu with two wordings needs an entry in both.
    if (message.Id == MW_MAIN_STATUS_SECURITY_INSTALLED ||
        message.Id == MW_MAIN_CONTROL_SECURITY_INSTALLED)
      item->MenuItemType->SetValue(mitSecurityOn);
    // Each entry is looked up anew, repeats included: MW_MAIN_STATUS holds "status" twice and so
    // gets eight words in its phrase, two of them the same one.
    for (const char* word : message.Words) item->Description->Add(BuiltInWord(unit, word));
  }
  // Going through fcsNone makes the next line a real change of style, whatever style the
  // collection had before. It is done after the loop, when the items have their IDs and types.
  unit->MenuItems->SetSortStyle(fcsNone);
  unit->MenuItems->SetSortStyle(fcsCustom);
}

// Builds one work space, fills it, saves it and lets it go, so nothing set for one template is
// carried into the next by these objects. The first argument is the path to write, the second only
// the name that the unit stores for its audio library.
void WriteTemplate(const std::string& fileName, const std::string& libraryFile) {
  auto workSpace = MakeOwned<TdornWorkSpace>();
  // Templates carry no bus project: the new project takes the one the user chooses.
  workSpace->GetTagDataBase()->SaveInStudio = false;
  auto unit = MakeOwned<TdornFirmwareUnit>(workSpace.get());
  // The unit becomes the root before it is filled and saved. The pointer is a plain one: the local
  // variable above still owns the unit.
  workSpace->RootObject = unit.get();
  FillUnit(unit.get(), libraryFile);
  auto persistence = MakeOwned<TKeshXMLPersistence>();
  persistence->FileName = fileName;
  // The call names no work space, so what is written depends on the state set up by now: the root
  // in place, the unit filled and the bus project switched off.
  persistence->SaveWorkSpaces();
  // Locals are destroyed in reverse order, the unit before the work space. Without this line the
  // work space would still point to a deleted unit while it is itself being destroyed.
  workSpace->RootObject = nullptr;
}

}  // namespace

// Exit codes: 0 when the three templates are written, 1 when one of them fails, 2 when the folder
// argument is missing or there are too many.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_templates <folder>\n");
    return 2;
  }
  // The folder "out" gives "out/Default.TDF".
  const std::string folder = std::string(argv[1]) + "/";
  // Comes before any object of the library is made. The usage error returns earlier, so it has
  // nothing to finalise.
  InitialiseOlvaCoreLibrary();
  // The result is kept in a variable so that success and failure both pass through the finalising
  // call below.
  int rc = 0;
  try {
    // The default and the male template are filled from the same library and differ only in file
    // name. The calls run in order, and a failure skips the rest but leaves the files already
    // written in place.
    WriteTemplate(folder + "Default.TDF", "English Male.vlf");
    WriteTemplate(folder + "English Male.TDF", "English Male.vlf");
    WriteTemplate(folder + "English Female.TDF", "English Female.vlf");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_templates: %s\n", e.what());
    rc = 1;
  }
  // By now the objects made in WriteTemplate are gone, also after an exception, since leaving that
  // function destroys them before the handler runs.
  FinaliseOlvaCoreLibrary();
  return rc;
}
