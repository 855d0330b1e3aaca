// The table-driven parallel 8051 model, and the rows of the 87C51, AT89C51
// and AT89Cx051 kinds as their data sheets give them:
// - the EPROM kind (87C51): RST high and PSEN low select the mode; P2.7,
//   P2.6, P3.3, P3.6 and P3.7 give the mode code; a low pulse on ALE/PROG
//   with EA/VPP at the programming voltage programs the code byte, a byte of
//   the encryption table or a lock bit (bits go from 1 to 0 only, no erase).
//   Code is read with P2.7 low in the verify code and comes out as
//   NOT(byte XOR key), the key being the table byte at address mod its size
//   (an unprogrammed key passes the byte through). Lock bit 1 stops further
//   programming, lock bit 2 the verify as well;
// - the flash kind (AT89C51): the mode code on P2.6, P2.7, P3.6 and P3.7
//   (P3.3 left out), a 10 us ALE/PROG pulse writes the byte and RDY/BSY (P3.4) is low
//   while it programs; a 10 ms pulse in the erase code clears the array and
//   the lock bits. The 12 V part (third signature byte FFh) takes a pulse
//   only with EA/VPP at 12 V;
// - the 20-pin flash kind (AT89C2051): no address lines; the address counter
//   starts at 0 as RST rises and advances on each rising edge of XTAL1. Data
//   on P1, the mode on P3.3, P3.4, P3.5 and P3.7, a low pulse on P3.2 with
//   12 V on RST programs, RDY/BSY on P3.1.
#include "sim/chips/mcs51_parallel.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

class Mcs51Model : public ChipModel, public Mcs51State {
public:
    Mcs51Model(std::string name, const Mcs51Part& part)
        : name_(std::move(name)),
          part_(part),
          pins_(part.pins),
          array_(part.bytes, part.blank),
          enc_(static_cast<std::size_t>(std::max(part.encSize, 0)), part.encXor ? 0x00 : 0xFF),
          side_(part.sideBytes, part.blank) {
        for (const auto& c : part_.options) options_.push_back(c.initial);
        for (const auto& l : pins_.latch)
            if (l.pin != 0 && l.to == Mcs51LatchTo::Command) hasCommand_ = true;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        if (seat_ && seat_->probePinCount) return {seat_->probePinCount, {seat_->probeGround}, {seat_->probeSupply}};
        return part_.probe;
    }
    // The eight-socket board leads each socket's select line to P2.7 of a
    // 40-pin part, the read enable of its programming mode (a mode line or
    // the output enable); a part without that line sits on an adapter that
    // passes its data outputs only while the line is low.
    bool TakesP27() const {
        const int p27 = Mcs51Dip40(Mcs51Line::P2_7);
        return pins_.outputEnable == p27 || std::find(pins_.mode.begin(), pins_.mode.end(), p27) != pins_.mode.end();
    }
    int GangSelectPin() const override { return TakesP27() ? Mcs51Dip40(Mcs51Line::P2_7) : 0; }
    std::uint64_t GangGatedOutputs() const override {
        if (TakesP27()) return 0;
        std::uint64_t mask = 0;
        for (int p : pins_.data)
            if (p > 0) mask |= std::uint64_t{1} << (p - 1);
        return mask;
    }
    bool SeatOn(int adapter) override {
        for (const auto& a : part_.adapters)
            if (a.adapter == adapter) {
                pins_ = a.pins;
                seat_ = &a;
                return true;
            }
        pins_ = part_.pins;
        seat_ = nullptr;
        return adapter == 0 || !part_.adaptersOnly;
    }

    bool LockBit(int i) const override { return i >= 0 && i < 8 && (locks_ >> i & 1) != 0; }
    std::span<const std::uint8_t> EncTable() const override { return enc_; }
    std::uint8_t Option(int cell) const override {
        return cell >= 0 && static_cast<std::size_t>(cell) < options_.size() ? options_[cell] : 0xFF;
    }
    int ErasePulses() const override { return erasePulses_; }
    void SetExtraErasePulses(int n) override { extraErasePulses_ = n > 0 ? n : 0; }
    std::span<const std::uint8_t> Side() const override { return side_; }
    std::uint8_t SectorSecurity() const override { return secBits_; }

