/*
 * Turns picture numbers into icons and paints the program's own ground and banner. The three
 * public lookups each pass their table to ImageAt, which checks the index and leaves the choice
 * between theme and style to ImageOf. The tables hold only names and enum values, so no icon is
 * made before the application object exists. The painting functions use none of this and share
 * only the ground.
 */
#include "olva/gui/OlvaImages.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <array>

namespace {

struct TImageSource {
  const char* ThemeName;  // null: the list has no picture there
  // Read only when ThemeName is set, so the SP_CustomBase of the empty slots is just a filler.
  QStyle::StandardPixmap Fallback;
};

// Tries the desktop theme, then the style's picture for the slot, then the plain file icon. The
// lookup is made afresh on each call.
QIcon ImageOf(const TImageSource& source) {
  if (!source.ThemeName) return {};
  QIcon icon = QIcon::fromTheme(source.ThemeName);
  if (icon.isNull()) icon = QApplication::style()->standardIcon(source.Fallback);
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

// N is deduced from the table, so the range check follows when a table's size changes.
template <size_t N>
QIcon ImageAt(const std::array<TImageSource, N>& list, int index) {
  // An index outside the table gives a null icon, just as an empty slot does: for the 16 screen
  // pictures, -1, 0 and 16 all answer with no picture.
  if (index < 0 || static_cast<size_t>(index) >= N) return {};
  return ImageOf(list[static_cast<size_t>(index)]);
}

// The position in the array is the picture's number, so slot 0 stays as an empty entry to let the
// pictures count from 1.
const std::array<TImageSource, 16> ScreenImageSources = {{
    {nullptr, QStyle::SP_CustomBase},
    {"weather-clear", QStyle::SP_DialogYesButton},                   // 1 lighting devices
    {"mail-message-new", QStyle::SP_FileDialogDetailedView},         // 2 messages
    {"document-properties", QStyle::SP_ComputerIcon},                // 3 the project
    {"preferences-system", QStyle::SP_BrowserReload},                // 4 mode
    {"audio-volume-high", QStyle::SP_MediaVolume},                   // 5 a message
    {"call-start", QStyle::SP_DriveNetIcon},                         // 6 telephony
    {"system-users", QStyle::SP_DirHomeIcon},                        // 7 users
    {"folder", QStyle::SP_DirIcon},                                  // 8 project details
    {"audio-x-generic", QStyle::SP_MediaPlay},                       // 9 audio
    {"avatar-default", QStyle::SP_FileDialogInfoView},               // 10 installer
    {"mail-send", QStyle::SP_ArrowForward},                          // 11 notification
    {"system-run", QStyle::SP_CommandLink},                          // 12 operation
    {"dialog-warning", QStyle::SP_MessageBoxWarning},                // 13 security events
    {"security-high", QStyle::SP_MessageBoxCritical},                // 14 security zones
    {"accessories-text-editor", QStyle::SP_FileDialogContentsView},  // 15 custom words
}};

// The empty slots 8 to 12 and 14 to 19 keep close at 13, the standard paste at 20 and dialling at
// 21. Removing one would shift every later number.
const std::array<TImageSource, 22> LargeImageSources = {{
    {"edit-cut", QStyle::SP_DialogDiscardButton},    // 0 cut
    {"edit-copy", QStyle::SP_FileDialogNewFolder},   // 1 copy
    {"edit-paste", QStyle::SP_DialogApplyButton},    // 2 paste
    {"document-new", QStyle::SP_FileIcon},           // 3 new
    {"document-open", QStyle::SP_DialogOpenButton},  // 4 open
    {"document-save", QStyle::SP_DialogSaveButton},  // 5 save
    {"go-jump", QStyle::SP_ArrowRight},              // 6 transfer to unit
    {"text-x-generic", QStyle::SP_FileIcon},         // 7 a project file
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {"window-close", QStyle::SP_DialogCloseButton},  // 13 close
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {nullptr, QStyle::SP_CustomBase},
    {"edit-paste", QStyle::SP_DialogApplyButton},  // 20 the standard paste
    {"call-start", QStyle::SP_DriveNetIcon},       // 21 dial a remote network
}};

const std::array<TImageSource, 1> WizardImageSources = {{
    {"document-new", QStyle::SP_FileIcon},  // 0 a new project
}};

}  // namespace

QIcon WizardImages(int index) { return ImageAt(WizardImageSources, index); }

QIcon ScreenImages(int index) { return ImageAt(ScreenImageSources, index); }

QIcon Cmd_Lge_Act_Images(int index) { return ImageAt(LargeImageSources, index); }

void PaintProgramGround(QPainter& painter, const QRect& area) {
  // Both ends have the same x, so the colour changes only from top to bottom, and an area of any
  // height runs through the full range.
  QLinearGradient ground(area.topLeft(), area.bottomLeft());
  ground.setColorAt(0, QColor(0, 0, 79));
  ground.setColorAt(1, QColor(30, 60, 140));
  painter.fillRect(area, ground);
}

QPixmap AboutBannerPicture() {
  QPixmap picture(120, 380);
  QPainter painter(&picture);
  // Painted before the painter is turned: afterwards the upright 120 x 380 rectangle would cover
  // only the lowest 120 rows of the picture.
  PaintProgramGround(painter, picture.rect());
  painter.setPen(Qt::white);
  // The origin moves to the bottom left corner first, because the turn alone would put the text
  // above the picture. Together the two steps map a point (x, y) to (y, 380 - x), so text starting
  // at x = 0 begins at the bottom and runs upwards.
  painter.translate(0, picture.height());
  painter.rotate(-90);
  // Drawn across the turned picture: its height is the text's width now.
  const QRect across(0, 0, picture.height(), picture.width());
  painter.setFont(QFont("Verdana", 40, QFont::Bold));
  // Taking 36 off the bottom centres the name in the first 84 of the 120 units, around 42.
  painter.drawText(across.adjusted(0, 0, 0, -36), Qt::AlignCenter, "OLVA");
  painter.setFont(QFont("Verdana", 10));
  // Starting at 70 centres this line in the remaining 50 units, around 95, clear of the middle of
  // the name.
  painter.drawText(across.adjusted(0, 70, 0, 0), Qt::AlignCenter,
                   "Telephone Interface Configuration");
  return picture;
}
