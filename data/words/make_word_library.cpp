// Builds the program's word-library archives at build time: one ZIP entry "<ID>.vra" per
// recording, in the unit's audio (unsigned 8-bit, 8000 samples per second, one channel, no
// header). The words are spoken by espeak-ng, all in one run with long pauses between them,
// and sox cuts that run at the pauses and converts it; the door-bell sounds are tones made
// here. The rows come from the program's own table of built-in words.
//
//   olva_word_library words <espeak voice> <archive>
//   olva_word_library doorbell <archive>
#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "olva/model/BuiltInWordTable.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int Rate = 8000;

struct TRecording {
  std::string Entry;  // the ID
  std::string Text;   // what is spoken
  std::vector<uint8_t> Audio;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + command[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(command[0] + " failed");
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written beside the archive first and moved into place, so that a failed run leaves no
// half archive behind.
void WriteArchive(const fs::path& archive, const std::vector<TRecording>& recordings) {
  fs::path temporary = archive;
  temporary += ".tmp";
  fs::remove(temporary);
  int error = 0;
  zip_t* zip = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot create " + temporary.string());
  for (const TRecording& r : recordings) {
    zip_source_t* source = zip_source_buffer(zip, r.Audio.data(), r.Audio.size(), 0);
    if (!source || zip_file_add(zip, (r.Entry + ".vra").c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(zip);
      throw std::runtime_error("cannot add " + r.Entry);
    }
  }
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, archive);
}

// The system and library words, each recording once: IDs that differ only in letter case
// share one, since the archive is read without regard to case.
std::vector<TRecording> SpokenWords() {
  std::vector<TRecording> words;
  std::set<std::string> seen;
  for (size_t i = 0; i < BuiltInWordRowCount; ++i) {
    const TBuiltInWordRow& row = BuiltInWordRows[i];
    std::string id = row.ID;
    if (id.empty() || id[0] == '<' || !seen.insert(Lower(id)).second) continue;
    std::string text = row.Word;
    // The display text keeps its misspelling; the voice says the word.
    for (size_t at; (at = text.find("vaction")) != std::string::npos;)
      text.replace(at, 7, "vacation");
    words.push_back({id, text, {}});
  }
  return words;
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

void MakeWords(const std::string& voice, const fs::path& archive) {
  std::vector<TRecording> words = SpokenWords();
  fs::path work = archive;
  work += ".parts";
  fs::remove_all(work);
  fs::create_directories(work);
  {
    std::ofstream ssml(work / "words.ssml");
    ssml << "<speak>";
    for (const TRecording& w : words) ssml << XmlText(w.Text) << "<break time=\"1s\"/>\n";
    ssml << "</speak>\n";
  }
  Run({"espeak-ng", "-m", "-v", voice, "-w", (work / "words.wav").string(), "-f",
       (work / "words.ssml").string()});
  // Cut at every pause of 0.4 s: a word's own pauses are far shorter. Lowered by 2 dB so
  // that no sample reaches 0.
  Run({"sox",
       "-D",
       (work / "words.wav").string(),
       "-r",
       std::to_string(Rate),
       "-b",
       "8",
       "-e",
       "unsigned-integer",
       "-c",
       "1",
       "-t",
       "raw",
       (work / "p.raw").string(),
       "silence",
       "1",
       "0.01",
       "0.2%",
       "1",
       "0.4",
       "0.2%",
       "gain",
       "-2",
       ":",
       "newfile",
       ":",
       "restart"});
  std::vector<fs::path> parts;
  for (const auto& entry : fs::directory_iterator(work))
    if (entry.path().extension() == ".raw" && entry.file_size() > 0) parts.push_back(entry.path());
  std::sort(parts.begin(), parts.end());
  if (parts.size() != words.size())
    throw std::runtime_error("the voice gave " + std::to_string(parts.size()) + " recordings for " +
                             std::to_string(words.size()) + " words");
  for (size_t i = 0; i < words.size(); ++i) words[i].Audio = ReadFile(parts[i]);
  WriteArchive(archive, words);
  fs::remove_all(work);
}

// --- door-bell tones

class TToneWriter {
 public:
  explicit TToneWriter(std::vector<uint8_t>& out) : Out(out) {}
  // A sine (with a touch of its octave) that dies away over its length.
  void Bell(double frequency, double seconds, double decay) {
    size_t n = static_cast<size_t>(seconds * Rate);
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / Rate;
      double v = std::sin(2 * M_PI * frequency * t) + 0.3 * std::sin(4 * M_PI * frequency * t);
      Put(v / 1.3 * std::exp(-decay * t));
    }
  }
  void Square(double frequency, double seconds) {
    size_t n = static_cast<size_t>(seconds * Rate);
    for (size_t i = 0; i < n; ++i)
      Put(std::fmod(frequency * static_cast<double>(i) / Rate, 1.0) < 0.5 ? 0.5 : -0.5);
  }
  void Sweep(double from, double to, double seconds) {
    size_t n = static_cast<size_t>(seconds * Rate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      double f = from + (to - from) * static_cast<double>(i) / static_cast<double>(n);
      phase += 2 * M_PI * f / Rate;
      Put(0.8 * std::sin(phase));
    }
  }
  // A short thud: a low tone and some noise, dying fast.
  void Knock(double frequency) {
    size_t n = Rate / 12;
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / Rate;
      Noise = Noise * 1103515245u + 12345u;
      double noise = static_cast<double>((Noise >> 16) & 0x7fff) / 16384.0 - 1.0;
      Put((0.7 * std::sin(2 * M_PI * frequency * t) + 0.3 * noise) * std::exp(-40 * t));
    }
  }
  void Pause(double seconds) { Out.insert(Out.end(), static_cast<size_t>(seconds * Rate), 128); }

 private:
  // Never below 1: the unit's audio holds no byte 0.
  void Put(double v) {
    double sample = std::nearbyint(128 + 100 * std::clamp(v, -1.0, 1.0));
    Out.push_back(static_cast<uint8_t>(std::clamp(sample, 1.0, 255.0)));
  }
  std::vector<uint8_t>& Out;
  uint32_t Noise = 1;
};

std::vector<uint8_t> DoorBellTone(size_t index, const std::string& id) {
  std::vector<uint8_t> audio;
  TToneWriter tone(audio);
  double base = 330 + static_cast<double>((index * 47) % 500);
  std::string name = Lower(id);
  if (name.find("knock") != std::string::npos || name == "banging") {
    for (int i = 0; i < 3; ++i) {
      tone.Knock(90 + static_cast<double>(index % 5) * 15);
      tone.Pause(0.15);
    }
  } else if (name.find("dong") != std::string::npos || name.find("doorbell") != std::string::npos ||
             name == "westminster") {
    tone.Bell(base, 0.5, 4);
    tone.Bell(base * 0.8, 0.8, 3);
  } else if (name.find("buzz") != std::string::npos || name.find("aooga") != std::string::npos ||
             name == "ringing") {
    tone.Square(base / 2, 0.7);
  } else if (name.find("whizz") != std::string::npos || name.find("boing") != std::string::npos ||
             index % 3 == 0) {
    tone.Sweep(base, base * 2, 0.6);
  } else {
    tone.Bell(base, 1.0, 3);
  }
  return audio;
}

void MakeDoorBell(const fs::path& archive) {
  std::vector<TRecording> sounds;
  for (size_t i = 0; i < BuiltInDoorBellRowCount; ++i)
    sounds.push_back({BuiltInDoorBellRows[i].ID, {}, DoorBellTone(i, BuiltInDoorBellRows[i].ID)});
  WriteArchive(archive, sounds);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "words" && argc == 4) {
      MakeWords(argv[2], argv[3]);
    } else if (kind == "doorbell" && argc == 3) {
      MakeDoorBell(argv[2]);
    } else {
      std::cerr << "usage: olva_word_library words <voice> <archive> | doorbell <archive>\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "olva_word_library: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
