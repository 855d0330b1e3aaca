// 68HC11 and 68HC705 parts in their bootstrap mode, with the resident
// routine that the programmer loads played by the model itself (the routine
// is not part of this system's data: its items are stand-ins). Each part
// behaves as its data sheet says up to the download: it runs only when
// powered, enters the boot ROM when reset is released in the bootstrap
// pattern, and takes the download over its serial receive pin as
// asynchronous frames. Then the routine's side of the strobed byte port:
// requests in, read data and the ready value out.
//
// MC68HC711E9 and MC68HC711E20 (52-pin PLCC on their adapter): MODA and
// MODB low at reset select the bootstrap ROM; the first byte, 0xFF, sets its
// baud rate (the start bit is one bit time), then it takes as many bytes as
// the part has RAM (512, 768), or fewer
// followed by an idle line, and jumps to them. A part whose CONFIG has NOSEC
// (bit 3) programmed has its EEPROM and CONFIG erased by the boot ROM before
// the download. EEPROM and CONFIG program by clearing bits and erase to FFh;
// the EPROM (erased FFh) programs only with VPP on XIRQ/VPP.
//
// MC68HC705C8A (40-pin DIP): reset released with IRQ/VPP at the test level
// and 0100b on the four mode lines (socket pins 38..35, the last as bit 0)
// downloads 176 bytes over its serial input; a part whose option
// byte at 1FDFh has SEC (bit 3) programmed does not download. The EPROM is
// erased to 00h and programs ones with VPP on IRQ/VPP.
//
// The 8 KB part of the routine that steps its own address and the 4 KB part
// with a mask-option byte (further down) take their download the same way,
// the first behind parallel-port logic of ours, the second on the USB
// models' pins.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// Asynchronous frames on one pin, decoded from the line's edges: each frame
// is sampled in the middle of its bits once its stop bit has passed. A bit
// time of 0 is learnt from the first frame's start bit (a frame of 0xFF). A
// receiver that does not look at the stop bit takes the frame after its
// last data bit and waits for the next start bit from there.
class SerialIn {
public:
    explicit SerialIn(double bitUs = 0, bool stopBit = true)
        : bitUs_(bitUs), fixed_(bitUs > 0), end_(stopBit ? 9.5 : 9.0), stopBit_(stopBit) {}
    void Reset() {
        edges_.clear();
        start_.reset();
        last_ = 1;
        if (!fixed_) bitUs_ = 0;
    }
    // Line level (released counts as high) at the time; frames completed
    // by then are appended to out.
    void Line(int level, std::uint64_t now, std::vector<std::uint8_t>& out) {
        level = level == 0 ? 0 : 1;
        Decode(now, out);
        if (level == last_) return;
        last_ = level;
        if (!start_) {
            if (level == 0) {
                start_ = now;
                edges_.clear();
            }
            return;
        }
        if (bitUs_ == 0 && level == 1 && edges_.empty()) bitUs_ = static_cast<double>(now - *start_);
        edges_.push_back({now, level});
    }
    // When the last frame ended (0: none yet).
    std::uint64_t LastEnd() const { return lastEnd_; }
    bool Idle() const { return !start_; }

private:
    void Decode(std::uint64_t now, std::vector<std::uint8_t>& out) {
        if (!start_ || bitUs_ <= 0) return;
        const double t0 = static_cast<double>(*start_);
        if (static_cast<double>(now) < t0 + end_ * bitUs_) return;
        const auto at = [&](double t) {
            int level = 0;  // the start bit
            for (const auto& [when, l] : edges_)
                if (static_cast<double>(when) <= t) level = l;
            return level;
        };
        int v = 0;
        for (int i = 0; i < 8; ++i) v |= at(t0 + (1.5 + i) * bitUs_) << i;
        if (!stopBit_ || at(t0 + 9.5 * bitUs_) == 1) out.push_back(static_cast<std::uint8_t>(v));
        lastEnd_ = static_cast<std::uint64_t>(t0 + 10 * bitUs_);
        // A later edge inside this frame's stop bit or after it starts anew.
        std::vector<std::pair<std::uint64_t, int>> rest;
        for (const auto& e : edges_)
            if (static_cast<double>(e.first) > t0 + end_ * bitUs_) rest.push_back(e);
        start_.reset();
        int level = at(t0 + end_ * bitUs_);
        for (const auto& [when, l] : rest) {
            if (!start_ && level == 1 && l == 0) {
                start_ = when;
                edges_.clear();
            } else if (start_) {
                edges_.push_back({when, l});
            }
            level = l;
        }
        if (!start_) edges_.clear();
        Decode(now, out);
    }

    double bitUs_;
    bool fixed_;
    double end_;  // in bits from the start edge: where the frame is taken
    bool stopBit_;
    int last_ = 1;
    std::optional<std::uint64_t> start_;
    std::vector<std::pair<std::uint64_t, int>> edges_;
    std::uint64_t lastEnd_ = 0;
};

int ReadPort(SocketPins& s, std::span<const int> pins) {
    int v = 0;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const int l = s.DrivenLevel(pins[i]);
        if (l < 0) return -1;
        v |= l << i;
    }
    return v;
}
bool PortReleased(SocketPins& s, std::span<const int> pins) {
    return std::all_of(pins.begin(), pins.end(), [&](int p) { return s.DrivenLevel(p) < 0; });
}
void DrivePort(SocketPins& s, std::span<const int> pins, int value) {
    for (std::size_t i = 0; i < pins.size(); ++i) s.Drive(pins[i], value < 0 ? -1 : (value >> i) & 1);
}

// ---- MC68HC711E9 ----

