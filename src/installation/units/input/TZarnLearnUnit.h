// Units that can learn group assignments from the bus: their learn settings, of which
// LearnAnyApplication implies LearnMode whichever of the two changes.
#pragma once

#include "installation/entity/TZarnUnit.h"

class TZarnLearnUnit : public TZarnUnit {
  KEL_CLASS(TZarnLearnUnit, TZarnUnit)
 public:
  using inherited::inherited;
  TBooleanAttribute* LearnMode = nullptr;
  TBooleanAttribute* LearnAnyApplication = nullptr;
  TBooleanAttribute* LearnedFlag = nullptr;
  // LearnedFlag as last read from the unit; the agent writes it.
  TBooleanAttribute* LearnedFlagOriginal = nullptr;

  bool GetLearnMode() { return LearnMode->GetValue(); }
  void SetLearnMode(bool value) { LearnMode->SetValue(value); }
  bool GetLearnAnyApplication() { return LearnAnyApplication->GetValue(); }
  void SetLearnAnyApplication(bool value) { LearnAnyApplication->SetValue(value); }
  bool GetLearnedFlag() { return LearnedFlag->GetValue(); }
  void SetLearnedFlag(bool value) { LearnedFlag->SetValue(value); }
  bool GetLearnedFlagOriginal() { return LearnedFlagOriginal->GetValue(); }
  // Whether the model has the learn parameters at all.
  virtual bool SupportsLearn() { return false; }
  // Whether a change of application may re-bind the unit's groups now: only a built unit
  // does, and not while it is read from XML or while an agent's read fills it inside its
  // update (the read sets every group itself), so that reading never makes groups.
  bool MayRebindGroups();

 protected:
  void Initialise() override;

 private:
  void OnLearnModeChanged();
  void OnLearnAnyApplicationChanged();
};
