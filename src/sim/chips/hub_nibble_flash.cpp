// Firmware-hub / LPC flash on its 4-bit bus (the SST49LF016C kind), in
// PLCC32 on its adapter: LAD0..LAD3 on socket pins 21, 22, 23, 25, ID0..ID3
// on 20, 19, 18, 17, LFRAME# 31, CLK 39, RST# 10, INIT# 32, the write
// control 13, the ready output 14, VCC 33, ground 24, VPP 9.
//
// The part samples LAD on each rising CLK edge while RST# and INIT# are high.
// LFRAME# low at an edge starts a cycle with that nibble: Dh a firmware-hub
// read, Eh a firmware-hub write (then IDSEL, which must match the ID pins,
// seven address nibbles and the size nibble: 0 one byte, 7 128 bytes), 0h an
// LPC cycle (then 4h read or 6h write and eight address nibbles). Addresses
// go most significant nibble first, data low nibble first. After the last
// nibble the host has two clocks of turn-around; the part drives SYNC (0000)
// for the third and its data nibbles for the following ones, or, after a
// write, SYNC and then lets go.
//
// Address bit 22 set selects the array (its low bits); clear, the register
// space: offsets 0 and 1 of FFBC0000h give the maker and device codes, and
// offset 2 of each 64 KB block's window (FFBx0002h) its lock register, set
// (write locked) at power-up. Commands written into the array: 40h or 10h
// then the byte to program it (bits only cleared), 20h then D0h to erase
// the block that holds the address (the part's layout: 31 x 64 KB, 32 KB,
// two 8 KB and 16 KB at the top; 20 ms), FFh back to the array. A locked
// block ignores both. With the write control low and the programming supply
// on VPP at 11.4 V or more, one firmware-hub write streams any number of
// bytes, programmed at consecutive addresses whatever the locks; the ready
// output is low while the stream's programming runs. More than 4 V on VCC
// or 13 V on VPP harms the part.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 4> kLad = {21, 22, 23, 25};
constexpr std::array<int, 4> kId = {20, 19, 18, 17};
constexpr int kSocketPins = 48;
constexpr int kFrame = 31, kClk = 39, kRst = 10, kInit = 32, kWc = 13, kReady = 14, kVcc = 33, kGnd = 24, kVpp = 9;
constexpr int kVccMinMv = 3000, kVccHarmMv = 4000, kVppStreamMv = 11400, kVppHarmMv = 13000;
constexpr std::uint32_t kBytes = 0x200000;
constexpr std::uint64_t kByteUs = 20, kStreamUs = 50, kEraseUs = 20'000;
constexpr std::uint8_t kMaker = 0xBF, kDevice = 0x4C;

enum class Phase { Idle, Header, Data, Turn, Out };

