#include "algo/parallel/jedec_protect.h"

#include <algorithm>

#include "core/log.h"
#include "hw/sector_layout.h"

namespace fennick {
namespace {

constexpr std::uint32_t kA1 = 0x02;              // protection reads and pulses: A1 high, A0 low
constexpr std::uint32_t kA6A1 = 0x42;            // A6 high as well: unprotect
constexpr std::uint32_t kAltUnprotect = 0x9000;  // A12 and A15 high: another maker's unprotect
constexpr int kProtectTries = 25;
constexpr int kResetUnprotectPasses = 1000;
constexpr int kVhh10V = 100;  // 0.1 V

// Direct control latch 4: the write pulse; latch 3 carries a pin the
// unprotect forms 4 and 6 hold low while they verify.
constexpr int kPulseLatch = 4, kPulseOn = 11, kPulseOff = 47;
constexpr int kPinLatch = 3, kPinLatchIdle = 255, kPinLatchVerify = 254;

void ResetCycle(JedecBus& bus) { bus.Write(0, kJedecReset, JedecForm::Addr16Word); }

bool Fits(const ProtectTarget& t) {
    if (t.groups.size() <= t.marks.size()) return true;
    LogPrintf("%d protection groups do not fit the %d protect marks", static_cast<int>(t.groups.size()),
              static_cast<int>(t.marks.size()));
    return false;
}

// Bit 0 of the word at the address set: 1 protected, 0 not, -1 no answer.
int ProtectBit(JedecBus& bus) {
    std::uint16_t w = 0;
    if (bus.ReadWord(w) != 1) return -1;
    return w & 1;
}

}  // namespace

bool CurrentSectorTables(SectorTables& tables) {
    if (BuildSectorTables() != 1) return false;
    auto upTo = [](const std::vector<std::uint32_t>& v, int count) {
        const auto n = std::min(static_cast<std::size_t>(std::max(count, 0)) + 1, v.size());
        return std::vector<std::uint32_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    };
    tables.sectors = upTo(SectorStart, SectorCount);
    tables.groups = upTo(GroupStart, GroupCount);
    if (tables.sectors.size() < 2 || tables.groups.size() < 2) {
        LogLine("The device has no sector layout");
        return false;
    }
    return true;
}

int SectorStatus29ROM(JedecBus& bus, const ProtectTarget& t, int mode) {
    if (!Fits(t)) return -1;
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        const std::uint32_t start = t.groups[g];
        if (t.addressGroupFirst) bus.SetAddress(start);
        bus.Write(0x5555, kJedecUnlockData1, JedecForm::Addr16Word);
        bus.Write(0x2AAA, kJedecUnlockData2, JedecForm::Addr16Word);
        bus.SetAddress(start);
        bus.Write(mode == 1 ? (start | 0x5555) : 0x5555, kJedecAutoselect, JedecForm::Addr16Word);
        bus.SetAddress(start | kA1);
        const int bit = ProtectBit(bus);
        ResetCycle(bus);
        bus.DelayUs(100);
        if (bit < 0) return -1;
        t.marks[g] = static_cast<std::uint8_t>(bit);
    }
    return 1;
}

int SectorProtect29ROM(JedecBus& bus, const ProtectTarget& t, int pin, int mode) {
    if (!Fits(t)) return -1;
    if (t.pulseResetFirst) {
        bus.Pin(pin, 0);
        bus.DelayUs(100);
        bus.Pin(pin, 1);
        bus.DelayUs(100);
    }
    bus.HighVoltage(pin, true);
    bus.DelayUs(20);
    bus.Write(0, kJedecProtectSetup, JedecForm::Addr16Word);
    int result = 1;
    for (std::size_t g = 0; g < t.groups.size() && result == 1; ++g) {
        if (mode == 1 && !t.marks[g]) continue;
        const std::uint32_t start = t.groups[g];
        DbgPrintf("Protect Block: % 3d Addr: % 8xh", static_cast<int>(g), start);
        bus.SetAddress(start);
        result = -1;
        for (int tries = 0; tries < kProtectTries; ++tries) {
            bus.Write(start | kA1, kJedecProtectSetup, JedecForm::Addr16Word);
            bus.DelayUs(100);
            bus.Write(start | kA1, kJedecProtectVerify, JedecForm::Addr16Word);
            const int bit = ProtectBit(bus);
            if (bit < 0) break;
            if (bit == 1) {
                result = 1;
                break;
            }
        }
    }
    bus.HighVoltage(pin, false);
    bus.DelayUs(100);
    ResetCycle(bus);
    bus.DelayUs(100);
    return result;
}

