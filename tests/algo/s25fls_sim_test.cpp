// The S25FL-S family on the simulated programmer with its chip model: the
// sector layout found from the CFI table, persistent protection by sector,
// the bank register above 16 MB and the one-time registers.
#include <gmock/gmock.h>

#include <algorithm>

#include "algo/serial/s25fls.h"
#include "algo/serial/serial_flash.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "hw/family_bench.h"
#include "sim/chips/s25fls_flash.h"
#include "sim/chips/spi_nor.h"

namespace fennick::test {
namespace {

constexpr int kRegs = 1, kOtp = 2, kAutoBoot = 3, kAsp = 4, kPpb = 6, kDlp = 7;
constexpr std::uint32_t K = 1024;

class S25FLSSim : public FamilyBench {
protected:
    void Attach(const char* name) {
        const DeviceEntry* dev = FindDevice(name);
        ASSERT_NE(dev, nullptr) << name;
        ASSERT_TRUE(Use(*dev, 8)) << ui.LogText();
        ASSERT_NE(dynamic_cast<sim::SpiNorFlash*>(board->Sock().chip.get()), nullptr);
        svIdCheck.Set(1);
        ui.traceVisible = true;
        Init_S25FLxxxY2_540(1);
        SetDevRange();
    }
    sim::ChipModel& Part() { return *board->Sock().chip; }
    bool TraceHas(const std::string& text) const {
        return std::any_of(ui.trace.begin(), ui.trace.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// A top-parameter S25FL256S walks 510 sectors of 64 KB and then 32 of 4 KB;
// the list read back is the list programmed.
TEST_F(S25FLSSim, ProtectionFollowsTheLayoutTheChipReports) {
    Attach("S25FL256S");
    ASSERT_TRUE(sim::SetS25FLSConfig(Part(), 0x04));  // TBPARM: parameter sectors on top
    svPtStr.Set("1,510,541");
    PrcStr.Mask = AreaBit(kPpb);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("Top Sector found."));
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 0x10000), 1);
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 0x20000), 0);
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 510 * 64 * K), 1) << "the first 4 KB sector";
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 510 * 64 * K + 4 * K), 0);
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 32 * 1024 * K - 4 * K), 1) << "the last 4 KB sector";
    svPtStr.Set("");
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_EQ(svPtStr.Get(), "1,510,541");

    // A protected sector refuses to program, unless the operation clears the
    // protection first: the program of a protected chip does.
    ASSERT_TRUE(sim::SetS25FLSSectorProtected(Part(), 0));
    PrcStr.Mask = kAreaFlash;
    ChipStart = BufStart = 0;
    ChipEnd = BufEnd = 0xFF;
    for (std::uint32_t i = 0; i <= 0xFF; ++i) SetBufByte(i, static_cast<std::uint8_t>(i));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(Chip()[0x42], 0x42);
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 0), 0);
    EXPECT_EQ(sim::S25FLSSectorProtected(Part(), 0x10000), 0) << "0xE4 clears every bit";
}

TEST_F(S25FLSSim, AnUnprotectedChipLeavesTheListEmpty) {
    Attach("S25FL128S");
    svPtStr.Set("3");
    PrcStr.Mask = AreaBit(kPpb);
    ASSERT_EQ(Run(kCmdRead), 1) << ui.LogText();
    EXPECT_TRUE(TraceHas("Bottom Sector found."));
    EXPECT_EQ(svPtStr.Get(), "");
}

// An erase-region count the family does not know, or parameter sectors
// reported by the uniform-only 512 Mbit part: no layout, so the protection
// steps fail and program no bit.
TEST_F(S25FLSSim, AnUnknownLayoutProgramsNoProtectionBit) {
    const struct {
        const char* part;
        std::uint8_t regions;
    } cases[] = {{"S25FL128S", 3}, {"S25FL512S", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Attach(c.part);
        ASSERT_TRUE(sim::SetS25FLSEraseRegions(Part(), c.regions));
        svPtStr.Set("0-3");
        PrcStr.Mask = AreaBit(kPpb);
        EXPECT_EQ(Run(kCmdProgram), -1) << ui.LogText();
        for (std::uint32_t a : {0u, 0x40000u, 0x80000u, 0xC0000u})
            EXPECT_EQ(sim::S25FLSSectorProtected(Part(), a), 0) << std::hex << a;
        EXPECT_EQ(Run(kCmdRead), -1) << "nor is the protection read";
    }
}

TEST_F(S25FLSSim, TheUpperBankIsSelectedForARangeThatStartsInIt) {
    Attach("S25FL512S");
    PrcStr.Mask = kAreaFlash;
    ChipStart = BufStart = 0x2FFFF00;
    ChipEnd = BufEnd = 0x3000203;
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a) SetBufByte(a, static_cast<std::uint8_t>(a * 5 + 7));
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
        ASSERT_EQ(Chip()[a], static_cast<std::uint8_t>(a * 5 + 7)) << std::hex << a;
    EXPECT_EQ(Chip()[0xFFFF00], 0xFF) << "nothing landed in a lower bank";
    EXPECT_EQ(Chip()[0x1FFFF00], 0xFF);
}

TEST_F(S25FLSSim, RegistersAndOtpGoToTheChipAndBack) {
    Attach("S25FL127S");
    svS25FLSConfig1.Set(0x02);
    svS25FLSStatus2.Set(0x40);
    svS25FLSAutoBoot.Set(0x00001201);
    svS25FLSAsp.Set(0xFE7D);
    svS25FLSDataLearn.Set(0x5A);
    auto otp = sim::S25FLSSecureSilicon(Part());
    const std::vector<std::uint8_t> factory(otp.begin(), otp.begin() + 32);
    for (std::uint32_t i = 0; i < 1024; ++i) SetBufByte(CurDev.Size + i, static_cast<std::uint8_t>(i * 7));
    PrcStr.Mask = AreaBit(kRegs) | AreaBit(kOtp) | AreaBit(kAutoBoot) | AreaBit(kAsp) | AreaBit(kDlp);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_EQ(sim::S25FLSConfig(Part()), 0x02);
    EXPECT_EQ(sim::S25FLSRegister(Part(), 3), 0x40);
    EXPECT_EQ(sim::S25FLSRegister(Part(), 0), 0x1201);
    EXPECT_EQ(sim::S25FLSRegister(Part(), 1), 0xFE7D);
    EXPECT_EQ(sim::S25FLSRegister(Part(), 2), 0x5A);
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), otp.begin())) << "factory bytes untouched";
    EXPECT_EQ(otp[100], static_cast<std::uint8_t>(700));
    ASSERT_EQ(Run(kCmdVerify), 1) << ui.LogText();
    svS25FLSAutoBoot.Set(0);
    PrcStr.Mask = AreaBit(kAutoBoot);
    EXPECT_EQ(Run(kCmdVerify), -1) << "a register that differs fails the verify";
}

}  // namespace
}  // namespace fennick::test