struct Hc11Row {
    const char* name;
    int vdd, vss, reset, modeA, modeB, serial, strobe, vpp;  // socket pins
    std::array<int, 8> data, status;
    std::size_t ram;
    std::uint16_t eepromLo, eepromHi;
    std::array<std::pair<std::uint16_t, std::uint16_t>, 2> eprom;  // a range {0, 0} is absent
    std::uint16_t config;
    std::uint16_t romAt, romWord;
};
// PLCC52 on its adapter: the adapter's leads as the programmer's layout for
// 52 pins uses them; VDD, VSS and XIRQ/VPP on the socket pins of the
// package row.
constexpr Hc11Row kHc11Rows[] = {
    {"MC68HC711E9",
     40,
     24,
     34,
     20,
     19,
     36,
     9,
     37,
     {26, 27, 28, 29, 30, 31, 32, 33},
     {48, 47, 46, 45, 44, 43, 42, 41},
     512,
     0xB600,
     0xB7FF,
     {{{0xD000, 0xFFFF}, {0, 0}}},
     0x103F,
     0xBFD4,
     0x71E9},
    {"MC68HC711E20",
     40,
     24,
     34,
     20,
     19,
     36,
     9,
     37,
     {26, 27, 28, 29, 30, 31, 32, 33},
     {48, 47, 46, 45, 44, 43, 42, 41},
     768,
     0xB600,
     0xB7FF,
     {{{0x9000, 0xAFFF}, {0xD000, 0xFFFF}}},
     0x103F,
     0xBFBE,
     0xCBF4},
};
constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;

