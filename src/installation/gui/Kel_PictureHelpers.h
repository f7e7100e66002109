// Small helpers around the image registry: a registered picture into a form's image control,
// and a coloured text for the HTML cells and panels.
#pragma once

#include <QColor>
#include <optional>
#include <string>

#include "kel_common/Kel_Picture.h"

class QLabel;
class QRect;
class QToolButton;
class QWidget;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// "clRed" for clRed; empty for a colour that has no name.
std::string ColourIdentifier(TColor colour);
// The colour of an identifier, without regard to case; none for an unknown one.
std::optional<QColor> ColourFromIdentifier(const std::string& identifier);

// <FONT color ="clRed">text</FONT>
std::string ColourHtmlText(const std::string& text, TColor colour);

// The form's "imgGraphic", else its "imgLogo", when it is an image label.
void LoadFormPicture(QWidget* form, const std::string& group, const std::string& key);
void LoadImagePicture(QLabel* image, const std::string& group, const std::string& key);
// A toolbar item of a form, its image from the group "ButtonIcons".
QToolButton* MakeToolItem(const char* name, const char* text, const char* imageKey, QWidget* parent,
                          const QRect& geometry);
