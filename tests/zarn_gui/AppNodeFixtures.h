// The browser on the demonstration project with the network's nodes expanded on demand: the
// applications node and the nodes below it, found by their captions.
#pragma once

#include <QDialog>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "TobrinFixtures.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "keshgui/ModalSeam.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"

class AppNodeTest : public DemoBrowser {
 protected:
  void TearDown() override {
    SetModalAnswerer(nullptr);
    // Unit dialogs a test opened.
    TApplicationManager* manager = CurrentApplicationManager();
    for (TDialogDirector* director : manager->OpenDirectors) director->SetFinished(true);
    if (!manager->OpenDirectors.empty()) manager->DirectorFinished(manager->OpenDirectors.front());
    DemoBrowser::TearDown();
  }
  TZarnNetwork* Ground() { return Node->Network(); }
  TZarnApplication* Lighting() { return Ground()->Applications->Find(56); }

  // The child of the node whose caption starts with the text, its children made; none when
  // there is none.
  TTreeNode* Child(TTreeNode* parent, const std::string& caption) {
    parent->setExpanded(true);
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0).toStdString().rfind(caption, 0) == 0) return parent->child(i);
    return nullptr;
  }
  // The node at the path of captions below the network, each caption's start.
  TTreeNode* Path(const std::vector<std::string>& captions) {
    TTreeNode* node = Node->TreeNode;
    for (const std::string& caption : captions) {
      node = node ? Child(node, caption) : nullptr;
    }
    return node;
  }
  std::vector<std::string> ChildTexts(TTreeNode* parent) {
    std::vector<std::string> texts;
    for (int i = 0; i < parent->childCount(); ++i)
      texts.push_back(parent->child(i)->text(0).toStdString());
    return texts;
  }
  void Select(TTreeNode* node) { Form->TreeView1->setCurrentItem(node); }
  std::vector<std::string> Row(int index) {
    std::vector<std::string> texts;
    QTreeWidgetItem* row = Form->lsvMain->topLevelItem(index);
    for (int column = 0; row && column < row->columnCount(); ++column)
      texts.push_back(row->text(column).toStdString());
    while (!texts.empty() && texts.back().empty()) texts.pop_back();
    return texts;
  }
  int RowCount() { return Form->lsvMain->topLevelItemCount(); }
  // The lines the simulator received since the mark, holding the text.
  int SimLines(const std::string& text, size_t from = 0) {
    const std::vector<std::string> lines = Server->ReceivedLines();
    int count = 0;
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) ++count;
    return count;
  }
  size_t SimMark() { return Server->ReceivedLines().size(); }
  // A unit as a network scan finds it.
  TZarnUnit* AddPhysicalUnit(int32_t address, const std::string& type) {
    TZarnUnit* unit = Ground()->PhysicalUnits->CreateUnit();
    unit->SetUnitType(type);
    unit->SetUnitAddress(address);
    unit->SetAddress(address);
    return unit;
  }
};

// A unit dialog stand-in that shows a form of its own.
class TddUnitStandIn : public TddFoundationObject {
  KEL_CLASS(TddUnitStandIn, TddFoundationObject)
 public:
  void CreateForm() override { Form = new QDialog; }
};

// Opens a stand-in unit dialog through the application manager, as a unit node does.
inline TDialogDirector* OpenUnitDialog(TZarnUnit* unit) {
  CurrentApplicationManager()->OpenDirector(unit, TddUnitStandIn::StaticClass());
  return CurrentApplicationManager()->OpenDirectors.back();
}
