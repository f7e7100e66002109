// The page the main window shows while no project is open: links to create a project and to
// open one, and the recently used project files. A clicked link runs its command a moment
// later, once the click has been handled, since the command replaces the page itself.
#pragma once

#include <QImage>
#include <QTextBrowser>
#include <QTimer>
#include <string>
#include <vector>

#include "olva/gui/TOlvaPage.h"

// The HTML view of the page: its "standard:" pictures are asked of the page.
class THTMLViewer : public QTextBrowser {
  Q_OBJECT
 public:
  explicit THTMLViewer(QWidget* parent = nullptr);
  std::function<QImage(const std::string& source)> OnImageRequest;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

class TStartUpForm : public TOlvaPage {
  Q_OBJECT
 public:
  TStartUpForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);

  THTMLViewer* HTMLViewer;
  QTimer* ActionTrigger;

  // The picture a source of the page names; a null image for any other source.
  QImage HTMLViewerImageRequest(const std::string& source) const;
  // Keeps the target and starts the trigger.
  void HTMLViewerHotSpotClick(const std::string& target);
  void ActionTriggerTimer();
  const std::string& GetPendingTarget() const { return PendingTarget; }

 protected:
  void FormCreate() override;

 private:
  // For "standard:New", "standard:Open" and "standard:Data".
  QImage Images[3];
  std::string PendingTarget;
};

// The page's template with "%HISTORY_LIST%" (any case) replaced by the list of the files.
std::string StartPageText(const std::vector<std::string>& recentFiles);
// One paragraph per file, or the note that the list is empty.
std::string StartPageHistoryList(const std::vector<std::string>& recentFiles);

// Registers the page class.
void InitialiseStartUpForm();
