#include "options/panels/opt_y3_pic.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <string>
#include <vector>

#include "engine/bus/pic_icsp.h"
#include "options/forms/pic_config_desc.h"
#include "options/option_store.h"

namespace fennick {

namespace {

constexpr int kAlgoSuffixes = 483;
constexpr const char* kSuffix[5] = {" : OSCILLATORS", " : SUPERVISORS", " : WINDOWED WATCHDOG", " : MEMORY",
                                    " : CODE PROTECTION"};

constexpr const char* kCfgWordTitle[5] = {
    "Address %04Xh : Configuration Word-1", "Address %04Xh : Configuration Word-2",
    "Address %04Xh : Configuration Word-3", "Address %04Xh : Configuration Word-4",
    "Address %04Xh : Configuration Word-5"};

Store Word(std::uint32_t wordAddress) { return Store::Buffer(2 * wordAddress, 2); }

}  // namespace

ContainerDesc DescribeY3Pic(int algo) {
    ContainerDesc d;
    d.title = "Option";
    d.valueColumn = 330;
    d.runningTop = 17;
    d.hintPause = 20000;
    bool several = false;
    for (std::size_t k = 1; k < 5; ++k) several = several || pic.HasCfgWord(k);
    for (int k = 0; k < 5; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (k > 0 && !pic.HasCfgWord(kk)) continue;
        RegisterDesc r;
        const std::uint32_t addr = pic.CfgAddr[kk];
        r.title = fmt::sprintf(several ? kCfgWordTitle[kk] : "Address %04Xh : Configuration Word", addr);
        if (several && algo == kAlgoSuffixes) r.title += kSuffix[k];
        r.regName = "Bit";
        r.widthBits = 16;
        r.sharedValue = true;
        r.live = Word(addr);
        r.defaultValue = 0x3FFF;
        const auto fields = FieldList(PicCfgDesc[kk]);
        r.fields.assign(fields.begin(), fields.end());
        d.panels.push_back({r, {}});
    }
    RegisterDesc ids;
    ids.title = fmt::sprintf("Address %04Xh - %04Xh : User ID", pic.UserIdAddr, pic.UserIdAddr + 3);
    ids.widthBits = 16;
    ids.sharedValue = false;
    ids.defaultValue = 0x3FFF;
    static const char* const kIdNames[4] = {"ID0", "ID1", "ID2", "ID3"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        BitFieldDesc f;
        f.HiBit = 13;
        f.LoBit = 0;
        f.Text = kIdNames[i];
        f.EditMode = 0;
        f.Max = 0x3FFF;
        ids.fields.push_back(f);
        ids.rowStores.push_back(Word(pic.UserIdAddr + i));
    }
    d.panels.push_back({ids, {}});
    NoteDesc note;
    note.title = "Note";
    note.lines = {"* \"Device->Security\" function will program Configuration Words.",
                  "This device contains a \"CONFIGURATION WORDS\".",
                  "The \"CONFIGURATION WORDS\" are programmed by setting \"Security\" Function."};
    if (algo == 399 || algo == 482)
        note.lines.push_back(fmt::format("EEPROM memory are located on buffer word address {:04X}h-{:04X}h.",
                                         pic.DataAddr, pic.DataAddr + (pic.DataSize ? pic.DataSize - 1 : 0)));
    d.panels.push_back({note, {}});
    return d;
}

std::unique_ptr<OptionContainer> MakeY3PicContainer(int algo) {
    auto c = std::make_unique<DescribedContainer>(DescribeY3Pic(algo));
    c->GbOption()->setMinimumWidth(700);
    return c;
}

}  // namespace fennick
