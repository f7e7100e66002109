/*
 * Translates between colour values, their identifiers and HTML text, and puts registered pictures
 * into labels and tool buttons. The colour functions share one table, so an identifier written by
 * ColourIdentifier can be read back by ColourFromIdentifier. The picture functions leave the
 * control as it is when the registry or the picture is not there.
 */
#include "installation/gui/Kel_PictureHelpers.h"

#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "kel_common/Kel_Strings.h"

namespace {

struct TColourName {
  TColor Colour;
  const char* Name;
};

const TColourName ColourNames[] = {
    {clBlack, "clBlack"},   {clMaroon, "clMaroon"},   {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"},     {clPurple, "clPurple"},   {clTeal, "clTeal"},   {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"},         {clLime, "clLime"},   {clYellow, "clYellow"},
    {clBlue, "clBlue"},     {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},   {clWhite, "clWhite"},
};

}  // namespace

std::string ColourIdentifier(TColor colour) {
  for (const TColourName& name : ColourNames)
    if (name.Colour == colour) return name.Name;
  return {};
}

std::optional<QColor> ColourFromIdentifier(const std::string& identifier) {
  for (const TColourName& name : ColourNames)
    if (SameText(name.Name, identifier)) {
      // TColor keeps red in its lowest byte, so the value must be split before QColor takes it:
      // clMaroon, 0x000080, becomes red 128, green 0, blue 0.
      const TRGB rgb = TRGB::FromColor(name.Colour);
      return QColor(rgb.R, rgb.G, rgb.B);
    }
  return std::nullopt;
}

std::string ColourHtmlText(const std::string& text, TColor colour) {
  return "<FONT color =\"" + ColourIdentifier(colour) + "\">" + text + "</FONT>";
}

void LoadImagePicture(QLabel* image, const std::string& group, const std::string& key) {
  if (!image || !ImageFactory()) return;
  // The label gets a pixmap of its own, and the image stays with the registry.
  if (const QImage* picture = ImageFactory()->Bitmap(group, key))
    image->setPixmap(QPixmap::fromImage(*picture));
}

void LoadFormPicture(QWidget* form, const std::string& group, const std::string& key) {
  if (!form) return;
  // The search goes by name alone and the type is tested afterwards: an "imgGraphic" that is no
  // QLabel ends the attempt, and "imgLogo" is not tried.
  QObject* control = form->findChild<QObject*>("imgGraphic");
  if (!control) control = form->findChild<QObject*>("imgLogo");
  if (auto* label = qobject_cast<QLabel*>(control)) LoadImagePicture(label, group, key);
}

QToolButton* MakeToolItem(const char* name, const char* text, const char* imageKey, QWidget* parent,
                          const QRect& geometry) {
  auto* item = MakeControl<QToolButton>(name, parent, geometry);
  item->setText(text);
  item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  item->setAutoRaise(true);
  // Without a registered image the item still works and shows its text alone.
  if (ImageFactory())
    if (const QImage* image = ImageFactory()->Bitmap("ButtonIcons", imageKey))
      item->setIcon(QIcon(QPixmap::fromImage(*image)));
  return item;
}
