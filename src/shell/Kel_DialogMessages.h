// The numbered messages of the installation code base. They are registered once when the
// module starts, in a fixed order, and shown anywhere by number through the error manager.
#pragma once

// The maker's web site, as the messages that send the user there for an update name it.
inline constexpr const char* MakerWebAddress = "www.quarvelco.com";

// Makes every registration; raises the error manager's duplicate error when a number is
// registered already. Called by the module start.
void RegisterDialogMessages();

// Module start and end: the registrations are made on the first start only. Call after the
// error manager has started.
void InitialiseDialogMessages();
void FinaliseDialogMessages();
