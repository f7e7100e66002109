// Every tree node and list row of the project browser is driven by a node manager: it knows
// its model object and builds the node's caption, icon, columns, popup menu and toolbar
// state, decides what the right-hand side shows when the node is selected, and carries the
// node's actions. TnmBASE is the base of the browser's concrete node managers.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Qt>

#include "kel_common/Kel_TBaseObject.h"
#include "keshgui/QtMessagePump.h"

class EChangeTakenBack;
class EQaldoObjectGone;
class QMenu;
class QTreeWidgetItem;
class QTextBrowser;
class TBrowserContext;
class TControlElement;
class TDialogDirector;
class TEachObject;
class TProject;
class TQaldoObject;
class TSaveRoad;
class TZarnUnit;
class TddFoundationObject;
class TKeshElement;
class TKeshElementStateSubscriber;
class TCustomKeshObjectCollection;
class TKeshObject;
class TMessageResult;
class TSubscriber;

using TTreeNode = QTreeWidgetItem;
using TListItem = QTreeWidgetItem;

// An icon record whose image index becomes the tree node's image.
class TIconRecord : public TObject {
  KEL_CLASS(TIconRecord, TObject)
 public:
  int32_t ImageIndex = -1;
};

struct TColumnSpec {
  std::string Caption;
  int32_t Width = 0;
};

class TNodeManager : public TBASEObject {
  KEL_CLASS(TNodeManager, TBASEObject)
 public:
  TNodeManager();
  ~TNodeManager() override;
  TNodeManager(const TNodeManager&) = delete;
  TNodeManager& operator=(const TNodeManager&) = delete;

  TControlElement* ControlElement = nullptr;  // owned
  TTreeNode* TreeNode = nullptr;
  TListItem* ListItem = nullptr;
  TBrowserContext* Browser = nullptr;
  bool Refreshing = false;
  bool OpensModeless = false;
  TKeshElementStateSubscriber* Subscriber = nullptr;  // owned
  std::string EditCaption;
  std::string AddCaption;
  std::string PrintCaption;
  std::string DeleteCaption;
  bool EditEnabled = false;
  bool AddEnabled = false;
  bool PrintEnabled = false;
  bool DeleteEnabled = false;
  bool AddShown = true;
  bool PrintShown = true;
  bool DeleteShown = true;
  int32_t RowFormat = 0;
  TKeshElement* Object = nullptr;
  std::vector<TColumnSpec> Columns;
  bool DirectorFinishedFlag = false;
  TDialogDirector* Director = nullptr;
  std::string Caption;
  bool ShowDirector = false;
  bool ShowSecondPanel = false;
  double SecondPanelPercentValue = 0;
  TClass DirectorClassRef = nullptr;
  bool ShowDetailControl = false;
  bool ShowHtml = false;
  std::string RendererName;
  TIconRecord* IconRecord = nullptr;                // owned
  TDialogDirector* PhysicalUnitsDisplay = nullptr;  // owned

  virtual void Add() {}
  virtual void Edit() {}
  virtual void Print() {}
  virtual void Refresh();
  virtual void DirectorFinished(TDialogDirector* director);
  virtual void NodeHookA() {}
  virtual void AddChildNodes(bool& known) { known = false; }
  virtual void ShowContent();
  virtual void Deselected(TTreeNode* node) {}
  virtual void NodeHookB() {}
  virtual void NodeHookC() {}
  virtual void NodeHookD() {}
  virtual void UpdateSelectionState() {}
  virtual void ObjectAssigned() {}
  virtual TClass DirectorClass() { return DirectorClassRef; }
  virtual TClass DirectorClassForType(const std::string& unitTypeName) { return DirectorClassRef; }
  virtual TClass DirectorForUnit(TKeshElement* unit) { return nullptr; }
  virtual void Delete();
  virtual void BuildPopupMenu(QMenu* menu);
  virtual void UpdateTreeNode();
  virtual void UpdateListItem();
  virtual bool ReleaseDirector();
  virtual void KeyDown(int& key, Qt::KeyboardModifiers shift) {}
  virtual void NodeHookE() {}
  // Settles what the director of DirectorClass needs besides its edited object, before it runs
  // from the Edit item or the default action.
  virtual void PrepareDirector(TddFoundationObject* director) {}

