#include "ui/device_startup.h"

#include <QApplication>
#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_list.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "ui/window_links.h"

namespace fennick {

namespace {

constexpr std::uint16_t kMaskSet = 0x8000;
constexpr std::uint16_t kMaskVectorTest = 0x4000;
constexpr std::uint32_t kTestWindowShown = 0x1;
constexpr std::uint32_t kWindowFlagsKept = 0xFFFF;

void CaptionMain(const std::string& text) {
    if (Form1) {
        // While the ports lead to the simulator the caption says so, so that
        // nobody takes it for hardware; a gang child keeps the exact caption
        // its gang window looks for.
        const auto& note = Links().CaptionNote;
        std::string caption = !AutoMode && note ? text + note() : text;
        Form1->setWindowTitle(QString::fromStdString(caption));
        Form1->update();
    }
}

}  // namespace

int ModelSlot(int model) {
    switch (model) {
        case 0:
            return 0;
        case 3:
            return 1;
        case 1:
            return 2;
        case 2:
            return -1;
        default:
            return model >= 4 && model <= 10 ? model - 1 : -1;
    }
}

void SetMainCaption() {
    int slot = ModelSlot(HwModel);
    if (slot >= 0) ModelName = ModelNames[static_cast<std::size_t>(slot)];
    if (AutoMode) {
        CaptionMain(fmt::sprintf("FennickGangMode%d", RunNo));
        return;
    }
    CaptionMain(ModelName.empty() ? AppTitle : fmt::sprintf("%s - %s", AppTitle, ModelName));
}

void InitAutoMaskIfUnset(std::uint32_t opFlags) {
    if (AutoMask.Get() & kMaskSet) return;
    auto word = static_cast<std::uint16_t>((opFlags & 0xFFFF) | kMaskSet);
    if (DevType == kKindFuseMap) word |= kMaskVectorTest;
    AutoMask.Set(word);
}

void StartUpDevice() {
    const auto& links = Links();
    AutoMask = SvField<std::uint16_t>{AutoMaskOffset(HwModel)};
    if (HwConnected == -1) {
        DemoMode = 1;
        CaptionMain(ModelName.empty() ? fmt::sprintf("%s %s", AppTitle, MsgText(275))
                                      : fmt::sprintf("%s-%s %s", AppTitle, ModelName, MsgText(275)));
        LogPrintfRed("%s!", MsgText(274));
    }
    if (AutoMode) {
        SetCurDev(CurDevEntry, 0);
    } else {
        FillBuf(0, 0xFFFF, DevType == kKindFuseMap ? 0 : DefaultBufValue);
        if (!CurDevName.empty()) {
            SetCurDev(CurDevEntry, 0);
        } else if (!DeviceList.empty()) {
            // No device yet: the first one that this model offers. The head of
            // the list may be a row that only other models run, which the
            // selection window would never have let the user choose.
            const auto offered =
                std::find_if(DeviceList.begin(), DeviceList.end(), [](const DeviceEntry& e) { return IsDevShown(e); });
            SetCurDev(offered != DeviceList.end() ? *offered : DeviceList.front(), kSelAddHistory);
        }
    }
    if (Svc().InitDevOption) Svc().InitDevOption(2);
    if (Form1) Form1->update();

    if (AutoMode) {
        if (links.LoadJedVectors && DevType == kKindFuseMap) links.LoadJedVectors(CurFileName);
        return;
    }
    if (Form1) Form1->DisableMenus();
    int reloaded = 0;
    if (!CurFileName.empty() && Busy.exchange(1) == 0) {
        // The load holds the busy flag like an operation: no command runs meanwhile.
        reloaded = ReloadLastFile(CurFileName, CurFileKind);
        Busy = 0;
    }
    if (reloaded != 1) {
        CurFileName.clear();
        if (Form1) Form1->ShowDeviceInfo();
    }
    if (Form1) Form1->EnableMenus(CurDev.OpFlags);
}

void SaveWindowState() {
    const auto& links = Links();
    std::uint32_t flags = svWindowFlags.Get() & kWindowFlagsKept & ~kTestWindowShown;
    if (links.TestWindowVisible && links.TestWindowVisible()) flags |= kTestWindowShown;
    svWindowFlags.Set(flags);
    if (AutoMode) return;
    if (links.CloseBufferEditor) links.CloseBufferEditor();
    if (links.CloseFuseEditor) links.CloseFuseEditor();
    if (links.CloseVectorEditor) links.CloseVectorEditor();
}

// The requested hardware security bytes of the T89C51RD2/CC01, T89C51Rx2 and
// AT89C51xD2 parts start unprogrammed: no lock level and no fuse bit is
// written until the user chooses one or a read supplies the chip's.
constexpr SvField<std::uint8_t> kUnprogrammedSecurityBytes[] = {svT89C51RD2HSB, svT89C51RBC2HSB, svAT89C51xD2Hsb};

void WriteFactoryDefaults() {
    for (const SvFactoryValue& v : kFactoryValues) {
        std::uint8_t* p = SvRecord.bytes.data() + v.offset;
        for (int i = 0; i < v.width; ++i) p[i] = static_cast<std::uint8_t>(v.value >> (8 * i));
    }
    for (const auto& field : kUnprogrammedSecurityBytes) field.Set(0xFF);
    for (std::uint32_t group : kFactoryZeroGroups) {
        auto bytes = SvBytes{group, kFactoryZeroGroupSize}.Get();
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    }
}

}  // namespace fennick
