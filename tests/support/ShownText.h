// What a label draws of its text: the text as it stands, or what its markup leaves of it when
// the label takes the text for markup (said so, or left to guess and the text looks like it).
#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocumentFragment>
#include <string>

inline std::string ShownText(const QLabel* label) {
  const QString text = label->text();
  const bool markup = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  return (markup ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).toStdString();
}
