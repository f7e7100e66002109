/*
 * Checks change notification, the object manager's ownership rules, class lookups, live instance
 * counts and the debug message box. Test objects write their name to a log as they are destroyed,
 * so a test can compare which objects were freed and in what order. The instance count tests force
 * the debugger's presence and catch message boxes through a hook, and their fixture undoes both.
 */
#include <gtest/gtest.h>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TObjectManager.h"
#include "platform/Environment.h"

namespace {

class TThing : public TBASEObject {
  KEL_CLASS(TThing, TBASEObject)
 public:
  // Records its own destruction, so that tests see which objects a manager freed.
  std::vector<std::string>* Log = nullptr;
  std::string Name;
  void BeforeDestruction() override {
    // The log is a raw pointer, so a test declares its vector before the owner of the objects,
    // which makes the vector go last.
    if (Log) Log->push_back(Name);
    inherited::BeforeDestruction();
  }
};

class TSpecialThing : public TThing {
  KEL_CLASS(TSpecialThing, TThing)
};

class TOther : public TBASEObject {
  KEL_CLASS(TOther, TBASEObject)
};

class TThingList : public TTypedObjectManager<TThing> {
  KEL_CLASS(TThingList, TTypedObjectManager<TThing>)
};

// Returns an object without an owner; the caller hands it to a manager or a TOwned.
TThing* MakeThing(std::vector<std::string>& log, std::string name) {
  TThing* t = New<TThing>();
  t->Log = &log;
  t->Name = std::move(name);
  return t;
}

}  // namespace

TEST(BaseObject, NestedUpdatesFireOnceAndDirectChangedAlwaysFires) {
  TOwned<TThing> obj = MakeOwned<TThing>();
  int fired = 0;
  obj->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, obj.get());
    ++fired;
  };
  obj->BeginUpdate();
  obj->BeginUpdate();
  EXPECT_TRUE(obj->IsUpdating());
  // The count goes from 2 to 1; the notification waits until it reaches 0.
  obj->EndUpdate();
  EXPECT_EQ(fired, 0);
  obj->Changed();  // not held back by the update
  EXPECT_EQ(fired, 1);
  obj->EndUpdate();
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(obj->IsUpdating());

  // An unmatched EndUpdate goes below 0 and fires nothing, nor does the next one.
  obj->EndUpdate();
  // The count goes from -1 to 0 and back to -1, so this pair does not bring it down to 0.
  obj->BeginUpdate();
  obj->EndUpdate();
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(obj->GetUpdateCount(), -1);
}

