// The agent of the DALI gateways: after the computer interface's parameters, the monitor
// rate, each channel's ramp matching, error reporting and error groups and levels (numbers
// on the server, references to groups and levels of the network here, made when missing),
// and the two translation maps as lists of 256 numbers. Every read rebuilds the list of DALI
// actions.
#pragma once

#include <array>

#include "installation/units/interface/TDaliGatewayUnit.h"
#include "installation/units/interface/TZarnComputerInterfaceQaldoAgent.h"

// Replaces the computer interface's hint for failed reads and time-outs.
inline constexpr const char* DaliUnplugHint = "Try unplugging unit from Zarn for 10 seconds";
// The name a secondary application still called "95" is given on the first read.
inline constexpr const char* DaliApplicationName = "Dali";

// The parameters of one channel; their names carry "DaliA" or "DaliB".
struct TDaliChannelParameters {
  TIntegerQaldoAttribute* RampMatching = nullptr;  // bit 0 ramp matching, bit 1 status correction
  TIntegerQaldoAttribute* RestoreLevel = nullptr;
  TIntegerQaldoAttribute* ErrorReportingStatus = nullptr;
  TIntegerQaldoAttribute* ErrorRefreshTime = nullptr;  // 255: no refresh
  TIntegerQaldoAttribute* EnableErrorGroup = nullptr;
  TIntegerQaldoAttribute* EnableErrorLevel = nullptr;
  TIntegerQaldoAttribute* DisableErrorGroup = nullptr;
  TIntegerQaldoAttribute* DisableErrorLevel = nullptr;
  TIntegerQaldoAttribute* TriggerErrorGroup = nullptr;
  TIntegerQaldoAttribute* TriggerErrorAcSel = nullptr;
};

class TZarnDaliGatewayQaldoAgent : public TZarnComputerInterfaceQaldoAgent {
  KEL_CLASS(TZarnDaliGatewayQaldoAgent, TZarnComputerInterfaceQaldoAgent)
 public:
  using inherited::inherited;
  // The unit's monitor rate is the parameter less this.
  static constexpr int32_t MonitorRateOffset = 9;

  TIntegerQaldoAttribute* MonitorRate = nullptr;  // "DaliMonitorRate"
  std::array<TDaliChannelParameters, 2> ChannelParameters{};
  TQaldoAttribute* ZarnToDaliMap = nullptr;  // "ZarnToDali"
  TQaldoAttribute* DaliToZarnMap = nullptr;  // "DaliToZarn"

  // The agent's object; an assertion naming TDaliGatewayUnit fails for any other.
  TDaliGatewayUnit* GetDaliGatewayUnit();
  // The gateway's primary application is always 255; without a secondary one it writes 255
  // for it too.
  void CopyEntityToGatewayAttributes() override;
  // A map item that is missing or no number stands for no target (255).
  void CopyGatewayAttributesToEntity() override;
  // Every action of the code table, in code order.
  void RebuildDaliActions();

 protected:
  void Initialise() override;

 private:
  void ReadChannel(TDaliGatewayUnit::TChannel channel, TZarnApplication* enable,
                   TZarnApplication* trigger);
  void WriteChannel(TDaliGatewayUnit::TChannel channel);
};

// Module start: the agent bound to both models in the gateway client's agent factory, which
// must exist. The end takes the bindings out again.
void InitialiseDaliGatewayAgents();
void FinaliseDaliGatewayAgents();
