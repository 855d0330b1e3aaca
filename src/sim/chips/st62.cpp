// ST62 EPROM and OTP microcontrollers in their serial programming mode.
// With VDD up and MODE and TEST/VPP high, a rising RESET starts the mode:
// after 2049 clocks on SCK the part takes 13-bit frames on SDO (a byte,
// least significant bit first, then five idle bits), latching each bit on
// the falling SCK edge and driving its answer bit on SDI at the same edge.
// Fifteen frames of handshake follow (answers FFh, 00h, 03h, 00h, 06h and
// echoes, checked against what the host sends; a mismatch leaves the part
// deaf until the next reset), the eleventh choosing program or option
// access. A part whose fourth frame is idle counts instead: it answers
// 000h, 001h and 002h in frames 5, 7 and 9 and takes commands in program
// access after the tenth. Then:
//   0Dh, command, idle, parameter   C9h selects a program block (64 bytes),
//                                   E8h an EEPROM block (parameter - 1),
//                                   EAh (parameter 1) enables EEPROM writes;
//   0Dh, 64 + i, data, [time], idle  programs byte i of the block: the cell
//                                   takes the data while VPP stays on for
//                                   the programming time; bits only move
//                                   away from the erased 0;
//   0Dh, i, idle, data              writes byte i of the EEPROM block;
//   1Fh, offset, idle, answer       reads a byte of the selected block.
// Option access reaches the option bytes and their complements at fixed
// cells; with the PROTECT bit (bit 7 of the first option byte) set the part
// refuses program access: its last handshake answer is 00h. No write
// reaches the test area (FA0h-FEFh, FF8h-FFBh) or the cells below the code. The
// windowed parts (ST62E) are erased only by ultraviolet light, which a
// programmer cannot give, so they behave like the OTP parts here.
//
// The socket wiring of these parts inverts SDO into the part (the host
// drives a 1 bit low). Supply and programming-voltage windows are those the
// family is programmed at (VDD 5 V, VPP 12.5 V); the limits below are the
// model's, not taken from a data sheet.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

struct St62Part {
    const char* name;
    std::uint32_t programStart;  // first EPROM cell of program memory
    int eepromBytes;
    int sck, rst, sdo, mode, sdi, aux;  // socket pins; TEST/VPP is aux
    int vdd, vss;
    int packagePins;
    std::uint8_t kindByte;  // the seventh handshake frame the part expects
};

// DIP20 parts: package pin n on socket pin n + 14.
constexpr St62Part kParts[] = {
    {"ST62T20", 0x080, 0, 17, 21, 23, 24, 22, 20, 15, 34, 20, 0x80},
    {"ST62E20", 0x080, 0, 17, 21, 23, 24, 22, 20, 15, 34, 20, 0x80},
    {"ST62T10", 0x880, 0, 17, 21, 23, 24, 22, 20, 15, 34, 20, 0x80},
};

constexpr int kVddMinMv = 4500, kVddMaxMv = 6000, kVddDamageMv = 7000;
constexpr int kVppMinMv = 12000, kVppMaxMv = 13500, kVppDamageMv = 14000;
constexpr std::uint64_t kProgramUs = 500;  // VPP time a cell needs
constexpr int kStartClocks = 2049;
constexpr std::uint32_t kArray = 0x1000;
constexpr std::uint32_t kOptLow = 0xF80, kOptLowN = 0xB80, kOptHigh = 0x780, kOptHighN = 0x380;

bool TestArea(std::uint32_t a) { return (a >= 0xFA0 && a <= 0xFEF) || (a >= 0xFF8 && a <= 0xFFB); }

