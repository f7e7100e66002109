// Draws every picture the image table registers, at its registered size, into the program
// folder's Images, with the two red crosses shown for a picture that cannot be read. The
// pictures are our own: a coloured tile with the key's initials, a cross for the red crosses,
// and for the micro buttons a cross or a pen on the magenta that their glyphs make clear.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

#include "installation/gui/Kel_ImageTable.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TcdMicroButtons.h"
#include "kel_common/Kel_TBaseObject.h"
#include "platform/Environment.h"

namespace {

// The tests run in order and the first match wins, so the more specific ones must stay ahead: a
// key AboutBox in the group FormIcons gets 320x200, not that group's 64x64. The group must match
// exactly, while "button23" may stand anywhere in the file name. Whatever matches nothing is
// 16x16.
QSize PictureSize(const std::string& group, const std::string& key, const std::string& file) {
  if (group == "BrowserIcons") return {24, 24};
  if (group == "UnitFaces") return {64, 48};
  if (group == "Connection") return {32, 32};
  if (group == "Barcodes") return {160, 60};
  if (key == "AboutBox" || key == "SplashBox") return {320, 200};
  if (group == "FormIcons") return {64, 64};
  if (file.find("button23") != std::string::npos) return {23, 23};
  // An "SD" picture is twice as wide because MicroGlyphs puts two 10-pixel glyphs side by side in
  // it. The length test keeps size() - 2 from wrapping on a shorter key.
  if (group == "TinyIcons")
    return key.size() > 2 && key.substr(key.size() - 2) == "SD" ? QSize(20, 10) : QSize(10, 10);
  return {16, 16};
}

// The hue and saturation come from the key's hash, so a key keeps its colour from run to run of
// the same build. A hash of 1000 gives hue 1000 % 360 = 280 and saturation 120 + 1000 / 360 % 100
// = 122. The remainders are taken before the casts, so a large hash cannot overflow an int.
QColor TileColour(const std::string& key) {
  if (key == "netbroke") return QColor(200, 40, 40);
  const size_t hash = std::hash<std::string>()(key);
  return QColor::fromHsv(static_cast<int>(hash % 360), 120 + static_cast<int>(hash / 360 % 100),
                         200);
}

// Takes the first character if it is a letter of either case, then capitals, up to two in all:
// "AboutBox" gives AB and "network" only N. A key with neither gives an empty string, which leaves
// the tile blank.
QString Initials(const std::string& key) {
  // Keys whose initials would not tell them apart.
  if (key == "netbroke") return "X";
  if (key == "network16b") return "NW";
  QString letters;
  for (size_t i = 0; i < key.size() && letters.size() < 2; ++i)
    if (std::isupper(static_cast<unsigned char>(key[i])) ||
        (i == 0 && std::isalpha(static_cast<unsigned char>(key[i]))))
      letters += QChar(std::toupper(static_cast<unsigned char>(key[i])));
  return letters;
}

QImage Tile(const QSize& size, const std::string& key) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(TileColour(key));
  painter.setPen(QPen(TileColour(key).darker(160), 1));
  // The half-pixel inset centres the 1-pixel outline on the edge pixels. With whole coordinates
  // the antialiased line would be smeared over two pixels and partly cut off at the border.
  painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
  QFont font = painter.font();
  // Half the shorter side, so 64x48 gives 24 pixels and 16x16 gives 8; below 14 the minimum of 7
  // takes over.
  font.setPixelSize(std::max(7, std::min(size.width(), size.height()) / 2));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, Initials(key));
  return image;
}

QImage Cross(const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The pen grows with the picture: 2 pixels wide at 16x16, 8 at 64x64.
  painter.setPen(QPen(Qt::red, std::max(2, size.width() / 8)));
  painter.drawLine(2, 2, size.width() - 3, size.height() - 3);
  painter.drawLine(size.width() - 3, 2, 2, size.height() - 3);
  return image;
}

