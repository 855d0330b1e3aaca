#include "algo/nand/nand_latch.h"

#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick::nand_latch {

void Reg(int reg, int value) { HwFunc.WrReg(reg, value & 0xFF); }

void Command(std::uint8_t command) {
    Reg(kRegLatch, kLatchCommand);
    Reg(kRegData, command);
    Reg(kRegLatch, kLatchData);
}

void AddressCycles(std::span<const std::uint8_t> cycles) {
    Reg(kRegLatch, kLatchAddress);
    for (std::uint8_t c : cycles) Reg(kRegData, c);
    Reg(kRegLatch, kLatchData);
}

bool WaitReady(int polls) {
    for (int n = 0; n < polls; ++n)
        if (HwFunc.RdReg(kRegLatch) & kReadyBit) return true;
    return false;
}

bool Address(std::uint32_t a) {
    const std::uint8_t cycles[] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                                   static_cast<std::uint8_t>(a >> 16)};
    AddressCycles(cycles);
    return WaitReady(kAddressPolls);
}

bool ReadAddress(std::uint32_t a) {
    Reg(kRegStrobe, kStrobeIdle);
    const bool ready = Address(a);
    Reg(kRegStrobe, kStrobeRead);
    return ready;
}

std::uint8_t DataByte() {
    Reg(kRegStrobe, kStrobeByte);
    const auto v = static_cast<std::uint8_t>(HwFunc.RdReg(kRegData));
    Reg(kRegStrobe, kStrobeIdle);
    OpState.read_d = v;
    return v;
}

std::uint8_t ReadPhaseByte() { return static_cast<std::uint8_t>(HwFunc.RdReg(kRegData)); }

void WriteByte(std::uint8_t value) { Reg(kRegData, value); }

std::uint16_t ReadPhaseWord() {
    const int high = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    return static_cast<std::uint16_t>((high << 8) | (HwFunc.RdReg(kRegData) & 0xFF));
}

void WriteWord(std::uint16_t value) {
    Reg(kRegDataHigh, value >> 8);
    Reg(kRegData, value);
}

int Completion() {
    bool ready = false;
    for (int n = 0; n < kCompletionRounds && !ready; ++n) {
        HwFunc.Delay(10);
        ready = (HwFunc.RdReg(kRegLatch) & kReadyBit) != 0;
    }
    Command(kNandStatus);
    const std::uint8_t status = DataByte();
    return ready && !(status & kStatusFail) ? 1 : -1;
}

void PowerUp(int vcc, bool smallParts, int mode) {
    HwFunc.SetPull(1, vcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    if (smallParts) Reg(kRegSmallParts, 1);
    Reg(kRegLatch, kLatchPowerUp);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegStrobe, kStrobeRead);
    Reg(kRegMode, mode);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(10);
}

int ReadIdBytes() {
    HwFunc.SelSocket(SocketOnly(0));
    Command(kNandReadId);
    const std::uint8_t zero[] = {0x00};
    AddressCycles(zero);
    const bool ready = WaitReady(kAddressPolls);
    IdRd = DataByte();
    IdRd2 = DataByte();
    Command(kNandReset);
    return ready ? 1 : -1;
}

void PowerDown(int vcc) {
    Reg(kRegMode, kModeIdle);
    HwFunc.SelSocket(kSocketsNone);
    HwFunc.VccOnOff(0, vcc);
    HwFunc.GndOnOff(0);
}

}  // namespace fennick::nand_latch
