#pragma once

// The algorithm record of a serial-flash family whose operations each take
// the family's constant table: read-ID, read, program and erase call the
// family's routines, and Option opens the device-option panel of its
// algorithm number. KeepAreaMask is the part of an option initialiser that
// every such family shares.

#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_record.h"
#include "hw/hw_func.h"
#include "engine/algo_registry.h"

namespace fennick {

template <class Fam>
struct FamilyOps {
    int (*readId)(const Fam&);
    int (*read)(const Fam&, int type);
    int (*program)(const Fam&);
    int (*erase)(const Fam&);
};

template <class Fam>
AlgoRecord FamilyRecord(const Fam& fam, FamilyOps<Fam> ops) {
    AlgoRecord r;
    const Fam* f = &fam;
    r.ReadId = [f, ops] { return ops.readId(*f); };
    r.Read = [f, ops](int type) { return ops.read(*f, type); };
    r.Program = [f, ops] { return ops.program(*f); };
    r.Erase = [f, ops] { return ops.erase(*f); };
    r.Option = DevOptionRoutine(f->algo);
    return r;
}

// Actions 2 and 3 of an option initialiser: take the panel's area mask into
// PrcStr.Mask, and give it back. Other actions leave both alone.
template <class T>
void KeepAreaMask(int action, const SvField<T>& mask) {
    if (action == 2)
        PrcStr.Mask = mask.Get();
    else if (action == 3)
        mask.Set(static_cast<T>(PrcStr.Mask));
}

}  // namespace fennick
