// 68HC908 parts in monitor mode. Released from reset with IRQ at the test
// voltage (VTST) and the mode pins at their entry levels, the part runs its
// monitor ROM on one port pin: every byte it hears is echoed. It first takes
// eight security bytes and compares them with its flash at FFF6h-FFFDh, sends
// a break (00h) after the eighth, and sets bit 6 of RAM byte 0080h only when
// they matched; a part whose bytes did not match keeps its flash shut (it
// reads as 00h and takes no program) but still runs code in RAM, so a mass
// erase frees it. Commands: READ (4Ah, address; answers the byte), WRITE
// (49h, address, data; RAM only), IREAD (1Ah; the two bytes after the last
// address), IWRITE (19h, data; to the next address), READSP (0Ch; answers
// the stack frame address, high byte first) and RUN (28h), which pops PC
// from the frame's last two bytes.
//
// The model plays the RAM routine that the programmer loads to 00ACh (a
// routine of at least 16 bytes started there). The port kind (QB parts):
// the routine shows AAh on its 8-bit port, then takes bytes latched by
// rising strobes: address high and low, then either a strobe with the port
// released, after which it shows the flash from that address one byte a
// strobe, or a count and that many bytes, which it programs. Address bytes
// sent with the auxiliary pin high ask for a mass erase, done when the pin
// falls. The line kind (QT parts) takes address, count and data on the
// monitor line; a count of F1h asks for the mass erase. Programming only
// clears bits; erased flash reads FFh, including the factory trim byte.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/monitor_line_chip.h"
#include "sim/strobed_port.h"

namespace fennick::sim {
namespace {

struct Level {
    int pin, level;
};

struct Hc908Row {
    const char* name;
    bool portRoutine;  // the routine talks over the 8-bit port (else the monitor line)
    int vddPin, vssPin, irqPin, resetPin, monitorPin;
    std::array<Level, 4> entry;
    std::uint16_t flashStart, flashEnd;  // main array
    std::uint16_t highStart;             // flash from here to FFFFh (vectors, trim)
    std::uint16_t trimAt;                // factory trim byte, 0 none
    std::uint8_t trim;
    int strobePin, auxPin;
    std::array<int, 8> port;  // bit 0 first
    int vddMinMv, vddMaxMv, vddDamageMv;
    int vtstMinMv, vtstDamageMv;
};

constexpr Hc908Row kRows[] = {
    // DIP20 seated from socket pin 15: VDD 1, OSC1 3, IRQ 4, the port on 6-13,
    // PTA0 14, PTA1 15, PTA4 18, RST 19, VSS 20 (the pinout is the model's own).
    {"MC68HC908QB8", true, 15, 34, 18, 33, 28, {{{29, 1}, {32, 0}}}, 0xDE00, 0xFDFF, 0xFF7E, 0xFFC0, 0x80, 29, 32,
     {20, 21, 22, 23, 24, 25, 26, 27}, 2700, 5500, 6000, 7000, 9600},
    // DIP8 seated from socket pin 21: VDD 1, OSC1 2, PTA4 3, RST 4, IRQ 5, PTA1 6, PTA0 7, VSS 8.
    {"MC68HC908QT4", false, 21, 28, 25, 24, 27, {{{26, 1}, {23, 0}}}, 0xEE00, 0xFDFF, 0xFFB0, 0xFFC0, 0x80, 0, 0,
     {}, 2700, 5500, 6000, 7000, 9600},
};

constexpr std::uint16_t kSecurityFirst = 0xFFF6, kSecurityFlag = 0x0080;
constexpr std::uint16_t kRamFirst = 0x0040, kRamLast = 0x00FF, kRoutineAt = 0x00AC, kFrame = 0x00F0;
constexpr std::size_t kRoutineMin = 16;

class Hc908 : public ChipModel, public MonitorLineChip {
public:
    explicit Hc908(const Hc908Row& row) : row_(row), array_(0x10000, 0) {
        for (std::uint32_t a = row.flashStart; a <= row.flashEnd; ++a) array_[a] = 0xFF;
        std::fill(array_.begin() + row.highStart, array_.end(), 0xFF);
        if (row.trimAt) array_[row.trimAt] = row.trim;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        const int pins = row_.portRoutine ? 20 : 8;
        const int ofs = 24 - pins / 2;
        return {pins, {row_.vssPin - ofs}, {row_.vddPin - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(row_.vddPin);
        const int vtst = s.Millivolts(row_.irqPin);
        if (!damaged_ && (vdd > row_.vddDamageMv || vtst > row_.vtstDamageMv)) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + (vdd > row_.vddDamageMv ? ": VDD" : ": IRQ") + " above its maximum");
        }
        const bool powered = s.Millivolts(row_.vssPin) == 0 && vdd >= row_.vddMinMv && vdd <= row_.vddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            monitor_ = running_ = false;
            lastReset_ = -1;
            Drive(s, -1);
            return;
        }
        const int reset = s.DrivenLevel(row_.resetPin);
        if (reset == 1 && lastReset_ == 0) Reset(s, vtst >= row_.vtstMinMv && EntryLevels(s));
        lastReset_ = reset;
        if (running_ && row_.portRoutine) Port(s);
    }

