/*
 * Builds the installation window's caption from the program version and keeps a process-wide list
 * of windows by class name, caption and target. One mutex guards each access to that list.
 */
#include "installation/units/InstallationWindow.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "kel_common/rsFileVersion.h"

namespace {

struct TTopLevelWindow {
  std::string ClassName;
  std::string Caption;
  plat::HWND Target;
};

std::mutex WindowsLock;
std::vector<TTopLevelWindow> Windows;

}  // namespace

std::string InstallationWindowCaption() {
  TProgramVersion version;
  if (!GetProgramVersion(version)) return "Zarn Bavik";
  std::string caption = "Zarn Bavik Version " + std::to_string(version.Major) + "." +
                        std::to_string(version.Minor) + "." + std::to_string(version.Release);
  // PrivateBuild counts only within a pre-release; without PreRelease it adds nothing to the
  // caption.
  if (version.PreRelease) caption += version.PrivateBuild ? " Beta" : " Public Beta";
  if (version.SpecialBuild) caption += " Special Build";
  return caption;
}

void RegisterTopLevelWindow(const std::string& className, const std::string& caption,
                            plat::HWND target) {
  std::lock_guard<std::mutex> guard(WindowsLock);
  Windows.push_back({className, caption, target});
}

void UnregisterTopLevelWindow(plat::HWND target) {
  std::lock_guard<std::mutex> guard(WindowsLock);
  // Removes every entry with this target, so a window registered twice is gone after one call.
  std::erase_if(Windows,
                [target](const TTopLevelWindow& window) { return window.Target == target; });
}

plat::HWND FindWindow(const std::string& className, const std::string& caption) {
  std::lock_guard<std::mutex> guard(WindowsLock);
  // Both texts must match exactly; of several matching entries the one registered first wins.
  for (const TTopLevelWindow& window : Windows)
    if (window.ClassName == className && window.Caption == caption) return window.Target;
  return 0;
}
