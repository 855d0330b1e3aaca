// Octal serial flash on the programmer's byte-wide bus engine. The device
// powers up in one of three interfaces: SPI (one line), Octa I/O STR (eight
// lines, single transfer rate) or Octa I/O DTR (eight lines, both clock
// edges); in the octal interfaces every command is 16 bits, the command byte
// and its complement. The octal family sets the fields, calls Init, finds the
// power-up interface with IdentifyInterface (which leaves the device in SPI),
// switches with EnterOpi / ExitOpi, moves pages and ends with PowerDown
// (ObPowerScope does that on every exit).
//
// A frame [..] is one chip-select frame: bytes with more to follow, the last
// one closing it, or a read that closes it. Results: 1 success, -1 failure (a
// time-out, no interface found, or a failed transfer, which stays failed for
// the rest of the step), 3 an abort confirmed during a polled wait.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

class CSpiOb {
public:
    CSpiOb();

    // ---- Fields the family sets ----
    std::array<std::uint8_t, 19> Pins{};  // socket pins of SetPinMap; 255 unused
    std::uint8_t Opi = 0;                 // 1 while the device is in an octal interface
    std::uint8_t Dtr = 0;                 // 1 while that interface is DTR
    std::uint8_t Swap = 0;                // 1: data words byte-swapped between buffer and device
    std::uint8_t ODS = 7;                 // output driver strength written on entering octal mode
    std::uint8_t DivClk = 0;              // bus clock divider
    std::uint8_t AddrSize = 3;            // above 3: four address bytes
    std::uint16_t RdCmd = 0;              // page read command
    std::uint16_t PgmCmd = 0;             // page program command
    std::uint16_t SrCmd = 0;              // status read of the octal interfaces
    std::uint16_t WrEnOpi = 0x06F9;       // write enable of the octal interfaces
    std::uint8_t RdDummy = 0;             // read-back bytes before page data
    std::uint32_t Tpwp = 10000;           // program time (engine polling limit)
    std::uint32_t Tera = 1000000;
    std::uint16_t ExtSize = 0;  // bytes of the extra (security) area
    std::uint8_t VlimitPullUpDown = 0;
    std::int8_t VlimitOffset = 0;
    std::uint8_t DoubleVcc = 0;
    std::uint16_t VccOverride = 0;  // 0.1 V; 0: the operation's level

    // ---- Transport ----
    void SetPinFunc(int pin, int code);
    void SetPinMap();
    void WrByte(int value, int last);
    void WrCmd(int cmd, int last);
    void WrEn();
    void WrAddr(std::uint32_t address, int last);
    void WrData(std::span<const std::uint8_t> data, int last);
    void SetRdLen(int n, int start);
    // n bytes into the read-back; 1 or -1.
    int RdN(int n);
    // [cmd, read n + skip] / [cmd address, read n + skip]: the n bytes after
    // skip, or null when the read failed.
    const std::uint8_t* CmdRd(int cmd, int n, int skip);
    const std::uint8_t* CmdAddrRd(int cmd, std::uint32_t address, int n, int skip);
    // Status byte, -1 on a failed read.
    int ReadStatus();
    int WrEnCmdAddrData(int cmd, std::uint32_t address, std::span<const std::uint8_t> data, std::uint32_t time,
                        int poll);
    int WrEnCmdData(int cmd, std::span<const std::uint8_t> data, std::uint32_t time, int poll);
    bool StartHwPoll();
    void SetPollTime(std::uint32_t time);
    int WaitReady(std::uint32_t time, int progress);

    // ---- Interfaces ----
    int EnterOpi(int dtr);
    int ExitOpi();
    int IdentifyInterface(int op);
    void SetBusMode(int mode);
    void ResetPulse(std::uint32_t lowMs, std::uint32_t waitMs);
    int ReadId();

    // ---- The page step at CurAddr (PageStepCells bytes) ----
    int RdPage();
    int PgmPage();
    // address kNoAddress: the command alone.
    static constexpr std::uint32_t kNoAddress = 0xFFFFFFFF;
    int EraseCmdAddr(int cmd, std::uint32_t address, std::uint32_t time, int progress);

    void DoubleVccOnOff(int on, int level);
    // false when a supply was refused or the link failed: nothing is left on.
    bool Init(int op);
    void PowerDown();

private:
    void WriteMode();
};

extern CSpiOb spiob;

class ObPowerScope {
public:
    ObPowerScope() = default;
    ~ObPowerScope() { spiob.PowerDown(); }
    ObPowerScope(const ObPowerScope&) = delete;
    ObPowerScope& operator=(const ObPowerScope&) = delete;
};

}  // namespace fennick
