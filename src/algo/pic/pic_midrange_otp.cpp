// Mid-range OTP and EPROM PICs. One flow serves the four modules; a row says
// how each differs: its pulse rule, the words it leaves out, the
// configuration word its Security burns and where the configuration read
// puts what it found.
#include "algo/pic/pic_midrange_otp.h"

#include <array>

#include "algo/pic/pic_otp_pulse.h"
#include "algo/pic/pic_serial.h"
#include "algo/pic/pic_tables.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr std::uint16_t kWord = 0x3FFF;
constexpr std::uint32_t kIdAddr = 0x2000, kCfgAddr = 0x2007;
constexpr int kCfgPulses = 100;            // fixed burst on the configuration word
constexpr std::uint32_t kCalWords = 64;    // PIC14000 calibration words behind program memory
constexpr std::uint16_t kIdFill = 0x3FF0;  // the unused bits of an ID word stay 1

struct OtpModule {
    int algo;
    int group;
    const PicOtpPulseRow& pulse;
    bool workingValues;  // the configuration goes through PicCfgWord and PicIdNibbles (336: the buffer only)
    bool keepLastWord;   // the last program word (oscillator calibration) is never programmed
    bool calWords;       // a read (type 2) also takes the calibration words behind program memory
    const char* rdName;
    const char* secName;
    PicOtpCfgBurn (*burn)(std::uint32_t cfg);
};

PicOtpCfgBurn Burn111(std::uint32_t cfg) { return Sec16C6x7xWord(SubAlgo, cfg); }

const OtpModule kModules[] = {
    {111, 3, kPicOtpMidrange, true, false, false, "RdConfigPIC16C6x7x()", "Sec16C6x7x()", Burn111},
    {115, 8, kPicOtpMidrange, true, true, false, "RdConfigPIC12C67x()", "Sec12C67x()", Sec12C67xWord},
    {116, 8, kPicOtpPic14000, true, false, true, "RdConfigPIC14000()", "Sec14000()", Sec14000Word},
    {336, 2, kPicOtpMidrange1x, false, false, false, "RdConfigWord()", "Sec16C7xx()", Sec16C7xxWord},
};

const OtpModule& ModuleOf(int algo) {
    for (const OtpModule& m : kModules)
        if (m.algo == algo) return m;
    return kModules[0];
}

// Copies of the two code-protection bits at `from` into bits 13:12, 11:10, 9:8.
std::uint32_t CpCopies(std::uint32_t cfg, int from) { return ((cfg >> from) & 3) * 0x1500; }

struct Session {
    explicit Session(const OtpModule& m) : mod(m) {}
    const OtpModule& mod;
    PicLink link{*PicLinkRowOf(mod.algo)};
    PowerScope off{[this] { link.PowerOff(); }};

    int Init(int op) {
        if (mod.workingValues) OptPicLoadCfg();
        return link.Init(op);
    }
    // Load Configuration is sent without its frame: the Load Data that
    // follows is taken as that frame, and the pointer is at 2000h.
    void ToConfig(std::uint32_t word) {
        link.Cmd(kPicLoadConfig);
        link.Load(kPicLoadProgram, word);
    }
};

std::uint32_t ProgramEnd(const OtpModule& m) { return m.keepLastWord && ChipEnd > 0 ? ChipEnd - 1 : ChipEnd; }

std::uint32_t ReadEnd(const OtpModule& m, int type) {
    if (type == 2) return m.calWords ? ChipEnd + kCalWords : ChipEnd;
    return ProgramEnd(m);
}

