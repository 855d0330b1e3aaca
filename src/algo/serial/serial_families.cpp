#include "algo/serial/serial_families.h"

#include "algo/serial/at25df.h"
#include "algo/serial/basic25.h"
#include "algo/serial/en25.h"
#include "algo/serial/n25q.h"
#include "algo/serial/sst26.h"
#include "algo/serial/spi25.h"
#include "algo/serial/w25q.h"
#include "catalogue/device_registration.h"
#include "engine/algo_registry.h"

namespace fennick {

void RegisterSerialFlashFamilies() {
    AddAlgoRecord(AlgoTableId::Usb, kAlgo25xxx, Spi25Record(kAlgo25xxx));
    AddAlgoRecord(AlgoTableId::Usb, kAlgo25xxxCfg, Spi25Record(kAlgo25xxxCfg));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoW25Q, W25QRecord());
    SetRegistration("RegDevSW25Qxxx", RegDevSW25Qxxx);
    // Small 25-series families with one or two status registers.
    for (int algo : {kAlgoM25P, kAlgoPm25, kAlgoA25L, kAlgoA25LQ, kAlgoAT25, kAlgoSST25WF, kAlgoS26VF016, kAlgoSST25VF,
                     kAlgoSST26VF0x0})
        AddAlgoRecord(AlgoTableId::Usb, algo, Basic25Record(algo));
    SetRegistration("RegDevSPm25xxx", RegDevSPm25xxx);
    SetRegistration("RegDevS25VFx", RegDevS25VFx);
    SetRegistration("RegDevS26VF0x0", RegDevS26VF0x0);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoN25Q, N25QRecord());
    SetRegistration("RegDevSN25Qxxx", RegDevSN25Qxxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSST26, SST26Record());
    SetRegistration("RegDevS26VFx", RegDevS26VFx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoAT25DF, AT25DFRecord());
    SetRegistration("RegDevSAT25DFxxx", RegDevSAT25DFxxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoEN25, EN25Record());
    SetRegistration("RegDevSEN25xxx", RegDevSEN25xxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoEN25x2, EN25x2Record());
    SetRegistration("RegDevSEN25xx2", RegDevSEN25xx2);
}

}  // namespace fennick
