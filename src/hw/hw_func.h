// The hardware vector: every algorithm and test reaches the programmer only
// through HwFunc, whose routines depend on the programmer model. BindHwFunc
// fills it for HwModel and, in the same pass, chooses the current device's
// algorithm record (CurAlgoOps). A slot is never empty: one that no model
// routine fills answers 0 and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

// Slot list: name and signature, in vector order. Pins are socket pins 1..48,
// levels tenths of a volt, "on" 1 or 0.
#define FENNICK_HW_SLOTS(X)                                                \
    X(RdVfy16, int(int mode))                                              \
    X(RdVfy8, int(int mode))                                               \
    X(RdPin, int(int pin))                                                 \
    X(SetPin, void(int pin, int level))                                    \
    X(RdGroup, std::uint64_t(int group, int first, int last))              \
    X(SetGroup, void(int group, int first, int last, std::uint64_t value)) \
    X(FloatGroup, void(int group, int first, int last))                    \
    X(DelayMs, void(std::uint32_t ms))                                     \
    X(DelayUs, void(std::uint32_t us))                                     \
    X(DelaySec, void(std::uint32_t s))                                     \
    X(Delay, void(std::uint32_t count))                                    \
    X(DelayQ, void(std::uint32_t count))                                   \
    X(GetPin, int(int pin))                                                \
    X(GetGroup, std::uint64_t(int group, int first, int last))             \
    X(RdReg, int(int reg))                                                 \
    X(WrReg, void(int reg, int value))                                     \
    X(Reset, void())                                                       \
    X(SetPull, void(int mode, int level))                                  \
    X(CSout, void(int latch, int output, int state))                       \
    X(VppPin, void(int pin, int on))                                       \
    X(VccPin, void(int pin, int on))                                       \
    X(GndPin, void(int pin, int on))                                       \
    X(GndRelayPin, void(int pin, int on))                                  \
    X(VccRelayPin, int(int pin, int on))                                   \
    X(SwSupply, void(int selector, int on))                                \
    X(SetLevels, void(int a, int b, int c, int d))                         \
    X(SetLevel, void(int channel, int level))                              \
    X(RdIdent, int(int bits))                                              \
    X(EraIdent, void(int first, int last))                                 \
    X(WrIdent, void(int first, int last))                                  \
    X(DownLogic, int(int logic))                                           \
    X(Restart, void())                                                     \
    X(SelSocket, void(int socket))                                         \
    X(ResultLed, void(int result))                                         \
    X(VccOnOff, void(int on, int level))                                   \
    X(GndOnOff, void(int on))                                              \
    X(VppOnOff, void(int on, int level))                                   \
    X(RampUp, void(int channel, int from, int to, int step, int us))       \
    X(RampDown, void(int channel, int from, int to, int step, int us))     \
    X(SetPullMode, void(int mode))                                         \
    X(ModelTest, int(int* mfgId, int* devId, int* pinCount))

struct HwFuncTable {
#define FENNICK_HW_DECLARE(name, sig) std::function<sig> name;
    FENNICK_HW_SLOTS(FENNICK_HW_DECLARE)
#undef FENNICK_HW_DECLARE
};

inline constexpr int kHwSlotCount = 41;

// The live vector.
extern HwFuncTable HwFunc;

// Model flags and connection state (HwModel, DemoMode and HwConnected are
// program-wide values of core/program_state.h).
extern std::uint8_t LptDirect;    // 1 on models 0, 1, 3: calls act at once
extern std::uint8_t HwBusEngine;  // 1 on models 8, 9, 10
extern int CurLogic;              // logic configuration loaded, -1 none
extern int PinOfs;                // socket-pin offset of the parallel pin engine
extern int SchNo;                 // socket scheme of the serial and EPROM logic configurations

// Copies every slot that src fills into dst; empty slots of src leave dst alone.
void OverlayHwFunc(HwFuncTable& dst, const HwFuncTable& src);
// A vector whose every slot does nothing and answers 0.
HwFuncTable UnboundHwFunc();
// The harmless routines that a failed connection installs (25 slots).
HwFuncTable DemoStubs();
void InstallDemoStubs();

// One record of an algorithm table. An empty routine is an operation the
// algorithm lacks (OpNotAvail; for Read, OpVoid).
struct AlgoRecord {
    std::uint8_t Group = 99;  // parameter group of the change-algorithm dialog; 99 none
    std::uint8_t Kind = 0;    // 0xFF in the USB table marks an absent record
    // The record refuses the programmers with the serial-bus engine (it drives
    // registers of another logic): those models do not offer its devices.
    bool NotOnBusEngine = false;
    std::function<int()> ReadId;
    std::function<int(int mode)> Read;
    std::function<int()> Program;
    std::function<int()> Erase;
    std::function<int()> Security;
    std::function<int()> Option;
};

// The record the operation functions call; its routines are never empty.
struct AlgoOps {
    std::uint8_t Group = 99;
    std::function<int()> ReadId;
    std::function<int(int mode)> Read;
    std::function<int()> Program;
    std::function<int()> Erase;
    std::function<int()> Security;
    std::function<int()> Option;
};
extern AlgoOps CurAlgoOps;

int OpNotAvail();
int OpVoid(int mode);

// The four algorithm tables, indexed by algorithm number; the device families
// provide them at start-up (the binding keeps a copy). A table not provided is
// empty.
struct AlgoTables {
    std::span<const AlgoRecord> Main;  // models 0, 1, 2, 10 and the fallback of the others
    std::span<const AlgoRecord> Bus;   // models 8, 9
    std::span<const AlgoRecord> M3;    // model 3
    std::span<const AlgoRecord> Usb;   // models 4 to 7, second choice of 8 and 9
};
void SetAlgoTables(const AlgoTables& tables);
// Whether the record of a USB algorithm number can program a device on a model
// with (busEngine) or without the serial-bus engine, as the installed tables
// hold it: -1 the USB table has no record, 0 the record cannot program there
// (no Program, or it refuses the bus engine and the bus table has no record
// that programs), 1 it can.
int UsbRecordProgram(int usbAlgo, bool busEngine);

// The steps of the binding that take routines from the model drivers.
enum class BindStep { ModelRoutines, SupplySequences, PinRoutines };
// The routines a driver offers for a model in one step; the driver modules fill
// these once at start-up. Empty slots are not touched by the binding. The
// parallel-port pin engine, which every model but the USB ones gets, registers
// its pin routines under model 0.
HwFuncTable& BindSlots(BindStep step, int model);

// Read, Program and Erase that a parallel-port model puts into records 1 and 5
// of the main table; they stay after binding another model.
struct AlgoOverride {
    std::function<int(int mode)> Read;
    std::function<int()> Program;
    std::function<int()> Erase;
};
AlgoOverride& ParallelAlgoOverride(int model, int algo);

// The data steps of the direct models (one value at the current cell).
void SetDirectDataSteps(std::function<int(int)> step8, std::function<int(int)> step16);

void BindHwFunc();

// Back to start-up state (tests): vector unbound, tables and registrations kept.
void ResetHwFunc();
// Forgets every driver registration (tests).
void ClearBindSlots();

}  // namespace fennick
