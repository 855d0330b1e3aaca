// The debug-port target core, the slot-byte decoder that the background
// debug and pulse-width links share, and the chip that joins a target to
// its decoder.
#include "sim/chips/debug_port_target.h"

#include <algorithm>
#include <utility>

namespace fennick::sim {

DebugPortTarget::DebugPortTarget(DebugPortKind kind)
    : kind_(std::move(kind)), array_(kind_.imageSize, kind_.imageFill), keyState_(kind_.keys.size()) {
    for (const DebugRegion& r : kind_.regions)
        if (r.kind != DebugMemory::Ram) std::fill_n(array_.begin() + r.image, r.size, r.blank);
}

bool DebugPortTarget::Powered(SocketPins& s) {
    const DebugPower& p = kind_.power;
    int vdd = 0;
    if (p.supplyPin != 0) {
        vdd = s.Millivolts(p.supplyPin);
    } else {
        for (int pin = 1; pin <= 48; ++pin)
            if (pin != p.portPins[0] && pin != p.portPins[1]) vdd = std::max(vdd, s.Millivolts(pin));
    }
    const bool vddHigh = p.damageMv != 0 && vdd > p.damageMv;
    const bool vppHigh = p.vppDamageMv != 0 && s.Millivolts(p.vppPin) > p.vppDamageMv;
    if ((vddHigh || vppHigh) && !(p.damageOnce && damaged_)) {
        damaged_ = true;
        s.Damage(vddHigh ? p.damage : p.vppDamage);
    }
    if (p.groundPin != 0 && s.Millivolts(p.groundPin) != 0) return false;
    return vdd >= p.minMv && (p.maxMv == 0 || vdd <= p.maxMv);
}

bool DebugPortTarget::VppInRange(const SocketPins& s) const {
    const int vpp = s.Millivolts(kind_.power.vppPin);
    return vpp >= kind_.power.vppMinMv && vpp <= kind_.power.vppMaxMv;
}

int DebugPortTarget::ResetLevel(const SocketPins& s) const {
    const DebugPower& p = kind_.power;
    if (p.vppHoldsResetHigh && s.Millivolts(p.resetPin) > s.Millivolts(p.supplyPin)) return 1;
    const int level = s.DrivenLevel(p.resetPin);
    if (p.releasedResetIsHigh) return level == 0 ? 0 : 1;
    return level;
}

const DebugRegion* DebugPortTarget::RegionAt(std::uint32_t a) const {
    for (const DebugRegion& r : kind_.regions)
        if (a >= r.start && a - r.start < r.size) return &r;
    return nullptr;
}

std::uint8_t* DebugPortTarget::Cell(std::uint32_t a) {
    const DebugRegion* r = RegionAt(a);
    return r ? &array_[r->image + (a - r->start)] : nullptr;
}

bool DebugPortTarget::Is(std::uint32_t a, DebugMemory kind) const {
    const DebugRegion* r = RegionAt(a);
    return r && r->kind == kind;
}

std::uint8_t DebugPortTarget::ReadMemory(std::uint32_t a, const Faults* faults) {
    const DebugRegion* r = RegionAt(a);
    if (!r) return kind_.unmappedReads;
    if (ReadProtected() && !r->openWhenProtected && r->kind != DebugMemory::Ram) return kind_.readLock.reads;
    std::uint8_t v = array_[r->image + (a - r->start)];
    if (kind_.stuckBitOnRead && r->kind != DebugMemory::Ram && faults && faults->stuckBitMask &&
        faults->stuckBitAddr == a)
        v |= faults->stuckBitMask;
    return v;
}

bool DebugPortTarget::ProgramCell(std::uint32_t a, std::uint8_t v, const Faults* faults,
                                  std::optional<DebugProgram> rule) {
    const DebugRegion* r = RegionAt(a);
    if (!r) return false;
    if (r->kind != DebugMemory::Ram && !r->openWhenProtected && WriteProtected()) return false;
    std::uint8_t& cell = array_[r->image + (a - r->start)];
    switch (r->kind == DebugMemory::Ram ? DebugProgram::Replace : rule.value_or(kind_.program)) {
        case DebugProgram::ClearBits:
            cell &= v;
            break;
        case DebugProgram::SetBits:
            cell |= v;
            break;
        case DebugProgram::Replace:
            cell = v;
            break;
    }
    if (kind_.stuckBitOnWrite && faults && faults->stuckBitMask && faults->stuckBitAddr == a)
        cell |= faults->stuckBitMask;
    return true;
}

void DebugPortTarget::EraseAll(std::initializer_list<DebugMemory> kinds) {
    for (const DebugRegion& r : kind_.regions)
        if (std::find(kinds.begin(), kinds.end(), r.kind) != kinds.end())
            std::fill_n(array_.begin() + r.image, r.size, r.blank);
}

void DebugPortTarget::EraseBlockAt(std::uint32_t a) {
    const DebugRegion* r = RegionAt(a);
    if (!r || r->eraseBlock == 0) return;
    const std::uint32_t first = (a - r->start) / r->eraseBlock * r->eraseBlock;
    std::fill_n(array_.begin() + r->image + first, std::min(r->eraseBlock, r->size - first), r->blank);
}

bool DebugPortTarget::Blank(DebugMemory kind) const {
    for (const DebugRegion& r : kind_.regions)
        if (r.kind == kind && !std::all_of(array_.begin() + r.image, array_.begin() + r.image + r.size,
                                           [&r](std::uint8_t c) { return c == r.blank; }))
            return false;
    return true;
}

bool DebugPortTarget::Protects(const DebugSecurity& rule) const {
    if (rule.taken == DebugSecurity::Taken::Never) return false;
    const DebugRegion* r = RegionAt(rule.at);
    if (!r) return false;
    const bool open = (array_[r->image + (rule.at - r->start)] & rule.mask) == rule.open;
    return rule.openUnlessEqual ? open : !open;
}

void DebugPortTarget::TakeProtection(DebugSecurity::Taken when) {
    if (kind_.readLock.taken == when) readProtected_ = Protects(kind_.readLock);
    if (kind_.writeLock.taken == when) writeProtected_ = Protects(kind_.writeLock);
}

bool DebugPortTarget::ReadProtected() const {
    return kind_.readLock.taken == DebugSecurity::Taken::Always ? Protects(kind_.readLock) : readProtected_;
}

bool DebugPortTarget::WriteProtected() const {
    const bool write =
        kind_.writeLock.taken == DebugSecurity::Taken::Always ? Protects(kind_.writeLock) : writeProtected_;
    return ReadProtected() || write;
}

void DebugPortTarget::Key(std::size_t i, std::uint8_t v) {
    const DebugKey& k = kind_.keys[i];
    KeyState& st = keyState_[i];
    const bool next = st.step < k.count && v == k.keys[static_cast<std::size_t>(st.step)];
    switch (k.policy) {
        case DebugKey::Policy::Restart:
            if (next) {
                if (++st.step == k.count) {
                    st.unlocked = true;
                    st.step = 0;
                }
            } else if (v == k.keys[0]) {
                st.step = 1;
            } else {
                st = {};
            }
            break;
        case DebugKey::Policy::Strict:
            st.step = next ? st.step + 1 : 0;
            st.unlocked = st.step == k.count;
            break;
        case DebugKey::Policy::Once:
            if (next) {
                if (++st.step == k.count) st.unlocked = true;
            } else {
                st.step = k.count + 1;  // locked until the next reset
            }
            break;
    }
}

void DebugPortTarget::LockAll() {
    for (KeyState& k : keyState_) k = {};
}

void DebugPortTarget::WriteBlock(SocketPins& s, std::uint32_t a, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) Write(s, a + static_cast<std::uint32_t>(i), bytes[i]);
}

