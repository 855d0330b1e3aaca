#include "options/forms/pic_y3_form.h"

#include <fmt/format.h>

#include "algo/pic/pic_third_gen.h"
#include "catalogue/current_device.h"
#include "engine/bus/pic_icsp.h"
#include "options/forms/pic_config_desc.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

constexpr int kPicY3Algos[] = {399, 480, 481, 482, 484, 486};

// A user-ID word: 14 bits typed in hexadecimal.
constexpr BitFieldDesc IdField(const char* text) {
    BitFieldDesc d;
    d.HiBit = 13;
    d.LoBit = 0;
    d.Text = text;
    return d;
}
constexpr BitFieldDesc kIdFields[] = {IdField("User ID 0"), IdField("User ID 1"), IdField("User ID 2"),
                                      IdField("User ID 3")};

bool ShowsEepromNote(int algo) { return algo == 399 || algo == 482; }

}  // namespace

ContainerDesc DescribePicY3Form() {
    ContainerDesc d;
    d.title = " Configuration ";
    int words = 0;
    for (int k = 0; k < kPicCfgWords; ++k)
        if (pic.CfgMask[static_cast<std::size_t>(k)] && !PicCfgDesc[static_cast<std::size_t>(k)].empty()) ++words;
    for (int k = 0; k < kPicCfgWords; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (!pic.CfgMask[kk] || PicCfgDesc[kk].empty()) continue;
        RegisterDesc reg;
        reg.title = words > 1 ? fmt::format("Address {:04X}h : Configuration Word-{}", pic.CfgAddr[kk], k + 1)
                              : fmt::format("Address {:04X}h : Configuration Word", pic.CfgAddr[kk]);
        reg.regName = "bit";
        reg.widthBits = 16;
        reg.sharedValue = true;
        reg.live = Store::Buffer(2 * pic.CfgAddr[kk], 2);
        reg.defaultValue = pic.CfgMask[kk];
        const auto fields = FieldList(PicCfgDesc[kk]);
        reg.fields.assign(fields.begin(), fields.end());
        d.panels.push_back({reg, nullptr});
    }
    RegisterDesc ids;
    ids.title = fmt::format("Address {:04X}h - {:04X}h : User ID", pic.UserIdAddr, pic.UserIdAddr + 3);
    ids.widthBits = 16;
    ids.sharedValue = false;
    for (std::uint32_t i = 0; i < 4; ++i) {
        ids.fields.push_back(kIdFields[i]);
        ids.rowStores.push_back(Store::Buffer(2 * (pic.UserIdAddr + i), 2));
    }
    d.panels.push_back({ids, nullptr});
    NoteDesc note;
    note.title = "Note";
    note.lines.push_back("The configuration words are programmed by the Security command.");
    if (ShowsEepromNote(static_cast<int>(CurDev.Algo)) && pic.DataSize)
        note.lines.push_back(fmt::format("EEPROM memory are located on buffer word address {:04X}h-{:04X}h.",
                                         pic.DataAddr, pic.DataAddr + pic.DataSize - 1));
    d.panels.push_back({note, nullptr});
    return d;
}

void RegisterPicY3Options() {
    OptActions().routines["cPic::SetDefault"] = [] {
        pic.SetDefault();
        return 1;
    };
    for (int algo : kPicY3Algos)
        RegisterY3Family(algo, Y3Family{{},
                                        [algo](int action) {
                                            InitThirdGen(algo, action);
                                            SelectPicCfgDesc(algo);
                                        },
                                        [] { return std::make_unique<DescribedContainer>(DescribePicY3Form()); }});
}

}  // namespace fennick
