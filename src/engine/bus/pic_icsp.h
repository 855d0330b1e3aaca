// In-circuit serial programming of the mid-range PIC microcontrollers: 6-bit
// commands and 14-bit data words between a start and a stop bit, least
// significant bit first, on a clock and a data pin, with VPP on MCLR. The
// frame (IcspFrame) knows only its lines; cPic puts it on socket pins and adds
// the pin map by package, page, row and data-memory programming, the
// configuration area, bulk erase, the device checksum and the hex export of the
// areas beside program memory.
//
// The families set pic's fields (times, addresses, masks, data-memory size)
// before Init; SetDefault runs once, at construction, so what a family sets
// stays until the next family sets it again. Buffer words are 16-bit cells at
// word addresses (byte address = 2 x word address).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/pin_sampler.h"

namespace fennick {

class TextFileOut;
struct FileDevice;

// The lines of one ICSP port. Data levels: 0, 1, or 2 to release the line.
struct IcspLines {
    std::function<void(int level)> Clock;
    std::function<void(int level)> Data;
    std::function<void()> Sample;  // takes the data line's level now; the value comes later
    std::function<void(std::uint32_t)> Wait;
};

class IcspFrame {
public:
    explicit IcspFrame(IcspLines lines) : l_(std::move(lines)) {}

    void Pulse();  // clock high, then low
    // Six command bits, then the data line released and the wait.
    void Command(int cmd, std::uint32_t wait);
    // A command and its data word between a start and a stop bit.
    void Load(int cmd, std::uint32_t value, int bits, std::uint32_t wait);
    // A read command: start bit, 14 data bits (or `bits`) each sampled after
    // its clock (when sample), stop bit.
    void Read(int cmd, bool sample, std::uint32_t wait, int bits = 14);

private:
    IcspLines l_;
};

class cPic {
public:
    cPic() { SetDefault(); }

    std::uint32_t Tpwpflash = 0;                      // program-memory write time, HwFunc.Delay units
    std::uint32_t Tpwpdata = 0;                       // data-memory write time
    std::uint32_t Teraflash = 0;                      // program-memory bulk erase
    std::uint32_t Teradata = 0;                       // data-memory bulk erase
    std::uint32_t Tpwpconfig = 0;                     // configuration-area write time
    std::uint8_t ClkPin = 0, DatPin = 0, VppPin = 0;  // 0: no pin map for the package
    std::uint8_t Spare = 0;
    std::uint8_t VddPin = 0, VssPin = 0;  // recorded only: the supplies follow the package row
    std::uint32_t CmdDelay = 1;
    std::uint32_t PinDelay = 1;
    std::uint16_t DataSize = 0;   // bytes of data memory, 0 none
    std::uint16_t CfgWords = 32;  // configuration-area words read, at most 32
    std::array<std::uint16_t, 32> CfgArea{};
    std::uint16_t CpMask = 0x80;  // code-protect bit at CpAddr (set: not protected)
    std::uint16_t WordMask = 0x3FFF;
    std::array<std::uint16_t, 5> CfgMask{};  // 0: the word does not exist
    std::array<std::uint16_t, 4> UserIdRd{};
    std::uint16_t Word5Rd = 0;
    std::uint16_t DevIdRd = 0;
    std::array<std::uint16_t, 5> CfgRd{};
    std::uint32_t DataAddr = 0x2100;
    std::uint32_t UserIdAddr = 0;
    std::uint32_t DevIdAddr = 0;  // receives pg.DevId in the hex export; 0 none
    std::array<std::uint32_t, 5> CfgAddr{};
    std::uint32_t CpAddr = 0x2007;
    std::uint32_t ExtTimed = 0;  // not 0: externally timed programming

    // Configuration word k (0 to 4) exists on the part.
    bool HasCfgWord(std::size_t k) const { return k < CfgMask.size() && CfgMask[k] != 0; }

    void SetDefault();
    // The programming pins of the current package. 1, or -1 with "Wrong
    // setting!" in the main log when no rule covers the package: the pins are
    // then cleared, and Init refuses to power anything.
    int SetPinMap();

    void SetPin(int pin, int level);
    void ClkPulse(int pin, int mode);  // mode 3: high then low; others low then high
    void SendCmd(int cmd);
    void LoadWord(int cmd, std::uint32_t word);
    void LoadPcAddr(std::uint32_t address);
    // Where the vector acts at once the word read is left in read_d; where it
    // queues, PicRd14Cb decodes it after the queue has run.
    void SendRdCmd(int cmd);
    void BeginPgm(std::uint32_t time);

    std::uint16_t GetBufWord(std::uint32_t wordAddress);
    void SetBufWord(std::uint32_t wordAddress, std::uint16_t value);

    // Page words from the buffer at Cur (stepping BuffInc). 1, or -1 after a
    // transfer failure.
    int PgmPage();
    int PgmRowInc(std::uint32_t time);
    int PgmDataByte();
    int EepromLoop(int op);
    int EepromLoopPc(int op);
    void RdPgmInc();
    void RdDataInc();
    void BulkErase();
    bool BlankPage();

    // 1, or -1 when the transfer failed.
    int RdConfigArea();
    int PgmConfig(int flags);  // flags: 1 user IDs, 2 configuration words
    int CmpWord(int op, std::uint32_t wordAddress, std::uint16_t value, std::uint16_t mask);
    int CmpConfig(int op, int flags);
    int RdCmpConfig(int op, int flags);
    int RdId();

    // Powers the part (VDD before VPP): 1, or -1 with nothing left on when
    // the package has no pin map or a supply was refused.
    int Init(int op);
    void PowerOff();

    std::uint32_t Sumf();
    bool SaveIntelHex(TextFileOut& out);

private:
    // A read frame whose samples go to the sampler, or, without one, are
    // plain pin reads (the direct models then leave the word in read_d).
    void ReadFrame(int cmd, PinSampler* samples);
    int ReadWords(int count, int cmd, std::vector<std::uint16_t>& words);
    bool SaveHexRegion(std::uint32_t wordAddress, std::uint32_t bytes, std::uint16_t mask, TextFileOut& out);
    IcspFrame Frame(std::function<void()> sample = [] {});
    PinSampler samples_;
};

extern cPic pic;

// The read-back decoder: 14 samples of the data pin, the first as bit 0.
std::uint32_t PicRd14Cb();
// The checksum and hex-export hooks of the families that use pic.
std::uint32_t PicSumf();
bool PicSaveIntelHex(TextFileOut& out, const FileDevice& device);
// Puts PicSumf into the device-checksum slot and PicSaveIntelHex into the hex
// hook of every algorithm whose parts are programmed through pic.
void InstallPicHooks();

}  // namespace fennick