int SectorUnProtect29ROM(JedecBus& bus, const ProtectTarget& t, int pin) {
    bus.HighVoltage(pin, true);
    bus.DelayUs(20);
    bus.Write(0, kJedecProtectSetup, JedecForm::Addr32Word);
    std::size_t g = 0;
    std::uint16_t last = 0;  // the word the verify read before
    int result = t.groups.empty() ? 1 : -1;
    for (int pass = 0; pass < kResetUnprotectPasses && g < t.groups.size(); ++pass) {
        bus.Write(t.groups[g] | kA6A1, kJedecProtectSetup, JedecForm::Addr32Word);
        bus.DelayMs(15);
        while (g < t.groups.size()) {
            const std::uint32_t start = t.groups[g];
            if (t.addressGroupFirst) bus.SetAddress(start);
            // Each group's verify goes to its own address: a 16-bit cycle
            // would keep the bank of the group pulsed last.
            if (t.shortUnprotectVerify) {
                bus.Write(start | kA1, kJedecProtectVerify, JedecForm::Addr32Word);
                bus.SetAddressLow(kA6A1);
            } else {
                bus.Write(start | kA6A1, kJedecProtectVerify, JedecForm::Addr32Word);
            }
            bus.DelayUs(10);
            DbgPrintf("SectorUnProtect29ROM() max:%d BlockNo%d %d", pass, static_cast<int>(g), last);
            std::uint16_t w = 0;
            if (bus.ReadWord(w) != 1) {
                pass = kResetUnprotectPasses;
                break;
            }
            last = w;
            if (w & 1) break;
            ++g;
        }
        if (g == t.groups.size()) result = 1;
    }
    bus.HighVoltage(pin, false);
    bus.DelayUs(100);
    ResetCycle(bus);
    bus.DelayUs(100);
    return result;
}