  void AddColumn(const std::string& caption, int32_t width);
  void SetCaption(const std::string& text) { Caption = text; }
  void AssignObject(TKeshElement* object);
  void ObjectStateChanged(TClass messageClass);
  void OnElementRefresh();
  void OpenEditor();
  void OpenModalDirector();
  void BindColumnStorage();
  void SetShowSecondPanel(bool flag) { ShowSecondPanel = flag; }
  void SetPhysicalUnitsDisplay(TDialogDirector* director) { PhysicalUnitsDisplay = director; }
  void SetSecondPanelPercent(double value) { SecondPanelPercentValue = value; }
  void SetOpensModeless(bool flag) { OpensModeless = flag; }
  void SetShowDetailControl(bool flag);
  double SecondPanelPercent();
  int TakeSelectedListIndex();
  void ReselectListItem(int index) {}

  // Runs a handler of this node manager; when the manager is freed meanwhile (its node went
  // with its model object), the deletion waits for the handler's end. Failures pass.
  void RunHandler(const std::function<void()>& handler);
  bool HandlerRunning() const { return HandlerDepth > 0; }
  // Freed as soon as its running handler ends (its node or row went with its object).
  bool Going() const { return PendingFree; }
  // The action as a menu or toolbar item runs it: through RunHandler, and not at all once
  // this node manager is gone or going (an item may outlive the node it was made for).
  std::function<void()> Bind(std::function<void()> action);

  void BeforeDestruction() override;

 protected:
  // The row shows its object's change once no work runs, once however often it changed.
  void UpdateListItemAfterWork();
  // The part of the node's update that rebuilds the list or reads the gateway. A state message
  // delivered inside a work wait asks for it in the middle of that work: it runs once the work
  // is over, once however often it was asked meanwhile; elsewhere at once.
  // While the program holds the steps that need the gateway (the gateway known lost), it waits
  // for the release unless the node says its update needs none.
  void UpdateOutsideWork();
  virtual void UpdatedOutsideWork() {}
  virtual TStepNeeds UpdateOutsideWorkNeeds() const { return TStepNeeds::Gateway; }
  // The model's objects this node shows below it: their collection, the node manager each
  // one's node or row gets (none: it is not shown), and whether each has a tree node below
  // this node besides its list row. No collection: the node shows none.
  struct TShownObjects {
    TCustomKeshObjectCollection* Objects = nullptr;
    std::function<TNodeManager*(TKeshObject*)> ManagerFor;
    bool InTree = true;
  };
  virtual TShownObjects ShownObjects() { return {}; }
  // Every object of ShownObjects that the gateway gave has one tree node below this node once
  // its children were made (a collapse keeps them; before the first expansion makes them from
  // the model there are none to add to), and one row while the list shows this node: each that
  // has none gets it, whichever road put it into the model (an add, a dialog's add button,
  // another program's object taken in after a refusal, a read held for the reconnect). One
  // still being added gets them once the gateway gave it its OID. A node added below a shut
  // node leaves it shut.
  void ShowObjects();
  // ShowObjects once no work runs (AfterWork), once however often it was asked meanwhile: after
  // the road that changed the collection, when what it added has its OID.
  void ShowObjectsAfterWork();

 private:
  std::unique_ptr<TViewStep> OutsideWorkUpdate;
  friend void FreeNodeManager(TNodeManager* manager);
  bool ListItemUpdateDue = false;
  bool ShowObjectsDue = false;
  int HandlerDepth = 0;
  bool PendingFree = false;
  // Lives as long as this node manager; items hold it weakly.
  std::shared_ptr<TNodeManager*> Life = std::make_shared<TNodeManager*>(this);
};

