// 8051-core flash parts behind their two-wire C2 debug port (C8051F300
// kind) on the clock pin 20 and the data pin 21. The part takes a host bit
// at each rising clock edge and drives its own bits after the edge before
// them; a clock held low for more than 20 us resets the port. Address
// writes select a register; the device id register (0) reads the part's
// id; the programming control register takes 02h, 01h to enable flash
// programming; the flash data register (B4h) runs the commands block read
// (6), block write (7) and device erase (3, then DEh ADh A5h), each answered
// with 0Dh. A write of a byte other than FFh to the lock byte (3DFFh on the
// 16 KB parts, 1DFFh on the 8 KB ones)
// secures the part: block reads then answer FFh and writes are refused;
// the device erase frees it. Power loss and the reset drop a command in
// progress and its unread answers. The busy times are not checked against the
// data sheets (unconfirmed).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/chips/debug_port_target.h"

namespace fennick::sim {
namespace {

constexpr int kPinClk = 20, kPinData = 21;
constexpr int kVddMinMv = 2700;
constexpr std::uint64_t kResetLowUs = 20;
// The lock byte lies just below the reserved last 512 bytes of the flash.
constexpr std::uint32_t kLockBelowEnd = 0x201;
constexpr std::uint8_t kOk = 0x0D;
constexpr int kWaitCycles = 2;  // wait cycles before ready in a data frame
constexpr std::uint32_t kRegDeviceId = 0x00, kRegProgControl = 0x02, kRegFlashData = 0xB4;
constexpr std::uint8_t kCmdDeviceErase = 3, kCmdBlockRead = 6, kCmdBlockWrite = 7;
constexpr std::size_t kProgKey = 0, kEraseKey = 1;

DebugPortKind C2Kind(std::uint32_t size) {
    DebugPortKind k;
    // The adapter's supply may sit on any pin but the port's two.
    k.power.portPins = {kPinClk, kPinData};
    k.power.minMv = kVddMinMv;
    k.regions = {{.start = 0, .size = size, .image = 0, .kind = DebugMemory::Flash, .blank = 0xFF}};
    k.imageSize = size;
    k.unmappedReads = 0xFF;
    // The lock byte counts while it holds anything but FFh.
    k.readLock = {.taken = DebugSecurity::Taken::Always, .at = size - kLockBelowEnd, .reads = 0xFF};
    k.keys = {{.reg = kRegProgControl, .keys = {0x02, 0x01}, .count = 2, .policy = DebugKey::Policy::Strict},
              {.reg = kRegFlashData, .keys = {0xDE, 0xAD, 0xA5}, .count = 3, .policy = DebugKey::Policy::Strict}};
    k.stuckBitOnWrite = true;
    // The socket's probes see the part's ground on socket pin 28, where its
    // adapter row puts the ground (package pin 11 of the 14-pin placement).
    k.probe = {14, {11}, {}};
    return k;
}

// The port's registers and the flash programming interface behind the
// flash data register.
class C2Target : public DebugPortTarget {
public:
    C2Target(std::uint32_t size, std::uint8_t id) : DebugPortTarget(C2Kind(size)), id_(id) {}

    // Power loss and the port reset end programming mode and drop any
    // command in progress with its unread answers.
    void DebugReset() override {
        LockAll();
        cmd_.clear();
        reply_.clear();
    }

    std::uint8_t Status() const override { return reply_.empty() ? 0x00 : 0x01; }

    std::uint8_t ReadRegister(SocketPins& s, std::uint32_t reg) override {
        (void)s;
        if (reg == kRegDeviceId) return id_;
        if (reg != kRegFlashData || reply_.empty()) return 0x00;
        const std::uint8_t b = reply_.front();
        reply_.pop_front();
        return b;
    }

    void WriteRegister(SocketPins& s, std::uint32_t reg, std::uint8_t d) override {
        if (reg == kRegProgControl) return Key(kProgKey, d);
        if (reg != kRegFlashData || !Unlocked(kProgKey)) return;
        if (cmd_.empty()) {
            cmd_.push_back(d);
            if (d == kCmdDeviceErase || d == kCmdBlockRead || d == kCmdBlockWrite) {
                reply_.push_back(kOk);
                ResetKey(kEraseKey);
            } else {
                cmd_.clear();
            }
            return;
        }
        cmd_.push_back(d);
        const std::uint8_t c = cmd_[0];
        if (c == kCmdDeviceErase) {
            Key(kEraseKey, d);
            if (Unlocked(kEraseKey)) {
                EraseAll({DebugMemory::Flash});
                cmd_.clear();
                reply_.push_back(kOk);
            } else if (KeyStep(kEraseKey) == 0) {
                cmd_.clear();
            }
            return;
        }
        if (cmd_.size() < 4) return;
        const std::uint32_t a = static_cast<std::uint32_t>((cmd_[1] << 8) | cmd_[2]);
        const std::size_t len = cmd_[3] == 0 ? 256 : cmd_[3];
        if (cmd_.size() == 4) {
            reply_.push_back(kOk);
            if (c == kCmdBlockRead) {
                for (std::size_t i = 0; i < len; ++i)
                    reply_.push_back(ReadMemory(a + static_cast<std::uint32_t>(i), &s.SocketFaults()));
                cmd_.clear();
            }
            return;
        }
        // Block write data.
        const std::size_t k = cmd_.size() - 5;
        ProgramCell(a + static_cast<std::uint32_t>(k), d, &s.SocketFaults());
        if (k + 1 == len) cmd_.clear();
    }

private:
    std::uint8_t id_;
    std::vector<std::uint8_t> cmd_;
    std::deque<std::uint8_t> reply_;
};

// C2 frames on the clock and data pins: a start strobe, a two-bit
// instruction (address write, address read, data write, data read), the
// length field of a data frame, eight data bits least significant first,
// wait cycles before the part is ready, and a stop strobe.
class C2Decoder : public DebugBitDecoder {
public:
    void Unpowered(SocketPins& s, DebugPortTarget& t, bool wasPowered) override {
        (void)wasPowered;
        Idle(s);
        t.DebugReset();
    }

