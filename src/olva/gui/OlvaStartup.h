// The program's main block, run once every module has started: the crash reporter and the
// application are named, the XML reader is checked, the splash screen shows, and the program
// connects to the Qaldo gateway server. Only with that connection are the data module and
// the main window made and the message loop run; without it the program says so and ends.
#pragma once

#include <functional>
#include <string>

inline constexpr const char* OlvaRegistryKey = "\\Software\\Quarvelco\\Olva";
inline constexpr const char* OlvaApplicationId = "OLVA";
inline constexpr const char* OlvaTitle = "Olva";
inline constexpr const char* OlvaHelpFile = "OLVA.hlp";
inline constexpr const char* DefaultGatewayHost = "localhost";

// The host of "/qaldo=host", or "localhost" when the switch is missing or empty.
std::string GatewayHostFromCommandLine();
// 'Unable to connect to Qaldo located at "host", application will exit.'
std::string UnableToConnectText(const std::string& host);
// The version the build gives the program: "major.minor.release.build".
std::string OlvaFileVersion();
// Where problem reports go.
std::string OlvaSupportAddress();
// The oldest unit firmware the program serves, as the about box states it: "6.3".
std::string OlvaFirmwareMin();
// The program's version as the version information of its file and as its version strings,
// with the company and product the registry keys are named after.
void StateProgramVersion(const std::string& version = OlvaFileVersion());

// Answers the program's exit code: 1 when no gateway could be reached, or when a failure
// (a gateway that refuses the program, say) ended the start; the failure is shown first.
// The environment variable QALDO_PORT names another port than the gateway's own.
int OlvaMainBlock();
// The message loop the main block runs (Qt's own when none is set).
void SetMessageLoop(std::function<int()> loop);
