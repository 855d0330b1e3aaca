#include "ui/selection_hooks.h"

#include <QFont>
#include <QWidget>

#include "core/messages.h"
#include "buffer/checksums.h"
#include "buffer/device_buffer.h"
#include "core/log.h"
#include "core/services.h"

namespace fennick {
namespace {

SelectionHooks& Hooks() {
    static SelectionHooks hooks;
    return hooks;
}

constexpr const char* kDefaultModelNames[] = {"Yorvane",     "Dunmere",   "",         "Yorvane-8Gang",
                                              "Yorvane-II",  "Ombrel",    "Halvek4G", "Dunmere2",
                                              "Yorvane-III", "Halvek-II", "Dunmere-3"};

}  // namespace

SelectionHooks& SelHooks() { return Hooks(); }
void ResetSelectionHooks() { Hooks() = SelectionHooks{}; }

std::string SelModelName(int model) {
    if (Hooks().ModelName) return Hooks().ModelName(model);
    if (model < 0 || model > 10) return {};
    return kDefaultModelNames[model];
}

bool SelEngMode() { return Hooks().IsEngMode && Hooks().IsEngMode(); }

void RefreshAfterSelection() {
    CalcChecksum(BufStart, BufEnd);
    if (Svc().ShowDeviceInfo)
        Svc().ShowDeviceInfo();
    else
        TraceLine(NotAvailableText("ShowDeviceInfo"));
}

void InitOptionsOfNewDevice() {
    if (Svc().InitDevOption)
        Svc().InitDevOption(1);
    else
        LogPrintf("-%s", NotAvailableText("InitDevOption"));
}

void ApplyLanguageFont(QWidget* widget) {
    QFont font = widget->font();
    switch (GetLangNo()) {
        case 1:
            font.setFamilies({"Noto Sans CJK KR", font.family()});
            break;
        case 2:
            font.setFamilies({"Noto Sans CJK JP", font.family()});
            break;
        default:
            return;
    }
    widget->setFont(font);
}

}  // namespace fennick
