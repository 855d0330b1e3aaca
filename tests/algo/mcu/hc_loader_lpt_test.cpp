// The parallel-port records of the 68HC11 bootstrap loader and the 68HC705
// resident routines drive the programmer's logic image through its
// registers. Where no model stands behind those registers (the 68HC11 and
// the C8A), and with the socket empty where one does (the smaller 68HC705
// members), their steps are pinned by the register trace: the power-up, the
// upload as the logic takes it, the ready test and the power-down that
// follows its failure. The same for the USB records of the smaller members,
// by their pin trace. The smaller members then run against their parts on
// both kinds of programmer.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/operations.h"
#include "hw/catalogue_bench.h"
#include "sim/trace.h"

namespace fennick::test {
namespace {

using Access = std::pair<int, int>;  // register, value

// How many of the wanted steps the writes hold in order (a value of -1
// matches any value of its register).
std::size_t StepsInOrder(const std::vector<Access>& w, const std::vector<Access>& want) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < w.size() && j < want.size(); ++i) {
        if (w[i].first != want[j].first) continue;
        if (want[j].second >= 0 && w[i].second != want[j].second) continue;
        ++j;
    }
    return j;
}

class HcLoaderLpt : public NamedPartBench {
protected:
    std::vector<Access> Writes(std::initializer_list<int> regs) const {
        std::vector<Access> out;
        for (const auto& e : trace->Events())
            if (e.kind == sim::TraceKind::Write && std::find(regs.begin(), regs.end(), e.a) != regs.end())
                out.emplace_back(e.a, e.b);
        return out;
    }
    // The C8A's record-130 row on the parallel port (the name has a row of
    // another record there too).
    const DeviceEntry* C8aRow() const {
        for (const auto& e : DeviceList)
            if (e.Name == "MC68HC705C8A" && e.Algo == 130 && (e.Models & ModelBit(GetParam()))) return &e;
        ADD_FAILURE() << "no record-130 row of the C8A on model " << GetParam();
        return &DeviceList.front();
    }
    int Reads(int reg) const {
        return static_cast<int>(std::count_if(trace->Events().begin(), trace->Events().end(), [reg](const auto& e) {
            return e.kind == sim::TraceKind::Read && e.a == reg;
        }));
    }
};

// Four uploads, each 0xFF and the 512 routine bytes through register 2
// after register 0 = 2, and register 0 back to 0 after each failed ready
// test; then " Time out error!" and the power-down.
TEST_P(HcLoaderLpt, Hc11UploadAttemptsAndTimeOut) {
    Use("MC68HC711E9");
    trace->KeepRegisterAccess(true);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Time out error!")) << ui.LogText();
    const auto w = Writes({0, 1, 2});
    std::vector<Access> want{{0, 0}, {1, 3}};
    for (int attempt = 0; attempt < 4; ++attempt) {
        want.emplace_back(0, 2);
        want.emplace_back(2, 0xFF);
        for (int i = 0; i < 512; ++i) want.emplace_back(2, -1);
        want.emplace_back(0, 0);
    }
    want.emplace_back(1, 3);  // power-off
    want.emplace_back(0, 0);
    ASSERT_GE(w.size(), want.size());
    // The routine bytes are whatever the data file holds: compare registers only there.
    const std::size_t j = StepsInOrder(w, want);
    EXPECT_EQ(j, want.size()) << "register steps out of order at step " << j;
    EXPECT_EQ(Reads(0), 4) << "one ready test an attempt";
}