class HubNibbleFlash : public ChipModel {
public:
    HubNibbleFlash() : array_(kBytes, 0xFF) { locks_.fill(1); }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // The adapter leads the part's ground and supply to socket pins 24 and
    // 33, where the contact probes find them as they would in a bare socket.
    ProbePins Probe() const override { return {kSocketPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc), vpp = s.Millivolts(kVpp);
        Harm(s, vcc > kVccHarmMv, vccHarm_, "VCC above 4 V");
        Harm(s, vpp > kVppHarmMv, vppHarm_, "VPP above 13 V");
        const bool on = vcc >= kVccMinMv && s.Millivolts(kGnd) == 0;
        if (!on || Level(s, kRst) == 0 || Level(s, kInit) == 0) {
            if (!on) locks_.fill(1);
            phase_ = Phase::Idle;
            Lad(s, -1);
            s.Drive(kReady, -1);
            clk_ = Level(s, kClk);
            return;
        }
        const bool busy = s.NowUs() < busyUntil_ && !s.SocketFaults().chipNeverReady;
        s.Drive(kReady, busy || s.SocketFaults().chipNeverReady ? 0 : 1);
        const int wc = Level(s, kWc);
        if (wc == 1 && wc_ == 0 && !stream_.empty()) EndStream(s);
        wc_ = wc;
        const int clk = Level(s, kClk);
        if (clk == 1 && clk_ == 0) Edge(s);
        clk_ = clk;
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;
    }
    void Harm(SocketPins& s, bool over, bool& noted, const char* what) {
        if (over && !noted) {
            noted = true;
            s.Damage(std::string("hub flash: ") + what);
        }
    }
    static std::uint32_t Nibble(SocketPins& s) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < kLad.size(); ++i)
            if (Level(s, kLad[i]) == 1) v |= 1u << i;
        return v;
    }
    static void Lad(SocketPins& s, int v) {
        for (std::size_t i = 0; i < kLad.size(); ++i) s.Drive(kLad[i], v < 0 ? -1 : (v >> i) & 1);
    }

    void Edge(SocketPins& s) {
        if (Level(s, kFrame) == 0) {
            Lad(s, -1);
            Start(Nibble(s));
            return;
        }
        switch (phase_) {
            case Phase::Idle:
                return;
            case Phase::Header:
                Header(s, Nibble(s));
                return;
            case Phase::Data:
                Data(s, Nibble(s));
                return;
            case Phase::Turn:
                // Two clocks of turn-around, then SYNC for the third.
                if (++count_ == 2) {
                    Lad(s, 0);
                    phase_ = Phase::Out;
                    outIndex_ = write_ ? outCount_ : -1;
                }
                return;
            case Phase::Out:
                Out(s);
                return;
        }
    }

    void Start(std::uint32_t n) {
        lpc_ = n == 0x0;
        if (!lpc_ && n != 0xD && n != 0xE) {
            phase_ = Phase::Idle;
            return;
        }
        write_ = n == 0xE;
        phase_ = Phase::Header;
        header_.clear();
        address_ = 0;
        stream_.clear();
    }

    // Nibbles after the start: IDSEL, 7 address, size (hub); type, 8 address (LPC).
    void Header(SocketPins& s, std::uint32_t n) {
        header_.push_back(static_cast<std::uint8_t>(n));
        if (header_.size() < 9) return;
        if (lpc_) {
            if (header_[0] != 0x4 && header_[0] != 0x6) {
                phase_ = Phase::Idle;
                return;
            }
            write_ = header_[0] == 0x6;
            for (std::size_t i = 1; i < 9; ++i) address_ = address_ << 4 | header_[i];
            outCount_ = 1;
        } else {
            std::uint32_t id = 0;
            for (std::size_t i = 0; i < kId.size(); ++i)
                if (Level(s, kId[i]) == 1) id |= 1u << i;
            if (header_[0] != id) {
                phase_ = Phase::Idle;
                return;
            }
            for (std::size_t i = 1; i < 8; ++i) address_ = address_ << 4 | header_[i];
            outCount_ = header_[8] == 0x7 ? 128 : header_[8] == 0x2 ? 4 : header_[8] == 0x1 ? 2 : 1;
        }
        count_ = 0;
        data_ = 0;
        if (write_) {
            phase_ = Phase::Data;
        } else {
            phase_ = Phase::Turn;
            outBytes_.clear();
            for (int i = 0; i < outCount_; ++i)
                outBytes_.push_back(ReadByte(s, address_ + static_cast<std::uint32_t>(i)));
        }
    }

    void Data(SocketPins& s, std::uint32_t n) {
        data_ |= n << (4 * (count_ & 1));
        if ((++count_ & 1) != 0) return;
        const auto byte = static_cast<std::uint8_t>(data_);
        data_ = 0;
        // The stream of the programming mode: every byte until the write
        // control goes high.
        if (!lpc_ && Level(s, kWc) == 0 && s.Millivolts(kVpp) >= kVppStreamMv) {
            stream_.push_back(byte);
            return;
        }
        WriteByte(s, address_, byte);
        phase_ = Phase::Turn;
        count_ = 0;
        outCount_ = 0;
    }

    void Out(SocketPins& s) {
        // outIndex_ counts data nibbles sent; -1 is SYNC, just sent.
        ++outIndex_;
        if (write_ || outIndex_ >= 2 * outCount_) {
            Lad(s, -1);
            phase_ = Phase::Idle;
            return;
        }
        const std::uint8_t b = outBytes_[static_cast<std::size_t>(outIndex_ / 2)];
        Lad(s, (outIndex_ & 1) ? b >> 4 : b & 0xF);
    }

    static bool ArraySpace(std::uint32_t a) { return (a >> 22) & 1; }
    static std::size_t Offset(std::uint32_t a) { return a & (kBytes - 1); }
    static int Block64(std::uint32_t a) { return static_cast<int>(Offset(a) >> 16); }

    std::uint8_t ReadByte(SocketPins& s, std::uint32_t a) const {
        if (!ArraySpace(a)) {
            const std::uint32_t reg = a & 0xFFFF;
            if (reg == 0) return kMaker;
            if (reg == 1) return s.SocketFaults().wrongId ? static_cast<std::uint8_t>(~kDevice) : kDevice;
            if (reg == 2) return static_cast<std::uint8_t>(locks_[static_cast<std::size_t>((a >> 16) & 0x1F)]);
            return 0xFF;
        }
        const std::size_t o = Offset(a);
        std::uint8_t v = array_[o];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && o == f.stuckBitAddr % kBytes) v |= f.stuckBitMask;
        return v;
    }

    void WriteByte(SocketPins& s, std::uint32_t a, std::uint8_t v) {
        if (s.NowUs() < busyUntil_) return;
        if (!ArraySpace(a)) {
            if ((a & 0xFFFF) == 2) locks_[static_cast<std::size_t>((a >> 16) & 0x1F)] = v & 0x03;
            return;
        }
        const bool unlocked = (locks_[static_cast<std::size_t>(Block64(a))] & 1) == 0;
        switch (pending_) {
            case 0x40:
            case 0x10:
                if (unlocked) array_[Offset(a)] &= v;
                pending_ = 0;
                busyUntil_ = s.NowUs() + kByteUs;
                return;
            case 0x20:
                pending_ = 0;
                if (v == 0xD0 && unlocked) {
                    const auto [start, size] = EraseBlock(Offset(a));
                    std::fill_n(array_.begin() + static_cast<std::ptrdiff_t>(start), size, 0xFF);
                    busyUntil_ = s.NowUs() + kEraseUs;
                }
                return;
            default:
                pending_ = (v == 0x40 || v == 0x10 || v == 0x20) ? v : 0;
                return;
        }
    }

    void EndStream(SocketPins& s) {
        const std::size_t o = Offset(address_);
        for (std::size_t i = 0; i < stream_.size() && o + i < kBytes; ++i) array_[o + i] &= stream_[i];
        busyUntil_ = s.NowUs() + kStreamUs;
        stream_.clear();
        phase_ = Phase::Idle;
    }

    // 31 blocks of 64 KB, then 32 KB, 8 KB, 8 KB and 16 KB.
    static std::pair<std::size_t, std::size_t> EraseBlock(std::size_t o) {
        constexpr std::size_t kTop = 31 * 0x10000;
        if (o < kTop) return {o & ~std::size_t{0xFFFF}, 0x10000};
        constexpr std::array<std::size_t, 4> kSizes = {0x8000, 0x2000, 0x2000, 0x4000};
        std::size_t a = kTop;
        for (std::size_t size : kSizes) {
            if (o < a + size) return {a, size};
            a += size;
        }
        return {kTop, 0x10000};
    }

    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, 32> locks_{};
    Phase phase_ = Phase::Idle;
    bool lpc_ = false, write_ = false;
    std::vector<std::uint8_t> header_, stream_, outBytes_;
    std::uint32_t address_ = 0, data_ = 0;
    int count_ = 0, outCount_ = 0, outIndex_ = -1;
    int clk_ = 0, wc_ = 1;
    std::uint8_t pending_ = 0;
    std::uint64_t busyUntil_ = 0;
    bool vccHarm_ = false, vppHarm_ = false;
};

const ChipModelRegistrar kR("SST49LF016C-33", [] { return std::make_unique<HubNibbleFlash>(); });
// The bus-engine rows name the part without its speed grade.
const ChipModelRegistrar kRBus("SST49LF016C", [] { return std::make_unique<HubNibbleFlash>(); });

}  // namespace
}  // namespace fennick::sim
