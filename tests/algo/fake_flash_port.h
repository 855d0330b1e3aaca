// A W25Q-like serial flash behind the serial-flash port, kept in memory: it
// answers the command frames as the data sheet says (write enable, status
// registers, page programs that wrap inside their page and only clear bits,
// block protection, extended address, security registers) and records every
// frame, so that the families' protocol can be checked without a programmer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "algo/serial/flash_port.h"

namespace fennick::test {

struct FrameLog {
    std::uint8_t cmd;
    std::uint32_t addr;
    std::size_t out, in;
    SpiLines lines;
    std::vector<std::uint8_t> data;
    int divider = 0;
    std::uint32_t byteDelayUs = 0;
};

class FakeFlashPort : public FlashPort {
public:
    FakeFlashPort(std::uint32_t size, std::uint16_t devId) : mem(size, 0xFF), devId_(devId) {
        for (auto& r : sec) r.assign(256, 0xFF);
    }

    // --- the chip ---
    std::vector<std::uint8_t> mem;
    std::uint8_t sr1 = 0, sr2 = 0, sr3 = 0;
    std::uint8_t bpMask = 0x1C;  // block-protect bits of status register 1
    std::uint8_t extAddr = 0;
    std::uint16_t config16 = 0xFFFF;  // 16-bit configuration register (0xB5 / 0xB1)
    std::vector<std::uint8_t> sec[4];
    bool wel = false;
    bool volatileSr = false;
    // --- faults and records ---
    int failTransferAt = -1;  // the n-th frame fails (and every later one)
    bool neverReady = false;
    int timeouts = 0;  // the next waits that time out
    std::vector<std::uint32_t> waitLimits;  // the limit of every WaitReady
    bool powered = false;
    int opens = 0;
    std::vector<FrameLog> frames;
    std::uint32_t blockSize = 0x10000;

    int Open(int) override {
        powered = true;
        ++opens;
        failed_ = false;
        return 1;
    }
    void Close() override { powered = false; }
    std::uint32_t BlockSize() const override { return blockSize; }
    int WaitReady(std::uint32_t time, bool) override {
        waitLimits.push_back(time);
        if (timeouts > 0) {
            --timeouts;
            return kWaitTimeout;
        }
        return neverReady ? kWaitTimeout : kWaitReady;
    }

    int Transfer(const SpiFrame& f) override {
        if (!powered) return -1;
        if (failTransferAt >= 0 && static_cast<int>(frames.size()) >= failTransferAt) failed_ = true;
        frames.push_back({f.cmd, f.addr, f.out.size(), f.in.size(), f.lines, {f.out.begin(), f.out.end()}, f.divider,
                          f.byteDelayUs});
        if (failed_) return -1;
        Execute(f);
        return 1;
    }

    std::vector<FrameLog> Of(std::uint8_t cmd) const {
        std::vector<FrameLog> r;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(r),
                     [cmd](const FrameLog& l) { return l.cmd == cmd; });
        return r;
    }

private:
    std::uint32_t Address(const SpiFrame& f) const {
        if (f.addrBytes == 4) return f.addr;
        // Three address bytes reach above 16 MB through the extended address.
        return (f.addr & 0xFFFFFF) | static_cast<std::uint32_t>(extAddr) << 24;
    }
    void Fill(const SpiFrame& f, auto&& byteAt) {
        for (std::size_t i = 0; i < f.in.size(); ++i) f.in[i] = byteAt(i);
    }
    bool Protected() const { return (sr1 & bpMask) != 0; }

    void Execute(const SpiFrame& f) {
        const auto n = static_cast<std::uint32_t>(mem.size());
        switch (f.cmd) {
            case 0x06:
                wel = true;
                break;
            case 0x04:
                wel = false;
                break;
            case 0x50:
                volatileSr = true;
                break;
            case 0x05:
                Fill(f, [&](std::size_t) { return static_cast<std::uint8_t>(sr1 | (wel ? 2 : 0)); });
                break;
            case 0x35:
                Fill(f, [&](std::size_t) { return sr2; });
                break;
            case 0x15:
                Fill(f, [&](std::size_t) { return sr3; });
                break;
            case 0x9F:
                Fill(f, [&](std::size_t i) -> std::uint8_t {
                    return i == 0 ? 0xEF : i == 1 ? devId_ >> 8 : devId_ & 0xFF;
                });
                break;
            case 0x90:
                Fill(f, [&](std::size_t i) -> std::uint8_t { return i % 2 == 0 ? 0xEF : devId_ & 0xFF; });
                break;
            case 0x01:
            case 0x31:
            case 0x11:
            case 0xC5: {
                if (!wel && !volatileSr) break;
                if (f.cmd == 0x01) {
                    if (f.out.size() > 0) sr1 = f.out[0] & 0xFC;
                    if (f.out.size() > 1) sr2 = f.out[1];
                } else if (f.cmd == 0x31) {
                    sr2 = f.out.empty() ? sr2 : f.out[0];
                } else if (f.cmd == 0x11) {
                    sr3 = f.out.empty() ? sr3 : f.out[0];
                } else {
                    extAddr = f.out.empty() ? extAddr : f.out[0];
                }
                wel = false;
                volatileSr = false;
                break;
            }
            case 0x03:
            case 0x13:
            case 0x3B:
            case 0x3C:
            case 0x6B:
            case 0x6C: {
                const std::uint32_t a = Address(f);
                Fill(f, [&](std::size_t i) { return mem[(a + i) % n]; });
                break;
            }
            case 0x02:
            case 0x12:
            case 0x32:
            case 0x34: {
                if (!wel) break;
                wel = false;
                if (Protected()) break;
                const std::uint32_t a = Address(f) % n;
                const std::uint32_t page = a & ~0xFFu;
                for (std::size_t i = 0; i < f.out.size(); ++i) mem[page + ((a + i) & 0xFF)] &= f.out[i];
                break;
            }
            case 0xC7:
            case 0x60:
                if (!wel) break;
                wel = false;
                if (!Protected()) std::fill(mem.begin(), mem.end(), 0xFF);
                break;
            case 0x48: {
                const int r = static_cast<int>((f.addr >> 12) & 3);
                Fill(f, [&](std::size_t i) { return sec[r][(f.addr + i) & 0xFF]; });
                break;
            }
            case 0x42: {
                if (!wel) break;
                wel = false;
                const int r = static_cast<int>((f.addr >> 12) & 3);
                for (std::size_t i = 0; i < f.out.size(); ++i) sec[r][(f.addr + i) & 0xFF] &= f.out[i];
                break;
            }
            case 0xB5:
                Fill(f, [&](std::size_t i) { return static_cast<std::uint8_t>(config16 >> (i % 2 * 8)); });
                break;
            case 0xB1:
                if (!wel) break;
                wel = false;
                if (f.out.size() >= 2) config16 = static_cast<std::uint16_t>(f.out[0] | f.out[1] << 8);
                break;
            case 0x44:
                if (!wel) break;
                wel = false;
                sec[(f.addr >> 12) & 3].assign(256, 0xFF);
                break;
            default:
                break;
        }
    }

    std::uint16_t devId_;
    bool failed_ = false;
};

}  // namespace fennick::test
