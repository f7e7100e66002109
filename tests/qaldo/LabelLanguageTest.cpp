// Labelling languages, label graphics and label bitmaps: the language table, the user's
// preferred languages taken from the installation tools' preferences, the look-ups of a
// project's graphics, and the bits of a label bitmap as the label command carries them.
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "kel_common/Kel_Preferences.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace qtest;

namespace {

// The preferences and the language table are global, so each test builds them anew and takes them
// down again. Target refers to the table's own language objects and does not have copies of them.
class LabelLanguageTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    InitialiseKelPreferences();
    InitialiseLanguageTypes();
    Ws = MakeOwned<TQaldoWorkSpace>();
    Target = MakeOwned<TLanguageTypeReferenceCollection>();
  }
  void TearDown() override {
    // The reverse of SetUp: the collection and the workspace go first, while the languages they
    // may refer to still exist.
    Target.reset();
    Ws.reset();
    FinaliseLanguageTypes();
    FinaliseKelPreferences();
    QaldoTest::TearDown();
  }
  // The installation tools' eight language preferences with these values, the rest 0.
  void DeclarePreferences(std::vector<int32_t> values) {
    // Short lists are filled up with 0, the value of an unset preference, so {0, 74} declares 0,
    // 74 and six more zeros.
    values.resize(PreferredLanguageCount, 0);
    // Preference names count from 1 while the values are indexed from 0, hence i + 1.
    for (int i = 0; i < PreferredLanguageCount; ++i)
      PreferenceManager()->Add(
          New<TIntegerPreference>(DefaultLanguagePreferenceName(i + 1), values[i], 0, 255));
  }
  std::vector<int32_t> Identifiers() {
    std::vector<int32_t> ids;
    // The order is that of the collection, so comparisons with an Ids list check the sequence as
    // well as the members.
    for (int i = 0; i < Target->GetCount(); ++i) ids.push_back(Target->GetItem(i)->GetIdentifier());
    return ids;
  }

  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TLanguageTypeReferenceCollection> Target;
};

using Ids = std::vector<int32_t>;

// Identifiers and positions are separate numbers: the language with identifier 64 stands at index
// 15, while no language has the identifier 15. Code that stores one must not look it up as the
// other.
TEST_F(LabelLanguageTest, TheTableHoldsTheLanguagesOfTheLabellingUnits) {
  TLanguageTypeFactory* table = LanguageTypeFactory();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCount(), 69);
  EXPECT_EQ(table->GetItem(0)->GetDescription(), "<None>");
  EXPECT_EQ(table->FindByIdentifier(98)->GetDescription(), "Spanish (Costa Rica");
  EXPECT_EQ(table->FindByIdentifier(202)->GetDisplayText(), "Chinese");
  EXPECT_EQ(table->GetFallbackLanguage()->GetDescription(), "English");
  EXPECT_EQ(table->IndexOf(table->FindByIdentifier(64)), 15);
  EXPECT_EQ(table->FindByIdentifier(15), nullptr);
  // An identifier the table has already is not added again.
  table->AddLanguage(74, "Français");
  // The count stays the same and 74 keeps its first description, so a second AddLanguage neither
  // replaces nor renames an entry.
  EXPECT_EQ(table->GetCount(), 69);
  EXPECT_EQ(table->FindByIdentifier(74)->GetDescription(), "French");
}

TEST_F(LabelLanguageTest, PreferredLanguagesFollowThePreferencesInOrder) {
  struct TCase {
    std::string Name;
    Ids Preferences;
    Ids Expected;
  };
  // Only the first preference has a fallback. {-3, 0, 80} gives 1 for the first, nothing for the
  // second and 80 for the third; the five zeros filled in behind them are skipped as well. In {0,
  // 63, 300} the fallback gives 1, and the other two are not in the table.
  for (const TCase& row : std::vector<TCase>{
           {"an unset first preference stands for English", {0, 74}, {1, 74}},
           {"a negative first one too", {-3, 0, 80}, {1, 80}},
           {"later unset ones are skipped", {80, 0, -1, 74}, {80, 74}},
           {"duplicates are added once", {74, 74, 1, 1}, {74, 1}},
           {"identifiers the table lacks add nothing", {0, 63, 300}, {1}},
           {"eight preferences, eight languages",
            {1, 2, 3, 4, 5, 6, 7, 8},
            {1, 2, 3, 4, 5, 6, 7, 8}},
       }) {
    SCOPED_TRACE(row.Name);
    // Each row needs a fresh preference manager, because DeclarePreferences adds the same eight
    // names again. Target is cleared as well, since AddPreferredLanguages appends to what is
    // there.
    FinaliseKelPreferences();
    InitialiseKelPreferences();
    DeclarePreferences(row.Preferences);
    Target->Clear();
    TLanguageTypeReferenceCollection::AddPreferredLanguages(Target.get());
    EXPECT_EQ(Identifiers(), row.Expected);
  }
  // The languages are the table's own objects.
  EXPECT_EQ(Target->GetItem(0), LanguageTypeFactory()->FindByIdentifier(1));
}

