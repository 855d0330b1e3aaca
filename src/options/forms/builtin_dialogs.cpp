#include <QApplication>

#include "options/forms/option_form.h"
#include "options/forms/sector_protection.h"

namespace fennick {

void RegisterBuiltInOptionDialogs() {
    RegisterOptionForm("ShowOptAll", DescribeOptAll);
    RegisterOptionDialog("ShowOptSecProt",
                         [] { return std::make_unique<SecProtDialog>(false, QApplication::activeWindow()); });
    RegisterOptionDialog("ShowOptSecProtM28W",
                         [] { return std::make_unique<SecProtDialog>(true, QApplication::activeWindow()); });
}

}  // namespace fennick
