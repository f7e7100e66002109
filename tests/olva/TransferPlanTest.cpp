// The transfer engine and its plan against the simulated unit: the steps each set of flags
// builds, the commands and bytes that reach the unit, the progress it reports, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TransferFixtures.h"
#include "olva/transfer/Kel_FirmwareDownload.h"

namespace {

using TNames = std::vector<std::string>;

// Writes a complete set of transfer files into the program folder before each test, so that a plan
// with any flags can be built, and keeps their contents for comparison with the unit's memories
// afterwards.
class TransferPlan : public TTransferTest {
 protected:
  void SetUp() override {
    // The base class must go first: it creates the folder and the engine that the rest relies on.
    TTransferTest::SetUp();
    // Sixty-four bytes make two S2 records of 32, and SRecords adds an end record, so the firmware
    // file has three lines. They load at 0x20000, not at the start of the memory.
    Firmware = Pattern(64, 1);
    WriteLines(FirmwareImageFileName, SRecords(0x20000, Firmware));
    // The sizes are chosen around the 128-byte block: 130 just spills into a second block, 256
    // fills two exactly, and 1000 takes eight with the last one part full. The differing seeds
    // make a file that lands in the wrong memory show up.
    Files = {
        {BaseConfigurationFileName, TByteBuffer(200, 0x00)},
        {UnitConfigFileName, MakeRecord()},  // 820 bytes
        {MenuConfigFileName, Pattern(130, 2)},
        {TextIndexFileName, Pattern(40, 3)},
        {AudioIndexFileName, Pattern(60, 4)},
        {TextDataFileName, Pattern(256, 5)},
        {AudioDataFileName, Pattern(1000, 6)},
    };
    for (const auto& [name, bytes] : Files) WriteFile(name, bytes);
    // Three lines here and five in the patch, so the two runs of line commands can be told apart
    // by their lengths.
    PatchStart = {"PATCH-START-1", "PATCH-START-2", "PATCH-START-3"};
    Patch = {"S1130000A", "S1130010B", "S1130020C", "S1130030D", "S9030000FC"};
    WriteLines(ModemPatchStartFileName, PatchStart);
    WriteLines(ModemPatchFileName, Patch);
  }

  // Names the direct children only. A child that is itself a composite counts as one name, so
  // steps inside it need a call of their own.
  static TNames StepNames(const TCompositeTask& task) {
    TNames names;
    for (size_t i = 0; i < task.SubtaskCount(); ++i) names.push_back(task.Subtask(i)->ClassName());
    return names;
  }
  // Counts the task itself and everything below it, so a leaf gives 1 and a composite with two
  // leaves gives 3. The cast yields null for a leaf, which ends the recursion.
  static size_t CountSteps(const TDownloadTask* task) {
    size_t n = 1;
    if (auto* composite = dynamic_cast<const TCompositeTask*>(task))
      for (size_t i = 0; i < composite->SubtaskCount(); ++i) n += CountSteps(composite->Subtask(i));
    return n;
  }
  // The failure text of the plan's run; "" when it ran through.
  std::string RunPlan() {
    // Only Exception and what derives from it becomes a text; anything else leaves the helper and
    // fails the test. An exception with an empty message would look the same as success.
    try {
      Engine->ExecuteTransferPlan();
    } catch (const Exception& e) {
      return e.Message;
    }
    return "";
  }
  // What a data memory must hold after a file went to it from address 0.
  static TByteBuffer Filled(TByteBuffer bytes) {
    // Data goes out in whole 128-byte blocks, the rest of the last one being 0xFF. So 130 bytes
    // become (130 + 127) / 128 = 2 blocks or 256 bytes, while 256 stays 256 and an empty file
    // stays empty.
    bytes.resize((bytes.size() + 127) / 128 * 128, 0xFF);
    return bytes;
  }
  // Knows only the names in Files. For another name, the firmware image or the patch files among
  // them, it returns an empty buffer without complaint.
  TByteBuffer FileBytes(const std::string& name) const {
    for (const auto& [n, bytes] : Files)
      if (n == name) return bytes;
    return {};
  }

