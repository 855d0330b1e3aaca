#include "sim/chips/spi_nor.h"

#include <algorithm>

namespace fennick::sim {
namespace {

// Package pins of the signals.
struct PackagePins {
    int count, cs, so, wp, gnd, si, sck, hold, vcc;
};
constexpr PackagePins kSoic8{8, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr PackagePins kSoic16{16, 7, 8, 9, 10, 15, 16, 1, 2};

const PackagePins& PinsOf(SpiNorPackage p) { return p == SpiNorPackage::Soic16 ? kSoic16 : kSoic8; }

// Status bits.
constexpr std::uint8_t kWel = 0x02, kSrp0 = 0x80, kTb = 0x20, kSec = 0x40;
constexpr std::uint8_t kSrp1 = 0x01, kQe = 0x02, kCmp = 0x40;
constexpr std::uint8_t kAds = 0x01;
constexpr std::uint8_t kSr1Writable = 0xFC, kSr2Writable = 0x43, kSr2Locks = 0x38, kSr3Writable = 0xE6;

constexpr std::uint32_t k4k = 0x1000, k32k = 0x8000, k64k = 0x10000;

bool IsRead(std::uint8_t c) {
    switch (c) {
        case 0x03:
        case 0x0B:
        case 0x3B:
        case 0xBB:
        case 0x6B:
        case 0xEB:
        case 0x13:
        case 0x0C:
        case 0x3C:
        case 0xBC:
        case 0x6C:
        case 0xEC:
            return true;
        default:
            return false;
    }
}
bool Is4ByteCommand(std::uint8_t c) {
    switch (c) {
        case 0x13:
        case 0x0C:
        case 0x3C:
        case 0xBC:
        case 0x6C:
        case 0xEC:
        case 0x12:
        case 0x34:
        case 0x21:
        case 0x5C:
        case 0xDC:
            return true;
        default:
            return false;
    }
}
bool IsStatusRead(std::uint8_t c) { return c == 0x05 || c == 0x35 || c == 0x15; }

}  // namespace

SpiNorFlash::SpiNorFlash(const SpiNorRow& row)
    : row_(row),
      ext_(row.extension ? row.extension() : nullptr),
      array_(row.size, 0xFF),
      security_(static_cast<std::size_t>(row.securityRegs)) {
    for (auto& r : security_) r.assign(row.securitySize, 0xFF);
    sr_[1] = row.sr2Default;
    vccPin_ = Sock(PinsOf(row_.package).vcc);
    gndPin_ = Sock(PinsOf(row_.package).gnd);
    PowerOnReset();
}

ProbePins SpiNorFlash::Probe() const {
    const auto& p = PinsOf(row_.package);
    return {p.count, {p.gnd}, {p.vcc}};
}

int SpiNorFlash::Sock(int packagePin) const { return SocketPinOf(packagePin, PinsOf(row_.package).count); }

bool SpiNorFlash::Powered(SocketPins& s) const {
    const int vcc = s.Millivolts(vccPin_);
    return s.Millivolts(gndPin_) == 0 && vcc >= row_.vccMinMv && vcc <= row_.vccMaxMv;
}

void SpiNorFlash::PinsChanged(SocketPins& s) {
    const auto& p = PinsOf(row_.package);
    const int vcc = s.Millivolts(Sock(p.vcc));
    if (vcc > row_.vccDamageMv && !damaged_) {
        damaged_ = true;
        s.Damage("SPI NOR flash: VCC above its limit");
    }
    const bool now = Powered(s);
    if (now && !powered_) PowerOnReset();
    if (!now) selected_ = false;
    powered_ = now;
}

void SpiNorFlash::PowerOnReset() {
    // Volatile state: the non-volatile status bits stay, the mode bits do not.
    wel_ = false;
    qpiMode_ = false;
    qpiDummy_ = row_.qpiDummyClocks;
    extAddr_ = 0;
    sr_[2] = static_cast<std::uint8_t>(sr_[2] & ~kAds);
    if (row_.addr4 && (sr_[2] & 0x02)) sr_[2] |= kAds;  // ADP: power up in 4-byte mode
    busyUntil_ = 0;
    foreverBusy_ = false;
    selected_ = false;
    if (ext_) ext_->PowerOnReset();
}

bool SpiNorFlash::Busy(SocketPins& s) const { return foreverBusy_ || s.NowUs() < busyUntil_; }

void SpiNorFlash::StartBusy(SocketPins& s, std::uint32_t us) {
    busyUntil_ = s.NowUs() + us;
    if (s.SocketFaults().chipNeverReady) foreverBusy_ = true;
}

void SpiNorFlash::Confused() {
    ++confusions_;
    phase_ = Phase::Ignore;
}

void SpiNorFlash::Select(SocketPins& s, const SerialWiring& w) {
    const auto& p = PinsOf(row_.package);
    selected_ = false;
    if (!powered_ || !Powered(s)) return;
    if (w.cs != Sock(p.cs) || w.sck != Sock(p.sck)) return;  // not our pins: the chip sees no frame
    const int open = s.SocketFaults().openPin;
    if (open == w.cs || open == w.sck) return;
    wiring_ = w;
    wired1_ = WiredFor(1);
    wired4_ = WiredFor(4);
    selected_ = true;
    count_ = 0;
    in_.clear();
    addr_ = 0;
    phase_ = Phase::Command;
    // HOLD# low pauses a single- or dual-line device.
    const bool holdIsIo = qpiMode_ || (sr_[1] & kQe);
    if (!holdIsIo && s.DrivenLevel(Sock(p.hold)) == 0) phase_ = Phase::Ignore;
}

// The frame goes on; only the lines that carry it change.
void SpiNorFlash::Rewire(SocketPins& s, const SerialWiring& w) {
    if (!selected_) return;
    const auto& p = PinsOf(row_.package);
    if (w.cs != Sock(p.cs) || w.sck != Sock(p.sck)) {
        Deselect(s);
        return;
    }
    (void)s;
    wiring_ = w;
    wired1_ = WiredFor(1);
    wired4_ = WiredFor(4);
}

bool SpiNorFlash::WiredFor(int lines) const {
    const auto& p = PinsOf(row_.package);
    if (wiring_.io[0] != Sock(p.si) || wiring_.io[1] != Sock(p.so)) return false;
    if (lines == 4 && (wiring_.io[2] != Sock(p.wp) || wiring_.io[3] != Sock(p.hold))) return false;
    return true;
}

int SpiNorFlash::AddrBytesFor(std::uint8_t cmd) const {
    if (Is4ByteCommand(cmd)) return 4;
    return (row_.addr4 && (sr_[2] & kAds)) ? 4 : 3;
}

std::uint8_t SpiNorFlash::Clock(SocketPins& s, std::uint8_t out, int lines) {
    if (!selected_ || phase_ == Phase::Ignore) return 0xFF;
    if (!Powered(s)) {
        selected_ = false;
        return 0xFF;
    }
    const int open = s.SocketFaults().openPin;
    if (!(lines == 4 ? wired4_ : wired1_) || open == wiring_.io[0] || open == wiring_.io[1]) {
        Confused();
        return 0xFF;
    }
    switch (phase_) {
        case Phase::Command:
            if (lines != (qpiMode_ ? 4 : 1)) {
                Confused();
                return 0xFF;
            }
            StartCommand(s, out);
            return 0xFF;
        case Phase::Address:
            if (lines != addrWidth_) {
                Confused();
                return 0xFF;
            }
            addr_ = (addr_ << 8) | out;
            if (--addrLeft_ == 0) AfterAddress(s);
            return 0xFF;
        case Phase::Dummy:
            dummyLeft_ -= 8 / lines;
            if (dummyLeft_ < 0) {
                Confused();
                return 0xFF;
            }
            if (dummyLeft_ == 0) phase_ = afterAddress_;
            return 0xFF;
        case Phase::DataOut:
            if (lines != dataWidth_) {
                Confused();
                return 0xFF;
            }
            return OutputByte(s);
        case Phase::DataIn:
            if (lines != dataWidth_) {
                Confused();
                return 0xFF;
            }
            InputByte(out);
            return 0xFF;
        case Phase::Ignore:
            break;
    }
    return 0xFF;
}

std::size_t SpiNorFlash::ClockOut(SocketPins& s, int lines, std::size_t n, std::vector<std::uint8_t>& into) {
    // Only the array's bytes: the status bits change with time.
    if (!selected_ || extCmd_ || phase_ != Phase::DataOut || !IsRead(cmd_) || lines != dataWidth_ || !Powered(s))
        return 0;
    const int open = s.SocketFaults().openPin;
    if (!(lines == 4 ? wired4_ : wired1_) || open == wiring_.io[0] || open == wiring_.io[1]) return 0;
    // Whole stretches of the array up to where the address wraps, then the
    // stuck bit where it falls inside.
    const std::size_t first = into.size();
    const std::uint32_t start = addr_ + count_;
    for (std::size_t k = 0; k < n;) {
        const std::uint32_t a = (start + static_cast<std::uint32_t>(k)) & Mask();
        const std::size_t take = std::min<std::size_t>(n - k, array_.size() - a);
        into.insert(into.end(), array_.begin() + a, array_.begin() + static_cast<std::ptrdiff_t>(a + take));
        k += take;
    }
    count_ += static_cast<std::uint32_t>(n);
    const auto& f = s.SocketFaults();
    if (f.stuckBitMask)
        for (std::size_t k = 0; k < n; ++k)
            if (((start + static_cast<std::uint32_t>(k)) & Mask()) == (f.stuckBitAddr & Mask()))
                into[first + k] |= f.stuckBitMask;
    return n;
}

std::size_t SpiNorFlash::ClockIn(SocketPins& s, int lines, std::span<const std::uint8_t> out, std::size_t stride) {
    if (!selected_ || phase_ != Phase::DataIn || lines != dataWidth_ || !Powered(s)) return 0;
    const int open = s.SocketFaults().openPin;
    if (!(lines == 4 ? wired4_ : wired1_) || open == wiring_.io[0] || open == wiring_.io[1]) return 0;
    std::size_t n = 0;
    for (std::size_t k = 0; k < out.size(); k += stride, ++n) InputByte(out[k]);
    return n;
}

std::uint64_t SpiNorFlash::SteadyUntil(SocketPins& s) {
    // Status register 1 while busy: nothing changes it before the end.
    if (!selected_ || extCmd_ || phase_ != Phase::DataOut || cmd_ != 0x05 || !Busy(s)) return 0;
    return foreverBusy_ ? UINT64_MAX : busyUntil_;
}

void SpiNorFlash::StartCommand(SocketPins& s, std::uint8_t cmd) {
    cmd_ = cmd;
    extCmd_ = false;
    const int w = qpiMode_ ? 4 : 1;
    addrWidth_ = w;
    dataWidth_ = w;
    addrLeft_ = 0;
    dummyLeft_ = 0;
    // A maker's command, when the extension takes it.
    SpiNorCmd shape;
    bool extension = false;
    if (ext_) {
        if (const auto taken = ext_->Command(*this, cmd)) {
            shape = *taken;
            extension = true;
        }
    }
    // While busy, only the status can be read.
    if (Busy(s) && !(extension ? shape.whileBusy : IsStatusRead(cmd))) {
        phase_ = Phase::Ignore;
        return;
    }
    if (extension) {
        extCmd_ = true;
        const int lines = shape.lines > 0 ? shape.lines : w;
        addrWidth_ = lines;
        dataWidth_ = lines;
        addrLeft_ = shape.addrBytes < 0 ? AddrBytesFor(cmd) : shape.addrBytes;
        dummyLeft_ = shape.dummyClocks;
        afterAddress_ = shape.data == SpiNorCmd::Data::Out  ? Phase::DataOut
                        : shape.data == SpiNorCmd::Data::In ? Phase::DataIn
                                                            : Phase::Ignore;
        phase_ = Phase::Address;
        if (addrLeft_ == 0) AfterAddress(s);
        return;
    }
    const bool qe = (sr_[1] & kQe) != 0;
    auto address = [&](int width, int dummy, Phase then) {
        addrLeft_ = AddrBytesFor(cmd);
        addrWidth_ = width;
        dummyLeft_ = dummy;
        phase_ = Phase::Address;
        afterAddress_ = then;
    };
    if (qpiMode_) {
        switch (cmd) {
            case 0x0B:
            case 0x0C:
            case 0xEB:
            case 0xEC:
                if (!row_.addr4 && Is4ByteCommand(cmd)) break;
                address(4, qpiDummy_, Phase::DataOut);
                return;
            case 0x02:
            case 0x12:
            case 0x32:
            case 0x34:
                if (!row_.addr4 && Is4ByteCommand(cmd)) break;
                address(4, 0, Phase::DataIn);
                return;
            case 0x20:
            case 0x52:
            case 0xD8:
            case 0x21:
            case 0x5C:
            case 0xDC:
                if (!row_.addr4 && Is4ByteCommand(cmd)) break;
                address(4, 0, Phase::Ignore);
                return;
            case 0xC0:
                phase_ = Phase::DataIn;
                return;
            default:
                break;
        }
        if (cmd == row_.qpiExit || cmd == 0x06 || cmd == 0x04 || cmd == 0x50 || cmd == 0xC7 || cmd == 0x60 ||
            cmd == 0x66 || cmd == 0x99 || cmd == 0xB7 || cmd == 0xE9) {
            phase_ = Phase::Ignore;  // acted on at chip-select release
            return;
        }
        if (cmd == 0x05 || cmd == 0x35 || cmd == 0x15 || cmd == 0x9F || cmd == 0xC8) {
            phase_ = Phase::DataOut;
            return;
        }
        if (cmd == 0x01 || cmd == 0x31 || cmd == 0x11 || cmd == 0xC5) {
            phase_ = Phase::DataIn;
            return;
        }
        phase_ = Phase::Ignore;
        cmd_ = 0;
        return;
    }
    if (cmd == row_.qpiEnter && row_.qpi) {
        phase_ = Phase::Ignore;
        return;
    }
    // A command the part does not take in its present state is ignored.
    auto reject = [&] {
        cmd_ = 0;
        phase_ = Phase::Ignore;
    };
    // A dual or quad command: taken only when the part offers that width.
    auto wide = [&](bool offered, int width, int addrLines, int dummyClocks, Phase phase) {
        if (!offered) return reject();
        dataWidth_ = width;
        address(addrLines, dummyClocks, phase);
    };
    switch (cmd) {
        case 0x03:
        case 0x13:
            address(1, 0, Phase::DataOut);
            break;
        case 0x0B:
        case 0x0C:
            address(1, 8, Phase::DataOut);
            break;
        case 0x3B:
        case 0x3C:
            wide(row_.dual, 2, 1, 8, Phase::DataOut);
            break;
        case 0xBB:
        case 0xBC:
            wide(row_.dual, 2, 2, 4, Phase::DataOut);
            break;
        case 0x6B:
        case 0x6C:
            wide(row_.quad && qe, 4, 1, 8, Phase::DataOut);
            break;
        case 0xEB:
        case 0xEC:
            wide(row_.quad && qe, 4, 4, 6, Phase::DataOut);
            break;
        case 0x02:
        case 0x12:
            address(1, 0, Phase::DataIn);
            break;
        case 0x32:
        case 0x34:
            wide(row_.quad && qe, 4, 1, 0, Phase::DataIn);
            break;
        case 0x20:
        case 0x52:
        case 0xD8:
        case 0x21:
        case 0x5C:
        case 0xDC:
        case 0x44:
            address(1, 0, Phase::Ignore);
            break;
        case 0x48:
            address(1, 8, Phase::DataOut);
            break;
        case 0x42:
            address(1, 0, Phase::DataIn);
            break;
        case 0x90:
            addrLeft_ = 3;
            addrWidth_ = 1;
            phase_ = Phase::Address;
            afterAddress_ = Phase::DataOut;
            break;
        case 0xAB:
            addrLeft_ = 3;  // three dummy bytes
            addrWidth_ = 1;
            phase_ = Phase::Address;
            afterAddress_ = Phase::DataOut;
            break;
        case 0x05:
        case 0x35:
        case 0x15:
        case 0x9F:
        case 0xC8:
            phase_ = Phase::DataOut;
            break;
        case 0x01:
        case 0x31:
        case 0x11:
        case 0xC5:
            phase_ = Phase::DataIn;
            break;
        case 0x06:
        case 0x04:
        case 0x50:
        case 0xC7:
        case 0x60:
        case 0x66:
        case 0x99:
        case 0xB7:
        case 0xE9:
            phase_ = Phase::Ignore;
            break;
        default:
            cmd_ = 0;
            phase_ = Phase::Ignore;
            return;
    }
    if ((Is4ByteCommand(cmd) || cmd == 0xB7 || cmd == 0xE9 || cmd == 0xC5 || cmd == 0xC8) && !row_.addr4) {
        cmd_ = 0;
        phase_ = Phase::Ignore;
    }
    if (phase_ == Phase::Address && addrLeft_ == 0) AfterAddress(s);
}

void SpiNorFlash::AfterAddress(SocketPins&) {
    if (extCmd_) {
        phase_ = dummyLeft_ > 0 ? Phase::Dummy : afterAddress_;
        return;
    }
    const int bytes = (cmd_ == 0x90 || cmd_ == 0xAB) ? 3 : AddrBytesFor(cmd_);
    if (bytes == 3 && row_.addr4 && cmd_ != 0x90 && cmd_ != 0xAB && cmd_ != 0x48 && cmd_ != 0x42 && cmd_ != 0x44)
        addr_ |= static_cast<std::uint32_t>(extAddr_) << 24;
    phase_ = dummyLeft_ > 0 ? Phase::Dummy : afterAddress_;
    if (afterAddress_ == Phase::Ignore) {
        phase_ = Phase::Ignore;
        dummyLeft_ = 0;
    }
}

std::uint8_t SpiNorFlash::ReadArray(SocketPins& s, std::uint32_t address) const {
    address &= Mask();
    std::uint8_t v = array_[address];
    const auto& f = s.SocketFaults();
    if (f.stuckBitMask && address == (f.stuckBitAddr & Mask())) v |= f.stuckBitMask;
    return v;
}

std::uint8_t SpiNorFlash::OutputByte(SocketPins& s) {
    const std::uint32_t i = count_++;
    if (extCmd_) return ext_->Output(*this, s, cmd_, addr_, i);
    if (IsRead(cmd_)) return ReadArray(s, addr_ + i);
    switch (cmd_) {
        case 0x05:
            return static_cast<std::uint8_t>((sr_[0] & kSr1Writable & ~row_.busyBits) | (Busy(s) ? row_.busyBits : 0) |
                                             (wel_ ? kWel : 0));
        case 0x35:
            return row_.statusRegs >= 2 ? sr_[1] : 0xFF;
        case 0x15:
            return row_.statusRegs >= 3 ? sr_[2] : 0xFF;
        case 0x9F: {
            if (i >= 3) return 0xFF;
            std::uint8_t v = row_.jedec[i];
            if (i == 2 && s.SocketFaults().wrongId) v ^= 0xFF;
            return v;
        }
        case 0x90: {
            const bool dev = ((addr_ & 1) + i) % 2 == 1;
            std::uint8_t v = dev ? row_.deviceId : row_.jedec[0];
            if (dev && s.SocketFaults().wrongId) v ^= 0xFF;
            return v;
        }
        case 0xAB:
            return s.SocketFaults().wrongId ? static_cast<std::uint8_t>(row_.deviceId ^ 0xFF) : row_.deviceId;
        case 0x48: {
            const int n = static_cast<int>((addr_ >> 12) & 0xF);
            if (n < 1 || n > row_.securityRegs) return 0xFF;
            const auto& reg = security_[static_cast<std::size_t>(n - 1)];
            return reg[((addr_ & 0xFF) + i) % reg.size()];
        }
        case 0xC8:
            return extAddr_;
        default:
            return 0xFF;
    }
}

void SpiNorFlash::InputByte(std::uint8_t value) {
    in_.push_back(value);
    ++count_;
}

void SpiNorFlash::Deselect(SocketPins& s) {
    if (!selected_) return;
    selected_ = false;
    if (!Powered(s)) return;
    // Only a command whose address phase was complete acts.
    if (cmd_ == 0 || addrLeft_ > 0) return;
    if (extCmd_) {
        ext_->Execute(*this, s, cmd_, addr_, in_);
        return;
    }
    if (Busy(s) && !IsStatusRead(cmd_)) return;
    Execute(s);
}

bool SpiNorFlash::Protected(std::uint32_t address, std::uint32_t length) const {
    const std::uint32_t n = static_cast<std::uint32_t>(array_.size());
    const int bp = (sr_[0] >> 2) & 7;
    const bool tb = sr_[0] & kTb, sec = sr_[0] & kSec;
    const bool cmp = row_.statusRegs >= 2 && (sr_[1] & kCmp);
    std::uint32_t size = 0;
    if (bp == 7)
        size = n;
    else if (bp > 0 && sec)
        size = k4k << std::min(bp - 1, 3);
    else if (bp > 0)
        size = std::min(n, (row_.bpFirstBytes != 0 ? row_.bpFirstBytes : n / 64) << (bp - 1));
    std::uint32_t lo = tb ? 0 : n - size, hi = tb ? size : n;  // protected [lo, hi)
    const std::uint32_t a = address & Mask(), end = a + length;
    if (ext_ && ext_->Protected(*this, address, length)) return true;
    if (ext_ && ext_->OwnsBlockProtect()) return false;
    const bool inside = size > 0 && a < hi && end > lo;
    if (!cmp) return inside;
    // Complement: protected unless the whole range lies inside [lo, hi).
    return !(size > 0 && a >= lo && end <= hi);
}

void SpiNorFlash::Execute(SocketPins& s) {
    const auto& p = PinsOf(row_.package);
    const bool qe = (sr_[1] & kQe) != 0;
    auto needWel = [&] { return wel_; };
    switch (cmd_) {
        case 0x06:
            wel_ = true;
            return;
        case 0x04:
            wel_ = false;
            return;
        case 0x50:
            return;
        case 0x02:
        case 0x12:
        case 0x32:
        case 0x34: {
            if (!needWel() || in_.empty()) return;
            wel_ = false;
            const std::uint32_t start = addr_ & Mask();
            const std::uint32_t base = start & ~(row_.page - 1);
            if (Protected(base, row_.page)) return;
            // The page latch keeps the last byte given for each column.
            std::vector<int> latch(row_.page, -1);
            for (std::size_t i = 0; i < in_.size(); ++i) latch[(start + i) & (row_.page - 1)] = in_[i];
            for (std::uint32_t c = 0; c < row_.page; ++c)
                if (latch[c] >= 0) array_[base + c] &= static_cast<std::uint8_t>(latch[c]);
            StartBusy(s, row_.tPageUs);
            const std::int64_t stuckFrom = s.SocketFaults().chipNeverReadyFrom;
            if (stuckFrom >= 0 && start >= static_cast<std::uint64_t>(stuckFrom)) foreverBusy_ = true;
            return;
        }
        case 0x20:
        case 0x21:
        case 0x52:
        case 0x5C:
        case 0xD8:
        case 0xDC: {
            if (!needWel()) return;
            wel_ = false;
            const std::uint32_t size = (cmd_ == 0x20 || cmd_ == 0x21)   ? k4k
                                       : (cmd_ == 0x52 || cmd_ == 0x5C) ? k32k
                                                                        : k64k;
            const std::uint32_t base = (addr_ & Mask()) & ~(size - 1);
            if (Protected(base, size)) return;
            std::fill_n(array_.begin() + base, std::min<std::size_t>(size, array_.size() - base), 0xFF);
            StartBusy(s, size == k4k ? row_.tSector4kUs : size == k32k ? row_.tBlock32kUs : row_.tBlock64kUs);
            return;
        }
        case 0xC7:
        case 0x60:
            if (!needWel()) return;
            wel_ = false;
            if (Protected(0, static_cast<std::uint32_t>(array_.size()))) return;
            std::fill(array_.begin(), array_.end(), 0xFF);
            StartBusy(s, row_.tChipUs);
            return;
        case 0x01:
        case 0x31:
        case 0x11: {
            if (!needWel() || in_.empty()) return;
            wel_ = false;
            // SRP0 with WP# low locks the status while WP# is a protect input.
            const bool wpIsIo = qpiMode_ || qe;
            if ((sr_[0] & kSrp0) && !(sr_[1] & kSrp1) && !wpIsIo && s.DrivenLevel(Sock(p.wp)) == 0) return;
            if (sr_[1] & kSrp1) return;  // locked until the next power-up (or for ever)
            auto write = [&](int n, std::uint8_t v) {
                if (n >= row_.statusRegs) return;
                if (n == 0) sr_[0] = static_cast<std::uint8_t>((sr_[0] & ~kSr1Writable) | (v & kSr1Writable));
                if (n == 1) {
                    const std::uint8_t locks = static_cast<std::uint8_t>((sr_[1] | v) & kSr2Locks);  // one-time
                    sr_[1] = static_cast<std::uint8_t>((v & kSr2Writable) | locks);
                }
                if (n == 2) sr_[2] = static_cast<std::uint8_t>((sr_[2] & ~kSr3Writable) | (v & kSr3Writable));
            };
            if (cmd_ == 0x01) {
                write(0, in_[0]);
                if (in_.size() >= 2)
                    write(1, in_[1]);
                else if (row_.oneByteWrsrClearsSr2)
                    write(1, 0);
            } else {
                write(cmd_ == 0x31 ? 1 : 2, in_[0]);
            }
            StartBusy(s, row_.tStatusUs);
            return;
        }
        case 0x42: {
            if (!needWel() || in_.empty()) return;
            wel_ = false;
            const int n = static_cast<int>((addr_ >> 12) & 0xF);
            if (n < 1 || n > row_.securityRegs || (sr_[1] & (0x08 << (n - 1)))) return;
            auto& reg = security_[static_cast<std::size_t>(n - 1)];
            for (std::size_t i = 0; i < in_.size(); ++i) reg[((addr_ & 0xFF) + i) % reg.size()] &= in_[i];
            StartBusy(s, row_.tPageUs);
            return;
        }
        case 0x44: {
            if (!needWel()) return;
            wel_ = false;
            const int n = static_cast<int>((addr_ >> 12) & 0xF);
            if (n < 1 || n > row_.securityRegs || (sr_[1] & (0x08 << (n - 1)))) return;
            auto& reg = security_[static_cast<std::size_t>(n - 1)];
            std::fill(reg.begin(), reg.end(), 0xFF);
            StartBusy(s, row_.tSector4kUs);
            return;
        }
        case 0xC0:
            if (!in_.empty()) qpiDummy_ = 2 + 2 * ((in_[0] >> 4) & 3);
            return;
        case 0xC5:
            if (!in_.empty()) extAddr_ = in_[0];
            return;
        case 0xB7:
            sr_[2] |= kAds;
            return;
        case 0xE9:
            sr_[2] = static_cast<std::uint8_t>(sr_[2] & ~kAds);
            return;
        case 0x99:
            PowerOnReset();
            powered_ = true;
            return;
        default:
            break;
    }
    if (qpiMode_ && cmd_ == row_.qpiExit) {
        qpiMode_ = false;
        return;
    }
    if (!qpiMode_ && cmd_ == row_.qpiEnter && row_.qpi && (qe || row_.qpiEnter != 0x38)) qpiMode_ = true;
}

std::unique_ptr<ChipModel> MakeSpiNor(const SpiNorRow& row) { return std::make_unique<SpiNorFlash>(row); }

}  // namespace fennick::sim
