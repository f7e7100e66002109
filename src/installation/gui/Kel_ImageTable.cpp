/*
 * Holds the fixed lists that tie picture keys to file names and feeds them to the image registry
 * at start. InitialiseImageTable walks the lists group by group, through RegisterRows for tables
 * of key and file, and directly where the key itself yields the file name. The rest of the GUI
 * then asks the registry by group and key, so the strings here must match those lookups exactly.
 * The registry has to exist before the first registration, since its pointer is used without a
 * test.
 */
#include "installation/gui/Kel_ImageTable.h"

#include <string>
#include <utility>

#include "installation/gui/Kel_TImageFactory.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// The key is what callers look up; the file is a bare name, to which ImagesFile adds the folder.
struct TImageRow {
  const char* Key;
  const char* File;
};

// Several keys may share one file, as ResyncNetwork and ResyncUnits do, so replacing a bitmap can
// change more than one icon.
const TImageRow BrowserIcons[] = {
    {"New", "new24.bmp"},
    {"Print", "print24.bmp"},
    {"Delete", "delete24.bmp"},
    {"Tree", "tree24.bmp"},
    {"BrowserConnect", "ftp_connect24.bmp"},
    {"BrowserDisconnect", "ftp_disconnect24.bmp"},
    {"IdentifyProject", "find_server24.bmp"},
    {"Import", "import24.bmp"},
    {"Export", "export24.bmp"},
    {"ProjectRestore", "projectrestore24.bmp"},
    {"ProjectBackup", "projectbackup24.bmp"},
    {"QaldoComms", "edit_connection24.bmp"},
    {"StopProject", "disconnect_pc24.bmp"},
    {"StartProject", "connect_pc24.bmp"},
    {"CloseNetwork", "delete_connection24.bmp"},
    {"OpenNetwork", "add_connection24.bmp"},
    {"CompareNetworkAndDatabase", "news_synchronise24.bmp"},
    {"ResyncNetwork", "ftp_synchronise24.bmp"},
    {"Languages", "rename24.bmp"},
    {"TransferAllUnitsToNetwork", "ftp_upload24.bmp"},
    {"TransferAllUnitsToDatabase", "ftp_download24.bmp"},
    {"ResyncUnits", "ftp_synchronise24.bmp"},
    {"ScanForNewUnits", "domain_controller24.bmp"},
    {"ConvertUnits", "copyto24.bmp"},
    {"Edit", "edit24.bmp"},
    {"ClearLog", "delete_to_bin24.bmp"},
    {"PauseLog", "Pause24.bmp"},
    {"ResumeLog", "Resume24.bmp"},
    {"SetGroup", "wizard24.bmp"},
    {"GenerateCommand", "calculator24.bmp"},
    {"Copy", "copy24.bmp"},
    {"ChangeUnitAddress", "download_binary24.bmp"},
    {"UpdateSingleParameter", "download_headers24.bmp"},
    {"ResetUnit", "lightning_bolt24.bmp"},
    {"CreateTemplate", "prop24.bmp"},
    {"ApplyTemplate", "verify_document24.bmp"},
    {"IdentifyWizard", "wizard24.bmp"},
    {"GetVoltages", "router24.bmp"},
    {"Document", "folders24.bmp"},
};

// MakeToolItem takes its icons from this group. Keys such as "New" and "Print" also occur in
// BrowserIcons with other files; only the group name keeps them apart. Go by the key, not the file
// name: RndDkGrn maps to a file named darkblue.
const TImageRow ButtonIcons[] = {
    {"Details", "details16.bmp"},
    {"Details-H", "details16_h.bmp"},
    {"Details-D", "details16_d.bmp"},
    {"RndLtGrn", "button23_P_darkgreen.bmp"},
    {"RndLtGrnDis", "button23_P_darkgreen_dis.bmp"},
    {"RndDkGrn", "button23_S_darkblue.bmp"},
    {"RndDkGrnDis", "button23_S_darkblue_dis.bmp"},
    {"RndDkRed", "button23_M_darkred.bmp"},
    {"Help", "help16.bmp"},
    {"Load", "open16.bmp"},
    {"Save", "save16.bmp"},
    {"Print", "print16.bmp"},
    {"Undo", "undo16.bmp"},
    {"Redo", "redo16.bmp"},
    {"Search", "search16.bmp"},
    {"Cut", "cut16.bmp"},
    {"Copy", "copy16.bmp"},
    {"Paste", "paste16.bmp"},
    {"Clear", "cleanup16.bmp"},
    {"Refresh", "refresh16.bmp"},
    {"New", "new16.bmp"},
    {"Modify", "edit16.bmp"},
    {"Delete", "delete16.bmp"},
    {"Export", "export16.bmp"},
    {"Import", "import16.bmp"},
};