  TByteBuffer Firmware;
  std::vector<std::pair<std::string, TByteBuffer>> Files;
  std::vector<std::string> PatchStart, Patch;
};

// Drops repeats only where they are adjacent, so {1, 2, 2, 1} becomes {1, 2, 1} and a value that
// comes back later is still seen.
template <class T>
std::vector<T> Runs(const std::vector<T>& items) {
  std::vector<T> out;
  for (const T& item : items)
    if (out.empty() || out.back() != item) out.push_back(item);
  return out;
}

// No unit is started: building a plan needs the files but no connection.
TEST_F(TransferPlan, FlagsDecideTheStepsInTheirFixedOrder) {
  const std::string gds = "TTask_GotoDefaultSpeed", reset = "TTask_DoUnitReset",
                    wipe = "TTask_WipeConfiguration", config = "TTask_DownloadConfiguration",
                    loader = "TTask_WaitForFirmwareToBootCommand";
  struct Case {
    TTransferFlags flags;
    TNames steps;
  };
  // With any flag set, the plan begins with the speed change and wipes the configuration before
  // data goes out. The configuration and a reset are there even with no flags. Firmware adds its
  // own reset and boot wait, and then a second speed change, because the reset has put the unit
  // back to the low speed.
  const Case cases[] = {
      {tfAll,
       {gds, "TTask_DownloadFirmware", reset, loader, gds, wipe, "TTask_DownloadMenu",
        "TTask_DownloadIndex", "TTask_DownloadTextData", "TTask_DownloadAudioData", config, reset,
        loader, "TTask_WaitForApplicationToBootCommand", "TTask_DoPatchModem", reset}},
      {tfAudio, {gds, wipe, "TTask_DownloadIndex", "TTask_DownloadAudioData", config, reset}},
      {tfText, {gds, wipe, "TTask_DownloadIndex", "TTask_DownloadTextData", config, reset}},
      {tfMenu, {gds, wipe, "TTask_DownloadMenu", config, reset}},
      {tfFirmware, {gds, "TTask_DownloadFirmware", reset, loader, gds, wipe, config, reset}},
      {tfModemPatch,
       {gds, wipe, config, reset, loader, "TTask_WaitForApplicationToBootCommand",
        "TTask_DoPatchModem", reset}},
      {0, {config, reset}},
  };
  for (const Case& c : cases) {
    Engine->TransferFlags = c.flags;
    Engine->BuildTransferPlan();
    ASSERT_NE(Engine->Plan(), nullptr);
    EXPECT_EQ(StepNames(*Engine->Plan()), c.steps) << c.flags;
  }

  // Waits are tenths of a second; the last reset waits longest.
  Engine->TransferFlags = tfAll;
  Engine->BuildTransferPlan();
  // The indexes below count through the tfAll case above: 2 is the first reset, 3 the loader wait,
  // 6 the menu, 14 the modem patch and 15 the last reset. A step added to the plan shifts them.
  const TCompositeTask& plan = *Engine->Plan();
  const auto& firstReset = dynamic_cast<const TCompositeTask&>(*plan.Subtask(2));
  const auto& lastReset = dynamic_cast<const TCompositeTask&>(*plan.Subtask(15));
  EXPECT_EQ(StepNames(firstReset).size(), 32u);
  EXPECT_EQ(StepNames(lastReset).size(), 52u);
  EXPECT_EQ(StepNames(lastReset)[51], "TTask_Wait100MilliSeconds");
  EXPECT_EQ(dynamic_cast<const TCompositeTask&>(*plan.Subtask(3)).SubtaskCount(), 41u);
  // Runs folds the repeated waits together, so this checks the order alone; the next check covers
  // how many there are.
  EXPECT_EQ(Runs(StepNames(dynamic_cast<const TCompositeTask&>(*plan.Subtask(14)))),
            (TNames{gds, "TTask_DownloadPatchStart", "TTask_Wait100MilliSeconds",
                    "TTask_DownloadPatchData", "TTask_Wait100MilliSeconds"}));
  // One speed change, the patch start, ten waits (one second), the patch data and 150 waits
  // (fifteen seconds).
  EXPECT_EQ(dynamic_cast<const TCompositeTask&>(*plan.Subtask(14)).SubtaskCount(),
            1u + 1 + 10 + 1 + 150);
  // The plan's steps are the sent commands and the single steps around them.
  EXPECT_EQ(plan.Subtask(6)->TotalSteps(), 2);  // the menu's two blocks
  EXPECT_EQ(plan.Percent(), 0);
  EXPECT_EQ(Engine->PlanCaption(), "Waiting...");
}

// The flags stay as the engine sets them. The cases rely on these covering every file, down to the
// modem patch that is sent last.
TEST_F(TransferPlan, MissingFilesFailTheBuildBeforeAnythingIsSent) {
  StartUnit();
  struct Case {
    std::string file;
    std::string text;
  };
  const std::string data = "Cannot find configuration data file: ";
  const Case cases[] = {
      {FirmwareImageFileName, "Cannot find Firmware image file: "},
      {BaseConfigurationFileName, data},
      {MenuConfigFileName, data},
      {TextIndexFileName, "Cannot find text index file: "},
      {AudioIndexFileName, "Cannot find audio index file: "},
      {TextDataFileName, data},
      {AudioDataFileName, data},
      {UnitConfigFileName, data},
      {ModemPatchStartFileName, data},
      {ModemPatchFileName, data},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    const std::string path = Dir + "/" + c.file;
    // Each file is moved away alone and put back after its case, otherwise the next case would
    // fail on this file and not on its own.
    fs::rename(path, path + ".away");
    try {
      Engine->ExecuteTransferPlan();
      ADD_FAILURE() << c.file;
    } catch (const EOlvaComsException& e) {
      // A missing file must not be reported as a communication error. Handlers are tried in order,
      // so this one has to stand before the general one to catch that type.
      ADD_FAILURE() << c.file << ": " << e.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.text + path);
    }
    EXPECT_EQ(Engine->Plan(), nullptr) << c.file;
    fs::rename(path + ".away", path);
  }
  // Even a file needed only at the very end of the plan stops it before the first command or
  // window message.
  EXPECT_TRUE(Unit->Received().empty());
  EXPECT_TRUE(Posted.empty());

