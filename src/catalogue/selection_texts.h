// Texts of the device-selection and device-information windows by message
// number, in the current language.
#pragma once

#include <string>

namespace fennick {

std::string SelMsg(int n);

// 0 English, 1 Korean, 2 Japanese, from the language of the settings record.
int SelLangNo();

}  // namespace fennick
