// The family modules take out at their end what they registered at their start, so that the
// process-wide tables they share with the bus model hold no class of a module that has ended.
#pragma once

#include <algorithm>
#include <vector>

#include "installation/entity/TUnitTypeFactory.h"
#include "kel_common/Kel_TObjectManager.h"

// Frees every registration of the table for which the test holds.
template <class T, class Base, class Test>
void FreeRegistrationsWhere(TTypedObjectManager<T, Base>* table, Test test) {
  if (!table) return;
  std::vector<T*> doomed;
  for (T* registration : *table)
    if (test(registration)) doomed.push_back(registration);
  for (T* registration : doomed) table->Delete(registration);
}

// Frees every unit-type registration of one of the classes.
template <class Table>
void FreeUnitTypeRegistrationsOf(Table* table, const std::vector<TClass>& classes) {
  FreeRegistrationsWhere(table, [&](auto* registration) {
    return std::find(classes.begin(), classes.end(), registration->UnitClass) != classes.end();
  });
}

// Registers the model for the unit type, whatever the unit's firmware.
template <class T>
void RegisterModel(TUnitTypeFactory* factory, const char* code) {
  factory->RegisterUnitType<T>(code, LowestFirmware, HighestFirmware);
}
