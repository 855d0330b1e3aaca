#include "engine/algo_helpers.h"

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/operations.h"

namespace fennick {
namespace {

constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeStore = 2, kTypeCompare = 3, kTypeCompareFile = 4,
              kTypeSecured = 6;
constexpr std::uint32_t kAlgoBlankTo6399 = 241, kLastBlankFuse241 = 6399;

template <typename T>
int MaskedStep(T& stored, std::uint32_t value, std::uint32_t mask, int type, std::uint32_t blank) {
    const std::uint32_t v = value & mask;
    switch (type) {
        case kTypeStore:
            stored = static_cast<T>(v);
            return 1;
        case kTypeCompare:
            return v == (mask & stored) ? 1 : -1;
        case kTypeBlank:
            return v == (mask & blank) ? 1 : -1;
        default:
            return 1;
    }
}

template <typename T>
int CmpReg(T device, T& buffer, T mask, int type, const char* dev, const char* buf, const char* msk) {
    if (type == kTypeStore) {
        buffer = device;
        return 1;
    }
    if (type == kTypeCompare && (buffer & mask) != (device & mask)) {
        DbgPrintf(dev, static_cast<unsigned long long>(device));
        DbgPrintf(buf, static_cast<unsigned long long>(buffer));
        DbgPrintf(msk, static_cast<unsigned long long>(mask));
        return -1;
    }
    return 1;
}

}  // namespace

int ChkData8(std::uint8_t& stored, std::uint32_t value, std::uint32_t mask, int type) {
    return MaskedStep(stored, value, mask, type, 0xFF);
}

int RdModeReg16(std::uint16_t& stored, std::uint32_t value, std::uint32_t mask, int type) {
    return MaskedStep(stored, value, mask, type, 0xFFFFFFFFu);
}

int RdModeReg32(std::uint32_t& stored, std::uint32_t value, std::uint32_t mask, int type) {
    return MaskedStep(stored, value, mask, type, 0xFFFFFFFFu);
}

int CmpReg8(std::uint8_t device, std::uint8_t& buffer, std::uint8_t mask, int type) {
    return CmpReg(device, buffer, mask, type, "Device Registger:0x%02X", "Buffer Registger:0x%02X", "Mask:0x%02X");
}

int CmpReg16(std::uint16_t device, std::uint16_t& buffer, std::uint16_t mask, int type) {
    return CmpReg(device, buffer, mask, type, "Device Registger:0x%04X", "Buffer Registger:0x%04X", "Mask:0x%04X");
}

int CmpReg32(std::uint32_t device, std::uint32_t& buffer, std::uint32_t mask, int type) {
    return CmpReg(device, buffer, mask, type, "Device Registger:0x%08X", "Buffer Registger:0x%08X", "Mask:0x%08X");
}

int CmpReg64(std::uint64_t device, std::uint64_t& buffer, std::uint64_t mask, int type) {
    return CmpReg(device, buffer, mask, type, "Device Registger:0x%016llX", "Buffer Registger:0x%016llX",
                  "Mask:0x%016llX");
}

void SetBitField8(std::uint8_t& stored, std::uint8_t mask, std::uint32_t value, int shift) {
    stored = static_cast<std::uint8_t>((stored & ~mask) | (value << shift));
}

void SetBitField16(std::uint16_t& stored, std::uint16_t mask, std::uint32_t value, int shift) {
    stored = static_cast<std::uint16_t>((stored & ~mask) | (value << shift));
}

std::uint64_t Words4ToU64(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2, std::uint16_t w3) {
    return std::uint64_t{w0} | (std::uint64_t{w1} << 16) | (std::uint64_t{w2} << 32) | (std::uint64_t{w3} << 48);
}

bool AllBytesMasked(std::span<const std::uint8_t> block, std::uint8_t mask, std::uint8_t value) {
    for (std::uint8_t b : block)
        if ((b & mask) != value) return false;
    return true;
}

std::uint32_t GetBufBitShl(std::uint32_t fuse, int shift) {
    return static_cast<std::uint32_t>(GetBufBit(fuse)) << shift;
}

int PldFuseBit(std::uint32_t fuse, int shift, std::uint32_t word, int type) {
    auto& s = OpState;
    auto fail = [&] {
        s.FailAddr = fuse;
        return -1;
    };
    // A confirmed "Abort?" is the user's break, not a failing fuse.
    if (s.FuseProgress == 1 && UpdateProgress(fuse) != 1) return kUserBreak;
    if (fuse >= kBufWindowFuses || shift < 0 || shift > 31) return fail();
    const int bit = static_cast<int>((word >> shift) & 1);
    switch (type) {
        case kTypeBlank:
            // The cells above 6399 of algorithm 241 are not part of the blank test.
            if (CurDev.Algo == kAlgoBlankTo6399 && fuse > kLastBlankFuse241) return 1;
            return bit == s.blankchar ? 1 : fail();
        case kTypeStore:
            SetBufBit(fuse, bit);
            return 1;
        case kTypeCompare:
            return bit == GetBufBit(fuse) ? 1 : fail();
        case kTypeSecured:
            if (CurDev.UesAddr != 0 && fuse >= CurDev.UesAddr) return 1;
            return bit == s.secchar ? 1 : fail();
        case kTypeCompareFile:
            if (bit != GetBufBit(fuse)) WriteFuseCmpLine(fuse, GetBufBit(fuse), bit);
            return 1;
        default:
            return 1;
    }
}

void WriteFuseCmpLine(std::uint32_t fuse, int buffered, int read) {
    auto& s = OpState;
    const int cur = s.Cur, bank = s.BankNo;
    const std::uint32_t pgm = s.pgm_d, rd = s.read_d;
    s.Cur = static_cast<int>(fuse);
    s.BankNo = 0;
    s.pgm_d = static_cast<std::uint32_t>(buffered);
    s.read_d = static_cast<std::uint32_t>(read);
    WriteCmpLine();
    s.Cur = cur, s.BankNo = bank, s.pgm_d = pgm, s.read_d = rd;
}

std::uint32_t BitCellStep(std::uint32_t fuse, int shift, std::uint32_t value, int type) {
    if (type == kTypeProgram) {
        OpState.FailAddr = fuse;
        UpdateProgress(fuse);
        return GetBufBitShl(fuse, shift);
    }
    if (PldFuseBit(fuse, shift, value, type) == -1) OpState.ErrFlag = 1;
    return 0;
}

std::uint32_t BitCellStepB(std::uint32_t fuse, int shift, std::uint32_t value, int type) {
    return BitCellStep(fuse, shift, value, type);
}

void Swap16InPlace(std::uint32_t& v) { v = (v & 0xFFFF0000u) | ((v & 0xFF) << 8) | ((v >> 8) & 0xFF); }

std::uint16_t Swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v << 8) | (v >> 8)); }

void SwapWrDataOpt() {
    if (svByteSwap.Get() != 0) Swap16InPlace(OpState.pgm_d);
}

std::uint16_t Crc16Lsb(std::span<const std::uint8_t> data, std::uint16_t poly, std::uint16_t start) {
    std::uint16_t crc = start;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ poly) : crc >> 1;
    }
    return crc;
}

std::uint8_t Crc8Lsb(std::span<const std::uint8_t> data, std::uint8_t poly, std::uint8_t start) {
    std::uint8_t crc = start;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ poly) : crc >> 1;
    }
    return crc;
}

}  // namespace fennick
