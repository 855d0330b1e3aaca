#include "options/forms/config_prom_routines.h"

#include "algo/serial/at17_usb.h"
#include "algo/serial/classic/two_wire_config_prom.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

template <int (*Routine)()>
int WithPort() {
    return WithProgrammer(Routine);
}

}  // namespace

void RegisterConfigPromRoutines() {
    auto& r = OptActions().routines;
    // The polarity reads give the polarity (0 or 1) and store it; the
    // button reports whether the read went through.
    r["RdPolarityAT17Cxx"] = [] { return WithPort<RdPolarityAT17Cxx>() < 0 ? -1 : 1; };
    r["PgmPolarityAT17Cxx"] = WithPort<PgmPolarityAT17Cxx>;
    r["RdPolarityAT17Fxx"] = [] { return WithPort<RdPolarityAT17Fxx>() < 0 ? -1 : 1; };
    r["PgmPolarityAT17Fxx"] = WithPort<PgmPolarityAT17Fxx>;
    // The parallel-port models: the fuses are written by the Security routine.
    r["RdPolarity_31"] = [] { return WithPort<RdPolarity_31>() < 0 ? -1 : 1; };
    r["PgmPolarity_31"] = WithPort<SecAt17Cxxx_31>;
    r["RdPolarity_355"] = [] { return WithPort<RdPolarity_355>() < 0 ? -1 : 1; };
    r["PgmPolarity_355"] = WithPort<SecAt17Cxxx_355>;
}

}  // namespace fennick
