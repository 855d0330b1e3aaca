// The 28-pin flash microcontroller behind a multiplexed byte bus with
// command cycles (FLASH51-MUX28, DIP28 in socket pins 11 to 38: VCC on 38,
// VSS on 24). Bus lines on 11-18; the select code on pins 30 (bit 0) and 20
// (bit 1) says what a high pulse of the latch strobe (21) stores: 0 the high
// address, 2 the low address, 1 the write data; with select 3 and the read
// strobe (28) low the part drives the byte at the latched address. A low
// pulse of the write strobe (27) is one command cycle. The part enters its
// programming mode after a power sequence (pin 34 high resets it) and the
// entry byte D3h, sampled on pin 29 at each rising edge of the entry clock
// (33), most significant bit first, and a ninth clock; only then do its
// ready lines (22, 23) rise. Commands: (1555h, AAh), (2AAAh, 55h),
// (1555h, A0h), then (address, data) programs a byte (bits only go to 0);
// (1555h, AAh), (2AAAh, 55h), (1555h, 80h), (1555h, AAh), (2AAAh, 55h),
// (1555h, 10h) erases the chip to FFh. Both keep the ready lines low while
// they run. The security byte lives at 3F80h of the array and is written as
// any byte. VCC must lie within 4.5-5.5 V.
// These are the model's own rules: no data sheet names such a part, and its
// timings are our own.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 8> kBus{11, 12, 13, 14, 15, 16, 17, 18};
constexpr int kSelect0 = 30, kSelect1 = 20, kLatch = 21, kWrite = 27, kRead = 28;
constexpr int kReady = 22, kReady2 = 23, kEntryData = 29, kEntryClock = 33, kPowerSeq = 34;
constexpr int kVcc = 38, kVss = 24, kPackagePins = 28;
constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccDamageMv = 7000;
constexpr std::uint8_t kEntryByte = 0xD3;
constexpr std::uint32_t kBytes = 0x4000;
constexpr std::uint64_t kProgramUs = 30, kEraseUs = 20000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

enum Select { kHighAddr = 0, kWriteData = 1, kLowAddr = 2, kReadData = 3 };

struct Cycle {
    std::uint32_t addr;
    std::uint8_t data;
    bool operator==(const Cycle&) const = default;
};
constexpr std::array<Cycle, 3> kProgramPrefix{{{0x1555, 0xAA}, {0x2AAA, 0x55}, {0x1555, 0xA0}}};
constexpr std::array<Cycle, 6> kChipErase{
    {{0x1555, 0xAA}, {0x2AAA, 0x55}, {0x1555, 0x80}, {0x1555, 0xAA}, {0x2AAA, 0x55}, {0x1555, 0x10}}};

class MuxCommandFlash51 : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        const int ofs = 24 - kPackagePins / 2;
        return {kPackagePins, {kVss - ofs}, {kVcc - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("FLASH51-MUX28: VCC above its absolute maximum");
        }
        if (vcc < kVccMinMv || vcc > kVccMaxMv || s.Millivolts(kVss) != 0) {
            Reset();
            Release(s);
            return;
        }
        const int latch = Level(s, kLatch, lastLatch_), write = Level(s, kWrite, lastWrite_),
                  clock = Level(s, kEntryClock, lastClock_);
        const int select = Level(s, kSelect0, 0) | Level(s, kSelect1, 0) << 1;
        // The power sequence line high starts the entry over.
        if (Level(s, kPowerSeq, 0) == 1) Reset();
        if (clock == 1 && lastClock_ == 0 && !entered_) {
            shift_ = static_cast<std::uint8_t>(shift_ << 1 | Level(s, kEntryData, 0));
            if (++clocks_ == 9) entered_ = (entry_ == kEntryByte);
            if (clocks_ == 8) entry_ = shift_;
        }
        if (latch == 1 && lastLatch_ == 0) {
            const std::uint8_t v = BusIn(s);
            if (select == kHighAddr) addr_ = (addr_ & 0x00FF) | std::uint32_t{v} << 8;
            if (select == kLowAddr) addr_ = (addr_ & 0xFF00) | v;
            if (select == kWriteData) data_ = v;
        }
        if (entered_ && write == 0 && lastWrite_ == 1 && s.NowUs() >= busyUntil_) Command(s, {addr_, data_});
        lastClock_ = clock;
        lastLatch_ = latch;
        lastWrite_ = write;
        const bool ready = entered_ && s.NowUs() >= busyUntil_;
        s.Drive(kReady, ready ? 1 : 0);
        s.Drive(kReady2, ready ? 1 : 0);
        const bool read = entered_ && select == kReadData && Level(s, kRead, 1) == 0;
        const std::uint8_t v = read ? Byte(s, addr_) : 0;
        for (std::size_t i = 0; i < kBus.size(); ++i) s.Drive(kBus[i], read ? (v >> i) & 1 : -1);
    }

private:
    // A line the programmer releases keeps the level it had.
    static int Level(SocketPins& s, int pin, int last) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return s.GroundSwitched(pin) ? 0 : l;
        return last;
    }
    static std::uint8_t BusIn(SocketPins& s) {
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < kBus.size(); ++i)
            v = static_cast<std::uint8_t>(v | (s.DrivenLevel(kBus[i]) == 1 ? 1 : 0) << i);
        return v;
    }
    std::uint8_t Byte(SocketPins& s, std::uint32_t a) const {
        const std::uint32_t at = a % kBytes;
        std::uint8_t v = array_[at];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && at == f.stuckBitAddr % kBytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    void Command(SocketPins& s, Cycle c) {
        recent_.push_back(c);
        if (recent_.size() > kChipErase.size()) recent_.pop_front();
        const auto& f = s.SocketFaults();
        if (recent_.size() == kChipErase.size() && std::equal(recent_.begin(), recent_.end(), kChipErase.begin())) {
            std::fill(array_.begin(), array_.end(), 0xFF);
            recent_.clear();
            busyUntil_ = f.chipNeverReady ? kNever : s.NowUs() + kEraseUs;
            return;
        }
        const std::size_t n = recent_.size();
        if (n >= 4 && std::equal(kProgramPrefix.begin(), kProgramPrefix.end(), recent_.end() - 4)) {
            const std::uint32_t at = c.addr % kBytes;
            const bool never = f.chipNeverReady || (f.chipNeverReadyFrom >= 0 && at >= f.chipNeverReadyFrom);
            if (!never) array_[at] &= c.data;
            recent_.clear();
            busyUntil_ = never ? kNever : s.NowUs() + kProgramUs;
        }
    }
    void Reset() {
        entered_ = false;
        clocks_ = 0;
        shift_ = entry_ = 0;
        recent_.clear();
        busyUntil_ = 0;
    }
    void Release(SocketPins& s) {
        for (int p : kBus) s.Drive(p, -1);
        s.Drive(kReady, -1);
        s.Drive(kReady2, -1);
    }

    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(kBytes, 0xFF);
    std::deque<Cycle> recent_;
    std::uint32_t addr_ = 0;
    std::uint8_t data_ = 0xFF, shift_ = 0, entry_ = 0;
    int lastClock_ = 0, lastLatch_ = 0, lastWrite_ = 1, clocks_ = 0;
    std::uint64_t busyUntil_ = 0;
    bool entered_ = false, damaged_ = false;
};

const ChipModelRegistrar kReg("FLASH51-MUX28", [] { return std::make_unique<MuxCommandFlash51>(); });

}  // namespace
}  // namespace fennick::sim
