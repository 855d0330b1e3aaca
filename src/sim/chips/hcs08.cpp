// HCS08 microcontrollers on their background debug pin (BKGD). Released
// from reset with BKGD low, the part stays in active background mode and
// takes commands a byte at a time, most significant bit first: each bit is a
// slot the host starts; in a receive slot the part pulls the line low for a
// 0. WRITE_BYTE (C0h, C1h with status) and READ_BYTE (E0h, E1h answering
// status then data) reach the whole memory map.
//
// Flash (erased FFh) is written through the flash controller: a write to a
// flash address latches it, FCMD takes the command, writing 80h to FSTAT
// launches it: 20h programs the byte (bits only clear), 41h erases the whole
// array, 05h checks it blank (FSTAT bit 2) and then marks the part unsecured.
// Nothing runs before FCDIV has been written once (FCDIV takes one write and
// then reads it with bit 7 set). FOPT copies NVOPT (FFBFh) at reset, bits 7,
// 6, 1 and 0; the part is secured unless its low bits are 10b, and a secured
// part reads its flash as 00h and takes no program command.
//
// BKGD also takes bits toggled by the host pin by pin: a low shorter than
// 2 us is a 1, a longer one a 0; in a receive slot the part holds the line
// low for about 2 us after the host lets it go. WRITE_SP, READ_SP, WRITE_PC,
// READ_PC and GO work on the CPU registers. The parts on the 44-pin block
// adapter run the programmer's RAM routine when GO starts at 00EEh after it
// was loaded there: it takes requests on an 8-bit port strobed by the host
// (address high, low, count 16), answers a read request (handshake pin high)
// with 16 bytes, programs a write request's 16 bytes and answers 77h.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim/debug_wire_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint16_t kSopt = 0x1802, kSdidH = 0x1806, kSdidL = 0x1807;
constexpr std::uint16_t kFcdiv = 0x1820, kFopt = 0x1821, kFprot = 0x1824, kFstat = 0x1825, kFcmd = 0x1826;
constexpr std::uint16_t kNvopt = 0xFFBF;
constexpr std::uint8_t kFcbef = 0x80, kFccf = 0x40, kFaccerr = 0x10, kFblank = 0x04;

struct Hcs08Row {
    const char* name;
    std::uint16_t flashStart;
    std::uint16_t sdid;
    int bkgdPin, resetPin, vccPin, gndPin;  // socket pins
    int packagePins;
    std::uint16_t trimAt;  // a factory trim byte, 0 none
    std::uint8_t trim;
    int port0;  // first of the eight port pins of the RAM routine, 0 none
    int vddMinMv, vddMaxMv, vddDamageMv;  // operating range (outside it the part does not run); absolute maximum
};
constexpr int kStrobe = 28, kReadRequest = 29;

constexpr Hcs08Row kRows[] = {
    {"MC9S08QD4", 0xF000, 0x00C, 22, 21, 23, 24, 8, 0xFFAF, 0x87, 0, 2700, 5500, 5800},
    {"MC9S08QD2", 0xF800, 0x00C, 22, 21, 23, 24, 8, 0xFFAF, 0x87, 0, 2700, 5500, 5800},
    {"MC9S08AW16", 0xC000, 0x00D, 44, 11, 3, 4, 44, 0xFFBE, 0x9C, 0, 2700, 5500, 5800},
    {"MC9S08GT16CFB", 0xC000, 0x002, 6, 9, 3, 4, 44, 0, 0, 30, 1800, 3600, 3800},
    {"MC9S08GT32CFB", 0x8000, 0x002, 6, 9, 3, 4, 44, 0, 0, 30, 1800, 3600, 3800},
    {"MC9S08GT8ACFB", 0xE000, 0x00D, 6, 9, 3, 4, 44, 0xFFBE, 0xA3, 30, 1800, 3600, 3800},
    {"MC9S08GT16ACFB", 0xC000, 0x00D, 6, 9, 3, 4, 44, 0xFFBE, 0x9C, 30, 1800, 3600, 3800},
    {"MC9S08GT32ACFB", 0x8000, 0x002, 6, 9, 3, 4, 44, 0, 0, 30, 1800, 3600, 3800},
};
constexpr std::uint64_t kSlotThresholdUs = 2, kDriveUs = 2;
constexpr std::uint16_t kRoutineAt = 0x00EE, kRoutineStack = 0x00FF;

