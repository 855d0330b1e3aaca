#include "algo/parallel/jedec_byte_protect.h"

#include <algorithm>
#include <functional>

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "engine/reg_engine.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

// ---- The bus ----

void UsbRegisterJedecBus::Write(std::uint32_t address, std::uint32_t data, JedecForm form) {
    switch (form) {
        case JedecForm::Addr16Byte:
            WrAddr16Data8(address, static_cast<std::uint8_t>(data));
            break;
        case JedecForm::Addr32Byte:
            WrAddr32Data8(address, static_cast<std::uint8_t>(data));
            break;
        case JedecForm::Addr16Word:
            WrAddr16Data16(address, static_cast<std::uint16_t>(data));
            break;
        case JedecForm::Addr32Word:
            WrAddr32Data16(address, static_cast<std::uint16_t>(data));
            break;
    }
}
void UsbRegisterJedecBus::SetAddress(std::uint32_t address) { SetAddr32(address); }
void UsbRegisterJedecBus::SetAddressLow(std::uint8_t low) { HwFunc.WrReg(reg::kAddr0, low); }

int UsbRegisterJedecBus::Read(std::span<std::uint16_t> words) {
    // The logic reads in 512-byte blocks.
    constexpr int kBlockBytes = 512;
    const int bytes = std::max(kBlockBytes, static_cast<int>(words.size() * 2));
    if (USB_RdRom(bytes) != 1) return -1;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = UsbRbWord(static_cast<int>(i));
    return 1;
}
void UsbRegisterJedecBus::Pin(int pin, int level) { HwFunc.SetPin(pin, level); }
void UsbRegisterJedecBus::HighVoltage(int pin, bool on) { HwFunc.VppPin(pin, on ? 1 : 0); }
void UsbRegisterJedecBus::Latch(int latch, int value) { HwFunc.WrReg(latch, value); }
void UsbRegisterJedecBus::Level(int channel, int level) { HwFunc.SetLevel(channel, level); }
void UsbRegisterJedecBus::DelayUs(std::uint32_t us) { HwFunc.Delay(us); }
void UsbRegisterJedecBus::DelayMs(std::uint32_t ms) { HwFunc.DelayMs(ms); }

namespace {

// Makers (rows of the maker table) with their own timings or addresses.
constexpr int kMfgHynix = 21, kMfgSt = 49, kMfgAlliance = 70, kMfgEon = 80;

// Register 3 carries CE#, register 4 the write pulse.
constexpr int kCeReg = 3, kCeLow = 254, kCeHigh = 255;
constexpr int kWeReg = 4, kWeLow = 11, kWeIdle = 47;

constexpr int kProtectTries = 25, kCmdProtectTries = 32;

using Bus = JedecBus;
constexpr JedecForm k16 = JedecForm::Addr16Byte, k32 = JedecForm::Addr32Byte;

void CeLow(Bus& b) { b.Latch(kCeReg, kCeLow); }
void CeHigh(Bus& b) { b.Latch(kCeReg, kCeHigh); }
void Vpp(Bus& b, int pin, bool on) { b.HighVoltage(pin, on); }
void WePulseUs(Bus& b, std::uint32_t us) {
    b.Latch(kWeReg, kWeLow);
    b.DelayUs(us);
    b.Latch(kWeReg, kWeIdle);
}
void WePulseMs(Bus& b, std::uint32_t ms) {
    b.Latch(kWeReg, kWeLow);
    b.DelayMs(ms);
    b.Latch(kWeReg, kWeIdle);
}
void ReadArray(Bus& b) { b.Write(0, kJedecReset, k32); }

// Bit 0 of the first word at the address set: 1 when it equals v, 0 when
// not, -1 when the transfer failed.
int BitIs(Bus& b, int v) {
    std::uint16_t w = 0;
    if (b.ReadWord(w) != 1) return -1;
    return static_cast<int>(w & 1) == v ? 1 : 0;
}
int BitAt(Bus& b, std::uint32_t a, int v) {
    b.SetAddress(a);
    return BitIs(b, v);
}

// Protect: for each handled group, the group's set-up, then tries until one
// verifies; a group that does not ends the routine with -1.
int EachGroup(const ProtectTarget& t, bool selectedOnly, int tries, const std::function<void(std::uint32_t)>& setup,
              const std::function<int(std::uint32_t)>& attempt) {
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (selectedOnly && (g >= t.marks.size() || !t.marks[g])) continue;
        const std::uint32_t G = t.groups[g];
        if (setup) setup(G);
        int r = 0;
        for (int k = 0; k < tries && r == 0; ++k) r = attempt(G);
        if (r != 1) return -1;
    }
    return 1;
}

