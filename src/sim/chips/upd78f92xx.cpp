// uPD78F92xx flash microcontrollers (30-pin, on their adapter: VDD to
// socket pin 38, VSS to 24; reset 19, clock 17, the single data line 18) in
// their on-chip flash programming mode. Five pulses on the data line while
// reset is low select the one-wire mode at the release of reset; the
// firmware then takes bytes of 11 bits (start, eight data bits least
// significant first, even parity, stop; 9 us a bit) and answers each
// command frame of four bytes, and each data byte, with a status byte of
// its own on the same line: 06h acknowledge, 15h refused, 01h an unknown
// command, 1Ah a block not blank, 1Bh an internal verify that differs, FFh
// a parity error.
//
// Commands (first parameter the block of 256 bytes, or the last block for
// the whole chip; 80h the security byte): 32h blank check, 40h programming
// (256 data bytes follow, or one security byte, answered twice), 19h
// internal verify of what the last programming sent, 20h chip erase, 30h
// the erase's second step, B0h checksum (status, then the 16-bit sum, low
// byte first). Each takes its time before the extra status. Programming
// only clears bits. Security byte bits 5-4 clear: write protection
// (programming refused), bits 3-2 clear: chip erasure protection (chip
// erase refused); the chip erase sets the byte back to FFh.
//
// Operating range 1.8-5.5 V, damage above 6.0 V; the pins of the adapter,
// the limits, the status codes of refusals and the processing times are
// this model's own (unconfirmed).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/timed_output_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPinReset = 19, kPinData = 18, kPinVdd = 38, kPinGnd = 24;
constexpr int kVddMinMv = 1800, kVddMaxMv = 5500, kVddDamageMv = 6000;
constexpr std::uint64_t kBitUs = 9, kFrameBits = 11, kByteUs = kBitUs * kFrameBits;
constexpr std::uint64_t kAnswerUs = 3, kGapUs = 5;
constexpr std::uint64_t kBlankUs = 200, kWriteUs = 20, kVerifyUs = 4000, kEraseUs = 15000, kErase2Us = 20000,
                        kSumUs = 8000;
constexpr std::uint8_t kAck = 0x06, kNack = 0x15, kUnknown = 0x01, kNotBlank = 0x1A, kVerifyError = 0x1B,
                       kParityError = 0xFF;
constexpr std::uint8_t kSecurityArea = 0x80;
constexpr std::uint32_t kBlock = 256;

class Upd78f92xx : public ChipModel, public TimedOutputChip {
public:
    explicit Upd78f92xx(std::uint32_t size) : array_(size, 0xFF), sent_(size, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {30, {15}, {29}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kPinVdd);
        if (vdd > kVddDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("uPD78F92xx: VDD above 6.0 V");
        }
        now_ = s.NowUs();
        faults_ = &s.SocketFaults();
        const bool powered = s.Millivolts(kPinGnd) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered) {
            on_ = flashMode_ = false;
            answers_.clear();
            return;
        }
        const int reset = s.DrivenLevel(kPinReset) == 0 ? 0 : 1;
        int line = s.DrivenLevel(kPinData);
        if (line < 0) line = 1;  // the pull-up holds a released line high
        if (!on_) {
            on_ = true;
            pulses_ = 0;
            lastReset_ = reset;
            lastLine_ = line;
            return;
        }
        if (reset == 0) {
            flashMode_ = false;
            if (line == 0 && lastLine_ == 1) ++pulses_;
        } else if (lastReset_ == 0) {
            flashMode_ = pulses_ == 5;
            pulses_ = 0;
            frame_.clear();
            dataLeft_ = 0;
            rxStart_ = 0;
        }
        lastReset_ = reset;
        if (flashMode_) Receive(line);
        lastLine_ = line;
    }

    const TimedOutputChip* TimedOutputs() const override { return this; }
    int LevelAt(int pin, std::uint64_t now) const override {
        if (pin != kPinData) return -1;
        for (const Answer& a : answers_) {
            if (now < a.at || now >= a.at + kByteUs) continue;
            const auto bit = (now - a.at) / kBitUs;
            if (bit == 0) return 0;
            if (bit <= 8) return (a.byte >> (bit - 1)) & 1;
            if (bit == 9) return Parity(a.byte);
            return 1;
        }
        return -1;
    }

