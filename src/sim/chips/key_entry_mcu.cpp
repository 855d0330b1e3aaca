// Parallel microcontrollers that answer only after a key. No part of these
// kinds is named: their pins follow the programming tables of the records
// that serve them, and their limits and times are ours (unconfirmed). VCC
// is on socket pin 48 (4.5 V to 5.5 V; above 7 V harms the chip), ground on
// 47; the array is erased to FFh and programming only clears bits.
//
// KEYNIB-MCU42/44: the address key 5, A, F, 0 on A0..A3, each taken as the
// enable pin falls. Then a high pulse of the data latch takes a byte from
// the data bus, and a program pulse of at least 10 us with enable, program
// window and byte select high programs it into the addressed cell; with
// erase enable high a pulse of at least 40 ms erases the whole array. With
// enable, byte select and the read strobe high the chip shows the cell.
//
// KEYPAGE-MCU0/1: five key bytes (5A A5 C3 3C 08) on the key data and clock
// lines, each after a start condition (data falling while the clock is
// high), bits taken on the rising clock, most significant first. A reset
// low starts the key again. Then the page-program pin rising with enable
// and program window high opens a 128-byte page buffer (erased to FFh);
// each falling byte strobe puts the data bus into the buffer at A0..A6, and
// the program window falling writes the buffer into the page at A7..A16.
// An erase strobe held high for 150 ms or more with erase enable, enable and
// the page-program pin high erases the array. Enable, byte strobe and read
// strobe high show the cell.
//
// KEYDUAL-MCU0/1: the serial key, then the address key strobed by enable;
// then bytes as the KEYNIB parts (the byte strobe latches the data).
//
// The wrong-identifier fault gives a chip that waits for another key: it
// refuses every key sent, stays out of its programming mode and shows
// nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVcc = 48, kGnd = 47;
constexpr std::array<std::uint32_t, 4> kAddressKey = {0x5, 0xA, 0xF, 0x0};
constexpr std::array<std::uint8_t, 5> kSerialKey = {0x5A, 0xA5, 0xC3, 0x3C, 0x08};

enum class Kind { Nibble, Serial, Both };

struct Layout {
    Kind kind;
    std::uint32_t size;
    std::vector<int> addr;
    std::array<int, 8> data;
    int enable, byteSelect, latch, window, pulse, readStrobe, eraseEnable;
    int eraseStrobe = 0, reset = 0, keyData = 0, keyClock = 0;
};

// clang-format off
const Layout kNib42{Kind::Nibble, 0x8000, {32, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 31, 30, 29, 28},
                    {14, 5, 4, 45, 42, 41, 40, 33}, 35, 39, 38, 34, 16, 37, 44};
const Layout kNib44{Kind::Nibble, 0x8000, {31, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 30, 29, 28, 27},
                    {13, 4, 3, 46, 43, 42, 39, 32}, 34, 38, 37, 33, 15, 36, 45};
const std::vector<int> kAddr0 = {31, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 30, 29, 46, 45, 37};
const std::vector<int> kAddr1 = {4, 5, 6, 7, 8, 9, 10, 11, 25, 26, 16, 17, 27, 28, 35, 34, 3};
constexpr std::array<int, 8> kData0 = {5, 4, 3, 44, 43, 42, 39, 38};
constexpr std::array<int, 8> kData1 = {45, 44, 43, 42, 41, 40, 39, 38};
// Page parts: no byte select; the latch entry is the byte strobe.
const Layout kPage0{Kind::Serial, 0x20000, kAddr0, kData0, 34, 0, 36, 33, 13, 32, 14, 12, 6, 27, 28};
const Layout kPage1{Kind::Serial, 0x20000, kAddr1, kData1, 33, 0, 37, 32, 15, 31, 18, 13, 12, 30, 29};
const Layout kDual0{Kind::Both, 0x1000, kAddr0, kData0, 34, 15, 36, 33, 13, 32, 14, 0, 6, 27, 28};
const Layout kDual1{Kind::Both, 0x1000, kAddr1, kData1, 33, 19, 37, 32, 15, 31, 18, 0, 12, 30, 29};
// clang-format on

