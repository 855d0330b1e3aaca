// The device-list text of the data file: the catalogue is built from it, and
// every entry it gives is shown in the lists, the description, the search and
// the printable list.
#include <cstdint>
#include <map>

#include "catalogue/catalogue_search.h"
#include "catalogue/device_list.h"
#include "catalogue/device_list_file.h"
#include "catalogue/device_setup.h"
#include "catalogue/device_text.h"
#include "core/data_file.h"
#include "core/program_state.h"
#include "fuzz_input.h"
#include "platform/file_io.h"

using namespace fennick;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LibraryPath = fuzz::Folder();
    DatFileName = "devices.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CloseDatFile();
    std::map<int, std::vector<std::uint8_t>> items;
    items[kDatItemDeviceList].assign(data, data + size);
    const auto image = PackDataFile(items);
    fuzz::WriteFile(DatFileName, image);

    ResetDeviceList();
    SelDevSetup.LoadDevList();
    for (const DeviceEntry& e : DeviceList) {
        for (int model : {1, 3, 8}) (void)DeviceRow(e, model);
        (void)DeviceDescription(e);
        (void)OrganisationText(e);
        (void)IsUnconfirmedDevice(e);
        (void)FormatVolt(e.Vccp);
        (void)FormatPulse(e.Tpwp);
    }
    for (int model : {1, 3, 8}) {
        CatalogueSearch search(DeviceList, model);
        const auto found = search.Manufacturers("", 0);
        for (int mfg : found.mfgs) (void)search.Devices(mfg, "", 0);
        (void)DeviceListText(DeviceListLines(DeviceList, model), "Model", "2026-01-01");
    }
    ResetDeviceList();
    CloseDatFile();
    return 0;
}
