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
    int pins = 0;  // package pins (0: DIP20 for the port kind, DIP8 for the line kind)
};

constexpr Hc908Row kRows[] = {
    // DIP20 seated from socket pin 15: VDD 1, OSC1 3, IRQ 4, the port on 6-13,
    // PTA0 14, PTA1 15, PTA4 18, RST 19, VSS 20 (the pinout is the model's own).
    {"MC68HC908QB8", true, 15, 34, 18, 33, 28, {{{29, 1}, {32, 0}}}, 0xDE00, 0xFDFF, 0xFF7E, 0xFFC0, 0x80, 29, 32,
     {20, 21, 22, 23, 24, 25, 26, 27}, 2700, 5500, 6000, 7000, 9600},
    // DIP8 seated from socket pin 21: VDD 1, OSC1 2, PTA4 3, RST 4, IRQ 5, PTA1 6, PTA0 7, VSS 8.
    {"MC68HC908QT4", false, 21, 28, 25, 24, 27, {{{26, 1}, {23, 0}}}, 0xEE00, 0xFDFF, 0xFFB0, 0xFFC0, 0x80, 0, 0,
     {}, 2700, 5500, 6000, 7000, 9600},
    // DIP16 seated from socket pin 17: VDD 1, PTB7 2, PTB6 3, OSC1 4, PTA4 5,
    // PTB5 6, PTB4 7, RST 8, IRQ 9, PTB3 10, PTB2 11, PTA1 12, PTA0 13, PTB1
    // 14, PTB0 15, VSS 16; the QT4's memory.
    {"MC68HC908QY4", true, 17, 32, 25, 24, 29, {{{28, 1}, {21, 0}}}, 0xEE00, 0xFDFF, 0xFFB0, 0xFFC0, 0x80, 28, 21,
     {31, 30, 27, 26, 23, 22, 19, 18}, 2700, 5500, 6000, 7000, 9600, 16},
    // Stand-ins of our own for the pin tables and routine sets no part here
    // is tied to; the pins the tables leave free carry VDD, VSS and IRQ.
    // 500 with SubAlgo1 8 in DIP16 (VDD 1, IRQ 3, VSS 16), the QB8's memory.
    {"MON500-16P-S8", true, 17, 32, 19, 20, 31, {{{18, 1}, {29, 0}}}, 0xDE00, 0xFDFF, 0xFF7E, 0xFFC0, 0x80, 18, 29,
     {21, 24, 23, 22, 28, 27, 26, 25}, 2700, 5500, 6000, 7000, 9600, 16},
    // 500 with SubAlgo1 6 in DIP20 (IRQ 1, VDD 3, VSS 4), 8 KB at E000h.
    {"MON500-20P-S6", true, 17, 18, 15, 34, 33, {{{33, 1}, {32, 1}, {31, 0}, {30, 1}}}, 0xE000, 0xFDFF, 0xFFDC, 0, 0xFF,
     22, 23, {33, 32, 31, 30, 29, 28, 27, 26}, 2700, 5500, 6000, 7000, 9600, 20},
    // 500 with SubAlgo1 0 in DIP20 (VDD 1, VSS 2, IRQ 4), S6's memory.
    {"MON500-20P-S0", true, 15, 16, 18, 34, 29, {{{29, 1}, {28, 1}, {27, 0}, {26, 0}}}, 0xE000, 0xFDFF, 0xFFDC, 0, 0xFF,
     33, 32, {29, 28, 27, 26, 25, 22, 21, 20}, 2700, 5500, 6000, 7000, 9600, 20},
    // 500 with SubAlgo1 1 in DIP40 (IRQ 9, VSS 15, VDD 16), 32 KB at 8000h.
    {"MON500-40P-S1", true, 20, 19, 13, 10, 37, {{{44, 0}, {11, 1}, {12, 0}, {14, 0}}}, 0x8000, 0xFDFF, 0xFFDC, 0, 0xFF,
     25, 26, {27, 28, 29, 30, 31, 32, 33, 34}, 2700, 5500, 6000, 7000, 9600, 40},
    // 501 with SubAlgo1 4 and 5 in DIP16 (VDD 1, IRQ 4, VSS 16): 16 KB at
    // C000h and 2 KB at F600h.
    {"MON501-16P-S4", false, 17, 32, 20, 25, 19, {{{19, 1}, {18, 0}, {21, 1}, {22, 0}}}, 0xC000, 0xFDFF, 0xFFDC, 0, 0xFF,
     0, 0, {}, 2700, 5500, 6000, 7000, 9600, 16},
    {"MON501-16P-S5", false, 17, 32, 20, 25, 19, {{{19, 1}, {18, 0}, {21, 1}, {22, 0}}}, 0xF600, 0xFDFF, 0xFFDC, 0, 0xFF,
     0, 0, {}, 2700, 5500, 6000, 7000, 9600, 16},
    // 500 with SubAlgo1 8, 2 and 7 in TSSOP16 (VDD 4, VSS 5, IRQ 7 or 13):
    // S8 and S7 with the QB8's memory, S2 with the QT4's.
    {"MON500-16T-S8", true, 20, 21, 23, 24, 19, {{{22, 1}, {17, 0}}}, 0xDE00, 0xFDFF, 0xFF7E, 0xFFC0, 0x80, 22, 17,
     {25, 28, 27, 26, 32, 31, 30, 29}, 2700, 5500, 6000, 7000, 9600, 16},
    {"MON500-16T-S2", true, 20, 21, 29, 28, 17, {{{32, 1}, {25, 0}}}, 0xEE00, 0xFDFF, 0xFFB0, 0xFFC0, 0x80, 32, 25,
     {19, 18, 31, 30, 27, 26, 23, 22}, 2700, 5500, 6000, 7000, 9600, 16},
    {"MON500-16T-S7", true, 20, 21, 29, 28, 17, {{{32, 1}, {25, 0}}}, 0xDE00, 0xFDFF, 0xFF7E, 0xFFC0, 0x80, 32, 25,
     {19, 18, 31, 30, 27, 26, 23, 22}, 2700, 5500, 6000, 7000, 9600, 16},
    // 500 with SubAlgo1 7 on the QY part's DIP16, the QB8's memory.
    {"MON500-16P-S7", true, 17, 32, 25, 24, 29, {{{28, 1}, {21, 0}}}, 0xDE00, 0xFDFF, 0xFF7E, 0xFFC0, 0x80, 28, 21,
     {31, 30, 27, 26, 23, 22, 19, 18}, 2700, 5500, 6000, 7000, 9600, 16},
    // 500 with SubAlgo1 0 and 6 in DIP28 (VDD 1, VSS 3, IRQ 5), 8 KB at E000h.
    {"MON500-28P-S0", true, 11, 13, 15, 38, 31, {{{31, 1}, {30, 1}, {28, 0}, {27, 0}}}, 0xE000, 0xFDFF, 0xFFDC, 0, 0xFF,
     36, 35, {31, 30, 28, 27, 25, 22, 21, 20}, 2700, 5500, 6000, 7000, 9600, 28},
    {"MON500-28P-S6", true, 11, 13, 15, 38, 37, {{{37, 1}, {36, 1}, {35, 0}, {34, 1}}}, 0xE000, 0xFDFF, 0xFFDC, 0, 0xFF,
     22, 23, {37, 36, 35, 34, 31, 30, 29, 28}, 2700, 5500, 6000, 7000, 9600, 28},
    // 500 with SubAlgo1 1 in DIP42 (VDD 1, VSS 2, IRQ 3), 32 KB at 8000h.
    {"MON500-42P-S1", true, 4, 5, 6, 9, 38, {{{45, 0}, {10, 1}, {11, 0}, {13, 0}}}, 0x8000, 0xFDFF, 0xFFDC, 0, 0xFF,
     24, 25, {28, 29, 30, 31, 32, 33, 34, 35}, 2700, 5500, 6000, 7000, 9600, 42},
    // 500 with SubAlgo1 1 and 6 in PLCC44 on an adapter that takes VDD to
    // socket pin 46, VSS to 4 and IRQ to 15; S1 32 KB at 8000h, S6 8 KB.
    {"MON500-44L-S1", true, 46, 4, 15, 9, 40, {{{3, 0}, {10, 1}, {11, 0}, {13, 0}}}, 0x8000, 0xFDFF, 0xFFDC, 0, 0xFF,
     26, 27, {30, 31, 32, 33, 34, 35, 36, 37}, 2700, 5500, 6000, 7000, 9600, 44},
    {"MON500-44L-S6", true, 46, 4, 15, 44, 43, {{{43, 1}, {42, 1}, {41, 0}, {40, 1}}}, 0xE000, 0xFDFF, 0xFFDC, 0, 0xFF,
     20, 21, {43, 42, 41, 40, 33, 32, 31, 30}, 2700, 5500, 6000, 7000, 9600, 44},
    // 501: SubAlgo1 3 in DFN8 (VDD 2, VSS 3, IRQ 7) with the QT4's memory;
    // 4 in DIP28 and 5 in DIP32, each with VDD on its top pin, VSS on the
    // middle one and IRQ on pin 1.
    {"MON501-8D-S3", false, 22, 23, 27, 26, 21, {{{28, 1}, {25, 0}}}, 0xEE00, 0xFDFF, 0xFFB0, 0xFFC0, 0x80, 0, 0,
     {}, 2700, 5500, 6000, 7000, 9600, 8},
    {"MON501-28P-S4", false, 38, 24, 11, 14, 33, {{{33, 1}, {34, 0}, {27, 1}, {28, 0}}}, 0xC000, 0xFDFF, 0xFFDC, 0, 0xFF,
     0, 0, {}, 2700, 5500, 6000, 7000, 9600, 28},
    {"MON501-32P-S5", false, 40, 24, 9, 13, 34, {{{34, 1}, {35, 0}, {26, 1}, {27, 0}}}, 0xF600, 0xFDFF, 0xFFDC, 0, 0xFF,
     0, 0, {}, 2700, 5500, 6000, 7000, 9600, 32},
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
        const int pins = row_.pins ? row_.pins : row_.portRoutine ? 20 : 8;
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