class KeyEntryMcu : public ChipModel {
public:
    explicit KeyEntryMcu(const Layout& l) : l_(l), array_(l.size, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {48, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > 7000 && !harmed_) {
            harmed_ = true;
            s.Damage("KEY-ENTRY-MCU: VCC above 7 V");
        }
        const bool powered = vcc >= 4500 && vcc <= 5500 && s.Millivolts(kGnd) == 0;
        const Levels now = Read(s);
        if (!powered) {
            Restart();
        } else {
            if (l_.reset && now.reset == 0) Restart();
            if (state_ == State::Locked) Key(s, now);
            if (state_ == State::Ready) Access(s, now);
        }
        was_ = now;
        const bool show = powered && state_ == State::Ready && now.enable == 1 && now.readStrobe == 1 &&
                          (l_.kind == Kind::Serial ? now.latch == 1 && now.pulse == 0 : now.byteSelect == 1);
        Show(s, show);
    }

private:
    enum class State { Locked, Refused, Ready };
    struct Levels {
        int enable = -1, byteSelect = -1, latch = -1, window = -1, pulse = -1, readStrobe = -1, eraseEnable = -1;
        int eraseStrobe = -1, reset = -1, keyData = -1, keyClock = -1;
    };

    // The level the programmer drives, -1 while it drives none: an edge is
    // only one between two driven levels (a driver switched on passes
    // through low, which is no strobe). A role the layout lacks reads high.
    static int Level(SocketPins& s, int pin) { return pin == 0 ? 1 : s.DrivenLevel(pin); }
    Levels Read(SocketPins& s) const {
        Levels v;
        v.enable = Level(s, l_.enable);
        v.byteSelect = Level(s, l_.byteSelect);
        v.latch = Level(s, l_.latch);
        v.window = Level(s, l_.window);
        v.pulse = Level(s, l_.pulse);
        v.readStrobe = Level(s, l_.readStrobe);
        v.eraseEnable = Level(s, l_.eraseEnable);
        v.eraseStrobe = Level(s, l_.eraseStrobe);
        v.reset = Level(s, l_.reset);
        v.keyData = Level(s, l_.keyData);
        v.keyClock = Level(s, l_.keyClock);
        return v;
    }
    std::uint32_t Addr(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < l_.addr.size(); ++i)
            if (s.DrivenLevel(l_.addr[i]) == 1) a |= 1u << i;
        return a % l_.size;
    }
    std::uint8_t DataIn(SocketPins& s) const {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i)
            if (s.DrivenLevel(l_.data[i]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }
    void Show(SocketPins& s, bool on) {
        if (!on) {
            for (int p : l_.data) s.Drive(p, -1);
            return;
        }
        const std::uint32_t a = Addr(s);
        std::uint8_t v = array_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % l_.size) v |= f.stuckBitMask;
        for (std::size_t i = 0; i < l_.data.size(); ++i) s.Drive(l_.data[i], v >> i & 1);
    }

    void Restart() {
        state_ = State::Locked;
        serialIdx_ = addrIdx_ = bits_ = 0;
        inByte_ = false;
        pageOpen_ = false;
    }
    void Refuse() { state_ = State::Refused; }

    void Key(SocketPins& s, const Levels& now) {
        const bool wrongChip = s.SocketFaults().wrongId;
        const bool serialDone = l_.kind == Kind::Nibble || serialIdx_ == kSerialKey.size();
        if (!serialDone) {
            if (was_.keyClock == 1 && now.keyClock == 1 && was_.keyData == 1 && now.keyData == 0) {
                inByte_ = true;
                bits_ = 0;
                shift_ = 0;
            } else if (inByte_ && was_.keyClock == 0 && now.keyClock == 1) {
                shift_ = static_cast<std::uint8_t>(shift_ << 1 | (now.keyData & 1));
                if (++bits_ == 8) {
                    inByte_ = false;
                    const std::uint8_t want = kSerialKey[serialIdx_] ^ (wrongChip ? 0x01 : 0x00);
                    if (shift_ != want) return Refuse();
                    if (++serialIdx_ == kSerialKey.size() && l_.kind == Kind::Serial) state_ = State::Ready;
                }
            }
            return;
        }
        if (was_.enable == 1 && now.enable == 0) {
            const std::uint32_t want = kAddressKey[addrIdx_] ^ (wrongChip ? 0x1u : 0x0u);
            if ((Addr(s) & 0xF) != want) return Refuse();
            if (++addrIdx_ == kAddressKey.size()) state_ = State::Ready;
        }
    }

    void Access(SocketPins& s, const Levels& now) {
        if (l_.kind == Kind::Serial) return PageAccess(s, now);
        if (was_.latch == 1 && now.latch == 0) latched_ = DataIn(s);
        if (was_.pulse == 0 && now.pulse == 1) pulseFrom_ = s.NowUs();
        if (was_.pulse == 1 && now.pulse == 0 && now.enable == 1) {
            const std::uint64_t us = s.NowUs() - pulseFrom_;
            if (now.eraseEnable == 1 && us >= 40000)
                std::fill(array_.begin(), array_.end(), 0xFF);
            else if (now.eraseEnable == 0 && now.window == 1 && now.byteSelect == 1 && us >= 10)
                array_[Addr(s)] &= latched_;
        }
    }

    void PageAccess(SocketPins& s, const Levels& now) {
        if (was_.pulse == 0 && now.pulse == 1 && now.enable == 1 && now.window == 1 && now.eraseEnable == 0) {
            page_.fill(0xFF);
            pageOpen_ = true;
        }
        if (pageOpen_ && was_.latch == 1 && now.latch == 0 && now.window == 1) page_[Addr(s) & 0x7F] &= DataIn(s);
        if (pageOpen_ && was_.window == 1 && now.window == 0) {
            const std::uint32_t base = Addr(s) & ~0x7Fu;
            for (std::uint32_t i = 0; i < page_.size(); ++i) array_[base + i] &= page_[i];
            pageOpen_ = false;
        }
        if (was_.eraseStrobe == 0 && now.eraseStrobe == 1) eraseFrom_ = s.NowUs();
        if (was_.eraseStrobe == 1 && now.eraseStrobe == 0 && now.eraseEnable == 1 && now.enable == 1 &&
            now.pulse == 1 && s.NowUs() - eraseFrom_ >= 150000)
            std::fill(array_.begin(), array_.end(), 0xFF);
    }

    Layout l_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, 128> page_{};
    State state_ = State::Locked;
    Levels was_;
    std::size_t serialIdx_ = 0, addrIdx_ = 0;
    int bits_ = 0;
    std::uint8_t shift_ = 0, latched_ = 0xFF;
    bool inByte_ = false, pageOpen_ = false, harmed_ = false;
    std::uint64_t pulseFrom_ = 0, eraseFrom_ = 0;
};

const ChipModelRegistrar kNib42Reg("KEYNIB-MCU42", [] { return std::make_unique<KeyEntryMcu>(kNib42); });
const ChipModelRegistrar kNib44Reg("KEYNIB-MCU44", [] { return std::make_unique<KeyEntryMcu>(kNib44); });
const ChipModelRegistrar kPage0Reg("KEYPAGE-MCU0", [] { return std::make_unique<KeyEntryMcu>(kPage0); });
const ChipModelRegistrar kPage1Reg("KEYPAGE-MCU1", [] { return std::make_unique<KeyEntryMcu>(kPage1); });
const ChipModelRegistrar kDual0Reg("KEYDUAL-MCU0", [] { return std::make_unique<KeyEntryMcu>(kDual0); });
const ChipModelRegistrar kDual1Reg("KEYDUAL-MCU1", [] { return std::make_unique<KeyEntryMcu>(kDual1); });

}  // namespace
}  // namespace fennick::sim
