// The option dialogs of the MX25 and IS25 families: which panels a part
// gets from its feature or layout word, and the rows of the register panels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>

#include "algo/serial/is25.h"
#include "algo/serial/mx25.h"
#include "algo/serial/mx25_list.h"
#include "algo/serial/mx25_octal.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/forms/maker_flash_options.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_container.h"

namespace fennick::test {
namespace {

class MakerFlashDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ResetY3Families();
        RegisterMakerFlashOptions();
    }
    void TearDown() override {
        OptY3Form.reset();
        OptY3Gb = nullptr;
        ResetY3Families();
    }
    void Device(const char* name, int algo, std::uint32_t word, std::uint32_t map, std::uint8_t sub,
                std::uint32_t size) {
        CurDevName = CurDevEntry.Name = name;
        CurDev.Algo = static_cast<std::uint32_t>(algo);
        CurDev.UesAddr = word;
        CurDev.UesLen = map;
        CurDev.Size = size;
        SubAlgo = sub;
        InitDevOption(kOptDefaults);
    }
    std::unique_ptr<OptY3MainDialog> Open() {
        OptY3Form.reset();
        OptY3Gb = nullptr;
        const int r = InitDevOption(kOptBuild);
        auto d = std::make_unique<OptY3MainDialog>(r == 1);
        d->show();
        return d;
    }
    DescribedContainer& Container() { return static_cast<DescribedContainer&>(*OptY3Form); }
    // A picture of the dialog when FENNICK_SHOTS names a folder.
    static void Shot(QWidget& w, const char* file) {
        if (const char* dir = std::getenv("FENNICK_SHOTS")) {
            QApplication::processEvents();
            w.grab().save(QString(dir) + "/" + file);
        }
    }
};

TEST_F(MakerFlashDialog, PanelsFollowTheFeatureOrLayoutWord) {
    struct Case {
        const char* name;
        int algo;
        std::uint32_t word;
        std::uint32_t map;
        std::uint8_t sub;
        std::uint32_t size;
        std::size_t registers;
        const char* shot;
    };
    // Each has one status grid, one password value and one block list.
    const Case cases[] = {
        // Feature word: configuration, lock kind 3, fast boot, security view.
        {"MX25U25643G", kAlgoMx25Multi, 0x71133213, 14, 0x22, 32u << 20, 4, "mx25_559.png"},
        // Layout word: function, read, extended read, AutoBoot, bank address,
        // advanced protection, data learning.
        {"IS25LP512MG", kAlgoIs25x512, 0x195D95, 15, 0x22, 64u << 20, 7, "is25_567.png"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Device(k.name, k.algo, k.word, k.map, k.sub, k.size);
        auto d = Open();
        auto& c = Container();
        EXPECT_EQ(c.statusRegs.size(), 1u);
        EXPECT_EQ(c.values64.size(), 1u);
        EXPECT_EQ(c.sectorLists.size(), 1u);
        EXPECT_EQ(c.registers.size(), k.registers);
        Shot(*d, k.shot);
    }
}

TEST_F(MakerFlashDialog, LockAndSecurityKindsWithoutAListStillShowTheirRegister) {
    struct Case {
        int algo;
        std::uint32_t word;
        std::size_t registers, rows;  // register panels; rows of the last one
    };
    // 559: lock kind 4 and security view 3 have no list; 563: lock kind 3 has none.
    for (const Case c : {Case{kAlgoMx25Multi, 0x00040000, 1, 0}, Case{kAlgoMx25Multi, 0x00000300, 1, 0},
                         Case{kAlgoMx25Multi, 0x00020000, 1, 1}, Case{kAlgoMx25Octal, 0x00030000, 1, 0}}) {
        SCOPED_TRACE(c.word);
        Device(c.algo == kAlgoMx25Octal ? "MX25UW6345G (SPI)" : "MX25U25643G", c.algo, c.word, 12, 0x22, 8u << 20);
        auto d = Open();
        ASSERT_EQ(Container().registers.size(), c.registers);
        EXPECT_EQ(Container().registers.back()->RowCount(), static_cast<int>(c.rows));
    }
}

TEST_F(MakerFlashDialog, OctalPartsShowEveryConfigurationRegister2Byte) {
    struct Case {
        std::uint32_t word;
        std::size_t registers;  // register panels (grids apart)
    };
    // b0 0xF1: CR1 and eight CR2 panels; b0 0x41: one CR2 panel and no CR1.
    for (const Case c : {Case{0x000000F1, 9}, Case{0x00000041, 1}}) {
        SCOPED_TRACE(c.word);
        Device("MX25UW6345G (SPI)", kAlgoMx25Octal, c.word, 12, 1, 8u << 20);
        auto d = Open();
        EXPECT_EQ(Container().statusRegs.size(), 1u);
        EXPECT_EQ(Container().registers.size(), c.registers);
        if (c.word == 0xF1) Shot(*d, "mx25_563.png");
    }
}

TEST_F(MakerFlashDialog, Is25RegisterSetsGiveTheirGrids) {
    struct Case {
        std::uint8_t set;
        std::size_t grids, registers;
    };
    for (const Case c : {Case{1, 1, 0}, Case{3, 2, 0}, Case{5, 4, 1}, Case{9, 1, 0}}) {
        SCOPED_TRACE(c.set);
        Device("IS25WP020D", kAlgoIs25, 0, 0, c.set, 256u << 10);
        auto d = Open();
        EXPECT_EQ(Container().statusRegs.size(), c.grids);
        EXPECT_EQ(Container().registers.size(), c.registers);
        if (c.set == 5) Shot(*d, "is25_536.png");
    }
}

TEST_F(MakerFlashDialog, BootRegisterTitlesShowValueAndDefault) {
    struct Case {
        const char* name;
        int algo;
        std::uint32_t size, value;
        const char* title;
    };
    for (const Case c : {Case{"IS25WP020D", kAlgoIs25, 256u << 10, 0x00012345,
                              " AutoBoot Register [00012345h Default:00000000h] "},
                         Case{"MX25L25635F", kAlgoMx25List, 32u << 20, 0xFFFFFFF9,
                              " FastBoot Register [FFFFFFF9h Default:FFFFFFFFh] "}}) {
        SCOPED_TRACE(c.name);
        Device(c.name, c.algo, 0, 0, 5, c.size);
        SvField<std::uint32_t>{c.algo == kAlgoIs25 ? 17504u : 17523u}.Set(c.value);
        auto d = Open();
        EXPECT_EQ(Container().registers.back()->Title()->text().toStdString(), c.title);
    }
}

}  // namespace
}  // namespace fennick::test
