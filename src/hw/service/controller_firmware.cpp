#include "hw/service/controller_firmware.h"

#include <functional>
#include <string_view>

#include "buffer/hex_records.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/connection.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "platform/stand_in.h"
#include "platform/usb_port.h"

namespace fennick {
namespace {

constexpr int kPinLevelLogic = 47;
constexpr int kRegPort = 30, kCmdSample = 31, kRegWord = 58, kLatchVpp = 38;
constexpr int kVppOn = 15, kVppOff = 7;
constexpr int kClock = 1, kData = 2, kDrive = 4;
constexpr int kRelease = 2;  // PicLine value: release the data line
constexpr std::uint16_t kWord14 = 0x3FFF;
constexpr int kDataMemory = 0x2100;
constexpr std::uint32_t kProgramUs = 3100;

enum Command {
    kLoadConfig = 0,
    kLoadData = 2,
    kReadData = 4,
    kIncrement = 6,
    kBulkErase = 9,
    kEraseData = 11,
    kBeginProgramming = 24,
    kEndProgramming = 10
};

int portShadow = 0;
std::uint16_t pgm_d = 0;   // the word of the next data frame
std::uint16_t read_d = 0;  // the word the last read returned
bool linkFailed = false;   // a read of the step did not come back

void PicLine(int bit, int value) {
    if (value == kRelease) {
        portShadow &= ~kDrive;
    } else {
        if (bit == kData) portShadow |= kDrive;
        if (value)
            portShadow |= bit;
        else
            portShadow &= ~bit;
    }
    UsbWrReg(kRegPort, portShadow);
    HwFunc.Delay(1);
}

void PicClock() {
    PicLine(kClock, 1);
    PicLine(kClock, 0);
}

void PicCommand(int c) {
    for (int i = 0; i < 6; ++i) {
        PicLine(kData, (c >> i) & 1);
        PicClock();
    }
    PicLine(kData, kRelease);
    HwFunc.Delay(1);
}

void PicLoadData(int c) {
    PicCommand(c);
    PicLine(kData, 0);
    PicClock();  // start bit
    for (int i = 0; i < 14; ++i) {
        PicLine(kData, (pgm_d >> i) & 1);
        PicClock();
    }
    PicLine(kData, 0);
    PicClock();  // stop bit
    PicLine(kData, kRelease);
}

void PicReadData(int c) {
    PicCommand(c);
    PicClock();
    for (int i = 0; i < 14; ++i) {
        PicClock();
        UsbWrReg(kCmdSample, 0);
    }
    PicClock();
}

void PicReadWord() {
    if (UsbCmdRead(kRegWord) != 1) {
        linkFailed = true;
        read_d = 0;
        return;
    }
    const auto data = UsbRbData();
    read_d = data.size() >= 2 ? static_cast<std::uint16_t>(data[0] | (data[1] << 8)) : 0;
}

void PicReadNext() {
    PicReadData(kReadData);
    PicCommand(kIncrement);
}

void PicProgEnter() {
    linkFailed = false;
    PicLine(kClock, 0);
    PicLine(kData, 0);
    UsbWrReg(kLatchVpp, kVppOn);
    HwFunc.Delay(10);
    HwFunc.SetLevel(1, 90);
    HwFunc.DelayMs(1);
}

// 1, or -1 when the programmer did not take the step's commands.
int PicProgExit() {
    PicLine(kData, kRelease);
    UsbWrReg(kLatchVpp, kVppOff);
    HwFunc.SetLevel(1, 0);
    HwFunc.DelayMs(1);
    const int sent = UsbFlush();
    return sent == 1 && !linkFailed ? 1 : -1;
}

void PicProgCycle(std::uint32_t us) {
    PicCommand(kBeginProgramming);
    HwFunc.DelayUs(us);
    PicCommand(kEndProgramming);
}

std::uint16_t& Word(ControllerImage& image, int a) { return image.words[static_cast<std::size_t>(a)]; }

}  // namespace

void ResetControllerPort() { portShadow = 0; }

int PicLoadHex(std::span<const std::uint8_t> item, ControllerImage& image) {
    if (item.size() >= kControllerFirmwareMaxSize) {
        DbgPrintf("PicDn3.hex file too big");
        return -1;
    }
    std::vector<std::uint8_t> bytes(0x10000, 0xFF);
    StagedImage staged;
    HexReadState st;
    st.image = &staged;
    const std::string_view text(reinterpret_cast<const char*>(item.data()), item.size());
    bool bad = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty() || line.starts_with(kStandInMark)) continue;
        // A zero byte ends the text (the filler of a stored item).
        if (line.front() == '\0') break;
        if (line.front() != ':') {
            bad = true;
            continue;
        }
        const LineResult r = ParseIntelLine(line, st);
        if (r.status == LineStatus::Bad || r.status == LineStatus::OutOfRange || r.badSum) bad = true;
    }
    if (bad || staged.Empty()) {
        DbgPrintf("Firmware image unreadable (item %d).", kControllerFirmwareItem);
        return -1;
    }
    staged.ApplyTo(bytes);
    for (std::size_t i = 0; i < image.words.size(); ++i)
        image.words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    DbgPrintf("size=%d", static_cast<int>(item.size()));
    return 1;
}