  // The program folder is searched without regard to case.
  fs::rename(Dir + "/" + MenuConfigFileName, Dir + "/menuconfig.DAT");
  Engine->BuildTransferPlan();
  EXPECT_EQ(Engine->Plan()->Subtask(6)->TotalSteps(), 2);
}

TEST_F(TransferPlan, FullTransferLandsEveryFileAndReportsEveryStep) {
  // The version read back at the end comes from these options, not from the image, which is only a
  // byte pattern.
  StartUnit(CurrentFirmware());
  Engine->TransferFlags = tfAll;
  ASSERT_EQ(RunPlan(), "");

  const char* speed = "80FF 8010 8000 8010";
  const char* reset = "80FF 8010 80F0";
  // Each data file shows as its number of 128-byte blocks plus two further commands of the same
  // code: 200 bytes give 2 + 2 = 4, the 100 bytes of both indexes 1 + 2 = 3, 1000 bytes 8 + 2 =
  // 10, and the 820-byte record 7 + 2 = 9. The three 8001 are the firmware file's lines, and the
  // runs of 8109 are the three and five patch lines.
  EXPECT_EQ(CodeRuns(),
            std::string(speed) + " 8011 8001*3 " + reset + " FE01*41 " + speed +
                " FE01 8101*4 FE01 8102*4 FE01 8103*3 FE01 8104*4 FE01 8105*10 FE01 8101*9 " +
                reset + " FE01*41 8302*41 " + speed + " FE01*2 8108 8109*3 FE01 8109*5 " + reset);

  // The memory below the load address was never written and reads 0xFF. Filled then rounds the 64
  // bytes above it up to one block.
  TByteBuffer firmware(0x20000, 0xFF);
  firmware.insert(firmware.end(), Firmware.begin(), Firmware.end());
  EXPECT_EQ(Unit->Memory(sim::memFirmware), Filled(firmware));
  // The base file went to this memory first; the record sent at the end of the data must have
  // replaced it.
  EXPECT_EQ(Unit->Memory(sim::memConfiguration), Filled(FileBytes(UnitConfigFileName)));
  EXPECT_EQ(Unit->Memory(sim::memMenu), Filled(FileBytes(MenuConfigFileName)));
  // The two index files share one memory with no gap or padding between them: 40 + 60 = 100 bytes,
  // filled up to one block.
  TByteBuffer index = FileBytes(TextIndexFileName);
  const TByteBuffer audioIndex = FileBytes(AudioIndexFileName);
  index.insert(index.end(), audioIndex.begin(), audioIndex.end());
  EXPECT_EQ(Unit->Memory(sim::memIndex), Filled(index));
  EXPECT_EQ(Unit->Memory(sim::memText), Filled(FileBytes(TextDataFileName)));
  EXPECT_EQ(Unit->Memory(sim::memAudio), Filled(FileBytes(AudioDataFileName)));
  std::vector<std::string> lines = PatchStart;
  lines.insert(lines.end(), Patch.begin(), Patch.end());
  EXPECT_EQ(Unit->ModemPatchLines(), lines);
  EXPECT_EQ(Unit->Baud(), 9600u);  // the final reset starts the unit again at the low speed

  // Block progress: each action from its first percent to 100, in the plan's order.
  std::vector<plat::WPARAM> ids;
  for (const TPosted* p : Messages(WM_DORN_PROGRESS)) ids.push_back(p->W);
  // Id 1 comes twice because the configuration memory is written twice, first with the base file
  // and last with the unit's own record.
  EXPECT_EQ(Runs(ids), (std::vector<plat::WPARAM>{0, 1, 2, 3, 4, 5, 1, 7, 8}));
  for (int id : {0, 1, 2, 3, 4, 5, 7, 8}) EXPECT_EQ(Progress(id).back(), 100) << id;
  // The 1000 bytes go out as eight blocks, and the percent is cut down to a whole number: three of
  // eight is 37.5, reported as 37.
  EXPECT_EQ(Progress(piAudio), (std::vector<plat::LPARAM>{12, 25, 37, 50, 62, 75, 87, 100}));

  // Step reports: a start and an end for every step of the tree, under the caption of the
  // running step, with the plan's percent only growing.
  const std::vector<const TPosted*> steps = Messages(WM_DORN_TASK);
  // CountSteps includes the plan itself, whose own start and end give the first and last message.
  EXPECT_EQ(steps.size(), 2 * CountSteps(Engine->Plan()));
  TNames captions;
  int percent = 0;
  for (const TPosted* p : steps) {
    captions.push_back(p->Caption);
    EXPECT_GE(p->PlanPercent, percent);
    percent = p->PlanPercent;
  }
  EXPECT_EQ(
      Runs(captions),
      (TNames{"Waiting...", "Negotiating communication speed", "Transfering firmware data",
              "Resetting Unit", "Waiting for DORN to power up", "Negotiating communication speed",
              "Preparing for transfer of Project file", "Transfering message data",
              "Transfering word definition data", "Transfering library text data",
              "Transfering library audio data", "Transfering configuration data", "Resetting Unit",
              "Waiting for DORN to power up", "Waiting for DORN to startup",
              "Updating Modem Firmware", "Resetting Unit", "Waiting..."}));
  EXPECT_EQ(steps.front()->W, 0u);
  EXPECT_EQ(steps.back()->W, Clock.SleptTotal);  // the whole plan's time, sleeps only here
  EXPECT_EQ(steps.back()->PlanPercent, 100);
  EXPECT_EQ(Engine->PlanPercent(), 100);
  ASSERT_NE(Engine->Plan(), nullptr);  // a plan that ran stays built

  // What the unit now holds reads back.
  ASSERT_TRUE(Engine->ReadFirmwareVersion());
  EXPECT_EQ(Engine->UnitConfiguration.FirmwareMajor, 6);
  EXPECT_EQ(Engine->UnitConfiguration.FirmwareMinor, 3);
  EXPECT_EQ(Engine->UnitConfiguration.FirmwareBuild, 0x00C0FFEEu);
  // The version is read at the low speed, while reading the configuration takes the port up to
  // 115200.
  EXPECT_EQ(Engine->Port().BaudRate(), 9600u);
  ASSERT_TRUE(Engine->ReadUnitConfiguration());
  ExpectMadeRecord(Engine->UnitConfiguration);
  EXPECT_EQ(Engine->Port().BaudRate(), 115200u);

  // The whole part is the day, 5 March 2024, and the fraction the time: 0.588298... of 24 hours is
  // 14.1192 hours, so 14 hours, 7.15 minutes and thus 7 minutes 9 seconds.
  ASSERT_TRUE(Engine->SetUnitDateTime(45356.58829861111));
  EXPECT_EQ(Unit->Clock(), (std::array<uint8_t, 6>{24, 3, 5, 14, 7, 9}));
}

