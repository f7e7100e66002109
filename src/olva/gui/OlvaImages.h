// The image lists of the application's forms: the pictures of the project tree's nodes and
// those of the main window's commands and the start page, by index. They are taken from the
// desktop's icon theme, with the style's own pictures where the theme has none.
#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// An image list: the picture at an index; a null icon where the list has none.
using TIndexedIcons = QIcon (*)(int index);

// The 49 x 49 header pictures of the wizards: 0 the new-project wizard.
QIcon WizardImages(int index);
inline constexpr int WizardImageSize = 49;
// The pictures of the project tree's nodes.
QIcon ScreenImages(int index);
// The 24 x 24 pictures of the main window's commands and of the start page.
QIcon Cmd_Lge_Act_Images(int index);
inline constexpr int LargeImageSize = 24;

// The program's own pictures: its name in white on a dark blue ground.
void PaintProgramGround(QPainter& painter, const QRect& area);
// The about box's banner: the ground standing upright with the name read from below.
QPixmap AboutBannerPicture();
