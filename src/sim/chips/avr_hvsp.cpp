// The small AVR parts in 8- and 14-pin packages on their high-voltage serial
// programming interface, and the 8-pin AT90S parts (and the ATtiny22) on
// their low-voltage serial one as well.
//
// High voltage: with VCC at 4.5-5.5 V and 11.5-12.5 V on RESET the part
// enters programming mode, provided its Prog_enable pins (SDI, SII, SDO; on
// the 14-pin parts PA0-PA2) are not high at that moment. Each rising SCI
// edge clocks one bit of an 11-bit frame: a start bit, eight bits of SDI and
// SII, most significant first, and two closing bits. The instruction byte
// on SII drives the parallel programming lines (XA1:XA0 bits 6-5, BS1 bit
// 4, WR bit 3 and OE bit 2 low active, BS2 bit 1, PAGEL bit 0): a frame with
// XA not 11 loads SDI as address, data or command; a frame with XA 11 gives
// a PAGEL rise (latch into the page buffer), a falling WR (start the
// command: erase, fuse, lock, flash page or byte, EEPROM page or byte) or OE
// low (the selected byte goes to the output register). The output register
// shifts out on SDO during the next frame: bit 7 after its start edge, one
// bit after each of the next seven. Otherwise SDO reads low while a write
// runs and high when it is done.
//
// Low voltage (AT90S kind): with VCC up, RESET low and SPIEN programmed the
// part takes four-byte instructions on MOSI with SCK; after "AC 53" it
// reads and writes flash and EEPROM bytes, erases and sets lock bits, and
// answers reads in the fourth byte on MISO.
//
// Lock bits: lock bit 1 stops further writes of flash, EEPROM and fuses,
// lock bit 2 with it also reads of flash and EEPROM (FFh). Chip erase clears
// flash, EEPROM (unless EESAVE is programmed) and the lock bits, not the
// fuses. Unimplemented fuse bits read 1.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// Package pins of the roles.
struct HvspPackage {
    int pins;
    int reset, sci, sdi, sii, sdo, vcc, gnd;
    std::array<int, 3> progEnable;  // further pins that must not be high at entry (0: none)
    int mosi, miso, sck;            // the low-voltage front (AT90S kind)
};
const HvspPackage kPkg8 = {8, 1, 2, 5, 6, 7, 8, 4, {0, 0, 0}, 5, 6, 7};
// SCI on package pin 3: the stand-in of the clock variant of the ATtiny1x record.
const HvspPackage kPkg8Sci3 = {8, 1, 3, 5, 6, 7, 8, 4, {0, 0, 0}, 5, 6, 7};
const HvspPackage kPkg14 = {14, 4, 2, 7, 8, 9, 1, 14, {13, 12, 11}, 0, 0, 0};

// Where the lock bits sit: in the lock byte written (both fronts) and in
// the byte that the lock read returns.
struct LockLayout {
    int writeLb1, writeLb2;
    int readLb1, readLb2;
    bool fuseInLock;  // the lock read also carries the fuse bits (AT90S kind)
};
constexpr LockLayout kLockLow = {0, 1, 0, 1, false};     // ATtiny2x, ATtiny13
constexpr LockLayout kLockTiny1x = {1, 2, 1, 2, false};  // ATtiny11/12/15
constexpr LockLayout kLockAt90s = {1, 2, 7, 6, true};    // AT90S2323/2343, ATtiny22

struct Times {
    std::uint64_t flash, eeprom, fuse, erase;  // us
};
// The flash, EEPROM and erase times of the ATtiny2x row and the whole
// AT90S row are the serial-programming write delays the parts' device data
// on this machine lists (the ATtiny13 takes 4.0 ms to erase there). The
// ATtiny2x fuse time (listed as 9.0 ms, a serial-programming margin) and
// the whole ATtiny1x row are unconfirmed.
constexpr Times kTimesTiny2x = {4500, 4000, 4500, 4500};
constexpr Times kTimesTiny1x = {4500, 4000, 4500, 4500};  // unconfirmed
constexpr Times kTimesAt90s = {9000, 9000, 9000, 18000};

