// A flash microcontroller whose on-chip programming firmware talks a framed
// protocol over a three-wire clocked link, on the 80-pin adapter (socket
// pins: RESET 15, FLMD 30, SCK 28, SI 27, SO 26, VDD 40, VSS 21). A rising
// RESET with FLMD high starts the firmware; eight FLMD pulses then choose the
// three-wire link. Bits move most significant first: the chip takes SI at the
// rising clock and puts its next answer bit on SO at the falling one.
//
// Frames: SOH LEN COM data SUM ETX for commands, STX LEN data SUM ETX/ETB
// for data (LEN 0 stands for 256), SUM = -(LEN + data) mod 256. A command
// is answered by the status of the next status command (70h): 06h success,
// 05h parameter error (a range that is not one block), 07h checksum error,
// 1Bh not blank. Verify (13h) and program (40h) take four data frames, each
// answered by a two-byte status (the second 0Fh for a difference, 1Ch for a
// cell that did not take its value); after the last one program's internal
// verify gives one status byte. The signature (C0h) and version (C5h)
// frames follow their status frame. Flash programming only clears bits;
// erase (22h) and blank check (32h) work on 1024-byte blocks and keep the
// chip busy for a while (a status asked for too early answers FFh).
//
// No chip family is named for these parts: the signature, the supply window
// and the times are the model's own, matching the invented device rows.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <numeric>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kReset = 15, kMode = 30, kClock = 28, kIn = 27, kOut = 26, kVdd = 40, kVss = 21;
constexpr int kVddMinMv = 2700, kVddMaxMv = 5500, kVddDamageMv = 6500;
constexpr std::uint32_t kBlock = 1024;
constexpr std::uint64_t kEraseUs = 20'000, kBlankUs = 4'000, kWriteUs = 5'000;

struct FramedPart {
    const char* name;
    std::uint32_t bytes;
    std::uint8_t partHigh, partLow;  // signature bytes 13 and 14
};
constexpr FramedPart kParts[] = {
    {"FMCU457-32K", 0x8000, 0x57, 0x20},
    {"FMCU457-60K", 0xF000, 0x57, 0x3C},
};

std::uint8_t Sum(const std::vector<std::uint8_t>& data) {
    const unsigned s = std::accumulate(data.begin(), data.end(), static_cast<unsigned>(data.size()));
    return static_cast<std::uint8_t>(0u - s);
}

