// A 68HC705 part with 256 bytes of EEPROM at 0100h-01FFh (the option byte
// at 0100h) and EPROM elsewhere, as it behaves once its bootstrap ROM has
// loaded the programmer's routine over the USB models' 8-bit port. No routine
// exists here, so the model plays the loaded routine's part: it takes 176
// bytes, answers AAh on its data port and then obeys the routine's commands
// (mode C6h/C7h, then per cell a 14-bit address and A1h read, A2h program
// EPROM, A3h program EEPROM, A4h erase an EEPROM byte).
//
// Pins (socket): VDD 44, VSS 6; RESET 16; IRQ/VPP 18, which must be lifted
// above 8 V while RESET is low for the bootstrap ROM to run; the EPROM
// programming supply on pin 10; data port 35 (bit 0) to 28; input port 27
// (bit 0) to 20 and the address lines 11, 12, 9, 8, 7, 3; strobes 39 (the
// upload byte, on its rising edge) or 46 (the upload shift clock), 41 (a
// command-phase byte, on its rising edge), and 40, low while the routine
// takes upload bytes.
//
// EPROM cells read 00h blank and programming sets bits, only with the
// programming supply on pin 10 between 11.5 and 17 V; EEPROM cells read FFh
// blank, programming clears bits, an erase sets the byte back to FFh.
//
// The option byte at 0100h secures the part when its SEC bit (bit 1) is
// cleared: the part then gives none of its cells out (a read answers 00h),
// except the option byte itself. Erasing the option byte lifts it.
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVdd = 44, kVss = 6, kReset = 16, kIrq = 18, kVpp = 10;
constexpr int kUploadStrobe = 39, kUploadReady = 40, kShiftClock = 46, kByteStrobe = 41;
constexpr std::array<int, 8> kDataPort{35, 34, 33, 32, 31, 30, 29, 28};
constexpr std::array<int, 14> kInput{27, 26, 25, 24, 23, 22, 21, 20, 11, 12, 9, 8, 7, 3};
constexpr int kVddMinMv = 4500, kVddMaxMv = 5500, kVddDamageMv = 7000;
constexpr int kIrqBootMv = 8000, kPinDamageMv = 18000;
constexpr int kVppMinMv = 11500, kVppMaxMv = 17000;
constexpr int kRoutineBytes = 176;
constexpr std::uint32_t kEeFirst = 0x0100, kEeLast = 0x01FF;
constexpr std::uint8_t kSecBit = 0x02;

struct Hc705LoaderRow {
    const char* prefix;
    std::uint32_t size;  // the array: EPROM and EEPROM addresses below it
};
constexpr Hc705LoaderRow kRows[] = {{"MC68HC705B16", 0x4000}, {"MC68HC05B", 0x0200}};

