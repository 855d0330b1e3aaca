// The multi-line serial-flash transport `spi2`: each phase of a command
// (command byte, address, data) goes out on its own number of data lines, so
// one object serves single, dual, quad, QPI and octal transfers. A bus mode is
// three hexadecimal digits, the lines of the command, address and data
// phases: 0x111 single, 0x112 dual output, 0x122 dual I/O, 0x114 quad output,
// 0x144 quad I/O, 0x444 QPI, 0x888 octal.
//
// As with `spi`: set the fields, Init with the operation code, run commands,
// PowerDown (Spi2PowerScope does it on every exit). Results: 1 success, -1
// failure (time-out, refused package, failed transfer), 3 user abort.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

struct Spi2Pins {
    std::uint8_t Sck = 255;
    std::array<std::uint8_t, 8> Io{255, 255, 255, 255, 255, 255, 255, 255};
    std::uint8_t Cs = 255;
    std::uint8_t Hold = 255;
    std::uint8_t Wp = 255;
    std::uint8_t Reset = 255;
    // Further pins of the octal layouts; in the others [2] holds VCC and [3] GND.
    std::array<std::uint8_t, 8> Extra{255, 255, 255, 255, 255, 255, 255, 255};
};

inline constexpr std::uint16_t kMode111 = 0x111, kMode112 = 0x112, kMode122 = 0x122, kMode114 = 0x114, kMode144 = 0x144,
                               kMode444 = 0x444, kMode888 = 0x888;

class cSpi2 {
public:
    cSpi2() = default;

    // ---- Fields ----
    Spi2Pins Pins;
    std::uint8_t AddrSize = 3;
    std::uint16_t iMode = kMode111;
    std::uint16_t iModeRd = kMode111;
    std::uint16_t iModeWr = kMode111;
    std::uint8_t iDivClkRd = 0;
    std::uint8_t iDivClkWr = 0;
    // The limits every operation starts from unless its family sets its own.
    static constexpr std::uint32_t kCommonTpwp = 1000, kCommonTera = 10000;
    std::uint32_t Tpwp = kCommonTpwp;
    std::uint32_t Tera = kCommonTera;
    std::uint32_t TeraBlock = 1000;
    std::uint8_t VlimitPullUpDown = 0;
    std::int8_t VlimitOffset = 0;
    std::uint8_t DoubleVcc = 0;
    std::uint16_t ExtSize = 0;
    std::uint16_t DataInMask = 1;
    std::uint8_t BusWidth = 0;
    std::uint8_t RdCmd = 0x03;
    std::uint8_t RdDummy = 0;
    std::uint8_t PgmCmd = 0x02;
    std::uint8_t QpiEnterCmd = 0x38;
    std::uint8_t QpiExitCmd = 0xFF;

    // ---- Phase helpers ----
    void SetCS(int release);
    void WrByte(int value, int last);
    void SetBusWidth(int lines);
    void WrByteW(int lines, int value, int last);
    void WrCmdW(int lines, int cmd, int last);
    void WrCmd(int cmd, int last);
    void WrAddrW(int lines, std::uint32_t address, int n, int last);
    void WrAddr(std::uint32_t address, int n, int last);
    void WrAddrDef(std::uint32_t address, int last);
    void WrData(std::span<const std::uint8_t> data, int last);
    void StartRd();
    void SetDummy(int n);
    void SetRdLen(int n);
    // n bytes after dummy bytes on `lines` lines into the read-back; 1 or -1.
    int RdBytesW(int lines, int dummy, int n);
    int RdData(int dummy, int n);
    std::uint8_t BitsToByte(std::span<const std::uint8_t> samples);
    void SetPollTime(std::uint32_t time);
    void SetPinFunc(int pin, int code);

    // ---- Mode control ----
    // Pin table (bus engine) or socket scheme (bit-banged) for the mode; 1, or
    // -1 (logged) when the package has no layout for it.
    int SetPinMap(int mode);
    void SetRdPgmCmd(int mode);
    int SetMode(int mode, int divider, int entering);
    void SetModeRdWr(int modeByte);

    // ---- Commands ----
    // [cmd (address) read n after dummy]: the n bytes, empty on a failed read.
    std::span<const std::uint8_t> CmdRead(int cmd, std::uint32_t address, int addrBytes, int n, int dummy);
    std::span<const std::uint8_t> CmdReadNoAddr(int cmd, int n, int dummy) { return CmdRead(cmd, 0, 0, n, dummy); }
    std::span<const std::uint8_t> CmdRead2(int cmd) { return CmdRead(cmd, 0, 0, 2, 0); }
    int ReadStatus();
    int ReadJedecId();
    int WrEnCmdAddrData(int cmd, std::uint32_t address, int addrBytes, std::span<const std::uint8_t> data,
                        std::uint32_t time, int poll);
    int WrEnCmdData(int cmd, std::span<const std::uint8_t> data, std::uint32_t time, int poll);
    int WrEnCmdByte(int cmd, int value, std::uint32_t time, int poll);
    int WrSrByte(int value, std::uint32_t time, int poll);
    int WrSr2(int first, int second, std::uint32_t time, int poll);
    // The extended-address register (cmd) with the top byte of address, at a
    // 16 MB boundary of the current address and for the first access of a step.
    int WrExtAddr(int cmd, std::uint32_t address);
    int RdPage();
    bool IsBlankPage(int n);
    void PgmPageRaw();
    int PgmPage();
    int WaitWip(int lines);
    int WaitWipDef();
    int WaitReady(std::uint32_t time, int progress);
    int EraseCmdAddr(int cmd, std::uint32_t address, std::uint32_t time, int progress);
    int EraseCmd(int cmd, std::uint32_t time);
    int ChipErase();
    int VfyRdBuf(int n, int op);
    int RdWrExtMemory(int op, std::span<const std::uint32_t> addresses, int pages, int readLen, std::uint32_t step,
                      int eraseCmd);
    int PageLoop(const std::function<int()>& page, int op);
    int RunPageLoop(const std::function<int()>& page, int op);
    void DoubleVccOnOff(int on, int level);
    int Init(int op);
    int PowerDown();

private:
    int CmdDigit() const { return (iMode >> 8) & 0xF; }
    int AddrDigit() const { return (iMode >> 4) & 0xF; }
    int DataDigit() const { return iMode & 0xF; }
    int PageByte(int i) const;
    int Poll(int poll, std::uint32_t time);
    int Refuse(int pins);

    bool refused_ = false;
    int extSent_ = -1;  // top address byte last sent to the extended-address register
};

extern cSpi2 spi2;

class Spi2PowerScope {
public:
    Spi2PowerScope() = default;
    ~Spi2PowerScope();
    Spi2PowerScope(const Spi2PowerScope&) = delete;
    Spi2PowerScope& operator=(const Spi2PowerScope&) = delete;
    int Off();

private:
    bool done_ = false;
};

void ResetSpi2();

}  // namespace fennick