private:
    struct Answer {
        std::uint64_t at;
        std::uint8_t byte;
    };
    struct Edge {
        std::uint64_t t;
        int level;
    };

    static int Parity(std::uint8_t b) {
        int ones = 0;
        for (int i = 0; i < 8; ++i) ones += (b >> i) & 1;
        return ones & 1;
    }

    // Host bytes on the line, decoded from their edges once the stop bit's
    // middle has passed.
    void Receive(int line) {
        if (rxStart_ != 0 && now_ >= rxStart_ + kByteUs - kBitUs / 2) Decode();
        if (line != lastLine_) {
            if (rxStart_ == 0 && line == 0) {
                rxStart_ = now_;
                edges_.clear();
            }
            if (rxStart_ != 0) edges_.push_back({now_, line});
        }
    }

    int LevelIn(std::uint64_t t) const {
        int v = 1;
        for (const Edge& e : edges_) {
            if (e.t > t) break;
            v = e.level;
        }
        return v;
    }

    void Decode() {
        std::uint8_t b = 0;
        int ones = 0;
        for (int i = 0; i < 9; ++i) {
            const int bit = LevelIn(rxStart_ + kBitUs * static_cast<std::uint64_t>(i + 1) + kBitUs / 2);
            ones += bit;
            if (i < 8) b = static_cast<std::uint8_t>(b | bit << i);
        }
        rxStart_ = 0;
        edges_.clear();
        Byte(b, (ones & 1) == 0);
    }

    void Reply(std::uint64_t delayUs, std::uint8_t byte) {
        std::uint64_t at = now_ + delayUs;
        if (!answers_.empty()) at = std::max(at, answers_.back().at + kByteUs + kGapUs);
        std::erase_if(answers_, [this](const Answer& a) { return a.at + kByteUs + 1000 < now_; });
        answers_.push_back({at, byte});
    }

    bool WriteProtected() const { return (security_ & 0x30) != 0x30; }
    bool ChipEraseProtected() const { return (security_ & 0x0C) != 0x0C; }

    void Byte(std::uint8_t b, bool parityOk) {
        if (dataLeft_ > 0) {
            --dataLeft_;
            Data(b, parityOk);
            return;
        }
        if (!parityOk) {
            frame_.clear();
            Reply(kAnswerUs, kParityError);
            return;
        }
        frame_.push_back(b);
        if (frame_.size() < 4) return;
        const std::vector<std::uint8_t> f = frame_;
        frame_.clear();
        Command(f[0], f[1], f[2], f[3]);
    }

    std::uint32_t End(std::uint8_t lastBlock) const {
        return std::min<std::uint32_t>((lastBlock + 1u) * kBlock, static_cast<std::uint32_t>(array_.size()));
    }

    void Command(std::uint8_t cmd, std::uint8_t block, std::uint8_t p2, std::uint8_t p3) {
        const bool security = block == kSecurityArea && p2 == 0 && p3 == 0;
        switch (cmd) {
            case 0x32: {
                Reply(kAnswerUs, kAck);
                const std::uint32_t from = block == kSecurityArea ? 0 : block * kBlock;
                const std::uint32_t to = block == kSecurityArea ? static_cast<std::uint32_t>(array_.size())
                                                                : End(block);
                bool blank = from < to;
                for (std::uint32_t a = from; a < to && blank; ++a) blank = Cell(a) == 0xFF;
                Reply(kBlankUs, blank ? kAck : kNotBlank);
                break;
            }
            case 0x40:
                refused_ = !security && (WriteProtected() || block * kBlock >= array_.size());
                Reply(kAnswerUs, refused_ ? kNack : kAck);
                dataBlock_ = block;
                dataSecurity_ = security;
                dataIndex_ = 0;
                dataLeft_ = security ? 1 : static_cast<int>(kBlock);
                break;
            case 0x19: {
                Reply(kAnswerUs, kAck);
                bool same = true;
                if (!security)
                    for (std::uint32_t a = block * kBlock; a < End(block); ++a) same = same && Cell(a) == sent_[a];
                Reply(kVerifyUs, same ? kAck : kVerifyError);
                break;
            }
            case 0x20:
                if (ChipEraseProtected()) {
                    Reply(kAnswerUs, kNack);
                    break;
                }
                Reply(kAnswerUs, kAck);
                std::fill(array_.begin(), array_.end(), 0xFF);
                std::fill(sent_.begin(), sent_.end(), 0xFF);
                security_ = 0xFF;
                Reply(kEraseUs, kAck);
                break;
            case 0x30:
                Reply(kAnswerUs, kAck);
                Reply(kErase2Us, kAck);
                break;
            case 0xB0: {
                Reply(kAnswerUs, kAck);
                std::uint16_t c = 0;
                for (std::uint32_t a = 0; a < End(block); ++a)
                    c = static_cast<std::uint16_t>((c >> 1) ^ Cell(a) ^ ((c & 1) ? 0x1B00 : 0));
                Reply(kSumUs, kAck);
                Reply(0, static_cast<std::uint8_t>(c));
                Reply(0, static_cast<std::uint8_t>(c >> 8));
                break;
            }
            default:
                Reply(kAnswerUs, kUnknown);
                break;
        }
    }

    void Data(std::uint8_t b, bool parityOk) {
        if (dataSecurity_) {
            if (parityOk) security_ &= b;
            Reply(kWriteUs, parityOk ? kAck : kParityError);
            Reply(kWriteUs, kAck);
            return;
        }
        const std::uint32_t a = dataBlock_ * kBlock + dataIndex_++;
        if (refused_ || !parityOk || a >= array_.size()) {
            Reply(kWriteUs, parityOk ? kNack : kParityError);
            return;
        }
        array_[a] &= b;
        sent_[a] = b;
        Reply(kWriteUs, kAck);
    }

    std::uint8_t Cell(std::uint32_t a) const {
        std::uint8_t v = array_[a];
        if (faults_ && faults_->stuckBitMask && faults_->stuckBitAddr == a) v |= faults_->stuckBitMask;
        return v;
    }

    std::vector<std::uint8_t> array_, sent_;
    const Faults* faults_ = nullptr;
    bool on_ = false, flashMode_ = false, damaged_ = false, refused_ = false, dataSecurity_ = false;
    int lastReset_ = 1, lastLine_ = 1, pulses_ = 0, dataLeft_ = 0;
    std::uint32_t dataBlock_ = 0, dataIndex_ = 0;
    std::uint8_t security_ = 0xFF;
    std::uint64_t now_ = 0, rxStart_ = 0;
    std::vector<Edge> edges_;
    std::vector<std::uint8_t> frame_;
    std::vector<Answer> answers_;
};

const ChipModelRegistrar k9232("UPD78F9232", [] { return std::make_unique<Upd78f92xx>(0x2000); });
const ChipModelRegistrar k9234("UPD78F9234", [] { return std::make_unique<Upd78f92xx>(0x4000); });

}  // namespace
}  // namespace fennick::sim
