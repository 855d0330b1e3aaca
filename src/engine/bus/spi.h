// The serial-flash transport `spi`: single-line and 4-bit (QPI) command frames
// for the serial-flash and serial-EEPROM families. The same calls work on the
// byte-wide bus engine (bytes, lengths and pin functions go to the engine) and
// on the bit-banged serial configuration (every bit is shifted through a
// register and read data come back as pin samples).
//
// A family sets the fields it needs, calls Init with the operation code (1
// program, 5 erase, 20 identifier read, any other a read), runs commands and
// ends with PowerDown; SpiPowerScope does the last step on every exit.
//
// Results: 1 success, -1 failure (a time-out, a refused package, or a transfer
// that failed: a failed transfer stays failed for the rest of the step), 3 an
// abort confirmed by the user during a polled wait.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fennick {

// Socket pins of the serial-flash signals; kNoPin (255) where unused.
struct SpiPins {
    std::uint8_t Sck = 255;
    std::uint8_t So = 255;  // serial data out of the device
    std::uint8_t Si = 255;  // serial data into the device
    std::array<std::uint8_t, 4> Io{255, 255, 255, 255};
    std::uint8_t Cs = 255;
    std::uint8_t Hold = 255;
    std::uint8_t Wp = 255;
    std::uint8_t Reset = 255;
    std::uint8_t Spare = 255;
    std::uint8_t Vcc = 255;  // recorded only
    std::uint8_t Gnd = 255;  // recorded only
    std::uint8_t Nc = 255;   // collects the package's unconnected pins
};

// Operation codes that Init distinguishes.
inline constexpr int kSpiOpProgram = 1;
inline constexpr int kSpiOpErase = 5;
inline constexpr int kSpiOpReadId = 20;

// Status-register bit names of the option panel: 8 slots, most significant bit first.
inline constexpr int kSrNameSlot = 10;
inline constexpr int kSrNameSlot7 = 7;
using SrNameTable = std::array<std::array<char, kSrNameSlot>, 8>;
using SrNameTable7 = std::array<std::array<char, kSrNameSlot7>, 8>;
extern SrNameTable SrBitNames;
// The status-register bits the user may change; 0 hides them in the panel.
extern std::uint8_t SrEditMask;

class CSpi {
public:
    CSpi() = default;

    // ---- Fields the families set ----
    SpiPins Pins;
    std::uint8_t DivClk = 0;       // bus clock divider
    std::uint8_t SQI = 0;          // 1 while the device is in 4-bit mode
    std::uint8_t AddrSize = 3;     // address bytes of WrAddr, 1..4
    std::uint8_t ExtAddr = 255;    // last byte sent with 0xC5; 255 none yet
    std::uint8_t PollType = 0;     // 2: busy is status bit 7, else bit 0
    std::uint8_t PollingMask = 1;  // busy mask of the software polling
    // The limits every operation starts from unless its family sets its own.
    static constexpr std::uint32_t kCommonTpwp = 10000, kCommonTera = 1000000;
    std::uint32_t Tpwp = kCommonTpwp;  // page program time (engine polling limit)
    std::uint32_t Tera = kCommonTera;  // erase time
    std::uint32_t TeraSec = 0;     // sector and block erase time
    std::uint32_t TeraAux = 0;
    std::uint16_t DataInMask = 1;       // sample bit of the device's output, 1-bit bit-banged reads
    std::uint8_t Dummy = 3;             // dummy bytes after the address of 0xEB
    std::uint8_t BitDelay = 0;          // 1: one delay unit after every bit shifted
    std::uint8_t VlimitPullUpDown = 0;  // cleared by PowerDown
    std::int8_t VlimitOffset = 0;       // 0.1 V; cleared by PowerDown
    std::uint16_t ExtSize = 0;          // bytes of the extra area after the main array
    std::uint8_t DoubleVcc = 0;         // 1: power the second supply pin; cleared by PowerDown
    std::uint32_t SecSize = 0;
    std::uint32_t SecCount = 0;
    std::array<std::uint8_t, 512> CFI{};  // parameter table as read by a family