TEST_F(LabelLanguageTest, ATargetHoldsAtMostEightLanguages) {
  DeclarePreferences({74, 80, 86});
  TLanguageTypeFactory* table = LanguageTypeFactory();
  // Seven languages leave one place free. The first preference, 74, takes it, and 80 and 86 are
  // dropped without an error.
  for (int32_t id : {1, 2, 3, 4, 5, 6, 7}) Target->Add(table->FindByIdentifier(id));
  TLanguageTypeReferenceCollection::AddPreferredLanguages(Target.get());
  EXPECT_EQ(Identifiers(), (Ids{1, 2, 3, 4, 5, 6, 7, 74}));
  // With the collection full, a further call changes nothing.
  TLanguageTypeReferenceCollection::AddPreferredLanguages(Target.get());
  EXPECT_EQ(Target->GetCount(), 8);
}

TEST_F(LabelLanguageTest, WithoutThePreferencesNoLanguageIsAdded) {
  // The manager exists here but the eight preferences were not declared. That differs from a
  // declared first preference of 0, which would add English.
  TLanguageTypeReferenceCollection::AddPreferredLanguages(Target.get());
  EXPECT_EQ(Target->GetCount(), 0);
  // Now the manager itself is gone, and the call still has to return without adding anything.
  // TearDown finalises the preferences a second time after this.
  FinaliseKelPreferences();
  TLanguageTypeReferenceCollection::AddPreferredLanguages(Target.get());
  EXPECT_EQ(Target->GetCount(), 0);
}

// Graphics 2 "Lamp", 1 "Fan" and 3 "lamp", in this order.
template <class C>
void ExpectLookups(C* graphics) {
  // Descriptions are compared whole and with their case: "lamp" finds graphic 3 and not the
  // earlier "Lamp", and "Lam" finds nothing.
  EXPECT_EQ(graphics->FindByDescription("lamp")->GetIdentifier(), 3);
  EXPECT_EQ(graphics->FindByDescription("Lam"), nullptr);
  EXPECT_EQ(graphics->FindByIdentifier(1)->GetDescription(), "Fan");
  // The search starts at the given number and returns it if it is free, otherwise the next free
  // one above. From 1 it passes 1, 2 and 3 and ends at 4; 0 and 7 are free and come back as they
  // are.
  EXPECT_EQ(graphics->NextFreeIdentifier(1), 4);
  EXPECT_EQ(graphics->NextFreeIdentifier(0), 0);
  EXPECT_EQ(graphics->NextFreeIdentifier(2), 4);
  EXPECT_EQ(graphics->NextFreeIdentifier(7), 7);
}

TEST_F(LabelLanguageTest, GraphicsAreFoundByIdentifierAndDescriptionAndGiveFreeIdentifiers) {
  // Both collections hold the same three graphics, so one set of look-ups can be run on each. The
  // project owns them; the references only point to them.
  auto graphics = MakeOwned<TProjectGraphics>(Ws.get());
  auto references = MakeOwned<TLbxGraphicReferenceCollection>();
  for (auto [id, description] :
       std::vector<std::pair<int32_t, std::string>>{{2, "Lamp"}, {1, "Fan"}, {3, "lamp"}}) {
    TLbxGraphic* graphic = graphics->LbxGraphics->AddGraphic();
    graphic->SetIdentifier(id);
    graphic->SetDescription(description);
    references->Add(graphic);
  }
  {
    SCOPED_TRACE("owning");
    ExpectLookups(graphics->LbxGraphics);
  }
  {
    SCOPED_TRACE("references");
    ExpectLookups(references.get());
  }
  // The look-ups go by the graphic's present identifier: after this change 1 is free again and 5
  // finds the former graphic 1.
  graphics->LbxGraphics->FindByIdentifier(1)->SetIdentifier(5);
  EXPECT_EQ(graphics->LbxGraphics->NextFreeIdentifier(1), 1);
  EXPECT_EQ(graphics->LbxGraphics->NextFreeIdentifier(4), 4);
  // Taken out of the references, a graphic stays with the project.
  TLbxGraphic* fan = references->FindByIdentifier(5);
  references->Remove(fan);
  EXPECT_EQ(references->GetCount(), 2);
  EXPECT_EQ(graphics->LbxGraphics->FindByIdentifier(5), fan);
  // Dropping the whole reference collection must not delete its graphics either, so the project
  // still counts 3.
  references.reset();
  EXPECT_EQ(graphics->LbxGraphics->GetCount(), 3);
}

