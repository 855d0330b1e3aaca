#include "options/forms/pic_y3_form.h"

#include "algo/pic/pic18fx.h"
#include "algo/pic/pic_icsp8.h"
#include "algo/pic/pic_third_gen.h"
#include "engine/bus/pic_icsp.h"
#include "options/forms/mcu_config_containers.h"
#include "options/forms/pic_config_desc.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/opt_y3_pic.h"

namespace fennick {
namespace {

constexpr int kPicY3Algos[] = {399, 480, 481, 482, 484, 486};
// The families of the 8-bit command set.
constexpr int kPicIcsp8Algos[] = {483, 487};

}  // namespace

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
                                        [algo] { return MakeY3PicContainer(algo); }});
    // The PIC18F2xK20 container has its own description; its set-up routine
    // is the family's.
    P18F2xK20InitSlot() = [](int action) {
        Init_P18F2xK20_485(action);
        return 1;
    };
    for (int algo : kPicIcsp8Algos)
        RegisterY3Family(algo, Y3Family{{},
                                        [algo](int action) {
                                            InitIcsp8(algo, action);
                                            SelectPicCfgDesc(algo);
                                        },
                                        [algo] { return MakeY3PicContainer(algo); }});
}

}  // namespace fennick
