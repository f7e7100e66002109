/*
 * Builds strips of small tool buttons that place themselves beside a control. NewButton lays out a
 * button and numbers it in a dynamic property; AddButton gives it pictures from the image registry
 * and a twin action with the same number in PopupMenu, and both run one callback. That number is
 * the key by which buttons and actions are later found and enabled. InitialiseMicroButtons has to
 * run before a strip is made, since the icons are read once, as each button is added.
 */
#include "installation/gui/Kel_TcdMicroButtons.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include "installation/gui/Kel_TImageFactory.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr const char* TagProperty = "tag";

// Gives an empty pixmap when there is no registry, no picture or no glyph at the index, so a
// button lacking its picture is still made and can be clicked.
QPixmap Glyph(const std::string& group, const std::string& key, int count, int index) {
  QImage* picture = ImageFactory() ? ImageFactory()->Bitmap(group, key) : nullptr;
  if (!picture) return {};
  const std::vector<QImage> glyphs = SplitGlyphs(*picture, count);
  return index < static_cast<int>(glyphs.size()) ? QPixmap::fromImage(glyphs[index]) : QPixmap();
}

}  // namespace

void InitialiseMicroButtons() {
  TImageFactory* images = ImageFactory();
  if (!images) return;
  images->RegisterImage("TinyIcons", "ADD-SD", "Images\\micro10x10_cross_StdDis.bmp", ikBitmap);
  images->RegisterImage("TinyIcons", "ADD-H", "Images\\micro10x10_cross_Hot.bmp", ikBitmap);
  images->RegisterImage("TinyIcons", "MODIFY-SD", "Images\\micro10x10_pen_StdDis.bmp", ikBitmap);
  images->RegisterImage("TinyIcons", "MODIFY-H", "Images\\micro10x10_pen_Hot.bmp", ikBitmap);
  images->RegisterImage("TinyIconsMenu", "ADD-S", "Images\\micro10x16_cross_Std.bmp", ikBitmap);
  images->RegisterImage("TinyIconsMenu", "MODIFY-S", "Images\\micro10x16_pen_Std.bmp", ikBitmap);
}

void FinaliseMicroButtons() {}

std::vector<QImage> SplitGlyphs(const QImage& picture, int count) {
  std::vector<QImage> glyphs;
  if (picture.isNull() || count <= 0) return glyphs;
  // Converted first because setPixel takes a palette index on an indexed image, and clearing a
  // pixel needs an alpha channel.
  QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  // Whole-number division: a picture 21 wide with a count of 2 gives two glyphs 10 wide, and the
  // last column is dropped.
  const int width = image.width() / count;
  for (int i = 0; i < count; ++i) glyphs.push_back(image.copy(i * width, 0, width, image.height()));
  return glyphs;
}

TMicroButtons::TMicroButtons(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  resize(10, 10);
}

QToolButton* TMicroButtons::NewButton() {
  auto* button = new QToolButton(this);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  // ButtonCount still holds the number of earlier buttons here. With width 11 and spacing 2 the
  // first button is at x = 0 and the second at 13, which makes the strip 24 wide.
  button->setGeometry((ButtonWidth + ButtonSpacing) * ButtonCount, ButtonTop, ButtonWidth,
                      ButtonHeight);
  button->setIconSize(QSize(ButtonWidth - 1, ButtonHeight - 1));
  resize(button->x() + button->width(), button->y() + button->height() + BottomMargin);
  // Counted before tagging, so tags start at 1; 0 is what TagOf gives for an object without a tag.
  ++ButtonCount;
  button->setProperty(TagProperty, ButtonCount);
  // Qt does not show a child added to an already visible parent until it is asked to.
  button->show();
  return button;
}

int TMicroButtons::TagOf(const QObject* object) {
  return object ? object->property(TagProperty).toInt() : 0;
}