// Each entry serves as both key and file name without its extension: "stop16" is registered for
// Images\stop16.bmp. Renaming a file here therefore changes the key that callers must use.
const char* const TreeNodes[] = {
    "stop16",      "folders16",         "network_places16",  "network_folder16",
    "telephone16", "properties16",      "terminal16",        "graph_bar16",
    "network16b",  "ftp_server16",      "edit_connection16", "switch16",
    "planner16",   "ftp_synchronise16", "netbroke",          "attach16",
    "tick16",      "rename16",
};

// These files are registered as JPEG by the call that passes the table, whatever the letter case
// of their extension.
const TImageRow FormIcons[] = {
    {"Details", "FormIcon_DETAILS.jpg"}, {"INSTDEF", "FormIcon_INSTDEF.jpg"},
    {"TEV", "FormIcon_TEV.jpg"},         {"Wireless", "formicon_ZarnWirelessLogo.JPG"},
    {"AboutBox", "Kel_aboutbox002.jpg"}, {"SplashBox", "Kel_splash002.jpg"},
};

const TImageRow Connection[] = {
    {"ConnVolt", "conn_volt.bmp"},
    {"ConnRes", "conn_res.bmp"},
    {"ConnLoop", "conn_loop.bmp"},
    {"ConnVoEx", "conn_voltext.bmp"},
};

const TImageRow SceneIcons[] = {
    {"Capture", "ftp_download16.bmp"},
    {"Live", "ftp_synchronise16.bmp"},
};

std::string ImagesFile(const std::string& name) { return "Images\\" + name; }

// The array is taken by reference so that its length is deduced, and a new row needs no count to
// be updated. One kind applies to the whole table, so bitmaps and JPEGs cannot be mixed in it.
template <size_t N>
void RegisterRows(const char* group, const TImageRow (&rows)[N], uint8_t kind) {
  for (const TImageRow& row : rows)
    ImageFactory()->RegisterImage(group, row.Key, ImagesFile(row.File), kind);
}

}  // namespace

void InitialiseImageTable() {
  TImageFactory* factory = ImageFactory();
  // One face per unit type code of our catalogue, named after the code.
  for (const UnitCodes::TUnitCode& code : UnitCodes::AllCodes)
    factory->RegisterImage("UnitFaces", code.Code,
                           ImagesFile(std::string("unitline_") + code.Code + ".bmp"), ikBitmap);
  RegisterRows("FormIcons", FormIcons, ikJpeg);
  RegisterRows("Connection", Connection, ikBitmap);
  // A group with a single picture, registered directly instead of through a table of one row.
  factory->RegisterImage("Barcodes", "CATALOGLABEL", ImagesFile("SoftwareConfigLabel.jpg"), ikJpeg);
  RegisterRows("SceneIcons", SceneIcons, ikBitmap);
  RegisterRows("BrowserIcons", BrowserIcons, ikBitmap);
  RegisterRows("ButtonIcons", ButtonIcons, ikBitmap);
  for (const char* key : TreeNodes)
    factory->RegisterImage("TreeNodes", key, ImagesFile(std::string(key) + ".bmp"), ikBitmap);
}

// Nothing is undone here, because the tables are constant and the registered entries are held by
// the registry, not by this code.
void FinaliseImageTable() {}