// Unprotect: passes of one pulse, each followed by verifying the groups from
// the first one not yet verified; the pass that verifies the last one ends it.
// afterPass closes each pass (the supplies a pass raised for its verify).
int Passes(const ProtectTarget& t, int limit, const std::function<void(std::uint32_t)>& pulse,
           const std::function<int(std::uint32_t)>& verify, const std::function<void()>& afterPass = nullptr) {
    if (t.groups.empty()) return 1;
    std::size_t g = 0;
    for (int pass = 0; pass < limit; ++pass) {
        pulse(t.groups[g]);
        int r = 0;
        while (g < t.groups.size()) {
            r = verify(t.groups[g]);
            if (r <= 0) break;
            ++g;
        }
        if (afterPass) afterPass();
        if (r < 0) return -1;
        if (g == t.groups.size()) return 1;
    }
    return -1;
}

void SixCycles(Bus& b) {
    b.Write(0x555, 0xAA, k16);
    b.Write(0x2AA, 0x55, k16);
    b.Write(0x555, 0x80, k16);
    b.Write(0x555, 0xAA, k16);
    b.Write(0x2AA, 0x55, k16);
    b.Write(0x555, 0x20, k16);
}

// ---- Catalogue algorithms 72 and 6 ----

int CommandPoll(const ProtectTarget& t, bool progress) {
    return t.commandPoll ? t.commandPoll(progress) : PulseUntilPoll(128, 2, progress);
}

int ProtCmd72(Bus& b, const ProtectTarget& t, bool sel) {
    CeLow(b);
    const int r = EachGroup(t, sel, kCmdProtectTries, nullptr, [&](std::uint32_t G) {
        SixCycles(b);
        b.Write(G | 0x200, 0, k32);
        if (CommandPoll(t, false) != 1) return 0;
        return BitAt(b, G | 0x202, 1);
    });
    ReadArray(b);
    CeHigh(b);
    return r;
}

int UnprotCmd72(Bus& b, const ProtectTarget& t) {
    CeLow(b);
    int polled = 0;
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            SixCycles(b);
            b.Write(0x240, 0, k32);
            polled = CommandPoll(t, true);
        },
        // A confirmed abort ends the passes (reported as 3 below).
        [&](std::uint32_t G) { return polled == 3   ? -1
                                      : polled == 1 ? BitAt(b, G | 0x202, 0)
                                                    : 0; });
    ReadArray(b);
    CeHigh(b);
    return polled == 3 ? 3 : r;
}

void OeStart(Bus& b, const ProtectTarget& t, std::uint32_t last) {
    Vpp(b, t.oePin, true);
    b.DelayUs(10);
    CeLow(b);
    b.Write(0x555, 0xAA, k16);
    b.Write(0x2AA, 0x55, k16);
    b.Write(0x555, 0x24, k16);
    b.DelayUs(1);
    b.Write(last, 0x60, k32);
}
void OeEnd(Bus& b, const ProtectTarget& t) {
    Vpp(b, t.oePin, true);
    b.DelayUs(10);
    b.Write(0, 0x90, k32);
    b.Write(0, 0, k32);
    Vpp(b, t.oePin, false);
    b.DelayUs(100);
    CeHigh(b);
}