QToolButton* TMicroButtons::FindButton(int tag) const {
  for (QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (TagOf(button) == tag) return button;
  return nullptr;
}

void TMicroButtons::EnableButton(int tag, bool enabled) {
  if (QToolButton* button = FindButton(tag)) button->setEnabled(enabled);
}

// Differs from QWidget::setEnabled by running UpdateButtons as well. The strip's state is set
// first because an override may read isEnabled, as TcdComboMicroButtons does.
void TMicroButtons::SetEnabled(bool enabled) {
  setEnabled(enabled);
  UpdateButtons();
}

// The strip becomes a sibling of the control, not its child, so Place can use the control's
// geometry as it stands: both lie in the same parent's coordinates.
TComponentMicroButtons::TComponentMicroButtons(QWidget* control, bool placeAbove)
    : TMicroButtons(control ? control->parentWidget() : nullptr),
      Control(control),
      PlaceAbove(placeAbove),
      PopupMenu(new QMenu(this)) {}

QToolButton* TComponentMicroButtons::AddButton(
    const std::string& hint, const std::string& glyphGroup, const std::string& glyphKey,
    const std::string& hotGroup, const std::string& hotKey, const std::string& menuGroup,
    const std::string& menuKey, std::function<void()> click) {
  QToolButton* button = NewButton();
  QIcon icon;
  // The first picture holds two glyphs, normal then disabled; the hot picture is a single glyph,
  // used while the pointer is over the button.
  icon.addPixmap(Glyph(glyphGroup, glyphKey, 2, 0), QIcon::Normal);
  icon.addPixmap(Glyph(glyphGroup, glyphKey, 2, 1), QIcon::Disabled);
  icon.addPixmap(Glyph(hotGroup, hotKey, 1, 0), QIcon::Active);
  button->setIcon(icon);
  const QString text = QString::fromStdString(hint);
  button->setToolTip(text);
  // An empty callback is allowed and makes the click do nothing; calling an empty std::function
  // would throw.
  connect(button, &QToolButton::clicked, this, Reporting([click] {
            if (click) click();
          }));

  auto* action = new QAction(text, this);
  // The action takes the button's tag, which is how SetButtonEnabled reaches both with one number.
  action->setProperty(TagProperty, TagOf(button));
  connect(action, &QAction::triggered, this, Reporting([click] {
            if (click) click();
          }));
  if (ImageFactory()) {
    const int index = ImageFactory()->ImageIndex(menuGroup, menuKey);
    if (TImageList* images = ImageFactory()->ImageList(menuGroup); images && index >= 0)
      action->setIcon(QIcon(QPixmap::fromImage(images->At(index))));
  }
  ActionList.push_back(action);
  PopupMenu->addAction(action);
  // The new button has widened the strip, and the position depends on the strip's own size.
  Place();
  return button;
}

void TComponentMicroButtons::Place() {
  if (!Control) return;
  const QRect c = Control->geometry();
  // For a control at (100, 50), 200 wide and 21 high, and a strip of 24 by 11: above gives (274,
  // 37), right-aligned 2 short of the edge; beside gives (304, 55), centred on the control's
  // height. The position is worked out only on a call, so call again after moving or resizing the
  // control.
  if (PlaceAbove)
    move(c.x() + c.width() - width() - 2, c.y() - height() - 2);
  else
    move(c.x() + c.width() + 4, c.y() + (c.height() + height()) / 2 - height());
}

void TComponentMicroButtons::SetButtonEnabled(int tag, bool enabled) {
  EnableButton(tag, enabled);
  SetActionEnabled(tag, enabled);
}

void TComponentMicroButtons::SetActionEnabled(int tag, bool enabled) {
  for (QAction* action : ActionList)
    if (TagOf(action) == tag) {
      action->setEnabled(enabled);
      return;
    }
}

TAddRenameMicroButtons::TAddRenameMicroButtons(const std::string& noun, QWidget* control,
                                               bool placeAbove)
    : TComponentMicroButtons(control, placeAbove) {
  // The order fixes the tags: add is 1 and edit is 2, which TcdComboMicroButtons relies on. The
  // lambdas call the virtual methods at click time, so they reach a subclass's overrides although
  // they are made in this constructor.
  AddButton("Add a new " + noun, "TinyIcons", "ADD-SD", "TinyIcons", "ADD-H", "TinyIconsMenu",
            "ADD-S", [this] { AddClick(); });
  AddButton("Edit this " + noun, "TinyIcons", "MODIFY-SD", "TinyIcons", "MODIFY-H", "TinyIconsMenu",
            "MODIFY-S", [this] { EditClick(); });
}