// A retired subscriber whose handler may still be running somewhere up the stack: freed once
// no node manager handler runs.
void BurySubscriber(TOwned<TObject> subscriber);

// Frees the node manager now, or when its running handler ends.
void FreeNodeManager(TNodeManager* manager);

// Sets a flag for one scope: a node's re-entry guards and state while it builds.
struct TFlagScope {
  explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
  ~TFlagScope() { Flag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  bool& Flag;
};

// The position of a picture in its image group; -1 without the image registry.
int32_t ImageOf(const char* group, const char* key);
// The position of a picture of the browser's tree and menus ("BrowserIcons").
int32_t BrowserImage(const char* key);
// Shows a numbered message through the error manager; the button pressed (0 without one).
int ShowNumberedMessage(int32_t number, const std::vector<std::string>& params = {});
// The line a road's numbered message takes for a failure that is the gateway's own answer: its
// refusal in its words, or its silence; empty for any other failure (a lost connection, a
// fault of the program), which the road passes on.
std::string GatewayAnswerWords(const std::exception& failure);
// Shows the road's numbered message with those words (GatewayAnswerWords) under its own lines;
// with none, the message as it stands.
void TellGatewayWords(int32_t number, const std::string& words,
                      const std::vector<std::string>& params = {});
// Shows the road's numbered message with that line under its own; false, showing nothing,
// for a failure that is no answer of the gateway.
bool TellGatewayAnswer(int32_t number, const std::exception& failure,
                       const std::vector<std::string>& params = {});
// A save the unit or the gateway answered whose later steps failed: told as saved, with what
// failed after it (its one parameter).
inline constexpr int32_t SavedThenFailedMessage = 20081;
// A change the gateway did not take whole, taken back or held to be (its one parameter: what
// the gateway holds).
inline constexpr int32_t ChangeTakenBackMessage = 20087;
// Tells it; a lost connection the box tells is not told again by the gateway's watch.
void TellChangeTakenBack(const EChangeTakenBack& taken);
// A change to an object another program deleted on the gateway: nothing was saved, and the
// object leaves the model (its one parameter: the object's kind, "group").
// A delete of an object another program deleted already: the delete stands.
inline constexpr int32_t ObjectGoneAtDeleteMessage = 20102;
// A read (a transfer's, a dialog's opening) of an object another program deleted: nothing was
// asked to change, and the object leaves the model.
inline constexpr int32_t ObjectGoneAtReadMessage = 20106;
// Tells it, and lets the object go from the model once nothing the installer has open uses it.
// edited: the road saved the installer's change, which is told as not saved whatever command
// met the answer; else an answer to a read is told as nothing read (a transfer, a run).
void TellObjectGone(const EQaldoObjectGone& gone, bool edited = false);
// Runs a road that saves to the gateway. A save that stood whose later steps failed is told
// (SavedThenFailedMessage) and counts as done: the answer is false then, true when every step
// stood. An object the gateway answered is gone is told so (TellObjectGone; false). Every
// other failure passes on to the road's own reports. A lost connection that cut
// the road is told in that box, not again by the gateway's watch. Under a run over several
// objects every failure passes on: the run tells it at its end. asks: what the road asks of
// the gateway; a transfer carries what one side holds to the other, no change of the
// installer's, and its read of an object gone is told as nothing read.
enum class TSaveAsks { Change, Transfer };
bool SaveTellingWhatStood(const std::function<void()>& road, TSaveAsks asks = TSaveAsks::Change);
// The OK of a dialog that edits an object of the gateway's database: check judges the
// installer's values (a name another object holds) and tells why it refuses them (false); put
// gives the object the values the installer sees, and they are saved against what the gateway
// holds (TQaldoObjectChange), told as SaveTellingWhatStood tells. check runs after the held
// repairs and the read of a model older than the connection, so that it judges the model as the
// gateway holds it. A lost connection passes on, the model as the gateway held it, for the
// dialog to stay open. Adding: check judges the model as it stands and the values only go into
// the model, for the caller's add, which meets the gateway. The answer: false where check
// refused, and nothing was sent.
bool SaveEdited(bool adding, TQaldoObject* object, const std::vector<std::string>& requests,
                const std::function<bool()>& check, const std::function<void()>& put);
// The text to save of a field an edit dialog showed: what the installer typed where he changed
// it, else what the model holds now, which may have been read again from the gateway since the
// dialog showed it (another program's change is not written back over).
inline std::string KeptOrTyped(const std::string& typed, const std::string& shown,
                               const std::string& now) {
  return typed == shown ? now : typed;
}
// The same, answering whether what the road saved stands on the gateway (also where a step
// after it failed): false where nothing of it stood (the object gone, the change taken back),
// so that nothing that follows the save acts on it.
bool SaveTellingWhetherItStands(const std::function<void()>& road);
// Runs a command over several objects the installer chose (each) in the project's save batch:
// objects does each object through the run; the project's save, the run's last step, follows
// whatever happened, then after runs. A run not whole (an object not done, a failure after
// one, the project's save failed) is told once, at its end (SavedThenFailedMessage), done
// naming what happened to the objects done ("added to the database"), unless its lone failure
// left nothing done and passes on as the command of one object tells it. The answer: whether
// nothing was left to
// tell, the run whole or short only by refusals the command told (TEachObject::AllTold).
bool RunOverEachObject(TProject* project, TSaveRoad& road, TEachObject& each,
                       const std::string& done, const std::function<void()>& objects,
                       const std::function<void()>& after = {});
// Tells a run over several objects that was not whole: its lone failure that left nothing done
// passes on as the command of one object tells it, or one box tells the whole run
// (SavedThenFailedMessage), done
// naming what happened to the objects done; a lost connection it tells, the gateway's watch
// does not tell again.
void TellEachObjectRun(const TEachObject& each, const std::string& done, TProject* project);
// A unit as the installer knows it in a list of units: its type and address.
std::string UnitInWords(TZarnUnit* unit);
// True, after the message, when an open director still shows a form: deleting a model object
// must wait for the dialogs to close.
bool RefusedWhileDialogsOpen(int32_t message);

TClass LookupDirectorClass(TNodeManager* manager, const std::string& unitTypeName);
TClass LookupUnitDirector(TNodeManager* manager, TKeshElement* unit);

class TPersistableObject;

class TnmBASE : public TNodeManager {
  KEL_CLASS(TnmBASE, TNodeManager)
 public:
  TnmBASE();
  int32_t ContextNumber = 0;

  virtual void NodeHookF() {}
  // The object that is sent "SetActive" when the node is shown.
  virtual TPersistableObject* ActiveTarget() { return nullptr; }

  void ShowContent() override;
  void BuildPopupMenu(QMenu* menu) override;
  std::string NodeDisplayText();
  void RemoveChildNodes();
};

// A renderer writes a model object into the HTML viewer.
class TRenderer : public TObject {
  KEL_CLASS(TRenderer, TObject)
 public:
  QTextBrowser* Viewer = nullptr;
  TKeshElement* Object = nullptr;
  virtual void Render() {}
};

class TRendererFactory : public TObject {
  KEL_CLASS(TRendererFactory, TObject)
 public:
  void RegisterRenderer(const std::string& name, TClass rendererClass);
  // The first registration whose name matches (upper-cased) makes one; none for no match.
  TRenderer* CreateRenderer(const std::string& name);

 private:
  std::vector<std::pair<std::string, TClass>> Registrations;
};

TRendererFactory* RendererFactory();
void InitialiseRendererFactory();
void FinaliseRendererFactory();

// 13046 and 13047, the project activation's messages.
void InitialiseNodeManagerMessages();
void FinaliseNodeManagerMessages();
