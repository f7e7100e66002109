// dorn-sim: the telephone interface unit on a pseudo-terminal. The first line of standard
// output is the device path that the program under test opens as its serial port.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "dorn-sim/DornSim.h"
#include "platform/Signals.h"

namespace {

// A signal handler is passed no context, so OnSignal reaches the simulator through this. Null
// outside the span in which main runs it.
sim::TDornSim* Running = nullptr;

void OnSignal(int) {
  if (Running) Running->Stop();
}

void Usage() {
  std::cerr
      << "usage: dorn-sim [options]\n"
         "  --baud N                 line speed of the unit at start (9600)\n"
         "  --state S                booting, loader or application (application)\n"
         "  --boot-ms N              silence after a reset (1000)\n"
         "  --loader-ms N            loader alone after the silence (2000)\n"
         "  --firmware-version A.B.C version the application reports (6.3.12648430)\n"
         "  --config FILE            initial contents of the configuration memory\n"
         "  --throttle               pace the line to the baud rate\n"
         "  --check-line-speed       hear only noise while the line is not at the unit's speed\n"
         "  --fault RULE             silence | nak=0xFFF4 | bad-checksum | garbage=N | delay=MS |\n"
         "                           oversized, then optionally ,on=CODE and ,count=N "
         "(repeatable)\n"
         "  --dump DIR               write the memories, modem patch and clock into DIR at exit\n"
         "  --verbose                log every command on standard error\n";
}

// The directory must exist already, since opening a stream creates files but no directories.
void Dump(const sim::TDornSim& s, const std::string& dir) {
  for (int m = 0; m < sim::memCount; ++m) {
    const sim::TBytes bytes = s.Memory(sim::TMemory(m));
    // The temporary stream closes at the end of the statement, so this file is closed before the
    // next one opens.
    std::ofstream(dir + "/" + sim::MemoryName(sim::TMemory(m)) + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::ofstream patch(dir + "/modem-patch.txt");
  for (const std::string& line : s.ModemPatchLines()) patch << line << '\n';
  const auto c = s.Clock();
  // The fields are bytes, which a stream would print as characters; int makes them numbers.
  std::ofstream(dir + "/clock.txt") << int(c[0]) << ' ' << int(c[1]) << ' ' << int(c[2]) << ' '
                                    << int(c[3]) << ' ' << int(c[4]) << ' ' << int(c[5]) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  sim::TUnitOptions options;
  std::vector<sim::TFault> faults;
  std::string configFile, dumpDir;
  bool throttle = false, checkSpeed = false, verbose = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Takes the word after the option and moves i onto it, so the loop goes on behind it: for
      // --baud 9600, i ends on 9600 and the next pass reads the following option. Throws when the
      // option is the last word.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--baud")
        options.Baud = static_cast<uint32_t>(std::stoul(value()));
      else if (a == "--state") {
        const std::string s = value();
        if (s == "booting")
          options.StartState = sim::TUnitState::Booting;
        else if (s == "loader")
          options.StartState = sim::TUnitState::Loader;
        else if (s == "application")
          options.StartState = sim::TUnitState::Application;
        else
          throw std::invalid_argument("unknown state " + s);
      } else if (a == "--boot-ms")
        options.BootMs = static_cast<uint32_t>(std::stoul(value()));
      else if (a == "--loader-ms")
        options.LoaderMs = static_cast<uint32_t>(std::stoul(value()));
      else if (a == "--firmware-version") {
        unsigned major = 0, minor = 0, build = 0;
        const std::string v = value();
        // All three numbers are needed: 6.3 fills only two and is refused.
        if (std::sscanf(v.c_str(), "%u.%u.%u", &major, &minor, &build) != 3)
          throw std::invalid_argument("version must be major.minor.build");
        // Major and minor keep their low 16 bits, the width they have in the version reply; build
        // has 32, and the default 12648430 is 0x00C0FFEE.
        options.FirmwareMajor = static_cast<uint16_t>(major);
        options.FirmwareMinor = static_cast<uint16_t>(minor);
        options.FirmwareBuild = build;
      } else if (a == "--config")
        configFile = value();
      else if (a == "--throttle")
        throttle = true;
      else if (a == "--check-line-speed")
        checkSpeed = true;
      else if (a == "--fault")
        faults.push_back(sim::ParseFault(value()));
      else if (a == "--dump")
        dumpDir = value();
      else if (a == "--verbose")
        verbose = true;
      else if (a == "--help" || a == "-h") {
        // Answered as soon as it is met, so options after it are not looked at.
        Usage();
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "dorn-sim: " << e.what() << '\n';
    Usage();
    return 2;
  }

  sim::TDornSim unit(options);
  unit.SetThrottle(throttle);
  unit.SetCheckLineSpeed(checkSpeed);
  unit.SetVerbose(verbose);
  for (const sim::TFault& f : faults) unit.AddFault(f);
  // Loaded before the path is printed, so a program that waits for the path finds the
  // configuration in place.
  if (!configFile.empty()) {
    std::ifstream in(configFile, std::ios::binary);
    if (!in) {
      std::cerr << "dorn-sim: cannot read " << configFile << '\n';
      return 2;
    }
    // The stream-buffer iterators take each byte as it is, blanks and line ends included; the file
    // starts at address 0.
    unit.WriteMemory(
        sim::memConfiguration, 0,
        sim::TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  // The flush in endl matters on a pipe: the reader would otherwise wait for a buffer that is not
  // yet full.
  std::cout << unit.DevicePath() << std::endl;
  // Set before the handlers are installed, so a signal finds the simulator from the first moment.
  Running = &unit;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  unit.Run();
  // Cleared while the simulator still exists, so a late signal during the dump does nothing.
  Running = nullptr;
  if (!dumpDir.empty()) Dump(unit, dumpDir);
  return 0;
}