// The micro buttons' glyphs: a cross to add, a pen to edit; "StdDis" holds the normal glyph
// and the greyed one side by side, "H" the glyph under the mouse. The bottom-left pixel's
// colour is the transparent one.
enum class TGlyphState { Normal, Disabled, Hot };

void DrawGlyph(QPainter& painter, const QRect& box, bool cross, TGlyphState state) {
  const QColor ink = state == TGlyphState::Disabled ? QColor(160, 160, 160)
                     : state == TGlyphState::Hot    ? QColor(0, 0, 200)
                                                    : QColor(0, 0, 0);
  const int x = box.x(), y = box.y(), w = box.width(), h = box.height();
  const int cx = x + w / 2, cy = y + h / 2;
  if (cross) {
    // In a 10x10 box at the origin the upright covers columns 4 and 5 and the bar rows 4 and 5,
    // both from 1 to 8, which leaves a free pixel all round.
    painter.fillRect(cx - 1, y + 1, 2, h - 2, ink);
    painter.fillRect(x + 1, cy - 1, w - 2, 2, ink);
    return;
  }
  painter.setPen(QPen(ink, 2));
  painter.drawLine(x + 2, y + h - 3, x + w - 3, y + 2);
  painter.setPen(QPen(ink, 1));
  // The tip stops one pixel short of the corner, at (1, 8) in a 10x10 box, so the bottom-left
  // pixel keeps the background colour that marks what is transparent.
  painter.drawPoint(x + 1, y + h - 2);
}

QImage MicroGlyphs(const QSize& size, const std::string& key) {
  const bool cross = key.rfind("ADD", 0) == 0;
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  // Antialiasing stays off here, unlike in Tile: blended edge pixels would no longer equal the
  // transparent colour and would show as a fringe.
  QPainter painter(&image);
  // The glyph is at most 10 pixels and is centred in a taller picture: a height of 23 puts it at
  // row (23 - 10) / 2 = 6.
  const int glyph = std::min(size.height(), 10);
  const QPoint origin(0, (size.height() - glyph) / 2);
  if (key.size() > 2 && key.substr(key.size() - 2) == "SD") {
    DrawGlyph(painter, QRect(origin, QSize(glyph, glyph)), cross, TGlyphState::Normal);
    DrawGlyph(painter, QRect(origin + QPoint(glyph, 0), QSize(glyph, glyph)), cross,
              TGlyphState::Disabled);
  } else {
    const bool hot = key.size() > 2 && key.substr(key.size() - 2) == "-H";
    DrawGlyph(painter, QRect(QPoint((size.width() - glyph) / 2, origin.y()), QSize(glyph, glyph)),
              cross, hot ? TGlyphState::Hot : TGlyphState::Normal);
  }
  return image;
}

bool Save(const QImage& image, const std::string& path, bool jpeg) {
  // QImage::save does not create folders. The result of mkpath needs no test of its own, because
  // without the folder the save fails and returns false.
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  return image.save(QString::fromStdString(path), jpeg ? "JPEG" : "BMP");
}

// Takes a path relative to the program folder, with either kind of slash; an absolute path would
// be appended to the folder as it stands.
std::string ImagesPath(const std::string& registered) {
  std::string path = plat::ProgramFolder() + "/";
  for (char c : registered) path += c == '\\' ? '/' : c;
  return path;
}

}  // namespace

// The label galleries: the master gallery of drawn icons starts empty and keeps what the
// graphics manager saved there; the predefined icons are simple 62x16 black-on-white shapes.
bool WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  // A partial write counts as a failure. Empty text succeeds with 0 == 0 and leaves an empty file.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QImage Pictogram(int number) {
  QImage image(62, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(Qt::black);
  switch (number) {
    case 1:
      // The shaft runs out and back along row 8 and encloses no area, so only the 2-pixel pen
      // makes it visible; the brush fills just the head.
      painter.drawPolygon(QPolygon({QPoint(8, 8), QPoint(40, 8), QPoint(40, 3), QPoint(54, 8),
                                    QPoint(40, 13), QPoint(40, 8)}));
      break;
    case 2:
      painter.drawEllipse(QPoint(31, 7), 5, 5);
      painter.drawLine(31, 13, 31, 15);
      break;
    case 3:
      // Without this the black brush would fill the door and hide the knob.
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(22, 2, 18, 12);
      painter.drawPoint(36, 8);
      break;
    default: painter.drawLine(10, 8, 52, 8); break;
  }
  return image;
}

