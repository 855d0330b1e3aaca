#include "hw/result_sound.h"

#include "core/frontend.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "platform/tone.h"

namespace fennick {

namespace {

constexpr int kPassHz = 1000;
constexpr int kFailHz = 10000;
constexpr int kToneMs = 100;

}  // namespace

void BeepResult(int result) {
    if (!svSound.Get() || AutoMode) return;
    const bool pass = result == 1;
    Ui().Beep(pass);
    PlayTone(pass ? kPassHz : kFailHz, kToneMs);
}

}  // namespace fennick
