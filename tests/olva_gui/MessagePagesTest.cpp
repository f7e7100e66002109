/*
 * Fills a firmware unit with menu items, makes message pages by class name, and checks what they
 * list and edit. The unit is filled or cleared before a page is made from it. Expected lists hold
 * message IDs in page order, so a right set in a wrong order fails too. Editing runs through the
 * phrase builder, which a modal answerer fills in while the click that opened it is still in
 * progress.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "PageFixtures.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/gui/TMessageForm.h"
#include "olva/gui/TPhraseBuilderForm.h"

namespace {

struct MessagePages : TPageFixture {
  // One menu item per message, as every project holds them.
  void AddMenuItems(std::initializer_list<int> skipped = {}) {
    // The upper bound is itself a message ID, so the loop includes it. Skipping {84}, for example,
    // still adds 83 and 85.
    for (int id = 0; id <= MW_REPROGRAMMING_ENTERED; ++id)
      if (std::find(skipped.begin(), skipped.end(), id) == skipped.end())
        Unit->MenuItems->AddItem()->ID->SetValue(id);
  }
  // The message IDs the page lists, in its order.
  std::vector<int> Listed(TMessageLoaderForm* page) {
    // This reads the page form's own list, not the unit's collection, so it shows what the page
    // filtered out and how it sorted the rest.
    std::vector<int> ids;
    TMessageForm* list = page->GetMessageForm();
    for (int i = 0; i < list->MenuItems->GetCount(); ++i)
      ids.push_back(
          static_cast<TdornFirmwareMenuItem*>(list->MenuItems->GetItem(i))->ID->GetValue());
    return ids;
  }
};

TEST_F(MessagePages, EachPageListsItsMessagesInItsOrderAndSomeMessagesAreOnNone) {
  AddMenuItems();
  auto* security = MakePage<TMessageLoaderForm>("TMessageSecurityControlForm");
  EXPECT_EQ(Listed(security), (std::vector<int>{27, 39, 40}));
  EXPECT_EQ(security->GetHelpContext(), 10);
  TAdvStringGrid* grid = security->GetMessageForm()->MessageGrid;
  EXPECT_EQ(grid->GetCell(0, 0), "Message ID");
  EXPECT_EQ(grid->GetCell(1, 0), "Message Content");
  EXPECT_EQ(grid->GetCell(0, 1), "MW_SECURITY_CONTROL");
  EXPECT_EQ(grid->GetCell(1, 1), " <No Description>");

  auto* lighting = MakePage<TMessageLoaderForm>("TMessageLightingControlForm");
  // The order is not ascending: 32, 31, 30 follow 29, and 34, 35 come last.
  EXPECT_EQ(Listed(lighting), (std::vector<int>{26, 28, 29, 32, 31, 30, 33, 36, 37, 38, 34, 35}));

  // Every message but 41, 46 and 47 is on exactly one page.
  std::vector<int> pagesOf(MW_REPROGRAMMING_ENTERED + 1);
  // Indexed by message ID. IDs start at 0, so the size is the last ID plus one.
  int pages = 0;
  for (const std::string& name : RegisteredEditorPages()) {
    auto* page = dynamic_cast<TMessageLoaderForm*>(MakePage<TOlvaPage>(name.c_str()));
    // The registry also names pages of other kinds. The cast gives null for those, and they are
    // not counted in the 20.
    if (!page) continue;
    ++pages;
    for (int id : Listed(page)) ++pagesOf[id];
  }
  EXPECT_EQ(pages, 20);
  for (int id = 0; id <= MW_REPROGRAMMING_ENTERED; ++id)
    EXPECT_EQ(pagesOf[id], id == 41 || id == 46 || id == 47 ? 0 : 1) << id;
}

TEST_F(MessagePages, TheSelectedMessageIsEditedWithTheMenuLimit) {
  AddMenuItems();
  auto* page = MakePage<TMessageLoaderForm>("TMessageModeForm");
  TMessageForm* list = page->GetMessageForm();
  ASSERT_NE(list->SelectedMenuItem(), nullptr);
  EXPECT_EQ(list->SelectedMenuItem()->ID->GetValue(), 84);
  EXPECT_TRUE(list->EditDescriptionButton->isEnabled());
  int limit = 0;
  // Set before the click, because the dialog opens inside it. The answerer stays in place and
  // answers the double click below with the same word.
  SetModalAnswerer([&](QDialog& dialog) {
    auto& builder = dynamic_cast<TPhraseBuilderForm&>(dialog);
    limit = builder.GetLimit();
    builder.FilterEdit->setText("is");
    builder.aAdd->trigger();
    builder.btnOK->click();
  });
  list->EditDescriptionButton->click();
  EXPECT_EQ(limit, MenuMessageWordLimit);
  EXPECT_EQ(Unit->FindMenuItemById(84)->Description->GetPhraseText(), "is");
  // Row 0 holds the headings, so row 1 is the first message, 84.
  EXPECT_EQ(list->MessageGrid->GetCell(1, 1), "is");

  // A double click on a row edits that row's message.
  list->MenuItemsLink->GetHandle()->SetItemIndex(1);
  emit list->MessageGrid->cellDoubleClicked(1, 1);
  EXPECT_EQ(Unit->FindMenuItemById(85)->Description->GetPhraseText(), "is");
}

TEST_F(MessagePages, AProjectWithoutAMessageListsTheOthersAndNothingIsSelectedWithoutAny) {
  // With 84 left out, 85 moves up to first place and becomes the selected message.
  AddMenuItems({84});
  auto* mode = MakePage<TMessageLoaderForm>("TMessageModeForm");
  EXPECT_EQ(Listed(mode), (std::vector<int>{85}));
  EXPECT_EQ(mode->GetMessageForm()->SelectedMenuItem()->ID->GetValue(), 85);

  Unit->MenuItems->Clear();
  auto* empty = MakePage<TMessageLoaderForm>("TMessageWelcomeForm");
  EXPECT_TRUE(Listed(empty).empty());
  EXPECT_FALSE(empty->GetMessageForm()->EditDescriptionButton->isEnabled());

  auto* node = MakePage<TOlvaPage>("TMenuItemEditor");
  EXPECT_EQ(node->windowTitle().toStdString(), "Menu Item");
  EXPECT_EQ(node->GetHelpContext(), 10);
  EXPECT_EQ(node->findChild<QLabel*>()->text().toStdString(),
            "Select desired message group in the tree to the left.");
}

}  // namespace