// The folder must end in a slash, since the names are appended directly. Returns the number of
// files that could not be written and carries on after a failure.
int DrawGalleries(const std::string& folder) {
  int failures = 0;
  const QString dynamic = QString::fromStdString(folder + "Images/LBXD");
  const QString predefined = QString::fromStdString(folder + "Images/LBXP");
  const QString user = QString::fromStdString(folder + "Images/LBXU");
  for (const QString& path : {dynamic, predefined, user}) QDir().mkpath(path);
  // An index that exists is left alone, so running the program again keeps the saved icons; the
  // predefined index below is rewritten on every run.
  if (!QFileInfo::exists(dynamic + "/index.txt") &&
      !WriteText(dynamic + "/index.txt", "// number,description,file\r\n"))
    ++failures;
  if (!QFileInfo::exists(user + "/index.txt") && !WriteText(user + "/index.txt", "")) ++failures;
  QByteArray index = "// number,description,file\r\n";
  const char* names[] = {"Arrow", "Bell", "Door", "Line"};
  // The bound must match the length of names, which is indexed by number - 1. The first line added
  // is "1,Arrow,Pic1.bmp".
  for (int number = 1; number <= 4; ++number) {
    const QString file = QString("Pic%1.bmp").arg(number);
    if (!Pictogram(number).save(predefined + "/" + file, "BMP")) ++failures;
    index += QString("%1,%2,%3\r\n").arg(number).arg(names[number - 1], file).toLatin1();
  }
  if (!WriteText(predefined + "/index.txt", index)) ++failures;
  return failures;
}

int main(int argc, char** argv) {
  // Qt needs the application object before fonts can be used, and Tile draws text.
  QGuiApplication application(argc, argv);
  InitialiseImageFactory();
  InitialiseImageTable();
  InitialiseMicroButtons();
  int failures = 0;
  const std::string folder = plat::ProgramFolder() + "/";
  for (int g = 0; g < ImageFactory()->GroupCount(); ++g) {
    TImageCacheList* group = ImageFactory()->GroupAt(g);
    for (int i = 0; i < group->Count(); ++i) {
      TImageCache* entry = group->EntryAt(i);
      const std::string file = entry->FileName;
      // Here key is the file's path without the program folder, not entry->Key; ImagesPath puts
      // the folder back, so leaving it on would double it.
      const std::string key = file.rfind(folder, 0) == 0 ? file.substr(folder.size()) : file;
      const QSize size = PictureSize(group->Name, entry->Key, key);
      // This accepts any group whose name begins with TinyIcons, while PictureSize compares the
      // whole name.
      const bool micro = group->Name.rfind("TinyIcons", 0) == 0;
      const QImage picture = micro ? MicroGlyphs(size, entry->Key) : Tile(size, entry->Key);
      if (!Save(picture, ImagesPath(key), entry->IsJpeg())) ++failures;
    }
  }
  if (!Save(Cross({16, 16}), ImagesPath(RedCrossBitmapFile), false)) ++failures;
  if (!Save(Cross({64, 64}), ImagesPath(RedCrossJpegFile), true)) ++failures;
  failures += DrawGalleries(folder);
  // The reverse of the starting order, after the last use of the factory's entries.
  FinaliseMicroButtons();
  FinaliseImageTable();
  FinaliseImageFactory();
  if (failures > 0) std::fprintf(stderr, "%d pictures could not be written\n", failures);
  // One failed file is enough for exit code 1, though the remaining pictures have still been
  // attempted.
  return failures == 0 ? 0 : 1;
}
