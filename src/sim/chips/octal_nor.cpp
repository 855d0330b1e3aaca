// Octal serial NOR flash, and its MX25UM / MX25LM / MX25UW / MX66LM rows. The chip
// speaks SPI, Octa I/O STR or Octa I/O DTR: after power-up and after a reset
// (RESET# low, or 0x66 then 0x99) the interface it was set to power up in;
// configuration register 2 at address 0 switches it (bits 1:0: 0 SPI, 1 STR,
// 2 DTR) when the frame that writes it ends. A frame in another interface than
// the chip's is noise to it and reads back 0xFF. In the octal interfaces a
// command is its byte and the complement, and every command but write enable,
// write disable, chip erase and reset carries four address bytes; in SPI the
// 4-byte-address commands are used.
//
// Reads return, after the bytes the engine clocks before the data (the
// address-to-data turnaround and the dummy cycles: in DTR two bytes a cycle),
// the status, the identifier (each byte twice in DTR), the configuration
// registers or the array. Writes need write enable: page program (256-byte
// pages that wrap; programming only clears bits), 4 KB and 64 KB erase, chip
// erase, status and configuration registers. Busy (status bit 0) lasts on the
// virtual clock. The parts with swapped DTR bytes send and take each byte
// pair of the array high byte first in DTR.
#include "sim/chips/octal_nor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "sim/wide_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 19> kSignals{5, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 44, 45};
constexpr int kResetPin = 19;
// The supply and ground balls of the 24-ball package as the octal adapter
// brings them to the socket: the chip runs only with both supplies up and
// both grounds at 0 V.
constexpr std::array<int, 2> kVccPins{15, 36}, kGndPins{16, 35};
constexpr std::uint8_t kWip = 0x01, kWel = 0x02;
constexpr std::uint64_t kPageProgramUs = 150, kSectorEraseUs = 25000, kBlockEraseUs = 220000, kChipEraseUs = 60000000,
                        kRegisterWriteUs = 1000;

using Kind = OctalKind;
using Op = OctalOp;

constexpr Op kOps[] = {
    {0x05, 0x05FA, Kind::Status, 0, true},       {0x9F, 0x9F60, Kind::Id, 0, true},
    {0x13, -1, Kind::ReadArray, 4, true},        {0x03, -1, Kind::ReadArray, 3, true},
    {-1, 0xEC13, Kind::ReadArray, 0, true},      {-1, 0xEE11, Kind::ReadArray, 0, true},
    {0x15, 0x15EA, Kind::ReadCr, 0, true},       {0x71, 0x718E, Kind::ReadCr2, 4, true},
    {0x06, 0x06F9, Kind::WriteEnable, 0, false}, {0x04, 0x04FB, Kind::WriteDisable, 0, false},
    {0x12, 0x12ED, Kind::PageProgram, 4, true},  {0x02, -1, Kind::PageProgram, 3, true},
    {0x21, 0x21DE, Kind::Erase4K, 4, true},      {0xDC, 0xDC23, Kind::Erase64K, 4, true},
    {0x60, 0x609F, Kind::ChipErase, 0, false},   {0xC7, 0xC738, Kind::ChipErase, 0, false},
    {0x01, 0x01FE, Kind::WriteReg, 0, true},     {0x72, 0x728D, Kind::WriteCr2, 4, true},
    {0x66, 0x6699, Kind::ResetEnable, 0, false}, {0x99, 0x9966, Kind::ResetDevice, 0, false},
};

const OctalFamily kMx25Family{kOps};

// Bytes the engine reads before the data, by interface (STR, DTR).
int Turnaround(const OctalFamily& f, Kind kind, int mode) {
    const std::size_t dtr = mode == kFrameOctalDtr ? 1 : 0;
    switch (kind) {
        case Kind::Id:
            return f.idSkip[dtr];
        case Kind::ReadArray:
            return f.readSkip[dtr];
        default:
            return f.otherSkip;
    }
}