int PicReadIds() {
    PicProgEnter();
    PicReadData(kLoadConfig);
    for (int i = 0; i < 6; ++i) PicCommand(kIncrement);
    PicReadData(kReadData);
    PicReadWord();
    const std::uint16_t id = read_d & 0xFFE0;
    DbgPrintf("Device - DevId:0x%04x DevRev:0x%04x", id, read_d & 0x1F);
    DbgPrintf("Org    - DevId:0x%04x", kControllerDeviceId);
    PicCommand(kIncrement);
    PicReadData(kReadData);
    PicReadWord();
    DbgPrintf("Config Word(2007h):%04x", read_d);
    PicCommand(kIncrement);
    PicReadData(kReadData);
    PicReadWord();
    DbgPrintf("Calibration Word(2008h):%04x", read_d);
    if (PicProgExit() != 1) return -1;
    return id == kControllerDeviceId ? 1 : -1;
}

int PicBulkErase() {
    PicProgEnter();
    PicCommand(kBulkErase);
    HwFunc.DelayMs(6);
    PicReadData(kLoadConfig);
    PicCommand(kBulkErase);
    HwFunc.DelayMs(6);
    PicCommand(kEraseData);
    HwFunc.DelayMs(6);
    return PicProgExit();
}

int PicCheckWord(int a, std::uint16_t data, int mode, ControllerImage& image) {
    const std::uint16_t mask = a < kDataMemory ? kWord14 : 0xFF;
    std::uint16_t& buf = Word(image, a);
    if (mode == 2) {
        buf = data;
        return 1;
    }
    if (mode != 0 && mode != 3) return 1;
    const std::uint16_t want = mode == 3 ? buf : mask;
    if ((data & mask) == (want & mask)) return 1;
    DbgPrintf("addr:%03x buff:%04x data:%04x", a, buf, data);
    return -1;
}

int PicReadAll(int mode, ControllerImage& image) {
    PicProgEnter();
    for (int a = 0; a < kControllerProgramWords; ++a) {
        PicReadNext();
        PicReadWord();
        if (linkFailed) break;
        if (PicCheckWord(a, read_d, mode, image) != 1) {
            PicProgExit();
            return -1;
        }
    }
    if (linkFailed) {
        PicProgExit();
        return -1;
    }
    PicReadData(kLoadConfig);
    for (int i = 0; i < 7; ++i) PicCommand(kIncrement);
    PicReadData(kReadData);
    PicReadWord();
    const int r = linkFailed ? -1 : PicCheckWord(kControllerConfigWord, read_d, mode, image);
    const int exit = PicProgExit();
    return r == 1 && exit == 1 ? 1 : -1;
}

int PicProgAll(const ControllerImage& image) {
    PicProgEnter();
    for (int a = 0; a < kControllerProgramWords; a += 4) {
        for (int i = 0; i < 4; ++i) {
            pgm_d = image.words[static_cast<std::size_t>(a + i)] & kWord14;
            PicLoadData(kLoadData);
            if (i < 3) PicCommand(kIncrement);
        }
        PicProgCycle(kProgramUs);
        PicCommand(kIncrement);
    }
    pgm_d = image.words[kControllerConfigWord] & kWord14;
    PicReadData(kLoadConfig);
    for (int i = 0; i < 7; ++i) PicCommand(kIncrement);
    PicLoadData(kLoadData);
    PicProgCycle(kProgramUs);
    return PicProgExit();
}

int PgmPicFw() {
    if (HwModel != 8 && HwModel != 9) {
        DbgPrintf("No on-board controller on this programmer.");
        return -1;
    }
    // The controller port belongs to the pin-level test logic.
    if (ConnectProgrammer(kConnectCheck) != 1) {
        DbgPrintf("No programmer.");
        return -1;
    }
    if (CurLogic != kPinLevelLogic && HwFunc.DownLogic(kPinLevelLogic) != 1) {
        CurLogic = -1;
        DbgPrintf("Logic download failed.");
        return -1;
    }
    const auto item = ReadHwItem(kControllerFirmwareItem);
    if (!item) {
        DbgPrintf("Firmware image not found (item %d).", kControllerFirmwareItem);
        return -1;
    }
    if (!MaySendImage(kControllerFirmwareItem, *item, "on-board controller firmware", TheUsbPort().IsReal())) return -1;
    ControllerImage image;
    if (PicLoadHex(*item, image) != 1) return -1;
    if (PicReadIds() != 1) {
        DbgPrintf("Wrong device ID.");
        return -1;
    }
    struct Step {
        const char* start;
        const char* ok;
        const char* fail;
        std::function<int()> run;
    };
    const Step steps[] = {
        {"Erasing...", "Erase ok.", "Erase error.", PicBulkErase},
        {"Blank checking...", "Blank check ok.", "Blank check error.", [&] { return PicReadAll(0, image); }},
        {"Programming...", "Program ok.", "Program error.", [&] { return PicProgAll(image); }},
        {"Verifing...", "Verification ok.", "Verification error.", [&] { return PicReadAll(3, image); }},
    };
    for (const Step& s : steps) {
        DbgPrintf("%s", s.start);
        const int r = s.run();
        DbgPrintf("%s", r == 1 ? s.ok : s.fail);
        if (r != 1) return r;
    }
    return 1;
}

}  // namespace fennick
