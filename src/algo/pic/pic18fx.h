// The PIC18F2x/4xK20 and PIC18(L)F2x/4xK22 family: its protocol object
// cPic18Fx on the PIC18 serial link, the device rows the program registers
// itself, the option set-up the dialog runs, the device checksum and the hex
// export of the areas beside program memory. Pins, mode entry and power-off
// come from the pic object.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "algo/pic/pic18_icsp.h"

namespace fennick {

class TextFileOut;
struct FileDevice;

class cPic18Fx {
public:
    cPic18Fx();

    std::uint8_t K20Mode = 1;
    std::uint8_t PinPgc = 0, PinPgd = 0;
    std::uint32_t TpwpPgm = 0;        // pg.Tpwp + 100; kept, read by no operation
    std::uint32_t TpwpConfig = 5100;  // hold of configuration and ID writes, us
    std::uint32_t TpwpData = 0;       // pg.Tpwp + 100; kept, read by no operation
    std::uint32_t BitDelay = 1;       // HwFunc.Delay units after each data bit
    std::uint32_t RdDelay = 1;        // before each read bit
    std::uint32_t EepromSize = 256;
    std::uint32_t EepromAddr = 0xF00000;
    std::uint32_t IdAddr = 0x200000;
    std::uint32_t CfgLen = 14;
    std::uint32_t CfgAddr = 0x300000;
    std::uint32_t DevIdAddr = 0x3FFFFE;
    std::array<std::uint8_t, 2> DevIdRd{};
    std::array<std::uint8_t, 8> UserIdRd{};
    std::array<std::uint8_t, 14> CfgRd{};
    std::array<std::uint8_t, 14> CfgMask{};
    std::array<std::uint8_t, 14> CfgDefault{};
    std::uint16_t DevIdMask = 0xFFE0;

    // Fields, tables and pins for the current device.
    void SetUp();

    // Powers the part through pic (1, or -1 with nothing left on), the blank
    // value and the read-back decoder.
    int Init(int op);
    void PowerOff();

    Pic18Icsp& Link() { return link_; }

    void FlashWriteSetUp();
    // User IDs, configuration bytes and device ID into UserIdRd, CfgRd and
    // DevIdRd: 1, or -1 when the transfer failed.
    int RdConfigSpace();
    // flags: 1 user IDs, 2 configuration bytes; data step of type on each.
    int CmpConfig(int type, int flags);
    int RdCmpConfig(int type, int flags) { return RdConfigSpace() == 1 ? CmpConfig(type, flags) : -1; }
    void PgmConfig(int flags);
    // Data EEPROM: mode 1 writes, other modes read and check. 1, 3 on abort,
    // -1 on a mismatch, a write that never finishes or a failed transfer.
    int EepromLoop(int mode);
    int ReadIdOp();
    int ReadOp(int type);
    int ProgramOp();
    int EraseOp();
    int SecurityOp();

    std::uint32_t Sumf();
    bool SaveIntelHex(TextFileOut& out);

private:
    int PgmPage(std::uint32_t addr, std::span<const std::uint32_t> words);
    Pic18Timing timing_{};
    Pic18Icsp link_;
};

extern cPic18Fx pic18fx;

class cSelDevSetup;
void RegDevP18F2xK20(cSelDevSetup& setup);
void Init_P18F2xK20_485(int action);
std::uint32_t SumPic18Fx();
bool SaveIntelHexPic18Fx(TextFileOut& out);

void RegisterPic18Fx();

}  // namespace fennick
