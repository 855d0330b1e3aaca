#include "algo/serial/serial_families.h"

#include "algo/serial/s25fl_pk.h"
#include "algo/serial/s25fls.h"
#include "algo/serial/i2c_eeprom.h"
#include "algo/serial/s25hs.h"
#include "algo/serial/s28hs.h"
#include "algo/serial/at25df.h"
#include "algo/serial/basic25.h"
#include "algo/serial/en25.h"
#include "algo/serial/n25q.h"
#include "algo/serial/gd25.h"
#include "algo/serial/is25.h"
#include "algo/serial/mx25.h"
#include "algo/serial/mx25_list.h"
#include "algo/serial/mx25_octal.h"
#include "algo/serial/dataflash.h"
#include "algo/serial/dataflash_usb.h"
#include "algo/serial/s25l.h"
#include "algo/serial/s26hs_hb.h"
#include "algo/serial/sst26.h"
#include "algo/serial/spi25.h"
#include "algo/serial/spi_eeprom.h"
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
    AddAlgoRecord(AlgoTableId::Usb, kAlgoDataFlashUsb, DataFlashUsbRecord());
    SetRegistration("RegDevS45xx", RegDevS45xx);
    AddAlgoRecord(AlgoTableId::Main, kAlgo25xxxEepromPins, Spi25EepromPinRecord());
    AddAlgoRecord(AlgoTableId::Main, kAlgo25xxxFlashPins, Spi25FlashPinRecord());
    SetRegistration("RegDevSW25Qxxx", RegDevSW25Qxxx);
    // S25FL P, A/D, K and L generations.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLP, S25FLPRecord());
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLK, S25FLKRecord());
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLL, S25FLLRecord());
    SetRegistration("RegDevS25FLxxx539", RegDevS25FLxxx539);
    SetRegistration("RegDevS25FLxxxK", RegDevS25FLxxxK);
    // S25FL-S with persistent sector protection.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLS, S25FLSRecord());
    SetRegistration("RegDevS25FLxxx", RegDevS25FLxxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoI2cEeprom, I2cEepromRecord());
    SetRegistration("RegDev24xxI2c", RegDev24xxI2c);
    // S25HS quad and S26HS in SPI mode.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25HS, S25HSRecord());
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS26HSSpi, S26HSSpiRecord());
    SetRegistration("RegDevS25HSxxx", RegDevS25HSxxx);
    // The registration order has the SPI-mode S26HS rows in the slot named
    // after the 25L family, and the HyperBus rows in the next.
    SetRegistration("RegDevS25Lxxx", RegDevS26HSxxx);
    // 25L-type quad flash: devices from the device list.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25L, S25LRecord());
    // S26HS/S26HL in HyperBus mode.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS26HSHb, S26HSHbRecord());
    SetRegistration("RegDevS26HSxxx", RegDevS26HS_HB);
    // S28HS/S28HL octal flash.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS28HS, S28HSRecord());
    SetRegistration("RegDevS28HSxxx", RegDevS28HSxxx);
    // Small 25-series families with one or two status registers.
    for (int algo : {kAlgoM25P, kAlgoPm25, kAlgoA25L, kAlgoA25LQ, kAlgoAT25, kAlgoSST25WF, kAlgoS26VF016, kAlgoSST25VF,
                     kAlgoSST26VF0x0})
        AddAlgoRecord(AlgoTableId::Usb, algo, Basic25Record(algo));
    SetRegistration("RegDevSPm25xxx", RegDevSPm25xxx);
    SetRegistration("RegDevS25VFx", RegDevS25VFx);
    SetRegistration("RegDevS26VF0x0", RegDevS26VF0x0);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoN25Q, N25QRecord());
    SetRegistration("RegDevSN25Qxxx", RegDevSN25Qxxx);
    // MX25 serial flash.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25, Mx25Record(kAlgoMx25));
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25Multi, Mx25Record(kAlgoMx25Multi));
    SetRegistration("RegDevSMX25xx2", RegDevSMX25xx2);
    SetRegistration("RegDevSMX25xx3", RegDevSMX25xx3);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25List, Mx25ListRecord());  // devices from the device list
    AddAlgoRecord(AlgoTableId::Usb, kAlgoMx25Octal, Mx25OctalRecord());
    SetRegistration("RegDevSMX25UM", RegDevSMX25UM);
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
    AddAlgoRecord(AlgoTableId::Usb, kAlgoSST26, SST26Record());
    SetRegistration("RegDevS26VFx", RegDevS26VFx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoAT25DF, AT25DFRecord());
    SetRegistration("RegDevSAT25DFxxx", RegDevSAT25DFxxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoEN25, EN25Record());
    SetRegistration("RegDevSEN25xxx", RegDevSEN25xxx);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoEN25x2, EN25x2Record());
    SetRegistration("RegDevSEN25xx2", RegDevSEN25xx2);
    // SPI EEPROM and FRAM (534: devices from the device list).
    for (int algo : {kAlgoC25, kAlgoM95, kAlgoMB85, kAlgoX25}) AddAlgoRecord(AlgoTableId::Usb, algo, SpiEepromRecord(algo));
    SetRegistration("RegDevSC25Cxx", RegDevSC25Cxx);
    SetRegistration("RegDevSM95xxx", RegDevSM95xxx);
    SetRegistration("RegDevSMB85xx", RegDevSMB85xx);
}

}  // namespace fennick
