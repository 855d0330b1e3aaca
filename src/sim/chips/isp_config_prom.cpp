// In-system configuration PROMs behind a test access port with an 8-bit
// instruction register (the XC18V00 kind and the serial platform flash of
// the same command set). The identification code is selected after reset.
// Programming instructions act only after the programming mode was entered
// (0xE8 with its data word) and until it is left (0xF0):
//   0xEB  address: 16 bits; below the array it counts program pages, and the
//         page counter steps by one after every page programmed; at the
//         configuration address it selects the user code and configuration.
//   0xED  page data, least significant bit of each byte first.
//   0xFD  user code (32 bits), 0xF3 configuration register (3 or 6 bits).
//   0xEA  programs what was loaded last (cells only go from 1 to 0); busy
//         for a page time, then the status tells pass or fail.
//   0xEC  erases array, user code and configuration (erase time).
//   0xE3  status (8 bits): bit 2 ready, bit 4 pass, bit 3 fail.
//   0xE2, 0xE6  read configuration, user code.
//   0xF8, 0xE5  read the array from the loaded page on, byte by byte, least
//         significant bit first, for as long as Shift-DR lasts.
// Configuration bit 2 at 0 protects the array: it then reads as zeros. A
// second program command before the first has finished fails, as does
// programming a secured or busy part.
#include <array>

#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIdcode = 0xFE, kIspEnter = 0xE8, kIspLeave = 0xF0, kAddress = 0xEB, kData = 0xED,
                        kProgram = 0xEA, kErase = 0xEC, kStatus = 0xE3, kReadConfig = 0xE2, kReadUser = 0xE6,
                        kLoadUser = 0xFD, kLoadConfig = 0xF3, kReadArray = 0xF8, kReadBlank = 0xE5;
constexpr std::uint64_t kPageUs = 2000, kEraseUs = 50000;
constexpr int kSecureBit = 0x04;  // configuration: 0 = read-protected
constexpr int kReady = 0x04, kPass = 0x10, kFail = 0x08;

struct Part {
    std::uint32_t idCode;
    std::uint32_t size;
    std::uint32_t page;
    std::uint32_t configAddr;
    int configBits;
};

// Socket pins by package: TMS, TCK, TDI, TDO and the supply the package row
// of the devices takes to the socket.
TapWiring Wiring(int pins) {
    if (pins == 44) return {15, 13, 11, 39, {{{40}}}, {21}};
    return {20, 19, 18, 31, {{{34}}}, {24}};
}

class IspConfigProm : public TapChip {
public:
    IspConfigProm(Part p, int pins)
        : TapChip(Wiring(pins), 8, kIdcode),
          p_(p),
          array_(p.size, 0xFF),
          config_(static_cast<std::uint8_t>((1u << p.configBits) - 1)) {}

    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    enum class Loaded { None, Page, User, Config };

    void PowerLost() override {
        isp_ = false;
        loaded_ = Loaded::None;
        busyUntil_ = 0;
    }

    bool Ready() const { return Now() >= busyUntil_; }
    bool Secured() const { return (config_ & kSecureBit) == 0; }

    void CaptureDr(std::uint32_t ir) override {
        readFrom_ = -1;
        switch (ir) {
            case kIdcode:
                return Capture(p_.idCode, 32);
            case kStatus:
                return Capture(Ready() ? (kReady | (pass_ ? kPass : kFail)) : 0, 8);
            case kReadConfig:
                return Capture(config_, p_.configBits);
            case kReadUser:
                return Capture(user_, 32);
            case kReadArray:
            case kReadBlank:
                if (isp_ && Ready()) readFrom_ = static_cast<long long>(addr_) * p_.page;
                return;
            default:
                return;
        }
    }