std::uint8_t DebugPortTarget::ReadRegister(SocketPins& s, std::uint32_t reg) {
    (void)s;
    (void)reg;
    return 0;
}

void DebugPortTarget::WriteRegister(SocketPins& s, std::uint32_t reg, std::uint8_t v) {
    (void)s;
    (void)reg;
    (void)v;
}

// ---- Slot bytes ----

void SlotByteDecoder::Unpowered(SocketPins& s, DebugPortTarget& t, bool wasPowered) {
    (void)s;
    (void)t;
    (void)wasPowered;
    background_ = false;
    lastReset_ = -1;
}

void SlotByteDecoder::Pins(SocketPins& s, DebugPortTarget& t, bool cameUp) {
    (void)cameUp;
    const int reset = t.ResetLevel(s);
    const int wire = s.DrivenLevel(c_.wirePin);
    if (reset == 1 && lastReset_ == 0) {
        // Leaving reset with the line low enters debug mode.
        background_ = wire == 0;
        in_.clear();
        out_.clear();
        bits_ = 0;
        outBit_ = 7;
        t.DebugReset();
        lowSince_.reset();
    } else if (c_.pinToggledBits) {
        PinBits(s, t, wire);
    }
    if (c_.resetLowLeaves && reset == 0) background_ = false;
    lastReset_ = reset;
    lastWire_ = wire;
}