namespace {

// 12 V on A9 and a write pulse with 12 V on OE#. The 10 V form of the
// low-voltage parts sets the supply itself and pulses longer.
int A9ProtectImpl(JedecBus& bus, const ProtectTarget& t, bool selectedOnly, bool tenVolt) {
    if (!Fits(t)) return -1;
    if (tenVolt) {
        bus.Level(1, kVhh10V);
        bus.Level(2, kVhh10V);
        bus.DelayMs(3);
    }
    bus.HighVoltage(t.a9Pin, true);
    bus.DelayUs(10);
    int result = 1;
    for (std::size_t g = 0; g < t.groups.size() && result == 1; ++g) {
        if (selectedOnly && !t.marks[g]) continue;
        result = -1;
        for (int tries = 0; tries < kProtectTries; ++tries) {
            bus.SetAddress(t.groups[g] | kA1);
            bus.DelayUs(10);
            bus.HighVoltage(t.oePin, true);
            if (tenVolt) bus.DelayMs(5);
            bus.Latch(kPulseLatch, kPulseOn);
            bus.DelayUs(tenVolt ? 110 : 100);
            bus.Latch(kPulseLatch, kPulseOff);
            if (tenVolt) bus.DelayMs(5);
            bus.HighVoltage(t.oePin, false);
            bus.DelayUs(10);
            const int bit = ProtectBit(bus);
            if (bit < 0) break;
            if (bit == 1) {
                result = 1;
                break;
            }
        }
    }
    bus.HighVoltage(t.a9Pin, false);
    bus.DelayUs(10);
    if (tenVolt) ResetCycle(bus);
    return result;
}

int A9Protect(JedecBus& bus, const ProtectTarget& t, bool selectedOnly) {
    return A9ProtectImpl(bus, t, selectedOnly, false);
}
int A9Protect10V(JedecBus& bus, const ProtectTarget& t, bool selectedOnly) {
    return A9ProtectImpl(bus, t, selectedOnly, true);
}
int ResetProtect(JedecBus& bus, const ProtectTarget& t, bool selectedOnly) {
    return SectorProtect29ROM(bus, t, t.resetPin, selectedOnly ? 1 : 0);
}
int ResetUnprotect(JedecBus& bus, const ProtectTarget& t) { return SectorUnProtect29ROM(bus, t, t.resetPin); }

// The A9 unprotect forms: where the pulse goes and how long it is, where the
// verify reads, how many passes.
enum class VerifyAt { Offset, OffsetUnlessPlainForm1, OffsetForForm3Makers };
struct A9UnprotectForm {
    std::uint32_t pulseBits;
    bool ceSupply;        // 12 V on CE# as well during the pulse
    std::uint32_t preUs;  // with OE# at 12 V before the pulse
    std::uint32_t pulseMs;
    bool tenVolt;   // supplies at 10 V first, 5 ms settling around the pulse
    bool pinLatch;  // latch 3 idle before each pulse, low while verifying
    VerifyAt verify;
    int passes;
};

constexpr A9UnprotectForm kForm1{kA6A1, false, 0, 10, false, false, VerifyAt::OffsetUnlessPlainForm1, 100};
constexpr A9UnprotectForm kForm3{kAltUnprotect, true, 0, 10, false, false, VerifyAt::OffsetForForm3Makers, 500};
constexpr A9UnprotectForm kForm4{kA6A1, false, 10, 10, false, true, VerifyAt::Offset, 100};
constexpr A9UnprotectForm kForm6{kA6A1, false, 0, 500, true, true, VerifyAt::Offset, 100};

std::uint32_t VerifyAddress(const A9UnprotectForm& f, const ProtectTarget& t, std::uint32_t group) {
    switch (f.verify) {
        case VerifyAt::OffsetUnlessPlainForm1:
            return t.plainVerifyForm1 ? group : group | kA6A1;
        case VerifyAt::OffsetForForm3Makers:
            return t.offsetVerifyForm3 ? group | kA6A1 : group;
        case VerifyAt::Offset:
            break;
    }
    return group | kA6A1;
}

int A9Unprotect(JedecBus& bus, const ProtectTarget& t, const A9UnprotectForm& f) {
    bus.HighVoltage(t.a9Pin, true);
    bus.DelayUs(10);
    std::size_t g = 0;
    int result = t.groups.empty() ? 1 : -1;
    for (int pass = 0; pass < f.passes && g < t.groups.size(); ++pass) {
        if (f.pinLatch) bus.Latch(kPinLatch, kPinLatchIdle);
        if (f.tenVolt) {
            bus.Level(1, kVhh10V);
            bus.Level(2, kVhh10V);
            bus.DelayMs(3);
        }
        bus.SetAddress(t.groups[g] | f.pulseBits);
        bus.HighVoltage(t.oePin, true);
        if (f.ceSupply) bus.HighVoltage(t.cePin, true);
        if (f.preUs) bus.DelayUs(f.preUs);
        if (f.tenVolt) bus.DelayMs(5);
        bus.Latch(kPulseLatch, kPulseOn);
        bus.DelayMs(f.pulseMs);
        bus.Latch(kPulseLatch, kPulseOff);
        if (f.ceSupply) bus.HighVoltage(t.cePin, false);
        bus.HighVoltage(t.oePin, false);
        if (f.tenVolt) bus.DelayMs(5);
        while (g < t.groups.size()) {
            bus.SetAddress(VerifyAddress(f, t, t.groups[g]));
            if (f.pinLatch) bus.Latch(kPinLatch, kPinLatchVerify);
            const int bit = ProtectBit(bus);
            if (bit < 0) {
                pass = f.passes;
                break;
            }
            if (bit == 1) break;
            ++g;
        }
        if (g == t.groups.size()) result = 1;
    }
    bus.HighVoltage(t.a9Pin, false);
    bus.DelayUs(10);
    if (f.pinLatch) {
        bus.Latch(kPinLatch, kPinLatchVerify);
        ResetCycle(bus);
    }
    return result;
}

int A9Unprotect1(JedecBus& bus, const ProtectTarget& t) { return A9Unprotect(bus, t, kForm1); }
int A9Unprotect3(JedecBus& bus, const ProtectTarget& t) { return A9Unprotect(bus, t, kForm3); }
int A9Unprotect4(JedecBus& bus, const ProtectTarget& t) { return A9Unprotect(bus, t, kForm4); }
int A9Unprotect6(JedecBus& bus, const ProtectTarget& t) { return A9Unprotect(bus, t, kForm6); }

// Unprotect in the system: 12 V on RESET#, one 60h pulse a pass, verify by
// autoselect in each group.
int ResetInSystemUnprotect(JedecBus& bus, const ProtectTarget& t) {
    bus.HighVoltage(t.resetPin, true);
    bus.DelayUs(10);
    bus.Write(0, kJedecProtectSetup, JedecForm::Addr32Word);
    std::size_t g = 0;
    int result = t.groups.empty() ? 1 : -1;
    for (int pass = 0; pass < kResetUnprotectPasses && g < t.groups.size(); ++pass) {
        bus.Write(t.groups[g] | kA6A1, kJedecProtectSetup, JedecForm::Addr32Word);
        bus.DelayMs(50);
        while (g < t.groups.size()) {
            bus.Write(t.groups[g] | kA1, kJedecAutoselect, JedecForm::Addr32Word);
            bus.DelayUs(10);
            const int bit = ProtectBit(bus);
            if (bit < 0) {
                pass = kResetUnprotectPasses;
                break;
            }
            if (bit == 1) break;
            ++g;
        }
        if (g == t.groups.size()) result = 1;
    }
    ResetCycle(bus);
    bus.HighVoltage(t.resetPin, false);
    bus.DelayUs(10);
    return result;
}

constexpr ProtectMethod kResetMethod{"RESET#", ResetProtect, ResetUnprotect};
constexpr ProtectMethod kMethods[] = {
    kResetMethod,
    {"A9, form 1", A9Protect, A9Unprotect1},
    kResetMethod,
    {"A9, form 3", A9Protect, A9Unprotect3},
    {"A9, form 4", A9Protect, A9Unprotect4},
    {"A9 with RESET# unprotect", A9Protect, ResetInSystemUnprotect},
    {"A9 at 10 V", A9Protect10V, A9Unprotect6},
};

}  // namespace

const ProtectMethod* JedecProtectMethod(int subAlgo1) {
    if (subAlgo1 < 0 || subAlgo1 >= static_cast<int>(std::size(kMethods))) return nullptr;
    return &kMethods[subAlgo1];
}

int RunProtectSequence(JedecBus& bus, const ProtectTarget& t, const ProtectMethod& method) {
    // A step that failed or that the user broke off (3) ends the sequence.
    int r = method.protect(bus, t, false);
    if (r != -1 && r != 3) r = method.unprotect(bus, t);
    if (r != -1 && r != 3) r = method.protect(bus, t, true);
    return r;
}

}  // namespace fennick