TEST(ObjectManager, OwningManagerFreesOnClearDeleteAndDeleteLast) {
  std::vector<std::string> freed;
  TOwned<TObjectManager> m = MakeOwned<TObjectManager>();
  EXPECT_TRUE(m->OwnsObjects);
  TThing* a = MakeThing(freed, "a");
  TThing* b = MakeThing(freed, "b");
  TThing* c = MakeThing(freed, "c");
  EXPECT_EQ(m->Add(a), 0);
  EXPECT_EQ(m->Add(b), 1);
  EXPECT_EQ(m->Add(c), 2);

  // The list a, b, c loses c from its end, then a by pointer, which leaves b; the log shows the
  // same order.
  m->DeleteLast();
  EXPECT_EQ(freed, std::vector<std::string>{"c"});
  m->Delete(a);
  EXPECT_EQ(freed, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(m->Items, std::vector<TObject*>{b});

  // An object the manager does not hold is neither removed nor freed.
  std::vector<std::string> strayLog;
  // The thing has its own owner, so a manager that freed it here would cause a second free as well
  // as a log entry.
  TOwned<TThing> stray(MakeThing(strayLog, "stray"));
  m->Delete(stray.get());
  EXPECT_EQ(m->GetCount(), 1);
  EXPECT_TRUE(strayLog.empty());

  m->Add(MakeThing(freed, "d"));
  m->Clear();
  EXPECT_EQ(freed, (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(m->GetCount(), 0);
  m->DeleteLast();  // empty: nothing happens
  EXPECT_EQ(m->GetCount(), 0);

  // Freeing the manager frees what it still holds.
  m->Add(MakeThing(freed, "e"));
  m.reset();
  EXPECT_EQ(freed.back(), "e");
}

TEST(ObjectManager, NonOwningManagerLeavesObjectsAlive) {
  std::vector<std::string> freed;
  TOwned<TThing> a(MakeThing(freed, "a"));
  TOwned<TThing> b(MakeThing(freed, "b"));
  {
    TOwned<TObjectManager> m = MakeOwned<TObjectManager>();
    // The two TOwned holders free the things, so a manager that also owned them would free them
    // twice.
    m->OwnsObjects = false;
    m->Add(a.get());
    m->Add(b.get());
    // The list is now a, b, a: Delete takes the first a and leaves b, a, and DeleteLast then takes
    // the other.
    m->Add(a.get());
    m->Delete(a.get());  // the first occurrence only
    EXPECT_EQ(m->Items, (std::vector<TObject*>{b.get(), a.get()}));
    m->DeleteLast();
    EXPECT_EQ(m->Items, (std::vector<TObject*>{b.get()}));
    m->Add(a.get());
    m->Clear();
    EXPECT_EQ(m->GetCount(), 0);
  }
  // Checked after the manager has gone, so this covers its destruction as well as Delete,
  // DeleteLast and Clear.
  EXPECT_TRUE(freed.empty());
}

// Add has no duplicate check; an owning manager must still free such an object only once
// and never keep a freed object listed.
TEST(ObjectManager, OwningManagerFreesAnObjectListedTwiceOnce) {
  std::vector<std::string> freed;
  TOwned<TObjectManager> m = MakeOwned<TObjectManager>();
  TThing* a = MakeThing(freed, "a");
  TThing* b = MakeThing(freed, "b");
  m->Add(a);
  m->Add(b);
  m->Add(a);
  // The last entry of a, b, a is freed, and its first listing must go too, or the manager would
  // keep a dangling pointer.
  m->DeleteLast();
  EXPECT_EQ(freed, std::vector<std::string>{"a"});
  EXPECT_EQ(m->Items, std::vector<TObject*>{b});

  TThing* c = MakeThing(freed, "c");
  m->Add(c);
  m->Add(c);
  // The list is b, c, c, so the log gains b and a single c.
  m->Clear();
  EXPECT_EQ(freed, (std::vector<std::string>{"a", "b", "c"}));
}

// A short list and a long one are freed by different means; both free in the order of the
// first listing and each object once.
TEST(ObjectManager, ClearFreesEachObjectOnceInListOrderWhateverTheLength) {
  for (int count : {3, 40}) {
    SCOPED_TRACE(count);
    std::vector<std::string> freed;
    std::vector<std::string> names;
    TOwned<TObjectManager> m = MakeOwned<TObjectManager>();
    std::vector<TThing*> things;
    for (int i = 0; i < count; ++i) {
      names.push_back(std::to_string(i));
      things.push_back(MakeThing(freed, names.back()));
      m->Add(things.back());
    }
    // For 3 objects the list becomes 0, 1, 2, 1, 0, and for 40 it ends in 39, 20, 0; the repeats
    // must add nothing to the log.
    m->Add(things[count / 2]);
    m->Add(things.front());
    m->Clear();
    EXPECT_EQ(freed, names);
    EXPECT_EQ(m->GetCount(), 0);
  }
}

TEST(ObjectManager, TypedManagerAndClassReferenceConstruction) {
  std::vector<std::string> freed;
  TOwned<TThingList> list = MakeOwned<TThingList>();
  list->Add(MakeThing(freed, "x"));
  list->Add(MakeThing(freed, "y"));
  std::string names;
  // The typed manager iterates as TThing pointers, so Name is reached without a cast.
  for (TThing* t : *list) names += t->Name;
  EXPECT_EQ(names, "xy");
  EXPECT_EQ(list->GetItem(1)->Name, "y");
  // Two items make 0 and 1 the valid indexes; an index equal to the count raises.
  EXPECT_THROW(list->GetItem(2), EListError);
  EXPECT_TRUE(list->InheritsFrom(TObjectManager::StaticClass()));
  EXPECT_EQ(list->ClassName(), "TThingList");

  // The virtual constructor: a class reference builds the descendant.
  TClass cls = TObjectManager::StaticClass();
  TOwned<TObject> made(cls->Create());
  EXPECT_EQ(made->ClassName(), "TObjectManager");
  // Ownership is on by default for an object built through its class reference too, as for one
  // made with MakeOwned.
  EXPECT_TRUE(static_cast<TObjectManager*>(made.get())->OwnsObjects);
}

TEST(ObjectManager, IndexOfObjectAndIndexOfInheritedClass) {
  TOwned<TThing> a = MakeOwned<TThing>();
  TOwned<TThing> b = MakeOwned<TThing>();
  TOwned<TSpecialThing> special = MakeOwned<TSpecialThing>();
  // The object stands at 1 and 2, and the first position wins.
  EXPECT_EQ(IndexOfObject(b.get(), {a.get(), b.get(), b.get()}), 1);
  EXPECT_EQ(IndexOfObject(special.get(), {a.get(), b.get()}), -1);
  std::vector<TThing*> things{a.get(), special.get()};
  EXPECT_EQ(IndexOfObject(special.get(), things), 1);

  TClass otherThenBaseThenDerived[] = {TOther::StaticClass(), TThing::StaticClass(),
                                       TSpecialThing::StaticClass()};
  std::vector<TClass> classes(std::begin(otherThenBaseThenDerived),
                              std::end(otherThenBaseThenDerived));
  // A TSpecialThing also inherits from TThing, so the match is TThing at 1 and not its own class
  // at 2: list order decides, not closeness. The next check has the derived class first and gets
  // 0.
  EXPECT_EQ(IndexOfInheritedClass(special.get(), classes), 1);
  EXPECT_EQ(
      IndexOfInheritedClass(special.get(), {TSpecialThing::StaticClass(), TThing::StaticClass()}),
      0);
  // Inheritance is followed upwards alone: a TThing is no TSpecialThing. A null object matches no
  // class.
  EXPECT_EQ(IndexOfInheritedClass(a.get(), {TSpecialThing::StaticClass()}), -1);
  EXPECT_EQ(IndexOfInheritedClass(nullptr, classes), -1);
}

// Collects each message box as caption|text|buttons instead of showing it, so a test can compare
// the leak report as one string.
class LiveInstances : public ::testing::Test {
 protected:
  std::vector<std::string> Boxes;
  void SetUp() override {
    SetDebugMessageBoxHook(
        [this](const std::string& caption, const std::string& text, TMsgDlgButtons buttons) {
          Boxes.push_back(caption + "|" + text + "|" + std::to_string(buttons));
          return TMsgDlgBtn::OK;
        });
  }
  void TearDown() override {
    // Runs while the hook is still set, so a report raised here after a test that stopped early
    // lands in Boxes.
    FinaliseKelTBaseObject();
    // The hook captures this fixture and must not outlive it.
    SetDebugMessageBoxHook(nullptr);
    plat::ForceDebuggerPresent(std::nullopt);
  }
};

TEST_F(LiveInstances, CountedPerClassUnderADebuggerAndReportedWhenLeft) {
  plat::ForceDebuggerPresent(true);
  InitialiseKelTBaseObject();
  TOwned<TThing> a = MakeOwned<TThing>();
  TOwned<TOther> o = MakeOwned<TOther>();
  TOwned<TThing> b = MakeOwned<TThing>();
  TOwned<TSpecialThing> s = MakeOwned<TSpecialThing>();
  // Lines follow the order in which classes first appeared, and an object counts under its exact
  // class alone, so the TSpecialThing does not raise TThing above 2. The total is 2 + 1 + 1 = 4.
  EXPECT_EQ(ClassLiveCountLines(),
            (std::vector<std::string>{"TThing=2", "TOther=1", "TSpecialThing=1"}));
  EXPECT_EQ(TotalLiveInstanceCount(), 4);
  EXPECT_EQ(ClassLiveCountAt(0), 2);
  // Three classes have counts, so index 3 is the first one past the end.
  EXPECT_THROW(ClassLiveCountAt(3), EListError);

  b.reset();
  o.reset();
  s.reset();
  // A class whose count falls to 0 keeps its line and its place.
  EXPECT_EQ(ClassLiveCountLines(),
            (std::vector<std::string>{"TThing=1", "TOther=0", "TSpecialThing=0"}));

  // One TThing is still alive here, which brings the report; its owner frees it after counting has
  // ended.
  FinaliseKelTBaseObject();
  // The OK button alone.
  EXPECT_EQ(Boxes, std::vector<std::string>{"Kel Debug|Unfreed Objects. Check Debug Output|4"});
  EXPECT_TRUE(ClassLiveCountLines().empty());
}

TEST_F(LiveInstances, NoReportWhenEveryObjectWasFreed) {
  plat::ForceDebuggerPresent(true);
  InitialiseKelTBaseObject();
  {
    TOwned<TObjectManager> m = MakeOwned<TObjectManager>();
    m->Add(New<TThing>());
    m->Add(New<TThing>());
    EXPECT_EQ(ClassLiveCountLines(), (std::vector<std::string>{"TObjectManager=1", "TThing=2"}));
  }
  // Freeing the manager also freed the two things it owned, so both counts are back at 0.
  EXPECT_EQ(ClassLiveCountLines(), (std::vector<std::string>{"TObjectManager=0", "TThing=0"}));
  FinaliseKelTBaseObject();
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(LiveInstances, NothingCountedWithoutADebugger) {
  plat::ForceDebuggerPresent(false);
  InitialiseKelTBaseObject();
  // This object is alive at the finalise call, as in the test that gets a report, so the empty
  // Boxes comes from the absent debugger.
  TOwned<TThing> leaked = MakeOwned<TThing>();
  EXPECT_TRUE(ClassLiveCountLines().empty());
  FinaliseKelTBaseObject();
  EXPECT_TRUE(Boxes.empty());
}

TEST(DebugMessageBox, TheLineReachesTheErrorStreamWithOrWithoutABox) {
  testing::internal::CaptureStderr();
  // Without a hook there is nobody to ask, and the answer is OK.
  EXPECT_EQ(ShowDebugMessageBox("Kel Debug", "no box"), TMsgDlgBtn::OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kel Debug: no box\n");

  TMsgDlgButtons asked = 0;
  SetDebugMessageBoxHook([&](const std::string&, const std::string&, TMsgDlgButtons buttons) {
    asked = buttons;
    return TMsgDlgBtn::No;
  });
  testing::internal::CaptureStderr();
  // The buttons form a bit set; the hook must receive it unchanged, and its answer becomes the
  // return value.
  const TMsgDlgButtons yesNo = MsgDlgBit(TMsgDlgBtn::Yes) | MsgDlgBit(TMsgDlgBtn::No);
  EXPECT_EQ(ShowDebugMessageBox("Error", "a box", yesNo), TMsgDlgBtn::No);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: a box\n");
  EXPECT_EQ(asked, yesNo);
  // The hook refers to a local variable, so it is removed before the test returns.
  SetDebugMessageBoxHook(nullptr);
}
