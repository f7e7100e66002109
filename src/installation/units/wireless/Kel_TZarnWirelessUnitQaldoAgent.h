// The agent of every wireless unit: the radio settings as programming parameters after the
// unit base's, and the conversions of the house code between the model's eight hexadecimal
// digits and the unit's four byte values. Wireless units answer slowly: every parameter read
// waits 15 seconds.
#pragma once

#include <string>

#include "installation/units/wireless/Kel_TZarnWirelessUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

// "12345678" gives "0x78 0x56 0x34 0x12": pairs from the characters 1, 3, 5 and 7, last pair
// first; "00" for a pair past the end of the text, characters after the eighth ignored.
std::string HouseCodeToParameter(const std::string& text);
// The inverse: items 3, 2, 1 and 0 of the blank-separated list (decimal, or hexadecimal after
// "0x" or "$"; 0 past the end), each as two upper-case hexadecimal digits. An item that is no
// number or beyond a byte fails the read, naming "HouseCode".
std::string HouseCodeFromParameter(const std::string& text);

class TZarnWirelessUnitQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnWirelessUnitQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr int32_t WirelessReadTimeoutSeconds = 15;

  TQaldoAttribute* HouseCode = nullptr;
  TBooleanQaldoAttribute* PropagateCollisions = nullptr;
  TBooleanQaldoAttribute* UseSecurity = nullptr;
  TBooleanQaldoAttribute* RepeatSALTransmission = nullptr;
  TIntegerQaldoAttribute* RepeaterKind = nullptr;
  TIntegerQaldoAttribute* MaxTransmitAttempts = nullptr;
  TIntegerQaldoAttribute* MaxAvoidanceCollisions = nullptr;
  TIntegerQaldoAttribute* MaxPacketCollisions = nullptr;
  TIntegerQaldoAttribute* LockFlag = nullptr;

  // The agent's object; the assertion "KeshObject is not TZarnWirelessUnit" fails for any other.
  TZarnWirelessUnit* GetWirelessUnit();
  void CopyEntityToGatewayAttributes() override;
  // A repeater-kind code outside 0..255 fails an assertion; what was copied before stays.
  void CopyGatewayAttributesToEntity() override;
  int32_t ParameterReadTimeoutSeconds() override { return WirelessReadTimeoutSeconds; }

 protected:
  void Initialise() override;
};
