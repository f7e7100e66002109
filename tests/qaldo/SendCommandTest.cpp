// Messages to one unit against the simulator: the identify query and a raw message, what
// completes them, what leaves them to time out, and the bytes of an identify answer.
#include <string>

#include "support/QaldoTestSupport.h"
#include "qaldo/commands/TqdcSend.h"

using namespace qtest;

namespace {

// Runs send commands against a simulator whose fixture gains one identify answer, then checks the
// text sent, the outcome and the stored response. Identify and Raw return functions that fill in a
// command, which the case table or a test applies before the command runs. A separate test sets
// Response by hand and reads single bytes from it without a server.
class SendCommandTest : public QaldoTest {
 protected:
  static std::string Fixture() {
    std::string fixture = kCommandFixture;
    const std::string unit = "<param name=\"UnitName\" value=\"KEYS\"/>";
    // The replacement starts with the matched text, so the unit keeps its name and gains the
    // identify element. If kCommandFixture lost that exact text, find would return npos and
    // replace would throw std::out_of_range.
    fixture.replace(fixture.find(unit), unit.size(),
                    unit + "<identify parameter=\"30\" response=\"01020304050621\"/>");
    return fixture;
  }
};

std::function<void(TqdcSendCALIdentify&)> Identify(uint8_t unit, uint8_t parameter) {
  // Captures by value, since the function runs after the arguments are gone.
  return [=](TqdcSendCALIdentify& c) {
    c.Target = "254";
    c.UnitAddress = unit;
    c.Parameter = parameter;
  };
}

std::function<void(TqdcSendRaw&)> Raw(uint8_t unit, std::string payload) {
  return [=](TqdcSendRaw& c) {
    c.Target = "254";
    c.UnitAddress = unit;
    c.Payload = payload;
  };
}

TEST_F(SendCommandTest, OnlyAFinalLineWithTheUnitsResponseCompletesAMessage) {
  TSimServer server({}, Fixture());
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  // The unit address follows 06 in hexadecimal, so unit 0x15 with parameter 0x30 is sent as
  // 0615002130. A raw payload is appended unchanged after the unit. An identify with an empty
  // response still counts as done.
  RunCases(
      server, c,
      {
          Row<TqdcSendCALIdentify>(
              "identify", Identify(0x15, 0x30), "send 254 \\0615002130", "", "done",
              [](TqdcSendCALIdentify& c) {
                EXPECT_EQ(c.Response, "01020304050621");
                // Byte 6 is the seventh digit pair of 01020304050621, hence 0x21.
                EXPECT_EQ(c.GetResponseByte(6), 0x21);
              },
              5000),
          Row<TqdcSendCALIdentify>("nothing to report", Identify(0x15, 0x31),
                                   "send 254 \\0615002131", "", "done",
                                   [](TqdcSendCALIdentify& c) { EXPECT_EQ(c.Response, ""); }),
          Row<TqdcSendRaw>("raw", Raw(0x15, "00A3FF0027"), "send 254 \\061500A3FF0027", "", "done",
                           nullptr, 5000),
          Row<TqdcSendRaw>("a line without the response", Raw(0x15, "00"), "send 254 \\061500",
                           Answer("send", "300 OK"),
                           "EQaldoCommandError: Unknown Response Received \"300 OK\""),
          Row<TqdcSendRaw>("a response that is no final 300", Raw(0x15, "00"), "send 254 \\061500",
                           Answer("send", "200 Response=01"),
                           "EQaldoCommandError: Unknown Response Received \"200 Response=01\""),
      });
  // A unit that is not on the bus is refused at once, in the gateway's words.
  TOwned<TqdcSendCALIdentify> command(New<TqdcSendCALIdentify>(&c));
  Identify(5, 0x30)(*command);
  EXPECT_EQ(RunOutcome(*command), "EQaldoCommandError: Bad object or device ID: Unit not found");
  EXPECT_EQ(command->Response, "");
}

TEST(SendCommandResponse, EachByteIsTwoHexadecimalDigitsFromTheStart) {
  struct TRow {
    const char* Response;
    int Byte;
    int32_t Value;
  };
  // Byte n is read from the digits at 2n and 2n+1. A missing or half pair gives 0, so 0 may also
  // mean no data, while a pair that is not hexadecimal gives -1.
  const TRow rows[] = {{"00112233445521", 6, 0x21},
                       {"0a11", 0, 10},
                       {"001122334455", 6, 0},
                       {"0011223344552", 6, 0},
                       {"0011223344ZZ21", 5, -1},
                       {"00112233445521", 7, 0},
                       {"", 0, 0}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Response) + " byte " + std::to_string(row.Byte));
    // No communicator is needed, as nothing is sent.
    TOwned<TqdcSendCALIdentify> command(New<TqdcSendCALIdentify>(nullptr));
    command->Response = row.Response;
    EXPECT_EQ(command->GetResponseByte(row.Byte), row.Value);
  }
}

}  // namespace