    void PinsChanged(SocketPins& s) override {
        Voltages(s);
        if (pins_.modeLatchPin) {
            const bool held = s.Millivolts(pins_.modeLatchPin) >= pins_.modeLatchMinMv;
            if (held && !modeHeld_) heldMode_ = Lines(s, pins_.mode);
            modeHeld_ = held;
        }
        if (!Powered(s) || !Entered(s)) {
            Release(s);
            inMode_ = false;
            return;
        }
        if (!inMode_) {
            // Entering the mode: the counter starts at 0, latches are empty.
            inMode_ = true;
            counter_ = 0;
            latched_ = 0;
            command_ = 0;
            selBlock_ = 0;
            OptionLocks();
            secHeld_ = secBits_;
            unlockStep_ = 0;
            lastStrobe_ = Strobe(s);
            lastClock_ = pins_.counterClock ? Level(s, pins_.counterClock) : 0;
            for (std::size_t i = 0; i < pins_.latch.size(); ++i)
                lastLatch_[i] = pins_.latch[i].pin ? Level(s, pins_.latch[i].pin) : 0;
        }
        Clock(s);
        Latches(s);
        const int strobe = Strobe(s);
        const int active = pins_.strobeActive;
        if (strobe == active && lastStrobe_ != active) {
            pulseStartUs_ = s.NowUs();
            pulseCode_ = ModeCode(s);
            pulseAddr_ = Address(s);
            pulseBlock_ = BlockLine(s);
            pulseData_ = DataIn(s);
            pulseVpp_ = s.Millivolts(pins_.vpp) >= part_.vppMinMv;
        } else if (strobe != active && lastStrobe_ == active) {
            Pulse(s, s.NowUs() - pulseStartUs_);
        }
        lastStrobe_ = strobe;
        if (pins_.ready) s.Drive(pins_.ready, s.NowUs() < busyUntil_ ? pins_.readyBusy : 1 - pins_.readyBusy);
        if (pins_.error) s.Drive(pins_.error, 1 - pins_.errorActive);
        Outputs(s);
    }

private:
    static bool Writes(Mcs51Act a) {
        switch (a) {
            case Mcs51Act::ProgramCode:
            case Mcs51Act::ProgramEnc:
            case Mcs51Act::ProgramLock:
            case Mcs51Act::ProgramOption:
            case Mcs51Act::ChipErase:
            case Mcs51Act::BlockErase:
            case Mcs51Act::EraseOptions:
            case Mcs51Act::EraseLocks:
            case Mcs51Act::SelectBlock:
            case Mcs51Act::SetOptionBits:
            case Mcs51Act::ClearOptionBits:
            case Mcs51Act::WriteOption:
            case Mcs51Act::WriteCode:
            case Mcs51Act::ProgramSecurity:
            case Mcs51Act::Unlock:
                return true;
            default:
                return false;
        }
    }
    static int Level(SocketPins& s, int pin) {
        if (pin <= 0) return 0;
        const int l = s.DrivenLevel(pin);
        // A driver held low by its ground switch reads low.
        if (l == 1 && s.GroundSwitched(pin)) return 0;
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;
    }
    int Strobe(SocketPins& s) const {
        if (!pins_.strobeMinMv) return Level(s, pins_.strobe);
        const bool high = s.Millivolts(pins_.strobe) >= pins_.strobeMinMv;
        return high ? pins_.strobeActive : 1 - pins_.strobeActive;
    }
    // Programming takes bits away from the blank value: to 0 in a part that
    // is blank at FFh, to 1 in one that is blank at 00h.
    std::uint8_t Programmed(std::uint8_t cell, std::uint8_t data) const {
        return part_.blank == 0 ? static_cast<std::uint8_t>(cell | data) : static_cast<std::uint8_t>(cell & data);
    }
    void Voltages(SocketPins& s) {
        if (pins_.vcc && s.Millivolts(pins_.vcc) > part_.vccAbsMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage(name_ + ": VCC above its absolute maximum");
        }
        if (pins_.vpp && s.Millivolts(pins_.vpp) > part_.vppMaxMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage(name_ + ": programming pin above its programming maximum");
        }
    }
    bool Powered(SocketPins& s) const {
        for (int g : pins_.gnd)
            if (g && s.Millivolts(g) != 0) return false;
        const int vcc = s.Millivolts(pins_.vcc);
        return vcc >= part_.vccMinMv && vcc <= part_.vccMaxMv;
    }
    bool Entered(SocketPins& s) const {
        for (const auto& e : pins_.entry)
            if (e.pin && Level(s, e.pin) != e.level) return false;
        return true;
    }
    void Clock(SocketPins& s) {
        if (!pins_.counterClock) return;
        const int c = Level(s, pins_.counterClock);
        if (c == 1 && lastClock_ == 0) {
            if (pins_.counterLoadMask && (ModeCode(s) & pins_.counterLoadMask) == pins_.counterLoadCode)
                counter_ = static_cast<std::uint32_t>(DataIn(s)) << pins_.counterLoadShift;
            else
                ++counter_;
        }
        lastClock_ = c;
    }
    std::uint32_t Lines(SocketPins& s, std::span<const std::uint8_t> lines) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < lines.size() && lines[i]; ++i)
            v |= static_cast<std::uint32_t>(Level(s, lines[i])) << i;
        return v;
    }
    static int Count(std::span<const std::uint8_t> lines) {
        int n = 0;
        while (static_cast<std::size_t>(n) < lines.size() && lines[n]) ++n;
        return n;
    }
    void Latches(SocketPins& s) {
        for (std::size_t i = 0; i < pins_.latch.size(); ++i) {
            const auto& l = pins_.latch[i];
            if (!l.pin) continue;
            const int v = Level(s, l.pin);
            if (v != lastLatch_[i] && v == l.edge) {
                const std::uint32_t value = Lines(s, l.lines);
                if (l.to == Mcs51LatchTo::Command) {
                    command_ = value;
                } else {
                    const std::uint32_t mask = ((1u << Count(l.lines)) - 1) << l.shift;
                    latched_ = (latched_ & ~mask) | (value << l.shift);
                }
            }
            lastLatch_[i] = v;
        }
    }
    std::uint32_t ModeCode(SocketPins& s) const {
        std::uint32_t code = 0;
        if (pins_.modeMinMv) {
            for (std::size_t i = 0; i < pins_.mode.size() && pins_.mode[i]; ++i)
                if (s.Millivolts(pins_.mode[i]) >= pins_.modeMinMv) code |= 1u << i;
        } else {
            code = modeHeld_ ? heldMode_ : Lines(s, pins_.mode);
        }
        if (hasCommand_) code |= command_ << Count(pins_.mode);
        return code;
    }
    // The address as the lines, the latches or the counter give it.
    std::uint32_t Address(SocketPins& s) const {
        return pins_.counterClock ? counter_ : Lines(s, pins_.address) | latched_;
    }
    int BlockLine(SocketPins& s) const {
        if (part_.blocksByCommand) return selBlock_;
        return pins_.blockSelect ? Level(s, pins_.blockSelect) : 0;
    }
    // The code address: inside the block the block line or command selects,
    // when it has one.
    std::uint32_t CodeAddr(std::uint32_t a, int block) const {
        if ((!pins_.blockSelect && !part_.blocksByCommand) || part_.blocks.empty()) return a;
        const auto& b = part_.blocks[std::min<std::size_t>(static_cast<std::size_t>(block), part_.blocks.size() - 1)];
        return b.start + (b.bytes ? a % b.bytes : a);
    }
    std::uint8_t DataIn(SocketPins& s) const { return static_cast<std::uint8_t>(Lines(s, pins_.data)); }
    // The first row of the code among the writing rows (a pulse) or the
    // reading ones (the data lines): a part may read and write under one code,
    // and a mode that programs on a pulse may read back in between.
    const Mcs51Mode* ModeOf(std::uint32_t code, std::uint32_t address, bool pulse) const {
        for (const auto& m : part_.modes)
            if ((code & m.mask) == (m.code & m.mask) && Writes(m.act) == pulse &&
                (m.atAddress < 0 || static_cast<std::uint32_t>(m.atAddress) == address) &&
                (!m.inSide || InSide(address)) &&
                (m.atHigh < 0 || static_cast<std::uint32_t>(m.atHigh) == (address >> 8 & 0xFF)))
                return &m;
        return nullptr;
    }
    int CellAt(std::uint32_t address) const {
        for (std::size_t i = 0; i < part_.options.size(); ++i)
            if ((part_.options[i].address & 0xFF) == (address & 0xFF)) return static_cast<int>(i);
        return -1;
    }
    int Cell(const Mcs51Mode& m, std::uint32_t address) const {
        if (m.arg >= 0) return static_cast<std::size_t>(m.arg) < options_.size() ? m.arg : -1;
        return CellAt(address);
    }

    void Pulse(SocketPins& s, std::uint64_t widthUs) {
        const int vcc = s.Millivolts(pins_.vcc);
        if (vcc < part_.vccProgMinMv || vcc > part_.vccProgMaxMv) return;
        const Mcs51Mode* m = ModeOf(pulseCode_, pulseAddr_, true);
        if (!m || !Writes(m->act)) return;
        if (part_.pulsesNeedVpp && m->needsVpp && !pulseVpp_) return;
        if (widthUs < m->minPulseUs) return;
        if (s.NowUs() < busyUntil_) return;
        if (m->act == Mcs51Act::Unlock) {
            UnlockCycle();
            return;
        }
        // A part with unlock cycles takes no write before them.
        if (unlockStep_ < part_.unlock.size()) return;
        const auto& f = s.SocketFaults();
        const std::uint32_t code = CodeAddr(pulseAddr_, pulseBlock_);
        const std::uint32_t a = part_.bytes ? code % part_.bytes : 0;
        bool neverReady = f.chipNeverReady;
        switch (m->act) {
            case Mcs51Act::ProgramCode:
                if (f.chipNeverReadyFrom >= 0 && a >= f.chipNeverReadyFrom) {
                    neverReady = true;
                    break;
                }
                if (!(locks_ & part_.lockStopsProgram) && !optLockProgram_ && !SectorHeld(code, false)) {
                    if (InSide(code))
                        side_[code - part_.sideBase] = Programmed(side_[code - part_.sideBase], pulseData_);
                    else
                        array_[a] = Programmed(array_[a], pulseData_);
                }
                break;
            case Mcs51Act::WriteCode:
                if (f.chipNeverReadyFrom >= 0 && a >= f.chipNeverReadyFrom) {
                    neverReady = true;
                    break;
                }
                if (!(locks_ & part_.lockStopsProgram) && !optLockProgram_ && !InSide(code)) array_[a] = pulseData_;
                break;
            case Mcs51Act::ProgramEnc:
                if (!(locks_ & part_.lockStopsProgram) && !optLockProgram_ && !enc_.empty())
                    enc_[pulseAddr_ % enc_.size()] = part_.encXor ? enc_[pulseAddr_ % enc_.size()] | pulseData_
                                                                  : enc_[pulseAddr_ % enc_.size()] & pulseData_;
                break;
            case Mcs51Act::ProgramLock: {
                const int low = static_cast<int>(pulseAddr_ & 0xFF);
                const int bit = m->arg >= 0 ? m->arg : m->arg == -1 ? low - 1 : low;
                if (bit >= 0 && bit < part_.lockBits) locks_ = static_cast<std::uint8_t>(locks_ | 1u << bit);
                break;
            }
            case Mcs51Act::ProgramOption:
                if (const int c = Cell(*m, pulseAddr_); c >= 0 && !OptionHeld(c))
                    options_[c] = Programmed(options_[c], pulseData_);
                break;
            case Mcs51Act::WriteOption:
                if (const int c = Cell(*m, pulseAddr_); c >= 0 && !OptionHeld(c)) {
                    const std::uint8_t keep = part_.options[static_cast<std::size_t>(c)].programOnlyBits;
                    options_[c] = static_cast<std::uint8_t>((pulseData_ & ~keep) | (options_[c] & pulseData_ & keep));
                }
                break;
            case Mcs51Act::ProgramSecurity:
                secBits_ = static_cast<std::uint8_t>(secBits_ | pulseData_);
                if (const int c = Cell(*m, pulseAddr_); m->arg >= 0 && c >= 0 && !OptionHeld(c))
                    options_[c] = Programmed(options_[c], pulseData_);
                break;
            case Mcs51Act::ChipErase:
                if (++erasePulses_ >= part_.erasePulsesToBlank + extraErasePulses_) EraseAll();
                break;
            case Mcs51Act::BlockErase:
                EraseBlockOf(code);
                break;
            case Mcs51Act::EraseOptions:
                for (std::size_t i = 0; i < options_.size(); ++i)
                    if (m->arg < -1 || static_cast<int>(i) == Cell(*m, pulseAddr_)) options_[i] = 0xFF;
                break;
            case Mcs51Act::EraseLocks:
                locks_ = 0;
                break;
            case Mcs51Act::SetOptionBits:
                if (const int c = Cell(*m, pulseAddr_); c >= 0 && !OptionHeld(c))
                    options_[c] = static_cast<std::uint8_t>(options_[c] | m->bits);
                break;
            case Mcs51Act::ClearOptionBits:
                if (const int c = Cell(*m, pulseAddr_); c >= 0 && !OptionHeld(c))
                    options_[c] = static_cast<std::uint8_t>(options_[c] & ~m->bits);
                break;
            case Mcs51Act::SelectBlock:
                if (m->arg >= 0 && static_cast<std::size_t>(m->arg) < part_.blocks.size()) selBlock_ = m->arg;
                break;
            default:
                break;
        }
        if (pins_.ready) busyUntil_ = neverReady ? kNever : s.NowUs() + m->busyUs;
    }
    void EraseAll() {
        erasePulses_ = 0;
        std::fill(array_.begin(), array_.end(), part_.blank);
        std::fill(side_.begin(), side_.end(), part_.blank);
        std::fill(enc_.begin(), enc_.end(), part_.encXor ? 0x00 : 0xFF);
        locks_ = 0;
        secBits_ = 0;
        for (std::size_t i = 0; i < options_.size(); ++i)
            if (part_.options[i].erasedByChipErase) {
                const std::uint8_t bits = part_.options[i].erasedBits;
                options_[i] = static_cast<std::uint8_t>((options_[i] & ~bits) | (part_.options[i].erased & bits));
            }
        OptionLocks();
    }
    // One unlock cycle: the next of the sequence moves it on, any other
    // starts it over (a cycle that is the first one counts as that).
    void UnlockCycle() {
        const auto& u = part_.unlock;
        if (unlockStep_ >= u.size()) return;
        const auto matches = [this](const Mcs51Byte& b) {
            return (pulseAddr_ & 0xFFFF) == b.address && pulseData_ == b.value;
        };
        unlockStep_ = matches(u[unlockStep_]) ? unlockStep_ + 1 : matches(u[0]) ? 1 : 0;
    }
    // Whether a sector security bit that holds guards the code address
    // against reads (or programming).
    bool SectorHeld(std::uint32_t code, bool read) const {
        for (const auto& l : part_.sectorLocks)
            if ((secHeld_ & l.bit) && (read ? l.stopsRead : l.stopsProgram) && code >= l.start &&
                code - l.start < l.bytes)
                return true;
        return false;
    }
    // An erasable option cell that a lock keeps from being written.
    bool OptionHeld(int c) const {
        return optLockOptions_ && part_.options[static_cast<std::size_t>(c)].erasedByChipErase;
    }
    // The locks the option cells hold now.
    void OptionLocks() {
        optLockProgram_ = optLockRead_ = optLockOptions_ = false;
        for (const auto& l : part_.optionLocks) {
            if (l.cell < 0 || static_cast<std::size_t>(l.cell) >= options_.size()) continue;
            if ((options_[static_cast<std::size_t>(l.cell)] & l.mask) == l.freeValue) continue;
            optLockProgram_ = optLockProgram_ || l.stopsProgram;
            optLockRead_ = optLockRead_ || l.stopsRead;
            optLockOptions_ = optLockOptions_ || l.stopsOptionWrites;
        }
    }
    void EraseBlockOf(std::uint32_t address) {
        for (const auto& b : part_.blocks)
            if (address >= b.start && address - b.start < b.bytes) {
                const auto from = std::min<std::size_t>(b.start, array_.size());
                const auto to = std::min<std::size_t>(std::size_t{b.start} + b.bytes, array_.size());
                std::fill(array_.begin() + static_cast<std::ptrdiff_t>(from),
                          array_.begin() + static_cast<std::ptrdiff_t>(to), part_.blank);
                return;
            }
    }

    // What the chip drives on the data lines.
    void Outputs(SocketPins& s) {
        if ((Strobe(s) == pins_.strobeActive && !pins_.readsWhileStrobe) ||
            (pins_.outputEnable && Level(s, pins_.outputEnable) != pins_.outputActive)) {
            ReleaseData(s);
            return;
        }
        const std::uint32_t address = Address(s);
        const Mcs51Mode* m = ModeOf(ModeCode(s), address, false);
        const int value = m ? ReadValue(s, *m, address, BlockLine(s)) : -1;
        if (value < 0) {
            ReleaseData(s);
            return;
        }
        for (std::size_t i = 0; i < pins_.data.size() && pins_.data[i]; ++i) s.Drive(pins_.data[i], (value >> i) & 1);
    }
    int ReadValue(SocketPins& s, const Mcs51Mode& m, std::uint32_t a, int block) const {
        switch (m.act) {
            case Mcs51Act::ReadCode:
            case Mcs51Act::ReadCodeRaw: {
                const std::uint32_t code = CodeAddr(a, block);
                if ((locks_ & part_.lockStopsRead) || optLockRead_ || SectorHeld(code, true)) return -1;
                const std::uint8_t v = Code(s, code);
                if (m.act == Mcs51Act::ReadCodeRaw || enc_.empty()) return v;
                if (part_.encXor) return static_cast<std::uint8_t>(v ^ enc_[code % enc_.size()]);
                return static_cast<std::uint8_t>(~(v ^ enc_[code % enc_.size()]));
            }
            case Mcs51Act::ReadSignature:
                return Signature(s, a);
            case Mcs51Act::ReadOption: {
                const int c = Cell(m, a);
                if (c < 0) return 0xFF;
                const auto& cell = part_.options[static_cast<std::size_t>(c)];
                if (cell.erasedWhileBlank) {
                    const bool blank =
                        std::all_of(array_.begin(), array_.end(), [this](std::uint8_t v) { return v == part_.blank; });
                    return blank ? cell.erased : cell.initial;
                }
                return options_[c];
            }
            case Mcs51Act::ReadOptionRow: {
                if (const int c = CellAt(a); c >= 0) return options_[c];
                std::uint8_t v = 0x00;
                for (int i = 0; i < 4; ++i)
                    if (LockBit(i) && part_.lockReadBit[i] >= 0)
                        v = static_cast<std::uint8_t>(v | 1u << part_.lockReadBit[i]);
                return v;
            }
            case Mcs51Act::ReadLocks: {
                std::uint8_t v = part_.locksReadAsSet ? 0x00 : 0xFF;
                for (int i = 0; i < 4; ++i)
                    if (LockBit(i) && part_.lockReadBit[i] >= 0)
                        v = static_cast<std::uint8_t>(v ^ (1u << part_.lockReadBit[i]));
                return v;
            }
            default:
                return -1;
        }
    }
    bool InSide(std::uint32_t a) const { return a >= part_.sideBase && a - part_.sideBase < side_.size(); }
    std::uint8_t Code(SocketPins& s, std::uint32_t a) const {
        if (InSide(a)) return side_[a - part_.sideBase];
        if (array_.empty()) return part_.blank;
        const std::uint32_t at = a % part_.bytes;
        std::uint8_t v = array_[at];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && at == f.stuckBitAddr % part_.bytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    // A byte of the row at exactly the address, else the one with the
    // address's low byte (parts whose signature sits at 000h, 100h, 200h
    // decode the high address lines too).
    int Signature(SocketPins& s, std::uint32_t a) const {
        auto value = [&](std::size_t i) {
            const std::uint8_t v = part_.signature[i].value;
            return i == 0 && s.SocketFaults().wrongId ? static_cast<std::uint8_t>(v ^ 0x01) : v;
        };
        for (std::size_t i = 0; i < part_.signature.size(); ++i)
            if (part_.signature[i].address == a) return value(i);
        for (std::size_t i = 0; i < part_.signature.size(); ++i)
            if ((part_.signature[i].address & 0xFF) == (a & 0xFF)) return value(i);
        if (const int c = CellAt(a); c >= 0) return options_[c];
        return 0xFF;
    }
    void ReleaseData(SocketPins& s) {
        for (int p : pins_.data)
            if (p) s.Drive(p, -1);
    }
    void Release(SocketPins& s) {
        ReleaseData(s);
        if (pins_.ready) s.Drive(pins_.ready, -1);
        if (pins_.error) s.Drive(pins_.error, -1);
    }

    std::string name_;
    Mcs51Part part_;
    Mcs51Pins pins_;
    const Mcs51AdapterPins* seat_ = nullptr;
    std::vector<std::uint8_t> array_, enc_, side_, options_;
    std::uint8_t locks_ = 0;
    bool optLockProgram_ = false, optLockRead_ = false, optLockOptions_ = false;
    std::size_t unlockStep_ = 0;              // unlock cycles seen this session
    std::uint8_t secBits_ = 0, secHeld_ = 0;  // sector security bits set; those that hold this session
    bool hasCommand_ = false;
    bool inMode_ = false;
    int lastStrobe_ = 1, lastClock_ = 0;
    std::array<int, 2> lastLatch_{};
    std::uint32_t counter_ = 0, latched_ = 0, command_ = 0;
    std::uint64_t pulseStartUs_ = 0, busyUntil_ = 0;
    std::uint32_t pulseCode_ = 0, pulseAddr_ = 0;
    int pulseBlock_ = 0, selBlock_ = 0;
    std::uint8_t pulseData_ = 0xFF;
    bool pulseVpp_ = false;
    int erasePulses_ = 0;
    int extraErasePulses_ = 0;  // a worn part: chip-erase pulses beyond the row's
    bool vccDamage_ = false, vppDamage_ = false;
    // The mode code taken as the mode-latch pin rose (modeLatchPin).
    bool modeHeld_ = false;
    std::uint32_t heldMode_ = 0;
};

}  // namespace

