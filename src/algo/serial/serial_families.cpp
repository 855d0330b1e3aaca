#include "algo/serial/serial_families.h"

#include "algo/serial/dataflash.h"
#include "algo/serial/spi25.h"
#include "algo/serial/w25q.h"
#include "catalogue/device_registration.h"
#include "engine/algo_registry.h"

namespace fennick {

void RegisterSerialFlashFamilies() {
    AddAlgoRecord(AlgoTableId::Usb, kAlgo25xxx, Spi25Record(kAlgo25xxx));
    AddAlgoRecord(AlgoTableId::Usb, kAlgo25xxxCfg, Spi25Record(kAlgo25xxxCfg));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoW25Q, W25QRecord());
    AddAlgoRecord(AlgoTableId::Main, kAlgo25xxx, Spi25ClassicRecord());
    AddAlgoRecord(AlgoTableId::Main, kAlgo25xxxSector, Spi25SectorRecord());
    AddAlgoRecord(AlgoTableId::Main, kAlgoDataFlash, DataFlashClassicRecord());
    AddAlgoRecord(AlgoTableId::Main, kAlgo25xxxEepromPins, Spi25EepromPinRecord());
    AddAlgoRecord(AlgoTableId::Main, kAlgo25xxxFlashPins, Spi25FlashPinRecord());
    SetRegistration("RegDevSW25Qxxx", RegDevSW25Qxxx);
}

}  // namespace fennick