// The supply check every loader part makes at a pin change: over-voltage on
// VDD or on its programming pin is recorded once as harm; the part works only
// seated, grounded and with VDD inside its window.
struct SupplyPins {
    int vdd, vss, vpp;
    int vppDamageMv;
    const char* vppName;
};
bool Powered(SocketPins& s, const SupplyPins& p, const char* name, bool& damaged) {
    const int vdd = s.Millivolts(p.vdd), vpp = s.Millivolts(p.vpp);
    if ((vdd > kVddDamageMv || vpp > p.vppDamageMv) && !damaged) {
        damaged = true;
        s.Damage(std::string(name) + (vdd > kVddDamageMv ? ": VDD" : p.vppName) + " over its maximum");
    }
    return !s.SocketFaults().emptySocket && s.Millivolts(p.vss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
}
constexpr int kVppMinMv = 11750, kVppMaxMv = 12750, kVppDamageMv = 14000;
constexpr std::uint8_t kNosec = 0x08;
constexpr std::uint64_t kEepromByteUs = 10000, kEpromByteUs = 2000, kEraseUs = 10000;

class Hc11Boot : public ChipModel {
public:
    explicit Hc11Boot(const Hc11Row& row) : row_(row), array_(0x10000, 0x00) {
        std::fill(array_.begin() + row.eepromLo, array_.begin() + row.eepromHi + 1, 0xFF);
        for (const auto& [lo, hi] : row.eprom)
            if (hi) std::fill(array_.begin() + lo, array_.begin() + hi + 1, 0xFF);
        array_[row.config] = 0xFF;
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {52, {1}, {26}}; }

    void PinsChanged(SocketPins& s) override {
        const bool powered =
            Powered(s, {row_.vdd, row_.vss, row_.vpp, kVppDamageMv, ": XIRQ/VPP"}, row_.name, damaged_);
        if (!powered) {
            Off(s);
            return;
        }
        const int reset = s.DrivenLevel(row_.reset);
        if (reset != 1) {
            Off(s);
            lastReset_ = reset;
            return;
        }
        if (lastReset_ == 0) EnterBoot(s);
        lastReset_ = reset;
        if (state_ == State::BootRom) BootRom(s);
        if (state_ == State::Routine) Routine(s);
    }

private:
    enum class State { Off, BootRom, Routine, Halted };

    std::span<const int> Data() const { return row_.data; }
    std::span<const int> Status() const { return row_.status; }

    void Off(SocketPins& s) {
        if (state_ != State::Off) {
            DrivePort(s, Data(), -1);
            DrivePort(s, Status(), -1);
        }
        state_ = State::Off;
        lastReset_ = -1;
    }

    void EnterBoot(SocketPins& s) {
        const bool bootstrap = s.DrivenLevel(row_.modeA) == 0 && s.DrivenLevel(row_.modeB) == 0;
        state_ = bootstrap ? State::BootRom : State::Halted;
        if (!bootstrap) return;
        if (!(array_[row_.config] & kNosec)) {
            // Secured: the boot ROM wipes the EEPROM and CONFIG first.
            std::fill(array_.begin() + row_.eepromLo, array_.begin() + row_.eepromHi + 1, 0xFF);
            array_[row_.config] = 0xFF;
        }
        rx_.Reset();
        synced_ = false;
        ram_.clear();
        request_.clear();
        pendingRead_.reset();
        busyUntil_ = 0;
        lastStrobe_ = s.DrivenLevel(row_.strobe);
    }

    void BootRom(SocketPins& s) {
        std::vector<std::uint8_t> in;
        rx_.Line(s.DrivenLevel(row_.serial), s.NowUs(), in);
        for (std::uint8_t b : in) {
            if (!synced_) {
                // 0xFF at the expected rate; anything else leaves the ROM waiting.
                synced_ = b == 0xFF;
                continue;
            }
            if (ram_.size() < row_.ram) ram_.push_back(b);
        }
        const std::uint64_t charUs = 10 * 256;
        const bool full = ram_.size() == row_.ram;
        const bool idle = !ram_.empty() && rx_.Idle() && s.NowUs() > rx_.LastEnd() + 4 * charUs;
        if (full || idle) {
            state_ = State::Routine;
            status_ = 0xAA;
            DrivePort(s, Status(), status_);
        }
    }

    std::uint8_t ReadAt(std::uint16_t a) const {
        if (a == row_.romAt) return static_cast<std::uint8_t>(row_.romWord >> 8);
        if (a == row_.romAt + 1) return static_cast<std::uint8_t>(row_.romWord);
        std::uint8_t v = array_[a];
        const Faults& f = faults_ ? *faults_ : kNoFaults;
        if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }

    void Busy(SocketPins& s, std::uint64_t us) {
        busyUntil_ = s.NowUs() + us;
        status_ = 0x01;  // bit 0 high while the routine works
        DrivePort(s, Status(), status_);
    }

    void Execute(SocketPins& s) {
        const auto a = static_cast<std::uint16_t>(request_[0] | request_[1] << 8);
        const std::uint8_t cmd = request_[2];
        const bool eeprom = (a >= row_.eepromLo && a <= row_.eepromHi) || a == row_.config;
        const bool eprom = std::any_of(row_.eprom.begin(), row_.eprom.end(),
                                       [a](const auto& r) { return r.second && a >= r.first && a <= r.second; });
        switch (cmd) {
            case 0xA1:
                pendingRead_ = ReadAt(a);
                break;
            case 0xA2:
            case 0xA3:
                if (request_.size() < 4) return;  // the data byte follows
                if (cmd == 0xA3 && eeprom) array_[a] &= request_[3];
                if (cmd == 0xA2 && eprom && vppOk_) array_[a] &= request_[3];
                Busy(s, cmd == 0xA3 ? kEepromByteUs : kEpromByteUs);
                break;
            case 0xA4:
                std::fill(array_.begin() + row_.eepromLo, array_.begin() + row_.eepromHi + 1, 0xFF);
                Busy(s, kEraseUs);
                break;
            case 0xA5:
                array_[row_.config] = 0xFF;
                Busy(s, kEraseUs);
                break;
            case 0xA6:
                break;  // the routine's timing count
            default:
                state_ = State::Halted;  // an unknown request: the routine is lost
                DrivePort(s, Status(), -1);
                break;
        }
        request_.clear();
    }

    void Routine(SocketPins& s) {
        faults_ = &s.SocketFaults();
        const int vpp = s.Millivolts(row_.vpp);
        vppOk_ = vpp >= kVppMinMv && vpp <= kVppMaxMv;
        if (busyUntil_ && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) {
            busyUntil_ = 0;
            status_ = 0xAA;
            DrivePort(s, Status(), status_);
        }
        const int strobe = s.DrivenLevel(row_.strobe);
        const bool rise = strobe == 1 && lastStrobe_ == 0, fall = strobe == 0 && lastStrobe_ == 1;
        lastStrobe_ = strobe;
        if (fall) DrivePort(s, Data(), -1);
        if (!rise || busyUntil_) return;
        if (pendingRead_ && PortReleased(s, Data())) {
            DrivePort(s, Data(), *pendingRead_);
            pendingRead_.reset();
            return;
        }
        const int v = ReadPort(s, Data());
        if (v < 0) return;
        pendingRead_.reset();
        request_.push_back(static_cast<std::uint8_t>(v));
        if (request_.size() >= 3) Execute(s);
    }

    static inline const Faults kNoFaults{};
    Hc11Row row_;
    std::vector<std::uint8_t> array_;
    State state_ = State::Off;
    bool damaged_ = false, synced_ = false, vppOk_ = false;
    int lastReset_ = -1, lastStrobe_ = -1;
    SerialIn rx_;
    std::vector<std::uint8_t> ram_, request_;
    std::optional<std::uint8_t> pendingRead_;
    std::uint64_t busyUntil_ = 0;
    std::uint8_t status_ = 0;
    const Faults* faults_ = nullptr;
};

// ---- MC68HC705C8A and its group ----

// The group's parts by their socket pins: DIP40 seated at the bottom of the
// socket (package pin p on socket pin p + 4), the PLCC44 and QFP44 on their
// adapters.
struct Hc705Pins {
    int vdd, vss, reset, irq, rdi, strobe;
    std::array<int, 15> address;  // request port, bit 0 first
    std::array<int, 8> data;      // answer port
    std::array<int, 4> portD;     // mode lines
    ProbePins probe;              // the DIP by its package pins, the adapters by their socket pins
};
const Hc705Pins kC8Dip40{44,
                         24,
                         5,
                         6,
                         33,
                         40,
                         {15, 14, 13, 12, 11, 10, 9, 8, 32, 31, 30, 29, 28, 27, 26},
                         {16, 17, 18, 19, 20, 21, 22, 23},
                         {35, 36, 37, 38},
                         {40, {20}, {40}}};
const Hc705Pins kC8Plcc44{46,
                          24,
                          3,
                          4,
                          34,
                          41,
                          {14, 13, 12, 11, 10, 9, 8, 7, 33, 32, 31, 30, 29, 28, 27},
                          {15, 16, 17, 18, 19, 21, 22, 23},
                          {36, 37, 38, 39},
                          {48, {24}, {46}}};
const Hc705Pins kC8Qfp44{46,
                         24,
                         5,
                         6,
                         35,
                         42,
                         {15, 14, 13, 12, 11, 10, 9, 8, 34, 33, 32, 31, 29, 28, 27},
                         {16, 17, 18, 19, 20, 21, 22, 23},
                         {37, 38, 39, 40},
                         {48, {24}, {46}}};

struct Hc705Row {
    const char* name;
    std::uint16_t size;
    std::array<std::pair<std::uint16_t, std::uint16_t>, 3> eprom;
    std::uint16_t option;  // 0: none
    std::uint8_t secure;   // option bits that keep the boot ROM from downloading
    std::uint8_t blank;    // erased state: 00h programs ones, FFh programs zeros
    const Hc705Pins* pins;
};
const Hc705Row kHc705Rows[] = {
    {"MC68HC705C4A", 0x2000, {{{0x0020, 0x004F}, {0x0100, 0x10FF}, {0x1FF0, 0x1FFF}}}, 0x1FDF, 0x08, 0x00, &kC8Dip40},
    {"MC68HC705C8", 0x2000, {{{0x0020, 0x004F}, {0x0100, 0x1EFF}, {0x1FF4, 0x1FFF}}}, 0x1FDF, 0x08, 0x00, &kC8Dip40},
    {"MC68HC705C8A", 0x2000, {{{0x0020, 0x004F}, {0x0100, 0x1EFF}, {0x1FF0, 0x1FFF}}}, 0x1FDF, 0x08, 0x00, &kC8Dip40},
    {"MC68HC705C8AFN",
     0x2000,
     {{{0x0020, 0x004F}, {0x0100, 0x1EFF}, {0x1FF0, 0x1FFF}}},
     0x1FDF,
     0x08,
     0x00,
     &kC8Plcc44},
    {"MC68HC705C8AFB", 0x2000, {{{0x0020, 0x004F}, {0x0100, 0x1EFF}, {0x1FF0, 0x1FFF}}}, 0x1FDF, 0x08, 0x00, &kC8Qfp44},
    {"MC68HC705C9A", 0x4000, {{{0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}}}, 0, 0, 0xFF, &kC8Dip40},
    {"MC68HC705C9", 0x4000, {{{0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}}}, 0x3FF1, 0x80, 0x00, &kC8Dip40},
    {"MC68HC705C9AFN", 0x4000, {{{0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}}}, 0, 0, 0xFF, &kC8Plcc44},
    {"MC68HC705C9AFB", 0x4000, {{{0x0020, 0x004F}, {0x0100, 0x3EFF}, {0x3FF0, 0x3FFF}}}, 0, 0, 0x00, &kC8Qfp44},
    {"MC68HC705C12A", 0x8000, {{{0x0020, 0x004F}, {0x0100, 0x7EFF}, {0x7FF0, 0x7FFF}}}, 0, 0, 0xFF, &kC8Dip40},
    {"MC68HC705C12", 0x8000, {{{0x0020, 0x004F}, {0x0100, 0x7EFF}, {0x7FF0, 0x7FFF}}}, 0x7FDE, 0x03, 0x00, &kC8Dip40},
};
constexpr int kC8Record = 130;
constexpr std::size_t kC8Download = 176;
// The boot ROM's serial rate with the programmer's 4 MHz clock.
constexpr double kC8BitUs = 112;
constexpr int kC8TestMinMv = 9000, kC8VppMinMv = 14000, kC8VppMaxMv = 16000, kC8IrqDamageMv = 17000;
constexpr std::uint64_t kC8ByteUs = 1000;

class Hc705C8 : public ChipModel {
public:
    explicit Hc705C8(const Hc705Row& row) : row_(row), p_(*row.pins), array_(row.size, row.blank), rx_(kC8BitUs) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return p_.probe; }
    // The part plays the boot ROM that the resident routine's record talks
    // to; the MC68HC705C4A, C8 and C9A also have rows of other loader records
    // on other packages, where this pin set is not theirs.
    bool FitsRecord(int algo) override { return algo == kC8Record; }

    void PinsChanged(SocketPins& s) override {
        const int irq = s.Millivolts(p_.irq);
        const bool powered = Powered(s, {p_.vdd, p_.vss, p_.irq, kC8IrqDamageMv, ": IRQ/VPP"}, row_.name, damaged_);
        const int reset = powered ? s.DrivenLevel(p_.reset) : -1;
        if (reset != 1) {
            if (state_ != State::Off) DrivePort(s, p_.data, -1);
            state_ = State::Off;
            lastReset_ = reset;
            return;
        }
        if (lastReset_ == 0) Enter(s, irq);
        lastReset_ = reset;
        if (state_ == State::Download) Download(s);
        if (state_ == State::Routine) Routine(s, irq);
    }

private:
    enum class State { Off, Download, Routine, Halted };

    bool Eprom(std::uint16_t a) const {
        if (row_.option && a == row_.option) return true;
        return std::any_of(row_.eprom.begin(), row_.eprom.end(),
                           [a](const auto& r) { return a >= r.first && a <= r.second; });
    }

    // Programmed bits read as ones whatever the erased state.
    std::uint8_t Programmed(std::uint8_t v) const { return static_cast<std::uint8_t>(v ^ row_.blank); }
    void Burn(std::uint8_t& cell, std::uint8_t b) const {
        if (row_.blank == 0x00)
            cell |= b;
        else
            cell &= b;
    }

    void Enter(SocketPins& s, int irq) {
        const bool download = irq >= kC8TestMinMv && ReadPort(s, p_.portD) == 0x4;
        const bool secured = row_.option && (Programmed(array_[row_.option]) & row_.secure) != 0;
        state_ = download && !secured ? State::Download : State::Halted;
        rx_.Reset();
        ram_.clear();
        step_ = 0;
        busyUntil_ = 0;
        pendingRead_.reset();
        lastStrobe_ = s.DrivenLevel(p_.strobe);
    }

    void Download(SocketPins& s) {
        std::vector<std::uint8_t> in;
        rx_.Line(s.DrivenLevel(p_.rdi), s.NowUs(), in);
        for (std::uint8_t b : in)
            if (ram_.size() < kC8Download) ram_.push_back(b);
        if (ram_.size() == kC8Download) {
            state_ = State::Routine;
            DrivePort(s, p_.data, 0xAA);
        }
    }

    std::uint8_t ReadAt(std::uint16_t a, SocketPins& s) const {
        if (a >= array_.size()) return 0;
        std::uint8_t v = array_[a];
        const Faults& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }

    // Request bytes: four mode bytes, then address, command and, for a
    // program request, the data byte.
    void Take(SocketPins& s, int address, int irq) {
        const auto b = static_cast<std::uint8_t>(address & 0xFF);
        if (step_ < 4) {
            if (step_ == 0) programMode_ = b == 0xC7;
            ++step_;
            return;
        }
        switch (step_) {
            case 4:
                address_ = static_cast<std::uint16_t>(address);
                step_ = 5;
                return;
            case 5:
                if (b == 0xA1) {
                    pendingRead_ = ReadAt(address_, s);
                    step_ = 4;
                } else if (b == 0xA2) {
                    step_ = 6;
                } else {
                    state_ = State::Halted;
                    DrivePort(s, p_.data, -1);
                }
                return;
            default: {
                const bool vpp = irq >= kC8VppMinMv && irq <= kC8VppMaxMv;
                if (programMode_ && vpp && address_ < array_.size() && Eprom(address_)) Burn(array_[address_], b);
                busyUntil_ = s.NowUs() + kC8ByteUs;
                DrivePort(s, p_.data, 0x01);
                step_ = 4;
                return;
            }
        }
    }

    void Routine(SocketPins& s, int irq) {
        if (busyUntil_ && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) {
            busyUntil_ = 0;
            DrivePort(s, p_.data, 0xAA);
        }
        const int strobe = s.DrivenLevel(p_.strobe);
        const bool rise = strobe == 1 && lastStrobe_ == 0;
        lastStrobe_ = strobe;
        if (!rise || busyUntil_) return;
        if (pendingRead_) {
            DrivePort(s, p_.data, *pendingRead_);
            pendingRead_.reset();
            return;
        }
        // An address takes all fifteen lines, any other byte the low eight.
        const std::span<const int> lines(p_.address.data(), step_ == 4 ? p_.address.size() : 8);
        const int v = ReadPort(s, lines);
        if (v < 0) return;
        Take(s, v, irq);
    }

    Hc705Row row_;
    const Hc705Pins& p_;
    std::vector<std::uint8_t> array_;
    SerialIn rx_;
    State state_ = State::Off;
    bool damaged_ = false, programMode_ = false;
    int lastReset_ = -1, lastStrobe_ = -1;
    std::vector<std::uint8_t> ram_;
    int step_ = 0;
    std::uint16_t address_ = 0;
    std::optional<std::uint8_t> pendingRead_;
    std::uint64_t busyUntil_ = 0;
};

