#include "engine/bus/parallel_engine.h"

#include <algorithm>
#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "engine/bus/par_pin_map.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kDataInputSelect = 48;  // register 112 value of data input 0

const char* const kPollingModeTexts[] = {
    "lcPollingMode:bmPolD7",   "lcPollingMode:bmPolToggle", "lcPollingMode:bmPolD7_H",
    "lcPollingMode:bmPolData", "lcPollingMode:bmPolRyBy",
};

}  // namespace

void SetParPinFunc(int pin, int function) {
    if (pin == kParNoPin) return;
    HwFunc.WrReg(kParRegPinSelect, pin - 1);
    HwFunc.WrReg(kParRegPinFunc, function);
}

int LoadParPinMap() {
    const ParPinMapData& m = ParPinMap;
    if (!ParPinMapValid(m)) {
        DbgPrintf("Wrong pin info");
        return -1;
    }
    for (int i = 0; i < kParAddrLines; ++i) {
        const int pin = m.Addr[static_cast<std::size_t>(i)];
        SetParPinFunc(pin == kParNoLine ? kParNoPin : pin, kParFuncAddr0 + i);
    }
    for (int i = 0; i < kParDataLines; ++i) {
        const int pin = m.Data[static_cast<std::size_t>(i)];
        if (pin == kParNoLine || pin == kParNoPin) continue;
        SetParPinFunc(pin, kParFuncData0 + i);
        // The engine's data input i samples that pin.
        HwFunc.WrReg(kParRegPinSelect, kDataInputSelect + i);
        HwFunc.WrReg(kParRegPinFunc, pin - 1);
    }
    constexpr std::array<std::pair<ParCtrl, int>, 4> kCtrlFuncs{{
        {kCtrlCe, kParFuncCe},
        {kCtrlOe, kParFuncOe},
        {kCtrlWe, kParFuncWe},
        {kCtrlFourth, kParFuncFourth},
    }};
    for (auto [position, function] : kCtrlFuncs) SetParPinFunc(m.C(position), function);
    if (m.C(kCtrlRyBy) != kParNoCtrl) HwFunc.WrReg(kParRegReadyPin, m.C(kCtrlRyBy) - 1);
    return UsbFlush() == 1 ? 1 : -1;
}

void WrFpgaReg16(int reg, std::uint32_t value) {
    HwFunc.WrReg(reg, static_cast<int>(value & 0xFF));
    HwFunc.WrReg(reg, static_cast<int>((value >> 8) & 0xFF));
}

void WrFpgaReg32(int reg, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) HwFunc.WrReg(reg, static_cast<int>((value >> shift) & 0xFF));
}

void SetParPollTime(std::uint32_t time) { WrFpgaReg32(kParRegPollTime, time); }

void SetParTopwp(std::uint32_t time) { WrFpgaReg32(kParRegOverPgm, time); }

void SetPollingMode(int mode) {
    if (mode >= bmPolD7 && mode <= bmPolRyBy)
        DbgPrintf(kPollingModeTexts[mode]);
    else
        DbgPrintf("Wrong polling mode");
    HwFunc.WrReg(kParRegPollingMode, mode);
}

void SetParRdCount(int words) {
    WrFpgaReg16(kParRegReadCount, static_cast<std::uint32_t>(words));
    HwFunc.WrReg(kParRegReadStart, 0);
}

int RdParBlock(int words, std::span<std::uint8_t> dest) {
    if (words < 0) return -1;
    const bool wide = CurDev.DataWidth > 8;
    const std::size_t need = static_cast<std::size_t>(words) * (wide ? 2 : 1);
    if (!dest.empty() && dest.size() < need) {
        DbgPrintf("RdParBlock: %d words do not fit %d bytes", words, static_cast<int>(dest.size()));
        return -1;
    }
    SetParRdCount(words);
    if (USB_RdRom(2 * words) != 1) return -1;
    if (dest.empty()) return 1;
    const auto data = UsbRbData();
    if (data.size() < 2 * static_cast<std::size_t>(words)) return -1;
    if (wide) {
        std::copy_n(data.begin(), need, dest.begin());
    } else {
        for (std::size_t i = 0; i < need; ++i) dest[i] = data[2 * i];
    }
    return 1;
}

int PollParReady(int tries, bool progress) {
    for (int t = 0; t < tries; ++t) {
        if (progress) {
            if (ProgressAbort95(static_cast<int>(static_cast<std::int64_t>(t) * 100 / tries)) == 3) return 3;
        }
        if (RdParBlock(2) != 1) return -1;
        const std::uint16_t status = UsbRbWord(0);
        if (progress && t == 0) DbgPrintf("%d 0x%X", t, status);
        if (status & 0x80) {
            if (progress && t != 0) DbgPrintf("%d 0x%X", t, status);
            return 1;
        }
        if (progress && t == tries - 1) DbgPrintf("%d 0x%X", t, status);
    }
    return -1;
}

int ChkParStatus0(int value) {
    if (RdParBlock(1) != 1) return -1;
    return static_cast<int>(UsbRbWord(0) & 1) == (value & 1) ? 1 : -1;
}

int RdParWords16(int type) {
    constexpr int kBlockWords = 0x4000;
    OpState.Page = kBlockWords;
    ReserveCmpBuf(2 * kBlockWords);
    return RdLoopChunk16(
        [] {
            SetAddr32(OpState.CurAddr);
            return RdParBlock(CurPageCells(), CmpBuf);
        },
        type);
}

}  // namespace fennick
