// Fonts of the current language. The message table names the fonts the
// program's texts were drawn for; these are the installed families that stand
// for them.
#pragma once

#include <QFont>
#include <QStringList>
#include <string_view>

namespace fennick {

QFont LangLogFont();
QFont LangCaptionFont(const QFont& base);
QStringList QtFamiliesFor(std::string_view fontName);

}  // namespace fennick