int ProtOe72(Bus& b, const ProtectTarget& t, bool sel) {
    OeStart(b, t, 0x22);
    const int r = EachGroup(t, sel, kProtectTries, nullptr, [&](std::uint32_t G) {
        Vpp(b, t.oePin, true);
        b.DelayUs(10);
        b.Write(G | 0x22, 0x60, k32);
        b.DelayUs(150);
        Vpp(b, t.oePin, false);
        b.DelayUs(100);
        b.Write(G | 2, 0x40, k32);
        return BitIs(b, 1);
    });
    OeEnd(b, t);
    return r;
}

int UnprotOe72(Bus& b, const ProtectTarget& t) {
    OeStart(b, t, 0x62);
    const int r = Passes(
        t, 1000,
        [&](std::uint32_t G) {
            b.Write(G | 0x62, 0x60, k32);
            Vpp(b, t.oePin, false);
            b.DelayMs(15);
            if (!t.verifyWriteEachGroup) b.Write(G | 0x42, 0x40, k32);
        },
        // Either 40h at each group, or a read again without a new address
        // where each 0 counts the next group.
        [&](std::uint32_t G) {
            if (t.verifyWriteEachGroup) b.Write(G | 0x42, 0x40, k32);
            return BitIs(b, 0);
        });
    OeEnd(b, t);
    return r;
}

// 12 V on A9, a write pulse with 12 V on OE#, per group at its own address.
struct A9ProtectForm {
    std::uint32_t bits;     // added to the group address
    bool slow;              // 5 ms around the pulse, CE# low first
    std::uint32_t pulseUs;  // 0: by maker (100 us Eon, else 200 us)
    std::uint32_t afterUs;  // after the pulse, before OE# goes off
    bool resetAfter;        // read-array cycle at the end
};

int A9Protect(Bus& b, const ProtectTarget& t, bool sel, const A9ProtectForm& f) {
    if (f.slow) {
        CeLow(b);
        Vpp(b, t.a9Pin, true);
        b.DelayUs(10);
    } else {
        if (f.bits == 0x800) b.SetAddress(2);
        Vpp(b, t.a9Pin, true);
        b.DelayUs(10);
        CeLow(b);
    }
    const std::uint32_t pulse = f.pulseUs ? f.pulseUs : (CurMfgNo == kMfgEon ? 100u : 200u);
    const int r = EachGroup(
        t, sel, kProtectTries, [&](std::uint32_t G) { b.SetAddress(G | f.bits); },
        [&](std::uint32_t) {
            if (f.pulseUs != 1) b.DelayUs(4);
            Vpp(b, t.oePin, true);
            if (f.slow)
                b.DelayMs(5);
            else
                b.DelayUs(10);
            WePulseUs(b, pulse);
            if (f.afterUs) b.DelayUs(f.afterUs);
            Vpp(b, t.oePin, false);
            if (f.slow)
                b.DelayMs(5);
            else
                b.DelayUs(f.pulseUs == 1 ? 150 : 100);
            return BitIs(b, 1);
        });
    if (f.pulseUs == 1) {
        Vpp(b, t.a9Pin, false);
        b.DelayUs(100);
        ReadArray(b);
        CeHigh(b);
        b.DelayUs(100);
        return r;
    }
    CeHigh(b);
    Vpp(b, t.a9Pin, false);
    b.DelayUs(100);
    if (f.resetAfter) {
        ReadArray(b);
        b.DelayUs(100);
    }
    return r;
}

int ProtA9_72(Bus& b, const ProtectTarget& t, bool sel) { return A9Protect(b, t, sel, {0x800, false, 0, 10, false}); }
int ProtA9Slow72(Bus& b, const ProtectTarget& t, bool sel) { return A9Protect(b, t, sel, {0x42, true, 110, 0, true}); }
int ProtA9Short72(Bus& b, const ProtectTarget& t, bool sel) { return A9Protect(b, t, sel, {2, false, 1, 0, false}); }
int ProtA9_27(Bus& b, const ProtectTarget& t, bool sel) { return A9Protect(b, t, sel, {2, false, 200, 10, false}); }

