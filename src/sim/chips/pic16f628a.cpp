// PIC16F627A/628A/648A in the 18-pin package: program and verify mode is
// entered with VDD up and MCLR (pin 4) raised to 10-13 V while PGC (RB6, pin
// 12) and PGD (RB7, pin 13) are low; the address counter then starts at 0.
// Commands are six bits, least significant first, taken on the falling edge
// of PGC. A load is followed by 16 clocks (start bit, 14 data bits, stop bit)
// taken on the falling edges; a read by 16 clocks on whose rising edges 2 to
// 15 the part drives the 14 data bits. Load configuration moves the counter
// to 0x2000 (user IDs 0x2000-0x2003, device ID 0x2006, configuration word
// 0x2007). Begin erase/programming (0x08) writes the latch to the addressed
// word, programming only (0x18) can only clear bits, bulk erase sets program
// memory (and the configuration area when the counter is in it) to 0x3FFF
// and data memory to 0xFF. Each takes time; commands during it are lost. A
// clear CP bit (13) of the configuration word makes program memory read 0.
// The part ignores commands it does not have.
#include <array>

#include "sim/chips/pic_icsp_target.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 18;
constexpr int kMclr = 4, kVss = 5, kPgc = 12, kPgd = 13, kVdd = 14;
constexpr int kVddMinMv = 2000, kVddMaxMv = 6500, kVihhMv = 10000, kMclrMaxMv = 13500;
constexpr std::uint32_t kProgramWords = 2048, kDataBytes = 128;
constexpr std::uint16_t kBlank = 0x3FFF, kDeviceId = 0x1066;
constexpr std::uint16_t kCpBit = 0x2000;
constexpr std::uint64_t kWriteUs = 4000, kEraseUs = 6000;

class Pic16F628A : public PicIcspTarget {
public:
    Pic16F628A() : array_(2 * kProgramWords, 0xFF) {
        for (std::size_t i = 1; i < array_.size(); i += 2) array_[i] = 0x3F;
        config_.fill(kBlank);
        config_[6] = kDeviceId;
        data_.fill(0xFF);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kVss}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(Sock(kVdd)), mclr = s.Millivolts(Sock(kMclr));
        if ((vdd > kVddMaxMv || mclr > kMclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage("PIC16F628A: VDD above 6.5 V or MCLR above 13.5 V");
        }
        const bool powered = s.Millivolts(Sock(kVss)) == 0 && vdd >= kVddMinMv;
        Clocked(s, powered && mclr >= kVihhMv, true, Level(s, kPgc), Level(s, kPgd));
    }

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    int PgdSocket() const override { return Sock(kPgd); }
    void FrameEnded(Phase phase, std::uint32_t bits) override {
        if (phase == Phase::Load) latch_ = static_cast<std::uint16_t>(bits & kBlank);
    }

    std::uint16_t ProgramWord(std::uint32_t a) const {
        return static_cast<std::uint16_t>(array_[2 * a] | (array_[2 * a + 1] << 8));
    }
    void SetProgramWord(std::uint32_t a, std::uint16_t w) {
        array_[2 * a] = static_cast<std::uint8_t>(w);
        array_[2 * a + 1] = static_cast<std::uint8_t>(w >> 8);
    }

    std::uint16_t ReadAt(SocketPins& s) const {
        if (pc_ >= 0x2000) {
            const std::uint32_t i = pc_ - 0x2000;
            return i < config_.size() ? config_[i] : kBlank;
        }
        const std::uint32_t a = pc_ % kProgramWords;
        if (!(config_[7] & kCpBit)) return 0;
        std::uint16_t w = ProgramWord(a);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % kProgramWords) w = static_cast<std::uint16_t>(w | f.stuckBitMask);
        return w & kBlank;
    }

    void Write(bool eraseFirst) {
        if (lastLoad_ == 0x03) {
            auto& b = data_[pc_ % kDataBytes];
            b = eraseFirst ? static_cast<std::uint8_t>(latch_) : static_cast<std::uint8_t>(b & latch_);
            return;
        }
        if (pc_ >= 0x2000) {
            const std::uint32_t i = pc_ - 0x2000;
            if (i < 4 || i == 7) config_[i] = eraseFirst ? latch_ : static_cast<std::uint16_t>(config_[i] & latch_);
            return;
        }
        const std::uint32_t a = pc_ % kProgramWords;
        SetProgramWord(a, eraseFirst ? latch_ : static_cast<std::uint16_t>(ProgramWord(a) & latch_));
    }

    void Execute(SocketPins& s, int cmd) override {
        const std::uint64_t now = s.NowUs();
        switch (cmd) {
            case 0x00:
                pc_ = 0x2000;
                lastLoad_ = 0x02;
                phase_ = Phase::Load;
                return;
            case 0x02:
            case 0x03:
                lastLoad_ = cmd;
                phase_ = Phase::Load;
                return;
            case 0x04:
                out_ = ReadAt(s);
                phase_ = Phase::Read;
                return;
            case 0x05:
                out_ = data_[pc_ % kDataBytes];
                phase_ = Phase::Read;
                return;
            case 0x06:
                pc_ = pc_ >= 0x2000 ? 0x2000 + ((pc_ + 1) & 0x1FFF) : (pc_ + 1) & 0x1FFF;
                return;
            case 0x08:
                Write(true);
                busyUntil_ = now + kWriteUs;
                return;
            case 0x18:
                Write(false);
                busyUntil_ = now + kWriteUs;
                return;
            case 0x09:
                for (std::uint32_t a = 0; a < kProgramWords; ++a) SetProgramWord(a, kBlank);
                if (pc_ >= 0x2000)
                    for (std::uint32_t i : {0u, 1u, 2u, 3u, 7u}) config_[i] = kBlank;
                busyUntil_ = now + kEraseUs;
                return;
            case 0x0B:
                data_.fill(0xFF);
                busyUntil_ = now + kEraseUs;
                return;
            default:
                return;  // not a command of this part
        }
    }

    std::vector<std::uint8_t> array_;
    std::array<std::uint16_t, 16> config_{};
    std::array<std::uint8_t, kDataBytes> data_{};
    bool damaged_ = false;
    std::uint16_t latch_ = kBlank;
    int lastLoad_ = 0x02;
};

const ChipModelRegistrar kPic628A("PIC16F628A", [] { return std::make_unique<Pic16F628A>(); });

}  // namespace
}  // namespace fennick::sim