// Bits toggled on the line by the host, timed on the virtual clock: a low
// shorter than 2 us is a 1; in a receive slot the part holds the line low
// for about 2 us after the host lets it go.
void SlotByteDecoder::PinBits(SocketPins& s, DebugPortTarget& t, int wire) {
    constexpr std::uint64_t kSlotThresholdUs = 2, kDriveUs = 2;
    if (releaseAt_ && s.NowUs() >= *releaseAt_) {
        s.Drive(c_.wirePin, -1);
        releaseAt_.reset();
    }
    if (!background_ || (c_.emptySocketMute && s.SocketFaults().emptySocket) || wire == lastWire_) return;
    if (wire == 0) {
        lowSince_ = s.NowUs();
        return;
    }
    if (!lowSince_) return;
    const std::uint64_t low = s.NowUs() - *lowSince_;
    lowSince_.reset();
    if (!out_.empty()) {
        const int bit = NextOutBit();
        if (wire < 0 && bit == 0) {
            s.Drive(c_.wirePin, 0);
            releaseAt_ = s.NowUs() + kDriveUs;
        }
        return;
    }
    InBit(s, t, low < kSlotThresholdUs ? 1 : 0);
}

int SlotByteDecoder::Slot(SocketPins& s, DebugPortTarget& t, std::span<const int> routed, int hostBit) {
    if (!background_ || (c_.emptySocketMute && s.SocketFaults().emptySocket) ||
        std::find(routed.begin(), routed.end(), c_.wirePin) == routed.end())
        return hostBit;
    // In a receive slot the part drives the bit.
    if (!out_.empty()) return hostBit & NextOutBit();
    InBit(s, t, hostBit);
    return hostBit;
}

int SlotByteDecoder::NextOutBit() {
    const int bit = (out_.front() >> outBit_) & 1;
    if (outBit_-- == 0) {
        out_.erase(out_.begin());
        outBit_ = 7;
    }
    return bit;
}

void SlotByteDecoder::InBit(SocketPins& s, DebugPortTarget& t, int bit) {
    byte_ = static_cast<std::uint8_t>((byte_ << 1) | bit);
    if (++bits_ == 8) {
        bits_ = 0;
        Byte(s, t, byte_);
    }
}

void SlotByteDecoder::Byte(SocketPins& s, DebugPortTarget& t, std::uint8_t b) {
    constexpr std::uint8_t kWriteByte = 0xC0, kWriteByteWs = 0xC1, kReadByte = 0xE0, kReadByteWs = 0xE1;
    constexpr std::uint8_t kWriteSp = 0x4F, kWritePc = 0x4B, kReadSp = 0x6F, kReadPc = 0x6B, kGo = 0x08;
    constexpr std::uint8_t kStatusActive = 0xC0;  // BDM status: in background mode
    in_.push_back(b);
    const std::uint8_t cmd = in_[0];
    const bool write = cmd == kWriteByte || (c_.statusForms && cmd == kWriteByteWs);
    const bool read = cmd == kReadByte || (c_.statusForms && cmd == kReadByteWs);
    const bool setReg = c_.cpuRegisters && (cmd == kWriteSp || cmd == kWritePc);
    const auto address = [this] { return static_cast<std::uint16_t>(in_[1] << 8 | in_[2]); };
    if (write && in_.size() == 4) {
        t.Write(s, address(), in_[3]);
        in_.clear();
    } else if (read && in_.size() == 3) {
        const std::uint8_t v = t.Read(s, address());
        if (cmd == kReadByteWs) out_.push_back(kStatusActive);
        out_.push_back(v);
        outBit_ = 7;
        in_.clear();
    } else if (setReg && in_.size() == 3) {
        (cmd == kWriteSp ? sp_ : pc_) = address();
        in_.clear();
    } else if (c_.cpuRegisters && (cmd == kReadSp || cmd == kReadPc)) {
        const std::uint16_t v = cmd == kReadSp ? sp_ : pc_;
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
        out_.push_back(static_cast<std::uint8_t>(v));
        in_.clear();
    } else if (c_.cpuRegisters && cmd == kGo) {
        t.Go(pc_, sp_);
        in_.clear();
    } else if (!write && !read && !setReg) {
        in_.clear();  // commands this part does not take
    }
}

// ---- The chip ----

void DebugPortChip::PinsChanged(SocketPins& s) {
    if (!target_->Powered(s)) {
        decoder_->Unpowered(s, *target_, powered_);
        if (powered_) target_->PowerDown();
        powered_ = false;
        return;
    }
    const bool cameUp = !powered_;
    if (cameUp) {
        powered_ = true;
        target_->PowerUp();
    }
    decoder_->Pins(s, *target_, cameUp);
    target_->OtherPins(s);
}

}  // namespace fennick::sim
