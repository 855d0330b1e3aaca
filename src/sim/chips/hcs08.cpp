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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/chips/debug_port_target.h"

namespace fennick::sim {
namespace {

constexpr std::uint16_t kSopt = 0x1802, kSdidH = 0x1806, kSdidL = 0x1807;
constexpr std::uint16_t kFcdiv = 0x1820, kFopt = 0x1821, kFprot = 0x1824, kFstat = 0x1825, kFcmd = 0x1826;
constexpr std::uint16_t kNvopt = 0xFFBF;
constexpr std::uint8_t kFcbef = 0x80, kFccf = 0x40, kFaccerr = 0x10, kFblank = 0x04;
constexpr std::uint8_t kCmdProgram = 0x20, kCmdMassErase = 0x41, kCmdBlankCheck = 0x05;

struct Hcs08Row {
    const char* name;
    std::uint16_t flashStart;
    std::uint16_t sdid;
    int bkgdPin, resetPin, vccPin, gndPin;  // socket pins
    int packagePins;
    std::uint16_t trimAt;  // a factory trim byte, 0 none
    std::uint8_t trim;
    int port0;                            // first of the eight port pins of the RAM routine, 0 none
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
constexpr std::uint16_t kRoutineAt = 0x00EE, kRoutineStack = 0x00FF;

DebugPortKind Hcs08Kind(const Hcs08Row& row) {
    DebugPortKind k;
    // The GT parts are 1.8-3.6 V parts; the QD and AW parts run 2.7-5.5 V.
    k.power.supplyPin = row.vccPin;
    k.power.groundPin = row.gndPin;
    k.power.minMv = row.vddMinMv;
    k.power.maxMv = row.vddMaxMv;
    k.power.damageMv = row.vddDamageMv;
    k.power.damage = std::string(row.name) + ": VDD above " + std::to_string(row.vddDamageMv) + " mV";
    k.power.resetPin = row.resetPin;
    k.regions = {{.start = 0, .size = row.flashStart, .image = 0, .kind = DebugMemory::Ram},
                 {.start = row.flashStart, .size = 0x10000u - row.flashStart, .image = row.flashStart}};
    k.imageSize = 0x10000;
    // FOPT copies NVOPT's low bits at reset; 10b leaves the part unsecured.
    k.readLock = {.taken = DebugSecurity::Taken::Reset, .at = kNvopt, .mask = 0x03, .open = 0x02, .reads = 0x00};
    const int ofs = 24 - row.packagePins / 2;
    k.probe = {row.packagePins, {row.gndPin - ofs}, {row.vccPin - ofs}};
    return k;
}

// The flash controller's registers, the CPU side of GO and the RAM
// routine's block port.
class Hcs08Target : public DebugPortTarget {
public:
    explicit Hcs08Target(const Hcs08Row& row) : DebugPortTarget(Hcs08Kind(row)), row_(row) {
        // As shipped: unsecured, with its factory trim.
        array_[kNvopt] = 0xFE;
        if (row.trimAt) array_[row.trimAt] = row.trim;
    }

    void PowerDown() override {
        running_ = false;
        loaded_ = 0;
    }

    void DebugReset() override {
        DebugPortTarget::DebugReset();
        fopt_ = static_cast<std::uint8_t>(array_[kNvopt] & 0xC3);
        fcdiv_.reset();
        fstat_ = kFcbef;
        latch_.reset();
        running_ = false;
        request_.clear();
        answer_.clear();
        presented_ = false;
    }

    std::uint8_t Read(SocketPins& s, std::uint32_t a) override {
        (void)s;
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
        return ReadMemory(a, nullptr);
    }

    void Write(SocketPins& s, std::uint32_t a, std::uint8_t v) override {
        (void)s;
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
        if (Is(a, DebugMemory::Flash)) {
            latch_ = std::make_pair(a, v);
            return;
        }
        if (a >= kRoutineAt && a < 0x1080) ++loaded_;
        ProgramCell(a, v, nullptr);  // RAM and the other registers
    }

    // The routine runs when it was loaded where GO starts it.
    void Go(std::uint16_t pc, std::uint16_t sp) override {
        running_ = row_.port0 && pc == kRoutineAt && sp == kRoutineStack && loaded_ >= 16;
        if (running_ && !fcdiv_) fcdiv_ = 0x13;
    }

    void OtherPins(SocketPins& s) override {
        if (running_) Port(s);
    }

private:
    void Launch() {
        fstat_ = static_cast<std::uint8_t>(fstat_ & ~kFblank);
        if (!fcdiv_ || !latch_) {
            fstat_ |= kFaccerr;
            return;
        }
        const auto [a, v] = *latch_;
        latch_.reset();
        switch (fcmd_) {
            case kCmdProgram:
                if (!ProgramCell(a, v, nullptr)) {
                    fstat_ |= kFaccerr;  // secured
                    return;
                }
                break;
            case kCmdMassErase:
                EraseAll({DebugMemory::Flash});
                break;
            case kCmdBlankCheck:
                if (Blank(DebugMemory::Flash)) {
                    fstat_ |= kFblank;
                    fopt_ = static_cast<std::uint8_t>((fopt_ & 0xC0) | 0x02);
                    Unprotect();
                }
                break;
            default:
                fstat_ |= kFaccerr;
                return;
        }
        fstat_ |= kFcbef | kFccf;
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

    // The RAM routine's side of the port: address high, low and count 16
    // strobed in; a read request (handshake pin high) answered with 16
    // bytes, a write request's 16 bytes programmed and answered with 77h.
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
        const auto from = [this](int i) { return static_cast<std::uint16_t>((request_[0] << 8 | request_[1]) + i); };
        if (request_.size() == 3) {
            reading_ = s.DrivenLevel(kReadRequest) == 1;
            if (reading_) {
                // The CPU reads its own flash whatever the security.
                for (int i = 0; i < 16; ++i) answer_.push_back(*Cell(from(i)));
                request_.clear();
            }
        } else if (request_.size() == 3 + 16 && !reading_) {
            const bool ok = !ReadProtected() && request_[2] == 16;
            for (int i = 0; i < 16 && ok; ++i)
                if (Is(from(i), DebugMemory::Flash))
                    ProgramCell(from(i), request_[3 + static_cast<std::size_t>(i)], nullptr);
            answer_.push_back(ok ? 0x77 : 0x00);
            request_.clear();
        }
    }

    Hcs08Row row_;
    std::uint8_t fopt_ = 0, fstat_ = kFcbef, fcmd_ = 0, sopt_ = 0;
    std::optional<std::uint8_t> fcdiv_;
    std::optional<std::pair<std::uint32_t, std::uint8_t>> latch_;
    int lastStrobe_ = -1;
    int loaded_ = 0;
    bool running_ = false, reading_ = false, presented_ = false;
    std::vector<std::uint8_t> request_, answer_;
};

std::unique_ptr<ChipModel> MakeHcs08(const Hcs08Row& row) {
    return std::make_unique<DebugPortChip>(std::make_unique<Hcs08Target>(row),
                                           std::make_unique<SlotByteDecoder>(SlotCommands{
                                               .statusForms = true,
                                               .cpuRegisters = true,
                                               .pinToggledBits = true,
                                               .emptySocketMute = true,
                                               .wirePin = row.bkgdPin,
                                           }));
}

struct Registrars {
    Registrars() {
        for (const Hcs08Row& r : kRows) RegisterChipModel(r.name, [&r] { return MakeHcs08(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
