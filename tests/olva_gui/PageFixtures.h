// The unit project of the model tests with its built-in words, held by a unit link as the
// data module holds it; the
// pages made on it; and the modal seam answering message boxes from a queue while it records
// every text it was shown; a wave output that records what it is given.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DialogText.h"
#include "keshgui/ModalSeam.h"
#include "olva/audio/TWaveSink.h"
#include "olva/ModelFixtures.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/model/TdornFirmwareUnit.h"

// Records the buffers played, at once.
class TCaptureSink : public TWaveSink {
 public:
  explicit TCaptureSink(std::vector<TByteArray>& played) : Played(played) {}
  void Play(const TWaveFormatEx&, const uint8_t* samples, size_t count,
            const std::atomic<bool>&) override {
    std::lock_guard<std::mutex> g(Lock);
    Played.emplace_back(samples, samples + count);
  }

 private:
  std::mutex Lock;
  std::vector<TByteArray>& Played;
};

struct TLinkOwner final : IKeshComponentOwner {
  bool ComponentDestroying() const override { return false; }
};

struct TPageFixture : ::testing::Test {
  TLinkOwner Owner;
  TUnitProject Project;
  TdornFirmwareUnit* Unit = Project.Unit.get();
  decltype(&*Project.Network254) Network254 = &*Project.Network254;
  TOwned<TKeshObjectLink> UnitLink = MakeOwned<TKeshObjectLink>(&Owner);
  TOlvaPageLinks Links;
  std::unique_ptr<TOlvaPage> Page;
  // What the message boxes and numbered errors said, and the answers to give them in turn
  // (a standard button of a message box; none left: the box is closed without an answer).
  std::vector<std::string> Shown;
  std::deque<QMessageBox::StandardButton> Answers;

  void SetUp() override {
    // The built-in words, as every loaded project has them.
    Unit->AfterLoad();
    UnitLink->SetKeshObject(Unit);
    Links.FirmwareUnitLink = UnitLink.get();
    SetModalAnswerer([this](QDialog& dialog) { Answer(dialog); });
  }
  void TearDown() override {
    Page.reset();
    SetModalAnswerer(nullptr);
    SetWaveSinkFactory(nullptr);
    UnitLink->SetKeshObject(nullptr);
    UnitLink.reset();
  }

  // The registered page of that class, activated on the unit link.
  template <class P>
  P* MakePage(const char* className) {
    Page.reset(CreateEditorPage(className, Links));
    EXPECT_NE(Page, nullptr) << className;
    auto* page = dynamic_cast<P*>(Page.get());
    EXPECT_NE(page, nullptr) << className;
    if (page) page->resize(720, 560);
    return page;
  }

  void Answer(QDialog& dialog) {
    Shown.push_back(DialogText(dialog));
    if (Answers.empty()) return;
    QMessageBox::StandardButton answer = Answers.front();
    Answers.pop_front();
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
      if (QAbstractButton* button = box->button(answer)) button->click();
  }
};