// A 62 x 16 label picture: column 0 black, a grey dot at (30, 7) and an off-white one at
// (61, 15), which counts as set since only pure white is clear.
TOwned<TBitmap> LabelPicture() {
  // Pixels that are not set here stay white, which is why they come out as 0 bits in the expected
  // texts.
  auto bitmap = MakeOwned<TBitmap>(62, 16);
  for (int32_t y = 0; y < 16; ++y) bitmap->SetPixel(0, y, rgbBlack);
  bitmap->SetPixel(30, 7, TRGB{200, 200, 200});
  bitmap->SetPixel(61, 15, TRGB{254, 255, 255});
  return bitmap;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The width given decides where rows begin, as rows are not padded to whole bytes. At 62 columns
// the second row starts at bit 62, which is the 02 in the eighth byte, and the dot at (61, 15) is
// the last of 992 bits, the closing 01. At 60 columns a row is 15 hex digits and that dot is left
// out.
TEST(BitmapToHexBits, BitsRunRowByRowEightToAByteHighestFirst) {
  auto picture = LabelPicture();
  // One row of 64 columns is 8 bytes or 16 digits, and column 0 is the highest bit of the first,
  // 80. The dot at column 30 is bit 6 of byte 3, counted from the highest, which gives 02; column
  // 61 is bit 5 of byte 7 and gives 04.
  const std::string row = "8000000000000000";
  // At the label width of 64 the two columns beyond the picture are 0.
  EXPECT_EQ(BitmapToHexBits(picture.get(), 64),
            Repeat(row, 7) + "8000000200000000" + Repeat(row, 7) + "8000000000000004");
  // At its own width the rows run on across byte boundaries.
  EXPECT_EQ(
      BitmapToHexBits(picture.get(), 62),
      "80000000000000020000000000000008000000000000002000000000000000800000000000000200000000000000"
      "080000000000000020000000800000008000000000000002000000000000000800000000000000200000000000"
      "000080000000000000020000000000000008000000000000002000000000000001");
  // Narrower, the columns at and beyond the width are skipped.
  EXPECT_EQ(
      BitmapToHexBits(picture.get(), 60),
      "800000000000000800000000000000800000000000000800000000000000800000000000000800000000000000"
      "800000000000000800000020000000800000000000000800000000000000800000000000000800000000000000"
      "800000000000000800000000000000800000000000000800000000000000");

  // Width and Height are the size of the bitmap, Columns the width asked of BitmapToHexBits. Seven
  // black pixels with 8 columns give 11111110, or FE; with 7 columns there are only seven bits, so
  // no byte is complete and the text is empty.
  struct TCase {
    std::string Name;
    int32_t Width, Height;
    TRGB Colour;
    int32_t Columns;
    std::string Expected;
  };
  for (const TCase& c : std::vector<TCase>{
           {"all white", 8, 1, rgbWhite, 8, "00"},
           {"seven black and one beyond", 7, 1, rgbBlack, 8, "FE"},
           {"an incomplete byte is dropped", 7, 1, rgbBlack, 7, ""},
           {"a full label", 64, 16, rgbBlack, 64, Repeat("FF", 128)},
           {"an empty bitmap", 0, 0, rgbBlack, 64, ""},
       }) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap(c.Width, c.Height);
    for (int32_t y = 0; y < c.Height; ++y)
      for (int32_t x = 0; x < c.Width; ++x) bitmap.SetPixel(x, y, c.Colour);
    EXPECT_EQ(BitmapToHexBits(&bitmap, c.Columns), c.Expected);
  }
  // A null bitmap is accepted and gives the same empty text as an empty one.
  EXPECT_EQ(BitmapToHexBits(nullptr, 64), "");
}

}  // namespace
