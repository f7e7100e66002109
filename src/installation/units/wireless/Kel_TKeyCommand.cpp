/*
 * Keeps the catalogue of key commands and converts between command types and their numeric codes.
 * InitialiseKeyCommands creates the workspace and has the factory filled from the KeyCommands
 * table, one Register call per row; FinaliseKeyCommands ends the table and then frees the
 * workspace. Both work on the same counter and pointers, so their calls must be paired. The
 * catalogue is searched by address or by type, while the two conversion functions use only the
 * order of the enumeration and a few fixed codes, never the table.
 */
#include "installation/units/wireless/Kel_TKeyCommand.h"

#include "installation/units/wireless/WirelessCatalogModules.h"

namespace {

// Passed to both StartCatalogTable and EndCatalogTable; the workspace may go only when it is back
// at zero.
int KeyCommandInitCount = 0;
// This pointer and the next are null until InitialiseKeyCommands has run, and the accessors return
// them as they stand, so callers must not ask earlier.
TWirelessCatalogWorkSpace* TheWirelessCatalogWorkSpace = nullptr;
TKeyCommandFactory* TheKeyCommandFactory = nullptr;

// Address is the key under which Register files the row. A command with a single parameter has it
// in Parameter1, and prmNone marks a place that is not used.
struct TKeyCommandEntry {
  int32_t Address;
  const char* Description;
  TKeyCommandType Type;
  TKeyParameterType Parameter1;
  TKeyParameterType Parameter2;
};
// The macro command stands at 255 here although the unit stores it as 224.
const TKeyCommandEntry KeyCommands[] = {
    {0, "Idle", cmdIdle, prmNone, prmNone},
    {1, "Store 1", cmdSTORE1, prmNone, prmNone},
    {2, "Dimmer Downcycle", cmdDNCYC, prmRampRate, prmNone},
    {3, "Memory Toggle 2", cmdMEMTOG2, prmNone, prmNone},
    {4, "Down Key", cmdDNKEY, prmRampRate, prmNone},
    {5, "Up Key", cmdUPKEY, prmRampRate, prmNone},
    {6, "Recall 2", cmdRECALL2, prmNone, prmNone},
    {7, "Retrigger Timer", cmdRETRIG, prmTimeLow, prmTimeHigh},
    {8, "Start", cmdSTART, prmTimeLow, prmTimeHigh},
    {9, "Ramp Off", cmdRAMPOFF, prmRampRate, prmNone},
    {10, "Ramp Recall 1", cmdRAMPRCL1, prmRampRate, prmNone},
    {11, "Toggle", cmdTOGGLE, prmNone, prmNone},
    {12, "Recall 1", cmdRECALL1, prmNone, prmNone},
    {13, "On Key", cmdONKEY, prmNone, prmNone},
    {14, "End Ramp", cmdENDRAMP, prmNone, prmNone},
    {15, "Off Key", cmdOFFKEY, prmNone, prmNone},
    {16, "Ramp", cmdRAMP, prmTargetLevel, prmRampRate},
    {17, "Full On", cmdFULLON, prmNone, prmNone},
    {18, "Increment", cmdINCREMENT, prmLevelDelta, prmRampRate},
    {19, "Decrement", cmdDECREMENT, prmLevelDelta, prmRampRate},
    {20, "Dimmer Upcycle", cmdUPCYC, prmRampRate, prmNone},
    {128, "Control Enable", cmdCtrlEnable, prmNWVariable, prmNWVarValue},
    {192, "Scene Set", cmdSceneSet, prmSceneCtrlBlk, prmNone},
    {193, "Scene Down", cmdSceneDown, prmSceneCtrlBlk, prmNone},
    {194, "Scene Up", cmdSceneUp, prmSceneCtrlBlk, prmNone},
    {195, "Scene Stop", cmdSceneStop, prmSceneCtrlBlk, prmNone},
    {196, "Scene Off", cmdSceneOff, prmSceneCtrlBlk, prmNone},
    {197, "Scene Toggle", cmdSceneToggle, prmSceneCtrlBlk, prmNone},
    {255, "<Macro>", cmdMacro, prmMacroOffset, prmNone},
};

constexpr int32_t ControlEnableCode = 128;
constexpr int32_t FirstSceneCode = 192;
// Every code from here to 255 reads back as a macro, but a macro is always written as 224.
constexpr int32_t FirstMacroCode = 224;

}  // namespace

// The names follow the order of the KeyCommands rows, with cmdUPCYC at position 20 and cmdMacro at
// 28. Keep a new type at the same position here as in the enumeration.
const TEnumTypeInfo TKeyCommandTypeInfo{
    {"cmdIdle",      "cmdSTORE1",    "cmdDNCYC",    "cmdMEMTOG2",     "cmdDNKEY",    "cmdUPKEY",
     "cmdRECALL2",   "cmdRETRIG",    "cmdSTART",    "cmdRAMPOFF",     "cmdRAMPRCL1", "cmdTOGGLE",
     "cmdRECALL1",   "cmdONKEY",     "cmdENDRAMP",  "cmdOFFKEY",      "cmdRAMP",     "cmdFULLON",
     "cmdINCREMENT", "cmdDECREMENT", "cmdUPCYC",    "cmdCtrlEnable",  "cmdSceneSet", "cmdSceneDown",
     "cmdSceneUp",   "cmdSceneStop", "cmdSceneOff", "cmdSceneToggle", "cmdMacro"}};