    void Pins(SocketPins& s, DebugPortTarget& t, bool cameUp) override {
        if (cameUp) {
            clk_ = s.DrivenLevel(kPinClk);
            Idle(s);
            return;
        }
        const int clk = s.DrivenLevel(kPinClk);
        const std::uint64_t now = s.NowUs();
        if (clk == clk_) return;
        if (clk == 0) {
            lowAt_ = now;
        } else if (clk == 1 && clk_ == 0) {
            if (now - lowAt_ > kResetLowUs) {
                Idle(s);
                t.DebugReset();
            } else {
                Edge(s, t, s.DrivenLevel(kPinData));
            }
        }
        clk_ = clk;
    }

private:
    enum class St { Idle, Ins, Len, AddrBits, WriteBits, WriteWait, ReadOut, ReadWait, Stop };

    void Idle(SocketPins& s) {
        st_ = St::Idle;
        s.Drive(kPinData, -1);
    }

    void Edge(SocketPins& s, DebugPortTarget& t, int host) {
        switch (st_) {
            case St::Idle:  // the start strobe
                st_ = St::Ins;
                n_ = 0;
                ins_ = 0;
                break;
            case St::Ins:
                ins_ |= (host & 1) << n_;
                if (++n_ == 2) {
                    n_ = 0;
                    shift_ = 0;
                    if (ins_ == 3) {
                        st_ = St::AddrBits;  // address write
                    } else if (ins_ == 2) {  // address read
                        out_ = t.Status();
                        BeginOut();
                    } else {
                        st_ = St::Len;  // data read / write
                    }
                }
                break;
            case St::Len:
                if (++n_ == 2) {
                    n_ = 0;
                    if (ins_ == 1) {  // data write
                        st_ = St::WriteBits;
                    } else {  // data read
                        wait_ = kWaitCycles;
                        st_ = St::ReadWait;
                        s.Drive(kPinData, 0);
                    }
                }
                break;
            case St::AddrBits:
                shift_ |= (host & 1) << n_;
                if (++n_ == 8) {
                    addr_ = static_cast<std::uint8_t>(shift_);
                    st_ = St::Stop;
                }
                break;
            case St::WriteBits:
                shift_ |= (host & 1) << n_;
                if (++n_ == 8) {
                    wait_ = kWaitCycles;
                    st_ = St::WriteWait;
                    s.Drive(kPinData, 0);
                }
                break;
            case St::WriteWait:
            case St::ReadWait:
                if (wait_ > 0 && --wait_ == 0) {
                    s.Drive(kPinData, 1);
                } else if (wait_ == 0) {
                    if (st_ == St::WriteWait) {  // this strobe is the stop
                        t.WriteRegister(s, addr_, static_cast<std::uint8_t>(shift_));
                        Idle(s);
                    } else {
                        out_ = t.ReadRegister(s, addr_);
                        BeginOut();
                        s.Drive(kPinData, out_ & 1);
                        n_ = 1;
                    }
                }
                break;
            case St::ReadOut:
                if (n_ < 8) {
                    s.Drive(kPinData, (out_ >> n_) & 1);
                    ++n_;
                } else {
                    Idle(s);  // the stop strobe
                }
                break;
            case St::Stop:
                Idle(s);
                break;
        }
    }

    void BeginOut() {
        st_ = St::ReadOut;
        n_ = 0;
    }

    int clk_ = -1, n_ = 0, ins_ = 0, wait_ = 0;
    unsigned shift_ = 0;
    std::uint8_t addr_ = 0, out_ = 0;
    std::uint64_t lowAt_ = 0;
    St st_ = St::Idle;
};

std::unique_ptr<ChipModel> MakeC2(std::uint32_t size, std::uint8_t id) {
    return std::make_unique<DebugPortChip>(std::make_unique<C2Target>(size, id), std::make_unique<C2Decoder>());
}

const ChipModelRegistrar kC8051F300("C8051F300", [] { return MakeC2(0x2000, 0x04); });
const ChipModelRegistrar kC8051F310("C8051F310", [] { return MakeC2(0x4000, 0x08); });

}  // namespace
}  // namespace fennick::sim
