// The print command of the buffer editor: writes a range of the buffer as a
// text dump to "print.txt" in the program folder, then previews it, prints
// it or opens it in a text editor.
#pragma once

#include <string>

class QWidget;

namespace fennick {

void ShowFormEditPrint(QWidget* parent);
// The dump file's path.
std::string PrintDumpPath();

}  // namespace fennick