class St62Chip : public ChipModel {
public:
    explicit St62Chip(const St62Part& part) : part_(part), array_(kArray, 0x00), eeprom_(part.eepromBytes, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        const int ofs = 24 - part_.packagePins / 2;
        return {part_.packagePins, {part_.vss - ofs}, {part_.vdd - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(part_.vdd);
        const int vpp = s.Millivolts(part_.aux);
        if (vdd > kVddDamageMv) Harm(s, "VDD above 7 V");
        if (vpp > kVppDamageMv) Harm(s, "VPP above 14 V");
        const bool powered = s.Millivolts(part_.vss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            state_ = State::Off;
            lastRst_ = lastSck_ = -1;
            s.Drive(part_.sdi, -1);
            return;
        }
        const bool vppOn = vpp >= kVppMinMv && vpp <= kVppMaxMv;
        if (vppOn && !vppSince_) vppSince_ = s.NowUs();
        if (!vppOn) vppSince_.reset();

        const int rst = s.DrivenLevel(part_.rst);
        const int sck = s.DrivenLevel(part_.sck);
        if (rst == 0) {
            state_ = State::Reset;
            s.Drive(part_.sdi, -1);
        } else if (rst == 1 && lastRst_ == 0) {
            // Programming mode only with MODE and TEST/VPP high at reset.
            const bool entry = s.DrivenLevel(part_.mode) == 1 && (s.DrivenLevel(part_.aux) == 1 || vppOn);
            state_ = entry ? State::Starting : State::Running;
            clocks_ = 0;
        }
        if (sck == 0 && lastSck_ == 1) Falling(s);
        lastRst_ = rst;
        lastSck_ = sck;
    }

private:
    enum class State { Off, Reset, Running, Starting, Words };
    enum class Frame { Idle, AfterWrite, CmdGap, CmdParam, ProgData, ProgIdle, EeGap, EeData, AfterRead, ReadGap, ReadOut };

    void Harm(SocketPins& s, const char* what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage(std::string(part_.name) + ": " + what);
    }

    void Falling(SocketPins& s) {
        if (state_ == State::Starting) {
            if (++clocks_ == kStartClocks) {
                state_ = State::Words;
                word_ = 1;
                bit_ = 0;
                in_ = 0;
                out_ = 0;
                lost_ = false;
                counting_ = false;
                frame_ = Frame::Idle;
                pending_.reset();
            }
            return;
        }
        if (state_ != State::Words) return;
        if (bit_ == 0) FinishPendingWrite(s);
        const int level = s.DrivenLevel(part_.sdo);
        const int bit = level < 0 ? 0 : (level ^ 1);  // the socket wiring inverts SDO
        in_ |= static_cast<std::uint16_t>(bit << bit_);
        const int answer = echo_ ? bit : (out_ >> bit_) & 1;
        s.Drive(part_.sdi, lost_ ? 0 : answer);
        if (++bit_ == 13) {
            Word(s, static_cast<std::uint8_t>(in_ & 0xFF));
            bit_ = 0;
            in_ = 0;
        }
    }

    // A complete frame; sets what the next frame answers.
    void Word(SocketPins& s, std::uint8_t b) {
        out_ = 0;
        echo_ = false;
        if (lost_) return;
        if (word_ <= 15) {
            if (word_ == 4 && b == 0) counting_ = true;
            if (counting_)
                Counting(b);
            else
                Handshake(b);
            ++word_;
            if (counting_ && word_ == 11 && !lost_) {
                word_ = 16;
                frame_ = Frame::Idle;
                optionAccess_ = false;
            }
            return;
        }
        switch (frame_) {
            case Frame::Idle:
                if (b == 0x0D) frame_ = Frame::AfterWrite;
                else if (b == 0x1F) frame_ = Frame::AfterRead;
                else if (b != 0) lost_ = true;
                return;
            case Frame::AfterWrite:
                if (b >= 0xC0) {
                    cmd_ = b;
                    frame_ = Frame::CmdGap;
                } else {
                    offset_ = b;
                    frame_ = b >= 64 ? Frame::ProgData : Frame::EeGap;
                }
                return;
            case Frame::CmdGap:
            case Frame::EeGap:
                frame_ = frame_ == Frame::CmdGap ? Frame::CmdParam : Frame::EeData;
                return;
            case Frame::CmdParam:
                Command(b);
                frame_ = Frame::Idle;
                return;
            case Frame::ProgData:
                pending_ = Pending{offset_, b, s.NowUs()};
                frame_ = Frame::ProgIdle;
                return;
            case Frame::ProgIdle:
                frame_ = Frame::Idle;
                return;
            case Frame::EeData:
                if (eeWrite_ && eeSelected_ && offset_ < 64) {
                    const std::size_t a = static_cast<std::size_t>(eeBlock_) * 64 + offset_;
                    if (a < eeprom_.size()) eeprom_[a] = b;
                }
                frame_ = Frame::Idle;
                return;
            case Frame::AfterRead:
                offset_ = b;
                frame_ = Frame::ReadGap;
                return;
            case Frame::ReadGap:
                out_ = ReadCell(offset_);
                if (const Faults& f = s.SocketFaults();
                    f.stuckBitMask && !eeSelected_ && !optionAccess_ && offset_ >= 64 && CellOf(offset_) == f.stuckBitAddr)
                    out_ = static_cast<std::uint16_t>(out_ | f.stuckBitMask);
                frame_ = Frame::ReadOut;
                return;
            case Frame::ReadOut:
                frame_ = Frame::Idle;
                return;
        }
    }

    void Handshake(std::uint8_t b) {
        int expect = -1;
        switch (word_) {
            case 4: expect = 0x0D; break;
            case 5: expect = 0xC5; break;
            case 7: expect = part_.kindByte; break;
            case 8: expect = 0x0D; break;
            case 9: expect = 0xC8; break;
            case 11:
                if (b != 0x00 && b != 0x80) lost_ = true;
                optionAccess_ = b == 0x80;
                break;
            case 12: expect = 0x0D; break;
            case 13: expect = 0xD8; break;
            case 15: expect = 0xFE; break;
            default: break;
        }
        if (expect >= 0 && b != expect) lost_ = true;
        if (word_ == 15 && !optionAccess_ && Protected()) lost_ = true;
        if (lost_) return;
        // What the following frame answers.
        switch (word_ + 1) {
            case 3: out_ = 0x1FFF; break;
            case 4: out_ = 0xFF; break;
            case 9: out_ = 0x03; break;
            case 13: out_ = 0x06; break;
            case 7:
            case 11: echo_ = true; break;
            case 15: echo_ = !(Protected() && !optionAccess_); break;
            default: out_ = 0; break;
        }
        if (word_ == 15) frame_ = Frame::Idle;
    }

    // The other start: idle frames from the fourth on, answered 000h, 001h
    // and 002h in frames 5, 7 and 9; after the tenth the part takes commands
    // in program access.
    void Counting(std::uint8_t b) {
        if (b != 0 || (word_ == 10 && Protected())) {
            lost_ = true;
            return;
        }
        if (word_ == 4 || word_ == 6 || word_ == 8) out_ = static_cast<std::uint16_t>((word_ - 4) / 2);
    }

    void Command(std::uint8_t param) {
        switch (cmd_) {
            case 0xC9:
                block_ = param;
                eeSelected_ = false;
                return;
            case 0xE8:
                if (part_.eepromBytes == 0 || param == 0) {
                    lost_ = true;
                    return;
                }
                eeBlock_ = param - 1;
                eeSelected_ = true;
                return;
            case 0xEA:
                eeWrite_ = part_.eepromBytes > 0 && param == 1;
                return;
            default: lost_ = true; return;
        }
    }

    std::uint32_t CellOf(std::uint8_t offset) const {
        return static_cast<std::uint32_t>(block_) * 64 + static_cast<std::uint32_t>(offset - 64);
    }

    std::uint16_t ReadCell(std::uint8_t offset) const {
        if (eeSelected_) {
            const std::size_t a = static_cast<std::size_t>(eeBlock_) * 64 + (offset % 64);
            return a < eeprom_.size() ? eeprom_[a] : 0;
        }
        if (offset < 64) return 0;
        const std::uint32_t a = CellOf(offset);
        if (optionAccess_) {
            const auto it = options_.find(a);
            return it == options_.end() ? 0 : it->second;
        }
        return a < kArray ? array_[a] : 0;
    }

    // The cell of the last data frame takes its value when VPP stayed on
    // from before the data until the host's idle frame, for long enough.
    void FinishPendingWrite(SocketPins& s) {
        if (!pending_) return;
        const Pending w = *pending_;
        pending_.reset();
        if (!vppSince_ || *vppSince_ > w.at || s.NowUs() - w.at < kProgramUs) return;
        if (eeSelected_ || w.offset < 64) return;
        const std::uint32_t a = CellOf(w.offset);
        if (optionAccess_) {
            if (a == kOptLow || a == kOptLowN || a == kOptHigh || a == kOptHighN) options_[a] |= w.data;
            return;
        }
        if (a >= kArray || a < part_.programStart || TestArea(a)) return;
        array_[a] |= w.data;
    }

    bool Protected() const {
        const auto it = options_.find(kOptLow);
        return it != options_.end() && (it->second & 0x80);
    }

    struct Pending {
        std::uint8_t offset;
        std::uint8_t data;
        std::uint64_t at;
    };

    St62Part part_;
    std::vector<std::uint8_t> array_, eeprom_;
    std::map<std::uint32_t, std::uint8_t> options_;
    State state_ = State::Off;
    Frame frame_ = Frame::Idle;
    bool damaged_ = false, lost_ = false, echo_ = false, optionAccess_ = false, counting_ = false;
    bool eeSelected_ = false, eeWrite_ = false;
    int lastRst_ = -1, lastSck_ = -1, clocks_ = 0, word_ = 0, bit_ = 0;
    std::uint16_t in_ = 0, out_ = 0;
    std::uint8_t cmd_ = 0, offset_ = 0, block_ = 0;
    int eeBlock_ = 0;
    std::optional<Pending> pending_;
    std::optional<std::uint64_t> vppSince_;
};

struct Registrars {
    Registrars() {
        for (const St62Part& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<St62Chip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
