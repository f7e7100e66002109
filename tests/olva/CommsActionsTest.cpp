// The protocol actions against the simulated unit: what goes on the line, what lands in the
// unit's memories, what is read back, and the progress they report.
#include <gtest/gtest.h>

#include <functional>

#include "TransferFixtures.h"
#include "olva/comms/Kel_CommsActions.h"
#include "olva/model/OlvaPreferences.h"

namespace {

// Runs actions against the simulated unit of the base fixture and turns their results into values
// that can be compared. The tests look at three places: the commands the unit received, its
// memories, and the progress messages posted meanwhile.
class CommsActions : public TTransferTest {
 protected:
  // The failure text of the action, or its answer.
  std::string Outcome(TProtocolAction& action) {
    // An action can fail in two ways, by returning false or by throwing, and the text keeps them
    // apart. Exceptions of other types are not caught and fail the test.
    try {
      return action.Run() ? "true" : "false";
    } catch (const EOlvaComsException& e) {
      return e.Message;
    }
  }
  // Reads the address from the first four payload bytes, highest byte first: 00 00 01 80 gives
  // 0x180. The casts come before the shifts because a first byte of 0xFF, as in the markers, would
  // not fit a signed int once shifted by 24. The payload must have at least four bytes.
  static uint32_t AddressOf(const sim::TReceived& r) {
    return uint32_t(r.Payload[0]) << 24 | uint32_t(r.Payload[1]) << 16 |
           uint32_t(r.Payload[2]) << 8 | r.Payload[3];
  }
  static TByteBuffer Concat(std::initializer_list<TByteBuffer> parts) {
    TByteBuffer out;
    for (const TByteBuffer& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

TEST_F(CommsActions, DataFilesGoInFilledBlocksBetweenTheirMarkers) {
  StartUnit();
  // 300 bytes do not divide evenly into blocks of 128: two are full and the third has 44 bytes of
  // image, which leaves 84 to fill.
  const TByteBuffer image = Pattern(300, 3);
  struct Case {
    std::function<TOwned<TFileDownloadAction>(TProtocol*)> make;
    uint16_t code;
    sim::TMemory memory;
    int progressId;
  };
  // Each row has its own command code, memory and progress id, so what an earlier row left in the
  // memories or among the posted messages does not disturb a later one.
  const Case cases[] = {
      {[](TProtocol* p) { return MakeOwned<TConfigurationFileDownloadAction>(p); }, 0x8101,
       sim::memConfiguration, 1},
      {[](TProtocol* p) { return MakeOwned<TMenuFileDownloadAction>(p); }, 0x8102, sim::memMenu, 2},
      {[](TProtocol* p) { return MakeOwned<TIndexFileDownloadAction>(p); }, 0x8103, sim::memIndex,
       3},
      {[](TProtocol* p) { return MakeOwned<TtextFileDownloadAction>(p); }, 0x8104, sim::memText, 4},
      {[](TProtocol* p) { return MakeOwned<TAudioFileDownloadAction>(p); }, 0x8105, sim::memAudio,
       5},
  };
  for (const Case& c : cases) {
    // The list of received commands is shared by the rows and must start empty for the positions
    // below to hold.
    Unit->ClearReceived();
    TOwned<TFileDownloadAction> action = c.make(Protocol());
    action->Image = image;
    action->StartAddress = 0x100;
    EXPECT_TRUE(action->Run()) << c.code;

    const std::vector<sim::TReceived> got = Unit->Received();
    // One FE01, the start marker, three blocks and the end marker.
    ASSERT_EQ(got.size(), 6u) << c.code;
    EXPECT_EQ(got[0].Code, 0xFE01);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(got[i].Code, c.code);
    // Markers use the same command code as the blocks and are told apart by their address:
    // 0xFF000000 starts the transfer and 0xFFFFFFFF ends it.
    EXPECT_EQ(AddressOf(got[1]), 0xFF000000u);
    EXPECT_EQ(AddressOf(got[2]), 0x100u);
    EXPECT_EQ(AddressOf(got[3]), 0x180u);
    EXPECT_EQ(AddressOf(got[4]), 0x200u);
    EXPECT_EQ(AddressOf(got[5]), 0xFFFFFFFFu);
    EXPECT_EQ(got[5].Payload.size(), 4u);
    const TByteBuffer filled = Concat({image, TByteBuffer(84, 0xFF)});
    // The payload of a block is its address followed by the data, so the comparison skips four
    // bytes. Offset 256 is where the third block begins in the filled image.
    EXPECT_EQ(TByteBuffer(got[4].Payload.begin() + 4, got[4].Payload.end()),
              TByteBuffer(filled.begin() + 256, filled.end()));
    // Nothing was written below the start address, and that gap reads as 0xFF.
    EXPECT_EQ(Unit->Memory(c.memory), Concat({TByteBuffer(0x100, 0xFF), filled})) << c.code;
    // Percentages are rounded down and count the three blocks alone: 1 of 3 gives 33, 2 of 3 gives
    // 66. FE01 and the markers add nothing.
    EXPECT_EQ(Progress(c.progressId), (std::vector<plat::LPARAM>{33, 66, 100})) << c.code;
    EXPECT_EQ(action->DoneCount(), 3u);
  }
}

TEST_F(CommsActions, ProgressIsPostedOnlyWhenThePercentChanges) {
  StartUnit();
  TAudioFileDownloadAction action(Protocol());
  action.Image = Pattern(4 * 128, 9);
  ASSERT_TRUE(action.Run());
  EXPECT_EQ(Progress(piAudio), (std::vector<plat::LPARAM>{25, 50, 75, 100}));
  Posted.clear();
  ASSERT_TRUE(action.Run());  // prepared once: the same blocks again
  // The first run left the percentage at 100, so the 0 at the start of the second is a change and
  // is posted, unlike in the first.
  EXPECT_EQ(Progress(piAudio), (std::vector<plat::LPARAM>{0, 25, 50, 75, 100}));
  // Still four: running again must not add the blocks to the list a second time.
  EXPECT_EQ(action.CommandCount(), 4u);

  Unit->ClearReceived();
  TMenuFileDownloadAction empty(Protocol());
  EXPECT_TRUE(empty.Run());
  EXPECT_EQ(CodeRuns(), "FE01 8102*2");  // start and end marker only
  // With no blocks to count, the action still reports 100, so whoever watches the progress sees it
  // end.
  EXPECT_EQ(Progress(piMenu), (std::vector<plat::LPARAM>{100}));
}

TEST_F(CommsActions, FirmwareGoesAfterItsStartCommandAndTheEraseClearsTheLoaderArea) {
  StartUnit();
  TFirmwareFileDownloadAction firmware(Protocol());
  firmware.Image = Pattern(200, 5);
  firmware.StartAddress = 0x20000;
  ASSERT_TRUE(firmware.Run());
  // 200 bytes make two blocks, which together with the two markers gives four 8001 commands. The
  // start command 8011 takes the place of the FE01 that the data files use.
  EXPECT_EQ(CodeRuns(), "8011 8001*4");
  EXPECT_EQ(Unit->Memory(sim::memFirmware),
            Concat({TByteBuffer(0x20000, 0xFF), firmware.Image, TByteBuffer(56, 0xFF)}));

  Unit->ClearReceived();
  Posted.clear();
  TEraseAction erase(Protocol());
  ASSERT_TRUE(erase.Run());
  // A start marker, 31 blocks and an end marker.
  EXPECT_EQ(CodeRuns(), "8011 8001*33");
  const std::vector<sim::TReceived> got = Unit->Received();
  // Position 0 is the 8011 command and position 1 the start marker, so the blocks are at 2 to 32.
  for (size_t i = 2; i < 33; ++i) {
    // The addresses advance by 128 although each block carries just two bytes: the first goes to
    // 0x20000, the last to 0x20F00.
    EXPECT_EQ(AddressOf(got[i]), 0x20000u + 128 * (i - 2));
    EXPECT_EQ(TByteBuffer(got[i].Payload.begin() + 4, got[i].Payload.end()),
              (TByteBuffer{0xFF, 0xFF}));
  }
  const std::vector<plat::LPARAM> percents = Progress(piErase);
  // One of 31 blocks is more than three percent, so each block changes the rounded percentage and
  // is posted: 1 of 31 gives 3, 2 of 31 gives 6.
  ASSERT_EQ(percents.size(), 31u);
  EXPECT_EQ(percents.front(), 3);
  EXPECT_EQ(percents[1], 6);
  EXPECT_EQ(percents.back(), 100);
}

TEST_F(CommsActions, ModemPatchSendsOneLinePerCommandWithAPauseAfterEach) {
  StartUnit();
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back("S1130000" + std::to_string(1000 + i));
  TModemPatchStartAction start(Protocol());
  start.Lines = lines;
  ASSERT_TRUE(start.Run());
  // Thirteen commands arrive, but twelve are counted as done and followed by a pause, so one of
  // the two FE01 commands stands outside the action's list.
  EXPECT_EQ(CodeRuns(), "FE01*2 8108 8109*10");
  EXPECT_EQ(Unit->ModemPatchLines(), lines);
  EXPECT_EQ(Unit->ModemPatchRequests(), 1);
  EXPECT_EQ(Clock.SleptTotal, 12u * 50);  // after each of the 12 listed commands
  EXPECT_EQ(start.DoneCount(), 12u);
  EXPECT_EQ(Progress(piModemPatchStart).back(), 100);

  // A delay stored outside its range is held to it.
  plat::TKeyStore::Hive(plat::THive::User)
      .WriteString(OlvaPreferencesKey, "Modem Patch Transfer Delay", "90000");
  // The stored text has to be written before this call for the new delay to reach the action
  // created below.
  InitialiseOlvaPreferences();
  Unit->ClearReceived();
  Clock.SleptTotal = 0;
  TModemPatchAction data(Protocol());
  data.Lines = {"S9030000FC", "S5030001FB"};
  ASSERT_TRUE(data.Run());
  EXPECT_EQ(CodeRuns(), "FE01 8109*2");
  // 90000 is cut to 250 ms. Here the FE01 is part of the list, so it makes three pauses with the
  // two lines.
  EXPECT_EQ(Clock.SleptTotal, 3u * 250);
  EXPECT_EQ(Progress(piModemPatchData), (std::vector<plat::LPARAM>{33, 66, 100}));
  FinaliseOlvaPreferences();
}

TEST_F(CommsActions, ConfigurationRecordIsReadInSixteenByteRequestsAndDecoded) {
  StartUnit();
  Unit->WriteMemory(sim::memConfiguration, 0, MakeRecord());
  TCurrentConfigurationInfoAction read(Protocol());
  ASSERT_TRUE(read.Run());
  const std::vector<sim::TReceived> requests = ReceivedWith(0x8201);
  // 44 requests of 16 bytes cover 704 bytes, the last one starting at 688.
  ASSERT_EQ(requests.size(), 44u);
  for (size_t i = 0; i < requests.size(); ++i)
    EXPECT_EQ(requests[i].Payload,
              (TByteBuffer{0, 0, uint8_t(i * 16 >> 8), uint8_t(i * 16), 0, 16}));
  EXPECT_EQ(read.Received.size(), 704u);
  const TByteBuffer record = MakeRecord();
  // The made record may be longer than what the action reads, so only its first 704 bytes are
  // compared.
  EXPECT_EQ(read.Received, TByteBuffer(record.begin(), record.begin() + 704));

  ExpectMadeRecord(read.Record);
  EXPECT_EQ(read.Record.ProgramMajor, 2);
  EXPECT_EQ(read.Record.ProgramMinor, 7);
  EXPECT_EQ(read.Record.ProgramRelease, 9);
  const std::vector<plat::LPARAM> percents = Progress(piConfigurationRead);
  // 1 of 44 is 2.27 percent, rounded down to 2.
  EXPECT_EQ(percents.front(), 2);
  EXPECT_EQ(percents.back(), 100);
}

TEST_F(CommsActions, FirmwareVersionAndClock) {
  StartUnit(CurrentFirmware());
  TCurrentFirmwareVersionAction version(Protocol());
  ASSERT_TRUE(version.Run());
  EXPECT_EQ(CodeRuns(), "FE01 8302");
  EXPECT_EQ(version.Major, 6);
  EXPECT_EQ(version.Minor, 3);
  EXPECT_EQ(version.Build, 0x00C0FFEEu);

  Unit->ClearReceived();
  TSetDateTimeAction clock(Protocol(), 45356.58829861111);  // 5 March 2024, 14:07:09
  ASSERT_TRUE(clock.Run());
  EXPECT_EQ(CodeRuns(), "FE01 8301");
  // Year since 2000, month, day, hour, minute, second. The fraction .58829861111 of a day is 50829
  // seconds, which is 14:07:09.
  EXPECT_EQ(Unit->Clock(), (std::array<uint8_t, 6>{24, 3, 5, 14, 7, 9}));
}

TEST_F(CommsActions, RefusalsRaiseAndRepliesOfTheWrongKindAreWaitedPast) {
  StartUnit();
  // A reply of the wrong kind is dropped: the first attempt runs into its time-out, and the
  // second gets the unit's own answer.
  Engine->Port().LongTimeoutMs = PromptAnswerMs;
  struct Case {
    const char* name;
    const char* fault;
    std::function<TOwned<TProtocolAction>(TProtocol*)> make;
    const char* outcome;
    const char* codes;  // what reached the unit's logic (a struck command does not)
  };
  const auto text = [](TProtocol* p) {
    // 256 bytes fill two blocks exactly, so with the markers four 8104 commands are expected in
    // the rows that use this action.
    auto a = MakeOwned<TtextFileDownloadAction>(p);
    a->Image = TByteBuffer(256, 1);
    return TOwned<TProtocolAction>(a.release());
  };
  const auto record = [](TProtocol* p) {
    return TOwned<TProtocolAction>(New<TCurrentConfigurationInfoAction>(p));
  };
  const auto version = [](TProtocol* p) {
    return TOwned<TProtocolAction>(New<TCurrentFirmwareVersionAction>(p));
  };
  // A fault with count=1 strikes once, and the repeated command then succeeds. The first row has
  // no count, so every attempt is refused and the action fails with the text of the refusal.
  const Case cases[] = {
      {"record read refused", "nak=0xFFF3,on=0x8201", record, "Not Ready", "FE01"},
      {"record reply without data", "nak=0x8107,on=0x8201,count=1", record, "true", "FE01 8201*44"},
      {"start marker answered with a version", "nak=0x8401,on=0x8104,count=1", text, "true",
       "FE01 8104*4"},
      {"reprogramming answered with a version", "nak=0x8401,on=0xFE01,count=1", text, "true",
       "FE01 8104*4"},
      {"version answered with an acknowledgement", "nak=0xFFFF,on=0x8302,count=1", version, "true",
       "FE01 8302"},
  };
  for (const Case& c : cases) {
    // A fault without a count does not run out, so it would carry over into the next row.
    Unit->ClearFaults();
    Unit->ClearReceived();
    Unit->AddFault(sim::ParseFault(c.fault));
    TOwned<TProtocolAction> action = c.make(Protocol());
    EXPECT_EQ(Outcome(*action), c.outcome) << c.name;
    EXPECT_EQ(CodeRuns(), c.codes) << c.name;
  }
}

TEST_F(CommsActions, AUnitThatAnswersLateGivesNoOperationTheWrongData) {
  sim::TUnitOptions options = CurrentFirmware();
  struct Case {
    const char* fault;  // half as late again as the short time-out
    uint32_t shortTimeout;
    const char* laterPing;
  };
  // With every answer late no answer has to come in time, so the unit's own 150 ms against
  // 100 ms hold whatever the load; one late answer among prompt ones leaves the prompt ones
  // room.
  for (const Case& c : {Case{"delay=1500,on=0x8010,count=1", PromptAnswerMs, "true"},
                        Case{"delay=150", 100, "Timeout waiting for response. Check connection"}}) {
    // The second pass starts another unit, so the connection to the previous one is dropped first.
    Engine->SetConnected(false);
    StartUnit(options);
    // 0x30 bytes are enough for the three reads of 16 below.
    const TByteBuffer memory = Pattern(0x30, 5);
    Unit->WriteMemory(sim::memConfiguration, 0, memory);
    Unit->AddFault(sim::ParseFault(c.fault));
    Engine->Port().ShortTimeoutMs = c.shortTimeout;

    TPingAction ping(Protocol());
    EXPECT_EQ(Outcome(ping), "Timeout waiting for response. Check connection") << c.fault;
    TCurrentFirmwareVersionAction version(Protocol());
    EXPECT_EQ(Outcome(version), "true") << c.fault;
    EXPECT_EQ(version.Major, 6) << c.fault;
    EXPECT_EQ(version.Minor, 3) << c.fault;
    EXPECT_EQ(version.Build, 0x00C0FFEEu) << c.fault;
    for (uint32_t address : {0x00, 0x10, 0x20}) {
      TCommand_RequestConfigurationData read(address, 16);
      Protocol()->SendCommand(&read);
      auto* data = dynamic_cast<TCommand_RecieveConfigurationData*>(read.Reply());
      ASSERT_NE(data, nullptr) << c.fault;
      // If replies had slipped by one, the read at 0x10 would get the data of address 0; the
      // address in the reply shows this even where the bytes might agree.
      EXPECT_EQ(data->Address, address) << c.fault;
      EXPECT_EQ(data->Data, TByteBuffer(memory.begin() + address, memory.begin() + address + 16))
          << c.fault << " at " << address;
    }
    // Nothing of the past is left on the line to pass for the answer.
    TPingAction again(Protocol());
    EXPECT_EQ(Outcome(again), c.laterPing) << c.fault;
  }
}

TEST_F(CommsActions, BootChecksAbsorbFailuresWithAPause) {
  sim::TUnitOptions options = FastBoot();
  options.StartState = sim::TUnitState::Loader;
  StartUnit(options);
  TWaitForFirmwareToBootAction loader(Protocol());
  EXPECT_EQ(Outcome(loader), "true");
  // The loader answers the first attempt, so there is no pause at all.
  EXPECT_EQ(Clock.SleptTotal, 0u);

  TWaitForApplicationToBootAction application(Protocol());  // refused by the loader, three times
  EXPECT_EQ(Outcome(application), "false");
  // Two pauses of 2 s lie between the three attempts, and 1 s follows the final failure, 5 s in
  // total. The refusal comes back as false and not as an exception.
  EXPECT_EQ(Clock.SleptTotal, 2000u + 2000u + 1000u);

  // The fake clock covers the pauses only; waiting for an answer takes real time, so the time-out
  // is shortened before the unit falls silent.
  Engine->Port().LongTimeoutMs = PromptAnswerMs;
  Unit->AddFault(sim::ParseFault("silence"));
  Clock.SleptTotal = 0;
  EXPECT_EQ(Outcome(loader), "false");
  EXPECT_EQ(Clock.SleptTotal, 2000u + 2000u + 1000u);
}

TEST_F(CommsActions, SpeedChangeMovesUnitAndPortAndChecksWithPings) {
  StartUnit();
  TChangeSpeedAction high(Protocol(), true);
  EXPECT_EQ(Outcome(high), "true");
  EXPECT_EQ(CodeRuns(), "8000 8010");
  EXPECT_EQ(Engine->Port().BaudRate(), 115200u);
  EXPECT_EQ(Unit->Baud(), 115200u);
  // The pause between the speed command and the first ping gives the unit time to switch.
  EXPECT_EQ(Clock.SleptTotal, 2000u);

  Unit->ClearReceived();
  // The fault is limited to pings, so the speed command itself still gets through.
  Unit->AddFault(sim::ParseFault("silence,on=0x8010,count=2"));
  TChangeSpeedAction low(Protocol(), false);
  EXPECT_EQ(Outcome(low), "true");     // the third ping answers
  EXPECT_EQ(CodeRuns(), "80FF 8010");  // the silenced pings never reach the unit's logic
  EXPECT_EQ(Engine->Port().BaudRate(), 9600u);
  EXPECT_EQ(Unit->Baud(), 9600u);

  Unit->ClearReceived();
  // With no count every ping is lost, and the action fails although the unit did receive the speed
  // command.
  Unit->AddFault(sim::ParseFault("silence,on=0x8010"));
  EXPECT_EQ(Outcome(high), "Timeout waiting for response. Check connection");
  EXPECT_EQ(CodeRuns(), "8000");
}

}  // namespace