    std::vector<std::uint8_t> LineByte(SocketPins& s, int pin, std::uint8_t byte) override {
        if (!monitor_ || pin != row_.monitorPin) return {};
        if (running_) {
            if (!row_.portRoutine) LineRoutine(s, byte);
            return {};
        }
        std::vector<std::uint8_t> out{byte};  // the echo
        if (security_.size() < 8) {
            security_.push_back(byte);
            if (security_.size() == 8) {
                passed_ = std::equal(security_.begin(), security_.end(), array_.begin() + kSecurityFirst);
                array_[kSecurityFlag] = passed_ ? 0x40 : 0x00;
                out.push_back(0x00);  // break
            }
            return out;
        }
        Command(s, byte, out);
        return out;
    }

private:
    bool EntryLevels(SocketPins& s) const {
        for (const Level& l : row_.entry)
            if (l.pin && s.DrivenLevel(l.pin) != l.level) return false;
        return true;
    }

    void Reset(SocketPins& s, bool monitor) {
        monitor_ = monitor;
        running_ = false;
        security_.clear();
        in_.clear();
        request_.clear();
        answer_.clear();
        presented_ = false;
        streaming_ = startHigh_ = false;
        loaded_ = 0;
        erasing_ = false;
        Drive(s, -1);
    }

    bool IsFlash(std::uint32_t a) const { return (a >= row_.flashStart && a <= row_.flashEnd) || a >= row_.highStart; }
    bool IsRam(std::uint32_t a) const { return a >= kRamFirst && a <= kRamLast; }

    std::uint8_t Peek(std::uint16_t a) const {
        if (IsFlash(a) && !passed_) return 0x00;
        return array_[a];
    }

    void Command(SocketPins&, std::uint8_t byte, std::vector<std::uint8_t>& out) {
        in_.push_back(byte);
        const std::uint8_t cmd = in_[0];
        const auto addr = [this] { return static_cast<std::uint16_t>(in_[1] << 8 | in_[2]); };
        switch (cmd) {
            case 0x4A:  // READ
                if (in_.size() < 3) return;
                ptr_ = addr();
                out.push_back(Peek(ptr_));
                break;
            case 0x49:  // WRITE
                if (in_.size() < 4) return;
                ptr_ = addr();
                Store(ptr_, in_[3]);
                break;
            case 0x1A:  // IREAD
                out.push_back(Peek(++ptr_));
                out.push_back(Peek(++ptr_));
                break;
            case 0x19:  // IWRITE
                if (in_.size() < 2) return;
                Store(++ptr_, in_[1]);
                break;
            case 0x0C:  // READSP
                out.push_back(static_cast<std::uint8_t>(kFrame >> 8));
                out.push_back(static_cast<std::uint8_t>(kFrame & 0xFF));
                break;
            case 0x28: {  // RUN
                const auto pc = static_cast<std::uint16_t>(array_[kFrame + 4] << 8 | array_[kFrame + 5]);
                running_ = pc == kRoutineAt && loaded_ >= kRoutineMin;
                if (running_ && row_.portRoutine) answer_ = {0xAA};
                break;
            }
            default:
                break;  // not a monitor command: echoed and dropped
        }
        in_.clear();
    }

    void Store(std::uint16_t a, std::uint8_t v) {
        if (!IsRam(a)) return;  // flash and registers only through a routine
        array_[a] = v;
        if (a >= kRoutineAt) ++loaded_;
    }

    void MassErase() {
        for (std::uint32_t a = row_.flashStart; a <= row_.flashEnd; ++a) array_[a] = 0xFF;
        std::fill(array_.begin() + row_.highStart, array_.end(), 0xFF);
    }