// ---- What the parts whose routine the model plays share ----

// A part's supplies and lines, as socket pins.
struct RoutineLines {
    int vdd, vss, vpp, reset, rxd, strobe, status;
    int vppDamageMv;
};
// How its boot ROM takes the routine.
struct BootRom {
    std::size_t length;   // 0: a count byte first (the routine's length + 1)
    double bitUs;         // the serial rate with the programmer's clock
    std::uint8_t ready;   // what the routine shows on its port once it runs
    bool stopBit = true;  // false: the boot ROM does not look at the stop bit
};
constexpr int kRoutineBootMinMv = 9000;
struct StepRange {
    std::uint16_t first, last;
};
bool InRanges(std::span<const StepRange> ranges, std::uint16_t a) {
    return std::any_of(ranges.begin(), ranges.end(), [a](const StepRange& r) { return a >= r.first && a <= r.last; });
}

// The part runs while powered and out of reset. Reset released with IRQ/VPP
// above 9 V runs the boot ROM, which takes the routine as asynchronous
// frames on the serial input with the status line high, and jumps to it.
// The routine's output (first its ready value) goes out on its port only
// while the programmer lets go of the port; the status line is high while
// the routine is busy. What the routine does at a strobe edge is each
// part's own.
class PlayedRoutine : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return probe_; }

    void PinsChanged(SocketPins& s) override {
        const int vpp = s.Millivolts(lines_.vpp);
        const bool powered =
            Powered(s, {lines_.vdd, lines_.vss, lines_.vpp, lines_.vppDamageMv, ": IRQ/VPP"}, name_, damaged_);
        const int reset = powered ? s.DrivenLevel(lines_.reset) : -1;
        if (reset != 1) {
            if (state_ != State::Off) Release(s);
            state_ = State::Off;
            lastReset_ = reset;
            return;
        }
        if (lastReset_ == 0) Enter(s, vpp);
        lastReset_ = reset;
        if (state_ == State::Boot) Boot(s);
        if (state_ == State::Routine) Routine(s, vpp);
    }