void ReadConfig(const OtpModule& m) {
    Session s(m);
    if (s.Init(kPicOpRead) != 1) return;
    s.ToConfig(0xFFFF);
    PinSampler words;
    for (int i = 0; i < 4; ++i) {
        s.link.ReadInto(kPicReadProgram, words);
        s.link.Cmd(kPicIncrement);
    }
    s.link.Skip(3);
    s.link.ReadInto(kPicReadProgram, words);
    s.link.PowerOff();
    if (words.Collect() != 1) return;
    std::array<std::uint16_t, 4> ids{};
    for (auto& id : ids) id = PicLink::Word(words);
    const std::uint16_t cfg = PicLink::Word(words);
    OpState.read_d = cfg;
    if (m.workingValues) {
        DbgPrintf("%s read_d:%04x, pgm_d:%04x", m.rdName, cfg, 0xFFFF);
        for (std::uint32_t i = 0; i < 4; ++i) {
            PicIdNibbles[i] = ids[i] & 0xFu;
            SetPicBufWord(kIdAddr + i, static_cast<std::uint16_t>(ids[i] & 0xF));
        }
        PicCfgWord = cfg;
    } else {
        DbgPrintf("RdConfigWord() PicConfigWord:%04x", cfg);
        for (std::uint32_t i = 0; i < 4; ++i) {
            DbgPrintf("RdConfigPIC16C5x() ID[%d]:%04x", i, ids[i]);
            SetPicBufWord(kIdAddr + i, static_cast<std::uint16_t>(ids[i] & 0xF));
        }
    }
    SetPicBufWord(kCfgAddr, cfg);
    SetBufPage(0);
}

int Security(const OtpModule& m) {
    // The word comes from the buffer, which the dialog or the file set last;
    // the working value of an earlier device or load is never burnt.
    std::array<std::uint32_t, 4> ids{};
    PicOtpCfgBurn burn{};
    if (m.workingValues) {
        OptPicLoadCfg();
        burn = m.burn(PicCfgWord);
        ids = PicIdNibbles;
    } else {
        burn = m.burn(PicBufWord(kCfgAddr));
        SetPicBufWord(kCfgAddr, burn.word);
        for (std::uint32_t i = 0; i < 4; ++i) ids[i] = PicBufWord(kIdAddr + i) & 0xFu;
        SetBufPage(0);
    }
    Session s(m);
    if (s.Init(kPicOpProgram) != 1) return -1;
    s.ToConfig(kWord);
    for (std::uint32_t id : ids) {
        if (PicOtpProgramWord(s.link, m.pulse, id | kIdFill, 0x000F) != 1) return -1;
        s.link.Cmd(kPicIncrement);
    }
    s.link.Skip(3);
    OpState.pgm_d = burn.word;
    if (burn.word == kWord) return 1;
    for (int i = 0; i < kCfgPulses; ++i) PicOtpPulse(s.link, m.pulse, burn.word);
    PinSampler one;
    s.link.ReadInto(kPicReadProgram, one);
    if (one.Collect() != 1) return -1;
    const std::uint16_t got = PicLink::Word(one);
    OpState.read_d = got;
    if (m.workingValues)
        DbgPrintf("%s read_d:%04x, pgm_d:%04x", m.secName, got, burn.word);
    else
        DbgPrintf("%s read_d:%04x, pgm_d:%04x filter:%04x", m.secName, got, burn.word, burn.mask);
    s.link.PowerOff();
    return (got & burn.mask) == (burn.word & burn.mask) ? 1 : -1;
}

int Read(const OtpModule& m, int type) {
    int res = 0;
    {
        Session s(m);
        if (s.Init(kPicOpRead) != 1) return -1;
        // The chip's pointer starts at 0: it is moved to the range's first word.
        s.link.Skip(ChipStart);
        res = RdLoop16(
            ChipStart, ReadEnd(m, type),
            [&] {
                s.link.Read(kPicReadProgram);
                s.link.Cmd(kPicIncrement);
                return 1;
            },
            type);
    }
    if (res == 1 && type == 2) {
        ReadConfig(m);
        if (m.workingValues) OptPicRefresh();
    }
    return res;
}

int Program(const OtpModule& m) {
    Session s(m);
    if (s.Init(kPicOpProgram) != 1) return -1;
    s.link.Skip(ChipStart);
    return PgmLoop16(ChipStart, ProgramEnd(m), [&] {
        const std::uint32_t v = OpState.pgm_d & kWord;
        if (v != kWord && PicOtpProgramWord(s.link, m.pulse, v, kWord) != 1) return -1;
        s.link.Cmd(kPicIncrement);
        return 1;
    });
}

}  // namespace

