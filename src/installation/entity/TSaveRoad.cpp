#include "installation/entity/TSaveRoad.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TextLines.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/commands/QaldoReplyRules.h"

namespace {

// A save of a road that has not answered yet, the project's debt as it stood before it.
struct TSaveUnderWay {
  const TProject* Project;
  bool OwedBefore;
  TSaveUnderWay* Outer;
};
thread_local TSaveUnderWay* SavesUnderWay = nullptr;
// The innermost road under way.
thread_local TSaveRoad* RoadsUnderWay = nullptr;

std::string SavedBy(bool database) { return database ? "The project database" : "The unit"; }

}  // namespace

TSaveRoad::TSaveRoad(bool database, TProject* project) : TSaveRoad(SavedBy(database), project) {}

TSaveRoad::TSaveRoad(std::string subject, TProject* project)
    : Subject(std::move(subject)), Project(project), Outer(RoadsUnderWay) {
  RoadsUnderWay = this;
}

TSaveRoad::~TSaveRoad() { RoadsUnderWay = Outer; }

std::string WhatStoodText() {
  std::vector<const TSaveRoad*> roads;
  for (const TSaveRoad* road = RoadsUnderWay; road; road = road->Outer)
    if (road->HasStood) roads.insert(roads.begin(), road);
  // One sentence for each who saved, in the order they first did.
  std::vector<std::pair<std::string, std::vector<std::string>>> saved;
  for (const TSaveRoad* road : roads) {
    auto by = std::find_if(saved.begin(), saved.end(),
                           [road](const auto& subject) { return subject.first == road->Subject; });
    if (by == saved.end()) by = saved.insert(saved.end(), {road->Subject, {}});
    for (const std::string& caption : road->StoodCaptions)
      if (std::find(by->second.begin(), by->second.end(), caption) == by->second.end())
        by->second.push_back(caption);
  }
  std::string text;
  for (auto& [subject, captions] : saved) {
    // A save told by no caption is told as "values" only where none of its kind is named.
    const bool named = std::any_of(captions.begin(), captions.end(),
                                   [](const std::string& c) { return !c.empty(); });
    captions.erase(std::remove(captions.begin(), captions.end(), std::string()), captions.end());
    // A caption that begins with "the " says the whole change ("the deletion of ...").
    const bool whole = named && captions.front().rfind("the ", 0) == 0;
    text += (text.empty() ? "" : " ") + subject + (whole ? " has saved " : " has saved the new ") +
            (named ? JoinTextLines(captions, ", ") : std::string("values")) + ".";
  }
  return text;
}

void TSaveRoad::Save(const std::function<void()>& save, const std::string& caption) {
  TSaveUnderWay underWay{Project, Project && Project->SaveOwed, SavesUnderWay};
  SavesUnderWay = &underWay;
  // From here the gateway may hold what its project file has not taken: a project save is
  // owed until one goes through.
  if (Project) Project->SaveOwed = true;
  TSendWatch watch;
  try {
    save();
  } catch (const ERoadSavedThenFailed& e) {
    SavesUnderWay = underWay.Outer;
    HasStood = true;
    StoodCaptions.push_back(caption);
    if (caption.empty() || e.Failure.empty()) throw;
    const std::string told = WhatStoodText() + " What follows the save failed: " + e.Failure;
    throw ERoadSavedThenFailed(Project && Project->SaveOwed ? told + ProjectNotSavedText() : told,
                               told, e.Lost, e.Failure);
  } catch (const EQaldoUnitSavedThenFailed&) {
    SavesUnderWay = underWay.Outer;
    HasStood = true;
    StoodCaptions.push_back(caption);
    throw;
  } catch (const std::exception& e) {
    SavesUnderWay = underWay.Outer;
    // A save refused left the gateway as it was; one the link cut may have been taken.
    if (Project && !IsConnectionLoss(e)) Project->SaveOwed = underWay.OwedBefore;
    throw;
  } catch (...) {
    SavesUnderWay = underWay.Outer;
    throw;
  }
  SavesUnderWay = underWay.Outer;
  if (!watch.Sent() && watch.LeftAlone()) {
    // Every write of it was one the installer left alone: the gateway holds what it held, and
    // owes the project nothing for it.
    if (Project) Project->SaveOwed = underWay.OwedBefore;
    return;
  }
  HasStood = true;
  StoodCaptions.push_back(caption);
}