const TEnumTypeInfo TKeyParameterTypeInfo{{"prmNone", "prmMacroOffset", "prmRampRate", "prmTimeLow",
                                           "prmTimeHigh", "prmTargetLevel", "prmLevelDelta",
                                           "prmNWVariable", "prmNWVarValue", "prmSceneCtrlBlk"}};

int32_t KeyCommandTypeToCode(TKeyCommandType type) {
  // Up to cmdUPCYC the position in the enumeration is itself the code, 0 to 20. Inserting a type
  // among these would shift the codes of those after it.
  if (type <= cmdUPCYC) return type;
  if (type == cmdCtrlEnable) return ControlEnableCode;
  // Scene codes count up from 192: cmdSceneUp is two places after cmdSceneSet and gives 194.
  if (IsSceneCommandType(type)) return FirstSceneCode + (type - cmdSceneSet);
  // The catalogue has no row at 224, so look the macro command up by type and not by this code.
  if (type == cmdMacro) return FirstMacroCode;
  // A type outside the ranges above gets the same code as cmdIdle.
  return 0;
}

// Codes in the gaps, such as 21, 130 or 198, and negative ones become cmdIdle. The conversion is
// not always reversible: 230 gives cmdMacro, which goes back as 224.
TKeyCommandType CodeToKeyCommandType(int32_t code) {
  if (code >= 0 && code <= cmdUPCYC) return static_cast<TKeyCommandType>(code);
  if (code == ControlEnableCode) return cmdCtrlEnable;
  // The upper limit comes from the span of the scene types, five places from first to last, so the
  // range is 192 to 197.
  if (code >= FirstSceneCode && code <= FirstSceneCode + (cmdSceneToggle - cmdSceneSet))
    return static_cast<TKeyCommandType>(cmdSceneSet + (code - FirstSceneCode));
  if (code >= FirstMacroCode && code <= 255) return cmdMacro;
  return cmdIdle;
}

TKeshWorkSpace* WirelessCatalogWorkSpace() { return TheWirelessCatalogWorkSpace; }

void TKeyCommand::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Address = New<TIntegerAttribute>(Attributes(), "Address");
  Description = New<TStringAttribute>(Attributes(), "Description");
  CommandType = New<TEnumeratedTypeAttribute>(Attributes(), "CommandType", &TKeyCommandTypeInfo);
  Parameter1Type =
      New<TEnumeratedTypeAttribute>(Attributes(), "Parameter1Type", &TKeyParameterTypeInfo);
  Parameter2Type =
      New<TEnumeratedTypeAttribute>(Attributes(), "Parameter2Type", &TKeyParameterTypeInfo);
}

void TKeyCommandReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "KeyCommand";
}

// The empty setup step leaves the new command's values for the caller to fill in, and unlike
// Register there is no check for an address already taken.
TKeyCommand* TKeyCommandReferenceCollection::AddNew() {
  return AddCatalogItem<TKeyCommand>(this, [](TKeyCommand*) {});
}

// Register depends on a null result when no command has the address.
TKeyCommand* TKeyCommandReferenceCollection::FindByAddress(int32_t address) {
  return FirstCatalogItem<TKeyCommand>(
      this, [address](TKeyCommand* item) { return item->GetAddress() == address; });
}

// Takes the position in the enumeration, not the code: cmdSceneSet is found by its ordinal 22 and
// not by 192.
TKeyCommand* TKeyCommandReferenceCollection::FindByType(int32_t ordinal) {
  return FirstCatalogItem<TKeyCommand>(
      this, [ordinal](TKeyCommand* item) { return item->GetCommandType() == ordinal; });
}

TKeyCommandCollection::TKeyCommandCollection(TCollectionManager* manager, std::string name)
    : TKeyCommandReferenceCollection(manager, std::move(name)) {
  // Makes this collection responsible for the lifetime of its commands; the setting is made here
  // and not in the reference collection it derives from.
  OwnsObjects = true;
}

void TKeyCommandCollection::Register(int32_t address, const std::string& description,
                                     TKeyCommandType commandType, TKeyParameterType parameter1Type,
                                     TKeyParameterType parameter2Type) {
  // The first registration of an address wins. A later one is dropped without an error and does
  // not update the existing command.
  if (FindByAddress(address)) return;
  // The setup step captures the arguments by reference, so it must not be kept beyond this call.
  AddCatalogItem<TKeyCommand>(this, [&](TKeyCommand* item) {
    item->SetAddress(address);
    item->SetDescription(description);
    item->SetCommandType(commandType);
    item->SetParameter1Type(parameter1Type);
    item->SetParameter2Type(parameter2Type);
  });
}

TKeyCommandFactory* KeyCommandFactory() { return TheKeyCommandFactory; }

void InitialiseKeyCommands() {
  // The test stops a repeated initialisation from replacing a workspace that is already in use.
  if (!TheWirelessCatalogWorkSpace)
    TheWirelessCatalogWorkSpace = New<TWirelessCatalogWorkSpace>(false);
  StartCatalogTable(KeyCommandInitCount, TheKeyCommandFactory, [](TKeyCommandFactory* table) {
    for (const TKeyCommandEntry& entry : KeyCommands)
      table->Register(entry.Address, entry.Description, entry.Type, entry.Parameter1,
                      entry.Parameter2);
  });
}

void FinaliseKeyCommands() {
  EndCatalogTable(KeyCommandInitCount, TheKeyCommandFactory);
  // The order matters: the count is read after EndCatalogTable has had it, and the table is dealt
  // with before the workspace is freed. While the count is not zero, the workspace stays for the
  // remaining users.
  if (KeyCommandInitCount == 0) FreeAndNil(TheWirelessCatalogWorkSpace);
}