struct HvspPart {
    const char* name;
    const HvspPackage* pkg;
    std::uint32_t flashBytes;
    std::uint32_t pageWords;  // 0: byte-wise flash
    std::uint32_t eepromBytes;
    std::uint32_t eepromPage;  // 0: byte-wise EEPROM
    std::array<std::uint8_t, 3> signature;
    // Low, high, extended fuse byte as shipped: the ATtiny rows agree with
    // the default fuse values of the parts' C library headers on this
    // machine; the AT90S rows' are unconfirmed (those headers list FFh,
    // SPIEN unprogrammed, which no part is shipped with).
    std::array<std::uint8_t, 3> factory;
    std::array<std::uint8_t, 3> used;  // implemented bits of each
    int eesaveFuse;                    // fuse byte that holds EESAVE (-1: none)
    std::uint8_t eesaveMask;
    LockLayout lock;
    bool lowVoltage;  // the low-voltage serial front
    Times times;
    std::uint8_t calibration;  // a value of ours; each chip has its own
    int sciPulses = 1;         // SCI rising edges per serial bit
};

const HvspPart kParts[] = {
    {"ATtiny25", &kPkg8, 2048, 16, 128, 4, {0x1E, 0x91, 0x08}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 1, 0x40,
     kLockLow, false, kTimesTiny2x, 0x5C},
    {"ATtiny45", &kPkg8, 4096, 32, 256, 4, {0x1E, 0x92, 0x06}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 1, 0x40,
     kLockLow, false, kTimesTiny2x, 0x5C},
    {"ATtiny85", &kPkg8, 8192, 32, 512, 4, {0x1E, 0x93, 0x0B}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 1, 0x40,
     kLockLow, false, kTimesTiny2x, 0x5C},
    {"ATtiny24", &kPkg14, 2048, 16, 128, 4, {0x1E, 0x91, 0x0B}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 1, 0x40,
     kLockLow, false, kTimesTiny2x, 0x5C},
    {"ATtiny44", &kPkg14, 4096, 32, 256, 4, {0x1E, 0x92, 0x07}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 1, 0x40,
     kLockLow, false, kTimesTiny2x, 0x5C},
    {"ATtiny84", &kPkg14, 8192, 32, 512, 4, {0x1E, 0x93, 0x0C}, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}, 1, 0x40,
     kLockLow, false, kTimesTiny2x, 0x5C},
    {"ATtiny13", &kPkg8, 1024, 16, 64, 4, {0x1E, 0x90, 0x07}, {0x6A, 0xFF, 0xFF}, {0xFF, 0x1F, 0x00}, 0, 0x40,
     kLockLow, false, kTimesTiny2x, 0x52},
    // ATtiny11/12/15: the signatures, the 1 KB flash, the 64-byte EEPROM of
    // the ATtiny12 and ATtiny15 and the lock bits in bits 1 and 2 of the
    // lock byte agree with the parts' device data on this machine (the
    // programmer tool's list gives 64 EEPROM bytes for the ATtiny11 too; the
    // record and the C library headers give it none, and so does this row).
    // The implemented fuse bits are the ones the record's Security compares
    // (1Fh, FFh, F3h, ATtiny22 21h) and the others read 1, as it writes them
    // (E0h, 0Ch, DEh). Shipped: the ATtiny11 with CKSEL 100 (internal RC),
    // RSTDISBL and FSTRT unprogrammed (FCh); the ATtiny12 with CKSEL 0010,
    // SPIEN and BODLEVEL programmed (52h); the ATtiny15 with CKSEL 00 and
    // SPIEN programmed (DCh); the ATtiny22 with SPIEN programmed (DFh).
    {"ATtiny11", &kPkg8, 1024, 0, 0, 0, {0x1E, 0x90, 0x04}, {0xFC, 0xFF, 0xFF}, {0x1F, 0x00, 0x00}, -1, 0,
     kLockTiny1x, false, kTimesTiny1x, 0xFF},
    {"ATtiny12", &kPkg8, 1024, 0, 64, 0, {0x1E, 0x90, 0x05}, {0x52, 0xFF, 0xFF}, {0xFF, 0x00, 0x00}, -1, 0,
     kLockTiny1x, false, kTimesTiny1x, 0x50},
    {"ATtiny15", &kPkg8, 1024, 0, 64, 0, {0x1E, 0x90, 0x06}, {0xDC, 0xFF, 0xFF}, {0xF3, 0x00, 0x00}, -1, 0,
     kLockTiny1x, false, kTimesTiny1x, 0x50},
    {"ATtiny22", &kPkg8, 2048, 0, 128, 0, {0x1E, 0x91, 0x06}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, -1, 0,
     kLockAt90s, true, kTimesAt90s, 0xFF},
    {"AT90S2343", &kPkg8, 2048, 0, 128, 0, {0x1E, 0x91, 0x03}, {0xDE, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, -1, 0,
     kLockAt90s, true, kTimesAt90s, 0xFF},
    {"AT90S2323", &kPkg8, 2048, 0, 128, 0, {0x1E, 0x91, 0x02}, {0xDF, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, -1, 0,
     kLockAt90s, true, kTimesAt90s, 0xFF},
    // Stand-in of our own for the ATtiny1x record's clock variant: the
    // ATtiny12 kind clocked on pin 3, one serial bit per sixteen SCI pulses;
    // the third signature byte (C1h) is ours.
    {"AVR154-8P-C1", &kPkg8Sci3, 1024, 0, 64, 0, {0x1E, 0x90, 0xC1}, {0x52, 0xFF, 0xFF}, {0xFF, 0x00, 0x00}, -1, 0,
     kLockTiny1x, false, kTimesTiny1x, 0x50, 16},
};

constexpr int kVccMinMv = 4500, kVccMaxMv = 6000, kVccSpiMinMv = 2700, kResetMinMv = 11500,
              kResetProgMaxMv = 12500, kResetMaxMv = 13000, kResetLowMv = 500;
constexpr std::uint8_t kSpienMask = 0x20;  // AT90S kind: fuse bit 5, 0 = programmed

class AvrHvspChip : public ChipModel {
public:
    explicit AvrHvspChip(const HvspPart& part)
        : part_(part), pk_(*part.pkg), flash_(part.flashBytes, 0xFF), eeprom_(part.eepromBytes, 0xFF) {
        for (std::size_t i = 0; i < 3; ++i) fuses_[i] = static_cast<std::uint8_t>(part.factory[i] | ~part.used[i]);
        pageBuf_.assign(std::max<std::uint32_t>(part.pageWords, 1), 0xFFFF);
        eepromBuf_.assign(std::max<std::uint32_t>(part.eepromPage, 1), -1);
    }

    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override { return {pk_.pins, {pk_.gnd}, {pk_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(pk_.vcc));
        const bool grounded = s.Millivolts(Sock(pk_.gnd)) == 0;
        const int reset = s.Millivolts(Sock(pk_.reset));
        if ((vcc > kVccMaxMv || reset > kResetMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(part_.name) + ": VCC above 6 V or RESET above 13 V");
        }
        const bool hvMode = grounded && vcc >= kVccMinMv && reset >= kResetMinMv && reset <= kResetProgMaxMv;
        if (hvMode && !hvMode_) EnterHv(s);
        hvMode_ = hvMode;
        const bool spiMode = part_.lowVoltage && grounded && vcc >= kVccSpiMinMv && reset < kResetLowMv &&
                             (fuses_[0] & kSpienMask) == 0;
        if (spiMode && !spiMode_) EnterSpi();
        spiMode_ = spiMode;

        if (hvMode_ && hvEntered_) {
            Hv(s);
        } else if (spiMode_) {
            Spi(s);
        } else {
            Release(s);
        }
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, pk_.pins); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }
    bool Busy(SocketPins& s) const { return s.NowUs() < busyUntil_; }
    void StartBusy(SocketPins& s, std::uint64_t us, std::int64_t arrayAddr) {
        const auto& f = s.SocketFaults();
        const bool stuck = f.chipNeverReady || (f.chipNeverReadyFrom >= 0 && arrayAddr >= f.chipNeverReadyFrom);
        busyUntil_ = stuck ? ~std::uint64_t{0} : s.NowUs() + us;
    }
    void Release(SocketPins& s) {
        s.Drive(Sock(pk_.sdo), -1);
        if (pk_.miso) s.Drive(Sock(pk_.miso), -1);
    }

    // Lock state, 1 = unprogrammed.
    bool WritesLocked() const { return !lb1_; }
    bool ReadsLocked() const { return !lb1_ && !lb2_; }
    void WriteLockByte(std::uint8_t v) {
        if (((v >> part_.lock.writeLb1) & 1) == 0) lb1_ = false;
        if (((v >> part_.lock.writeLb2) & 1) == 0) lb2_ = false;
    }
    std::uint8_t LockRead() const {
        std::uint8_t v = part_.lock.fuseInLock ? static_cast<std::uint8_t>(fuses_[0] | ~part_.used[0]) : 0xFF;
        if (!lb1_) v = static_cast<std::uint8_t>(v & ~(1u << part_.lock.readLb1));
        if (!lb2_) v = static_cast<std::uint8_t>(v & ~(1u << part_.lock.readLb2));
        return v;
    }

    std::uint8_t FlashRead(SocketPins& s, std::uint32_t byteAddr) const {
        if (ReadsLocked()) return 0xFF;
        const std::uint32_t b = byteAddr % part_.flashBytes;
        std::uint8_t v = flash_[b];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && b == f.stuckBitAddr % part_.flashBytes) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }
    std::uint8_t EepromRead(std::uint32_t addr) const {
        if (ReadsLocked() || part_.eepromBytes == 0) return 0xFF;
        return eeprom_[addr % part_.eepromBytes];
    }
    std::uint8_t Signature(SocketPins& s, std::uint32_t i) const {
        std::uint8_t v = i < 3 ? part_.signature[i] : 0xFF;
        if (i == 1 && s.SocketFaults().wrongId) v = static_cast<std::uint8_t>(v ^ 0x5A);
        return v;
    }
    void ProgramFlashByte(std::uint32_t byteAddr, std::uint8_t v) {
        if (WritesLocked()) return;
        auto& c = flash_[byteAddr % part_.flashBytes];
        c = static_cast<std::uint8_t>(c & v);  // programming only clears bits
    }
    void ChipErase() {
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        const bool eesave = part_.eesaveFuse >= 0 && (fuses_[static_cast<std::size_t>(part_.eesaveFuse)] & part_.eesaveMask) == 0;
        if (!eesave) std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
        lb1_ = lb2_ = true;
    }

    // ---- High-voltage serial front ----

    void EnterHv(SocketPins& s) {
        bool enable = s.DrivenLevel(Sock(pk_.sdi)) != 1 && s.DrivenLevel(Sock(pk_.sii)) != 1 &&
                      s.DrivenLevel(Sock(pk_.sdo)) != 1;
        for (int p : pk_.progEnable)
            if (p) enable = enable && s.DrivenLevel(Sock(p)) != 1;
        hvEntered_ = enable;
        bit_ = 0;
        sdiIn_ = siiIn_ = 0;
        outPending_ = false;
        lastSii_ = 0x6C;
        command_ = 0;
        sciWas_ = Level(s, pk_.sci);
        sciEdges_ = 0;
    }

    void Hv(SocketPins& s) {
        const int sci = Level(s, pk_.sci);
        if (sci && !sciWas_ && ++sciEdges_ % part_.sciPulses == 0) ClockEdge(s);
        sciWas_ = sci;
        int sdo = Busy(s) ? 0 : 1;
        if (outPending_ && bit_ >= 1 && bit_ <= 8) sdo = (out_ >> (8 - bit_)) & 1;
        s.Drive(Sock(pk_.sdo), sdo);
    }

    void ClockEdge(SocketPins& s) {
        ++bit_;
        if (bit_ >= 2 && bit_ <= 9) {
            sdiIn_ = static_cast<std::uint8_t>(sdiIn_ << 1 | Level(s, pk_.sdi));
            siiIn_ = static_cast<std::uint8_t>(siiIn_ << 1 | Level(s, pk_.sii));
        }
        if (bit_ < 11) return;
        bit_ = 0;
        outPending_ = false;
        if (!Busy(s)) Frame(s, sdiIn_, siiIn_);
        lastSii_ = siiIn_;
        sdiIn_ = siiIn_ = 0;
    }

    std::uint32_t Address() const { return (static_cast<std::uint32_t>(addrHigh_) << 8) | addrLow_; }

    void Frame(SocketPins& s, std::uint8_t sdi, std::uint8_t sii) {
        const int xa = (sii >> 5) & 3;
        const bool bs1 = sii & 0x10, bs2 = sii & 0x02;
        switch (xa) {
            case 0: (bs1 ? addrHigh_ : addrLow_) = sdi; return;
            case 1: (bs1 ? dataHigh_ : dataLow_) = sdi; return;
            case 2:
                command_ = sdi;
                std::fill(pageBuf_.begin(), pageBuf_.end(), 0xFFFF);
                std::fill(eepromBuf_.begin(), eepromBuf_.end(), -1);
                return;
            default: break;
        }
        if ((sii & 0x01) && !(lastSii_ & 0x01)) Latch(bs1);
        if (!(sii & 0x08) && (lastSii_ & 0x08)) Write(s, bs1, bs2);
        if (!(sii & 0x04)) {
            out_ = Output(s, bs1, bs2);
            outPending_ = true;
        }
    }

    void Latch(bool bs1) {
        if (command_ == 0x10 && part_.pageWords) {
            auto& w = pageBuf_[addrLow_ % part_.pageWords];
            w = static_cast<std::uint16_t>((w & 0xFF00) | dataLow_);
            if (bs1) w = static_cast<std::uint16_t>((w & 0x00FF) | (dataHigh_ << 8));
        } else if (command_ == 0x11 && part_.eepromPage) {
            eepromBuf_[Address() % part_.eepromPage] = dataLow_;
        }
    }

    void Write(SocketPins& s, bool bs1, bool bs2) {
        switch (command_) {
            case 0x80:
                ChipErase();
                StartBusy(s, part_.times.erase, -1);
                return;
            case 0x40: {
                const std::size_t i = bs1 ? 1 : bs2 ? 2 : 0;
                if (!WritesLocked()) fuses_[i] = static_cast<std::uint8_t>(dataLow_ | ~part_.used[i]);
                StartBusy(s, part_.times.fuse, -1);
                return;
            }
            case 0x20:
                WriteLockByte(dataLow_);
                StartBusy(s, part_.times.fuse, -1);
                return;
            case 0x10: {
                if (part_.pageWords == 0) {
                    const std::uint32_t b = Address() * 2 + (bs1 ? 1 : 0);
                    ProgramFlashByte(b, bs1 ? dataHigh_ : dataLow_);
                    StartBusy(s, part_.times.flash, static_cast<std::int64_t>(b % part_.flashBytes));
                    return;
                }
                const std::uint32_t base = Address() / part_.pageWords * part_.pageWords;
                for (std::uint32_t i = 0; i < part_.pageWords; ++i) {
                    ProgramFlashByte((base + i) * 2, static_cast<std::uint8_t>(pageBuf_[i]));
                    ProgramFlashByte((base + i) * 2 + 1, static_cast<std::uint8_t>(pageBuf_[i] >> 8));
                }
                std::fill(pageBuf_.begin(), pageBuf_.end(), 0xFFFF);
                StartBusy(s, part_.times.flash, static_cast<std::int64_t>((base * 2) % part_.flashBytes));
                return;
            }
            case 0x11: {
                if (part_.eepromBytes == 0) return;
                if (!WritesLocked()) {
                    if (part_.eepromPage == 0) {
                        eeprom_[Address() % part_.eepromBytes] = dataLow_;
                    } else {
                        const std::uint32_t base = Address() / part_.eepromPage * part_.eepromPage;
                        for (std::uint32_t i = 0; i < part_.eepromPage; ++i)
                            if (eepromBuf_[i] >= 0)
                                eeprom_[(base + i) % part_.eepromBytes] = static_cast<std::uint8_t>(eepromBuf_[i]);
                    }
                }
                std::fill(eepromBuf_.begin(), eepromBuf_.end(), -1);
                StartBusy(s, part_.times.eeprom, -1);
                return;
            }
            default: return;  // a read command: WR does nothing
        }
    }

    std::uint8_t Output(SocketPins& s, bool bs1, bool bs2) const {
        switch (command_) {
            case 0x02: return FlashRead(s, Address() * 2 + (bs1 ? 1 : 0));
            case 0x03: return EepromRead(Address());
            case 0x08: return bs1 ? part_.calibration : Signature(s, addrLow_);
            case 0x04:
                if (bs1 && bs2) return fuses_[1];
                if (bs2) return fuses_[2];
                if (bs1) return LockRead();
                return fuses_[0];
            default: return 0xFF;
        }
    }

    // ---- Low-voltage serial front ----

    void EnterSpi() {
        spiBits_ = 0;
        spiIn_ = 0;
        spiEnabled_ = false;
        sckWas_ = false;
    }

    void Spi(SocketPins& s) {
        const int sck = Level(s, pk_.sck);
        if (sck && !sckWas_) SpiEdge(s);
        sckWas_ = sck;
    }

    void SpiEdge(SocketPins& s) {
        spiIn_ = spiIn_ << 1 | static_cast<std::uint32_t>(Level(s, pk_.mosi));
        ++spiBits_;
        if (spiBits_ == 24) {
            spiOut_ = SpiRead(s, spiIn_);
            s.Drive(Sock(pk_.miso), (spiOut_ >> 7) & 1);
        } else if (spiBits_ > 24 && spiBits_ < 32) {
            s.Drive(Sock(pk_.miso), (spiOut_ >> (31 - spiBits_)) & 1);
        } else if (spiBits_ == 32) {
            SpiExecute(s, spiIn_);
            spiBits_ = 0;
            spiIn_ = 0;
        }
    }

    std::uint8_t SpiRead(SocketPins& s, std::uint32_t first3) const {
        if (!spiEnabled_ || Busy(s)) return 0xFF;
        const auto op = static_cast<std::uint8_t>(first3 >> 16);
        const std::uint32_t word = first3 & 0xFFFF;
        switch (op) {
            case 0x20: return FlashRead(s, word * 2);
            case 0x28: return FlashRead(s, word * 2 + 1);
            case 0xA0: return EepromRead(first3 & 0xFF);
            case 0x30: return Signature(s, first3 & 0x03);
            default: return 0xFF;
        }
    }

    void SpiExecute(SocketPins& s, std::uint32_t in) {
        const auto b1 = static_cast<std::uint8_t>(in >> 24), b2 = static_cast<std::uint8_t>(in >> 16);
        const std::uint32_t word = (in >> 8) & 0xFFFF;
        if (b1 == 0xAC && b2 == 0x53) {
            spiEnabled_ = true;
            return;
        }
        if (!spiEnabled_ || Busy(s)) return;
        const auto data = static_cast<std::uint8_t>(in);
        switch (b1) {
            case 0xAC:
                if ((b2 & 0xE0) == 0x80) {
                    ChipErase();
                    StartBusy(s, part_.times.erase, -1);
                } else if ((b2 & 0xE0) == 0xE0) {
                    WriteLockByte(b2);
                    StartBusy(s, part_.times.fuse, -1);
                }
                return;
            case 0x40:
            case 0x48: {
                const std::uint32_t b = word * 2 + (b1 == 0x48 ? 1 : 0);
                ProgramFlashByte(b, data);
                StartBusy(s, part_.times.flash, static_cast<std::int64_t>(b % part_.flashBytes));
                return;
            }
            case 0xC0:
                if (!WritesLocked() && part_.eepromBytes) eeprom_[(in >> 8 & 0xFF) % part_.eepromBytes] = data;
                StartBusy(s, part_.times.eeprom, -1);
                return;
            default: return;
        }
    }

    const HvspPart& part_;
    const HvspPackage& pk_;
    std::vector<std::uint8_t> flash_, eeprom_;
    std::array<std::uint8_t, 3> fuses_{};
    bool lb1_ = true, lb2_ = true;
    std::vector<std::uint16_t> pageBuf_;
    std::vector<int> eepromBuf_;
    std::uint64_t busyUntil_ = 0;
    bool damaged_ = false;
    // High-voltage front.
    bool hvMode_ = false, hvEntered_ = false;
    int sciWas_ = 0, sciEdges_ = 0;
    int bit_ = 0;
    std::uint8_t sdiIn_ = 0, siiIn_ = 0, lastSii_ = 0x6C;
    std::uint8_t out_ = 0xFF;
    bool outPending_ = false;
    std::uint8_t command_ = 0, addrLow_ = 0, addrHigh_ = 0, dataLow_ = 0xFF, dataHigh_ = 0xFF;
    // Low-voltage front.
    bool spiMode_ = false, spiEnabled_ = false, sckWas_ = false;
    int spiBits_ = 0;
    std::uint32_t spiIn_ = 0;
    std::uint8_t spiOut_ = 0xFF;
};

// The same part under the catalogue's two spellings, where they differ.
struct Registrations {
    Registrations() {
        for (const HvspPart& p : kParts) {
            std::string upper = p.name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto make = [&p] { return std::make_unique<AvrHvspChip>(p); };
            RegisterChipModel(p.name, make);
            if (upper != p.name) RegisterChipModel(upper, make);
        }
    }
};
const Registrations kRegistrations;

}  // namespace
}  // namespace fennick::sim
