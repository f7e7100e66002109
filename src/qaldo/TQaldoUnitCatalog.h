// The unit catalogue: every bus unit type the code base knows, with its codes, catalogue
// numbers, titles, electrical data and the firmware revisions that say which unit
// description file and model class apply to a firmware range. Filled from its object XML and
// never persisted; it answers the model's, the agents' and the GUI's questions about a type.
#pragma once

#include <string>

#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "qaldo/TQaldoObject.h"

class TUnitTypeManager;
class TFirmwareRevisionManager;

// The unit description file and model class for a range of firmware versions (dotted texts).
class TFirmwareRevision : public TZarnNonPersistantObject {
  KEL_CLASS(TFirmwareRevision, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* MinVersion = nullptr;
  TStringAttribute* MaxVersion = nullptr;
  TStringAttribute* ModelClassName = nullptr;  // the attribute "ClassName"
  TStringAttribute* UnitType = nullptr;
  TStringAttribute* UnitSpecName = nullptr;
  TBooleanAttribute* IsDefault = nullptr;
  TBooleanAttribute* IsReleased = nullptr;

  // MinVersion <= version <= MaxVersion, numerically part by part.
  bool HoldsVersion(const std::string& version);

 protected:
  void Initialise() override;
};

class TUnitType : public TZarnNonPersistantObject {
  KEL_CLASS(TUnitType, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* UnitCode = nullptr;
  TStringAttribute* Description = nullptr;
  TUnitTypeManager* SubUnits = nullptr;
  TStringAttribute* Barcode = nullptr;
  TFirmwareRevisionManager* FirmwareRevisions = nullptr;
  TStringAttribute* UnitTitle = nullptr;
  TStringAttribute* MarketingURL = nullptr;
  TStringAttribute* SupportURL = nullptr;
  TStringAttribute* CatalogNumber = nullptr;
  // Entries separated by commas or blanks.
  TStringAttribute* AlternativeCatalogNumbers = nullptr;
  TIntegerAttribute* InputCount = nullptr;
  TIntegerAttribute* OutputCount = nullptr;
  TIntegerAttribute* GroupCount = nullptr;
  TFloatAttribute* Impedance = nullptr;
  TBooleanAttribute* HasClock = nullptr;
  TBooleanAttribute* HasBurden = nullptr;
  TFloatAttribute* CurrentDrawn = nullptr;
  TFloatAttribute* CurrentSupplied = nullptr;
  TBooleanAttribute* IsAddressable = nullptr;
  TBooleanAttribute* HasJumpers = nullptr;
  TStringAttribute* Family = nullptr;
  TStringAttribute* Category = nullptr;
  TBooleanAttribute* HideInCatalog = nullptr;

  // "HideInCatalog=true", "Family=" and "Category=" in the title, any case; the unit code
  // from the first firmware revision.
  void ApplyTitleKeywords();
  // MinVersion of the first default revision, else of the first revision, else "1.0.0".
  std::string GetDefaultFirmwareVersion();
  bool RequiresSerialNumber();
  // The "UnitType" of the first firmware revision; empty without revisions.
  std::string GetTypeName();
  // Whether the alternative catalogue numbers hold the number (see the catalogue lookup).
  bool HasAlternativeCatalogNumber(const std::string& number);

 protected:
  void Initialise() override;
};

class TUnitTypeManager : public TKelCollection {
  KEL_CLASS(TUnitTypeManager, TKelCollection)
 public:
  using inherited::inherited;
  // A unit type in the owner's workspace, appended.
  TKeshObject* AddNew() override;
  TUnitType* GetItem(int index) override;
};

class TFirmwareRevisionManager : public TKelCollection {
  KEL_CLASS(TFirmwareRevisionManager, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override;
  TFirmwareRevision* GetItem(int index) override;
};

class TUnitPatchManager : public TKelCollection {
  KEL_CLASS(TUnitPatchManager, TKelCollection)
 public:
  using inherited::inherited;
};

// The network calculator's limits.
class TQaldoCalculator : public TZarnNonPersistantObject {
  KEL_CLASS(TQaldoCalculator, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TFloatAttribute* MaxSupplyCurrent = nullptr;
  TFloatAttribute* MinImpedance = nullptr;
  TFloatAttribute* MaxImpedance = nullptr;

 protected:
  void Initialise() override;
};

class TQaldoPatchCatalog : public TZarnNonPersistantObject {
  KEL_CLASS(TQaldoPatchCatalog, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TUnitPatchManager* PatchTargets = nullptr;

 protected:
  void Initialise() override;
};

class TQaldoUnitCatalog : public TZarnNonPersistantObject {
  KEL_CLASS(TQaldoUnitCatalog, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TUnitTypeManager* Units = nullptr;
  TObjectAttribute* Calculator = nullptr;  // holds a TQaldoCalculator
  TStringAttribute* ApprovalDate = nullptr;
  TStringAttribute* Status = nullptr;
  TStringAttribute* Author = nullptr;
  TStringAttribute* FileVersion = nullptr;

  TQaldoCalculator* GetCalculator();
  // Top-level types only; type names and numbers compared without regard to case.
  int IndexOfUnitType(const std::string& type);
  int IndexOfUnitTypeByCatalogNumber(const std::string& type, const std::string& number);
  // Both pairs resolve to the same unit description file; false when the first resolves to none.
  bool IsSameUnitSpec(const std::string& type1, const std::string& version1,
                      const std::string& type2, const std::string& version2);
  std::string GetUnitTypeCategory(const std::string& type);
  std::string GetUnitTypeFamily(const std::string& type);
  // By type and catalogue number when a number is given and that finds one, else by type.
  std::string GetUnitTypeDescription(const std::string& type, const std::string& number);
  // Top-level types only.
  bool HasUnitCode(const std::string& code);

  static bool IsBridgeUnitType(const std::string& code);
  static bool CanMakeNetwork(const std::string& code);
  // The trimmed code begins with w or W.
  static bool IsWirelessUnitType(const std::string& code);
  static bool IsComputerInterfaceUnitType(const std::string& code);
  // A labelling key unit: "KEY" with "L5" or "L4".
  static bool IsLbxKeyUnitType(const std::string& code);

 protected:
  void Initialise() override;

 private:
  std::string SpecNameOf(const std::string& type, const std::string& version);
};

// Depth first, each type before its sub-units: the first with the unit code (any case).
TUnitType* FindUnitTypeByCode(TUnitTypeManager* collection, const std::string& code);
// Depth first: by catalogue number (any case) or among the alternative numbers.
TUnitType* FindUnitTypeByCatalogNumber(TUnitTypeManager* collection, const std::string& number);
// Depth first: the description file of the first revision of the type (any case) whose range
// holds the version; empty when none.
std::string GetUnitSpecName(TUnitTypeManager* collection, const std::string& type,
                            const std::string& version);
