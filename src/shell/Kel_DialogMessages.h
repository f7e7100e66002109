// The numbered messages of the installation code base. They are registered once when the
// module starts, in a fixed order, and shown anywhere by number through the error manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The maker's web site, as the messages that send the user there for an update name it.
inline constexpr const char* MakerWebAddress = "www.quarvelco.com";

// The settings of a registration made with RegisterErrorEx.
struct TExtended {
  bool Used = false;
  bool AllowDontAsk = false;
  int32_t DefaultButton = -1;
  int32_t FixedAnswer = -1;
};
constexpr TExtended Ex(bool allowDontAsk, int32_t defaultButton, int32_t fixedAnswer) {
  return {true, allowDontAsk, defaultButton, fixedAnswer};
}

// One numbered message of a module's table: dialog type, text, button captions (none: "OK"),
// detail lines.
struct TDialogMessage {
  int32_t Number;
  uint8_t DialogType;
  std::string Text;
  std::vector<std::string> Buttons;
  std::vector<std::string> Details;
  TExtended Extended = {};
  int32_t HelpContext = 0;  // 0: the number
};

// Registers the table in its order with the error manager, which raises its duplicate error
// for a number registered already.
void RegisterDialogMessageTable(const std::vector<TDialogMessage>& messages);

// Makes every registration; raises the error manager's duplicate error when a number is
// registered already. Called by the module start.
void RegisterDialogMessages();

// Module start and end: the registrations are made on the first start only. Call after the
// error manager has started.
void InitialiseDialogMessages();
void FinaliseDialogMessages();
