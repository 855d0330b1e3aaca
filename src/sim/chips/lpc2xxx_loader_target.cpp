// LPC2xxx ARM7 parts with 128 KB of flash (8 sectors of 4 KB, 3 of 32 KB),
// as the programmer's bus loader sees them, on the adapter that leads VDD to
// socket pin 40 and VSS to 24.
//
// Boot loader: after reset, with the entry pin (socket 31) low, it listens
// on its receive line (socket 14) at 103 us a bit, 8N1, and takes the host's
// dialogue in order: "?", "Synchronized", the crystal line, "U 23130", a
// write of n bytes to 40000200h, UU-encoded lines until n bytes have come,
// their decimal sum, and "G 1073743036 A". Any line out of order, a sum that
// does not match what was decoded, or a start address other than 400004BCh
// leaves the part in the boot loader, deaf to the bus; so does a go command
// while the word at 1FCh holds 87654321h or 43218765h (code read protection
// levels 2 and 3, which disable it).
//
// The RAM program here stands for the bus loader the host uploads: it takes
// command frames while the frame line (socket 13) is low, a byte on D0-D7
// (socket 25-32) at each falling strobe (socket 16), and outside a frame it
// drives the next answer byte at each falling strobe. Frames: 54 arms the
// part id; 200h answers four status bytes 00h and the id (least significant
// first); 300h, 0 streams the flash from 0; 50 prepares a sector range; 51
// copies the 1024 bytes of its frame to a prepared sector (cells only lose 1
// bits); 52 erases a prepared range to FFh and answers one status byte (00h
// done, 09h not prepared). Every copy or erase un-prepares.
//
// The part id and the supply limits (3.0 to 3.6 V, damage above 4.6 V) are
// this model's own.
#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVdd = 40, kGnd = 24, kReset = 36, kFrame = 13, kRx = 14, kStrobe = 16, kEntry = 31;
constexpr std::array<int, 8> kData = {25, 26, 27, 28, 29, 30, 31, 32};
constexpr int kVddMinMv = 3000, kVddMaxMv = 3600, kVddDamageMv = 4600;
constexpr std::uint64_t kBitUs = 103;
constexpr std::uint32_t kFlash = 128 * 1024;
// The code read protection word and the values that refuse the go command.
constexpr std::uint32_t kCrpWord = 0x1FC, kCrp2 = 0x87654321, kCrp3 = 0x43218765;

std::uint32_t SectorStart(std::uint32_t s) { return s < 8 ? s * 4096 : 8 * 4096 + (s - 8) * 32768; }
std::uint32_t SectorOf(std::uint32_t a) { return a < 8 * 4096 ? a / 4096 : 8 + (a - 8 * 4096) / 32768; }

