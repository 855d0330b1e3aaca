// The command layer of byte- or word-wide parallel NAND flash on the
// programmers with the hardware bus engine (models 8, 9 and 10): the NAND
// lines as engine pin functions, the engine's page reader and ready polling,
// page program, block erase, status and identifier. The bad-block policy
// above it is cNandApi. The same file holds three small register helpers of
// the serial flash families (bit names and the any-register commands).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

class cNand2 {
public:
    // Slots of PinMap: one socket pin (1..48) each, 0 or 255 unused.
    enum Line : int {
        kIo0 = 0,
        kCe = 16,
        kRe,
        kWe,
        kAle,
        kCle,
        kWp,
        kRb,
        kLow,    // a line driven low
        kVcc,
        kVss,
        kInput,  // a line set as an input
        kDiscard,
        kSlots
    };
    // Control lines of Ctl: the engine pin functions of the lines.
    static constexpr int kCtlCe = 19, kCtlRe = 20, kCtlAle = 22, kCtlCle = 23;

    std::array<std::uint8_t, kSlots> PinMap{};
    static std::int8_t VccOffset;  // added to VCCP for the pin-driver level
    std::uint8_t RAddrSize = 0;    // row address bytes (2 or 3)
    std::uint8_t CAddrSize = 0;    // column address bytes (1 or 2)
    std::int32_t TimeRead = 0, TimePgm = 0, TimeErase = 0;

    // Power-up and reset for an operation type (1 program, 5 erase, 20
    // identifier, others read). False before any supply when the package has
    // no pin map.
    bool Init(int type);
    void PowerDown();
    // -1 ("Wrong pin info") for a package that is neither 48 pins nor on an
    // adapter with its own map; writes nothing to the programmer then.
    int SetPinMap();
    void SetBusMode();

    int RdStatus();
    int ReadId();
    // count pages of a block from a page on, len bytes each from a column;
    // with the page reader the engine loads the pages itself. 1 or -1; the
    // bytes are then in UsbRbData().
    int RdPages(int block, int page, int count, int column, int length, bool pageReader);
    // The block's pages (iPageSize bytes each) into CmpBuf.
    int RdBlock(int block);
    int PgmPage(int block, int page, std::span<const std::uint8_t> data);
    int PgmBlock(int block);
    bool EraseBlock(int block);

    void Ctl(int line, int level);
    void WrCmd(int command);
    void WrAddr(std::uint32_t row, std::uint32_t column);
    void WaitReady();
    // n words read back; copied to dest when it is not empty. 1 or -1.
    int RdData(std::span<std::uint8_t> dest, int n);
    void WrReg16(int reg, std::uint32_t value);
    void WrReg24(int reg, std::uint32_t value);
    void WrReg32(int reg, std::uint32_t value);

    bool Wide() const;

private:
    void SetPinFunc(int pin, int function);
    bool engine_ = false;
};

extern cNand2 nand2;

// ---- Serial-flash register helpers (on the global spi) ----------------------
using RegBitNames8 = std::array<std::array<char, 8>, 8>;
// Slot i gets text i (at most seven characters and its terminator).
void SetRegBitNames8(RegBitNames8& table, const char* t0, const char* t1, const char* t2, const char* t3,
                     const char* t4, const char* t5, const char* t6, const char* t7);
// Read any register (65h): the address, one dummy byte, the data byte; -1
// when the read failed.
int RdAnyReg(std::uint32_t address);
// Write any register (71h) after write enable, then ready polling: 1, -1 or 3.
int WrAnyReg(std::uint32_t address, int value);

}  // namespace fennick
