// The voice-menu messages of the unit, edited on twenty message pages under the "Messages"
// node of the project tree, each listing the messages of one part of the unit's voice menu;
// and the page of the "Messages" node itself.
#pragma once

#include <initializer_list>
#include <vector>

#include "olva/gui/TOlvaPage.h"

class QAction;
class QPushButton;
class TAdvStringGrid;
class TKeshCollectionVariable;
class TKeshExpressionLink;
class TKeshTMSGridController;
class TdornFirmwareMenuItem;

// The list of messages a message page embeds: the messages added to it, a grid of their IDs
// and texts, and the button that edits the selected one's phrase.
class TMessageForm : public TOlvaPage {
  Q_OBJECT
 public:
  TMessageForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  // Adds the unit's menu item of that message ID to the list, selects the first entry when
  // none is selected, and answers the selected index. A project without that message adds
  // nothing.
  virtual int AddMessage(int position);
  // The selected menu item, or none.
  TdornFirmwareMenuItem* SelectedMenuItem() const;
  // Edits the selected item's phrase in the phrase builder.
  void EditDescription();

  TKeshCollectionVariable* MenuItems;
  TKeshExpressionLink* MenuItemsLink;
  TKeshTMSGridController* MessageGridController;
  TAdvStringGrid* MessageGrid;
  QPushButton* EditDescriptionButton;

 private:
  void MenuItemsLinkValueChange();
};

// The base of the message pages: a page that embeds a message list and adds its messages,
// in order, when it is created.
class TMessageLoaderForm : public TOlvaPage {
  Q_OBJECT
 public:
  TMessageLoaderForm(const TOlvaPageLinks& links, QWidget* parent, const char* className,
                     std::initializer_list<int> messages);
  ~TMessageLoaderForm() override;

  virtual int AddMessage(int position);
  TMessageForm* GetMessageForm() const { return MessageForm; }
  const std::vector<int>& GetMessages() const { return Messages; }

 protected:
  void FormCreate() override;

 private:
  TMessageForm* MessageForm;
  std::vector<int> Messages;
};

// The page of the "Messages" node.
class TMenuItemEditor : public TOlvaPage {
  Q_OBJECT
 public:
  TMenuItemEditor(const TOlvaPageLinks& links, QWidget* parent = nullptr);
};

// One message page: its class name and its messages, in the order shown.
#define OLVA_MESSAGE_PAGE(Cls, ...)                                      \
  class Cls : public TMessageLoaderForm {                                \
   public:                                                               \
    static constexpr const char* PageClass = #Cls;                       \
    explicit Cls(const TOlvaPageLinks& links, QWidget* parent = nullptr) \
        : TMessageLoaderForm(links, parent, PageClass, {__VA_ARGS__}) {} \
  };

OLVA_MESSAGE_PAGE(TMessageWelcomeForm, 0, 1, 2, 3, 4, 5)
OLVA_MESSAGE_PAGE(TMessageGlobalsForm, 6, 87, 88, 89, 90, 91, 83)
OLVA_MESSAGE_PAGE(TMessageNotificationForm, 78, 79, 80, 81, 82)
OLVA_MESSAGE_PAGE(TMessageMainMenuForm, 7, 8, 9, 10)
OLVA_MESSAGE_PAGE(TMessageStatusMenu, 11, 12, 19, 20, 21, 22, 23, 24, 25)
OLVA_MESSAGE_PAGE(TMessageControlMenuForm, 13, 14)
OLVA_MESSAGE_PAGE(TMessageLightingControlForm, 26, 28, 29, 32, 31, 30, 33, 36, 37, 38, 34, 35)
OLVA_MESSAGE_PAGE(TMessageSecurityControlForm, 27, 39, 40)
OLVA_MESSAGE_PAGE(TMessageAdvancedOptionsForm, 15, 42, 43, 44, 45, 48, 49, 50, 51, 52)
OLVA_MESSAGE_PAGE(TMessageChangeConfigForm, 16)
OLVA_MESSAGE_PAGE(TMessageAccessCodeForm, 53, 54, 55, 56, 57, 58)
OLVA_MESSAGE_PAGE(TMessageModeForm, 84, 85)
OLVA_MESSAGE_PAGE(TMessageRingCountForm, 86, 59, 60, 61)
OLVA_MESSAGE_PAGE(TMessageUserMenuForm, 62)
OLVA_MESSAGE_PAGE(TMessageAddUserForm, 63, 64, 65, 66, 67)
OLVA_MESSAGE_PAGE(TMessageRemoveUserForm, 68, 69, 70)
OLVA_MESSAGE_PAGE(TMessageChangeUserPasswordForm, 71, 72, 73, 74)
OLVA_MESSAGE_PAGE(TMessageListAllUsersForm, 75, 76, 77)
OLVA_MESSAGE_PAGE(TMessageConnectToZarnForm, 17, 92)
OLVA_MESSAGE_PAGE(TMessageReprogramConfigForm, 18, 93)

#undef OLVA_MESSAGE_PAGE

// Registers TMenuItemEditor and the twenty message pages.
void InitialiseMessagePages();
