// What every input unit has: an area group of its primary application, which keeps its
// number when the unit moves to another application, and a status-report interval.
#pragma once

#include <functional>

#include "installation/units/input/TZarnLearnUnit.h"
#include "keshxml/Kel_TIntegerAttribute.h"

class TZarnInputUnit : public TZarnLearnUnit {
  KEL_CLASS(TZarnInputUnit, TZarnLearnUnit)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* AreaGroup = nullptr;
  TIntegerAttribute* StatusReportInterval = nullptr;
  // Asked before groups that a new application lacks are made for the unit; not saved.
  // Without a handler they are made.
  std::function<void(TObject* Sender, bool& CreateMissing)> OnMissingGroup;

  TZarnGroup* GetAreaGroup() override;
  void SetAreaGroup(TZarnGroup* group);
  int32_t GetStatusReportInterval() { return StatusReportInterval->GetValue(); }
  void SetStatusReportInterval(int32_t value) { StatusReportInterval->SetValue(value); }
  // The secondary application when second, else the primary one.
  TZarnApplication* GetApplicationBySelector(bool second) {
    return second ? GetApplication2() : GetApplication();
  }
  // The group of the area group's number (255 without one) in the primary application, made
  // when missing, becomes the area group.
  void ReassignAreaGroup();
  void ApplicationChanged() override;

 protected:
  void Initialise() override;
};
