// What the editor pages of the project tree share: the links of the application's data
// module they bind to, the page's own links and grid controllers (activated in order by the
// page's activation step and freed with the page), its actions with their enabling rules,
// grids whose column widths are kept per page class, and the plain message boxes the pages
// ask their questions with.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshComponent.h"

class QAction;
class QLabel;
class QPushButton;
class TAdvStringGrid;
class TKeshExpressionController;
class TKeshExpressionLink;
class TKeshLink;
class TKeshObjectLink;
class TdornFirmwareUnit;

// The links of the data module that pages bind to.
struct TOlvaPageLinks {
  // Holds the open unit, or none.
  TKeshObjectLink* FirmwareUnitLink = nullptr;
  // Holds the facade installation object, whose "Projects" lists the bus projects.
  TKeshObjectLink* InstallationLink = nullptr;
  // Holds the current bus project.
  TKeshObjectLink* CurrentProjectLink = nullptr;
  // Whether the bus project of that name must be upgraded before it can be used.
  std::function<bool(const std::string& projectName)> ProjectNeedsUpgrade;
};

// The key of the current user's hive under which pages keep their grids' column widths, in
// a section named after the page's class.
inline constexpr const char* GridLayoutKey = "\\Software\\Quarvelco\\Olva\\Grids";

// An action of a page: a caption, a rule that enables it and what it does. Qt actions do
// not update themselves, so the page runs every rule after each change it sees and when the
// event loop goes idle.
struct TPageAction {
  QAction* Action;
  std::function<bool()> Enabled;
};

class TOlvaPage : public QWidget, public IKeshComponentOwner {
  Q_OBJECT
 public:
  ~TOlvaPage() override;

  bool ComponentDestroying() const override { return Destroying; }
  const TOlvaPageLinks& GetLinks() const { return Links; }
  // The unit the data module holds, or none.
  TdornFirmwareUnit* GetFirmwareUnit() const;
  int GetHelpContext() const { return HelpContext; }
  // The page's class name, as it is registered.
  std::string PageClassName() const;

  // The activation step, run once the page has built its controls: the page's links and
  // grid controllers in the order they were made, then every bound control; then the
  // stored column widths, FormCreate and the enabling rules.
  void Activate();
  // Every action enabled or disabled by its rule.
  void UpdateActions();

 protected:
  TOlvaPage(const TOlvaPageLinks& links, QWidget* parent);

  // A link or controller component of the page, made now; activated by Activate in the
  // order made and freed in the reverse order with the page.
  template <class C>
  C* MakeComponent(const std::string& name) {
    C* component = New<C>(this);
    component->SetName(name);
    Components.push_back(component);
    return component;
  }
  // An expression link on another link.
  TKeshExpressionLink* MakeExpressionLink(const std::string& name, TKeshLink* root,
                                          const std::string& expression);
  QAction* MakeAction(const std::string& name, const std::string& caption,
                      std::function<bool()> enabled, std::function<void()> execute);
  // A button that runs the action and follows its caption and enabled state.
  QPushButton* MakeActionButton(QAction* action, const std::string& name, QWidget* parent);
  // The grid's column widths are read at activation and written when the page closes.
  void KeepColumnSizes(TAdvStringGrid* grid);

  // Runs once the controls are active.
  virtual void FormCreate() {}
  // Runs when the page is closed or freed: writes the grids' column widths.
  virtual void FormClose();

  void closeEvent(QCloseEvent* event) override;

  int HelpContext = 0;

 private:
  void SaveLayout();

  TOlvaPageLinks Links;
  std::vector<TKeshComponent*> Components;  // owned
  std::vector<TPageAction> Actions;
  std::vector<QPointer<TAdvStringGrid>> Grids;
  QPointer<QObject> IdleConnection;
  bool Destroying = false;
  bool Closed = false;
};

// Binds a controller to an expression on a link.
void BindController(TKeshExpressionController* controller, TKeshLink* root,
                    const std::string& expression);

// The plain message boxes of the pages, run through the modal seam: the text, the dialog
// type of the error manager (dtWarning, dtError, dtInformation, dtConfirmation) and the
// buttons; the answer is the button pressed, 0 when the box was closed without one.
enum TMessageButtons : uint8_t { mbOKOnly, mbYesNo };
enum TModalAnswer : int { mrNone = 0, mrOk = 1, mrYes = 6, mrNo = 7 };
int MessageDlg(const std::string& text, uint8_t dialogType, TMessageButtons buttons);

// A label for a control, its buddy.
QLabel* MakeLabel(const std::string& caption, QWidget* buddy, QWidget* parent);
