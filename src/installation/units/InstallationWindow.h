// The installation tool's window as other programs' code finds it: by its class name and its
// caption, the program's name and version. Posting it message 1199 makes it refresh its view
// of the network.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Messages.h"

inline constexpr const char* InstallationWindowClass = "TfrmTobrinMain";
inline constexpr uint32_t WM_REFRESH_INSTALLATION = 1199;  // WM_USER + 175

// "Zarn Bavik Version 1.2.3", with " Public Beta", " Beta" and " Special Build" as the
// program's version marks it; "Zarn Bavik" without version information.
std::string InstallationWindowCaption();

// A top-level window made known by class name and caption; FindWindow gives its target, or 0.
void RegisterTopLevelWindow(const std::string& className, const std::string& caption,
                            plat::HWND target);
void UnregisterTopLevelWindow(plat::HWND target);
plat::HWND FindWindow(const std::string& className, const std::string& caption);