protected:
    PlayedRoutine(const char* name, const RoutineLines& lines, std::span<const int> port, const BootRom& boot,
                  ProbePins probe, std::uint8_t erased)
        : name_(name),
          lines_(lines),
          port_(port),
          boot_(boot),
          probe_(std::move(probe)),
          rx_(boot.bitUs, boot.stopBit) {
        array_.assign(0x2000, erased);
    }

    // A rising strobe edge while the routine is not busy, and a falling one.
    virtual void Strobed(SocketPins& s, int vpp) = 0;
    virtual void Fell(SocketPins&) {}
    // The routine's own state, cleared when the boot ROM starts.
    virtual void Restart() {}
    // A part whose security option is programmed: its boot ROM takes no
    // routine, so nothing of it can be read out.
    virtual bool Secured() const { return false; }

    void Halt(SocketPins& s) {
        state_ = State::Halted;
        Release(s);
    }
    void Busy(SocketPins& s, std::uint64_t us) {
        busyUntil_ = s.NowUs() + us;
        s.Drive(lines_.status, 1);
    }
    void Show(SocketPins& s, std::uint8_t v) {
        out_ = v;
        if (PortReleased(s, port_)) DrivePort(s, port_, v);
    }
    void Hide(SocketPins& s) {
        out_.reset();
        DrivePort(s, port_, -1);
    }
    std::uint8_t WithFaults(SocketPins& s, std::uint16_t a, std::uint8_t v) const {
        const Faults& f = s.SocketFaults();
        return f.stuckBitMask && a == f.stuckBitAddr ? static_cast<std::uint8_t>(v | f.stuckBitMask) : v;
    }

    std::vector<std::uint8_t> array_, request_;
    std::optional<std::uint8_t> out_;

private:
    enum class State { Off, Boot, Routine, Halted };

    void Release(SocketPins& s) {
        DrivePort(s, port_, -1);
        s.Drive(lines_.status, -1);
        out_.reset();
    }

    void Enter(SocketPins& s, int vpp) {
        state_ = vpp >= kRoutineBootMinMv && !Secured() ? State::Boot : State::Halted;
        rx_.Reset();
        ram_.clear();
        request_.clear();
        busyUntil_ = 0;
        out_.reset();
        Restart();
        lastStrobe_ = s.DrivenLevel(lines_.strobe);
        s.Drive(lines_.status, 1);
    }

    void Boot(SocketPins& s) {
        std::vector<std::uint8_t> in;
        rx_.Line(s.DrivenLevel(lines_.rxd), s.NowUs(), in);
        for (std::uint8_t b : in)
            if (!boot_.length || ram_.size() < boot_.length) ram_.push_back(b);
        const std::size_t length = boot_.length ? boot_.length : ram_.empty() ? 1 : ram_.front();
        if (ram_.empty() || ram_.size() < length) return;
        state_ = State::Routine;
        out_ = boot_.ready;
        s.Drive(lines_.status, 0);
    }

    void Routine(SocketPins& s, int vpp) {
        if (busyUntil_ && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) {
            busyUntil_ = 0;
            s.Drive(lines_.status, 0);
        }
        if (out_ && PortReleased(s, port_))
            DrivePort(s, port_, *out_);
        else if (!PortReleased(s, port_))
            DrivePort(s, port_, -1);
        const int strobe = s.DrivenLevel(lines_.strobe);
        const bool rise = strobe == 1 && lastStrobe_ == 0, fall = strobe == 0 && lastStrobe_ == 1;
        lastStrobe_ = strobe;
        if (fall) Fell(s);
        if (rise && !busyUntil_) Strobed(s, vpp);
    }

    const char* name_;
    RoutineLines lines_;
    std::span<const int> port_;
    BootRom boot_;
    ProbePins probe_;
    SerialIn rx_;
    State state_ = State::Off;
    bool damaged_ = false;
    int lastReset_ = -1, lastStrobe_ = -1;
    std::vector<std::uint8_t> ram_;
    std::uint64_t busyUntil_ = 0;
};

