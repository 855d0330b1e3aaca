#include "algo/serial/config_prom_records.h"

namespace fennick {
namespace {

AlgoRecord OtpRecord(const ConfigPromOtp& k) {
    AlgoRecord r;
    r.Group = 4;
    r.ReadId = k.id;
    r.Read = k.read;
    r.Program = k.program;
    r.Security = k.security;
    r.Option = DevOptionRoutine(k.algo);
    return r;
}

}  // namespace

void AddConfigPromRecords(AlgoTableId table, const ConfigPromOtp& oneDie, const ConfigPromOtp& twoDies,
                          const ConfigPromFlash& flash) {
    AddAlgoRecord(table, oneDie.algo, OtpRecord(oneDie));
    AddAlgoRecord(table, twoDies.algo, OtpRecord(twoDies));
    AlgoRecord f;
    f.Group = 9;
    f.ReadId = flash.id;
    f.Read = flash.read;
    f.Program = flash.program;
    f.Erase = flash.erase;
    AddAlgoRecord(table, flash.algo, f);
}

}  // namespace fennick
