// Platform flash PROMs of 1, 2 or 4 MB behind a test access port with a
// 16-bit instruction register, in a 48-pin package: TMS 21, TCK 20, TDI 19,
// TDO 22, a 1.8 V core supply on socket pins 4, 15 and 34 and a 3.3 V I/O
// supply on 8, 24, 30, 38 and 45. The identification code is selected after
// reset. In the programming mode (0xE8 with an 8-bit word, left with 0xF0):
//   0xEB  24-bit byte address; the array counter steps 32 bytes a page.
//   0xED  a 32-byte page, 0xEA programs it (cells only go from 1 to 0).
//   0x07  the 32-byte customer code block at 0x880000 + n x 0x100000.
//   0xEF  reads the array from the address on, least significant bit first.
//   0xAA55 with data 0x3F, then 0xEC with 0x3F: erases array, customer code
//         and registers.
//   0xF4, 0x0D  the blank check: 0x0D's 8-bit register holds a 1 for every
//         1 MB block (bits 0-3) and for the customer code (bit 4) or a
//         register (bit 5) that is not erased.
//   0xE3  status: bit 2 ready, bit 4 pass, bit 3 fail.
// Registers (instruction, bits): CCB 12/16, BTC 242/32, UC 6/32, SUCR 14/16,
// DONE 9/8, RDPT 4/16, WRPT 247/16; a data scan loads one, 0xEA programs it.
// RDPT bit n at 0 makes block n read as zeros, WRPT bit n at 0 refuses to
// program block n.
#include <algorithm>
#include <map>

#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIdcode = 0xFE, kIspEnter = 0xE8, kIspLeave = 0xF0, kAddress = 0xEB, kData = 0xED,
                        kProgram = 0xEA, kCustomer = 0x07, kReadArray = 0xEF, kEraseKey = 0xAA55, kErase = 0xEC,
                        kBlankPrep = 0xF4, kBlank = 0x0D, kStatus = 0xE3;
constexpr std::uint32_t kRdpt = 4, kWrpt = 247;
constexpr std::uint32_t kPage = 32, kBlock = 0x100000, kCustomerBase = 0x880000;
constexpr std::uint64_t kPageUs = 20, kFlushUs = 150, kEraseUs = 2'000'000;

struct Reg {
    int bits;
    std::uint32_t value;
};

const TapWiring kWiring{20, 21, 19, 22, {{{4, 15, 34}, 1650, 2000}, {{8, 24, 30, 38, 45}, 3000, 3600}},
                        {10, 23, 35, 47}};