TEST_F(TransferPlan, SpeedSettingDecidesWhereTheNegotiationEnds) {
  StartUnit();
  struct Case {
    int setting;
    const char* codes;
    uint32_t baud;
  };
  // The negotiation first brings both sides to the low speed with 80FF 8010, then raises them with
  // 8000 8010. The slow setting goes through the same rise and then steps down again. Medium ends
  // where fast does.
  const Case cases[] = {
      {ssFast, "80FF 8010 8000 8010", 115200},
      {ssMedium, "80FF 8010 8000 8010", 115200},
      {ssSlow, "80FF 8010 8000 8010 80FF 8010", 9600},
  };
  // The unit is not restarted between cases, so each one begins at the speed the last one left.
  for (const Case& c : cases) {
    Unit->ClearReceived();
    Engine->PortSettings.SetSpeedSetting(c.setting);
    TOwned<TTask_GotoDefaultSpeed> step = MakeOwned<TTask_GotoDefaultSpeed>(Engine.get());
    step->Execute();
    EXPECT_EQ(CodeRuns(), c.codes) << c.setting;
    EXPECT_EQ(Engine->Port().BaudRate(), c.baud) << c.setting;
    // Both ends are checked, since a port and unit at different speeds could not talk to each
    // other.
    EXPECT_EQ(Unit->Baud(), c.baud) << c.setting;
    EXPECT_EQ(step->Percent(), 100);
  }
  // The unit that does not take the first change still follows the second.
  Unit->AddFault(sim::ParseFault("silence,on=0x8010,count=3"));
  Unit->ClearReceived();
  Engine->PortSettings.SetSpeedSetting(ssFast);
  MakeOwned<TTask_GotoDefaultSpeed>(Engine.get())->Execute();
  EXPECT_EQ(CodeRuns(), "80FF 8000 8010");
  EXPECT_EQ(Engine->Port().BaudRate(), 115200u);
}