class Hcs08 : public ChipModel, public DebugWireChip {
public:
    explicit Hcs08(const Hcs08Row& row) : row_(row), array_(0x10000, 0) {
        std::fill(array_.begin() + row.flashStart, array_.end(), 0xFF);
        // As shipped: unsecured, with its factory trim.
        array_[kNvopt] = 0xFE;
        if (row.trimAt) array_[row.trimAt] = row.trim;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        const int ofs = 24 - row_.packagePins / 2;
        return {row_.packagePins, {row_.gndPin - ofs}, {row_.vccPin - ofs}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(row_.vccPin);
        // The GT parts are 1.8-3.6 V parts; the QD and AW parts run 2.7-5.5 V.
        if (vdd > row_.vddDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD above " + std::to_string(row_.vddDamageMv) + " mV");
        }
        const bool powered = s.Millivolts(row_.gndPin) == 0 && vdd >= row_.vddMinMv && vdd <= row_.vddMaxMv;
        if (!powered) {
            on_ = background_ = running_ = false;
            lastReset_ = -1;
            loaded_ = 0;
            return;
        }
        on_ = true;
        const int reset = s.DrivenLevel(row_.resetPin);
        const int bkgd = s.DrivenLevel(row_.bkgdPin);
        if (reset == 1 && lastReset_ == 0) {
            Reset(bkgd == 0);
            lowSince_.reset();
        } else {
            PinBits(s, bkgd);
        }
        lastReset_ = reset;
        lastBkgd_ = bkgd;
        if (running_) Port(s);
    }

    int WireSlot(SocketPins& s, std::span<const int> routed, int hostBit) override {
        if (!on_ || !background_ || s.SocketFaults().emptySocket ||
            std::find(routed.begin(), routed.end(), row_.bkgdPin) == routed.end())
            return hostBit;
        // In a receive slot the part drives the bit.
        if (!out_.empty()) return hostBit & NextOutBit();
        InBit(hostBit);
        return hostBit;
    }

private:
    // Bits toggled on BKGD by the host, timed on the virtual clock.
    void PinBits(SocketPins& s, int bkgd) {
        if (releaseAt_ && s.NowUs() >= *releaseAt_) {
            s.Drive(row_.bkgdPin, -1);
            releaseAt_.reset();
        }
        if (!background_ || s.SocketFaults().emptySocket || bkgd == lastBkgd_) return;
        if (bkgd == 0) {
            lowSince_ = s.NowUs();
            return;
        }
        if (!lowSince_) return;
        const std::uint64_t low = s.NowUs() - *lowSince_;
        lowSince_.reset();
        if (!out_.empty()) {
            const int bit = NextOutBit();
            if (bkgd < 0 && bit == 0) {
                s.Drive(row_.bkgdPin, 0);
                releaseAt_ = s.NowUs() + kDriveUs;
            }
            return;
        }
        InBit(low < kSlotThresholdUs ? 1 : 0);
    }

    int NextOutBit() {
        const int bit = (out_.front() >> outBit_) & 1;
        if (outBit_-- == 0) {
            out_.erase(out_.begin());
            outBit_ = 7;
        }
        return bit;
    }

    void InBit(int bit) {
        byte_ = static_cast<std::uint8_t>((byte_ << 1) | bit);
        if (++bits_ == 8) {
            bits_ = 0;
            Byte(byte_);
        }
    }

    int PortIn(SocketPins& s) const {
        int v = 0;
        for (int i = 0; i < 8; ++i) {
            const int l = s.DrivenLevel(row_.port0 + i);
            if (l < 0) return -1;
            v |= l << i;
        }
        return v;
    }
    bool PortReleased(SocketPins& s) const {
        for (int i = 0; i < 8; ++i)
            if (s.DrivenLevel(row_.port0 + i) >= 0) return false;
        return true;
    }
    void PortDrive(SocketPins& s, int value) {
        for (int i = 0; i < 8; ++i) s.Drive(row_.port0 + i, value < 0 ? -1 : (value >> i) & 1);
    }

    // The RAM routine's side of the port.
    void Port(SocketPins& s) {
        const int strobe = s.DrivenLevel(kStrobe);
        const bool rise = strobe == 1 && lastStrobe_ == 0, fall = strobe == 0 && lastStrobe_ == 1;
        lastStrobe_ = strobe;
        if (!answer_.empty()) {
            // A strobe moves on only past a byte the host has seen.
            if (fall && presented_) {
                answer_.erase(answer_.begin());
                presented_ = false;
            }
            const bool drive = !answer_.empty() && PortReleased(s);
            PortDrive(s, drive ? answer_.front() : -1);
            if (drive) presented_ = true;
            return;
        }
        PortDrive(s, -1);
        if (!rise) return;
        const int v = PortIn(s);
        if (v < 0) return;
        request_.push_back(static_cast<std::uint8_t>(v));
        if (request_.size() == 3) {
            reading_ = s.DrivenLevel(kReadRequest) == 1;
            if (reading_) {
                const auto a = static_cast<std::uint16_t>(request_[0] << 8 | request_[1]);
                for (int i = 0; i < 16; ++i) answer_.push_back(array_[static_cast<std::uint16_t>(a + i)]);
                request_.clear();
            }
        } else if (request_.size() == 3 + 16 && !reading_) {
            const auto a = static_cast<std::uint16_t>(request_[0] << 8 | request_[1]);
            bool ok = !Secured() && request_[2] == 16;
            for (int i = 0; i < 16 && ok; ++i) {
                const auto at = static_cast<std::uint16_t>(a + i);
                if (IsFlash(at)) array_[at] &= request_[3 + static_cast<std::size_t>(i)];
            }
            answer_.push_back(ok ? 0x77 : 0x00);
            request_.clear();
        }
    }

    void Reset(bool background) {
        background_ = background;
        fopt_ = static_cast<std::uint8_t>(array_[kNvopt] & 0xC3);
        fcdiv_.reset();
        fstat_ = kFcbef;
        latch_.reset();
        in_.clear();
        out_.clear();
        bits_ = 0;
        outBit_ = 7;
        running_ = false;
        request_.clear();
        answer_.clear();
        presented_ = false;
    }
    bool Secured() const { return (fopt_ & 3) != 2; }
    bool IsFlash(std::uint32_t a) const { return a >= row_.flashStart; }

    void Byte(std::uint8_t b) {
        in_.push_back(b);
        const std::uint8_t cmd = in_[0];
        const bool write = cmd == 0xC0 || cmd == 0xC1;
        const bool read = cmd == 0xE0 || cmd == 0xE1;
        if (write && in_.size() == 4) {
            Write(static_cast<std::uint16_t>(in_[1] << 8 | in_[2]), in_[3]);
            in_.clear();
        } else if (read && in_.size() == 3) {
            const std::uint8_t v = Read(static_cast<std::uint16_t>(in_[1] << 8 | in_[2]));
            if (cmd == 0xE1) out_.push_back(0xC0);  // status: in background mode
            out_.push_back(v);
            in_.clear();
        } else if ((cmd == 0x4F || cmd == 0x4B) && in_.size() == 3) {
            (cmd == 0x4F ? sp_ : pc_) = static_cast<std::uint16_t>(in_[1] << 8 | in_[2]);
            in_.clear();
        } else if (cmd == 0x6F || cmd == 0x6B) {
            const std::uint16_t v = cmd == 0x6F ? sp_ : pc_;
            out_.push_back(static_cast<std::uint8_t>(v >> 8));
            out_.push_back(static_cast<std::uint8_t>(v));
            in_.clear();
        } else if (cmd == 0x08) {
            // The routine runs when it was loaded where GO starts it.
            running_ = row_.port0 && pc_ == kRoutineAt && sp_ == kRoutineStack && loaded_ >= 16;
            if (running_ && !fcdiv_) fcdiv_ = 0x13;
            in_.clear();
        } else if (!write && !read && cmd != 0x4F && cmd != 0x4B) {
            in_.clear();  // commands this part does not take here
        }
    }

    std::uint8_t Read(std::uint16_t a) {
        switch (a) {
            case kSdidH:
                return static_cast<std::uint8_t>(row_.sdid >> 8);
            case kSdidL:
                return static_cast<std::uint8_t>(row_.sdid);
            case kFcdiv:
                return fcdiv_ ? static_cast<std::uint8_t>(*fcdiv_ | 0x80) : 0;
            case kFopt:
                return fopt_;
            case kFstat:
                return fstat_;
            case kSopt:
                return sopt_;
            default:
                break;
        }
        if (IsFlash(a) && Secured()) return 0;
        return array_[a];
    }

    void Write(std::uint16_t a, std::uint8_t v) {
        switch (a) {
            case kSopt:
                sopt_ = v;
                return;
            case kFcdiv:
                if (!fcdiv_) fcdiv_ = static_cast<std::uint8_t>(v & 0x7F);
                return;
            case kFprot:
            case kFopt:
                return;
            case kFcmd:
                fcmd_ = v;
                return;
            case kFstat:
                if (v & 0x30) fstat_ = static_cast<std::uint8_t>(fstat_ & ~0x30);
                if (v & kFcbef) Launch();
                return;
            default:
                break;
        }
        if (IsFlash(a)) {
            latch_ = std::make_pair(a, v);
            return;
        }
        if (a >= kRoutineAt && a < 0x1080) ++loaded_;
        array_[a] = v;  // RAM and the other registers
    }

    void Launch() {
        fstat_ = static_cast<std::uint8_t>(fstat_ & ~kFblank);
        if (!fcdiv_ || !latch_) {
            fstat_ |= kFaccerr;
            return;
        }
        const auto [a, v] = *latch_;
        latch_.reset();
        switch (fcmd_) {
            case 0x20:
                if (Secured()) {
                    fstat_ |= kFaccerr;
                    return;
                }
                array_[a] &= v;
                break;
            case 0x41:
                std::fill(array_.begin() + row_.flashStart, array_.end(), 0xFF);
                break;
            case 0x05:
                if (std::all_of(array_.begin() + row_.flashStart, array_.end(),
                                [](std::uint8_t c) { return c == 0xFF; })) {
                    fstat_ |= kFblank;
                    fopt_ = static_cast<std::uint8_t>((fopt_ & 0xC0) | 0x02);
                }
                break;
            default:
                fstat_ |= kFaccerr;
                return;
        }
        fstat_ |= kFcbef | kFccf;
    }

    Hcs08Row row_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false, on_ = false, background_ = false;
    int lastReset_ = -1;
    std::uint8_t byte_ = 0;
    int bits_ = 0, outBit_ = 7;
    std::vector<std::uint8_t> in_, out_;
    std::uint8_t fopt_ = 0, fstat_ = kFcbef, fcmd_ = 0, sopt_ = 0;
    std::optional<std::uint8_t> fcdiv_;
    std::optional<std::pair<std::uint16_t, std::uint8_t>> latch_;
    int lastBkgd_ = -1, lastStrobe_ = -1;
    std::optional<std::uint64_t> lowSince_, releaseAt_;
    std::uint16_t sp_ = 0, pc_ = 0;
    int loaded_ = 0;
    bool running_ = false, reading_ = false, presented_ = false;
    std::vector<std::uint8_t> request_, answer_;
};

struct Registrars {
    Registrars() {
        for (const Hcs08Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Hcs08>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
