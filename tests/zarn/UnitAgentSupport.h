// What the unit and network agent tests share: the simulator with a project whose network
// holds a unit of no registered model (12, a generic unit), a unit of a small test family that
// keeps a checksum of its parameters (13), a unit only on the bus (21), and a second, closed
// network.
#pragma once

#include <string>
#include <vector>

#include "GatewayModelTest.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "keshxml/Kel_TIntegerAttribute.h"

namespace ztest {

// A unit family with one parameter of its own and a checksum over its parameters.
class TChecksumUnit : public TZarnUnit {
  KEL_CLASS(TChecksumUnit, TZarnUnit)
 public:
  using inherited::inherited;
  TIntegerAttribute* Level = nullptr;

 protected:
  void Initialise() override;
};

class TChecksumUnitAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TChecksumUnitAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  TIntegerQaldoAttribute* Level = nullptr;
  TQaldoAttribute* Checksum = nullptr;

  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  void CopyEntityToGatewayAttributes() override;
  void CopyGatewayAttributesToEntity() override;
  std::string ChecksumParameterName() override { return "Checksum"; }

 protected:
  void Initialise() override;
};

class UnitAgentTest : public GatewayModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string FixtureText() override;
  // The lines received since the last call, without the network status reads that follow
  // every parameter read and write of network 254.
  std::vector<std::string> Sent();
  // A parameter of a unit on the server (a "/db/" path names the database copy).
  std::string QuickGet(const std::string& unit, const std::string& name);
  TZarnUnit* Unit(int32_t address) { return Main->Units->FindByAddress(address); }
};

}  // namespace ztest
