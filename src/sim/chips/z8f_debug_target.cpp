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
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/timed_output_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPinDbg = 22, kPinReset = 24, kPinVdd = 44;
constexpr int kVddMinMv = 2700, kVddMaxMv = 4000;
constexpr std::uint8_t kFrpBit = 0x04, kFwpBit = 0x01;

class Z8fTarget : public ChipModel, public TimedOutputChip {
public:
    explicit Z8fTarget(std::size_t size) : array_(size, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {8, {8}, {}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kPinVdd);
        if (vdd > kVddMaxMv) s.Damage("VDD over-voltage");
        if (vdd < kVddMinMv) {
            // A character whose stop bit had passed was taken before the supply fell.
            if (powered_ && frameStart_ != 0 && bitUs_ != 0 && s.NowUs() >= FrameEnd()) FinishFrame(s.NowUs());
            powered_ = debug_ = unlocked_ = false;
            edges_.clear();
            cmd_.clear();
            answerAt_ = 0;
            s.Drive(kPinDbg, -1);
            return;
        }
        const int line = s.DrivenLevel(kPinDbg);
        const std::uint64_t now = s.NowUs();
        // A character is taken once its last data bit has passed, under the
        // reset level it was sent in.
        if (powered_ && frameStart_ != 0 && bitUs_ != 0 && now >= FrameEnd()) FinishFrame(now);
        resetLow_ = s.DrivenLevel(kPinReset) == 0;
        if (!powered_) {
            powered_ = true;
            options_ = array_[0];
            freqSet_ = 0;
            level_ = line;  // the line as it was at power-up starts no character
            return;
        }
        if (line != level_) {
            if (line < 0) {
                FinishFrame(now);
                if (pendingRead_) StartAnswer(now);
            } else {
                if (line == 0 && level_ == 1 && (frameStart_ == 0 || now >= FrameEnd())) {
                    FinishFrame(now);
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
    void FinishFrame(std::uint64_t now) {
        if (frameStart_ == 0 || edges_.empty()) return;
        // The synchronisation character: low for eight bit times.
        if (cmd_.empty() && edges_.size() >= 2 && edges_[0].level == 0 && edges_[1].level == 1 && IsSyncLength()) {
            bitUs_ = (edges_[1].t - edges_[0].t) / 8;
            if (bitUs_ == 0) bitUs_ = 1;
            Byte(0x80);
        } else if (bitUs_ != 0) {
            std::uint8_t b = 0;
            for (int i = 0; i < 8; ++i)
                if (LevelIn(frameStart_ + bitUs_ * static_cast<std::uint64_t>(2 * i + 3) / 2) == 1) b |= 1u << i;
            Byte(b);
        }
        (void)now;
        frameStart_ = 0;
        edges_.clear();
    }

    bool IsSyncLength() const {
        if (bitUs_ == 0) return true;
        const std::uint64_t low = edges_[1].t - edges_[0].t;
        return low > bitUs_ * 7 && low < bitUs_ * 9;
    }

    void Byte(std::uint8_t b) {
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
        switch (cmd_[0]) {
            case 0x04:  // debugger control
                if (cmd_.size() == 2) cmd_.clear();
                break;
            case 0x08:  // register write
                if (cmd_.size() == 5) {  // 12-bit address, count 1, the value
                    RegWrite(static_cast<std::uint16_t>((cmd_[1] << 8) | cmd_[2]), cmd_[4]);
                    cmd_.clear();
                }
                break;
            case 0x0A:  // program memory write, one byte
                if (cmd_.size() == 6) {
                    MemWrite(static_cast<std::uint32_t>((cmd_[1] << 8) | cmd_[2]), cmd_[5]);
                    cmd_.clear();
                }
                break;
            case 0x0B:  // program memory read, one byte
                if (cmd_.size() == 5) {
                    const std::uint32_t a = static_cast<std::uint32_t>((cmd_[1] << 8) | cmd_[2]);
                    answer_ = (options_ & kFrpBit) == 0 ? 0xFF : array_[a % array_.size()];
                    pendingRead_ = true;
                    cmd_.clear();
                }
                break;
            default: cmd_.clear(); break;
        }
    }

    void StartAnswer(std::uint64_t now) {
        pendingRead_ = false;
        answerAt_ = now;
    }

    void RegWrite(std::uint16_t reg, std::uint8_t v) {
        if (reg == 0xFFA || reg == 0xFFB) ++freqSet_;
        if (reg != 0xFF8) return;
        if (v == 0x73) {
            unlockStep_ = 1;
        } else if (v == 0x8C && unlockStep_ == 1) {
            unlocked_ = true;
            unlockStep_ = 0;
        } else if (v == 0x63 && unlocked_ && freqSet_ >= 2) {
            std::fill(array_.begin(), array_.end(), 0xFF);
            unlocked_ = false;
        } else {
            unlocked_ = false;
            unlockStep_ = 0;
        }
    }

    void MemWrite(std::uint32_t a, std::uint8_t d) {
        if (!unlocked_ || freqSet_ < 2 || (options_ & (kFwpBit | kFrpBit)) != (kFwpBit | kFrpBit)) return;
        array_[a % array_.size()] &= d;
    }

    std::vector<std::uint8_t> array_;
    bool powered_ = false, debug_ = false, unlocked_ = false, resetLow_ = false, pendingRead_ = false;
    int unlockStep_ = 0, freqSet_ = 0, level_ = -1;
    std::uint8_t options_ = 0xFF, answer_ = 0xFF;
    std::uint64_t bitUs_ = 0, frameStart_ = 0, answerAt_ = 0;
    std::vector<Edge> edges_;
    std::vector<std::uint8_t> cmd_;
};

const ChipModelRegistrar kZ8f0213("Z8F0213", [] { return std::make_unique<Z8fTarget>(0x800); });
const ChipModelRegistrar kZ8f0413("Z8F0413", [] { return std::make_unique<Z8fTarget>(0x1000); });
const ChipModelRegistrar kZ8f0823("Z8F0823", [] { return std::make_unique<Z8fTarget>(0x2000); });

}  // namespace
}  // namespace fennick::sim