int UnprotWe72(Bus& b, const ProtectTarget& t) {
    CeHigh(b);
    b.SetAddress(0);
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            b.SetAddress(0x62);
            Vpp(b, t.oePin, true);
            Vpp(b, t.wePin, true);
            b.DelayUs(10);
            if (CurMfgNo == kMfgEon) {
                CeLow(b);
                b.DelayMs(100);
                CeHigh(b);
            } else {
                CeLow(b);
                b.DelayMs(5);
                CeHigh(b);
                b.DelayUs(10);
                CeLow(b);
                b.DelayMs(5);
                CeHigh(b);
            }
            Vpp(b, t.oePin, false);
            b.DelayUs(4);
            Vpp(b, t.wePin, false);
            b.DelayUs(100);
            Vpp(b, t.a9Pin, true);
            b.DelayUs(10);
        },
        [&](std::uint32_t G) { return BitAt(b, G | 2, 0); },
        [&] {
            Vpp(b, t.a9Pin, false);
            b.DelayUs(100);
        });
    CeHigh(b);
    return r;
}

int UnprotCe72(Bus& b, const ProtectTarget& t) {
    CeLow(b);
    const int r = Passes(
        t, 10,
        [&](std::uint32_t) {
            b.SetAddress(CurMfgNo == kMfgSt ? 0x9280 : 0x1280);
            b.DelayUs(50);
            Vpp(b, t.oePin, true);
            Vpp(b, t.cePin, true);
            Vpp(b, t.a9Pin, true);
            b.DelayUs(10);
            WePulseMs(b, 10);
            Vpp(b, t.oePin, false);
            b.DelayUs(4);
            Vpp(b, t.cePin, false);
            b.DelayUs(4);
            Vpp(b, t.a9Pin, false);
            b.DelayUs(100);
        },
        [&](std::uint32_t G) {
            b.Write(0x555, 0xAA, k16);
            b.Write(0x2AA, 0x55, k16);
            b.Write(0x555, 0x90, k16);
            return BitAt(b, G | 0x82, 1);
        });
    CeHigh(b);
    return r;
}

void RstStart(Bus& b, const ProtectTarget& t) {
    CeLow(b);
    Vpp(b, t.resetPin, true);
    b.Write(0, 0x60, k16);
}
void RstEnd(Bus& b, const ProtectTarget& t) {
    ReadArray(b);
    CeHigh(b);
    Vpp(b, t.resetPin, false);
    b.DelayUs(100);
}

int ProtRst72(Bus& b, const ProtectTarget& t, bool sel) {
    RstStart(b, t);
    const int r = EachGroup(
        t, sel, kProtectTries, [&](std::uint32_t G) { b.Write(G | 0x42, 0x60, k32); },
        [&](std::uint32_t G) {
            b.Write(G | 2, 0x60, k32);
            b.DelayUs(150);
            b.Write(G | 2, 0x40, k32);
            return BitIs(b, 1);
        });
    RstEnd(b, t);
    return r;
}

int UnprotRst72(Bus& b, const ProtectTarget& t) {
    RstStart(b, t);
    const int r = Passes(
        t, 1000,
        [&](std::uint32_t G) {
            b.Write(G | 0x42, 0x60, k32);
            b.DelayMs(15);
        },
        [&](std::uint32_t G) {
            b.Write(G | 0x42, 0x40, k32);
            return BitIs(b, 0);
        });
    RstEnd(b, t);
    return r;
}