bool ProjectSaveOwedForWhatStood(const TProject* project) {
  if (!project) return false;
  // The outermost save under way knows what the project owed before any of them.
  const TSaveUnderWay* outermost = nullptr;
  for (const TSaveUnderWay* save = SavesUnderWay; save; save = save->Outer)
    if (save->Project == project) outermost = save;
  return outermost ? outermost->OwedBefore : project->SaveOwed;
}

void TSaveRoad::SaveStood(const std::string& caption) {
  if (Project) Project->SaveOwed = true;
  HasStood = true;
  StoodCaptions.push_back(caption);
}

void TSaveRoad::Run(const std::function<void()>& steps, const std::string& undone) {
  try {
    steps();
  } catch (const EQaldoUnitSavedThenFailed&) {
    throw;
  } catch (const std::exception& e) {
    const bool half = dynamic_cast<const EQaldoHalfObjectTold*>(&e);
    const std::string untold = half ? UntoldHalfObject() : std::string();
    if (!HasStood || (half && untold.empty())) throw;
    const std::string why = half ? untold : std::string(e.what());
    const std::string failure = undone.empty() ? why : undone + ": " + why;
    const std::string told = WhatStoodText() + " What follows the save failed: " + failure;
    throw ERoadSavedThenFailed(Project && Project->SaveOwed ? told + ProjectNotSavedText() : told,
                               told, !half && IsConnectionLoss(e), failure);
  }
}

void TSaveRoad::SaveValues(const std::vector<TValue>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    try {
      Save(values[i].Write, values[i].Caption);
    } catch (const EQaldoUnitSavedThenFailed&) {
      throw;
    } catch (const EQaldoHalfObjectTold&) {
      throw;
    } catch (const EQaldoObjectGone&) {
      // Nothing of the change stands on an object the gateway no longer holds.
      throw;
    } catch (const std::exception& e) {
      if (!HasStood) throw;
      std::vector<std::string> names, captions;
      for (size_t j = i; j < values.size(); ++j) {
        // A value written by several saves is named once.
        if (std::find(names.begin(), names.end(), values[j].Name) == names.end())
          names.push_back(values[j].Name);
        if (std::find(captions.begin(), captions.end(), values[j].Caption) == captions.end())
          captions.push_back(values[j].Caption);
      }
      const bool lost = IsConnectionLoss(e);
      throw EQaldoChangeStoodInPart(
          NotStoodText(captions, e.what(), lost, Project && Project->SaveOwed),
          NotStoodText(captions, e.what(), lost, false), lost, names);
    }
  }
}

