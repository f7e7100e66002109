// What the editor pages of the project tree share: the links of the application's data
// module they bind to, the page's own links, controllers and actions, grids whose column
// widths are kept per page class, and the page's life: built, activated once, freed by its
// host or when closed.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "olva/gui/TFormParts.h"
#include "keshxml/Kel_TKeshComponent.h"
#include "keshxml/Kel_TKeshObjectLink.h"

class TAdvStringGrid;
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
  void UpdateActions() { Parts.UpdateActions(); }

 protected:
  TOlvaPage(const TOlvaPageLinks& links, QWidget* parent);
  // A page class without a meta-object of its own gives its class name here.
  void SetPageClassName(const std::string& name) { ClassName = name; }

  // The grid's column widths are read at activation and written when the page closes or
  // goes.
  void KeepColumnSizes(TAdvStringGrid* grid);
  void SetHelpContext(int context);

  // Runs once the controls are active.
  virtual void FormCreate() {}
  // Runs when the page is closed: writes the grids' column widths (which a page freed
  // without being closed writes as well).
  virtual void FormClose();

  // A closed page frees itself.
  void closeEvent(QCloseEvent* event) override;

  TFormParts Parts;

 private:
  void RunFormClose();
  void SaveGridLayouts();

  TOlvaPageLinks Links;
  std::vector<QPointer<TAdvStringGrid>> Grids;
  int HelpContext = 0;
  bool Destroying = false;
  std::string ClassName;
  bool Closed = false;
};
