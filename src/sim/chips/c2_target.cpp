// 8051-core flash parts behind their two-wire C2 debug port (C8051F300
// kind) on the clock pin 20 and the data pin 21. The part takes a host bit
// at each rising clock edge and drives its own bits after the edge before
// them; a clock held low for more than 20 us resets the port. Address
// writes select a register; the device id register (0) reads the part's
// id; the programming control register takes 02h, 01h to enable flash
// programming; the flash data register (B4h) runs the commands block read
// (6), block write (7) and device erase (3, then DEh ADh A5h), each answered
// with 0Dh. A write of a byte other than FFh to the lock byte at 3DFFh
// secures the part: block reads then answer FFh and writes are refused;
// the device erase frees it. Power loss and the reset drop a command in
// progress and its unread answers. The busy times are not checked against the
// data sheets (unconfirmed).
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPinClk = 20, kPinData = 21;
constexpr int kVddMinMv = 2700;
constexpr std::uint64_t kResetLowUs = 20;
constexpr std::uint32_t kLockAddr = 0x3DFF;
constexpr std::uint8_t kOk = 0x0D;
constexpr int kWaitCycles = 2;  // wait cycles before ready in a data frame

class C2Target : public ChipModel {
public:
    C2Target(std::size_t size, std::uint8_t id) : array_(size, 0xFF), id_(id) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {14, {}, {}}; }

    void PinsChanged(SocketPins& s) override {
        bool powered = false;
        for (int p = 1; p <= 48 && !powered; ++p)
            if (p != kPinClk && p != kPinData && s.Millivolts(p) >= kVddMinMv) powered = true;
        if (!powered) {
            powered_ = false;
            Reset(s);
            return;
        }
        if (!powered_) {
            powered_ = true;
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
                Reset(s);
            } else {
                Edge(s, s.DrivenLevel(kPinData));
            }
        }
        clk_ = clk;
    }

private:
    enum class St { Idle, Ins, Len, AddrBits, WriteBits, WriteWait, ReadOut, ReadWait, Stop };

    // Power loss and the port reset end programming mode and drop any
    // command in progress with its unread answers.
    void Reset(SocketPins& s) {
        Idle(s);
        enabled_ = false;
        ctlStep_ = 0;
        cmd_.clear();
        reply_.clear();
    }

    void Idle(SocketPins& s) {
        st_ = St::Idle;
        s.Drive(kPinData, -1);
    }

    void Edge(SocketPins& s, int host) {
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
                    if (ins_ == 3) st_ = St::AddrBits;                       // address write
                    else if (ins_ == 2) { out_ = status(); BeginOut(s); }   // address read
                    else st_ = St::Len;                                      // data read / write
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
                        DataWritten(s, static_cast<std::uint8_t>(shift_));
                        Idle(s);
                    } else {
                        out_ = DataToRead();
                        BeginOut(s);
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

    void BeginOut(SocketPins& s) {
        st_ = St::ReadOut;
        n_ = 0;
        (void)s;
    }

    std::uint8_t status() const {
        std::uint8_t st = 0;
        if (!reply_.empty()) st |= 0x01;
        return st;
    }

    std::uint8_t DataToRead() {
        if (addr_ == 0x00) return id_;
        if (addr_ != 0xB4 || reply_.empty()) return 0x00;
        const std::uint8_t b = reply_.front();
        reply_.pop_front();
        return b;
    }

    void DataWritten(const SocketPins& s, std::uint8_t d) {
        if (addr_ == 0x02) {
            ctlStep_ = (ctlStep_ == 0 && d == 0x02) ? 1 : (ctlStep_ == 1 && d == 0x01) ? 2 : 0;
            enabled_ = ctlStep_ == 2;
            return;
        }
        if (addr_ != 0xB4 || !enabled_) return;
        if (cmd_.empty()) {
            cmd_.push_back(d);
            if (d == 3 || d == 6 || d == 7) {
                reply_.push_back(kOk);
            } else {
                cmd_.clear();
            }
            return;
        }
        cmd_.push_back(d);
        const std::uint8_t c = cmd_[0];
        if (c == 3) {
            static const std::uint8_t kKey[] = {0xDE, 0xAD, 0xA5};
            if (cmd_[cmd_.size() - 1] != kKey[cmd_.size() - 2]) {
                cmd_.clear();
            } else if (cmd_.size() == 4) {
                std::fill(array_.begin(), array_.end(), 0xFF);
                cmd_.clear();
                reply_.push_back(kOk);
            }
            return;
        }
        if (cmd_.size() < 4) return;
        const std::uint32_t a = static_cast<std::uint32_t>((cmd_[1] << 8) | cmd_[2]);
        const std::size_t len = cmd_[3] == 0 ? 256 : cmd_[3];
        if (cmd_.size() == 4) {
            reply_.push_back(kOk);
            if (c == 6) {
                for (std::size_t i = 0; i < len; ++i)
                    reply_.push_back(Secured() || a + i >= array_.size() ? 0xFF : array_[a + i]);
                cmd_.clear();
            }
            return;
        }
        // Block write data.
        const std::size_t k = cmd_.size() - 5;
        const std::size_t cell = a + k;
        if (!Secured() && cell < array_.size()) {
            array_[cell] &= d;
            const Faults& f = s.SocketFaults();
            if (f.stuckBitMask != 0 && cell == f.stuckBitAddr) array_[cell] |= f.stuckBitMask;
        }
        if (k + 1 == len) cmd_.clear();
    }

    bool Secured() const { return array_.size() > kLockAddr && array_[kLockAddr] != 0xFF; }

    std::vector<std::uint8_t> array_;
    std::uint8_t id_;
    bool powered_ = false, enabled_ = false;
    int clk_ = -1, n_ = 0, ins_ = 0, ctlStep_ = 0, wait_ = 0;
    unsigned shift_ = 0;
    std::uint8_t addr_ = 0, out_ = 0;
    std::uint64_t lowAt_ = 0;
    St st_ = St::Idle;
    std::vector<std::uint8_t> cmd_;
    std::deque<std::uint8_t> reply_;
};

const ChipModelRegistrar kC8051F300("C8051F300", [] { return std::make_unique<C2Target>(0x2000, 0x04); });
const ChipModelRegistrar kC8051F310("C8051F310", [] { return std::make_unique<C2Target>(0x4000, 0x08); });

}  // namespace
}  // namespace fennick::sim