// 12 V on A9, then passes of a pulse with 12 V on OE# (and CE#).
struct A9UnprotectForm {
    std::uint32_t pulseAt;  // 0: by device flags, CE# at 12 V with OE# (the flag form)
    std::uint32_t pulseUs;  // a short write pulse (us); 0: pulseMs
    std::uint32_t pulseMs;  // the write pulse (ms); 0: by maker (100 ms Eon, else 10 ms)
    std::uint32_t afterUs;  // after the pulse, OE# still at 12 V
    std::uint32_t afterMs;
    std::uint32_t verifyBits;  // added to each group's address
    int passes;
    bool resetAfter;  // read-array cycle at the end
};

std::uint32_t FlagPulseAddress() {
    if (CurDev.DevFlags & 0x400) return 0x1080;
    if (CurDev.DevFlags & 0x800) return 0x9200;
    return 0x11040;
}

int A9Unprotect(Bus& b, const ProtectTarget& t, const A9UnprotectForm& f) {
    const bool flagForm = f.pulseAt == 0;
    if (flagForm) {
        CeLow(b);
    } else {
        Vpp(b, t.a9Pin, true);
        b.DelayUs(10);
        CeLow(b);
    }
    const int r = Passes(
        t, f.passes,
        [&](std::uint32_t) {
            if (flagForm) {
                b.SetAddress(FlagPulseAddress());
                b.DelayUs(4);
                Vpp(b, t.oePin, true);
                Vpp(b, t.cePin, true);
                Vpp(b, t.a9Pin, true);
                b.DelayUs(4);
                WePulseMs(b, 20);
                Vpp(b, t.oePin, false);
                Vpp(b, t.cePin, false);
                b.DelayUs(100);
                return;
            }
            b.SetAddress(f.pulseAt);
            Vpp(b, t.oePin, true);
            b.DelayUs(10);
            if (f.pulseUs)
                WePulseUs(b, f.pulseUs);
            else
                WePulseMs(b, f.pulseMs ? f.pulseMs : (CurMfgNo == kMfgEon ? 100u : 10u));
            if (f.afterUs) b.DelayUs(f.afterUs);
            if (f.afterMs) b.DelayMs(f.afterMs);
            Vpp(b, t.oePin, false);
            b.DelayUs(100);
        },
        [&](std::uint32_t G) {
            std::uint32_t bits = f.verifyBits;
            if (flagForm) bits = CurMfgNo == kMfgHynix ? 2 : 0x42;
            return BitAt(b, G | bits, 0);
        });
    CeHigh(b);
    Vpp(b, t.a9Pin, false);
    b.DelayUs(100);
    if (f.resetAfter) {
        ReadArray(b);
        b.DelayUs(100);
    }
    return r;
}

int UnprotA9_72(Bus& b, const ProtectTarget& t) {
    const A9UnprotectForm f{0x842, 0, 0, 0, 0, 0x842, 100, false};
    const int r = A9Unprotect(b, t, f);
    // Alliance parts take the unprotect a second time; that run's result is not used.
    if (CurMfgNo == kMfgAlliance) A9Unprotect(b, t, f);
    return r;
}
int UnprotFlag72(Bus& b, const ProtectTarget& t) { return A9Unprotect(b, t, {0, 0, 0, 0, 0, 0x42, 100, false}); }
int UnprotShort72(Bus& b, const ProtectTarget& t) { return A9Unprotect(b, t, {0x42, 1, 0, 0, 50, 0x42, 100, true}); }
int UnprotOe27(Bus& b, const ProtectTarget& t) { return A9Unprotect(b, t, {0x42, 0, 100, 10, 0, 0x42, 1000, false}); }

int UnprotCeRead72(Bus& b, const ProtectTarget& t) {
    Vpp(b, t.a9Pin, true);
    b.DelayUs(10);
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            b.SetAddress(0x42);
            Vpp(b, t.oePin, true);
            b.DelayUs(10);
            WePulseMs(b, 10);
            Vpp(b, t.oePin, false);
            b.DelayUs(100);
        },
        [&](std::uint32_t G) {
            b.SetAddress(G | 0x42);
            CeLow(b);
            const int v = BitIs(b, 0);
            CeHigh(b);
            return v;
        });
    Vpp(b, t.a9Pin, false);
    b.DelayUs(100);
    return r;
}