    void ProgramRun(SocketPins& s, std::uint16_t a, std::span<const std::uint8_t> data) {
        if (!passed_) return;
        const Faults& f = s.SocketFaults();
        for (std::size_t i = 0; i < data.size(); ++i) {
            const auto at = static_cast<std::uint16_t>(a + i);
            const std::uint8_t stuck = at == f.stuckBitAddr ? f.stuckBitMask : 0;
            if (IsFlash(at)) array_[at] &= static_cast<std::uint8_t>(data[i] | stuck);
        }
    }

    // The routine of the line kind.
    void LineRoutine(SocketPins& s, std::uint8_t byte) {
        request_.push_back(byte);
        if (request_.size() < 3) return;
        const auto a = static_cast<std::uint16_t>(request_[0] << 8 | request_[1]);
        if (request_[2] == 0xF1) {
            MassErase();
            request_.clear();
            return;
        }
        if (request_.size() == 3u + request_[2]) {
            ProgramRun(s, a, std::span<const std::uint8_t>(request_).subspan(3));
            request_.clear();
        }
    }

    // ---- The routine of the port kind ----

    void Drive(SocketPins& s, int value) {
        if (row_.portRoutine) PortDrive(s, row_.port, value);
    }

    void Port(SocketPins& s) {
        const int strobe = s.DrivenLevel(row_.strobePin);
        const int aux = s.DrivenLevel(row_.auxPin);
        const bool rise = strobe == 1 && lastStrobe_ == 0, fall = strobe == 0 && lastStrobe_ == 1;
        const bool auxFall = aux == 0 && lastAux_ == 1;
        lastStrobe_ = strobe;
        lastAux_ = aux;
        if (auxFall && erasing_) {
            if (request_.size() >= 2) MassErase();
            erasing_ = false;
            request_.clear();
        }
        if (!answer_.empty() || streaming_) {
            if (startHigh_) {
                // The strobe that asked for the stream shows its first byte
                // once it falls; it does not move past it.
                if (!fall) {
                    Drive(s, Peek(streamAt_));
                    return;
                }
                startHigh_ = false;
            } else if (fall && presented_) {
                presented_ = false;
                if (streaming_)
                    ++streamAt_;
                else
                    answer_.erase(answer_.begin());
            }
            if (rise && !PortReleased(s, row_.port)) {
                // The host drives the port again: a new request.
                streaming_ = false;
                answer_.clear();
            } else {
                const bool drive = PortReleased(s, row_.port) && (streaming_ || !answer_.empty());
                if (drive) {
                    Drive(s, streaming_ ? Peek(streamAt_) : answer_.front());
                    presented_ = true;
                } else {
                    // A byte counts as shown only while the port is the chip's.
                    Drive(s, -1);
                    presented_ = false;
                }
                return;
            }
        }
        Drive(s, -1);
        if (!rise) return;
        const int v = PortIn(s, row_.port);
        if (v < 0) {
            // A strobe with the port released after an address: stream.
            // (that strobe shows the first byte; it does not move past it).
            if (request_.size() == 2) {
                streamAt_ = static_cast<std::uint16_t>(request_[0] << 8 | request_[1]);
                streaming_ = true;
                startHigh_ = true;
                presented_ = false;
                request_.clear();
                Drive(s, Peek(streamAt_));
            }
            return;
        }
        if (request_.empty()) erasing_ = aux == 1;
        request_.push_back(static_cast<std::uint8_t>(v));
        if (erasing_ || request_.size() < 3) return;
        if (request_.size() == 3u + request_[2]) {
            const auto a = static_cast<std::uint16_t>(request_[0] << 8 | request_[1]);
            ProgramRun(s, a, std::span<const std::uint8_t>(request_).subspan(3));
            request_.clear();
        }
    }

    Hc908Row row_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false, monitor_ = false, running_ = false, passed_ = false;
    int lastReset_ = -1, lastStrobe_ = -1, lastAux_ = -1;
    std::vector<std::uint8_t> security_, in_, request_, answer_;
    std::uint16_t ptr_ = 0, streamAt_ = 0;
    std::size_t loaded_ = 0;
    bool presented_ = false, streaming_ = false, erasing_ = false, startHigh_ = false;
};

struct Registrars {
    Registrars() {
        for (const Hc908Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Hc908>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
