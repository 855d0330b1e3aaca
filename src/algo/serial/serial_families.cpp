#include "algo/serial/serial_families.h"

#include "algo/serial/s25fl_pk.h"
#include "algo/serial/s25fls.h"
#include "algo/serial/s25hs.h"
#include "algo/serial/s25l.h"
#include "algo/serial/s26hs_hb.h"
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
    // S25FL P, A/D and K generations.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLP, S25FLPRecord());
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLK, S25FLKRecord());
    SetRegistration("RegDevS25FLxxx539", RegDevS25FLxxx539);
    SetRegistration("RegDevS25FLxxxK", RegDevS25FLxxxK);
    // S25FL-S with persistent sector protection.
    AddAlgoRecord(AlgoTableId::Usb, kAlgoS25FLS, S25FLSRecord());
    SetRegistration("RegDevS25FLxxx", RegDevS25FLxxx);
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
}

}  // namespace fennick