void RegisterMcs51Part(const char* prefix, const Mcs51Part& part) {
    RegisterChipModel(prefix, [name = std::string(prefix), part] { return std::make_unique<Mcs51Model>(name, part); });
}

namespace {

using L = Mcs51Line;
constexpr int D(L l) { return Mcs51Dip40(l); }
constexpr std::uint8_t B(int pin) { return static_cast<std::uint8_t>(pin); }

// The 40-pin wiring shared by the 87C51 and AT89C51 kinds: A0..A7 on P1,
// A8..A13 on P2.0..P2.5, data on P0, RST high and PSEN low in the mode.
template <int (*P)(L)>
constexpr Mcs51Pins Mcs51Classic(std::array<std::uint8_t, 20> address, std::array<std::uint8_t, 12> mode, int ready) {
    Mcs51Pins p;
    p.address = address;
    p.data = {B(P(L::P0_0)), B(P(L::P0_1)), B(P(L::P0_2)), B(P(L::P0_3)),
              B(P(L::P0_4)), B(P(L::P0_5)), B(P(L::P0_6)), B(P(L::P0_7))};
    p.mode = mode;
    p.entry = {{{P(L::Rst), 1}, {P(L::Psen), 0}}};
    p.vcc = P(L::Vcc);
    p.gnd = {B(P(L::Vss)), 0};
    p.strobe = P(L::Ale);
    p.strobeActive = 0;
    p.vpp = P(L::Ea);
    p.ready = ready;
    p.readyBusy = 0;
    return p;
}
template <int (*P)(L)>
constexpr std::array<std::uint8_t, 20> Mcs51Address(bool a15) {
    return {B(P(L::P1_0)), B(P(L::P1_1)), B(P(L::P1_2)), B(P(L::P1_3)),
            B(P(L::P1_4)), B(P(L::P1_5)), B(P(L::P1_6)), B(P(L::P1_7)),
            B(P(L::P2_0)), B(P(L::P2_1)), B(P(L::P2_2)), B(P(L::P2_3)),
            B(P(L::P2_4)), B(P(L::P2_5)), B(P(L::P3_4)), a15 ? B(P(L::P3_5)) : B(0)};
}

// 87C51: code bit 0..4 = P3.7, P3.6, P3.3, P2.6, P2.7.
constexpr std::array<Mcs51Mode, 7> kEpromModes{{
    {0b10111, 0x1F, Mcs51Act::ProgramCode},
    {0b10101, 0x1F, Mcs51Act::ProgramEnc},
    {0b11111, 0x1F, Mcs51Act::ProgramLock, 0},
    {0b11100, 0x1F, Mcs51Act::ProgramLock, 1},
    {0b01110, 0x1F, Mcs51Act::ProgramLock, 2},
    {0b10100, 0x1F, Mcs51Act::ProgramOption, 0},
    {0b00011, 0x1F, Mcs51Act::ReadCode},
}};
constexpr std::array<Mcs51Mode, 1> kEpromSigMode{{{0b00000, 0x1F, Mcs51Act::ReadSignature}}};
constexpr std::array<Mcs51Mode, 8> kEpromAll{{kEpromModes[0], kEpromModes[1], kEpromModes[2], kEpromModes[3],
                                              kEpromModes[4], kEpromModes[5], kEpromModes[6], kEpromSigMode[0]}};
constexpr std::array<Mcs51Byte, 3> k87c51Sig{{{0x30, 0x89}, {0x31, 0x58}, {0x32, 0xFF}}};
constexpr std::array<Mcs51OptionCell, 1> k87c51Option{{{0x61, 0xFF, false}}};

// AT89C51: code bit 0..4 = P2.6, P3.3, P3.6, P3.7, P2.7, of which the part
// looks at P2.6, P2.7, P3.6 and P3.7 only (P3.3 is no mode line of it); a
// byte or lock write keeps RDY/BSY low up to 1 ms, the erase needs a 10 ms
// pulse.
constexpr std::uint32_t kFlashByteUs = 1000, kFlashEraseUs = 10000;
constexpr std::uint32_t kFlashModeMask = 0x1D;
constexpr std::array<Mcs51Mode, 7> kFlashModes{{
    {0x1E, kFlashModeMask, Mcs51Act::ProgramCode, 0, true, 0, kFlashByteUs},
    {0x01, kFlashModeMask, Mcs51Act::ChipErase, 0, true, kFlashEraseUs, 0},
    {0x1F, kFlashModeMask, Mcs51Act::ProgramLock, 0, true, 0, kFlashByteUs},
    {0x13, kFlashModeMask, Mcs51Act::ProgramLock, 1, true, 0, kFlashByteUs},
    {0x07, kFlashModeMask, Mcs51Act::ProgramLock, 2, true, 0, kFlashByteUs},
    {0x0E, kFlashModeMask, Mcs51Act::ReadCode},
    {0x02, kFlashModeMask, Mcs51Act::ReadSignature},
}};
constexpr std::array<Mcs51Byte, 3> kAt89c51Sig{{{0x30, 0x1E}, {0x31, 0x51}, {0x32, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kAt89c52Sig{{{0x30, 0x1E}, {0x31, 0x52}, {0x32, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kAt89c55Sig{{{0x30, 0x1E}, {0x31, 0x55}, {0x32, 0xFF}}};

constexpr Mcs51Pins k87c51Pins = Mcs51Classic<D>(
    Mcs51Address<D>(true), {B(D(L::P3_7)), B(D(L::P3_6)), B(D(L::P3_3)), B(D(L::P2_6)), B(D(L::P2_7))}, 0);
constexpr Mcs51Pins kAt89c51Pins = Mcs51Classic<D>(
    [] {
        auto a = Mcs51Address<D>(false);
        a[14] = B(D(L::P3_0));  // A14 on P3.0: P3.4 is the ready line
        return a;
    }(),
    {B(D(L::P2_6)), B(D(L::P3_3)), B(D(L::P3_6)), B(D(L::P3_7)), B(D(L::P2_7))}, D(L::P3_4));

const Mcs51Part k87c51{
    .bytes = 0x1000,
    .signature = k87c51Sig,
    .modes = kEpromAll,
    .pins = k87c51Pins,
    .encSize = 64,
    .options = k87c51Option,
    .vppMinMv = 12500,
    .vppMaxMv = 13500,
};
const Mcs51Part kAt89c51{
    .bytes = 0x1000,
    .signature = kAt89c51Sig,
    .modes = kFlashModes,
    .pins = kAt89c51Pins,
    .vppMinMv = 11500,
    .vppMaxMv = 12500,
};
// AT89C52 and AT89C55: the AT89C51 kind at 8 KB and 20 KB; the AT89C55's
// A14 shares the AT89C51 wiring (P3.0), which is what the eight-socket flash
// record drives, RDY/BSY staying on P3.4.
Mcs51Part At89c5x(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    Mcs51Part p = kAt89c51;
    p.bytes = bytes;
    p.signature = sig;
    return p;
}
const Mcs51Part kAt89c52 = At89c5x(0x2000, kAt89c52Sig);
const Mcs51Part kAt89c55 = At89c5x(0x5000, kAt89c55Sig);

// AT89C2051 (and its 1 KB and 4 KB sisters): 20-pin DIP, package pin n on
// socket pin n + 14. Code bit 0..3 = P3.3, P3.4, P3.5, P3.7. A byte write
// takes up to 2 ms, the erase a 10 ms pulse; VPP 12 V on RST.
constexpr int Dip20(int packagePin) { return packagePin + 14; }
constexpr int kX051Rst = Dip20(1), kX051P31 = Dip20(3), kX051Xtal1 = Dip20(5), kX051P32 = Dip20(6), kX051P33 = Dip20(7),
              kX051P34 = Dip20(8), kX051P35 = Dip20(9), kX051Gnd = Dip20(10), kX051P37 = Dip20(11),
              kX051Vcc = Dip20(20);
constexpr std::uint32_t kX051ByteUs = 2000;
constexpr std::array<Mcs51Mode, 6> kX051Modes{{
    {14, 0x0F, Mcs51Act::ProgramCode, 0, true, 0, kX051ByteUs},
    {12, 0x0F, Mcs51Act::ReadCode},
    {15, 0x0F, Mcs51Act::ProgramLock, 0, true, 0, kX051ByteUs},
    {3, 0x0F, Mcs51Act::ProgramLock, 1, true, 0, kX051ByteUs},
    {1, 0x0F, Mcs51Act::ChipErase, 0, true, kFlashEraseUs, 0},
    {0, 0x0F, Mcs51Act::ReadSignature},
}};
constexpr Mcs51Pins kX051Pins = [] {
    Mcs51Pins p;
    for (int i = 0; i < 8; ++i) p.data[i] = B(Dip20(12 + i));  // P1.0..P1.7 on package pins 12..19
    p.mode = {B(kX051P33), B(kX051P34), B(kX051P35), B(kX051P37)};
    p.entry = {{{kX051Rst, 1}}};
    p.vcc = kX051Vcc;
    p.gnd = {B(kX051Gnd), 0};
    p.strobe = kX051P32;
    p.strobeActive = 0;
    p.vpp = kX051Rst;
    p.ready = kX051P31;
    p.readyBusy = 0;
    p.counterClock = kX051Xtal1;
    return p;
}();
constexpr std::array<Mcs51Byte, 3> kAt89c1051Sig{{{0, 0x1E}, {1, 0x11}, {2, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kAt89c2051Sig{{{0, 0x1E}, {1, 0x21}, {2, 0xFF}}};
constexpr std::array<Mcs51Byte, 3> kAt89c4051Sig{{{0, 0x1E}, {1, 0x41}, {2, 0xFF}}};
Mcs51Part X051(std::uint32_t bytes, std::span<const Mcs51Byte> sig) {
    return Mcs51Part{
        .bytes = bytes,
        .signature = sig,
        .modes = kX051Modes,
        .pins = kX051Pins,
        .lockBits = 2,
        .vppMinMv = 11500,
        .vppMaxMv = 13000,
        .probe = {20, {10}, {20}},
    };
}

const Mcs51PartRegistrar kReg87c51("87C51", k87c51);
const Mcs51PartRegistrar kRegAt89c51("AT89C51", kAt89c51);
const Mcs51PartRegistrar kRegAt89c52("AT89C52", kAt89c52);
const Mcs51PartRegistrar kRegAt89c55("AT89C55", kAt89c55);
const Mcs51PartRegistrar kRegAt89c1051("AT89C1051", X051(0x400, kAt89c1051Sig));
const Mcs51PartRegistrar kRegAt89c2051("AT89C2051", X051(0x800, kAt89c2051Sig));
const Mcs51PartRegistrar kRegAt89c4051("AT89C4051", X051(0x1000, kAt89c4051Sig));

}  // namespace
}  // namespace fennick::sim