// ---- The 8 KB part whose routine steps its own address ----

// An 8 KB 68HC705 part in its bootstrap mode with the resident routine that
// steps its own address (the routine is no part of this system's data: its
// item is a stand-in, so the model plays the routine's part). It sits in
// DIP28 on the parallel-port programmers behind logic configuration 708,
// whose lines are our own definitions (docs/simulator.md):
//
//   RESET socket pin 11, IRQ/VPP 12, VSS 24, VDD 38 (package pins 1, 2, 14
//   and 28, as the package row gives them); ours: the boot ROM's serial
//   input 13, the routine's strobe 14 and busy line 15, the routine's byte
//   port 25 (bit 0) to 32.
//
// Reset released with IRQ/VPP above 9 V runs the boot ROM: it takes
// asynchronous frames on its serial input, the first a count (the routine's
// length + 1), then the routine, and jumps to it. The routine shows AAh on
// its port until the next strobe, then obeys bytes that the programmer
// drives on the port, each taken at a rising strobe edge:
//   A0h, address low, address high: the address;
//   A1h: the cell at the address goes out on the port, once the programmer
//        has let go of it, until the programmer drives it again; the address
//        steps;
//   A2h, pulse count, byte: the byte is programmed (bits only set) with the
//        programming supply on IRQ/VPP, the busy line high for pulse count
//        milliseconds; the address steps.
// The EPROM is erased to 00h; only the cells of the row's map program, the
// rest read 00h.
constexpr RoutineLines kStepLines{
    .vdd = 38, .vss = 24, .vpp = 12, .reset = 11, .rxd = 13, .strobe = 14, .status = 15, .vppDamageMv = 17000};
constexpr std::array<int, 8> kStepPort{25, 26, 27, 28, 29, 30, 31, 32};
constexpr int kStepVppMinMv = 14000, kStepVppMaxMv = 16000;
constexpr double kStepBitUs = 104;  // the boot ROM's rate with the programmer's clock
constexpr std::uint8_t kStepReady = 0xAA, kStepAddress = 0xA0, kStepRead = 0xA1, kStepProgram = 0xA2;

struct SteppingRow {
    const char* name;
    std::array<StepRange, 2> eprom;
};
constexpr SteppingRow kSteppingRows[] = {
    {"HC138-28P", {{{0x0F00, 0x1F00}, {0x1FF0, 0x1FFF}}}},
};

class Hc705Stepping : public PlayedRoutine {
public:
    explicit Hc705Stepping(const SteppingRow& row)
        : PlayedRoutine(row.name, kStepLines, kStepPort, {0, kStepBitUs, kStepReady}, {28, {14}, {28}}, 0x00),
          row_(row) {}

private:
    std::uint8_t Cell(SocketPins& s) const {
        return WithFaults(s, address_,
                          address_ < array_.size() && InRanges(row_.eprom, address_) ? array_[address_] : 0x00);
    }

    void Execute(SocketPins& s, int vpp) {
        switch (request_.front()) {
            case kStepAddress:
                if (request_.size() < 3) return;
                address_ = static_cast<std::uint16_t>(request_[1] | request_[2] << 8);
                break;
            case kStepRead:
                out_ = Cell(s);
                address_ = static_cast<std::uint16_t>(address_ + 1);
                break;
            case kStepProgram: {
                if (request_.size() < 3) return;
                const bool vppOk = vpp >= kStepVppMinMv && vpp <= kStepVppMaxMv;
                if (vppOk && address_ < array_.size() && InRanges(row_.eprom, address_))
                    array_[address_] |= request_[2];
                address_ = static_cast<std::uint16_t>(address_ + 1);
                Busy(s, 1000ull * request_[1]);
                break;
            }
            default:
                // An unknown byte stops the routine.
                Halt(s);
                break;
        }
        request_.clear();
    }

    void Strobed(SocketPins& s, int vpp) override {
        const int v = ReadPort(s, kStepPort);
        if (v < 0) {
            // A strobe on a port the programmer does not drive takes the
            // byte shown.
            Hide(s);
            return;
        }
        out_.reset();
        request_.push_back(static_cast<std::uint8_t>(v));
        Execute(s, vpp);
    }

    SteppingRow row_;
    std::uint16_t address_ = 0;
};

// ---- The 4 KB part with a mask-option byte ----

// A 4 KB 68HC705 part with a mask-option byte (the MC68HC705C5 kind), as the
// USB models drive it pin by pin and parallel-port logic configuration 709
// drives it through its registers, with the resident routine played by the
// model (its item is a stand-in). The lines are the record's own socket
// pins; what the part does with them beyond the record's steps is our
// definition (docs/simulator.md):
//
//   PLCC44 on its adapter (row MC68HC705C5FN): VDD socket pin 46, VSS 4,
//   IRQ/VPP 15 (the adapter's leads, as package row 958 gives them); RESET
//   16, the boot ROM's serial input 29, the routine's strobe 26 and status
//   line 30, its byte port 6 (bit 0) to 13.
//   DIP40 (the stand-in row HC146-40P): the record's 40-pin map, RESET 6,
//   serial input 19, strobe 16, status 20, byte port 37 (bit 0) to 44, and
//   VDD 36, VSS 24, IRQ/VPP 5 on socket pins that map leaves free (package
//   row 957).
//
// Reset released with IRQ/VPP above 9 V runs the boot ROM: it takes
// asynchronous frames of 105 us a bit on its serial input, the first a count
// (the routine's length + 1), then the routine, and jumps to it. The status
// line is high until then. The routine shows AAh on its port while the
// programmer lets go of it, then takes a byte the programmer drives at each
// rising strobe edge:
//   address low, address high, A1h: the cell goes out on the port once the
//        programmer lets go of it, until the strobe falls after the next
//        rising edge (or the programmer drives the port again);
//   address low, address high, A2h, pulse count, byte: the byte is
//        programmed with 14-16 V on IRQ/VPP, the status line high for pulse
//        count milliseconds.
// The EPROM (0FFFh-1EFFh, 1FF4h-1FFFh) is erased to FFh and programming
// clears bits; the mask-option byte at 0FFFh is erased to 00h and
// programming sets bits. Its bit 4, the one the Security command writes,
// secures the part: the boot ROM then takes no routine. What its other bits
// select is not modelled. Cells outside the map read FFh and do not program.
constexpr int kC5VppMinMv = 14000, kC5VppMaxMv = 16000;
constexpr double kC5BitUs = 105;
constexpr std::uint16_t kC5MaskOption = 0x0FFF;
constexpr std::uint8_t kC5Secure = 0x10;
constexpr std::uint8_t kC5Ready = 0xAA, kC5Read = 0xA1, kC5Program = 0xA2;
constexpr std::array<int, 8> kC5PlccPort{6, 7, 8, 9, 10, 11, 12, 13};
constexpr std::array<int, 8> kC5DipPort{37, 38, 39, 40, 41, 42, 43, 44};