class Lpc2xxxTarget : public ChipModel {
public:
    explicit Lpc2xxxTarget(std::uint32_t partId) : partId_(partId), flash_(kFlash, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {48, {kGnd}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd);
        if (vdd > kVddDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("LPC2xxx: VDD above 4.6 V");
        }
        const bool powered = vdd >= kVddMinMv && vdd <= kVddMaxMv && s.Millivolts(kGnd) == 0;
        if (!powered || Level(s, kReset) == 0) {
            if (state_ != State::Off) Release(s);
            state_ = powered ? State::Reset : State::Off;
            return;
        }
        if (state_ == State::Off) return;  // no reset pulse since power-up
        if (state_ == State::Reset) Boot(s);
        if (state_ == State::BootLoader) Receive(s);
        if (state_ == State::Loader) Bus(s);
    }

private:
    enum class State { Off, Reset, BootLoader, Loader };
    enum class Step { Sync, Synchronized, Crystal, Unlock, Write, Data, Sum, Go };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 1 : l;  // pulled up
    }
    void Release(SocketPins& s) {
        for (int p : kData) s.Drive(p, -1);
    }
    void Boot(SocketPins& s) {
        state_ = State::BootLoader;
        step_ = Step::Sync;
        rxLevel_ = Level(s, kRx);
        rxBit_ = -1;
        line_.clear();
        ram_.clear();
    }

    // ---- The boot loader's receiver ----
    void Receive(SocketPins& s) {
        const std::uint64_t now = s.NowUs();
        const int level = Level(s, kRx);
        entryLow_ = Level(s, kEntry) == 0;
        // Every bit slot whose middle has passed took the level held until now.
        while (rxBit_ >= 0 && rxStart_ + kBitUs * static_cast<std::uint64_t>(rxBit_) + kBitUs / 2 <= now) {
            if (rxBit_ >= 1 && rxBit_ <= 8) rxByte_ |= rxLevel_ << (rxBit_ - 1);
            if (rxBit_ == 9) {
                rxBit_ = -1;
                if (rxLevel_ == 1) Char(static_cast<char>(rxByte_));
                break;
            }
            ++rxBit_;
        }
        if (rxBit_ < 0 && rxLevel_ == 1 && level == 0) {
            rxBit_ = 0;
            rxByte_ = 0;
            rxStart_ = now;
        }
        rxLevel_ = level;
        (void)s;
    }
    void Char(char c) {
        if (step_ == Step::Sync) {
            if (c == '?' && entryLow_) step_ = Step::Synchronized;
            return;
        }
        if (c == '\r') return;
        if (c != '\n') {
            line_ += c;
            return;
        }
        Line(line_);
        line_.clear();
    }
    void Fail() { step_ = Step::Sync, failed_ = true; }
    void Line(const std::string& l) {
        switch (step_) {
            case Step::Synchronized:
                step_ = l == "Synchronized" ? Step::Crystal : (Fail(), step_);
                break;
            case Step::Crystal:
                step_ = !l.empty() && std::all_of(l.begin(), l.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) ? Step::Unlock : (Fail(), step_);
                break;
            case Step::Unlock:
                step_ = l == "U 23130" ? Step::Write : (Fail(), step_);
                break;
            case Step::Write: {
                const std::string head = "W 1073742336 ";
                if (l.rfind(head, 0) != 0) return Fail();
                want_ = static_cast<std::size_t>(std::stoul(l.substr(head.size())));
                step_ = want_ ? Step::Data : (Fail(), step_);
                break;
            }
            case Step::Data:
                if (!Decode(l)) return Fail();
                if (ram_.size() >= want_) step_ = ram_.size() == want_ ? Step::Sum : (Fail(), step_);
                break;
            case Step::Sum: {
                std::uint32_t sum = 0;
                for (auto b : ram_) sum += b;
                step_ = l == std::to_string(sum) ? Step::Go : (Fail(), step_);
                break;
            }
            case Step::Go:
                // Code read protection at levels 2 and 3 refuses the go
                // command: the uploaded loader never runs.
                if (l != "G 1073743036 A" || Protected()) return Fail();
                state_ = State::Loader;
                inFrame_ = false;
                out_.clear();
                lastStrobe_ = 1;
                lastFrame_ = 1;
                break;
            default:
                break;
        }
    }
    bool Protected() const {
        const std::uint32_t w = static_cast<std::uint32_t>(flash_[kCrpWord]) | flash_[kCrpWord + 1] << 8 |
                                flash_[kCrpWord + 2] << 16 | static_cast<std::uint32_t>(flash_[kCrpWord + 3]) << 24;
        return w == kCrp2 || w == kCrp3;
    }
    static int Sextet(char c) { return c == '`' ? 0 : (c - 32) & 0x3F; }
    bool Decode(const std::string& l) {
        if (l.empty()) return false;
        const int n = Sextet(l[0]);
        if (l.size() != 1 + static_cast<std::size_t>((n + 2) / 3) * 4) return false;
        for (int i = 0; i < n; i += 3) {
            const std::size_t at = 1 + static_cast<std::size_t>(i / 3) * 4;
            const unsigned w = static_cast<unsigned>(Sextet(l[at]) << 18 | Sextet(l[at + 1]) << 12 |
                                                     Sextet(l[at + 2]) << 6 | Sextet(l[at + 3]));
            for (int k = 0; k < 3 && i + k < n; ++k) ram_.push_back(static_cast<std::uint8_t>(w >> (16 - 8 * k)));
        }
        return true;
    }

    // ---- The RAM bus loader ----
    void Bus(SocketPins& s) {
        const int frame = Level(s, kFrame), strobe = Level(s, kStrobe);
        if (frame == 0 && lastFrame_ == 1) {
            inFrame_ = true;
            frameBytes_.clear();
            Release(s);
        }
        if (frame == 1 && lastFrame_ == 0) {
            inFrame_ = false;
            Command(s);
        }
        lastFrame_ = frame;
        if (strobe == 0 && lastStrobe_ == 1) {
            if (inFrame_) {
                int v = 0;
                for (std::size_t i = 0; i < kData.size(); ++i) v |= (Level(s, kData[i]) & 1) << i;
                frameBytes_.push_back(static_cast<std::uint8_t>(v));
            } else {
                const std::uint8_t v = Next(s);
                for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (v >> i) & 1);
            }
        }
        if (strobe == 1 && lastStrobe_ == 0 && !inFrame_) Release(s);
        lastStrobe_ = strobe;
    }
    std::uint32_t Word(std::size_t i) const {
        std::uint32_t w = 0;
        for (std::size_t k = 0; k < 4 && 4 * i + k < frameBytes_.size(); ++k) w |= frameBytes_[4 * i + k] << (8 * k);
        return w;
    }
    std::uint8_t Next(const SocketPins& s) {
        if (!out_.empty()) {
            const std::uint8_t v = out_.front();
            out_.pop_front();
            return v;
        }
        if (streamAt_ < 0 || static_cast<std::uint32_t>(streamAt_) >= kFlash) return 0xFF;
        const auto a = static_cast<std::uint32_t>(streamAt_++);
        std::uint8_t v = flash_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr == a) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    void Command(SocketPins&) {
        const std::uint32_t cmd = Word(0);
        streamAt_ = -1;
        switch (cmd) {
            case 54:
                idArmed_ = true;
                break;
            case 0x200:
                if (!idArmed_) break;
                idArmed_ = false;
                out_.assign(4, 0);
                for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(partId_ >> (8 * k)));
                break;
            case 0x300:
                out_.clear();
                streamAt_ = static_cast<int>(Word(1));
                break;
            case 50:
                prepFirst_ = Word(1), prepLast_ = Word(2), prepared_ = prepFirst_ <= prepLast_ && prepLast_ < 11;
                break;
            case 51: {
                const std::uint32_t addr = Word(1), n = Word(3);
                const std::uint32_t sector = SectorOf(addr);
                const bool ok = prepared_ && Word(2) == 0x40000514 && n == 1024 && addr % 1024 == 0 &&
                                addr + n <= kFlash && sector >= prepFirst_ && SectorOf(addr + n - 1) <= prepLast_ &&
                                frameBytes_.size() == 20 + n;
                prepared_ = false;
                if (ok)
                    for (std::uint32_t i = 0; i < n; ++i) flash_[addr + i] &= frameBytes_[20 + i];
                break;
            }
            case 52: {
                const std::uint32_t first = Word(1), last = Word(2);
                const bool ok = prepared_ && first >= prepFirst_ && last <= prepLast_ && first <= last;
                prepared_ = false;
                if (ok) {
                    const std::uint32_t end = last + 1 < 11 ? SectorStart(last + 1) : kFlash;
                    std::fill(flash_.begin() + SectorStart(first), flash_.begin() + end, 0xFF);
                }
                out_.assign(1, ok ? 0x00 : 0x09);
                break;
            }
            default:
                break;
        }
    }

    std::uint32_t partId_;
    std::vector<std::uint8_t> flash_;
    State state_ = State::Off;
    Step step_ = Step::Sync;
    bool damaged_ = false, failed_ = false, entryLow_ = true;
    // Receiver.
    int rxLevel_ = 1, rxBit_ = -1;
    unsigned rxByte_ = 0;
    std::uint64_t rxStart_ = 0;
    std::string line_;
    std::vector<std::uint8_t> ram_;
    std::size_t want_ = 0;
    // Bus loader.
    bool inFrame_ = false, idArmed_ = false, prepared_ = false;
    int lastStrobe_ = 1, lastFrame_ = 1, streamAt_ = -1;
    std::uint32_t prepFirst_ = 0, prepLast_ = 0;
    std::vector<std::uint8_t> frameBytes_;
    std::deque<std::uint8_t> out_;
};

const ChipModelRegistrar kLpc2134("LPC2134", [] { return std::make_unique<Lpc2xxxTarget>(0x0002FF12); });
const ChipModelRegistrar kLpc2144("LPC2144", [] { return std::make_unique<Lpc2xxxTarget>(0x0402FF12); });

}  // namespace
}  // namespace fennick::sim
