// The tests the command classes make on the reply text of one line (what follows the
// bracketed id and its blank). Plain tests compare exactly, with case; the AnyCase forms
// lower-case the reply text and the parts first.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "qaldo/QaldoExceptions.h"

bool ReplyBeginsWith(std::string_view text, std::string_view prefix);
bool ReplyContains(std::string_view text, std::string_view part);
bool ReplyContainsAnyCase(std::string_view text, std::string_view part);
bool ReplyContainsAll(std::string_view text, std::initializer_list<std::string_view> parts);
bool ReplyContainsAllAnyCase(std::string_view text, std::initializer_list<std::string_view> parts);
// The server did not understand the command line ("syntax error", in any case).
bool IsSyntaxError(std::string_view text);

// At most maxChars characters (negative: all) from just after the first marker. Without the
// marker the copy starts where the marker's last character would have stood, as the
// server's clients always read it: the whole text for a one-character marker.
std::string ReplyTextAfter(std::string_view text, std::string_view marker, int maxChars = 255);

// Why the server refused a command: the text after "Operation failed:" when the reply holds
// it, else the reply's message ("408 Busy" is refused as "Busy"); never empty.
std::string RefusalReason(std::string_view message);

// The gateway's words inside a sentence: without the line break or full stops they may end in.
std::string ReasonInSentence(std::string_view reason);
// What the installer reads of a refusal: "The gateway refused: " and its words, one full stop.
// A refusal without words reads "The gateway refused."
std::string GatewayRefusedSentence(std::string_view reason);

// A final reply no rule of the command knows ends it as this failure, in the gateway's words.
// It is no refusal: the gateway may well have taken the command.
EQaldoCommandError UnknownReply(std::string_view text);
bool IsUnknownReply(const std::exception& failure);
