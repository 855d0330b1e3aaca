#include "algo/serial/serial_families.h"

#include "algo/serial/gd25.h"
#include "algo/serial/is25.h"
#include "algo/serial/mx25.h"
#include "algo/serial/mx25_list.h"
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
    // MX25 serial flash.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25, Mx25Record(kAlgoMx25));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25Multi, Mx25Record(kAlgoMx25Multi));
    SetRegistration("RegDevSMX25xx2", RegDevSMX25xx2);
    SetRegistration("RegDevSMX25xx3", RegDevSMX25xx3);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25List, Mx25ListRecord());  // devices from the device list
    // GD25 serial flash.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoGd25, Gd25Record(kAlgoGd25));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoGd25L256, Gd25Record(kAlgoGd25L256));
    SetRegistration("RegDevSGD25xx", RegDevSGD25xx);
    SetRegistration("RegDevSGD25Lx256E", RegDevSGD25Lx256E);
    // IS25 serial flash.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIs25, Is25Record(kAlgoIs25));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoIs25x512, Is25Record(kAlgoIs25x512));
    SetRegistration("RegDevSIS25xxx", RegDevSIS25xxx);
    SetRegistration("RegDevSIS25x512", RegDevSIS25x512);
}

}  // namespace fennick