// One upload of the 176-byte routine through register 1 after the
// bootstrap level on IRQ/VPP, then, with nothing in the socket to answer,
// " Timeout error!" and, since the part has an option byte, " Secured
// device!".
TEST_P(HcLoaderLpt, Hc705C8aUploadAndTimeOut) {
    ASSERT_TRUE(FamilyBench::Use(*C8aRow(), GetParam(), true)) << ui.LogText();
    trace->KeepRegisterAccess(true);
    EXPECT_EQ(Run(kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Timeout error!")) << ui.LogText();
    EXPECT_TRUE(ui.LogHas(" Secured device!")) << ui.LogText();
    const auto w = Writes({0, 1, 3, 5});
    std::vector<Access> want{{3, 0}, {0, 252}, {5, 4}, {0, 253}};
    for (int i = 0; i < 176; ++i) want.emplace_back(1, -1);
    want.emplace_back(0, 5);  // power-off
    const std::size_t j = StepsInOrder(w, want);
    EXPECT_EQ(j, want.size()) << "register steps out of order at step " << j;
    EXPECT_EQ(Reads(0), 1);
}

// The smaller members: the upload register, the count byte in front of the
// routines of 138 and 146, the five attempts of 146, and "SYNC Fail.".
struct KinUpload {
    const char* device;
    int uploadReg;
    int countByte;  // -1: none
    int bytes;      // routine bytes an attempt
    int attempts;
    std::vector<Access> before;  // register steps before the first upload byte
};

class HcLoaderKinLpt : public FamilyBench, public ::testing::WithParamInterface<KinUpload> {};

TEST_P(HcLoaderKinLpt, UploadsThroughItsRegisterThenSyncFails) {
    const KinUpload k = GetParam();
    ASSERT_TRUE(Use(*FindDeviceOn(k.device, 0), 0)) << ui.LogText();
    trace->KeepRegisterAccess(true);
    faults->emptySocket = true;  // their parts have models: nothing answers here
    ClearLinkFailure();
    int mark = LogLineCount();
    EXPECT_EQ(RunOp(mark, kCmdRead), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    std::vector<Access> w;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Write) w.emplace_back(e.a, e.b);
    const std::size_t j = StepsInOrder(w, k.before);
    EXPECT_EQ(j, k.before.size()) << "set-up steps out of order at step " << j;
    int uploads = 0, counts = 0;
    for (const auto& [reg, value] : w) {
        if (reg != k.uploadReg) continue;
        ++uploads;
        if (value == k.countByte) ++counts;
    }
    EXPECT_GE(uploads, k.bytes * k.attempts);
    if (k.countByte >= 0) {
        EXPECT_GE(counts, k.attempts) << "the count byte goes first";
    }
}

const KinUpload kKin[] = {
    {"HC138-28P", 1, 201, 201, 1, {{3, 0}, {0, 122}, {7, 14}, {0, 127}}},
    {"MC68HC705C5FN", 5, 201, 201, 5, {{3, 0}, {2, 13}, {1, 214}, {1, 247}, {1, 246}}},
    {"MC68HC705JJ7", 1, -1, 224, 1, {{2, 0}, {0, 230}, {0, 231}, {0, 243}, {0, 224}}},
};
INSTANTIATE_TEST_SUITE_P(Members, HcLoaderKinLpt, ::testing::ValuesIn(kKin));

// Record 130 against the C8A behind logic 712: blank check, program (a 00h
// cell is passed over), verify and read, each cell at its own address;
// a part that stays busy fails the program unpowered; Security programs
// 0Ah into the option byte, after which the boot ROM takes no routine.
TEST_P(HcLoaderLpt, Hc705C8aRunsOnTheParallelPort) {
    ASSERT_TRUE(FamilyBench::Use(*C8aRow(), GetParam())) << ui.LogText();
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    auto& chip = board->Sock().chip->Array();
    ChipStart = BufStart = 0x0040;
    ChipEnd = BufEnd = 0x0110;
    SetBufPage(0);
    std::fill(Buffer8, Buffer8 + 0x2000, std::uint8_t{0x00});
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) Buffer8[a] = static_cast<std::uint8_t>(a * 5 + 3);
    Buffer8[0x0104] = 0x00;
    ASSERT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
        const bool map = a <= 0x004F || a >= 0x0100;
        ASSERT_EQ(chip[a], map ? Buffer8[a] : 0x00) << std::hex << a;
    }
    EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    std::vector<std::uint8_t> kept(Buffer8, Buffer8 + 0x2000);
    std::fill(Buffer8, Buffer8 + 0x2000, std::uint8_t{0x77});
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    for (std::uint32_t a : {0x0040u, 0x004Fu, 0x0100u, 0x0104u, 0x0110u}) EXPECT_EQ(Buffer8[a], kept[a]) << std::hex << a;
    EXPECT_EQ(Buffer8[0x0050], 0x77) << "cells outside the ranges are not read";
    EXPECT_NE(Run(kCmdBlankCheck), 1) << ui.LogText();

    faults->chipNeverReady = true;
    std::copy(kept.begin(), kept.end(), Buffer8);
    Buffer8[0x0110] = 0xFF;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    faults->chipNeverReady = false;

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(chip[0x1FDF], 0x0A);
    int mark = LogLineCount();
    EXPECT_EQ(RunOp(mark, kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas(" Secured device!")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// Record 138 against its part: the address goes out at the range's start,
// at each 256-byte boundary and where the vectors begin, the routine steps
// it in between; a part that stays busy after a byte fails the program
// unpowered.
class Hc705Stepping : public FamilyBench {};

// Program the EPROM and the vectors, verify, then read them back into a
// cleared buffer: the part holds what was sent, cells outside its map stay
// blank. The record takes each cell's byte at its own buffer address.
TEST_F(Hc705Stepping, ProgramsAndReadsBackTheMap) {
    for (int model : {0, 3}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(Use(*FindDevice("HC138-28P"), model)) << ui.LogText();
        svVfyAfterPgm.Set(0);
        svBlankBeforePgm.Set(0);
        auto& chip = board->Sock().chip->Array();
        std::fill(chip.begin(), chip.end(), 0x00);
        ChipStart = BufStart = 0x0F00;
        ChipEnd = BufEnd = 0x1FFF;
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 7 + 1));
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) {
            const bool map = a <= 0x1F00 || a >= 0x1FF0;
            ASSERT_EQ(chip[a], map ? static_cast<std::uint8_t>(a * 7 + 1) : 0x00) << std::hex << a;
        }
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, 0xEE);
        ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
        for (std::uint32_t a : {0x0F00u, 0x1000u, 0x1ABCu, 0x1F00u, 0x1FF0u, 0x1FFFu})
            EXPECT_EQ(GetBufByte(a), chip[a]) << std::hex << a;
    }
}

