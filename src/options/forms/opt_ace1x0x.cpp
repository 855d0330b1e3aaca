#include "options/forms/opt_ace1x0x.h"

#include <array>

#include "algo/mcu/ace1x0x.h"
#include "catalogue/current_device.h"

namespace fennick {

OptionFormDesc DescribeOptAce1x0x() {
    // Bit 3 is the low-battery detector enable of the first kind and the
    // brown-out level select of the second.
    const char* bit3 = SubAlgo == 0 ? "LBDEN[IR1.3]" : "BLSEL[IR1.3]";
    const std::array<const char*, 8> captions = {"[IR1.0] RDIS",  "[IR1.1] WDIS", "[IR1.2] UBD",    "",
                                                 "[IR1.4] BOREN", "[IR1.5] WDEN", "[IR1.6] CMODE1", "[IR1.7] CMODE0"};
    const std::array<const char*, 8> names = {"CheckBoxRDIS",  "CheckBoxWDIS", "CheckBoxUBD",    "CheckBoxLBDEN",
                                              "CheckBoxBOREN", "CheckBoxWDEN", "CheckBoxCMODE1", "CheckBoxCMODE0"};
    OptionFormDesc d;
    d.name = "TFormACE1x0x";
    d.caption = "Option";
    d.okText = "Ok";
    for (int bit = 0; bit < 8; ++bit) {
        FieldDesc f;
        f.label = bit == 3 ? bit3 : captions[static_cast<std::size_t>(bit)];
        f.name = names[static_cast<std::size_t>(bit)];
        f.store = Store::Buffer(kAce1x0xIr1Addr);
        f.mask = 1u << bit;
        f.widget = FieldWidget::Check;
        f.group = "IR1";
        d.fields.push_back(f);
    }
    return d;
}

void RegisterAce1x0xOptions() { RegisterOptionForm("ShowOptACE1x0x", DescribeOptAce1x0x); }

}  // namespace fennick
