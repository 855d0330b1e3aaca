// Zilog Z8F flash parts (Z8F0213, Z8F0413, Z8F0823 kind) behind their
// on-chip debugger's single-wire line on socket pin 22 (its clock input on
// 23, reset on 24; the adapter leads VDD to socket pin 44 and VSS to 28,
// package pin 8 of an 8-pin part seated at 21..28). The line carries asynchronous
// characters; the part takes its bit time from the synchronisation
// character 80h (eight bit times low) and answers a memory read with one
// character of its own, starting when the line is released. The debug-entry
// sequence must arrive while reset is low. The flash controller takes the
// unlock pair 73h, 8Ch in its control register before a command: then
// program-memory writes clear bits and 63h erases the whole memory,
// option bytes included, to FFh. The flash option byte at address 0 is
// taken at power-up: bit 2 (FRP) clear makes the debugger read FFh
// everywhere and discard its writes, bit 0 (FWP) clear refuses writes; the
// mass erase always works.
// More than 4.0 V on VDD damages the part. The pins, the limits and the
// answer timing are not checked against the data sheets (unconfirmed).
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/chips/debug_port_target.h"

namespace fennick::sim {
namespace {

constexpr int kPinDbg = 22, kPinReset = 24, kPinVdd = 44;
constexpr int kVddMinMv = 2700, kVddMaxMv = 4000;
constexpr std::uint8_t kFrpBit = 0x04, kFwpBit = 0x01;
constexpr std::uint32_t kRegFlashControl = 0xFF8, kRegFreqHigh = 0xFFA, kRegFreqLow = 0xFFB;
constexpr std::uint8_t kUnlock1 = 0x73, kUnlock2 = 0x8C, kMassErase = 0x63;

DebugPortKind Z8fKind(std::uint32_t size) {
    DebugPortKind k;
    k.power.supplyPin = kPinVdd;
    k.power.minMv = kVddMinMv;
    k.power.damageMv = kVddMaxMv;
    k.power.damage = "VDD over-voltage";
    k.power.damageOnce = false;
    k.power.resetPin = kPinReset;
    k.regions = {{.start = 0, .size = size, .image = 0, .kind = DebugMemory::Flash, .blank = 0xFF}};
    k.imageSize = size;
    k.readLock = {.taken = DebugSecurity::Taken::PowerUp, .at = 0, .mask = kFrpBit, .open = kFrpBit, .reads = 0xFF};
    k.writeLock = {.taken = DebugSecurity::Taken::PowerUp, .at = 0, .mask = kFwpBit, .open = kFwpBit};
    k.keys = {{.reg = kRegFlashControl, .keys = {kUnlock1, kUnlock2}, .count = 2, .policy = DebugKey::Policy::Restart}};
    k.probe = {8, {8}, {}};
    return k;
}

// The flash controller's registers; the debugger reaches the program
// memory at its 16-bit addresses, wrapping at the part's size.
class Z8fTarget : public DebugPortTarget {
public:
    explicit Z8fTarget(std::uint32_t size) : DebugPortTarget(Z8fKind(size)) {}

    void PowerUp() override {
        DebugPortTarget::PowerUp();
        freqSet_ = 0;
    }
    void PowerDown() override { Lock(0); }

    std::uint8_t Read(SocketPins& s, std::uint32_t a) override {
        return ReadMemory(a % static_cast<std::uint32_t>(array_.size()), &s.SocketFaults());
    }
    void Write(SocketPins& s, std::uint32_t a, std::uint8_t d) override {
        if (!Unlocked(0) || freqSet_ < 2) return;
        ProgramCell(a % static_cast<std::uint32_t>(array_.size()), d, &s.SocketFaults());
    }
    void WriteRegister(SocketPins& s, std::uint32_t reg, std::uint8_t v) override {
        (void)s;
        if (reg == kRegFreqHigh || reg == kRegFreqLow) ++freqSet_;
        if (reg != kRegFlashControl) return;
        // A command needs the unlock and the programming frequency set.
        if (v == kMassErase && Unlocked(0) && freqSet_ >= 2) {
            EraseAll({DebugMemory::Flash});
            Lock(0);
        } else {
            Key(0, v);
        }
    }

private:
    int freqSet_ = 0;
};

// Asynchronous characters on the debug line: the bit time from the
// synchronisation character, a character taken once its last data bit has
// passed, the answer to a read sent on the part's own bit time from the
// moment the host releases the line.
class AsyncCharDecoder : public DebugBitDecoder {
public:
    void Unpowered(SocketPins& s, DebugPortTarget& t, bool wasPowered) override {
        // A character whose stop bit had passed was taken before the supply fell.
        if (wasPowered && frameStart_ != 0 && bitUs_ != 0 && s.NowUs() >= FrameEnd()) FinishFrame(s, t);
        debug_ = false;
        edges_.clear();
        cmd_.clear();
        answerAt_ = 0;
        s.Drive(kPinDbg, -1);
    }