// ---- Catalogue algorithm 27 ----

int UnprotWe27(Bus& b, const ProtectTarget& t) {
    CeHigh(b);
    const int r = Passes(
        t, 1000,
        [&](std::uint32_t) {
            b.SetAddress(0x60);
            Vpp(b, t.oePin, true);
            Vpp(b, t.wePin, true);
            b.DelayUs(10);
            CeLow(b);
            b.DelayMs(5);
            CeHigh(b);
            Vpp(b, t.wePin, false);
            Vpp(b, t.oePin, false);
            b.DelayUs(100);
            Vpp(b, t.a9Pin, true);
            b.DelayUs(10);
            CeLow(b);
        },
        [&](std::uint32_t G) { return BitAt(b, G | 0x62, 0); },
        [&] {
            CeHigh(b);
            Vpp(b, t.a9Pin, false);
            b.DelayUs(100);
        });
    CeHigh(b);
    return r;
}

int UnprotCe27(Bus& b, const ProtectTarget& t) {
    Vpp(b, t.a9Pin, true);
    b.DelayUs(10);
    CeLow(b);
    b.SetAddress(2);
    const int r = Passes(
        t, 1000,
        [&](std::uint32_t) {
            Vpp(b, t.cePin, true);
            Vpp(b, t.oePin, true);
            b.DelayUs(10);
            WePulseMs(b, 100);
            Vpp(b, t.oePin, false);
            Vpp(b, t.cePin, false);
            b.DelayUs(100);
        },
        [&](std::uint32_t G) { return BitAt(b, G | 2, 0); });
    CeHigh(b);
    Vpp(b, t.a9Pin, false);
    b.DelayUs(100);
    return r;
}

int UnprotRst27(Bus& b, const ProtectTarget& t) {
    OpState.CurAddr = 0;
    CeLow(b);
    Vpp(b, t.resetPin, true);
    b.Write(0, 0x60, k32);
    const int r = Passes(
        t, 100,
        [&](std::uint32_t G) {
            b.Write(G | 0x42, 0x60, k32);
            b.DelayMs(15);
        },
        [&](std::uint32_t G) {
            b.Write(G | 2, 0x40, k32);
            return BitIs(b, 0);
        });
    RstEnd(b, t);
    return r;
}

constexpr ByteFlashMethod kMethods[] = {
    {72, 0, {"command", ProtCmd72, UnprotCmd72}},
    {72, 1, {"OE# high voltage", ProtOe72, UnprotOe72}},
    {72, 2, {"A9, WE# unprotect", ProtA9_72, UnprotWe72}},
    {72, 3, {"A9, CE# unprotect", ProtA9_72, UnprotCe72}},
    {72, 4, {"RESET#", ProtRst72, UnprotRst72}},
    {72, 5, {"A9", ProtA9_72, UnprotA9_72}},
    {72, 6, {"A9, flag address unprotect", ProtA9_72, UnprotFlag72}},
    {72, 7, {"A9 at 10 V", ProtA9Slow72, UnprotCeRead72}},
    {72, 8, {"A9, short pulses", ProtA9Short72, UnprotShort72}},
    {27, 0, {"A9, WE# unprotect", ProtA9_27, UnprotWe27}},
    {27, 1, {"A9, CE# unprotect", ProtA9_27, UnprotCe27}},
    {27, 2, {"A9, RESET# unprotect", ProtA9_27, UnprotRst27}},
    {27, 3, {"A9, OE# unprotect", ProtA9_27, UnprotOe27}},
};

}  // namespace

const ByteFlashMethod* ByteFlashProtectMethod(int catalogueAlgo, int subAlgo1) {
    const int owner = catalogueAlgo == 27 ? 27 : 72;
    for (const ByteFlashMethod& m : kMethods)
        if (m.owner == owner && m.subAlgo1 == subAlgo1) return &m;
    return nullptr;
}

}  // namespace fennick
