// The 8051 records that share routines (the single-socket 99C5x,
// watchdog-bit and 12 V AT89 records and their eight-socket twins, the
// page-latch HSB parts, the 89C51 flash twins, the latched-address EPROMs,
// the decoded code reads, the 87LPC76x) held to what each operation does on
// the simulated programmer: a fixed sequence of commands, folded into one
// digest of the results, the pin, supply, register and delay trace, the
// chips' arrays and the buffer after each read, on each transport (the
// parallel port directly, the USB models through the command queue, the
// eight-socket board). Sharing code between records must leave every digest
// as it is.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "algo/mcs51/mcs51_families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/family_bench.h"
#include "support/trace_digest.h"

namespace fennick::test {
namespace {

constexpr int kGangModel = 3;

struct TwinRun {
    const char* device;
    int model;
    std::uint64_t digest;
};

class Mcs51TwinDigests : public FamilyBench, public ::testing::WithParamInterface<TwinRun> {
protected:
    std::uint64_t Chips() const {
        std::uint64_t h = 1469598103934665603ull;
        for (int n = 0; n <= GangIdx; ++n)
            if (board->Sock(n).chip) DigestMix(h, DigestFold(board->Sock(n).chip->Array()));
        return h;
    }
    std::vector<std::uint8_t> BufferBytes() const {
        std::vector<std::uint8_t> out;
        for (std::uint32_t a = BufStart; a <= BufEnd; ++a) out.push_back(GetBufByte(a));
        return out;
    }
};

TEST_P(Mcs51TwinDigests, EveryOperationKeepsItsSteps) {
    const TwinRun& run = GetParam();
    const DeviceEntry* dev = FindDeviceOn(run.device, run.model);
    ASSERT_NE(dev, nullptr) << run.device;
    ASSERT_TRUE(Use(*dev, run.model)) << ui.LogText();
    GangIdx = run.model == kGangModel ? 2 : 0;
    svEncMode.Set(0);
    svSecMode.Set(1);
    svWatchdogPor.Set(1);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    RegisterMcs51Families();
    // A range that starts inside a 256-byte block, over a block boundary.
    ChipStart = BufStart = 0x1F0;
    ChipEnd = BufEnd = 0x30F;
    for (std::uint32_t a = BufStart; a <= BufEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + (a >> 8) + 3));
    SetBufByte(0x200, 0xFF);

    std::uint64_t h = 1469598103934665603ull;
    std::string codes;
    const auto step = [&](int command) {
        trace->Clear();
        const int r = Run(command);
        codes += std::to_string(r) + " ";
        DigestMix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(r)));
        DigestMix(h, TraceDigest(*trace));
        DigestMix(h, Chips());
    };
    for (int command : {kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify, kCmdRead, kCmdSecurity, kCmdRead,
                        kCmdErase, kCmdBlankCheck}) {
        step(command);
        if (command == kCmdRead) DigestMix(h, DigestFold(BufferBytes()));
    }
    // A cleared bit where the image has a one, in the last socket in use.
    if (board->Sock(GangIdx).chip) board->Sock(GangIdx).chip->Array()[0x281] = 0x00;
    for (int command : {kCmdProgram, kCmdVerify}) step(command);
    EXPECT_EQ(h, run.digest) << run.device << " on model " << run.model << ": results " << codes;
}

// Recorded from the separate single-socket and eight-socket modules, and
// from each record's own routines before they shared one.
const TwinRun kRuns[] = {
    {"99C52", 0, 2688168519566974290u},
    {"99C52", 4, 14958242425658536098u},
    {"99C52", 3, 6672286047590557665u},
    {"99C52(CLK)", 3, 11781474010749409627u},
    {"99C58", 0, 16578672684626930727u},
    {"99C58(SEC)", 4, 1830265588878841982u},
    {"99C58", 3, 3416779884930653811u},
    {"99C58(SEC)", 3, 15181464886489650949u},
    {"SM8954A", 0, 15201640743286105769u},
    {"SM8954A", 4, 12000922999914760611u},
    {"SM8954A", 3, 2966702848072834388u},
    {"AT89S51", 0, 15619984996625649782u},
    {"AT89S52", 4, 720620369436301436u},
    {"AT89S51", 3, 15166005596357513464u},
    // Records whose routines share steps: the page-latch HSB parts, the
    // 89C51 flash twins, the eight-socket AT89 power-up, the latched-address
    // EPROMs, the decoded code reads, the 87LPC76x link on both boards.
    {"T89C51RB2", 0, 12480551945608483621u},
    {"T89C51RB2", 4, 847924227523544204u},
    {"AT89C51RC2", 0, 8235719992683150908u},
    {"AT89C51RC2", 4, 12113314106149619004u},
    {"T89C51RD2", 0, 5811816322841325591u},
    {"T89C51RD2", 4, 11172114477601486670u},
    {"AT89C51RD2", 0, 12704665407283783521u},
    {"AT89C51ED2", 4, 14725322616785792782u},
    {"P89C51", 0, 10173638408722091598u},
    {"P89C52", 4, 14719244488248894650u},
    {"P89C52", 3, 12008027818770993931u},
    {"P89C54", 3, 13846973702539045899u},
    {"AT89C51", 3, 13647410815428888041u},
    {"AT89C55", 3, 1285408023869070165u},
    {"AT89C2051", 3, 8653011497524749264u},
    {"AT89S52", 3, 12696215292840180606u},
    {"OTP51-LATCH-PLCC44", 0, 9025763063328384741u},
    {"OTP51-LATCH-PLCC44", 4, 4511519990478739871u},
    {"OTP51-LATCH-DIP40", 0, 3957801517242817849u},
    {"OTP51-LATCH-DIP40", 1, 2295129229011383605u},
    // On the eight-socket board its read strobe is the socket-select line;
    // each pulse of Program is read back from every socket in use.
    {"OTP51-LATCH-DIP40", 3, 2789419133284176185u},
    {"87C51", 0, 14517661575793402197u},
    {"87C51", 4, 6934175318080296120u},
    {"P87C58", 0, 16362777055115128371u},
    {"P87C52", 4, 6765985860864261618u},
    {"TS87C51RB2", 0, 9487806182470068894u},
    {"TS87C51RC2", 4, 6234576222700272169u},
    {"TS87C51RB2", 3, 13823374962133948890u},
    {"87LPC762", 0, 833798776291323913u},
    {"87LPC764", 4, 16823105862941452283u},
    {"87LPC762", 3, 8105604041650301842u},
    {"87LPC768", 3, 17308941723775071781u},
    // The eight-socket EPROM records on the shared gang frame: 100, 195 and 101.
    {"87C51", 3, 11998121849907853845u},
    {"P87C51X2", 3, 1874606315490378227u},
    {"8751BH", 3, 4669702836292093955u},
};

INSTANTIATE_TEST_SUITE_P(Records, Mcs51TwinDigests, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<TwinRun>& info) {
                             std::string name =
                                 std::string(info.param.device) + "_on_" + std::to_string(info.param.model);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace fennick::test
