// Qt's own texts in the program's language: the buttons of message boxes, the
// file dialogs, the edit menus of text boxes. They come from the translations
// that Qt ships; the program's texts come from the message table. The forms'
// standard buttons keep the English captions they were designed with.
#pragma once

#include <QString>

namespace fennick {

// Installs Qt's translation for the current language (GetLangNo) in place of
// the one installed before; English needs none. False when the language's
// translation could not be read: Qt's texts then stay English.
bool LoadQtTranslations();

// Where Qt's translations are read from.
QString QtTranslationsFolder();

}  // namespace fennick
