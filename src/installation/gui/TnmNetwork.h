// The browser node of one bus network: number, tag name and interface state in the tree, the
// network's figures as a list row, the power calculator's results as its content, and the
// actions that open and close the network on the gateway server.
#pragma once

#include <cstdint>
#include <string>

#include "installation/gui/TNodeManager.h"

class TZarnNetwork;

// A read of a network's status the gateway refused, left unanswered or answered unreadably, on
// whatever road: the network stays as the model held it (running after an open the gateway
// took), and the gateway's answer is told under the message. Its parameters: the network's tag
// name and number.
inline constexpr int32_t StatusNotReadMessage = 20095;
// A save of the network's labelling languages the gateway refused or left unanswered: the
// languages and the default shown are those the gateway holds, and its answer is told under the
// message.
inline constexpr int32_t LanguagesNotSavedMessage = 20103;

class TnmNetwork : public TnmBASE {
  KEL_CLASS(TnmNetwork, TnmBASE)
 public:
  TnmNetwork();

  TZarnNetwork* Network() const;

  void UpdateTreeNode() override;
  void UpdatedOutsideWork() override;
  void UpdateListItem() override;
  void AddChildNodes(bool& known) override;
  void ShowContent() override;
  void Add() override {}
  void Edit() override;
  void Delete() override;
  void BuildPopupMenu(QMenu* menu) override;
  void UpdateSelectionState() override { UpdatePopupStates(); }
  TPersistableObject* ActiveTarget() override;

  void OpenNetwork();
  void CloseNetwork();
  void SetProjectAll();
  // Tag names of another network's applications, groups and levels copied into this one.
  void CopyTags();
  // The network takes a number no network of the project uses.
  void Readdress();
  // The network label explorer on the network's languages, modal.
  void EditLabels();
  void UpdatePopupStates();
  void SetProjectProgress(const std::string& text);

  // The tree caption: Network (254) - HOME (running).
  std::string TreeCaption();
  // The heading of the shown network: its name and how the gateway reaches it.
  std::string Heading();
  // As the gateway last answered; MayRun also when it never answered.
  bool IsRunning();
  bool MayRun();

 private:
  void DeleteNetwork();
};

// One result of the network's power calculator as a list row.
class TnmCalculatorResultItem : public TNodeManager {
  KEL_CLASS(TnmCalculatorResultItem, TNodeManager)
 public:
  void UpdateListItem() override;
};

// The network actions' messages, and the three further ones registered beside them.
void InitialiseNetworkNodeMessages();
void FinaliseNetworkNodeMessages();
