// The read and program entries of the serial-row records that keep their fuse
// map in GAL row order, whatever their session: the map turned into device
// order, the part powered up under its power scope, the walk, and for a
// stored read the map turned back.
#pragma once

#include "algo/pld/pld_fuse_steps.h"
#include "core/result.h"
#include "engine/power_scope.h"

namespace fennick {

// Verify and compare look at the map in device order. A stored read starts
// from the map as it is and turns back what it read, so that a read that
// stops early changes only the fuses really read; a part that refuses the
// power-up leaves the map as it was. hold(s) gives the power scope,
// powerUp(s) 1 or a refusal, walk(s) the answer.
template <class Session, class Hold, class PowerUp, class Walk>
int ReadGalMap(Session& s, int type, Hold hold, PowerUp powerUp, Walk walk) {
    if (type == kFuseVerify || type == kFuseCompare || type == kFuseStore) GalFuseMapConvert(1);
    int r = kFailure;
    {
        PowerScope power = hold(s);
        if (powerUp(s) != kSuccess) return kFailure;  // the map stays as it was
        r = walk(s);
    }
    if (type == kFuseStore) GalFuseMapConvert(2);
    return r;
}

// The map in device order, the part powered up, then the walk under power.
template <class Session, class Hold, class PowerUp, class Walk>
int ProgramGalMap(Session& s, Hold hold, PowerUp powerUp, Walk walk) {
    GalFuseMapConvert(1);
    PowerScope power = hold(s);
    if (powerUp(s) != kSuccess) return kFailure;
    return walk(s);
}

}  // namespace fennick