class Hc705Loader : public ChipModel {
public:
    explicit Hc705Loader(const Hc705LoaderRow& row) : array_(row.size, 0x00) {
        for (std::uint32_t a = kEeFirst; a <= kEeLast && a < row.size; ++a) array_[a] = 0xFF;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // The adapter takes the whole socket: VSS on socket pin 6, VDD on 44.
    ProbePins Probe() const override { return {48, {kVss}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd);
        if (vdd > kVddDamageMv) Harm(s, "VDD above 7 V");
        for (int pin : {kIrq, kVpp})
            if (s.Millivolts(pin) > kPinDamageMv) Harm(s, "pin " + std::to_string(pin) + " above 18 V");
        const bool powered = !s.SocketFaults().emptySocket && s.Millivolts(kVss) == 0 && vdd >= kVddMinMv &&
                             vdd <= kVddMaxMv;
        if (!powered) {
            if (on_) Release(s);
            on_ = false;
            phase_ = Phase::Off;
            return;
        }
        on_ = true;
        const int reset = s.DrivenLevel(kReset);
        if (reset != 1) {
            bootArmed_ = s.Millivolts(kIrq) >= kIrqBootMv;
            if (phase_ != Phase::Off) Release(s);
            phase_ = Phase::Off;
        } else if (lastReset_ != 1) {
            // Out of reset: the bootstrap ROM runs when IRQ was high enough.
            phase_ = bootArmed_ || s.Millivolts(kIrq) >= kIrqBootMv ? Phase::Upload : Phase::Off;
            loaded_ = 0;
            if (phase_ == Phase::Upload) s.Drive(kUploadReady, 0);
        }
        lastReset_ = reset;
        const bool upEdge = Rose(s, kUploadStrobe, lastUpload_) | Rose(s, kShiftClock, lastShift_);
        const bool byteEdge = Rose(s, kByteStrobe, lastByte_);
        const bool byteFall = Fell(s, kByteStrobe, lastByteLevel_);
        if (phase_ == Phase::Upload && upEdge) Upload(s);
        else if (phase_ >= Phase::Mode && byteEdge) Strobe(s);
        else if (phase_ == Phase::Reading && byteFall) phase_ = Phase::Address;
    }

private:
    enum class Phase { Off, Upload, Mode, Address, Command, Data, ReadStrobe, Reading };

    void Harm(SocketPins& s, const std::string& what) {
        if (damaged_) return;
        damaged_ = true;
        s.Damage("68HC705 loader part: " + what);
    }

    static bool Rose(SocketPins& s, int pin, int& last) {
        const int v = s.DrivenLevel(pin);
        const bool rose = v == 1 && last == 0;
        last = v;
        return rose;
    }
    static bool Fell(SocketPins& s, int pin, int& last) {
        const int v = s.DrivenLevel(pin);
        const bool fell = v == 0 && last == 1;
        last = v;
        return fell;
    }

    std::uint32_t Input(SocketPins& s, int bits) const {
        std::uint32_t v = 0;
        for (int i = 0; i < bits; ++i)
            if (s.DrivenLevel(kInput[static_cast<std::size_t>(i)]) == 1) v |= 1u << i;
        return v;
    }

    void Show(SocketPins& s, std::uint8_t v) {
        for (int i = 0; i < 8; ++i) s.Drive(kDataPort[static_cast<std::size_t>(i)], (v >> i) & 1);
    }

    void Release(SocketPins& s) {
        for (int pin : kDataPort) s.Drive(pin, -1);
        s.Drive(kUploadReady, -1);
    }

    void Upload(SocketPins& s) {
        if (++loaded_ < kRoutineBytes) return;
        // The routine runs: it says so on the data port.
        s.Drive(kUploadReady, -1);
        Show(s, 0xAA);
        phase_ = Phase::Mode;
    }

    bool Secured() const { return array_.size() > kEeFirst && !(array_[kEeFirst] & kSecBit); }

    std::uint8_t Cell(std::uint32_t a, const Faults& f) const {
        if (Secured() && a != kEeFirst) return 0x00;
        std::uint8_t v = a < array_.size() ? array_[a] : 0x00;
        if (f.stuckBitMask && a == f.stuckBitAddr) v |= f.stuckBitMask;
        return v;
    }

    static bool InEeprom(std::uint32_t a) { return a >= kEeFirst && a <= kEeLast; }

    void Strobe(SocketPins& s) {
        switch (phase_) {
            case Phase::Mode:
                mode_ = static_cast<std::uint8_t>(Input(s, 8));
                phase_ = Phase::Address;
                break;
            case Phase::Address:
                address_ = Input(s, 14);
                phase_ = Phase::Command;
                break;
            case Phase::Command:
                command_ = static_cast<std::uint8_t>(Input(s, 8));
                phase_ = command_ == 0xA1 ? Phase::ReadStrobe : Phase::Data;
                break;
            case Phase::ReadStrobe:
                Show(s, Cell(address_, s.SocketFaults()));
                phase_ = Phase::Reading;
                break;
            case Phase::Data:
                Write(s, static_cast<std::uint8_t>(Input(s, 8)));
                phase_ = Phase::Address;
                break;
            default: break;
        }
    }

    void Write(SocketPins& s, std::uint8_t v) {
        const std::uint32_t a = address_;
        const bool programMode = mode_ == 0xC7;
        if (a < array_.size() && programMode) {
            const int vpp = s.Millivolts(kVpp);
            if (command_ == 0xA2 && !InEeprom(a) && vpp >= kVppMinMv && vpp <= kVppMaxMv) array_[a] |= v;
            if (command_ == 0xA3 && InEeprom(a)) array_[a] &= v;
            if (command_ == 0xA4 && InEeprom(a)) array_[a] = 0xFF;
        }
        // Done: the routine pulls its port low (bit 0 is its busy line). A
        // part that never finishes keeps it high.
        Show(s, s.SocketFaults().chipNeverReady ? 0x01 : 0x00);
    }

    std::vector<std::uint8_t> array_;
    bool on_ = false, damaged_ = false, bootArmed_ = false;
    Phase phase_ = Phase::Off;
    int lastReset_ = -1, lastUpload_ = -1, lastShift_ = -1, lastByte_ = -1, lastByteLevel_ = -1;
    int loaded_ = 0;
    std::uint8_t mode_ = 0, command_ = 0;
    std::uint32_t address_ = 0;
};

struct Registrars {
    Registrars() {
        for (const Hc705LoaderRow& r : kRows)
            RegisterChipModel(r.prefix, [&r] { return std::make_unique<Hc705Loader>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
