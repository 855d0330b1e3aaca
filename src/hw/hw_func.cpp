#include "hw/hw_func.h"

#include <vector>

#include <array>
#include <map>
#include <type_traits>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/lpt/lpt_protocol.h"
#include "hw/usb/usb_queue.h"
#include "platform/host_clock.h"

namespace fennick {

HwFuncTable HwFunc = UnboundHwFunc();
std::uint8_t LptDirect = 0;
std::uint8_t HwBusEngine = 0;
int CurLogic = -1;
int PinOfs = 0;
int SchNo = 0;
AlgoOps CurAlgoOps;

namespace {

// The binding keeps its own copy of the tables, so that no caller's records
// need to outlive it.
struct OwnedTables {
    std::vector<AlgoRecord> Main, Bus, M3, Usb;
};
OwnedTables tables;
std::map<std::pair<int, int>, HwFuncTable> bindSlots;   // (step, model)
std::map<std::pair<int, int>, AlgoOverride> overrides;  // (model, algo)
std::array<AlgoOverride, 2> boundOverride;              // records 1 and 5 as last bound
std::function<int(int)> directStep8, directStep16;

// An unbound slot: does nothing, answers 0 (for DownLogic and RdIdent that is
// a failure, as it must be).
template <typename R, typename... A>
void Unbound(std::function<R(A...)>& slot) {
    slot = [](A...) -> R {
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

// Stands for the time a port access takes.
void IdleLoop() {
    volatile int count = 0;
    while (count < 100) count = count + 1;
}

int OverrideIndex(int algo) { return algo == 1 ? 0 : algo == 5 ? 1 : -1; }

bool IsUsbModel(int m) { return m >= 4 && m <= 9; }

void ChooseAlgoRecord() {
    const int a = static_cast<int>(CurDev.Algo);
    auto present = [a](std::span<const AlgoRecord> t) -> const AlgoRecord* {
        return a >= 0 && static_cast<std::size_t>(a) < t.size() ? &t[static_cast<std::size_t>(a)] : nullptr;
    };
    const AlgoRecord* rec = nullptr;
    const AlgoRecord* usb = present(tables.Usb);
    if (usb && usb->Kind == 0xFF) usb = nullptr;
    if (HwModel >= 4 && HwModel <= 7) {
        rec = usb;
    } else if (HwModel == 8 || HwModel == 9) {
        DbgPrintf("Algo:%d", a);
        DbgPrintf("DownNo:%d", static_cast<int>(CurDev.DownNo));
        const AlgoRecord* bus = present(tables.Bus);
        rec = bus && bus->Program ? bus : usb;
    } else if (HwModel == 3) {
        const AlgoRecord* m3 = present(tables.M3);
        rec = m3 && m3->Read ? m3 : nullptr;
    }
    const bool fromMain = rec == nullptr;
    if (fromMain) rec = present(tables.Main);

    AlgoOps ops;
    if (rec) {
        ops.Group = rec->Group;
        ops.ReadId = rec->ReadId;
        ops.Read = rec->Read;
        ops.Program = rec->Program;
        ops.Erase = rec->Erase;
        ops.Security = rec->Security;
        ops.Option = rec->Option;
        const int o = OverrideIndex(a);
        if (fromMain && o >= 0) {
            const AlgoOverride& ov = boundOverride[static_cast<std::size_t>(o)];
            if (ov.Read) ops.Read = ov.Read;
            if (ov.Program) ops.Program = ov.Program;
            if (ov.Erase) ops.Erase = ov.Erase;
        }
    } else {
        // No table holds this number: every operation answers "not available".
        DbgPrintf("Algorithm %d has no record for model %d", a, HwModel);
    }
    if (!ops.ReadId) ops.ReadId = OpNotAvail;
    if (!ops.Read) ops.Read = OpVoid;
    if (!ops.Program) ops.Program = OpNotAvail;
    if (!ops.Erase) ops.Erase = OpNotAvail;
    if (!ops.Security) ops.Security = OpNotAvail;
    if (!ops.Option) ops.Option = OpNotAvail;
    CurAlgoOps = std::move(ops);
}

}  // namespace

void OverlayHwFunc(HwFuncTable& dst, const HwFuncTable& src) {
#define FENNICK_HW_OVERLAY(name, sig) \
    if (src.name) dst.name = src.name;
    FENNICK_HW_SLOTS(FENNICK_HW_OVERLAY)
#undef FENNICK_HW_OVERLAY
}

HwFuncTable UnboundHwFunc() {
    HwFuncTable t;
#define FENNICK_HW_UNBOUND(name, sig) Unbound(t.name);
    FENNICK_HW_SLOTS(FENNICK_HW_UNBOUND)
#undef FENNICK_HW_UNBOUND
    return t;
}

HwFuncTable DemoStubs() {
    HwFuncTable t;
    t.DelayMs = [](std::uint32_t) { SleepMs(1); };
    t.DelayUs = [](std::uint32_t) {};
    t.Delay = [](std::uint32_t) {};
    t.DelayQ = [](std::uint32_t) {};
    t.DelaySec = [](std::uint32_t s) { SleepMs(s); };
    t.GetPin = [](int) { return 0; };
    t.GetGroup = [](int, int, int) -> std::uint64_t { return 0; };
    t.RdReg = [](int) {
        IdleLoop();
        return 255;
    };
    t.WrReg = [](int, int) { IdleLoop(); };
    t.Reset = [] {};
    t.SetPull = [](int, int) {};
    t.CSout = [](int, int, int) {};
    t.VppPin = [](int, int) {};
    t.VccPin = [](int, int) {};
    t.GndPin = [](int, int) {};
    t.SwSupply = [](int, int) {};
    t.SetLevels = [](int, int, int, int) {};
    t.SetLevel = [](int, int) {};
    t.Restart = [] {};
    t.SelSocket = [](int) {};
    t.VccOnOff = [](int, int) {};
    t.GndOnOff = [](int) {};
    t.VppOnOff = [](int, int) {};
    t.RdIdent = [](int) { return 1; };
    t.DownLogic = [](int) { return 1; };
    return t;
}

void InstallDemoStubs() { OverlayHwFunc(HwFunc, DemoStubs()); }

int OpNotAvail() { return 0; }
int OpVoid(int) { return 0; }

void SetAlgoTables(const AlgoTables& t) {
    tables.Main.assign(t.Main.begin(), t.Main.end());
    tables.Bus.assign(t.Bus.begin(), t.Bus.end());
    tables.M3.assign(t.M3.begin(), t.M3.end());
    tables.Usb.assign(t.Usb.begin(), t.Usb.end());
}

int UsbRecordProgram(int a, bool busEngine) {
    auto present = [a](const std::vector<AlgoRecord>& t) -> const AlgoRecord* {
        return a >= 0 && static_cast<std::size_t>(a) < t.size() ? &t[static_cast<std::size_t>(a)] : nullptr;
    };
    const AlgoRecord* usb = present(tables.Usb);
    if (!usb || usb->Kind == 0xFF) return -1;
    const auto programs = [](const AlgoRecord* r) {
        if (!r || !r->Program) return false;
        const auto* f = r->Program.target<int (*)()>();
        return !f || *f != &OpNotAvail;
    };
    if (!programs(usb)) return 0;
    if (busEngine && usb->NotOnBusEngine && !programs(present(tables.Bus))) return 0;
    return 1;
}

HwFuncTable& BindSlots(BindStep step, int model) { return bindSlots[{static_cast<int>(step), model}]; }

AlgoOverride& ParallelAlgoOverride(int model, int algo) { return overrides[{model, algo}]; }

void SetDirectDataSteps(std::function<int(int)> step8, std::function<int(int)> step16) {
    directStep8 = std::move(step8);
    directStep16 = std::move(step16);
}

void BindHwFunc() {
    const int model = HwModel;
    auto apply = [model](BindStep step) {
        auto it = bindSlots.find({static_cast<int>(step), model});
        if (it != bindSlots.end()) OverlayHwFunc(HwFunc, it->second);
    };

    // 1. Model routines. Model 2 does not exist and model 10 cannot connect:
    // both get the harmless stubs rather than no routine at all.
    if (model == 2 || model == 10 || model < 0 || model > 10) {
        InstallDemoStubs();
    } else {
        apply(BindStep::ModelRoutines);
        if (IsUsbModel(model)) HwFunc.DelayQ = UsbQueueRoutines(model).Delay;
        if (IsParallelModel(model)) {
            // The queued wait means nothing here: a USB binding before must
            // not leave it queueing.
            HwFunc.DelayQ = [](std::uint32_t) {};
            for (int algo : {1, 5}) {
                auto it = overrides.find({model, algo});
                if (it != overrides.end()) boundOverride[static_cast<std::size_t>(OverrideIndex(algo))] = it->second;
            }
        }
    }
    // 2. Supply sequences and socket select (none for models 2 and 10).
    if (model != 2 && model != 10) apply(BindStep::SupplySequences);
    // 3. Pin routines: queued on the USB models, the parallel pin engine on
    // every other model.
    if (IsUsbModel(model)) {
        apply(BindStep::PinRoutines);
    } else {
        OverlayHwFunc(HwFunc, BindSlots(BindStep::PinRoutines, 0));
    }
    // 4. Algorithm record.
    ChooseAlgoRecord();
    // 5. Data steps and queue.
    if (LptDirect == 0) {
        OverlayHwFunc(HwFunc, UsbQueueRoutines(model));
    } else {
        if (directStep8) HwFunc.RdVfy8 = directStep8;
        if (directStep16) HwFunc.RdVfy16 = directStep16;
    }
}

void ClearBindSlots() {
    bindSlots.clear();
    overrides.clear();
}

void ResetHwFunc() {
    HwFunc = UnboundHwFunc();
    LptDirect = 0;
    HwBusEngine = 0;
    CurLogic = -1;
    PinOfs = 0;
    SchNo = 0;
    CurAlgoOps = AlgoOps{};
    boundOverride = {};
    ResetLptProtocol();
}

}  // namespace fennick
