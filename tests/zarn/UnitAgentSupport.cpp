/*
 * Builds the simulated project for the unit agent tests and a small unit family whose agent
 * carries a checksum parameter. The fixture registers that family with the global factories before
 * the base fixture starts, then lends the unit-type factory the test's workspace until teardown.
 * During loads and saves the agent notes whether programming parameters were requested, and its
 * copy methods carry Level between model and gateway. The helpers that read the server share one
 * log of received lines, and reading that log empties it.
 */
#include "UnitAgentSupport.h"

#include "installation/entity/TUnitTypeFactory.h"
#include "qaldo/commands/TqdcPP.h"
#include "support/BusProject.h"

namespace ztest {

namespace {

// Group 8 is added because unit 12 lists "7 8": its second group then resolves to "Hall". Unit 13
// starts with checksum 0, which does not match its parameters, so its first read is a full one.
const std::string kUnitFixture =
    TBusProject{
        .Groups = "        <Group oid=\"42\" Address=\"8\" TagName=\"Hall\"/>\n",
        .Applications =
            "      <Application oid=\"31\" Address=\"255\" TagName=\"&lt;Unused&gt;\"/>\n",
        .Units =
            R"(      <Unit oid="50" Address="12" TagName="DIMMER" UnitType="DIM4" FirmwareVersion="2.1" SerialNumber="1234.567" UnitName="DIMMER1">
        <param name="UnitType" value="DIM4"/>
        <param name="UnitName" value="DIMMER1"/>
        <param name="UnitAddress" value="12"/>
        <param name="Project" value=""/>
        <param name="Application" value="56 255"/>
        <param name="GroupAddress" value="7 8"/>
        <param name="Burden" value="1" default="0"/>
        <param name="NetVoltage" value="35.5"/>
        <status index="5" value="42"/>
      </Unit>
      <Unit oid="51" Address="13" TagName="SCENE" UnitType="CSUM1" FirmwareVersion="1.0">
        <param name="UnitType" value="CSUM1"/>
        <param name="UnitName" value="SCENE"/>
        <param name="UnitAddress" value="13"/>
        <param name="Project" value=""/>
        <param name="Application" value="56"/>
        <param name="Level" value="100" default="0"/>
        <param name="Checksum" value="0"/>
      </Unit>
      <Unit Address="21" UnitType="KEY6" FirmwareVersion="1.4" SerialNumber="77.1" in-db="no">
        <param name="UnitName" value="KEYS"/>
        <param name="Application" value="56 203"/>
        <param name="GroupAddress" value="7"/>
      </Unit>
)",
        .Networks =
            "    <Network oid=\"25\" TagName=\"Garden\" Address=\"253\" NetworkNumber=\"253\"/>\n"}
        .Xml();

}  // namespace

void TChecksumUnit::Initialise() {
  inherited::Initialise();
  SetName("ChecksumUnit");
  Level = New<TIntegerAttribute>(Attributes(), "Level");
}

// Checksum exists only on the agent; the unit has no such field, so the copy methods below leave
// it out.
void TChecksumUnitAgent::Initialise() {
  inherited::Initialise();
  Level = New<TIntegerQaldoAttribute>(Attributes(), "Level", "", true);
  Checksum = New<TQaldoAttribute>(Attributes(), "Checksum", "", true);
}

void TChecksumUnitAgent::LoadWith(const TRequestList& requests) {
  // Set before the base handles the request, and anew on each call: a kept agent that loaded
  // "ProgrammingParameters" drops the flag again when asked for "Groups".
  ChecksumFlag = HasRequest("ProgrammingParameters", requests);
  inherited::LoadWith(requests);
}

void TChecksumUnitAgent::SaveWith(const TRequestList& requests) {
  ChecksumFlag = HasRequest("ProgrammingParameters", requests);
  inherited::SaveWith(requests);
}

void TChecksumUnitAgent::CopyEntityToGatewayAttributes() {
  inherited::CopyEntityToGatewayAttributes();
  // The cast is unchecked and relies on this agent being registered for TChecksumUnit.
  Level->SetValue(static_cast<TChecksumUnit*>(GetUnit())->Level->GetValue());
}

void TChecksumUnitAgent::CopyGatewayAttributesToEntity() {
  inherited::CopyGatewayAttributesToEntity();
  static_cast<TChecksumUnit*>(GetUnit())->Level->SetValue(Level->GetValue());
}

std::string UnitAgentTest::FixtureText() { return kUnitFixture; }

void UnitAgentTest::SetUp() {
  // The test family: its type code in the unit-type factory, its agent in the bus model's.
  UnitTypeFactory()->RegisterUnitType<TChecksumUnit>("CSUM1", LowestFirmware, HighestFirmware);
  // SetUp runs for each test while the factory keeps its registrations, so an agent is created as
  // a probe and registration happens only if none comes back. TOwned releases the probe.
  if (TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(TChecksumUnit::StaticClass()));
      !agent)
    QaldoAgentFactory()->RegisterAgent(TChecksumUnit::StaticClass(),
                                       TChecksumUnitAgent::StaticClass());
  GatewayModelTest::SetUp();
  // Has to follow the base SetUp, which provides Ws.
  UnitTypeFactory()->WorkSpace = Ws.get();
}

void UnitAgentTest::TearDown() {
  // Cleared before the base teardown, so the factory is not left pointing at a workspace that is
  // gone.
  UnitTypeFactory()->WorkSpace = nullptr;
  GatewayModelTest::TearDown();
}

std::vector<std::string> UnitAgentTest::Sent() {
  std::vector<std::string> lines;
  for (std::string& line : GatewayModelTest::Sent())
    if (line.rfind("get //HOME/!20 ", 0) != 0) lines.push_back(std::move(line));
  return lines;
}

std::string UnitAgentTest::QuickGet(const std::string& unit, const std::string& name) {
  TOwned<TqdcppQuickGet> get(New<TqdcppQuickGet>(Ws->Communicator));
  get->Unit = unit;
  get->SetParameter(name);
  get->Execute();
  // Empties the log, so the quick get does not show up in the next Sent(). Earlier unread lines
  // are lost too: call Sent() first if they matter.
  Sent();
  return get->Value;
}

}  // namespace ztest
