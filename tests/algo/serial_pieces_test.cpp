// The shared serial-flash pieces on a scripted port: extra areas, the
// per-sector protection walk and the register record.
#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "algo/serial/extra_area.h"
#include "algo/serial/flash_register.h"
#include "algo/serial/sector_protect.h"
#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "engine/engine_fixture.h"

namespace fennick::test {
namespace {

struct Logged {
    std::uint8_t cmd;
    int addrBytes;
    std::uint32_t addr;
    std::vector<std::uint8_t> out;
};

// Answers every read with answer(cmd, addr, index) and records each frame.
class ScriptPort : public FlashPort {
public:
    std::function<std::uint8_t(std::uint8_t, std::uint32_t, std::size_t)> answer = [](auto, auto, auto) {
        return std::uint8_t{0xFF};
    };
    std::vector<Logged> frames;
    int Open(int) override { return 1; }
    void Close() override {}
    std::uint32_t BlockSize() const override { return 0x1000; }
    int WaitReady(std::uint32_t, bool) override { return kWaitReady; }
    int Transfer(const SpiFrame& f) override {
        frames.push_back({f.cmd, f.addrBytes, f.addr, {f.out.begin(), f.out.end()}});
        for (std::size_t i = 0; i < f.in.size(); ++i) f.in[i] = answer(f.cmd, f.addr, i);
        return 1;
    }
    std::vector<Logged> Of(std::uint8_t cmd) const {
        std::vector<Logged> r;
        for (const auto& l : frames)
            if (l.cmd == cmd) r.push_back(l);
        return r;
    }
};

class SerialPieces : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CurDev.Size = 0x1000;
        BufEnd = 0x1FFF;
    }
    ScriptPort port;
};

TEST_F(SerialPieces, ExtraAreaSkipsFactoryBytesWhenProgrammingAndVerifying) {
    ExtraArea a;
    a.addrs = {0x1000, 0x2000};
    a.regionSize = 64;
    a.pageSize = 32;
    a.enterCmd = 0xB1;
    a.exitCmd = 0xC1;
    a.readCmd = 0x48;
    a.programCmd = 0x42;
    a.factoryBytes = 40;
    for (std::uint32_t i = 0; i < 128; ++i) SetBufByte(0x1000 + i, static_cast<std::uint8_t>(i));

    ASSERT_EQ(RunExtraArea(port, a, kSfProgram, 0, 0x1000), 1);
    const auto pgm = port.Of(0x42);
    // First region from byte 40 on (40-63 in one chunk), second whole in two chunks.
    ASSERT_EQ(pgm.size(), 3u);
    EXPECT_EQ(pgm[0].addr, 0x1000u + 40);
    EXPECT_EQ(pgm[0].out.size(), 24u);
    EXPECT_EQ(pgm[0].out[0], 40);
    EXPECT_EQ(pgm[1].addr, 0x2000u);
    EXPECT_EQ(pgm[2].addr, 0x2020u);
    EXPECT_EQ(pgm[2].out[0], 64 + 32);
    EXPECT_EQ(port.frames.front().cmd, 0xB1);
    EXPECT_EQ(port.frames.back().cmd, 0xC1);

    // The chip answers its own factory bytes: verify passes, type 2 stores them.
    port.answer = [](std::uint8_t, std::uint32_t addr, std::size_t i) {
        const std::uint32_t off = (addr == 0x1000 ? 0 : 64) + static_cast<std::uint32_t>(i);
        return static_cast<std::uint8_t>(off < 40 ? 0xA5 : off);
    };
    EXPECT_EQ(RunExtraArea(port, a, kSfRead, 3, 0x1000), 1);
    EXPECT_EQ(RunExtraArea(port, a, kSfRead, 2, 0x1000), 1);
    EXPECT_EQ(GetBufByte(0x1000), 0xA5);
    port.answer = [](auto, auto, auto) { return std::uint8_t{0}; };
    EXPECT_EQ(RunExtraArea(port, a, kSfRead, 3, 0x1000), -1);
}

