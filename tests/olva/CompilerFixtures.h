// A unit in a program folder of its own, with a word-library archive there, bus groups its
// devices can use, and words made with the numbers, texts and recordings a test needs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelFixtures.h"
#include "WordArchive.h"
#include "olva/compiler/Kel_TCustomCompiler.h"
#include "olva/model/Kel_BuiltInWords.h"
#include "support/TempFolder.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagOid.h"

class TCompilerTest : public TTempFolderTest {
 public:
  void SetUp() override {
    TTempFolderTest::SetUp();
    setenv("OLVA_HOME", Dir.c_str(), 1);
    WriteWordArchive(Dir + "/Voice.vlf", ArchiveEntries());
    Project = std::make_unique<TUnitProject>();
    Unit = Project->Unit.get();
    Library = Unit->GetWordLibrary();
  }
  void TearDown() override {
    Project.reset();
    unsetenv("OLVA_HOME");
    TTempFolderTest::TearDown();
  }

  // The recordings of the archive, entry name and bytes; a test may add its own first.
  virtual std::vector<std::pair<std::string, TByteArray>> ArchiveEntries() {
    return {{"home.vra", {10, 11, 12}}, {"away.vra", {20, 21}}, {"door.vra", {30}}};
  }
  // A word of the word library; its recording is the archive entry of its ID.
  TdornFirmwareWord* LibraryWord(const std::string& word, int32_t index, const std::string& id) {
    return AddDefaultWord(Library, NextOid(), word, index, id);
  }
  // A silence placeholder of n samples.
  TdornFirmwareWord* Silence(const std::string& word, int32_t index, int n) {
    return LibraryWord(word, index, "<SILENCE Duration=" + std::to_string(n) + ">");
  }
  TdornCustomWord* CustomWord(const std::string& text, const TByteArray& audio) {
    TdornCustomWord* word = Unit->CustomWords->AddCustomWord();
    word->Word->SetAsString(text);
    word->AudioData->GetStream() = audio;
    return word;
  }
  static void Say(TdornFirmwareWordRefCollection* phrase,
                  std::initializer_list<TdornFirmwareWord*> words) {
    for (TdornFirmwareWord* word : words) phrase->Add(word);
  }

  // The facade group of that tag-database OID ("N254,A56,G7"), made once.
  TTagZarnGroup* Group(const std::string& oid) {
    TTagOidNumbers numbers;
    EXPECT_EQ(ParseOidNumbers(oid, numbers), tokGroup) << oid;
    return Project->TagDataBase->Group(numbers.Network, numbers.Application, numbers.Group, oid);
  }
  // A device on that group, with a description.
  TdornFirmwareDevice* Device(int32_t application, int32_t group,
                              std::initializer_list<TdornFirmwareWord*> description) {
    Group("N254,A" + std::to_string(application) + ",G" + std::to_string(group));
    TdornFirmwareDevice* device = Unit->Devices->AddItem();
    device->Group->SetAddresses(254, application, group);
    Say(device->Description, description);
    return device;
  }
  TdornFirmwareUser* User(const std::string& id, const std::string& password) {
    TdornFirmwareUser* user = Unit->Users->AddItem();
    user->ID->SetAsString(id);
    user->Password->SetAsString(password);
    return user;
  }

  std::string File(const std::string& name) const { return Dir + "/" + name; }
  TByteArray Bytes(const std::string& name) const {
    std::string text = ReadFile(File(name));
    return TByteArray(text.begin(), text.end());
  }
  static TByteArray Slice(const TByteArray& bytes, size_t offset, size_t size) {
    if (offset + size > bytes.size()) return {};
    return TByteArray(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
  }

  std::unique_ptr<TUnitProject> Project;
  TdornFirmwareUnit* Unit = nullptr;
  TdornFirmwareLibrary* Library = nullptr;

 private:
  std::string NextOid() {
    char text[40];
    snprintf(text, sizeof text, "{00000000-0000-0000-0000-%012X}", ++OidCount);
    return text;
  }
  int OidCount = 0;
};

// The text of the compile failure the call raises, checked to be error 16201; empty when it
// raises none.
inline std::string CompileFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const EOlvaCompilerException& e) {
    EXPECT_EQ(e.GetErrorID(), 16201);
    EXPECT_EQ(e.Message, "Olva failed to compile the project.\r\n" + e.Params.at(0));
    return e.Params.at(0);
  }
  return {};
}

// Bytes in a readable form, for comparisons whose failure shows them.
inline std::string Hex(const TByteArray& bytes) {
  std::string text;
  char byte[4];
  for (uint8_t b : bytes) {
    snprintf(byte, sizeof byte, "%02X ", b);
    text += byte;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// A phrase field of that many slots holding these word indices.
inline TByteArray PhraseBytes(int slots, const std::vector<uint16_t>& indices) {
  TByteArray out;
  for (uint16_t index : indices) out.insert(out.end(), {uint8_t(index >> 8), uint8_t(index)});
  out.insert(out.end(), {0xFF, 0xFF});
  out.resize(2 * static_cast<size_t>(slots), 0);
  return out;
}