struct MaskOptionRow {
    const char* name;
    RoutineLines lines;
    const std::array<int, 8>* port;
    ProbePins probe;  // the PLCC by its socket pins, the DIP by its package pins
    std::array<StepRange, 2> eprom;
};
const MaskOptionRow kMaskOptionRows[] = {
    {"MC68HC705C5FN",
     {.vdd = 46, .vss = 4, .vpp = 15, .reset = 16, .rxd = 29, .strobe = 26, .status = 30, .vppDamageMv = 17000},
     &kC5PlccPort,
     {48, {4}, {46}},
     {{{0x0FFF, 0x1EFF}, {0x1FF4, 0x1FFF}}}},
    {"HC146-40P",
     {.vdd = 36, .vss = 24, .vpp = 5, .reset = 6, .rxd = 19, .strobe = 16, .status = 20, .vppDamageMv = 17000},
     &kC5DipPort,
     {40, {20}, {32}},
     {{{0x0FFF, 0x1EFF}, {0x1FF4, 0x1FFF}}}},
};

class Hc705MaskOption : public PlayedRoutine {
public:
    explicit Hc705MaskOption(const MaskOptionRow& row)
        : PlayedRoutine(row.name, row.lines, *row.port, {0, kC5BitUs, kC5Ready}, row.probe, 0xFF), row_(row) {
        array_[kC5MaskOption] = 0x00;
    }

private:
    std::span<const int> Port() const { return *row_.port; }

    std::uint8_t Cell(SocketPins& s, std::uint16_t a) const {
        return WithFaults(s, a, a < array_.size() && InRanges(row_.eprom, a) ? array_[a] : 0xFF);
    }

    void Program(std::uint16_t a, std::uint8_t b, int vpp) {
        if (vpp < kC5VppMinMv || vpp > kC5VppMaxMv || a >= array_.size() || !InRanges(row_.eprom, a)) return;
        if (a == kC5MaskOption)
            array_[a] |= b;
        else
            array_[a] &= b;
    }

    void Execute(SocketPins& s, int vpp) {
        if (request_.size() < 3) return;
        const auto a = static_cast<std::uint16_t>(request_[0] | request_[1] << 8);
        switch (request_[2]) {
            case kC5Read:
                // Shown as soon as the programmer lets go of the port.
                pendingRead_ = Cell(s, a);
                out_ = *pendingRead_;
                break;
            case kC5Program:
                if (request_.size() < 5) return;  // pulse count and byte follow
                Program(a, request_[4], vpp);
                Busy(s, 1000ull * request_[3]);
                break;
            default:
                // An unknown command stops the routine.
                Halt(s);
                break;
        }
        request_.clear();
    }

    bool Secured() const override { return (array_[kC5MaskOption] & kC5Secure) != 0; }
    void Restart() override { pendingRead_.reset(); }
    void Fell(SocketPins& s) override {
        if (!pendingRead_) Hide(s);
    }
    void Strobed(SocketPins& s, int vpp) override {
        if (pendingRead_ && PortReleased(s, Port())) {
            Show(s, *pendingRead_);
            pendingRead_.reset();
            return;
        }
        const int v = ReadPort(s, Port());
        if (v < 0) return;
        out_.reset();
        pendingRead_.reset();
        request_.push_back(static_cast<std::uint8_t>(v));
        Execute(s, vpp);
    }

    MaskOptionRow row_;
    std::optional<std::uint8_t> pendingRead_;
};

// ---- The 8 KB part with two option bytes and a 4-bit answer port ----

