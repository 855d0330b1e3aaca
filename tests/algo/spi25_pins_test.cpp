// The pin-level 25-series records against an SPI EEPROM that follows the
// socket pins.
#include <gmock/gmock.h>

#include <map>

#include "algo/serial/spi25.h"
#include "core/flash_reg_images.h"
#include "engine/engine_fixture.h"

namespace fennick::test {
namespace {

// A 25-series EEPROM on pins CS 21, SO 22, SI 25, SCK 26 (the 8-pin map).
struct PinEeprom {
    std::vector<std::uint8_t> mem = std::vector<std::uint8_t>(512, 0xFF);
    std::uint8_t status = 0;
    bool wel = false;
    bool nineBit = true;
    std::map<int, int> level;
    std::vector<std::uint8_t> frame;
    std::vector<std::vector<std::uint8_t>> frames;
    int bits = 0;
    std::uint8_t in = 0, out = 0xFF;
    bool vcc = false;

    int Addr() const {
        if (nineBit) return ((frame[0] >> 3) & 1) << 8 | frame[1];
        return frame[1] << 8 | frame[2];
    }
    int AddrLen() const { return nineBit ? 1 : 2; }
    std::uint8_t Next() const {
        if (frame.empty()) return 0xFF;
        const std::uint8_t c = frame[0] & ~0x08;
        const std::size_t n = frame.size();
        if (c == 0x03 && n >= 1 + static_cast<std::size_t>(AddrLen()))
            return mem[static_cast<std::size_t>(Addr() + static_cast<int>(n) - 1 - AddrLen()) % mem.size()];
        if (frame[0] == 0x05) return status;
        return 0xFF;
    }
    void Set(int pin, int v) {
        const int old = level.count(pin) ? level[pin] : 2;
        level[pin] = v;
        if (pin == 21 && old != 0 && v == 0) {
            frame.clear();
            bits = 0;
            out = 0xFF;
        } else if (pin == 21 && old == 0 && v != 0) {
            End();
        } else if (pin == 26 && old == 0 && v == 1 && level[21] == 0) {
            in = static_cast<std::uint8_t>(in << 1 | (level[25] & 1));
            if (++bits == 8) {
                bits = 0;
                frame.push_back(in);
                out = Next();
            }
        }
    }
    int So() const { return level.count(21) && level.at(21) == 0 ? (out >> (7 - bits)) & 1 : 1; }
    void End() {
        if (!frame.empty()) frames.push_back(frame);
        if (frame.empty()) return;
        const std::uint8_t c = frame[0] & ~0x08;
        if (frame[0] == 0x06) wel = true;
        if (c == 0x02 && wel) {
            const int a = Addr();
            for (std::size_t i = 1 + static_cast<std::size_t>(AddrLen()); i < frame.size(); ++i)
                mem[static_cast<std::size_t>(a + static_cast<int>(i) - 1 - AddrLen()) % mem.size()] = frame[i];
            wel = false;
        }
        if (frame[0] == 0x01 && frame.size() == 2 && wel) {
            status = frame[1];
            wel = false;
        }
        frame.clear();
    }
};

class Spi25Pins : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        HwModel = 0;
        LptDirect = 1;
        HwFunc.DownLogic = [](int) { return 1; };
        Svc().ConnectProgrammer = [](int) { return 1; };
        HwFunc.SetPin = [this](int p, int v) { chip.Set(p, v); };
        HwFunc.RdPin = [this](int p) { return p == 22 ? chip.So() : 1; };
        HwFunc.VccOnOff = [this](int on, int) { chip.vcc = on != 0; };
    }
    void Select(int algo, std::uint8_t sub, std::uint8_t sub1, int pinStyle = 190) {
        DeviceEntry e;
        e.Name = "25C040";
        e.Algo = static_cast<std::uint16_t>(algo);
        e.Mfg = 32;
        e.Size = 512;
        e.SubAlgo = sub;
        e.SubAlgo1 = sub1;
        e.OpFlags = 0x43F;
        e.DataWidth = 8;
        e.PinStyle = static_cast<std::uint16_t>(pinStyle);
        e.Page = 16;
        e.Vccp = 500;
        e.VccN = e.VccL = e.VccH = 50;
        SetCurDev(e, 0);
        const AlgoRecord r = algo == 57 ? Spi25EepromPinRecord() : Spi25FlashPinRecord();
        CurAlgoOps.ReadId = r.ReadId;
        CurAlgoOps.Read = r.Read;
        CurAlgoOps.Program = r.Program;
        CurAlgoOps.Erase = r.Erase;
        CurAlgoOps.Security = r.Security;
    }
    int Run(int opCode) {
        int mark = LogLineCount();
        return RunOp(mark, opCode);
    }
    void OptActionsFor57() { Register25xxxPinRoutines(routines); }
    PinEeprom chip;
    std::map<std::string, std::function<int()>> routines;
};

TEST_F(Spi25Pins, ANineBitEepromIsProgrammedAndReadPinByPin) {
    Select(57, 0, 0);
    for (std::uint32_t i = 0; i < 512; ++i) Buffer8[i] = static_cast<std::uint8_t>(i * 7);
    ChipStart = 0;
    ChipEnd = BufEnd = 0x1FF;
    svVfyAfterPgm.Set(1);
    ASSERT_EQ(Run(kCmdProgram), 1) << ui.LogText();
    EXPECT_TRUE(ui.LogHas("Verification ok.")) << ui.LogText();
    EXPECT_EQ(chip.mem[0x1FF], static_cast<std::uint8_t>(0x1FF * 7));
    // The upper half reads with 0x0B and one address byte.
    bool sawHigh = false;
    for (const auto& f : chip.frames)
        if (f.size() >= 2 && f[0] == 0x0B && f[1] == 0xF0) sawHigh = true;
    EXPECT_TRUE(sawHigh);
    EXPECT_FALSE(chip.vcc);
}

TEST_F(Spi25Pins, TheDataProtectValuesGoToTheStatusRegisterAndBack) {
    Select(57, 0, 1);
    Sfr57Level = 2;
    Sfr57Watchdog = 1;
    Sfr57Wpen = 1;
    OptActionsFor57();
    ASSERT_EQ(routines["PgmStatus25xxx_57"](), 1);
    EXPECT_EQ(chip.status, 2 << 2 | 1 << 4 | 0x80);
    Sfr57Level = Sfr57Watchdog = Sfr57Wpen = 0;
    ASSERT_EQ(routines["RdStatus25xxx_57"](), 1);
    EXPECT_EQ(Sfr57Level, 2);
    EXPECT_EQ(Sfr57Watchdog, 1);
    EXPECT_EQ(Sfr57Wpen, 1);
}

TEST_F(Spi25Pins, APackageWithoutAPinMapIsRefusedBeforeAnySupply) {
    Select(441, 1, 0, 198);  // a 28-pin DIP
    bool powered = false;
    HwFunc.VccOnOff = [&](int on, int) { powered = powered || on; };
    EXPECT_EQ(CurAlgoOps.Read(2), -1);
    EXPECT_FALSE(powered);
    EXPECT_TRUE(ui.LogHas("Wrong setting!"));
}

}  // namespace
}  // namespace fennick::test
