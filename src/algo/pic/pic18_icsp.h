// The serial programming link of the PIC18 parts: 4-bit commands, each with
// a 16-bit operand or an 8-bit read, least significant bit first, on a clock
// and a data pin (data latched on the falling clock edge). Command 0 hands
// the operand to the core as an instruction, so the table pointer, TABLAT and
// the EECON registers are set by instructions the chip executes; the table
// read and write commands move data through TABLAT. A write is started by
// holding the clock high after the fourth bit of the next command.
//
// The families differ only in the waits of a bit, a read and a programming
// hold: each is one Pic18Timing row, and Pic18Icsp runs any of them. Power
// and pins belong to the family.
#pragma once

#include <cstdint>

#include "engine/pin_sampler.h"

namespace fennick {

// The 4-bit commands.
enum Pic18Cmd : int {
    kP18Core = 0x0,         // core instruction (the operand)
    kP18ShiftTablat = 0x2,  // shift out TABLAT
    kP18TblRd = 0x8,        // table read
    kP18TblRdInc = 0x9,     // table read, post-increment
    kP18TblRdDec = 0xA,     // table read, post-decrement
    kP18TblRdPreInc = 0xB,  // table read, pre-increment
    kP18TblWt = 0xC,        // table write
    kP18TblWtInc2 = 0xD,    // table write, post-increment by 2
    kP18TblWtDec2 = 0xE,    // table write, post-decrement by 2
    kP18TblWtStart = 0xF,   // table write and start programming
};

// Core instructions the programming flows use (access bank, a = 0).
inline constexpr std::uint16_t kP18Nop = 0x0000;
inline constexpr std::uint16_t kP18Movlw = 0x0E00;  // | literal
inline constexpr std::uint16_t kP18MovwfTblptrU = 0x6EF8;
inline constexpr std::uint16_t kP18MovwfTblptrH = 0x6EF7;
inline constexpr std::uint16_t kP18MovwfTblptrL = 0x6EF6;
inline constexpr std::uint16_t kP18MovwfTablat = 0x6EF5;
inline constexpr std::uint16_t kP18IncfTblptrL = 0x2AF6;
inline constexpr std::uint16_t kP18MovwfEeadr = 0x6EA9;
inline constexpr std::uint16_t kP18MovwfEeadrh = 0x6EAA;
inline constexpr std::uint16_t kP18MovwfEedata = 0x6EA8;
inline constexpr std::uint16_t kP18MovwfEecon2 = 0x6EA7;
inline constexpr std::uint16_t kP18MovfEedataW = 0x50A8;
inline constexpr std::uint16_t kP18MovfEecon1W = 0x50A6;
inline constexpr std::uint16_t kP18BsfEepgd = 0x8EA6;
inline constexpr std::uint16_t kP18BcfEepgd = 0x9EA6;
inline constexpr std::uint16_t kP18BsfCfgs = 0x8CA6;
inline constexpr std::uint16_t kP18BcfCfgs = 0x9CA6;
inline constexpr std::uint16_t kP18BsfFree = 0x88A6;
inline constexpr std::uint16_t kP18BsfWrerr = 0x86A6;
inline constexpr std::uint16_t kP18BsfWren = 0x84A6;
inline constexpr std::uint16_t kP18BcfWren = 0x94A6;
inline constexpr std::uint16_t kP18BsfWr = 0x82A6;
inline constexpr std::uint16_t kP18BsfRd = 0x80A6;

// A wait of the link: none, HwFunc.Delay units, HwFunc.DelayQ counts or
// microseconds.
struct Pic18Wait {
    enum Kind : std::uint8_t { None, Units, Quarter, Us } kind = None;
    std::uint32_t n = 0;
};

struct Pic18Timing {
    Pic18Wait sendStart;  // before the first bit of a send
    Pic18Wait bitHigh;    // each bit: after the data is set, the clock still high
    Pic18Wait bitLow;     // each bit: after the clock edge that ends it
    Pic18Wait sendEnd;    // after the last bit of a send
    Pic18Wait readHigh;   // each read bit: clock high, before the sample
    Pic18Wait readLow;    // each read bit: after the clock falls
    Pic18Wait holdRest;   // programming hold: after the clock falls, before the operand
};

class Pic18Icsp {
public:
    explicit Pic18Icsp(const Pic18Timing& timing) : t_(timing) {}

    void SetPins(int clk, int dat) { clk_ = clk, dat_ = dat; }
    int clk() const { return clk_; }
    int dat() const { return dat_; }

    // count bits of value, least significant first; with hold the clock stays
    // high after the last one.
    void SendBits(std::uint32_t value, int count, bool hold = false);
    // A command and its 16-bit operand (hold on the operand's last bit).
    void Instr(int cmd, std::uint16_t operand, bool hold = false);
    void Core(std::uint16_t instruction) { Instr(kP18Core, instruction); }
    void TableWrite(int cmd, std::uint16_t word) { Instr(cmd, word); }

    // TBLPTR = a (22 bits): upper, high, low byte (the flash families' order).
    void SetTablePtr(std::uint32_t a);
    // The same with the low byte first (the OTP parts' order).
    void SetTablePtrLowFirst(std::uint32_t a);
    // EEADR and EEADRH from a (EEADRH only with high).
    void SetEepromAddr(std::uint32_t a, bool high = true);

    // 8 clocks with the data line released, one bit read after each rising
    // edge, least significant first. On the direct models the byte is there
    // at once (LastByte, and read_d); on the queued models the read is queued
    // for the read-back decoder.
    void ReadByte();
    void ReadByteInto(PinSampler& samples);
    // A read command: the command, 8 idle clocks, the byte.
    void ReadCmd(int cmd);
    void ReadCmdInto(int cmd, PinSampler& samples);
    void TableRead() { ReadCmd(kP18TblRdInc); }
    void TableReadInto(PinSampler& samples) { ReadCmdInto(kP18TblRdInc, samples); }
    std::uint8_t LastByte() const { return last_; }
    // The 8 clocks of a read with the data line released and nothing sampled.
    void ReadClocks();

    // The programming hold of the flash parts: a core NOP whose fourth clock
    // stays high (with hold) for us microseconds, then the operand bits.
    void ProgramHold(std::uint32_t us, bool hold = true);
    // The program pulse of the OTP parts: operand, then cmd with its fourth
    // clock held high for us microseconds.
    void ProgramPulse(int cmd, std::uint16_t operand, std::uint32_t us);

    void ClockLow();
    void DataLow();

    static std::uint8_t Byte(PinSampler& samples) { return static_cast<std::uint8_t>(samples.NextBits(8)); }
    // Two bytes read one after the other: the first is the low byte.
    static std::uint16_t Word(PinSampler& samples) { return static_cast<std::uint16_t>(samples.NextBits(16)); }

private:
    void Wait(const Pic18Wait& w);
    template <class Sample>
    void ReadBits(Sample&& sample);

    const Pic18Timing& t_;
    int clk_ = 0, dat_ = 0;
    std::uint8_t last_ = 0;
};

// The link whose data pin the read-back decoders use.
Pic18Icsp*& ActivePic18();
// Read-back decoders of the queued models: one byte (8 samples) or a word of
// two bytes, low byte first (16 samples). Both leave the value in read_d.
std::uint32_t Pic18Rd8Cb();
std::uint32_t Pic18Rd16Cb();

}  // namespace fennick
