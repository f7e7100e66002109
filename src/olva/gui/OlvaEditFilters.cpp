#include "olva/gui/OlvaEditFilters.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cstring>
#include <functional>

#include "keshgui/Kel_TKeshEdit.h"
#include "olva/model/OlvaPreferences.h"
#include "keshgui/ReportingApplication.h"

namespace {

using TKeyFilter = char (*)(char);
using TTextFilter = TFilteredText (*)(const std::string&, int);

void FilterEditText(QLineEdit* edit, TTextFilter filter) {
  const int length = edit->selectedText().size();
  const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  // The edit counts its caret in UTF-16 units, the filters in characters; what the filters
  // keep is ASCII, where the two agree.
  const int startChars = static_cast<int>(edit->text().left(start).toUcs4().size());
  const std::string text = edit->text().toStdString();
  const TFilteredText filtered = filter(text, startChars);
  if (filtered.Text == text) return;
  edit->setText(QString::fromStdString(filtered.Text));
  if (length > 0)
    edit->setSelection(filtered.SelStart, length);
  else
    edit->setCursorPosition(filtered.SelStart);
  // A bound edit's input goes through its controller; the filtered text replaces what the
  // change gave it.
  if (auto* bound = dynamic_cast<TKeshEdit*>(edit))
    bound->GetKeshController()->SetText(filtered.Text);
}

// Swallows the typed characters the filter refuses; other keys pass.
class TKeyFilterObject : public QObject {
 public:
  TKeyFilterObject(QLineEdit* edit, std::function<bool(char)> refuses)
      : QObject(edit), Refuses(std::move(refuses)) {
    edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&]() -> bool {
      if (event->type() != QEvent::KeyPress) return false;
      const QString text = static_cast<QKeyEvent*>(event)->text();
      if (text.size() != 1) return false;
      const QChar c = text[0];
      if (c.unicode() > 0x7f) return Refuses('\x7f');
      return Refuses(static_cast<char>(c.unicode()));
    });
  }

 private:
  std::function<bool(char)> Refuses;
};

void Install(QLineEdit* edit, TKeyFilter keyFilter, TTextFilter textFilter) {
  new TKeyFilterObject(edit, [keyFilter](char c) {
    // Control keys other than backspace and escape are no characters the filter judges.
    if (static_cast<unsigned char>(c) < 32 && c != 8 && c != 27) return false;
    return keyFilter(c) == 0;
  });
  QObject::connect(edit, &QLineEdit::textEdited, edit,
                   Reporting([edit, textFilter] { FilterEditText(edit, textFilter); }));
}

}  // namespace

void FilterDigitEditText(QLineEdit* edit) { FilterEditText(edit, FilterDigitText); }

void FilterPhoneNumberEditText(QLineEdit* edit) { FilterEditText(edit, FilterPhoneNumberText); }

void InstallDigitFilter(QLineEdit* edit) { Install(edit, FilterDigitKey, FilterDigitText); }

void InstallPhoneNumberFilter(QLineEdit* edit) {
  Install(edit, FilterPhoneNumberKey, FilterPhoneNumberText);
}

void InstallWordCharacterFilter(QLineEdit* edit) {
  static constexpr const char* Refused = "\"'()<>[]{}";
  new TKeyFilterObject(edit, [](char c) { return c != 0 && std::strchr(Refused, c); });
  // A pasted text loses them too, the caret staying after the same character.
  QObject::connect(edit, &QLineEdit::textEdited, edit, Reporting([edit] {
                     const QString text = edit->text();
                     QString kept;
                     int caret = edit->cursorPosition();
                     for (int i = 0; i < text.size(); ++i) {
                       const char16_t c = text[i].unicode();
                       if (c < 0x80 && c != 0 && std::strchr(Refused, static_cast<char>(c))) {
                         if (i < edit->cursorPosition()) --caret;
                       } else {
                         kept += text[i];
                       }
                     }
                     if (kept == text) return;
                     edit->setText(kept);
                     edit->setCursorPosition(caret);
                     if (auto* bound = dynamic_cast<TKeshEdit*>(edit))
                       bound->GetKeshController()->SetText(kept.toStdString());
                   }));
}