    int OutBit(std::size_t i) override {
        if (readFrom_ < 0) return TapChip::OutBit(i);
        const std::uint64_t at = static_cast<std::uint64_t>(readFrom_) + i / 8;
        if (at >= array_.size() || Secured()) return 0;
        std::uint8_t b = array_[at];
        const Faults& f = Socket().SocketFaults();
        if (f.stuckBitMask && at == f.stuckBitAddr % array_.size()) b |= f.stuckBitMask;
        return (b >> (i % 8)) & 1;
    }

    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        switch (ir) {
            case kIspEnter:
                isp_ = true;
                return;
            case kAddress:
                addr_ = static_cast<std::uint32_t>(LastBits(in, 16));
                return;
            case kData:
                page_.assign(p_.page, 0xFF);
                for (std::size_t b = 0; b < in.size() && b / 8 < p_.page; ++b)
                    if (!in[b]) page_[b / 8] = static_cast<std::uint8_t>(page_[b / 8] & ~(1u << (b % 8)));
                loaded_ = Loaded::Page;
                return;
            case kLoadUser:
                userIn_ = static_cast<std::uint32_t>(LastBits(in, 32));
                loaded_ = Loaded::User;
                return;
            case kLoadConfig:
                configIn_ = static_cast<std::uint8_t>(LastBits(in, p_.configBits));
                loaded_ = Loaded::Config;
                return;
            default:
                return;
        }
    }

    void UpdateIr(std::uint32_t ir) override {
        if (ir == kIspLeave) isp_ = false;
        if (!isp_) return;
        if (ir == kProgram) ProgramLoaded();
        if (ir == kErase) {
            if (!Ready()) return Fail();
            std::fill(array_.begin(), array_.end(), 0xFF);
            user_ = 0xFFFFFFFF;
            config_ = static_cast<std::uint8_t>((1u << p_.configBits) - 1);
            pass_ = true;
            busyUntil_ = Now() + kEraseUs;
        }
    }

    void ProgramLoaded() {
        if (!Ready()) return Fail();
        const Loaded what = loaded_;
        loaded_ = Loaded::None;
        pass_ = true;
        busyUntil_ = Now() + kPageUs;
        if (what == Loaded::Page && addr_ < p_.size / p_.page && !Secured()) {
            for (std::uint32_t i = 0; i < p_.page; ++i) array_[addr_ * p_.page + i] &= page_[i];
            ++addr_;
        } else if (what == Loaded::User && addr_ == p_.configAddr) {
            user_ &= userIn_;
        } else if (what == Loaded::Config && addr_ == p_.configAddr) {
            config_ &= configIn_;
        } else {
            pass_ = false;
        }
    }

    void Fail() {
        pass_ = false;
        loaded_ = Loaded::None;
    }

    Part p_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint8_t> page_;
    std::uint8_t config_;
    std::uint32_t user_ = 0xFFFFFFFF;
    bool isp_ = false, pass_ = true;
    Loaded loaded_ = Loaded::None;
    std::uint32_t addr_ = 0, userIn_ = 0;
    std::uint8_t configIn_ = 0;
    std::uint64_t busyUntil_ = 0;
    long long readFrom_ = -1;
};

ChipModelFactory Make(Part p, int pins) {
    return [p, pins] { return std::make_unique<IspConfigProm>(p, pins); };
}

constexpr std::uint32_t K = 1024;
const ChipModelRegistrar kXc18v512("XC18V512", Make({0x05023093, 64 * K, 512, 0x8000, 3}, 20));
const ChipModelRegistrar kXc18v01("XC18V01", Make({0x05024093, 128 * K, 512, 0x8000, 3}, 20));
const ChipModelRegistrar kXc18v02("XC18V02", Make({0x05025093, 256 * K, 256, 0x4000, 6}, 44));
const ChipModelRegistrar kXc18v04("XC18V04", Make({0x05026093, 512 * K, 256, 0x4000, 6}, 44));
const ChipModelRegistrar kXcf01s("XCF01S", Make({0x05044093, 128 * K, 256, 0x4000, 6}, 20));
const ChipModelRegistrar kXcf02s("XCF02S", Make({0x05045093, 256 * K, 512, 0x8000, 3}, 20));
const ChipModelRegistrar kXcf04s("XCF04S", Make({0x05046093, 512 * K, 512, 0x8000, 3}, 20));

}  // namespace
}  // namespace fennick::sim
