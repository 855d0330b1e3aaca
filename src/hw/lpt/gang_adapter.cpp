#include "hw/lpt/gang_adapter.h"

#include <initializer_list>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "hw/data_items.h"
#include "hw/hw_func.h"
#include "platform/port_io.h"

namespace fennick {
namespace {

constexpr int kData = 2, kClock = 1, kStart = 48;

struct AdapterRule {
    int adapter;
    std::initializer_list<int> algos;
    int image;
};

const AdapterRule kRules[] = {
    {5, {105, 168, 169}, 390}, {5, {192}, 391}, {5, {100, 101, 195}, 392}, {5, {178}, 393},
    {7, {105, 169}, 400},      {7, {192}, 401}, {7, {100, 195}, 402},      {7, {178}, 403},
};

}  // namespace

int AdapterImageLoad(int n) {
    const int item = n + 1000;
    auto image = ReadHwItem(item);
    if (!image || image->size() != kAdapterImageBytes) {
        // A wrong image would configure the adapter wrongly: say so.
        LogPrintfRed("The adapter configuration (item %d) is missing or not %d bytes long.", item, kAdapterImageBytes);
        return -1;
    }
    if (!MaySendImage(item, *image, "adapter configuration", ThePortIo().IsReal())) return -1;
    HwFunc.SetPin(kData, 0);
    HwFunc.SetPin(kClock, 0);
    HwFunc.SetPin(kStart, 0);  // start pulse: low for 10 ms, then high
    HwFunc.DelayUs(10000);
    HwFunc.SetPin(kStart, 1);
    HwFunc.DelayMs(1);
    for (std::uint8_t byte : *image)
        for (int bit = 0; bit < 8; ++bit) {
            HwFunc.SetPin(kData, (byte >> bit) & 1);
            HwFunc.SetPin(kClock, 1);
            HwFunc.SetPin(kClock, 0);
        }
    HwFunc.SetPin(kData, 0);
    HwFunc.SetPin(kClock, 1);
    HwFunc.DelayMs(10);
    return 1;
}

int GangAdapterCfgLoad() {
    if (HwModel != 3) return 1;
    const int adapter = static_cast<int>(CurDev.Adt3No), algo = static_cast<int>(CurDev.Algo);
    for (const auto& r : kRules)
        if (r.adapter == adapter)
            for (int a : r.algos)
                if (a == algo) return AdapterImageLoad(r.image);
    return 1;
}

}  // namespace fennick
