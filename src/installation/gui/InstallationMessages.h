// Numbered messages that the installation tool's project management, import and export, site
// list, barcode units, network discovery, connection wizard and backup features show. Those
// features are not built; their numbers and texts are registered all the same, so that each
// number belongs to one message only. Each function is one module's start.
#pragma once

void RegisterProjectOpeningMessages();
void RegisterProjectNameMessages();
void RegisterProjectUpgradeMessages();
void RegisterProjectExportUpgradeMessages();
void RegisterImportExportMessages();
void RegisterSiteListMessages();
void RegisterBarcodeUnitMessages();
void RegisterNetworkDiscoveryMessages();
void RegisterNoNetworkFoundMessages();
void RegisterConnectionWizardMessages();
void RegisterSuppressedDialogMessages();

// Every one of the above, in the program's module order.
void InitialiseInstallationMessages();
void FinaliseInstallationMessages();