TEST_F(SerialPieces, SectorProtectionPolarityIsData) {
    struct Case {
        bool zeroProtected;
        std::uint8_t answer;
        const char* list;
    };
    // Map 1: four 64 KB sectors. Sector 2 answers differently from the others.
    for (const Case c : {Case{false, 0xFF, "2"}, Case{true, 0x00, "2"}, Case{false, 0x00, "0-1,3"}}) {
        SectorProtect p;
        p.map = 1;
        p.zeroProtected = c.zeroProtected;
        port.answer = [&](std::uint8_t, std::uint32_t addr, std::size_t) {
            return static_cast<std::uint8_t>(addr == 0x20000 ? c.answer : (c.answer ^ 0xFF));
        };
        std::vector<bool> flags;
        ASSERT_EQ(ReadSectorProtect(port, p, flags), 1);
        EXPECT_EQ(SectorListText(flags), c.list) << c.zeroProtected;
    }
    SectorProtect p;
    p.map = 1;
    port.frames.clear();
    ASSERT_EQ(ProgramSectorProtect(port, p, "1,3"), 1);
    const auto set = port.Of(0xE3);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].addr, 0x10000u);
    EXPECT_EQ(set[1].addr, 0x30000u);
    EXPECT_EQ(set[0].addrBytes, 4);
    port.frames.clear();
    EXPECT_EQ(ProgramSectorProtect(port, p, "1,x"), -1);
    EXPECT_TRUE(port.Of(0xE3).empty()) << "a bad list sets nothing";
}

TEST_F(SerialPieces, ReadBackListIsNeverCutIntoTheField) {
    // Every other sector of map 15 (1,024 sectors): far longer than the field.
    std::vector<bool> flags(1024);
    for (std::size_t i = 0; i < flags.size(); i += 2) flags[i] = true;
    svPtStr.Set("0-3");
    EXPECT_EQ(CheckSectorProtect(flags, svPtStr, 2, "PPB"), -1);
    EXPECT_EQ(svPtStr.Get(), "0-3");
    EXPECT_GT(LastSectorList().size(), 99u);
    EXPECT_EQ(LastSectorList().substr(0, 8), "0,2,4,6,");

    std::vector<bool> some(16);
    some[3] = some[4] = true;
    EXPECT_EQ(CheckSectorProtect(some, svPtStr, 2, "PPB"), 1);
    EXPECT_EQ(svPtStr.Get(), "3-4");
    EXPECT_EQ(CheckSectorProtect(some, svPtStr, 3, "PPB"), 1);
    some[5] = true;
    EXPECT_EQ(CheckSectorProtect(some, svPtStr, 3, "PPB"), -1);
    EXPECT_EQ(CheckSectorProtect(some, svPtStr, 0, "PPB"), -1) << "blank wants none protected";
}

TEST_F(SerialPieces, RegisterRecordMovesWideValuesFirstByteLowest) {
    FlashReg fb;
    fb.readCmd = 0x16;
    fb.writeCmd = 0x17;
    fb.width = 4;
    fb.svOffset = 17771;
    fb.mask = 0xFFFFFFFF;
    port.answer = [](std::uint8_t, std::uint32_t, std::size_t i) { return static_cast<std::uint8_t>(0x10 + i); };
    std::uint64_t v = 0;
    ASSERT_EQ(ReadFlashReg(port, fb, v), 1);
    EXPECT_EQ(v, 0x13121110u);
    EXPECT_EQ(CmpFlashReg(fb, v, 2), 1);
    EXPECT_EQ(SvField<std::uint32_t>{17771}.Get(), 0x13121110u);
    EXPECT_EQ(CmpFlashReg(fb, v, 3), 1);
    EXPECT_EQ(CmpFlashReg(fb, v ^ 0x100, 3), -1);
    EXPECT_EQ(CmpFlashReg(fb, v ^ 0x100, 0xFF, 3), 1) << "outside the mask";

    ASSERT_EQ(ProgramFlashReg(port, fb), 1);
    EXPECT_EQ(port.frames[port.frames.size() - 2].cmd, 0x06);
    EXPECT_THAT(port.frames.back().out, ::testing::ElementsAre(0x10, 0x11, 0x12, 0x13));

    FlashReg ab = fb;  // sent in the address phase
    ab.valueAsAddress = true;
    ASSERT_EQ(WriteFlashReg(port, ab, 0xA1B2C3D4), 1);
    EXPECT_EQ(port.frames.back().addrBytes, 4);
    EXPECT_EQ(port.frames.back().addr, 0xA1B2C3D4u);
    EXPECT_TRUE(port.frames.back().out.empty());
}

}  // namespace
}  // namespace fennick::test