    // ---- Transport ----
    void SetCS(int release);
    void WrByte(int value, int last);
    void WrData(std::span<const std::uint8_t> data, int last);
    void WrAddr(std::uint32_t address, int last);
    // n bytes into the read-back buffer (UsbRbData()); 1 or -1.
    int RdBytes(int n);
    // One byte from pin samples (1-bit: eight words, 4-bit: two); also read_d.
    std::uint16_t BitsToByte(std::span<const std::uint8_t> samples);
    void SetPinFunc(int pin, int code);
    // Pin table or socket scheme for single (0) or quad (1); -1 (logged) when
    // the package has no layout, so that nothing is powered.
    int SetPinMap(int quad);
    void SetPollTime(std::uint32_t time);
    bool Is18VAdapter();
    void DoubleVccOnOff(int on, int level);
    // Power-up for the operation: 1, or -1 (logged, nothing switched on) when
    // the package or adapter has no pin layout.
    int Init(int op);
    // Power-down; the result of sending the queue.
    int PowerDown();

    // ---- Command frames and registers ----
    void WrCmd(int cmd);
    void WrEn();
    void WrDis();
    void WrCmd2(int cmd, int value);
    void WrSr(int value);
    void WrSr2(int first, int second);
    // [cmd rd n]: the data at the read-back pointer, empty on a failed read.
    std::span<const std::uint8_t> CmdRd(int cmd, int n);
    std::span<const std::uint8_t> CmdRdN(int cmd, int n) { return CmdRd(cmd, n); }
    std::span<const std::uint8_t> CmdRd2(int cmd) { return CmdRd(cmd, 2); }
    // First byte, -1 on a failed read.
    int CmdRdFirst(int cmd, int n);
    // [cmd rd n+skip]: the n bytes after skip, empty on a failed read.
    std::span<const std::uint8_t> CmdRdPtr(int cmd, int n, int skip);
    // [cmd addr rd n+skip]: the byte at skip, -1 on a failed read.
    int CmdAddrRd(int cmd, std::uint32_t address, int n, int skip);
    int RdSrByte();
    // Status (byte 1 for algorithms 434 and 435), also read_d; -1 on a failed read.
    int ReadStatus();
    int RdSr2();
    int RdCfgReg();
    int RdReg16(int cmd);
    int RdStatusReg(int cmd) { return RdReg16(cmd); }
    void TestWel();
    bool PgmSr(int value);
    bool WriteStatus(int value) { return PgmSr(value); }
    bool PgmSr2(int first, int second);
    int PgmSrWait(int value, int poll, std::uint32_t time);
    int WriteStatusWait(int value, int poll, std::uint32_t time) { return PgmSrWait(value, poll, time); }
    int WrEnCmdBytePoll(int cmd, int value, int poll, std::uint32_t time);
    int WrEnCmdByteWait(int cmd, int value, std::uint32_t time, int poll);
    void WrEnCmdData(int cmd, std::span<const std::uint8_t> data);
    int WrEnCmdDataWait(int cmd, std::span<const std::uint8_t> data, std::uint32_t time, int poll);
    int WrEnCmdAddrDataWait(int cmd, std::uint32_t address, std::span<const std::uint8_t> data, std::uint32_t time,
                            int poll);
    int WrEnCmdAddrByteWait(int cmd, std::uint32_t address, int value, std::uint32_t time, int poll);
    int WrEnCmdAddr32Wait(int cmd, std::uint32_t address, std::uint32_t time, int poll);
    // 0xC5 with the top address byte of CurAddr whenever it differs from ExtAddr.
    void WrExtAddr();
    void EnterQpi38();
    void EnterQpi35();
    void ExitQpi();