    void Pins(SocketPins& s, DebugPortTarget& t, bool cameUp) override {
        const int line = s.DrivenLevel(kPinDbg);
        const std::uint64_t now = s.NowUs();
        // A character is taken once its last data bit has passed, under the
        // reset level it was sent in.
        if (!cameUp && frameStart_ != 0 && bitUs_ != 0 && now >= FrameEnd()) FinishFrame(s, t);
        resetLow_ = s.DrivenLevel(kPinReset) == 0;
        if (cameUp) {
            level_ = line;  // the line as it was at power-up starts no character
            return;
        }
        if (line != level_) {
            if (line < 0) {
                FinishFrame(s, t);
                if (pendingRead_) {
                    pendingRead_ = false;
                    answerAt_ = now;
                }
            } else {
                if (line == 0 && level_ == 1 && (frameStart_ == 0 || now >= FrameEnd())) {
                    FinishFrame(s, t);
                    frameStart_ = now;
                    edges_.clear();
                }
                edges_.push_back({now, line});
            }
            level_ = line;
        }
    }

    int LevelAt(int pin, std::uint64_t now) const override {
        if (pin != kPinDbg || answerAt_ == 0 || now < answerAt_ || bitUs_ == 0) return -1;
        const auto k = static_cast<int>((now - answerAt_ + bitUs_ / 2) / bitUs_);
        if (k == 0) return 0;
        if (k >= 1 && k <= 8) return (answer_ >> (k - 1)) & 1;
        return 1;
    }

private:
    struct Edge {
        std::uint64_t t;
        int level;
    };

    std::uint64_t FrameEnd() const { return frameStart_ + (bitUs_ ? bitUs_ * 19 / 2 : 0); }

    int LevelIn(std::uint64_t t) const {
        int v = 1;
        for (const auto& e : edges_) {
            if (e.t > t) break;
            v = e.level;
        }
        return v;
    }

    // Decodes the character that began at frameStart_ from its edges.
    void FinishFrame(SocketPins& s, DebugPortTarget& t) {
        if (frameStart_ == 0 || edges_.empty()) return;
        // The synchronisation character: low for eight bit times.
        if (cmd_.empty() && edges_.size() >= 2 && edges_[0].level == 0 && edges_[1].level == 1 && IsSyncLength()) {
            bitUs_ = (edges_[1].t - edges_[0].t) / 8;
            if (bitUs_ == 0) bitUs_ = 1;
            Byte(s, t, 0x80);
        } else if (bitUs_ != 0) {
            std::uint8_t b = 0;
            for (int i = 0; i < 8; ++i)
                if (LevelIn(frameStart_ + bitUs_ * static_cast<std::uint64_t>(2 * i + 3) / 2) == 1) b |= 1u << i;
            Byte(s, t, b);
        }
        frameStart_ = 0;
        edges_.clear();
    }

    bool IsSyncLength() const {
        if (bitUs_ == 0) return true;
        const std::uint64_t low = edges_[1].t - edges_[0].t;
        return low > bitUs_ * 7 && low < bitUs_ * 9;
    }

    // The debugger's commands: control, register write (12-bit address,
    // count 1, the value), program memory write and read of one byte.
    void Byte(SocketPins& s, DebugPortTarget& t, std::uint8_t b) {
        answerAt_ = 0;
        if (b == 0x80 && cmd_.empty()) return;  // synchronisation
        cmd_.push_back(b);
        if (resetLow_) {
            static const std::vector<std::uint8_t> kEntry = {0xEB, 0x5A, 0x70, 0xCD};
            if (cmd_ == kEntry) {
                debug_ = true;
                cmd_.clear();
            } else if (cmd_.size() >= kEntry.size()) {
                cmd_.clear();
            }
            return;
        }
        if (!debug_) {
            cmd_.clear();
            return;
        }
        const auto address = [this] { return static_cast<std::uint32_t>((cmd_[1] << 8) | cmd_[2]); };
        switch (cmd_[0]) {
            case 0x04:
                if (cmd_.size() == 2) cmd_.clear();
                break;
            case 0x08:
                if (cmd_.size() == 5) {
                    t.WriteRegister(s, address(), cmd_[4]);
                    cmd_.clear();
                }
                break;
            case 0x0A:
                if (cmd_.size() == 6) {
                    t.Write(s, address(), cmd_[5]);
                    cmd_.clear();
                }
                break;
            case 0x0B:
                if (cmd_.size() == 5) {
                    answer_ = t.Read(s, address());
                    pendingRead_ = true;
                    cmd_.clear();
                }
                break;
            default:
                cmd_.clear();
                break;
        }
    }

    bool debug_ = false, resetLow_ = false, pendingRead_ = false;
    int level_ = -1;
    std::uint8_t answer_ = 0xFF;
    std::uint64_t bitUs_ = 0, frameStart_ = 0, answerAt_ = 0;
    std::vector<Edge> edges_;
    std::vector<std::uint8_t> cmd_;
};

std::unique_ptr<ChipModel> MakeZ8f(std::uint32_t size) {
    return std::make_unique<DebugPortChip>(std::make_unique<Z8fTarget>(size), std::make_unique<AsyncCharDecoder>());
}

const ChipModelRegistrar kZ8f0213("Z8F0213", [] { return MakeZ8f(0x800); });
const ChipModelRegistrar kZ8f0413("Z8F0413", [] { return MakeZ8f(0x1000); });
const ChipModelRegistrar kZ8f0823("Z8F0823", [] { return MakeZ8f(0x2000); });

}  // namespace
}  // namespace fennick::sim