TEST_F(Hc705Stepping, ReadSendsTheAddressOnlyWhereTheRoutineCannotStepIt) {
    ASSERT_TRUE(Use(*FindDevice("HC138-28P"), 0)) << ui.LogText();
    trace->KeepRegisterAccess(true);
    ChipStart = 0x1EF0;
    ChipEnd = 0x1FFF;
    BufStart = 0;
    BufEnd = ChipEnd - ChipStart;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    int addresses = 0, reads = 0;
    for (const auto& e : trace->Events())
        if (e.kind == sim::TraceKind::Write && e.a == 7) {
            addresses += e.b == 0xA0 ? 1 : 0;
            reads += e.b == 0xA1 ? 1 : 0;
        }
    EXPECT_EQ(addresses, 3) << "1EF0h, 1F00h and 1FF0h";
    EXPECT_EQ(reads, 0x11 + 0x10) << "1EF0h-1F00h and the vectors";
    EXPECT_FALSE(board->AnySupplyOn());

    faults->chipNeverReady = true;
    ChipStart = ChipEnd = 0x1000;
    BufStart = BufEnd = 0x1000;  // the buffer holds each cell at its address
    SetBufPage(0);
    Buffer8[0x1000] = 0x5A;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

// The USB records of 146 and 136 with the socket empty: their uploads
// are asynchronous frames toggled on the serial pin (start bit low, eight
// data bits, the line high after), five attempts with a reset pulse each for
// 146 and one for 136, then "SYNC Fail." and the power-down.
struct KinUsb {
    const char* device;
    int serialPin, resetPin;
    int attempts;
};

class HcLoaderKinUsb : public FamilyBench, public ::testing::WithParamInterface<KinUsb> {};

TEST_P(HcLoaderKinUsb, FramesOnTheSerialPinThenSyncFails) {
    const KinUsb k = GetParam();
    ASSERT_TRUE(Use(*FindDevice(k.device), 4, true)) << ui.LogText();
    trace->Clear();
    ClearLinkFailure();
    int mark = LogLineCount();
    EXPECT_EQ(RunOp(mark, kCmdRead), -1);
    EXPECT_FALSE(board->AnySupplyOn());
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    int starts = 0, resets = 0, serial = 1, reset = 0;
    for (const auto& e : trace->Events()) {
        if (e.kind != sim::TraceKind::Pin) continue;
        if (e.a == k.serialPin) {
            if (serial == 1 && e.b == 0) ++starts;
            serial = e.b;
        }
        if (e.a == k.resetPin) {
            if (reset == 0 && e.b == 1) ++resets;
            reset = e.b;
        }
    }
    EXPECT_GE(starts, k.attempts) << "frames start with the line going low";
    EXPECT_EQ(resets, k.attempts) << "reset released once an attempt";
}

const KinUsb kKinUsb[] = {
    {"HC146-40P", 19, 6, 5},
    {"MC68HC705JJ7", 24, 29, 1},
    {"MC68HC705JP7", 24, 29, 1},
};
INSTANTIATE_TEST_SUITE_P(Members, HcLoaderKinUsb, ::testing::ValuesIn(kKinUsb));

// Record 146 against its parts: on a USB model the PLCC44 part and the
// DIP40 stand-in, on the parallel-port model the PLCC44 part behind logic
// 709. The mask-option byte at 0FFFh is blank at 00h, so a 00h there is
// passed over and another value programmed, with its own pulse count (10
// on the USB record, 20 on the parallel one); the EPROM cells beside it take
// the buffer's bytes. The requests are read back from the trace: the byte on
// the port at each rising strobe edge (USB), the bytes written to register
// 0 (parallel port). Security writes 10h there, which secures the part: its
// boot ROM takes no routine, so a read no longer gets in.
struct MaskOptionRun {
    const char* device;
    int model;
    int strobe, port0;  // socket pins; strobe 0: the parallel-port record
    int pulse;
};

class Hc705MaskOption : public FamilyBench, public ::testing::WithParamInterface<MaskOptionRun> {
protected:
    std::vector<int> RequestBytes() const {
        const MaskOptionRun& r = GetParam();
        std::vector<int> out;
        if (!r.strobe) {
            for (const auto& e : trace->Events())
                if (e.kind == sim::TraceKind::Write && e.a == 0) out.push_back(e.b);
            return out;
        }
        std::array<int, 49> level{};
        for (const auto& e : trace->Events()) {
            if (e.kind != sim::TraceKind::Pin || e.a < 1 || e.a > 48) continue;
            if (e.a == r.strobe && e.b == 1 && level[r.strobe] != 1) {
                int v = 0;
                for (int i = 0; i < 8; ++i) v |= (level[r.port0 + i] == 1 ? 1 : 0) << i;
                out.push_back(v);
            }
            level[e.a] = e.b;
        }
        return out;
    }
    int ProgramRequestsAt0FFF() const {
        const auto b = RequestBytes();
        int n = 0;
        for (std::size_t i = 0; i + 3 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0x0F && b[i + 2] == 0xA2) {
                EXPECT_EQ(b[i + 3], GetParam().pulse) << "the mask-option byte's pulse count";
                ++n;
            }
        return n;
    }
};

TEST_P(Hc705MaskOption, PassesOverABlankMaskOptionByteProgramsAnOtherAndSecures) {
    const MaskOptionRun r = GetParam();
    ASSERT_TRUE(Use(*FindDeviceOn(r.device, r.model), r.model)) << ui.LogText();
    if (!r.strobe) trace->KeepRegisterAccess(true);
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    auto& chip = board->Sock().chip->Array();
    ChipStart = BufStart = 0x0FFF;
    ChipEnd = BufEnd = 0x1001;
    SetBufPage(0);
    for (std::uint8_t option : {std::uint8_t{0x00}, std::uint8_t{0xEF}}) {
        SCOPED_TRACE(int(option));
        Buffer8[0x0FFF] = option;
        Buffer8[0x1000] = 0x5A;
        Buffer8[0x1001] = 0xA5;
        trace->Clear();
        ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
        EXPECT_EQ(ProgramRequestsAt0FFF(), option ? 1 : 0);
        EXPECT_EQ(chip[0x0FFF], option);
        EXPECT_EQ(chip[0x1000], 0x5A);
        EXPECT_EQ(chip[0x1001], 0xA5);
        EXPECT_EQ(Run(kCmdVerify), 1) << ui.LogText();
        EXPECT_FALSE(board->AnySupplyOn());
    }
    // Read brings the cells back, each from its own address.
    std::fill(Buffer8, Buffer8 + 0x2000, std::uint8_t{0x33});
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x0FFF], 0xEF);
    EXPECT_EQ(Buffer8[0x1000], 0x5A);
    EXPECT_EQ(Buffer8[0x1001], 0xA5);

    // Blank check takes 00h at the mask-option byte and FFh elsewhere.
    std::fill(chip.begin(), chip.end(), 0xFF);
    chip[0x0FFF] = 0x00;
    EXPECT_EQ(Run(kCmdBlankCheck), 1) << ui.LogText();
    chip[0x0FFF] = 0x01;
    EXPECT_NE(Run(kCmdBlankCheck), 1) << ui.LogText();

    // A part that stays busy fails the operation, unpowered.
    faults->chipNeverReady = true;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    faults->chipNeverReady = false;

    // Security programs 10h into the mask-option byte; the secured part no
    // longer reads back.
    chip[0x0FFF] = 0x01;
    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(chip[0x0FFF], 0x11);
    int mark = LogLineCount();
    EXPECT_EQ(RunOp(mark, kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, Hc705MaskOption,
                         ::testing::Values(MaskOptionRun{"MC68HC705C5FN", 4, 26, 6, 10},
                                           MaskOptionRun{"HC146-40P", 4, 16, 37, 10},
                                           MaskOptionRun{"MC68HC705C5FN", 0, 0, 0, 20}));

// Record 136 against its parts, DIP20 (first timing set) and DIP28 (second),
// on a USB model and on the parallel-port model behind logic 710 or 711:
// Program takes the user bytes and then option byte 2 (1FF1h) from the
// buffer through the option command; Read assembles each cell from its two
// nibbles and takes option byte 2 but not 1; Security sets bit 7 of option
// byte 1 (1FF0h), which secures the part: a read no longer gets in.
class Hc705NibblePart : public FamilyBench, public ::testing::WithParamInterface<PartOnModel> {
protected:
    // The record's row of the name on the model (the JP7 has a row of
    // another record too).
    static const DeviceEntry* Row136(const std::string& name, int model) {
        for (const auto& e : DeviceList)
            if (e.Name == name && e.Algo == 136 && (e.Models & ModelBit(model))) return &e;
        return nullptr;
    }
};

TEST_P(Hc705NibblePart, ProgramsUserAndOptionBytesReadsThemInNibblesAndSecures) {
    const PartOnModel p = GetParam();
    const DeviceEntry* dev = Row136(p.device, p.model);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(Use(*dev, p.model)) << ui.LogText();
    svVfyAfterPgm.Set(0);
    svBlankBeforePgm.Set(0);
    auto& chip = board->Sock().chip->Array();
    SetBufPage(0);
    Buffer8[0x0700] = 0x5A;
    Buffer8[0x0701] = 0xC3;
    Buffer8[0x1FF0] = 0x7F;  // option byte 1 is Security's alone
    Buffer8[0x1FF1] = 0x21;
    ChipStart = BufStart = 0x0700;
    ChipEnd = BufEnd = 0x0701;
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(chip[0x0700], 0x5A);
    EXPECT_EQ(chip[0x0701], 0xC3);
    EXPECT_EQ(chip[0x1FF1], 0x21);
    EXPECT_EQ(chip[0x1FF0], 0x00);
    EXPECT_FALSE(board->AnySupplyOn());

    for (std::uint32_t a = 0x1FF0; a <= 0x1FF2; ++a) Buffer8[a] = 0xEE;
    chip[0x1FF2] = 0x96;
    ChipStart = BufStart = 0x1FF0;
    ChipEnd = BufEnd = 0x1FF2;
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(Buffer8[0x1FF0], 0xEE) << "option byte 1 is not read";
    EXPECT_EQ(Buffer8[0x1FF1], 0x21);
    EXPECT_EQ(Buffer8[0x1FF2], 0x96);

    // A part that stays busy fails the program, unpowered.
    faults->chipNeverReady = true;
    ChipStart = BufStart = 0x0700;
    ChipEnd = BufEnd = 0x0701;
    EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
    faults->chipNeverReady = false;

    ASSERT_EQ(Run(kCmdSecurity), 1) << ui.LogText();
    EXPECT_EQ(chip[0x1FF0], 0x80);
    EXPECT_FALSE(board->AnySupplyOn());
    int mark = LogLineCount();
    EXPECT_EQ(RunOp(mark, kCmdRead), -1);
    EXPECT_TRUE(ui.LogHas("SYNC Fail.")) << ui.LogText();
    EXPECT_FALSE(board->AnySupplyOn());
}

INSTANTIATE_TEST_SUITE_P(Parts, Hc705NibblePart,
                         ::testing::Values(PartOnModel{"MC68HC705JJ7", 4}, PartOnModel{"MC68HC705JP7", 4},
                                           PartOnModel{"MC68HC705JJ7", 0}, PartOnModel{"MC68HC705JP7", 0}));

INSTANTIATE_TEST_SUITE_P(Models, HcLoaderLpt, ::testing::Values(0));

}  // namespace
}  // namespace fennick::test