class OctalNor : public ChipModel, public WideBusChip, public OctalNorChip {
public:
    explicit OctalNor(const OctalRow& row)
        : row_(row), fam_(row.family ? *row.family : kMx25Family), array_(row.bytes, 0xFF) {
        if (fam_.extension) ext_ = fam_.extension();
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // Package balls 3 and 24 supply, 4 and 23 ground: the socket pins above.
    ProbePins Probe() const override { return {24, {4, 23}, {3, 24}}; }
    std::uint64_t BusyUntilUs() const override { return busyUntil_; }

    void PinsChanged(SocketPins& s) override {
        const bool powered = Powered(s);
        if (!powered || s.DrivenLevel(kResetPin) == 0) Reset(!powered);
    }

    void FrameBegin(SocketPins& s, int mode) override {
        socket_ = &s;
        live_ = Powered(s) && s.DrivenLevel(kResetPin) != 0 && mode == mode_;
        bytes_.clear();
        op_.reset();
        header_ = 0;
        in_ = 0;
    }

    void FrameOut(std::uint8_t b) override {
        if (!live_) return;
        bytes_.push_back(b);
        if (!op_) Decode();
    }

    std::uint8_t FrameIn() override {
        if (!live_ || !op_ || bytes_.size() < header_) return 0xFF;
        const std::size_t i = in_++;
        const std::size_t skip = mode_ == kFrameSpi ? 0 : static_cast<std::size_t>(Turnaround(fam_, op_->kind, mode_));
        if (i < skip) return 0x00;
        return ReadByte(i - skip);
    }

    void FrameEnd(SocketPins& s) override {
        if (live_ && op_ && bytes_.size() >= header_) Execute(s);
        live_ = false;
        op_.reset();
    }

    void SetPowerUp(int mode) { powerUp_ = mode_ = mode; }
    int Mode() const { return mode_; }
    OctalNorExtension* Extension() const { return ext_.get(); }

    // OctalNorChip
    bool WriteEnabled() const override { return (sr_ & kWel) != 0; }
    void SetWriteEnabled(bool on) override {
        sr_ = static_cast<std::uint8_t>(on ? (sr_ | kWel) : (sr_ & ~kWel));
    }
    bool IsBusy() const override { return Busy(); }
    void BeginBusy(SocketPins& s, std::uint64_t us) override { busyUntil_ = s.NowUs() + us; }
    void SetMode(int mode) override { mode_ = mode; }
    int PowerUpMode() const override { return powerUp_; }
    std::uint8_t StatusByte() const override { return Status(); }
    void SetStatusBits(std::uint8_t bits) override {
        sr_ = static_cast<std::uint8_t>((sr_ & 0x03) | (bits & 0xFC));
    }

private:
    bool Powered(SocketPins& s) {
        if (!BusChipPower(s, kSignals, row_.minMv, row_.maxMv, "octal flash", damaged_)) return false;
        for (int p : kVccPins)
            if (s.Millivolts(p) < row_.minMv) return false;
        for (int p : kGndPins)
            if (s.Millivolts(p) != 0) return false;
        return true;
    }
    bool Busy() const { return socket_ && (socket_->SocketFaults().chipNeverReady || socket_->NowUs() < busyUntil_); }

    void Reset(bool powerLoss) {
        mode_ = powerUp_;
        sr_ &= static_cast<std::uint8_t>(~kWel);
        resetEnabled_ = false;
        if (powerLoss) busyUntil_ = 0;
        if (ext_) ext_->Reset(*this, powerLoss);
    }
    bool Protected(std::uint32_t address, std::uint32_t length) const {
        return ext_ && ext_->Protected(address, length);
    }
    std::uint32_t Page() const {
        const std::uint32_t p = ext_ ? ext_->PageSize() : 0;
        return p ? p : fam_.page;
    }

    void Decode() {
        const bool octal = mode_ != kFrameSpi;
        if (octal && bytes_.size() < 2) return;
        const auto second = static_cast<std::uint8_t>(fam_.complement ? ~bytes_[0] : bytes_[0]);
        if (octal && bytes_[1] != second) {
            live_ = false;  // not a command of this interface
            return;
        }
        const int code = octal ? (bytes_[0] << 8) | bytes_[1] : bytes_[0];
        for (const Op& op : fam_.ops) {
            if ((octal ? op.octal : op.spi) != code) continue;
            op_ = op;
            code_ = code;
            const int spiAddr = op.spiAddr >= 0 ? op.spiAddr : (ext_ ? ext_->SpiAddrBytes() : 3);
            const int addr = octal ? (op.octalAddr ? 4 : 0) : spiAddr;
            cmdLen_ = octal ? 2u : 1u;
            addrLen_ = static_cast<std::size_t>(addr);
            header_ = cmdLen_ + addrLen_;
            return;
        }
        live_ = false;
    }

    std::uint32_t Address() const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < addrLen_; ++i) a = (a << 8) | bytes_[cmdLen_ + i];
        return a;
    }
    std::span<const std::uint8_t> DataBytes() const {
        return std::span<const std::uint8_t>(bytes_).subspan(std::min(header_, bytes_.size()));
    }

    std::uint8_t Status() const { return static_cast<std::uint8_t>(sr_ | (Busy() ? kWip : 0)); }

    std::uint8_t ReadByte(std::size_t i) {
        const bool dtr = mode_ == kFrameOctalDtr && fam_.dtrIdTwice;
        switch (op_->kind) {
            case Kind::Ext:
                return ext_ ? ext_->Output(*this, code_, Address(), i) : 0xFF;
            case Kind::Status:
                return Status();
            case Kind::Id: {
                std::uint8_t dev2 = row_.dev2;
                if (socket_->SocketFaults().wrongId) dev2 = static_cast<std::uint8_t>(dev2 ^ 0xFF);
                const std::array<std::uint8_t, 3> id{fam_.maker, row_.dev1, dev2};
                return id[(dtr ? i / 2 : i) % 3];
            }
            case Kind::ReadCr:
                return cr_;
            case Kind::ReadCr2:
                return Address() == 0 ? cr2Mode_ : 0;
            case Kind::ReadArray: {
                if (Busy()) return 0xFF;
                const std::size_t k = mode_ == kFrameOctalDtr && row_.dtrSwap ? (i ^ 1) : i;
                const std::size_t at = (Address() + k) % array_.size();
                std::uint8_t v = array_[at];
                const auto& f = socket_->SocketFaults();
                if (f.stuckBitMask && f.stuckBitAddr == at) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
                return v;
            }
            default:
                return 0xFF;
        }
    }

    void Execute(SocketPins& s) {
        const Kind kind = op_->kind;
        const bool enabled = (sr_ & kWel) && !Busy();
        const auto data = DataBytes();
        if (kind != Kind::ResetDevice) {
            const bool enable = kind == Kind::ResetEnable;
            if (!enable) resetEnabled_ = false;
            if (enable) resetEnabled_ = true;
        }
        switch (kind) {
            case Kind::Ext:
                if (ext_) ext_->Execute(*this, s, code_, Address(), data);
                return;
            case Kind::WriteEnable:
                if (!Busy()) sr_ |= kWel;
                return;
            case Kind::WriteDisable:
                sr_ &= static_cast<std::uint8_t>(~kWel);
                return;
            case Kind::ResetDevice:
                if (resetEnabled_ && !Busy()) Reset(false);
                resetEnabled_ = false;
                return;
            case Kind::PageProgram:
                if (!enabled || data.empty()) break;
                Program(s, Address(), data);
                break;
            case Kind::Erase4K:
                if (enabled && !Protected(Address() & ~0xFFFu, 0x1000))
                    Erase(s, Address() & ~0xFFFu, 0x1000, kSectorEraseUs);
                break;
            case Kind::Erase64K:
                if (enabled && !Protected(Address() & ~0xFFFFu, 0x10000))
                    Erase(s, Address() & ~0xFFFFu, 0x10000, kBlockEraseUs);
                break;
            case Kind::ChipErase:
                if (enabled && !Protected(0, static_cast<std::uint32_t>(array_.size())))
                    Erase(s, 0, static_cast<std::uint32_t>(array_.size()), kChipEraseUs);
                break;
            case Kind::WriteReg:
                if (!enabled || data.empty()) break;
                if (mode_ == kFrameSpi) {
                    sr_ = static_cast<std::uint8_t>((sr_ & 0x03) | (data[0] & 0xFC));
                    if (data.size() > 1) cr_ = data[1];
                } else if (Address() == 0) {
                    sr_ = static_cast<std::uint8_t>((sr_ & 0x03) | (data[0] & 0xFC));
                } else if (Address() == 1) {
                    cr_ = data[0];  // in DTR the second byte of the pair is not used
                }
                busyUntil_ = s.NowUs() + kRegisterWriteUs;
                break;
            case Kind::WriteCr2:
                if (!enabled || data.empty()) break;
                if (Address() == 0) {
                    cr2Mode_ = static_cast<std::uint8_t>(data[0] & 0x03);
                    mode_ = cr2Mode_ == 1 ? kFrameOctalStr : cr2Mode_ == 2 ? kFrameOctalDtr : kFrameSpi;
                }
                break;
            default:
                return;
        }
        sr_ &= static_cast<std::uint8_t>(~kWel);
    }

    void Program(SocketPins& s, std::uint32_t a, std::span<const std::uint8_t> data) {
        const bool dtrSwap = mode_ == kFrameOctalDtr && row_.dtrSwap;
        const std::uint32_t page = Page();
        const std::uint32_t base = a & ~(page - 1);
        if (Protected(base, page)) return;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const std::size_t k = dtrSwap ? (i ^ 1) : i;
            const std::uint32_t at = base + ((a + static_cast<std::uint32_t>(k)) & (page - 1));
            if (at < array_.size()) array_[at] &= data[i];
        }
        busyUntil_ = s.NowUs() + kPageProgramUs;
    }

    void Erase(SocketPins& s, std::uint32_t first, std::uint32_t n, std::uint64_t us) {
        const std::size_t from = std::min<std::size_t>(first, array_.size());
        const std::size_t to = std::min<std::size_t>(from + n, array_.size());
        std::fill(array_.begin() + static_cast<std::ptrdiff_t>(from), array_.begin() + static_cast<std::ptrdiff_t>(to),
                  0xFF);
        busyUntil_ = s.NowUs() + us;
    }

    OctalRow row_;
    const OctalFamily& fam_;
    std::unique_ptr<OctalNorExtension> ext_;
    int code_ = 0;
    std::vector<std::uint8_t> array_;
    SocketPins* socket_ = nullptr;
    int powerUp_ = kFrameSpi, mode_ = kFrameSpi;
    std::uint8_t sr_ = 0, cr_ = 7, cr2Mode_ = 0;
    bool resetEnabled_ = false;
    std::uint64_t busyUntil_ = 0;
    bool live_ = false;
    std::vector<std::uint8_t> bytes_;
    std::optional<Op> op_;
    std::size_t header_ = 0, cmdLen_ = 0, addrLen_ = 0, in_ = 0;
    bool damaged_ = false;
};

