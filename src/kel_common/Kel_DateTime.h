// Date-times in the OLE Automation form: whole days since 30 December 1899, the fraction the
// time of day (for days before that date the fraction is subtracted: -1.25 is 29 December
// 1899, 06:00). Their text is locale-free: "yyyy-mm-dd hh:nn:ss", the time left out at
// exactly midnight and milliseconds added after a full stop when there are any.
#pragma once

#include <string>
#include <string_view>

using TDateTime = double;

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Rounded to the nearest millisecond.
TDateTimeParts DecodeDateTimeParts(TDateTime value);
// Raises EConvertError for a date or time that does not exist (years 1 to 9999).
TDateTime EncodeDateTimeParts(const TDateTimeParts& parts);

std::string DateTimeToText(TDateTime value);
// What DateTimeToText writes, blanks around it ignored; also a "T" between date and time,
// seconds and milliseconds left out, or a time alone (on day 0).
bool TryTextToDateTime(std::string_view text, TDateTime& value);
// Raises EConvertError "'<text>' is not a valid date and time".
TDateTime TextToDateTime(std::string_view text);