class FramedChip : public ChipModel {
public:
    explicit FramedChip(const FramedPart& p) : part_(p), array_(p.bytes, 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }
    // The adapter fills the whole socket: the probes see its socket pins.
    ProbePins Probe() const override { return {48, {kVss}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(kVdd);
        if (vdd > kVddDamageMv) s.Damage("framed flash MCU: VDD above 6.5 V");
        const bool powered = s.Millivolts(kVss) == 0 && vdd >= kVddMinMv && vdd <= kVddMaxMv;
        if (!powered || s.SocketFaults().emptySocket) {
            if (state_ != State::Off) s.Drive(kOut, -1);
            state_ = State::Off;
            lastReset_ = lastMode_ = lastClock_ = -1;
            return;
        }
        now_ = s.NowUs();
        faults_ = &s.SocketFaults();
        const int reset = s.DrivenLevel(kReset), mode = s.DrivenLevel(kMode), clock = s.DrivenLevel(kClock);
        if (reset == 0) {
            if (state_ != State::Reset) s.Drive(kOut, -1);
            state_ = State::Reset;
        } else if (reset == 1 && lastReset_ == 0) {
            state_ = mode == 1 ? State::Pulses : State::Running;
            pulses_ = 0;
            Restart();
        }
        if (state_ == State::Pulses && mode == 1 && lastMode_ == 0 && ++pulses_ == 8) state_ = State::Link;
        if (state_ == State::Link) {
            if (clock == 0 && lastClock_ == 1) Falling(s);
            if (clock == 1 && lastClock_ == 0) Rising(s);
        }
        lastReset_ = reset;
        lastMode_ = mode;
        lastClock_ = clock;
    }

private:
    enum class State { Off, Reset, Running, Pulses, Link };
    enum class Job { None, Verify, Program };

    void Restart() {
        out_.clear();
        bitIn_ = 0;
        byteIn_ = 0;
        frame_.clear();
        status_ = {0x06};
        next_.clear();
        job_ = Job::None;
        sending_ = false;
    }

    void Falling(SocketPins& s) {
        if (out_.empty()) {
            sending_ = false;
            return;
        }
        s.Drive(kOut, out_.front());
        out_.pop_front();
        sending_ = true;
    }

    void Rising(SocketPins& s) {
        if (sending_) return;  // the host clocks an answer bit out
        byteIn_ = static_cast<std::uint8_t>(byteIn_ << 1 | (s.DrivenLevel(kIn) == 1));
        if (++bitIn_ < 8) return;
        bitIn_ = 0;
        Byte(byteIn_);
    }

    void Send(const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> f{0x02, static_cast<std::uint8_t>(data.size())};
        f.insert(f.end(), data.begin(), data.end());
        f.push_back(Sum(data));
        f.push_back(0x03);
        for (std::uint8_t b : f)
            for (int bit = 7; bit >= 0; --bit) out_.push_back((b >> bit) & 1);
    }

    // Frame assembly: start, LEN, data, SUM, end; bytes between frames (the
    // extra ETX) are ignored.
    void Byte(std::uint8_t b) {
        if (frame_.empty() && b != 0x01 && b != 0x02) return;
        frame_.push_back(b);
        if (frame_.size() < 2) return;
        const std::size_t len = frame_[1] == 0 ? 256 : frame_[1];
        if (frame_.size() < len + 4) return;
        std::vector<std::uint8_t> data(frame_.begin() + 2, frame_.begin() + 2 + static_cast<long>(len));
        const std::uint8_t sum = frame_[len + 2], end = frame_[len + 3];
        const bool command = frame_[0] == 0x01;
        frame_.clear();
        if (sum != Sum(data)) {
            status_ = {0x07};
            job_ = Job::None;
            return;
        }
        if (end != 0x03 && end != 0x17) {
            status_ = {0x15};
            return;
        }
        if (command)
            Command(data);
        else
            Data(data, end == 0x03);
    }

    bool Busy() const { return now_ < busyUntil_; }

    bool Range(const std::vector<std::uint8_t>& d) {
        if (d.size() != 7) return false;
        start_ = static_cast<std::uint32_t>(d[1] << 16 | d[2] << 8 | d[3]);
        const auto end = static_cast<std::uint32_t>(d[4] << 16 | d[5] << 8 | d[6]);
        return start_ % kBlock == 0 && end == start_ + kBlock - 1 && end < part_.bytes;
    }

    void Command(const std::vector<std::uint8_t>& d) {
        const std::uint8_t com = d[0];
        if (com == 0x70) {
            if (Busy()) {
                Send({0xFF});
                return;
            }
            Send(status_);
            if (!next_.empty()) Send(next_);
            next_.clear();
            if (afterStatus_.size()) {
                status_ = afterStatus_;
                afterStatus_.clear();
            }
            return;
        }
        job_ = Job::None;
        next_.clear();
        afterStatus_.clear();
        switch (com) {
            case 0x00: status_ = {0x06}; return;
            case 0xC0:
                status_ = {0x06};
                next_ = {0x10, 0x7F, 0x04, 0x00, static_cast<std::uint8_t>((part_.bytes - 1) >> 8),
                         static_cast<std::uint8_t>(part_.bytes - 1), 'F', 'M', 'C', 'U', '4', '5', '7', part_.partHigh,
                         part_.partLow, ' ', ' ', 0x00, 0x00};
                return;
            case 0xC5: status_ = {0x06}; next_ = {0x00, 0x01, 0x00, 0x01, 0x02, 0x00}; return;
            default: break;
        }
        if (com != 0x13 && com != 0x22 && com != 0x32 && com != 0x40) {
            status_ = {0x05};
            return;
        }
        if (!Range(d)) {
            status_ = {0x05};
            return;
        }
        status_ = {0x06};
        offset_ = 0;
        if (com == 0x22) {
            std::fill(array_.begin() + start_, array_.begin() + start_ + kBlock, 0xFF);
            busyUntil_ = now_ + kEraseUs;
        } else if (com == 0x32) {
            const bool blank = std::all_of(array_.begin() + start_, array_.begin() + start_ + kBlock,
                                           [](std::uint8_t b) { return b == 0xFF; });
            status_ = {static_cast<std::uint8_t>(blank ? 0x06 : 0x1B)};
            busyUntil_ = now_ + kBlankUs;
        } else {
            job_ = com == 0x13 ? Job::Verify : Job::Program;
            good_ = true;
        }
    }

    std::uint8_t Cell(std::uint32_t a) const {
        std::uint8_t v = array_[a];
        if (faults_ && faults_->stuckBitMask && a == faults_->stuckBitAddr % part_.bytes)
            v = static_cast<std::uint8_t>(v | faults_->stuckBitMask);
        return v;
    }

    void Data(const std::vector<std::uint8_t>& d, bool last) {
        if (job_ == Job::None || offset_ + d.size() > kBlock) {
            status_ = {0x06, 0x0F};
            return;
        }
        bool ok = true;
        for (std::size_t i = 0; i < d.size(); ++i) {
            const std::uint32_t a = start_ + offset_ + static_cast<std::uint32_t>(i);
            if (job_ == Job::Program) array_[a] &= d[i];
            if (Cell(a) != d[i]) ok = false;
        }
        offset_ += static_cast<std::uint32_t>(d.size());
        good_ = good_ && ok;
        status_ = {0x06, static_cast<std::uint8_t>(ok ? 0x06 : job_ == Job::Program ? 0x1C : 0x0F)};
        if (job_ == Job::Program) busyUntil_ = now_ + kWriteUs;
        if (last) {
            if (job_ == Job::Program) afterStatus_ = {static_cast<std::uint8_t>(good_ ? 0x06 : 0x1A)};
            job_ = Job::None;
        }
    }

    const FramedPart& part_;
    std::vector<std::uint8_t> array_;
    State state_ = State::Off;
    Job job_ = Job::None;
    int lastReset_ = -1, lastMode_ = -1, lastClock_ = -1, pulses_ = 0, bitIn_ = 0;
    std::uint8_t byteIn_ = 0;
    std::vector<std::uint8_t> frame_, status_{0x06}, next_, afterStatus_;
    std::deque<int> out_;
    bool sending_ = false, good_ = true;
    std::uint32_t start_ = 0, offset_ = 0;
    std::uint64_t now_ = 0, busyUntil_ = 0;
    const Faults* faults_ = nullptr;
};

struct Registrars {
    Registrars() {
        for (const FramedPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<FramedChip>(p); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
