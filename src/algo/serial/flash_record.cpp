#include "algo/serial/flash_record.h"

#include "algo/serial/flash_port.h"
#include "core/result.h"
#include "core/services.h"
#include "engine/algo_registry.h"

namespace fennick {

AlgoRecord FlashFamilyRecord(int algo, std::function<int()> readId, std::function<int(int op, int type)> run) {
    AlgoRecord r;
    r.ReadId = std::move(readId);
    r.Read = [run](int type) { return run(kSfRead, type); };
    r.Program = [run] { return run(kSfProgram, 0); };
    r.Erase = [run] { return run(kSfErase, 0); };
    r.Option = DevOptionRoutine(algo);
    return r;
}

}  // namespace fennick
