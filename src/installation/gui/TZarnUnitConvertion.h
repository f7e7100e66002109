// Replaces a database unit by a new database unit of another but compatible type (or another
// firmware generation), carrying over the old unit's identity and programming, so that the
// database matches the unit found at its address on the network.
#pragma once

#include <exception>
#include <string>

#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_TObjectManager.h"

class TRetrieveParametersData;
class TZarnUnit;

// How the parameters of one source type map onto a target type's, for names without a
// counterpart; the data is made on first use.
class TZarnUnitConvertionRule : public TBASEObject {
  KEL_CLASS(TZarnUnitConvertionRule, TBASEObject)
 public:
  std::string SourceType;
  std::string TargetType;
  TClass DataClass = nullptr;  // a TRetrieveParametersData class

  TRetrieveParametersData* GetData();
  void BeforeDestruction() override;

 private:
  TRetrieveParametersData* Data = nullptr;  // owned
};

class TZarnUnitConvertion : public TTypedObjectManager<TZarnUnitConvertionRule> {
  KEL_CLASS(TZarnUnitConvertion, TTypedObjectManager<TZarnUnitConvertionRule>)
 public:
  // Set by the caller before ConvertUnit; not owned.
  TZarnUnit* Source = nullptr;
  // The new database unit, owned by the source's network; none after a failure that removed
  // it again.
  TZarnUnit* Result = nullptr;
  bool Failed = false;
  std::string ErrorText;
  // What failed, where the gateway or the link failed the conversion: a command over several
  // units tells it at its end (a lost connection ends that command). None otherwise.
  std::exception_ptr Failure;
  // The values of the source the model cannot hold, where they stopped the conversion: told
  // by their names as the read error, not as the conversion's failure.
  zarn_agent::TRefusals Refused;
  // The source left the database: its object is the caller's to free, and Result stands in
  // its place even when a later step failed.
  bool SourceDeleted = false;
  // The gateway answered the source's delete as done already by another program: the
  // conversion went on, and the caller tells the installer (EQaldoObjectGone). None otherwise.
  std::exception_ptr SourceGone;

  // The rule's data for the two type codes (any case); none without a rule.
  TRetrieveParametersData* FindRule(const std::string& sourceType, const std::string& targetType);
  void ConvertUnit(const std::string& targetType, const std::string& targetFirmware);

 private:
  void Fail(const std::string& text);
};

// The process-wide conversion service (nullptr outside its module's life).
TZarnUnitConvertion* ZarnUnitConvertion();
void InitialiseZarnUnitConvertion();
void FinaliseZarnUnitConvertion();