// An 8 KB 68HC705 part with two option bytes whose routine answers in
// nibbles (the MC68HC705JJ7 and MC68HC705JP7 kind), as the USB models drive
// it pin by pin and parallel-port logic configuration 710 drives it through
// its registers, with the resident routine played by the model (its item is
// a stand-in). The lines are the record's own socket pins; what the part
// does with them beyond the record's steps is our definition
// (docs/simulator.md):
//
//   DIP20 (MC68HC705JJ7, the record's first timing set): VDD socket pin 33,
//   VSS 32, IRQ/VPP 30 (package pins 19, 18 and 16, as package row 955 gives
//   them); the command port 34 (bit 0), 15..21.
//   DIP28 (MC68HC705JP7, the second timing set): VDD 37, VSS 36, IRQ/VPP 17
//   (package pins 27, 26 and 7, as package row 956 gives them); the command
//   port 38 (bit 0), 11..15, 20, 21.
//   Both: RESET 29; the answer nibble 27 (bit 0), 26, 25, 24, the last also
//   the boot ROM's serial input; strobe 23, status 22.
//
// Reset released with IRQ/VPP above 9 V runs the boot ROM: it takes 224
// bytes as asynchronous frames on pin 24 (105 us a bit in DIP20, 210 us in
// DIP28, the rates of the programmer's clock for each; it samples the eight
// data bits and does not look at the stop bit, which the USB record holds
// for less than half a bit in DIP28) and jumps to them.
// The status line is high until then. The routine shows Ah on the nibble
// port and takes a byte from the command port at each rising strobe edge:
// first the mode (C7h programs, C6h only reads) and the pulse count (in
// half milliseconds at the 4 MHz clock of DIP20, in milliseconds at the
// 2 MHz clock of DIP28), then requests:
//   address low, address high, A1h: at each of the next two rising edges a
//        nibble of the cell goes out, the low one first;
//   address low, address high, A2h, byte: a user byte (0700h-1EFFh,
//        1FF2h-1FFFh) is programmed;
//   address low, address high, A3h, byte: an option byte (1FF0h, 1FF1h) is
//        programmed;
// each only in program mode with 15-17 V on IRQ/VPP, the status line high
// for the pulse time. The EPROM is erased to 00h and programming sets bits.
// Bit 7 of option byte 1 (1FF0h), the one the Security command sets,
// secures the part: the boot ROM then takes no routine. What the other
// option bits select is not modelled, nor the clock on pin 31 or 35. Cells
// outside the map read 00h.
constexpr std::array<int, 8> kJ7Command20{34, 15, 16, 17, 18, 19, 20, 21};
constexpr std::array<int, 8> kJ7Command28{38, 11, 12, 13, 14, 15, 20, 21};
constexpr std::array<int, 4> kJ7Nibble{27, 26, 25, 24};
constexpr int kJ7VppMinMv = 15000, kJ7VppMaxMv = 17000;
constexpr std::size_t kJ7Download = 224;
constexpr std::uint8_t kJ7Ready = 0x0A, kJ7ModeProgram = 0xC7, kJ7Read = 0xA1, kJ7Program = 0xA2, kJ7Option = 0xA3;
constexpr std::uint8_t kJ7Secure = 0x80;

struct NibbleRow {
    const char* name;
    RoutineLines lines;
    const std::array<int, 8>* command;
    double bitUs;
    std::uint64_t pulseUnitUs;
    ProbePins probe;  // package pins
    std::array<StepRange, 2> user;
    std::array<std::uint16_t, 2> options;
};
const NibbleRow kNibbleRows[] = {
    {"MC68HC705JJ7",
     {.vdd = 33, .vss = 32, .vpp = 30, .reset = 29, .rxd = 24, .strobe = 23, .status = 22, .vppDamageMv = 18000},
     &kJ7Command20,
     105,
     500,
     {20, {18}, {19}},
     {{{0x0700, 0x1EFF}, {0x1FF2, 0x1FFF}}},
     {0x1FF0, 0x1FF1}},
    {"MC68HC705JP7",
     {.vdd = 37, .vss = 36, .vpp = 17, .reset = 29, .rxd = 24, .strobe = 23, .status = 22, .vppDamageMv = 18000},
     &kJ7Command28,
     210,
     1000,
     {28, {26}, {27}},
     {{{0x0700, 0x1EFF}, {0x1FF2, 0x1FFF}}},
     {0x1FF0, 0x1FF1}},
};

class Hc705Nibble : public PlayedRoutine {
public:
    explicit Hc705Nibble(const NibbleRow& row)
        : PlayedRoutine(row.name, row.lines, kJ7Nibble, {kJ7Download, row.bitUs, kJ7Ready, false}, row.probe, 0x00),
          row_(row) {}

private:
    bool Option(std::uint16_t a) const { return a == row_.options[0] || a == row_.options[1]; }

    std::uint8_t Cell(SocketPins& s, std::uint16_t a) const {
        return WithFaults(s, a, InRanges(row_.user, a) || Option(a) ? array_[a] : 0x00);
    }

    void Execute(SocketPins& s, int vpp) {
        if (request_.size() < 3) return;
        const auto a = static_cast<std::uint16_t>((request_[0] | request_[1] << 8) & 0x1FFF);
        const std::uint8_t cmd = request_[2];
        if (cmd == kJ7Read) {
            const std::uint8_t v = Cell(s, a);
            nibbles_ = {static_cast<std::uint8_t>(v & 0x0F), static_cast<std::uint8_t>(v >> 4)};
        } else if (cmd == kJ7Program || cmd == kJ7Option) {
            if (request_.size() < 4) return;  // the byte follows
            const bool vppOk = vpp >= kJ7VppMinMv && vpp <= kJ7VppMaxMv;
            const bool cell = cmd == kJ7Program ? InRanges(row_.user, a) : Option(a);
            if (mode_[0] == kJ7ModeProgram && vppOk && cell) array_[a] |= request_[3];
            Busy(s, row_.pulseUnitUs * mode_[1]);
        } else {
            // An unknown command stops the routine.
            Halt(s);
        }
        request_.clear();
    }

    bool Secured() const override { return (array_[row_.options[0]] & kJ7Secure) != 0; }
    void Restart() override {
        mode_.clear();
        nibbles_.clear();
    }
    void Strobed(SocketPins& s, int vpp) override {
        if (!nibbles_.empty()) {
            Show(s, nibbles_.front());
            nibbles_.erase(nibbles_.begin());
            return;
        }
        const int v = ReadPort(s, *row_.command);
        if (v < 0) return;
        const auto b = static_cast<std::uint8_t>(v);
        if (mode_.size() < 2) {
            mode_.push_back(b);
            return;
        }
        request_.push_back(b);
        Execute(s, vpp);
    }

    NibbleRow row_;
    std::vector<std::uint8_t> mode_, nibbles_;
};

struct Registrars {
    Registrars() {
        for (const Hc11Row& r : kHc11Rows) RegisterChipModel(r.name, [&r] { return std::make_unique<Hc11Boot>(r); });
        for (const Hc705Row& r : kHc705Rows) RegisterChipModel(r.name, [&r] { return std::make_unique<Hc705C8>(r); });
        for (const SteppingRow& r : kSteppingRows)
            RegisterChipModel(r.name, [&r] { return std::make_unique<Hc705Stepping>(r); });
        for (const MaskOptionRow& r : kMaskOptionRows)
            RegisterChipModel(r.name, [&r] { return std::make_unique<Hc705MaskOption>(r); });
        for (const NibbleRow& r : kNibbleRows)
            RegisterChipModel(r.name, [&r] { return std::make_unique<Hc705Nibble>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