TEST_F(TransferPlan, FailureMidPlanEndsItAndATryAgainStartsAfresh) {
  StartUnit();
  // The fixture shortens only the short timeout. The cases here that end in a timeout would
  // otherwise wait out the long one.
  Engine->Port().LongTimeoutMs = PromptAnswerMs;
  Engine->TransferFlags = tfMenu | tfText | tfAudio;
  struct Case {
    const char* fault;
    const char* text;
    int failingProgressId;
  };
  const Case cases[] = {
      {"nak=0xFFF4,on=0x8103", "Write Fail", piIndex},
      {"nak=0x8401,on=0x8104", "Timeout waiting for response. Check connection", piText},
      {"silence,on=0x8105", "Timeout waiting for response. Check connection", piAudio},
  };
  for (const Case& c : cases) {
    // The same unit serves all cases, so faults, log and messages are cleared to keep one case's
    // traces out of the next.
    Unit->ClearFaults();
    Unit->ClearReceived();
    Posted.clear();
    Unit->AddFault(sim::ParseFault(c.fault));
    EXPECT_EQ(RunPlan(), c.text) << c.fault;
    // A failed plan is thrown away, unlike one that ran through, so the next run has to build a
    // new one.
    EXPECT_EQ(Engine->Plan(), nullptr) << c.fault;
    // Nothing after the failing step reached the unit, and nothing claimed it was done.
    EXPECT_EQ(ReceivedWith(0x8101).size(), 4u) << c.fault;  // base.dat only, not UnitConfig.dat
    EXPECT_TRUE(ReceivedWith(0x80F0).empty()) << c.fault;
    // A file's command code is 0x8100 plus its progress id, so this starts at the code after the
    // failing one: for the index, 0x8104. For the audio it starts at 0x8106 and the loop has
    // nothing to check.
    for (uint16_t later = 0x8101 + c.failingProgressId; later <= 0x8105; ++later)
      EXPECT_TRUE(ReceivedWith(later).empty()) << c.fault << std::hex << later;
    const std::vector<plat::LPARAM> failing = Progress(c.failingProgressId);
    EXPECT_EQ(std::count(failing.begin(), failing.end(), 100), 0) << c.fault;
    for (const TPosted* p : Messages(WM_DORN_TASK)) EXPECT_LT(p->PlanPercent, 100) << c.fault;

    Unit->ClearFaults();
    // The flags are still set, so the second run sends everything again from the first step to a
    // unit left in the middle of a transfer.
    EXPECT_EQ(RunPlan(), "") << c.fault;
    EXPECT_EQ(Unit->Memory(sim::memAudio), Filled(FileBytes(AudioDataFileName))) << c.fault;
  }
}

TEST_F(TransferPlan, BootWaitRunsAllItsChecksWhateverTheUnitAnswers) {
  StartUnit();
  // The first two checks are refused on every attempt, the rest answered at once.
  Unit->AddFault(sim::ParseFault("nak=0xFFF3,on=0xFE01,count=6"));
  TOwned<TTask_WaitForFirmwareToBootCommand> wait =
      MakeOwned<TTask_WaitForFirmwareToBootCommand>(Engine.get());
  wait->Execute();
  // The wait has 41 checks, and the two that were refused do not appear in the log.
  EXPECT_EQ(CodeRuns(), "FE01*39");
  // Each refused check sleeps 2000 ms between its three attempts and 1000 ms after them, 10,000 ms
  // for both. The answered checks add no sleep.
  EXPECT_EQ(Clock.SleptTotal, 2u * (2000 + 2000 + 1000));  // retry pauses and the second each
  EXPECT_EQ(wait->Percent(), 100);
  // A start and an end for the wait itself and for each of its checks.
  EXPECT_EQ(Messages(WM_DORN_TASK).size(), 2u * (1 + BootChecks));
}

}  // namespace
