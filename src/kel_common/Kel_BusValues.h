// Conversions between the byte values that bus units store and the quantities the models
// and dialogs show. The results are written to units, so each keeps its exact arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Output levels 0..255 and whole percentages; every percentage 0..100 survives the round trip.
int PercentToLevel(int percent);
int LevelToPercent(int level);
// The percentage of the level when it converts back to the same level, else -1.
int LevelToExactPercent(int level);
// "%3.3d" of the value ("007"); with withPercent and an exact percentage "127 (50%)".
std::string FormatBusValue(int value, bool withPercent);

// Light level on the two-range scale: 10 lux per step to code 127, 20 lux from code 128.
int LuxCodeToLux(int code);
int LuxToLuxCode(int lux);
// 18.5 lux per step.
int LuxCodeToLuxX18_5(int code);
int LuxToLuxCodeX18_5(double lux);
// 10 lux per step.
int LuxCodeToLuxX10(int code);
int LuxToLuxCodeX10(int lux);
// factor lux per step (a factor below 1 counts as 1).
int LuxCodeToLuxScaled(int code, int factor);
int LuxToLuxCodeScaled(int lux, int factor);

// The indicator-activity timeout of wireless input units: parameter code and timeout value.
int WirelessTimeoutFromCode(int code);
int WirelessTimeoutToCode(int timeout);
// The names the installation code uses for the same two formulas.
inline constexpr auto& TimeToWirelessCode = WirelessTimeoutFromCode;
inline constexpr auto& WirelessCodeToTime = WirelessTimeoutToCode;

// Upper-case letters and digits, and the punctuation ! " # $ % & ' ( ) * + , - . / : ; = ?
// @ [ \ ] ^ _ `.
bool IsTagNameChar(char32_t c);
// Upper-cased (a to z), reduced to tag-name characters, at most 8 characters.
std::string MakeTagName(std::string_view text);
// The characters 32 to 127 in order, others skipped; with stopAtFF the character 0xFF ends
// the text. Trimmed of blanks.
std::string PrintableText(std::string_view text, bool stopAtFF);

// Firmware version words: bits 12 and up, a full stop, bits 0 to 11.
std::string VersionWordToText(uint32_t word);
// major x 4096 + minor; raises EConvertError without a full stop or for a part that is not
// a number, EIntOverflow when the result does not fit.
int VersionTextToWord(std::string_view text);
