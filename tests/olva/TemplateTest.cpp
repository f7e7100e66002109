#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectFixtures.h"
#include "kel_common/Kel_Files.h"
#include "olva/compiler/TdornCompiler.h"

namespace {

// The templates of the program folder and the word library each speaks with.
const std::pair<const char*, const char*> Templates[] = {
    {"Default.TDF", "English Male.vlf"},
    {"English Male.TDF", "English Male.vlf"},
    {"English Female.TDF", "English Female.vlf"},
};

}  // namespace

// A new project made from a template is complete: every message of the unit with a phrase
// of built-in words, and a unit the compiler takes once the wizard has added its user.
TEST_F(TProjectTest, EachTemplateGivesACompleteUntitledProject) {
  int asked = 0;
  SetSelectZarnProjectHook([&] {
    ++asked;
    return nullptr;
  });
  for (const auto& [name, library] : Templates) {
    SCOPED_TRACE(name);
    const std::string path = FindFileInFolder(GetProgramFolder(), name);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Open(path), UntitledProjectName);
    // The template names no bus project: the one the user chose stays.
    EXPECT_EQ(asked, 0);

    ASSERT_EQ(Unit->MenuItems->GetCount(), 94);
    for (int32_t id = 0; id < 94; ++id) {
      TdornFirmwareMenuItem* item = Unit->MenuItems->Item(id);
      EXPECT_EQ(item->ID->GetValue(), id);
      TdornFirmwareWordRefCollection* phrase = item->Description;
      const int references = phrase->ReferenceCount();
      EXPECT_GT(references, 0) << id;
      // Every reference names a word of the project.
      for (int i = 0; i < phrase->GetCount(); ++i) EXPECT_NE(phrase->Word(i), nullptr);
      EXPECT_EQ(phrase->GetCount(), references) << id;
      EXPECT_EQ(item->FirmwareUnit->GetObject(), Unit);
    }
    EXPECT_EQ(Unit->FindMenuItemById(MW_MAIN_STATUS)->MenuItemType->GetValue(), mitSecurityOff);
    EXPECT_EQ(Unit->FindMenuItemById(MW_MAIN_CONTROL_SECURITY_INSTALLED)->MenuItemType->GetValue(),
              mitSecurityOn);
    EXPECT_EQ(Unit->SecurityEvents->GetCount(), 34);
    EXPECT_EQ(Unit->GetWordLibrary()->GetAudioLibrary()->ID->GetAsString(), library);

    if (!std::filesystem::exists(FindFileInFolder(GetProgramFolder(), library))) continue;
    TdornFirmwareUser* user = Unit->Users->AddItem();
    user->UserName->SetAsString("Installer");
    user->ID->SetAsString("1");
    user->Password->SetAsString("1234");
    user->Profile->SetValue(upSuper);
    auto compiler = MakeOwned<TdornCompiler>();
    compiler->SetUnit(Unit);
    for (std::string* file :
         {&compiler->AudioDataFile, &compiler->AudioIndexFile, &compiler->TextDataFile,
          &compiler->TextIndexFile, &compiler->MenuFile, &compiler->ConfigurationFile})
      *file = PathOf(*file);
    compiler->Compile();
    EXPECT_TRUE(compiler->Compiled);
  }
}