void TSaveRoad::SaveOnBothSides(const TTwoSided& change) {
  const bool owedBefore = Project && Project->SaveOwed;
  const bool stoodBefore = HasStood;
  const size_t captionsBefore = StoodCaptions.size();
  const TValue* cut = &change.Running;
  auto stood = [&] {
    if (change.Stood) change.Stood();
  };
  try {
    Save(change.Running.Write, change.Running.Caption);
    for (const TValue& value : change.Database) {
      cut = &value;
      Save(value.Write, value.Caption);
    }
  } catch (const EQaldoUnitSavedThenFailed&) {
    throw;
  } catch (const EQaldoHalfObjectTold&) {
    throw;
  } catch (const std::exception& e) {
    // A database delete answered that another program deleted the object already: once the
    // take-back put right what the running side's delete met, the delete stands, told as that.
    const auto* gone = dynamic_cast<const EQaldoObjectGone*>(&e);
    const bool goneAtDelete = gone && gone->Deleting && cut != &change.Running;
    if (cut == &change.Running && !IsUnknownOutcome(e)) {
      // Refused: neither side took anything of the change.
      if (!HasStood) throw;
      throw EQaldoChangeStoodInPart(
          NotStoodText({cut->Caption}, e.what(), false, Project && Project->SaveOwed),
          NotStoodText({cut->Caption}, e.what(), false, false), false, {cut->Name});
    }
    // Nothing of the change stands once it is taken back: it is no longer told as saved.
    StoodCaptions.resize(captionsBefore);
    HasStood = stoodBefore;
    const bool lost = IsConnectionLoss(e);
    std::string text = lost                  ? "The connection was lost before the gateway took "
                       : IsUnknownOutcome(e) ? "The gateway did not say whether it took "
                                             : "The gateway did not take ";
    text += change.Lead + cut->Caption + ": " + e.what() + ".";
    auto hold = [&](const std::exception* untold) {
      // The change stood after all: the model takes it, the installer hears of it and the
      // project is saved.
      auto stoodLater = [whole = change.Whole, later = change.StoodLater] {
        if (later) later();
        throw EQaldoChangeStoodLater("The gateway holds " + whole + ".");
      };
      THeldRepairStep gone;
      if (change.Gone)
        gone = [step = change.Gone, stoodLater](TQaldoCommunicator* on) {
          step(on);
          stoodLater();
        };
      // Whichever way it ends, the installer hears of it: taken back as told, or not.
      HoldRepair(
          change.Communicator, change.Object, "the change taken back, to " + change.AsWas,
          [takeBack = change.TakeBack, stoodLater](TQaldoCommunicator* on) {
            if (takeBack(on)) stoodLater();
          },
          !change.StoodLater, change.SavedProject, gone);
      // A take-back whose read the gateway answered without saying what it holds is tried again
      // at the installer's next action: the gateway did answer.
      text += untold && dynamic_cast<const EQaldoNothingTold*>(untold)
                  ? " The gateway did not say what it holds (" + ReasonInSentence(untold->what()) +
                        "): the change is taken back, to " + change.AsWas +
                        ", once it says, at the next action."
                  : " Once the gateway answers again the change is taken back, to " + change.AsWas +
                        ".";
    };
    if (lost) {
      hold(nullptr);
    } else {
      bool takenBack = false;
      bool wholeAfterAll = false;
      try {
        if (change.TakeBack(change.Communicator)) {
          // Both sides hold the change whole: it stood after all.
          StoodCaptions.push_back(change.Running.Caption);
          for (const TValue& value : change.Database) StoodCaptions.push_back(value.Caption);
          HasStood = true;
          if (Project) Project->SaveOwed = true;
          stood();
          wholeAfterAll = true;
        } else {
          takenBack = true;
        }
      } catch (const std::exception& back) {
        if (IsUnknownOutcome(back))
          hold(&back);
        else
          text += " The gateway refused to take the change back (" + ReasonInSentence(back.what()) +
                  "): " + change.Apart + ".";
      }
      if (wholeAfterAll && goneAtDelete) throw;
      if (wholeAfterAll) return;
      if (takenBack) {
        // The gateway holds what it held before the change.
        if (Project) Project->SaveOwed = owedBefore;
        text += " The change was taken back: the gateway holds " + change.AsWas + ", as before.";
        // A read that fails after it takes nothing back: it is told as what it is.
        if (change.ReadBack) {
          try {
            change.ReadBack();
          } catch (const std::exception& read) {
            text +=
                " What the gateway holds could not be read back: " + ReasonInSentence(read.what()) +
                ".";
          }
        }
      }
    }
    if (!HasStood) throw EChangeTakenBack(text, lost);
    std::vector<std::string> names{change.Running.Name};
    for (const TValue& value : change.Database) names.push_back(value.Name);
    const std::string told = WhatStoodText() + " " + text;
    throw EQaldoChangeStoodInPart(
        Project && Project->SaveOwed ? told + ProjectNotSavedText() : told, told, lost, names);
  }
  stood();
}

namespace {

const char* const ProjectLostText =
    "\r\n\r\nThe project was not saved on the gateway: the new values live in the gateway's "
    "memory only. Save again once the gateway can be reached.";

}  // namespace

std::string ProjectNotSavedText() { return ProjectLostText; }

std::string NotStoodText(const std::vector<std::string>& notStood, const std::string& failure,
                         bool lost, bool projectLost) {
  const std::string rest = "the new " + JoinTextLines(notStood, ", ");
  std::string text = WhatStoodText() + " ";
  if (lost)
    text += "The connection was lost before it saved " + rest + ": " + failure +
            ". What the gateway holds is read back once it can be reached.";
  else
    text += "It did not save " + rest + ": " + failure;
  if (projectLost) text += ProjectLostText;
  return text;
}

std::string SavedThenFailedText(bool database, const std::string& failure, bool projectLost) {
  std::string text =
      SavedBy(database) + " has saved the new values. What follows the save failed: " + failure;
  if (projectLost) text += ProjectLostText;
  return text;
}
