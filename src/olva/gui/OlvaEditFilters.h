// The key and text filters of the numeric and phone-number edits of the pages, and the
// filter of characters a custom word's text may not hold.
#pragma once

class QLineEdit;

// The edit's whole text through the filter after a change such as a paste: refused
// characters go, the caret stays after the same character and the selection keeps its
// length. A bound edit hands the filtered text to its controller as input.
void FilterDigitEditText(QLineEdit* edit);
void FilterPhoneNumberEditText(QLineEdit* edit);

// Keys the filter refuses are swallowed, and every change is filtered as above.
void InstallDigitFilter(QLineEdit* edit);
void InstallPhoneNumberFilter(QLineEdit* edit);
// The characters double quote, single quote, ( ) < > [ ] { } are swallowed as keys and
// taken out of a pasted text.
void InstallWordCharacterFilter(QLineEdit* edit);
