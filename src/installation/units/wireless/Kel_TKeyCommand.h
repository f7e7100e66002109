// The commands a wireless key or input block sends: a fixed table of bus command codes with
// their meaning and the meaning of their two data bytes, and the conversions between a
// command's type and the code the unit stores. The wireless catalogue (key commands, micro
// functions, their groups, key functions and subsets) lives in one workspace of its own for
// the life of the process and never changes after the start.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "qaldo/TQaldoObject.h"

enum TKeyCommandType : uint8_t {
  cmdIdle,
  cmdSTORE1,
  cmdDNCYC,
  cmdMEMTOG2,
  cmdDNKEY,
  cmdUPKEY,
  cmdRECALL2,
  cmdRETRIG,
  cmdSTART,
  cmdRAMPOFF,
  cmdRAMPRCL1,
  cmdTOGGLE,
  cmdRECALL1,
  cmdONKEY,
  cmdENDRAMP,
  cmdOFFKEY,
  cmdRAMP,
  cmdFULLON,
  cmdINCREMENT,
  cmdDECREMENT,
  cmdUPCYC,
  cmdCtrlEnable,
  cmdSceneSet,
  cmdSceneDown,
  cmdSceneUp,
  cmdSceneStop,
  cmdSceneOff,
  cmdSceneToggle,
  cmdMacro
};
extern const TEnumTypeInfo TKeyCommandTypeInfo;

enum TKeyParameterType : uint8_t {
  prmNone,
  prmMacroOffset,
  prmRampRate,
  prmTimeLow,
  prmTimeHigh,
  prmTargetLevel,
  prmLevelDelta,
  prmNWVariable,
  prmNWVarValue,
  prmSceneCtrlBlk
};
extern const TEnumTypeInfo TKeyParameterTypeInfo;

// cmdSceneSet .. cmdSceneToggle.
inline bool IsSceneCommandType(int32_t ordinal) {
  return ordinal >= cmdSceneSet && ordinal <= cmdSceneToggle;
}

// The code the unit stores: 0..20 as they stand, Control Enable 128, the scene commands
// 192..197, the macro command 224; 0 for anything else.
int32_t KeyCommandTypeToCode(TKeyCommandType type);
// Codes 0..20 as they stand, 128, 192..197, and 224..255 for the macro command; any other
// code reads as cmdIdle, so that a stored code never names a command it is not written as.
TKeyCommandType CodeToKeyCommandType(int32_t code);

// The catalogue's own workspace: its objects are referred to from the units' workspaces and
// never saved with them.
class TWirelessCatalogWorkSpace : public TKeshMemoryWorkSpace {
  KEL_CLASS(TWirelessCatalogWorkSpace, TKeshMemoryWorkSpace)
 public:
  using inherited::inherited;
  std::string GetWorkSpaceType() override { return "WirelessCatalog"; }
};

// None outside the life of the key-command module.
TKeshWorkSpace* WirelessCatalogWorkSpace();

// The first item of the list that is a T and passes the test, or none.
template <class T, class Test>
T* FirstCatalogItem(TCustomKeshObjectCollection* list, Test test) {
  for (int i = 0; i < list->GetCount(); ++i)
    if (T* item = dynamic_cast<T*>(list->GetItem(i)); item && test(item)) return item;
  return nullptr;
}

// A new T of the catalogue workspace, filled, then appended; freed again when filling fails.
template <class T, class Fill>
T* AddCatalogItem(TCustomKeshObjectCollection* list, Fill fill) {
  auto* item = New<T>(WirelessCatalogWorkSpace());
  try {
    fill(item);
  } catch (...) {
    FreeObject(item);
    throw;
  }
  list->Add(item);
  return item;
}

// A process-wide table, made by the first start of its module and freed by the last end; a
// start that fails leaves no table behind.
template <class T, class Fill>
void StartCatalogTable(int& starts, T*& table, Fill fill) {
  if (starts > 0) {
    ++starts;
    return;
  }
  TOwned<T> made = MakeOwned<T>();
  fill(made.get());
  table = made.release();
  starts = 1;
}

template <class T>
void EndCatalogTable(int& starts, T*& table) {
  if (starts == 0 || --starts > 0) return;
  FreeAndNil(table);
}

class TKeyCommand : public TZarnNonPersistantObject {
  KEL_CLASS(TKeyCommand, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* Address = nullptr;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* CommandType = nullptr;
  TEnumeratedTypeAttribute* Parameter1Type = nullptr;
  TEnumeratedTypeAttribute* Parameter2Type = nullptr;

  int32_t GetAddress() { return Address->GetValue(); }
  void SetAddress(int32_t value) { Address->SetValue(value); }
  std::string GetDescription() { return Description->GetAsString(); }
  void SetDescription(const std::string& text) { Description->SetAsString(text); }
  TKeyCommandType GetCommandType() { return static_cast<TKeyCommandType>(CommandType->GetValue()); }
  void SetCommandType(TKeyCommandType type) { CommandType->SetValue(type); }
  TKeyParameterType GetParameter1Type() {
    return static_cast<TKeyParameterType>(Parameter1Type->GetValue());
  }
  void SetParameter1Type(TKeyParameterType type) { Parameter1Type->SetValue(type); }
  TKeyParameterType GetParameter2Type() {
    return static_cast<TKeyParameterType>(Parameter2Type->GetValue());
  }
  void SetParameter2Type(TKeyParameterType type) { Parameter2Type->SetValue(type); }
  bool IsSceneCommand() { return IsSceneCommandType(GetCommandType()); }
  bool IsControlEnableCommand() { return GetCommandType() == cmdCtrlEnable; }
  std::string DoGetDisplayText() override { return GetDescription(); }

 protected:
  void Initialise() override;
};

class TKeyCommandReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TKeyCommandReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TKeyCommand* CommandAt(int index) { return dynamic_cast<TKeyCommand*>(GetItem(index)); }
  // A new command of the catalogue workspace, appended.
  TKeyCommand* AddNew();
  // The first match in list order, or none.
  TKeyCommand* FindByAddress(int32_t address);
  TKeyCommand* FindByType(int32_t ordinal);

 protected:
  void Construct() override;
};

class TKeyCommandCollection : public TKeyCommandReferenceCollection {
  KEL_CLASS(TKeyCommandCollection, TKeyCommandReferenceCollection)
 public:
  explicit TKeyCommandCollection(TCollectionManager* manager = nullptr,
                                 std::string name = "KeyCommandFactory");
  // Nothing when a command of the address exists: the first registration wins.
  void Register(int32_t address, const std::string& description, TKeyCommandType commandType,
                TKeyParameterType parameter1Type, TKeyParameterType parameter2Type);
};

// The process-wide table of key commands; owns them.
class TKeyCommandFactory : public TKeyCommandCollection {
  KEL_CLASS(TKeyCommandFactory, TKeyCommandCollection)
 public:
  using inherited::inherited;
};

// None outside the module's life.
TKeyCommandFactory* KeyCommandFactory();