class PlatformFlash : public TapChip {
public:
    PlatformFlash(std::uint32_t idCode, int blocks)
        : TapChip(kWiring, 16, kIdcode), id_(idCode), blocks_(blocks), array_(kBlock * blocks, 0xFF) {
        EraseAll();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    void EraseAll() {
        std::fill(array_.begin(), array_.end(), 0xFF);
        customer_.assign(static_cast<std::size_t>(kPage) * blocks_, 0xFF);
        regs_ = {{12, {16, 0xFFFF}}, {242, {32, 0xFFFFFFFF}}, {6, {32, 0xFFFFFFFF}}, {14, {16, 0xFFFF}},
                 {9, {8, 0xFF}},     {kRdpt, {16, 0xFFFF}},   {kWrpt, {16, 0xFFFF}}};
    }
    void PowerLost() override {
        isp_ = false;
        busyUntil_ = 0;
        loaded_ = 0;
    }
    bool Ready() const { return Now() >= busyUntil_; }
    int CustomerBlock() const {
        if (addr_ < kCustomerBase || (addr_ - kCustomerBase) % kBlock) return -1;
        const std::uint32_t n = (addr_ - kCustomerBase) / kBlock;
        return n < static_cast<std::uint32_t>(blocks_) ? static_cast<int>(n) : -1;
    }
    bool RegsErased() const {
        for (const auto& [ir, r] : regs_)
            if (r.value != (r.bits == 32 ? 0xFFFFFFFFu : (1u << r.bits) - 1)) return false;
        return true;
    }

    void CaptureDr(std::uint32_t ir) override {
        readFrom_ = -1;
        if (ir == kIdcode) return Capture(id_, 32);
        if (ir == kStatus) return Capture(Ready() ? 0x04 | (pass_ ? 0x10 : 0x08) : 0, 8);
        if (ir == kBlank) return Capture(blank_, 8);
        if (!isp_) return;
        if (ir == kReadArray && Ready()) readFrom_ = addr_;
        if (ir == kCustomer) {
            customerOut_ = CustomerBlock();
            return;
        }
        if (const auto it = regs_.find(ir); it != regs_.end()) Capture(it->second.value, it->second.bits);
    }

    int OutBit(std::size_t i) override {
        if (Instruction() == kCustomer && isp_) {
            if (customerOut_ < 0 || i >= kPage * 8) return 0;
            return (customer_[static_cast<std::size_t>(customerOut_) * kPage + i / 8] >> (i % 8)) & 1;
        }
        if (readFrom_ < 0) return TapChip::OutBit(i);
        const std::uint64_t at = static_cast<std::uint64_t>(readFrom_) + i / 8;
        if (at >= array_.size()) return 0;
        if (!((regs_[kRdpt].value >> (at / kBlock)) & 1)) return 0;
        std::uint8_t b = array_[at];
        const Faults& f = Socket().SocketFaults();
        if (f.stuckBitMask && at == f.stuckBitAddr % array_.size()) b |= f.stuckBitMask;
        return (b >> (i % 8)) & 1;
    }

    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir == kIspEnter) {
            isp_ = true;
            return;
        }
        if (!isp_) return;
        if (ir == kAddress) {
            addr_ = static_cast<std::uint32_t>(LastBits(in, 24));
        } else if (ir == kData || ir == kCustomer) {
            data_.assign(kPage, 0xFF);
            for (std::size_t b = 0; b < in.size() && b / 8 < kPage; ++b)
                if (!in[b]) data_[b / 8] = static_cast<std::uint8_t>(data_[b / 8] & ~(1u << (b % 8)));
            loaded_ = ir;
        } else if (ir == kEraseKey) {
            eraseKey_ = LastBits(in, 24) == 0x3F;
        } else if (ir == kErase) {
            if (eraseKey_ && LastBits(in, 24) == 0x3F) {
                EraseAll();
                pass_ = true;
                busyUntil_ = Now() + kEraseUs;
            }
            eraseKey_ = false;
        } else if (const auto it = regs_.find(ir); it != regs_.end()) {
            regIn_ = static_cast<std::uint32_t>(LastBits(in, it->second.bits));
            loaded_ = ir;
        }
    }

    void UpdateIr(std::uint32_t ir) override {
        if (ir == kIspLeave) isp_ = false;
        if (ir == kBlank && isp_) {
            blank_ = 0;
            for (int n = 0; n < blocks_; ++n)
                if (std::any_of(array_.begin() + n * kBlock, array_.begin() + (n + 1) * kBlock,
                                [](std::uint8_t b) { return b != 0xFF; }))
                    blank_ |= static_cast<std::uint8_t>(1u << n);
            if (std::any_of(customer_.begin(), customer_.end(), [](std::uint8_t b) { return b != 0xFF; }))
                blank_ |= 0x10;
            if (!RegsErased()) blank_ |= 0x20;
        }
        if (ir != kProgram || !isp_) return;
        const std::uint32_t what = loaded_;
        loaded_ = 0;
        if (!Ready() || what == 0) {
            pass_ = false;
            return;
        }
        pass_ = true;
        if (what == kData) {
            const std::uint32_t block = addr_ / kBlock;
            if (addr_ + kPage > array_.size() || !((regs_[kWrpt].value >> block) & 1)) {
                pass_ = false;
                return;
            }
            for (std::uint32_t i = 0; i < kPage; ++i) array_[addr_ + i] &= data_[i];
            // The part writes its buffer when a page starts a new 4 KB: the
            // status tells when it has finished.
            busyUntil_ = Now() + (addr_ % 0x1000 == 0 ? kFlushUs : kPageUs);
            addr_ += kPage;
        } else if (what == kCustomer) {
            const int n = CustomerBlock();
            if (n < 0) {
                pass_ = false;
                return;
            }
            for (std::uint32_t i = 0; i < kPage; ++i) customer_[static_cast<std::size_t>(n) * kPage + i] &= data_[i];
            busyUntil_ = Now() + kFlushUs;
        } else {
            regs_[what].value &= regIn_;
            busyUntil_ = Now() + kPageUs;
        }
    }

    std::uint32_t id_;
    int blocks_;
    std::vector<std::uint8_t> array_, customer_, data_;
    std::map<std::uint32_t, Reg> regs_;
    bool isp_ = false, pass_ = true, eraseKey_ = false;
    std::uint32_t addr_ = 0, loaded_ = 0, regIn_ = 0;
    std::uint8_t blank_ = 0;
    std::uint64_t busyUntil_ = 0;
    long long readFrom_ = -1;
    int customerOut_ = -1;
};

ChipModelFactory Make(std::uint32_t id, int blocks) {
    return [id, blocks] { return std::make_unique<PlatformFlash>(id, blocks); };
}

const ChipModelRegistrar kXcf08p("XCF08P", Make(0x05057093, 1));
const ChipModelRegistrar kXcf16p("XCF16P", Make(0x05058093, 2));
const ChipModelRegistrar kXcf32p("XCF32P", Make(0x05059093, 4));

}  // namespace
}  // namespace fennick::sim
