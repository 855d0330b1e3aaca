#include "options/forms/opt_tiny2x.h"

#include <initializer_list>
#include <string>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "options/option_actions.h"

namespace fennick {
namespace {

using Labels8 = std::array<const char*, 8>;  // bit 7 first

void Relabel(std::array<MegaFuseRow, 8>& rows, const Labels8& bit7First) {
    for (int i = 0; i < 8; ++i) rows[static_cast<std::size_t>(7 - i)].label = bit7First[static_cast<std::size_t>(i)];
}
void Label(std::array<MegaFuseRow, 8>& rows, int bit, const char* text) { rows[static_cast<std::size_t>(bit)].label = text; }
void Hide(std::array<MegaFuseRow, 8>& rows, std::initializer_list<int> bits) {
    for (int b : bits) rows[static_cast<std::size_t>(b)].visible = false;
}
void Disable(std::array<MegaFuseRow, 8>& rows, std::initializer_list<int> bits) {
    for (int b : bits) rows[static_cast<std::size_t>(b)].enabled = false;
}

// What both dialogs start from: every tab and row shown, the low byte's
// clock fuses, and the designed caption on the extended rows not named.
MegaFuseLayout Common() {
    MegaFuseLayout l;
    l.tabs = true;
    l.extTab = true;
    Relabel(l.low, {"&CKDIV8 [7]", "C&KOUT [6]", "S&UT1 [5]", "&SUT0 [4]", "CKSEL&3 [3]", "CKSEL&2 [2]",
                    "CKSEL&1 [1]", "CKSEL&0 [0]"});
    for (auto& r : l.ext) r.label = "SELFPRGEN [0]";
    return l;
}

constexpr std::uint32_t kMaskAll = 0xFFFFFF;

}  // namespace

MegaFuseLayout Tiny2xLayoutFor(int sub) {
    MegaFuseLayout l = Common();
    Relabel(l.high, {"&RSTDISBL [7]", "&DWEN [6]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]", "BODLEVEL&2 [2]",
                     "BODLEVEL&1 [1]", "BODLEVEL&0 [0]"});
    Label(l.ext, 4, "&WDTON [4]");
    Label(l.ext, 3, "&EESAVE [3]");
    Label(l.ext, 2, "BODLEVEL&2 [2]");
    Label(l.ext, 1, "BODLEVEL&1 [1]");
    Label(l.ext, 0, "SELFPRGEN [0]");
    if (sub == 0 || sub == 1) {
        l.bootLock = false;
        Hide(l.ext, {7, 6, 5, 4, 3, 2, 1});
    } else if (sub == 2) {
        Label(l.low, 3, "        [3]");
        Label(l.low, 2, "        [2]");
        Disable(l.low, {3, 2});
        Relabel(l.ext, {"BODPD1  [7]", "BODPD0  [6]", "BODACT1 [5]", "BODACT0 [4]", "        [3]", "BOOTSZ1 [2]",
                        "BOOTSZ0 [1]", "BOOTRST [0]"});
        Disable(l.ext, {3});
    }
    return l;
}

MegaFuseLayout At90xxxLayoutFor(int sub) {
    MegaFuseLayout l = Common();
    Relabel(l.high, {"&OCDEN [7]", "&JTAGEN [6]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]", "BO0TSZ&1 [2]",
                     "BOOTSZ&0 [1]", "&BOOTRST [0]"});
    Label(l.ext, 4, "&TEST [4]");
    Label(l.ext, 3, "&HWBE [3]");
    Label(l.ext, 2, "BODLEVEL&2 [2]");
    Label(l.ext, 1, "BODLEVEL&1 [1]");
    Label(l.ext, 0, "BODLEVEL&0 [0]");
    if (sub == 0) {
        Hide(l.ext, {7, 6, 5, 4});
    } else if (sub == 1) {
        Hide(l.ext, {7, 6, 5, 4});
        Label(l.ext, 3, "BODLEVEL&2 [3]");
        Label(l.ext, 2, "BODLEVEL&1 [2]");
        Label(l.ext, 1, "BODLEVEL&0 [1]");
        Label(l.ext, 0, "&TA0SEL [0]");
    } else if (sub == 2) {
        Relabel(l.high, {"&RSTDISBL [7]", "&DWEN [6]", "&SPIEN [5]", "&WDTON [4]", "&EESAVE [3]", "BODLEVEL&2 [2]",
                         "BODLEVEL&1 [1]", "BODLEVEL&0 [0]"});
        Relabel(l.ext, {"&PSC2RB [7]", "P&SC1RB [6]", "PS&C0RB [5]", "PSC&RV  [4]", "", "BO0TSZ&1 [2]", "BOOTSZ&0 [1]",
                        "&BOOTRST [0]"});
        Hide(l.ext, {3});
    }
    return l;
}

std::optional<std::uint32_t> Tiny2xFuseMask(int sub) {
    if (sub == 0 || sub == 1) return 0x1FFFF;
    if (sub == 2) return kMaskAll;
    return std::nullopt;
}

std::optional<std::uint32_t> At90xxxFuseMask(int sub) {
    if (sub == 0 || sub == 1) return 0xFFFFF;
    if (sub == 2) return kMaskAll;
    return std::nullopt;
}

namespace {

MegaDialogSpec Spec(const char* name, MegaFuseLayout layout, std::optional<std::uint32_t> mask) {
    MegaDialogSpec spec;
    spec.objectName = name;
    spec.layout = std::move(layout);
    if (mask) spec.field = MegaFuseField{svArTiny2xFuse.offset, true, *mask};
    spec.lock = svTiny2xLockBits;
    return spec;
}

}  // namespace

std::unique_ptr<OptAtMegaDialog> MakeOptTiny2x() {
    const int sub = SubAlgo;
    const int algo = static_cast<int>(CurDev.Algo);
    MegaDialogSpec spec = Spec("TFormOptTiny2x", Tiny2xLayoutFor(sub), Tiny2xFuseMask(sub));
    spec.lockSet = 0xC0;
    spec.readRoutine = algo == 454 ? "RdFuseTiny2x_454" : algo == 455 ? "RdFuseTiny461_455" : "";
    spec.program = [sub, algo](OptAtMegaDialog& d) {
        if (algo == 454) {
            if (sub != 0 && sub != 1) return;
            d.StoreFuses(0x1FFFF);
            RunOptRoutine("PgmFuseTiny2x_454");
        } else if (algo == 455) {
            if (sub == 0) {
                d.StoreFuses(0x1FFFF);
            } else if (sub == 2) {
                d.StoreFuses(kMaskAll);
                DbgPrintf(" svArTiny2xFuse = %x ", svArTiny2xFuse.Get());
            } else {
                return;  // no fuses this record writes
            }
            RunOptRoutine("PgmFuseTiny461_455");
        }
    };
    spec.stored = [](const OptAtMegaDialog&) { DbgPrintf("svAtTiny2xLockBits = %06x", svTiny2xLockBits.Get()); };
    return std::make_unique<OptAtMegaDialog>(std::move(spec));
}

std::unique_ptr<OptAtMegaDialog> MakeOptAT90xxx() {
    const int sub = SubAlgo;
    const int algo = static_cast<int>(CurDev.Algo);
    MegaDialogSpec spec = Spec("TFormOptAT90xxx", At90xxxLayoutFor(sub), At90xxxFuseMask(sub));
    spec.readRoutine = algo == 456 ? "RdFuseAT90xxx_456" : "";
    spec.program = [sub, algo](OptAtMegaDialog& d) {
        if (algo != 456 || sub < 0 || sub > 2) return;
        d.StoreFuses(*At90xxxFuseMask(sub));
        RunOptRoutine("PgmFuseAT90xxx_456");
    };
    spec.stored = [](const OptAtMegaDialog&) {
        DbgPrintf("svAt90USBxxxFuse = %06x", svArTiny2xFuse.Get());
        DbgPrintf("svAt90USBxxxLockBits = %06x", svTiny2xLockBits.Get());
    };
    return std::make_unique<OptAtMegaDialog>(std::move(spec));
}

}  // namespace fennick
