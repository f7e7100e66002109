// The browser program's main block, run once every module has started: it connects to the
// Qaldo gateway server named by "/qaldo=host" (QALDO_PORT names another port), chooses the
// project ("/project=name", or the installer picks one from the installation's list), and
// shows the browser on it. Without a connection it says so and ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TQaldoWorkSpace;
class TProject;

inline constexpr const char* TobrinRegistryKey = "\\Software\\Quarvelco\\Tobrin";
inline constexpr const char* TobrinApplicationId = "TOBRIN";
inline constexpr const char* TobrinTitle = "Tobrin";

// 'Unable to connect to Qaldo located at "host", application will exit.'
std::string TobrinUnableToConnectText(const std::string& host);
// 'Project "name" was not found on Qaldo located at "host".'
std::string TobrinProjectNotFoundText(const std::string& name, const std::string& host);
// The installer's choice among the project names through the modal seam; empty when none
// was chosen.
std::string ChooseProject(const std::vector<std::string>& names);
// The project named, or the one chosen; its networks read with their state. A name the
// gateway does not hold is said to the installer, who may choose another. None when there is
// none.
TProject* OpenBrowserProject(TQaldoWorkSpace* workSpace, const std::string& name);
// The program's start: the project opened (OpenBrowserProject), then shown (show; given none
// when there is none), as one step of the program's, so that what the start meets is told once
// however many of its reads meet it (a network's status the gateway would not give).
TProject* StartBrowsing(TQaldoWorkSpace* workSpace, const std::string& name,
                        const std::function<void(TProject*)>& show);

// The catalogue of unit types that the program folder's "UnitCatalog.xml" holds, read into
// the installation's unit catalogue; false when the file is missing. A file that cannot be
// read raises EInOutError, a damaged one EKeshXMLParseError naming the file and the line.
bool LoadUnitCatalogFile(TQaldoWorkSpace* workSpace);

// Answers the program's exit code: 1 when no gateway could be reached, or when a failure
// (a gateway that refuses the program, say) ended the start; the failure is shown first, and
// the settings are saved on every way out.
int TobrinMainBlock();
// The message loop the main block runs (Qt's own when none is set).
void SetTobrinMessageLoop(std::function<int()> loop);