PicOtpCfgBurn Sec16C6x7xWord(int subAlgo, std::uint32_t cfg) {
    const std::uint32_t cp = CpCopies(cfg, 4);
    switch (subAlgo) {
        case 1:
            return {static_cast<std::uint16_t>(cfg | 0x80 | cp), 0x0FFF};
        case 2:
            return {static_cast<std::uint16_t>(cfg | 0x3F80), 0x3FFF};
        case 3:
            return {static_cast<std::uint16_t>((cfg & 0x30) ? cfg | 0x3FA0 : cfg), 0x3FFF};
        case 4:
            return {static_cast<std::uint16_t>(cfg | 0xC0 | cp), 0x3FFF};
        case 5:
            return {static_cast<std::uint16_t>(cfg | cp), 0x3FFF};
        default:
            return {static_cast<std::uint16_t>(cfg | 0x3FE0), 0x001F};
    }
}

PicOtpCfgBurn Sec12C67xWord(std::uint32_t cfg) { return {static_cast<std::uint16_t>(cfg | CpCopies(cfg, 5)), 0x3FFF}; }

PicOtpCfgBurn Sec14000Word(std::uint32_t cfg) {
    std::uint32_t w = cfg | 0x21C2;
    if (cfg & 0x10) w |= 0xC00;
    if (cfg & 0x20) w |= 1u << 9 | 1u << 12;
    return {static_cast<std::uint16_t>(w), 0x1E3D};
}

PicOtpCfgBurn Sec16C7xxWord(std::uint32_t cfg) { return {static_cast<std::uint16_t>(cfg | 0xC080), 0x3F7F}; }

void RdConfigPIC16C6x7x() { ReadConfig(ModuleOf(111)); }
void RdConfigPIC12C67x() { ReadConfig(ModuleOf(115)); }
void RdConfigPIC14000() { ReadConfig(ModuleOf(116)); }
void RdConfig16C7xx() { ReadConfig(ModuleOf(336)); }
int Sec16C6x7x() { return Security(ModuleOf(111)); }
int Sec12C67x() { return Security(ModuleOf(115)); }
int Sec14000() { return Security(ModuleOf(116)); }
int Sec16C7xx() { return Security(ModuleOf(336)); }

void RegisterPicMidrangeOtp() {
    constexpr int (*kSec[])() = {Sec16C6x7x, Sec12C67x, Sec14000, Sec16C7xx};
    for (std::size_t i = 0; i < std::size(kModules); ++i) {
        const OtpModule& m = kModules[i];
        AlgoRecord r;
        r.Group = static_cast<std::uint8_t>(m.group);
        r.ReadId = OpNotAvail;
        r.Read = [&m](int type) { return Read(m, type); };
        r.Program = [&m] { return Program(m); };
        r.Erase = OpNotAvail;
        r.Security = kSec[i];
        r.Option = DevOptionRoutine(m.algo);
        AddAlgoRecord(AlgoTableId::Main, m.algo, r);
    }
    struct Slot {
        PicCfgRoutines which;
        void (*read)();
        int (*program)();
        const char *readName, *programName;
    };
    const Slot slots[] = {
        {PicCfgRoutines::Pic16C6x7x, RdConfigPIC16C6x7x, Sec16C6x7x, "RdConfigPIC16C6x7x", "Sec16C6x7x"},
        {PicCfgRoutines::Pic12C67x, RdConfigPIC12C67x, Sec12C67x, "RdConfigPIC12C67x", "Sec12C67x"},
        {PicCfgRoutines::Pic14000, RdConfigPIC14000, Sec14000, "RdConfigPIC14000", "Sec14000"},
    };
    for (const Slot& s : slots) {
        auto& slot = PicCfgRoutineSlotOf(s.which);
        slot.read = s.read;
        slot.program = s.program;
        slot.readName = s.readName;
        slot.programName = s.programName;
    }
}

}  // namespace fennick