    // ---- Identifiers: IdRd, IdRd2; 1, or -1 on a failed read ----
    int ReadJedecId();
    int ReadId90();
    int ReadIdAB();
    int ReadIdAF();
    int ReadIdAFQpi();

    // ---- Completion ----
    // time / 2 + 1 status reads, 1800 delay units apart: 1 ready, -1 time-out
    // or failed read, 3 aborted (progress only).
    int WaitReady(std::uint32_t time, int progress);
    int WaitStatusSet(int cmd, int mask, std::uint32_t time, int progress);
    int WaitStatusBit7(int cmd, std::uint32_t time, int progress) { return WaitStatusSet(cmd, 0x80, time, progress); }
    // End of a page program: engine polling on the bus engine, status reads bit-banged.
    int WaitWip();

    // ---- Page operations at CurAddr / Cur over Page bytes ----
    int RdPageCmd(int cmd, int dummy);
    int RdPageQpi0B();
    int RdPageFast();
    int RdPageQuadIo();
    int RdPage4B();
    void PgmPageCmd(int cmd);
    int PgmPage();
    int PgmPageWith(int cmd);
    int PgmPage4B();
    int PgmPageByByte();
    int PgmPageAai();
    int PgmPageAaiWord();
    int VfyRdBuf(int start, int n, int op);
    int VfyRdBuf64K(int n, int op);

    // ---- Erase ----
    int EraseCmdAddr(int cmd, std::uint32_t address, std::uint32_t time);
    int EraseByBlocks(int cmd, std::uint32_t step, std::uint32_t time);
    int ChipErase(std::uint32_t time);
    int ChipEraseCmd(int cmd, std::uint32_t time);

    // ---- Extra area and protection selection ----
    int PgmExtArea(int cmd, int n);
    int RdVfyExtArea(int cmd, int n, int skip, int op);
    // The persistent-protection selection of selin over the sectors that the
    // sector walker last counted, as text: op 2 stores it, 3 compares it, 0
    // wants it empty. 1 or -1.
    int PPBVfy(int op, std::string_view label);
    int PPBVfy(int op, std::string_view label, int sectorCount);

    // ---- Status-register names and bits ----
    static void SetSrBitNames(SrNameTable& table, std::span<const std::string_view, 8> names);
    static void SetSrBitNames7(SrNameTable7& table, std::span<const std::string_view, 8> names);
    // Bit (7 - n) of value under the mask: op 2 toggles, 1 sets, 0 clears.
    static void EditSrBit(std::uint8_t& value, std::uint8_t mask, int op, int n);

private:
    bool IsBlankPage();
    bool PageIsBlank(int n) const;
    int PageByte(int i) const;
    int CopyPage(int offset);
    int RdPageDummyByte(int cmd);
    int Poll(int poll, std::uint32_t time);
    int Refuse(int pins);
    void EnterQpi(int cmd);
    int ExtAreaWindow(int n);
    void SupplySetUp(int vccp);

    bool refused_ = false;  // the step may not go on: no pin layout, or a failed set-up transfer
};

extern CSpi spi;

// Page-loop callbacks on spi.
int SpiRdPageQpi0B();
int SpiRdPageFast();
int SpiRdPageQuadIo();
int SpiRdPage4B();
int SpiPgmPage();
int SpiPgmPage4B();
int SpiPgmPageByByte();
int SpiPgmPageAai();
int SpiPgmPageAaiWord();

// Calls spi.PowerDown when it goes out of scope, whatever the exit.
class SpiPowerScope {
public:
    SpiPowerScope() = default;
    ~SpiPowerScope();
    SpiPowerScope(const SpiPowerScope&) = delete;
    SpiPowerScope& operator=(const SpiPowerScope&) = delete;
    // Powers down now; the scope's end then does nothing more. The result of PowerDown.
    int Off();

private:
    bool done_ = false;
};

// Back to start-up state (tests).
void ResetSpi();

}  // namespace fennick
