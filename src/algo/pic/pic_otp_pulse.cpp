#include "algo/pic/pic_otp_pulse.h"

#include "catalogue/current_device.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kBaselinePulses = 8;  // n = 1..7

int RetryLimit() { return pg.Retry; }
int BaselineLimit() { return kBaselinePulses; }

}  // namespace

const PicOtpPulseRow kPicOtpMidrange{RetryLimit, 3, false, 4, 0};
const PicOtpPulseRow kPicOtpMidrange1x{RetryLimit, 1, false, 4, 0};
const PicOtpPulseRow kPicOtpPic14000{RetryLimit, 3, true, 4, 0};
const PicOtpPulseRow kPicOtpBaseline{BaselineLimit, 11, false, 2, 0};

void PicOtpPulse(PicLink& link, const PicOtpPulseRow& row, std::uint32_t word) {
    link.Load(kPicLoadProgram, word);
    link.Cmd(kPicBeginErasePgm);
    const auto width = static_cast<std::uint32_t>(pg.Tpwp);
    if (row.hwDelay)
        HwFunc.Delay(width);
    else
        HwFunc.DelayUs(width);
    link.Cmd(kPicEndPgm14);
    if (row.after) HwFunc.Delay(row.after);
}

int PicOtpProgramWord(PicLink& link, const PicOtpPulseRow& row, std::uint32_t word, std::uint16_t mask) {
    OpState.pgm_d = word;
    if (!LptDirect) {
        // No read-back on the queued models: the pulses go out and the
        // verify step finds a word that did not take.
        for (int i = 0; i < row.queuedPulses; ++i) PicOtpPulse(link, row, word);
        return 1;
    }
    const int limit = row.limit();
    for (int n = 1; n < limit; ++n) {
        PicOtpPulse(link, row, word);
        link.Read(kPicReadProgram);
        if ((OpState.read_d & mask) == (word & mask)) {
            for (int k = 0; k < row.overFactor * n; ++k) PicOtpPulse(link, row, word);
            return 1;
        }
    }
    return -1;
}

}  // namespace fennick
