/*
 * Gives the six key-press states their names and, at the start, their display texts.
 */
#include "installation/units/wireless/Kel_TSorrelKeyPressState.h"

#include "installation/units/wireless/WirelessCatalogModules.h"

const TEnumTypeInfo TSorrelKeyPressStateInfo{{"mkpsShortPress", "mkpsShortRelease", "mkpsLongPress",
                                              "mkpsLongRelease", "mkpsDoubleClick",
                                              "mkpsExclusiveRelease"}};

void InitialiseSorrelKeyPressStates() {
  // Listed in the order of the enumeration: the fourth text, "Long Release", belongs to ordinal 3,
  // mkpsLongRelease.
  SetEnumDisplayTexts(&TSorrelKeyPressStateInfo,
                      {"Short Press", "Short Release", "Long Press", "Long Release", "Double Click",
                       "Exclusive Release"});
}

// The texts live in the enumeration repository, which ends after the catalogue.
void FinaliseSorrelKeyPressStates() {}
