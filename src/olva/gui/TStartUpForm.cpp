/*
 * Builds the start page as HTML text, shows it in a text browser and turns clicks on its links
 * into commands of the main window. FormCreate loads the pictures, fills the template with the
 * recent files and hands the text to the viewer, which asks the page for the "standard:" pictures.
 * A click takes two steps: HTMLViewerHotSpotClick stores the target and starts the timer, then
 * ActionTriggerTimer matches the target to a command and passes that to AfterWork. File names are
 * escaped for display and percent-encoded in links, and the encoding is undone when the command is
 * built.
 */
#include "olva/gui/TStartUpForm.h"

#include <QUrl>
#include <QVBoxLayout>
#include <cctype>

#include "olva/gui/OlvaImages.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TWupFileList.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"

namespace {

// The page's template, kept with the program as its resource "STARTUP_HTM".
const char* const StartupHtm = R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<HTML>
<HEAD>
<STYLE TYPE="text/css">
BODY { font-family: Verdana; font-size: 12pt; background-color: #FFFFFF; }
A:link { color: #000080; }
A:visited { color: #000080; }
A:active { color: #0000FF; }
.TitleBack { background-color: #00004F; }
.TitleText { color: #FFFFFF; font-size: 14pt; font-weight: bold; }
.Summary { background-color: #F0F0F0; color: #404040; font-size: 10pt; }
.HistoryFileName { font-style: italic; font-size: 10pt; color: #808080; }
.HistoryNoFiles { font-style: italic; font-size: 10pt; background-color: #F7F7F7; margin-left: 30px; margin-top: 5px; padding: 2px; }
</STYLE>
</HEAD>
<BODY>
<TABLE WIDTH="100%" CELLSPACING="0" CELLPADDING="6" BORDER="0">
<TR><TD COLSPAN="2" CLASS="TitleBack"><SPAN CLASS="TitleText">Available Actions</SPAN></TD></TR>
<TR>
<TD WIDTH="50%" VALIGN="top">
<P><A HREF="action:NewProject"><IMG SRC="standard:New" BORDER="0"></A> <A HREF="action:NewProject">Create New Project</A></P>
<P CLASS="Summary">This will launch the New Project Wizard. The New Project Wizard steps you through the process of creating a new Olva Project.</P>
</TD>
<TD WIDTH="50%" VALIGN="top">
<P><A HREF="action:OpenProject"><IMG SRC="standard:Open" BORDER="0"></A> <A HREF="action:OpenProject">Open Existing Project File</A></P>
<P CLASS="Summary">This will launch the Open Project Dialog. The Open Project Dialog gives you access to the computer's file system so you can select an existing .OLV configuration file to open.</P>
</TD>
</TR>
<TR><TD COLSPAN="2" CLASS="TitleBack"><SPAN CLASS="TitleText">Recent Projects</SPAN></TD></TR>
<TR><TD COLSPAN="2">%HISTORY_LIST%</TD></TR>
</TABLE>
</BODY>
</HTML>
)";

constexpr const char* HistoryPlaceholder = "%HISTORY_LIST%";
// Compared with the upper-cased target, so it is in upper case too. Its 19 characters, "="
// included, are the count ActionTriggerTimer uses to cut off the file name, so the two change
// together.
constexpr const char* OpenProjectPrefix = "ACTION:OPENPROJECT=";

// The file name without folder and extension.
std::string BaseName(const std::string& path) {
  // The folder goes first, so that a dot in a folder name is not taken for the start of the
  // extension: "C:\Jobs.old\Main.v2.olv" gives "Main.v2", and "/jobs.old/Main" gives "Main".
  size_t separator = path.find_last_of("/\\");
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A file name may hold characters that HTML reads as markup.
std::string Escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A file name in a link: percent-encoded, so that "#", "%" or "?" in it stay part of the name
// when the link is clicked.
std::string LinkTarget(const std::string& fileName) {
  // The encoding also turns a quote into "%22", which keeps it from ending the HREF attribute. The
  // result is plain ASCII, so reading it as Latin-1 loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(fileName), "/\\:"))
      .toStdString();
}

}  // namespace

// --- the view

THTMLViewer::THTMLViewer(QWidget* parent) : QTextBrowser(parent) {
  // With link opening off, a click still emits anchorClicked, but the browser does not try to load
  // an "action:" address as a document.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant THTMLViewer::loadResource(int type, const QUrl& name) {
  QVariant resource;
  RunReporting([&] {
    if (type != QTextDocument::ImageResource || !OnImageRequest) {
      resource = QTextBrowser::loadResource(type, name);
      return;
    }
    const QImage image = OnImageRequest(name.toString().toStdString());
    if (!image.isNull()) resource = image;
  });
  return resource;
}

// --- the page text

std::string StartPageHistoryList(const std::vector<std::string>& recentFiles) {
  if (recentFiles.empty())
    return "<DIV CLASS=\"HistoryNoFiles\">This list is empty as no Project Files have been "
           "opened recently. Once you have edited a Project File, this area will show a list of "
           "recently edited Project Files.</DIV>";
  std::string list;
  for (const std::string& file : recentFiles) {
    const std::string link = LinkTarget(file);
    list += "<P><A HREF=\"action:OpenProject=" + link +
            "\"><IMG SRC=\"standard:Data\" BORDER=\"0\"></A> <A HREF=\"action:OpenProject=" + link +
            "\">" + Escaped(BaseName(file)) + "</A><font CLASS=\"HistoryFileName\"> (" +
            Escaped(file) + ")</font></P>";
  }
  return list;
}

std::string StartPageText(const std::vector<std::string>& recentFiles) {
  const std::string list = StartPageHistoryList(recentFiles);
  std::string text = StartupHtm;
  const std::string placeholder = HistoryPlaceholder;
  // The search resumes behind the inserted list. A file name that itself holds "%HISTORY_LIST%"
  // appears as text in that list, and searching it again would insert the list into itself without
  // end.
  for (size_t at = UpperCase(text).find(placeholder); at != std::string::npos;
       at = UpperCase(text).find(placeholder, at + list.size()))
    text.replace(at, placeholder.size(), list);
  return text;
}

// --- the page

TStartUpForm::TStartUpForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("StartUpForm");
  SetHelpContext(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  HTMLViewer = new THTMLViewer(this);
  HTMLViewer->setObjectName("HTMLViewer");
  HTMLViewer->setFrameShape(QFrame::NoFrame);
  HTMLViewer->setFont(QFont("Tahoma"));
  layout->addWidget(HTMLViewer);
  HTMLViewer->OnImageRequest = [this](const std::string& source) {
    return HTMLViewerImageRequest(source);
  };
  connect(HTMLViewer, &QTextBrowser::anchorClicked, this, Reporting([this](const QUrl& url) {
            HTMLViewerHotSpotClick(url.toString(QUrl::FullyEncoded).toStdString());
          }));
  ActionTrigger = new QTimer(this);
  ActionTrigger->setObjectName("ActionTrigger");
  ActionTrigger->setInterval(100);
  // The timer would repeat; ActionTriggerTimer stops it at its first tick, so one click leads to
  // one command.
  ActionTrigger->setSingleShot(false);
  connect(ActionTrigger, &QTimer::timeout, this, Reporting([this] { ActionTriggerTimer(); }));
}

void TStartUpForm::FormCreate() {
  // The order fixes the slots HTMLViewerImageRequest reads: New, Open, Data. They are filled
  // before setHtml, since showing the page is what requests the pictures.
  const int images[3] = {3, 4, 7};
  for (int i = 0; i < 3; ++i)
    Images[i] = Cmd_Lge_Act_Images(images[i]).pixmap(LargeImageSize, LargeImageSize).toImage();
  std::vector<std::string> files;
  if (TMainForm* mainForm = OlvaMainForm()) files = mainForm->WupFileList->Files();
  HTMLViewer->setHtml(QString::fromStdString(StartPageText(files)));
}

QImage TStartUpForm::HTMLViewerImageRequest(const std::string& source) const {
  const std::string name = UpperCase(source);
  if (name == "STANDARD:NEW") return Images[0];
  if (name == "STANDARD:OPEN") return Images[1];
  if (name == "STANDARD:DATA") return Images[2];
  return {};
}

void TStartUpForm::HTMLViewerHotSpotClick(const std::string& target) {
  PendingTarget = target;
  // Starting a running timer restarts its 100 ms, so a second click within that time replaces the
  // first target instead of adding a command.
  ActionTrigger->start();
}

void TStartUpForm::ActionTriggerTimer() {
  ActionTrigger->stop();
  TMainForm* mainForm = OlvaMainForm();
  if (!mainForm) return;
  const std::string target = PendingTarget;
  const std::string upper = UpperCase(target);
  std::function<void()> command;
  if (upper == "ACTION:NEWPROJECT") {
    command = [mainForm] { mainForm->NewProject(); };
  } else if (upper == "ACTION:OPENPROJECT") {
    command = [mainForm] { mainForm->OpenProjectWithDialog(); };
  } else if (upper.size() >= 20 && upper.compare(0, 19, OpenProjectPrefix) == 0) {
    // The name is cut from the target as clicked, not from the upper-cased copy, to keep its case.
    // "action:OpenProject=/jobs/A%231.olv" leaves "/jobs/A%231.olv" after 19 characters and
    // "/jobs/A#1.olv" after decoding. With nothing behind "=" the target has 19 characters and
    // matches no command.
    const std::string fileName =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(target.substr(19))).toStdString();
    // Captures the window pointer and the name by value and nothing of the page, which may be gone
    // when the command runs.
    command = [mainForm, fileName] { mainForm->OpenRecentProject(fileName); };
  }
  if (!command) return;
  // The command replaces this page: it runs from the main window, once this handler and any
  // work under way are over.
  AfterWork(mainForm, [command] {
    // A command that fails is told, and the main window's rules still follow it.
    RunReporting(command);
    if (TMainForm* form = OlvaMainForm()) form->UpdateActions();
  });
}

void InitialiseStartUpForm() { RegisterEditorPage<TStartUpForm>(); }