constexpr int k18Min = 1650, k18Max = 2000, k33Min = 2700, k33Max = 3600;
// Identifier bytes from the maker's data sheets.
const ChipModelRegistrar k1("MX25LM51245G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x4000000, 0x85, 0x3A, k33Min, k33Max, true});
});
const ChipModelRegistrar k2("MX25UM25345G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x2000000, 0x83, 0x39, k18Min, k18Max, false});
});
const ChipModelRegistrar k3("MX25UW6345G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x800000, 0x84, 0x37, k18Min, k18Max, false});
});
const ChipModelRegistrar k4("MX25UW12345G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x1000000, 0x84, 0x38, k18Min, k18Max, false});
});
const ChipModelRegistrar k5("MX25UW25345G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x2000000, 0x84, 0x39, k18Min, k18Max, false});
});
const ChipModelRegistrar k6("MX25UW51345G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x4000000, 0x84, 0x3A, k18Min, k18Max, false});
});
const ChipModelRegistrar k7("MX25UW51245G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x4000000, 0x81, 0x3A, k18Min, k18Max, false});
});
const ChipModelRegistrar k8("MX66LM1G45G", [] {
    return std::make_unique<OctalNor>(OctalRow{0x8000000, 0x85, 0x3B, k33Min, k33Max, true});
});

}  // namespace

bool SetOctalPowerUpMode(ChipModel& chip, int mode) {
    auto* o = dynamic_cast<OctalNor*>(&chip);
    if (!o) return false;
    o->SetPowerUp(mode);
    return true;
}

int OctalMode(const ChipModel& chip) {
    const auto* o = dynamic_cast<const OctalNor*>(&chip);
    return o ? o->Mode() : -1;
}

OctalNorExtension* OctalExtension(ChipModel& chip) {
    auto* o = dynamic_cast<OctalNor*>(&chip);
    return o ? o->Extension() : nullptr;
}

std::unique_ptr<ChipModel> MakeOctalNor(const OctalRow& row) { return std::make_unique<OctalNor>(row); }

}  // namespace fennick::sim
