// Qt's controls take QString; the system's texts are UTF-8 std::string.
#pragma once

#include <QString>
#include <string>

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
